/*
 * Wraps Qt's clock and random numbers as the default Sources, then judges surface evenness. A copy
 * of the picture is stretched and thresholded, with a given threshold or Otsu's, into a two-valued
 * plane. Random points are drawn inside the clipped regions, and each gives the share of set mask
 * pixels in a square box around it. Drawing stops on time or at MAX_SAMPLES. The mean of the
 * below-mean shares, divided by the mean of the others, is compared with fNGRatio. Callers can
 * pass their own Sources.
 */
#include "arithm.h"

#include <cstring>
#include <memory>

#include <QDateTime>
#include <QtGlobal>

#include "MonoProcess.h"
#include "ToneTools.h"
#include "stepkit.h"

namespace {

qint64 nowMs()
{
    return QDateTime::currentDateTime().toMSecsSinceEpoch();
}

// QTime::msec is 0 to 999, so the seed takes at most 1000 values.
int msecOfDay()
{
    return QDateTime::currentDateTime().time().msec();
}

// qsrand and qrand are deprecated in newer Qt; the warnings are muted for these two wrappers only.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
void seed(unsigned int nSeed)
{
    qsrand(nSeed);
}

int nextRand()
{
    return qrand();
}
QT_WARNING_POP

const Arithm::Sources s_stQtSources = {&nowMs, &msecOfDay, &seed, &nextRand};

} // namespace

Arithm::Arithm()
{
}

Arithm::~Arithm()
{
}

bool Arithm::regionsMeetPicture(const DataInfo& cDI)
{
    return StepKit::regionsMeetPicture(cDI.m_lstROIs, cDI.m_nWidth, cDI.m_nHeight);
}

bool Arithm::detectSurface(DataInfo cDI, int nTime, int nRadius, float fNGRatio, bool bInverse, int nThreshold,
                           int& nSamples)
{
    return detectSurface(s_stQtSources, cDI, nTime, nRadius, fNGRatio, bInverse, nThreshold, nSamples);
}

