#ifndef CREATETMPLCANVAS_H
#define CREATETMPLCANVAS_H

// The contour template editor's canvas: a gray picture with polygon areas
// (judged areas belong to the template, non-judged ones are cut out) and the
// contour template file with its three pictures.

#include <QImage>
#include <QMap>
#include <QString>
#include <QVector>
#include <QWidget>

class CreateTmplCanvas : public QWidget
{
    Q_OBJECT

public:
    // One area: vertices as x, y pairs in picture pixels; type 1 judged,
    // 0 non-judged.
    struct GraphicInfo
    {
        int id = -1;
        QVector<int> points;
        int type = 0;
        QString toStr() const;
        void fromStr(QString strText);
    };

    explicit CreateTmplCanvas(QWidget* parent = nullptr);

    bool saveTmpl(QString strPath);
    bool readTmpl(QString strPath);
    bool saveMaskImage(QString strMaskPath, QString strMaskSourcePath);
    bool saveSourceImage(QString strPath);
    QString getAllGraphicInfoStr() const;
    void setAllGraphicInfoFromStr(QString strText);
    void setBackImage(QImage& cImage);
    void SetParam(QString strParam);
    void SetMainPos(int nPos);
    static void flagArea(int* pnStack, char* pchRaster, int nWidth, int nHeight, int x, int y);

    const QImage& backImage() const
    {
        return m_cImage;
    }
    const QMap<int, GraphicInfo>& areas() const
    {
        return m_mapGraphics;
    }
    // Adds an area under an id above the largest in the list; returns the id.
    int addArea(const QVector<int>& vPoints, int nType);

private:
    QImage m_cImage{0, 0, QImage::Format_RGB888};
    QMap<int, GraphicInfo> m_mapGraphics;
    QString m_strParam;
    int m_nMainPos = 0;
};

#endif
