/*
 * Each ViewForm keeps its own QImage canvas guarded by a mutex. A 300 ms timer checks
 * GlobalFunction's draw queue for the view's number and schedules a repaint when jobs wait. Each
 * paint draws at most one queued job into the canvas, requests another paint if it drew one, then
 * shows the canvas. Resizing swaps in a canvas of the new size that keeps the old picture at the
 * top left, and reports the size to GlobalFunction. Mouse drags set a selection rectangle whose
 * corners are read out in picture pixels through Drawing's scale for the view.
 */
#include "viewform.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "drawing.h"
#include "globalfunction.h"

// Index is the view number; MainWindow's constructor fills the array and its destructor nulls it.
ViewForm* ViewForm::s_apcViewForms[4] = {nullptr, nullptr, nullptr, nullptr};

// The selection starts with right < left, which selectionTexts treats as no selection.
ViewForm::ViewForm(int nView, QWidget* pcParent)
    : QWidget(pcParent), m_pcName(nullptr), m_nViewNo(nView), m_pcCanvas(nullptr), m_pcTimer(nullptr),
      m_rcSelect(QPoint(0, 0), QPoint(-1, -1)), m_bSelecting(false)
{
    setObjectName(QStringLiteral("ViewForm"));
    resize(333, 232);
    QFont cFont = font();
    cFont.setPointSize(12);
    setFont(cFont);
    setAutoFillBackground(true);
    setStyleSheet(QString());
    setWindowTitle(QStringLiteral("Form"));
    m_pcName = new QLabel(this);
    m_pcName->setObjectName(QStringLiteral("lblName"));
    m_pcName->setGeometry(0, 10, 54, 16);
    m_pcName->setText(QStringLiteral("视窗") + QString::number(nView + 1));

    // Starts as 0x0, so paintEvent and drawOneJob do nothing until the first resize gives it a
    // size.
    m_pcCanvas = new QImage(0, 0, QImage::Format_RGB888);
    QPalette cPalette = palette();
    cPalette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black));
    setPalette(cPalette);

    m_pcTimer = new QTimer(this);
    connect(m_pcTimer, &QTimer::timeout, this, &ViewForm::timeout);
    m_pcTimer->start(300);
}

ViewForm::~ViewForm()
{
    m_pcTimer->stop();
    // Taking the lock waits for any thread still holding the canvas through requestCanvas.
    QMutexLocker cLock(&m_cMtxCanvas);
    delete m_pcCanvas;
    m_pcCanvas = nullptr;
}

QImage* ViewForm::requestCanvas()
{
    // Returns with the mutex held; until releaseCanvas is called, every other canvas access in
    // this class blocks.
    m_cMtxCanvas.lock();
    return m_pcCanvas;
}

void ViewForm::releaseCanvas()
{
    m_cMtxCanvas.unlock();
}

void ViewForm::timeout()
{
    GlobalFunction* pcGF = GlobalFunction::getInstance();
    GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(m_nViewNo);
    if (pcVDO == nullptr)
        return;
    // Only whether a job waits is read here; the drawing happens later in paintEvent on the GUI
    // thread.
    const bool bQueued = pcVDO->haveDrawingOpt();
    pcGF->releaseViewDrawOption(m_nViewNo, pcVDO);
    if (bQueued)
        update();
}

bool ViewForm::drawOneJob()
{
    {
        QMutexLocker cLock(&m_cMtxCanvas);
        if (m_pcCanvas->width() < 1 || m_pcCanvas->height() < 1)
            return false;
    }
    // The queue's locks are released before the canvas lock is taken.
    GlobalFunction* pcGF = GlobalFunction::getInstance();
    GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(m_nViewNo);
    if (pcVDO == nullptr)
        return false;
    // The popped job belongs to this method from here on and is deleted after drawing.
    Drawing::DrawingOpt* pcDO = pcVDO->popDrawingOpt();
    pcGF->releaseViewDrawOption(m_nViewNo, pcVDO);
    if (pcDO == nullptr)
        return false;
    {
        QMutexLocker cLock(&m_cMtxCanvas);
        pcDO->draw(m_pcCanvas, pcDO->m_pcRAZ);
    }
    delete pcDO;
    return true;
}