bool Arithm::detectSurface(const Sources& stSources, DataInfo cDI, int nTime, int nRadius, float fNGRatio,
                           bool bInverse, int nThreshold, int& nSamples)
{
    // Reset first, so every early return reports 0.
    nSamples = 0;
    const int w = cDI.m_nWidth;
    const int h = cDI.m_nHeight;
    if (w <= 0 || h <= 0 || cDI.m_puchData == nullptr)
        return false;
    // Points are drawn in the regions cut to the picture; regions that meet
    // no picture pixel would leave none to draw.
    bool bHadRegions = false;
    const QList<QRect> lstROIs = StepKit::clipROIs(cDI.m_lstROIs, w, h, &bHadRegions);
    // An empty list means the whole picture; a non-empty list clipped to nothing fails.
    if (bHadRegions && lstROIs.isEmpty())
        return false;

    // A 64-bit count keeps w*h from overflowing. One buffer holds the mono plane, then the copy.
    const qint64 nCount = static_cast<qint64>(w) * h;
    std::unique_ptr<unsigned char[]> pPics = StepKit::newArray<unsigned char>(2 * nCount);
    std::unique_ptr<float[]> pRatios = StepKit::newArray<float>(MAX_SAMPLES);
    if (!pPics || !pRatios)
        return false;
    unsigned char* puchMono = pPics.get();
    unsigned char* puchCopy = puchMono + nCount;
    const unsigned char* puchMask = cDI.m_puchMask;
    // All processing runs on the copy, so the caller's pixels stay as they were.
    std::memcpy(puchCopy, cDI.m_puchData, static_cast<size_t>(nCount));
    Nivo::ToneTools::fitHistogram(puchCopy, w, h, 0.005f, 0.005f, puchMask);
    // A negative threshold asks for Otsu's value on the fitted copy, within the mask.
    if (nThreshold < 0)
        nThreshold = Nivo::ToneTools::getOTSU(puchCopy, w, h, puchMask);
    Nivo::MonoProcess::Gray2Mono(puchCopy, puchMono, w, h, nThreshold, 255, bInverse, puchMask);

    stSources.pfnSeed(static_cast<unsigned int>(stSources.pfnMsecOfDay()));
    const qint64 nStart = stSources.pfnNowMs();
    float* pfRatios = pRatios.get();
    int n = 0;
    for (int nDrawn = 0; nDrawn < MAX_SAMPLES; ++nDrawn)
    {
        int x = 0;
        int y = 0;
        for (;;)
        {
            // Points are redrawn until one falls inside a region; with no regions, the first draw
            // is kept.
            x = stSources.pfnRand() % w;
            y = stSources.pfnRand() % h;
            if (lstROIs.isEmpty())
                break;
            bool bIn = false;
            for (const QRect& cArea : lstROIs)
            {
                if (cArea.contains(x, y))
                {
                    bIn = true;
                    break;
                }
            }
            if (bIn)
                break;
        }

        // The box cut to the picture (64-bit bounds), mask pixels only.
        if (nRadius < 0)
            pfRatios[n++] = 0.0f;
        else
        {
            // 64-bit bounds let a radius near INT_MAX clip without overflow. For example, x=1,
            // radius 2, w=10 gives x0=0 and x1=3.
            const int x0 = static_cast<int>(qMax<qint64>(0, static_cast<qint64>(x) - nRadius));
            const int x1 = static_cast<int>(qMin<qint64>(w - 1, static_cast<qint64>(x) + nRadius));
            const int y0 = static_cast<int>(qMax<qint64>(0, static_cast<qint64>(y) - nRadius));
            const int y1 = static_cast<int>(qMin<qint64>(h - 1, static_cast<qint64>(y) + nRadius));
            qint64 nLooked = 0;
            qint64 nSet = 0;
            for (int yy = y0; yy <= y1; ++yy)
            {
                const unsigned char* puchRow = puchMono + static_cast<qint64>(yy) * w;
                if (puchMask == nullptr)
                {
                    for (int xx = x0; xx <= x1; ++xx)
                        nSet += puchRow[xx] != 0 ? 1 : 0;
                    nLooked += x1 - x0 + 1;
                }
                else
                {
                    const unsigned char* puchMaskRow = puchMask + static_cast<qint64>(yy) * w;
                    for (int xx = x0; xx <= x1; ++xx)
                    {
                        const int nIn = puchMaskRow[xx] != 0 ? 1 : 0;
                        nLooked += nIn;
                        nSet += (nIn != 0 && puchRow[xx] != 0) ? 1 : 0;
                    }
                }
            }
            // A box without a mask pixel says nothing about the surface.
            if (nLooked > 0)
                pfRatios[n++] = static_cast<float>(nSet) / static_cast<float>(nLooked);
        }

        // The clock is checked after each draw, so at least one point is drawn even when nTime is
        // 0 or less.
        if (stSources.pfnNowMs() - nStart > nTime)
            break;
    }
    nSamples = n;
    if (n == 0)
        return true;

    float fSum = 0.0f;
    for (int i = 0; i < n; ++i)
        fSum += pfRatios[i];
    const float fMean = fSum / static_cast<float>(n);
    float fLowSum = 0.0f;
    float fHighSum = 0.0f;
    int nLow = 0;
    int nHigh = 0;
    for (int i = 0; i < n; ++i)
    {
        // Ratios equal to the mean go to the high side.
        if (pfRatios[i] < fMean)
        {
            fLowSum += pfRatios[i];
            ++nLow;
        }
        else
        {
            fHighSum += pfRatios[i];
            ++nHigh;
        }
    }
    // A side can be empty, for example when every ratio is 0; this counts as even.
    if (nLow == 0 || nHigh == 0)
        return true;
    // The high mean is above 0 here, because some ratio lies below the mean. For example, ratios
    // 0.2, 0.4, 0.6 and 0.8 have a mean of 0.5; 0.3/0.7 gives about 0.43, which is NG when
    // fNGRatio is 0.5.
    const float fQ = (fLowSum / static_cast<float>(nLow)) / (fHighSum / static_cast<float>(nHigh));
    return fQ >= fNGRatio;
}
