/*
 * Keeps a list of regions to check and, after drawMonoROIForCheckOnce, paints their two-valued
 * foreground over the picture on the next paint only. paintOver clears the pending flag before
 * drawing, so any later repaint shows the plain picture again. Each region is cut from the
 * background picture around its centre and reduced to gray, then made two-valued with the stored
 * threshold, inversion and stretch. Its object pixels are drawn red at the canvas ratio.
 */
#include "viewform.h"

#include <QPainter>

#include <vector>

#include "DIBOperator.h"
#include "FormatTransform.h"
#include "PlacementSearch.h"
#include "ToneTools.h"

Form::Form(QWidget* parent) : PictureCanvas(parent)
{
    setDrawROI(true);
}

void Form::addROIForCheck(const QRect& cROI)
{
    m_lstCheck.append(cROI);
}

void Form::clearROIForCheck()
{
    m_lstCheck.clear();
}

void Form::drawMonoROIForCheckOnce(int nThreshold, int nStretch, bool bInverse)
{
    m_nThreshold = nThreshold;
    // Any nonzero stretch value turns stretching on.
    m_bStretch = nStretch != 0;
    m_bInverse = bInverse;
    m_bDrawOnce = true;
    update();
}

void Form::paintOver(QPainter& cPainter)
{
    // With the list empty the flag stays set, so the overlay waits until regions are added.
    if (!m_bDrawOnce || m_lstCheck.isEmpty())
        return;
    // Cleared before drawing, so only this one paint shows the overlay.
    m_bDrawOnce = false;
    const QImage& cPicture = backImage();
    if (cPicture.width() < 1 || cPicture.height() < 1)
        return;
    const float fRatio = imgRatio();
    for (const QRect& r : m_lstCheck)
    {
        const int w = r.width();
        const int h = r.height();
        if (w < 1 || h < 1)
            continue;
        // The patch as the step cuts it, in the display's red, green, blue.
        QImage cPatch(w, h, QImage::Format_RGB888);
        // The patch is taken by its centre with integer halves: a region at (10, 20) sized 7 x 4
        // is centred on (13, 22).
        Nivo::DIBOperator::getSubDIB(cPicture.constBits(), cPicture.width(), cPicture.height(), cPatch.bits(), w, h,
                                     r.left() + w / 2, r.top() + h / 2, 0.0f, false);
        std::vector<unsigned char> vGray(static_cast<size_t>(w) * static_cast<size_t>(h));
        if (m_bGrayPicture)
        {
            for (int y = 0; y < h; ++y)
            {
                const unsigned char* p = cPatch.constScanLine(y);
                for (int x = 0; x < w; ++x)
                    vGray[static_cast<size_t>(y) * w + x] = p[3 * x];
            }
        }
        else
        {
            // The step's gray reads blue, green, red.
            QImage cDIB = cPatch.copy();
            // The swap works on a copy, so cPatch keeps the display order it is drawn in.
            FormatTransform::Exg_RB(cDIB.bits(), w, h);
            Nivo::ToneTools::DIB2Gray(cDIB.constBits(), vGray.data(), w, h, false);
        }
        Nivo::PlacementSearch::makeTwoValued(vGray.data(), w, h, m_nThreshold, m_bInverse, m_bStretch);
        for (int y = 0; y < h; ++y)
        {
            unsigned char* p = cPatch.scanLine(y);
            for (int x = 0; x < w; ++x, p += 3)
            {
                // Only object pixels are painted red; the rest keep the picture's colours.
                if (vGray[static_cast<size_t>(y) * w + x] != 0)
                {
                    p[0] = 255;
                    p[1] = 0;
                    p[2] = 0;
                }
            }
        }
        // Picture coordinates are scaled to view coordinates and truncated: a 3-pixel width at
        // ratio 0.5 covers 1 view pixel.
        const QRect cView(static_cast<int>(r.left() * fRatio), static_cast<int>(r.top() * fRatio),
                          static_cast<int>(w * fRatio), static_cast<int>(h * fRatio));
        cPainter.drawImage(cView, cPatch);
    }
}