void ViewForm::paintEvent(QPaintEvent* pcEvent)
{
    Q_UNUSED(pcEvent);
    {
        QMutexLocker cLock(&m_cMtxCanvas);
        if (m_pcCanvas->width() < 1 || m_pcCanvas->height() < 1)
            return;
    }
    // One job per paint; when one was drawn, update schedules another paint, so a backlog drains
    // one job per paint event without holding up the event loop.
    if (drawOneJob())
        update();

    QPainter cPainter(this);
    {
        QMutexLocker cLock(&m_cMtxCanvas);
        cPainter.drawImage(0, 0, *m_pcCanvas);
    }
    if (!selectionTexts().isEmpty())
    {
        cPainter.save();
        cPainter.setPen(Qt::red);
        cPainter.drawRect(m_rcSelect);
        const QStringList lstTexts = selectionTexts();
        cPainter.drawText(50, 20, lstTexts.value(0));
        cPainter.drawText(50, 40, lstTexts.value(1));
        cPainter.restore();
    }
}

QStringList ViewForm::selectionTexts() const
{
    // A rectangle with right < left or bottom < top counts as no selection; after a press, nothing
    // shows until the mouse moves.
    if (m_rcSelect.right() < m_rcSelect.left() || m_rcSelect.bottom() < m_rcSelect.top())
        return QStringList();
    const Drawing::ViewScaleOpt& cVSO = Drawing::s_acVSO[m_nViewNo];
    const float fSX = cVSO.m_afScale[0];
    const float fSY = cVSO.m_afScale[1];
    // Single precision, truncated toward zero.
    const int nX = static_cast<int>(static_cast<float>(cVSO.m_anOffset[0]) + static_cast<float>(m_rcSelect.left()) * fSX);
    const int nY = static_cast<int>(static_cast<float>(cVSO.m_anOffset[1]) + static_cast<float>(m_rcSelect.top()) * fSY);
    const int nW = static_cast<int>(static_cast<float>(m_rcSelect.right() - m_rcSelect.left() + 1) * fSX);
    const int nH = static_cast<int>(static_cast<float>(m_rcSelect.bottom() - m_rcSelect.top() + 1) * fSY);
    return {QString::asprintf("x=%d, y=%d", nX, nY), QString::asprintf("w=%d, h=%d", nW, nH)};
}

void ViewForm::resizeEvent(QResizeEvent* pcEvent)
{
    QWidget::resizeEvent(pcEvent);
    const int nW = width();
    const int nH = height();
    QImage* pcNew = new QImage(nW, nH, QImage::Format_RGB888);
    // New areas start black; the old picture is copied to the top left and clipped if the view
    // shrank.
    pcNew->fill(0);
    {
        QMutexLocker cLock(&m_cMtxCanvas);
        if (!m_pcCanvas->isNull() && !pcNew->isNull())
        {
            QPainter cPainter(pcNew);
            cPainter.drawImage(0, 0, *m_pcCanvas);
        }
        delete m_pcCanvas;
        m_pcCanvas = pcNew;
    }
    // Reported after the swap, outside the canvas lock.
    GlobalFunction::getInstance()->resizeViewCanvas(m_nViewNo, nW, nH);
}

void ViewForm::mousePressEvent(QMouseEvent* pcEvent)
{
    const QPoint cPos = pcEvent->pos();
    if (pcEvent->button() == Qt::LeftButton)
    {
        m_bSelecting = true;
        // Right and bottom sit one below the press point, so the rectangle stays empty until the
        // first move.
        m_rcSelect = QRect(cPos, cPos + QPoint(-1, -1));
    }
    else
    {
        // Any other button empties the selection but keeps its top-left corner.
        m_rcSelect.setRight(m_rcSelect.left() - 1);
        m_rcSelect.setBottom(m_rcSelect.top() - 1);
    }
    update();
}

void ViewForm::mouseMoveEvent(QMouseEvent* pcEvent)
{
    if (!m_bSelecting)
        return;
    // Dragging up or left of the press point makes the rectangle empty, which hides the read-out.
    m_rcSelect.setRight(pcEvent->pos().x());
    m_rcSelect.setBottom(pcEvent->pos().y());
    update();
}

void ViewForm::mouseReleaseEvent(QMouseEvent* pcEvent)
{
    Q_UNUSED(pcEvent);
    m_bSelecting = false;
}

void ViewForm::mouseDoubleClickEvent(QMouseEvent* pcEvent)
{
    Q_UNUSED(pcEvent);
}
