#ifndef VIEWFORM_H
#define VIEWFORM_H

#include <QImage>
#include <QMutex>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QLabel;
class QTimer;

// One of the designer's four views: draws the jobs the engine queues for its
// view number into a canvas of its own size, shows it, and reads out a
// dragged selection in picture pixels.
class ViewForm : public QWidget
{
    Q_OBJECT

public:
    ViewForm(int nView, QWidget* pcParent);
    ~ViewForm() override;

    // Locks the canvas and returns it; the lock stays until releaseCanvas.
    QImage* requestCanvas();
    void releaseCanvas();
    // Takes the oldest queued job and draws it into the canvas; false when
    // nothing was drawn (no job, or no canvas yet).
    bool drawOneJob();
    // The selection in view pixels, both corners inclusive.
    QRect selection() const { return m_rcSelect; }
    // The two read-outs of a valid selection in picture pixels
    // ("x=.., y=.." and "w=.., h=.."); empty while none is shown.
    QStringList selectionTexts() const;

    static ViewForm* s_apcViewForms[4];

public slots:
    void timeout();

protected:
    void mousePressEvent(QMouseEvent* pcEvent) override;
    void mouseReleaseEvent(QMouseEvent* pcEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pcEvent) override;
    void mouseMoveEvent(QMouseEvent* pcEvent) override;
    void paintEvent(QPaintEvent* pcEvent) override;
    void resizeEvent(QResizeEvent* pcEvent) override;

private:
    QLabel* m_pcName;
    int m_nViewNo;
    QImage* m_pcCanvas;
    QMutex m_cMtxCanvas;
    QTimer* m_pcTimer;
    QRect m_rcSelect;
    bool m_bSelecting;
};

#endif
