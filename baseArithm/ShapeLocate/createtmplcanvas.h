#ifndef CREATETMPLCANVAS_H
#define CREATETMPLCANVAS_H

// The contour template editor's canvas: a gray picture with polygon areas
// (judged areas belong to the template, non-judged ones are cut out) and the
// contour template file with its three pictures. The mouse draws areas,
// selects and drags them and picks the main key point among the template's
// key points; the picture is shown scaled by a zoom ratio.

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

    // Modes; the setters only store the flag (the hosting dialog keeps the
    // three drawing modes exclusive).
    void setAddTmplArea(bool bOn);
    void setInverseTmplArea(bool bOn);
    void setSelectArea(bool bOn);
    void setChangeMainPos(bool bOn);
    // Every mode off.
    void restDrawState();
    // Ignored unless above 0.01; no repaint.
    void setImgRatio(float fRatio);
    float imgRatio() const
    {
        return m_fRatio;
    }
    // Key points as x, y pairs relative to the areas' top-left vertex
    // (template-picture coordinates); copied; repaints.
    void SetCharactors(int* pnPoints, int nNum);
    const QVector<int>& charactors() const
    {
        return m_vKeyPoints;
    }
    int mainPos() const
    {
        return m_nMainPos;
    }
    // Removes the selected area, if any, and repaints.
    void delCurrentSelectedArea();
    int selectedArea() const
    {
        return m_nSelected;
    }
    bool addAreaMode() const
    {
        return m_bAddArea;
    }
    bool inverseAreaMode() const
    {
        return m_bInverseArea;
    }
    bool selectAreaMode() const
    {
        return m_bSelectArea;
    }
    bool changeMainPosMode() const
    {
        return m_bChangeMainPos;
    }
    // The polygon in progress (x, y pairs in widget pixels).
    const QVector<int>& clicks() const
    {
        return m_vClicks;
    }

    static float CrossProduct(float x1, float y1, float x2, float y2);
    // Points P, A, B, C as float pairs; points on an edge are inside.
    static bool isInTriangle(float* pfP, float* pfA, float* pfB, float* pfC);
    // A fan of triangles from the first vertex.
    static bool isInPoly(QVector<int> vPoints, float* pfP);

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

signals:
    void ChangeMainPos(int nIndex);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    // An id above every id in the list and at least nFloor.
    int freeAreaID(int nFloor) const;
    // The widget takes the size of the zoomed picture.
    void fitToPicture();

    QImage m_cImage{0, 0, QImage::Format_RGB888};
    QMap<int, GraphicInfo> m_mapGraphics;
    QString m_strParam;
    int m_nMainPos = 0;
    float m_fRatio = 1.0f;
    bool m_bAddArea = false;
    bool m_bInverseArea = false;
    bool m_bSelectArea = false;
    bool m_bChangeMainPos = false;
    QVector<int> m_vClicks;
    int m_nMouseX = 0;
    int m_nMouseY = 0;
    int m_nSelected = -1;
    bool m_bDragging = false;
    int m_nRefX = 0;
    int m_nRefY = 0;
    int m_nIDCounter = 0;
    QVector<int> m_vKeyPoints;
};

#endif
