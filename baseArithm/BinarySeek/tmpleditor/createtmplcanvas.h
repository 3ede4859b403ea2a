#ifndef BINARYSEEK_CREATETMPLCANVAS_H
#define BINARYSEEK_CREATETMPLCANVAS_H

// The picture of the binary pattern step's template editor: a cut-out shown
// at scale 1 and a two-valued template of the same size (1 object, 0
// background) made from it by a gray threshold, whose connected areas a click
// can remove or fill. Widget pixels are picture pixels.

#include <QImage>
#include <QWidget>

class CreateTmplCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit CreateTmplCanvas(QWidget* parent = nullptr);

    // A 24-bit picture whose bytes are blue, green, red. A picture of another
    // size replaces both images; the template becomes all object.
    void setBackImage(QImage& image);
    // Object where the gray (inverted with bInverse) is above nThreshold; the
    // gray is the one the step binarises colour regions by. Replaces the
    // template and every area edit.
    void genMonoTemplate(bool bInverse, int nThreshold);
    bool saveMonoTmpl(const QString& strPath);
    void setDeleteTmplArea(bool bOn);
    void setAddTmplArea(bool bOn);

    // The picture in red, green, blue order, and the template (0 / 1 bytes).
    const QImage& displayImage() const
    {
        return m_cDisplay;
    }
    const QImage& templateImage() const
    {
        return m_cTemplate;
    }

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    QImage m_cDisplay{0, 0, QImage::Format_RGB888};
    QImage m_cTemplate{0, 0, QImage::Format_Indexed8};
    bool m_bInverse = false;
    bool m_bDeleteArea = false;
    bool m_bAddArea = false;
};

#endif
