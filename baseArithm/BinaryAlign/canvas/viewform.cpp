/*
 * Form is the picture canvas for both canvases of the binary alignment dialog, with a one-shot
 * overlay of the search region. drawMonoROIOnce stores the binarisation settings and raises a
 * pending flag. The next paintEvent clears the flag and, if paintMonoROI succeeds, paints only the
 * overlay in place of the usual canvas; later paints are normal again. setGrayPicture must match
 * the shown image so the overlay's gray values are the ones the step uses.
 */
#include "viewform.h"

#include <QPainter>

#include <new>
#include <vector>

#include "DIBOperator.h"
#include "FormatTransform.h"
#include "PlacementSearch.h"
#include "ToneTools.h"
#include "dsttarget.h"

Form::Form(QWidget* parent, bool bResult) : PictureCanvas(parent)
{
    setKeepDragOrder(true);
    setRectNum(2);
    disableDrawing(bResult);
}

void Form::drawMonoROIOnce(int nThreshold, bool bFitHistogram, bool bInverse)
{
    m_nMonoThreshold = nThreshold;
    m_bMonoFitHistogram = bFitHistogram;
    m_bMonoInverse = bInverse;
    m_bMonoPending = true;
    update();
}

void Form::paintEvent(QPaintEvent* pEvent)
{
    const QRect r = getROI2();
    // The flag is cleared before painting, so a failed overlay falls back to the normal paint and
    // is not tried again.
    if (m_bMonoPending && r.right() >= r.left() && r.bottom() >= r.top())
    {
        m_bMonoPending = false;
        if (paintMonoROI())
            return;
    }
    PictureCanvas::paintEvent(pEvent);
}

bool Form::paintMonoROI()
{
    const QImage& cShown = backImage();
    const QRect r = getROI2();
    // The spans are taken in 64 bits from corners kept in drag order.
    const qint64 nW = qint64(r.right()) - r.left() + 1;
    const qint64 nH = qint64(r.bottom()) - r.top() + 1;
    if (cShown.isNull() || cShown.width() < 1 || cShown.height() < 1 ||
        !StepKit::regionWithinLimits(int(nW), int(nH)))
        return false;
    const int w = int(nW);
    const int h = int(nH);
    try
    {
        // The region as the step cuts it (centre rule, outside the picture 0).
        QImage cCut(w, h, QImage::Format_RGB888);
        if (cCut.isNull())
            return false;
        Nivo::DIBOperator::getSubDIB(cShown.constBits(), cShown.width(), cShown.height(), cCut.bits(), w, h,
                                     r.left() + w / 2, r.top() + h / 2, 0.0f, false);

        // Its gray as the step sees it: a gray picture's own bytes, a colour
        // one converted from blue, green, red (the display holds red first).
        std::vector<unsigned char> vGray(size_t(w) * size_t(h));
        if (m_bGrayPicture)
        {
            // The display spreads a gray picture into three equal channels, so the first byte of
            // each pixel is its gray value.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    vGray[size_t(y) * w + x] = cCut.constScanLine(y)[3 * x];
        }
        else
        {
            QImage cBGR = cCut.copy();
            FormatTransform::Exg_RB(cBGR.bits(), w, h);
            Nivo::ToneTools::DIB2Gray(cBGR.constBits(), vGray.data(), w, h, false);
        }
        Nivo::PlacementSearch::makeTwoValued(vGray.data(), w, h, m_nMonoThreshold, m_bMonoInverse,
                                             m_bMonoFitHistogram);
        // Non-zero pixels are foreground and painted red, since byte 0 is red in RGB888.
        for (int y = 0; y < h; ++y)
        {
            uchar* p = cCut.scanLine(y);
            for (int x = 0; x < w; ++x, p += 3)
                if (vGray[size_t(y) * w + x] != 0)
                {
                    p[0] = 255;
                    p[1] = 0;
                    p[2] = 0;
                }
        }
        QPainter cPainter(this);
        // The cut is drawn into ROI 2's view rectangle, so it scales with the canvas view.
        const QRect cView = toView(r);
        cPainter.drawImage(QRect(cView.topLeft(), QSize(cView.width(), cView.height())), cCut);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}
