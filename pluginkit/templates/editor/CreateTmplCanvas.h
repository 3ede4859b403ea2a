#ifndef CREATETMPLCANVAS_H
#define CREATETMPLCANVAS_H

// The drawing widget of the binary template editor: rectangles, ellipses and
// polygons over a picture, an optional threshold, and from them a two-valued
// template (1 inside the shapes or above the threshold, 0 elsewhere) that
// region fills can touch up. Widget pixels are picture pixels.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QVector>
#include <QWidget>

class QPainter;

class CreateTmplCanvas : public QWidget
{
    Q_OBJECT

public:
    struct GraphicInfo
    {
        QVector<QPoint> vPoints;
        int nType = 0; // 1 rectangle, 2 ellipse, 3 polygon
    };

    // bGrayPicture: setBackImage takes 8-bit pictures instead of 24-bit ones.
    explicit CreateTmplCanvas(QWidget* parent = nullptr, bool bGrayPicture = false,
                              const QColor& cOutline = Qt::black);

    void setBackImage(QImage& image);
    void setDrawGraphicType(int nType);
    void setDeleteTmplArea(bool bOn);
    void setAddTmplArea(bool bOn);
    void setUseThreshold(bool bOn, bool bInverse, int nThreshold);
    void genMonoTemplate();
    void showMonoTmpl();
    // Saves the template as shown; it is generated first only when the
    // shapes, the threshold settings or the picture changed since it was.
    bool saveMonoTmpl(const QString& strPath);
    void drawTemplate(QPainter& painter);

    const QImage& displayImage() const { return m_cDisplay; }
    const QImage& templateImage() const { return m_cTemplate; }
    const QVector<GraphicInfo>& shapes() const { return m_vShapes; }
    const QVector<QPoint>& points() const { return m_vPoints; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillAt(const QPoint& pt);
    void addShape(const QVector<QPoint>& vPoints, int nType);
    void drawShape(QPainter& painter, const QVector<QPoint>& vPoints, int nType) const;

    bool m_bGrayPicture;
    QColor m_cOutline;
    QImage m_cDisplay;
    QImage m_cTemplate;
    int m_nShapeKind = 0;
    QVector<QPoint> m_vPoints;
    QVector<GraphicInfo> m_vShapes;
    int m_nMouseX = 0;
    int m_nMouseY = 0;
    bool m_bDeleteMode = false;
    bool m_bAddMode = false;
    bool m_bThreshold = false;
    bool m_bInverse = false;
    int m_nThreshold = 128;
    bool m_bShowTemplateOnce = false;
    // The template no longer follows the shapes, settings or picture.
    bool m_bStale = true;
};

#endif
