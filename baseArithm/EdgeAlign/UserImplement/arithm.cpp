/*
 * Reads the border alignment settings from the config string, checks their sizes and runs the
 * library's border rectification on a DIB or Gray8 picture. readParams turns <ROI> into half sizes
 * and a centre. scanLines and withinLimits guard the counts before any work. PointBuffer gives
 * align room for one (x, y) pair per scan line.
 */
#include "arithm.h"

#include <climits>
#include <cmath>
#include <new>

#include <QStringList>

#include "Rectify.h"
#include "stepkit.h"

int Arithm::Params::scanLines() const
{
    if (nGroups < 1 || nGroupLines < 1)
        return 0;
    // The product is taken in 64 bits, so 50000 groups x 50000 lines (2.5e9) gives 0 rather than a
    // wrapped int.
    const qint64 n = static_cast<qint64>(nGroups) * nGroupLines;
    return n <= INT_MAX ? static_cast<int>(n) : 0;
}

bool Arithm::Params::withinLimits() const
{
    // The full side from a half size, e.g. half 10 gives 21 pixels.
    const qint64 nLength = 2 * static_cast<qint64>(nHalfWidth) + 1;
    const qint64 nBreadth = 2 * static_cast<qint64>(nHalfHeight) + 1;
    if (nLength > 0 && nBreadth > 0 && nLength * nBreadth > StepKit::gnMaxRegionPixels)
        return false;
    // The product itself: a count past the int range is no count of zero.
    const qint64 nLines = nGroups < 1 || nGroupLines < 1 ? 0 : static_cast<qint64>(nGroups) * nGroupLines;
    if (nLines > StepKit::gnMaxRegionPixels)
        return false;
    // The scan work needs length x (lines + 1) + 8 x lines bytes, e.g. length 21 and 20 lines give
    // 21 x 21 + 160 = 601; a length below 1 passes here.
    return nLength < 1 || nLength * (nLines + 1) + 8 * nLines <= StepKit::gnMaxRegionPixels;
}

Arithm::Params Arithm::readParams(const QString& strConfig)
{
    Params st;
    const QStringList lstROI = StepKit::splitKeep(StepKit::item(strConfig, "ROI"), QLatin1Char(','));
    if (lstROI.size() >= 5)
    {
        const qint64 x = StepKit::toIntOr(lstROI.at(0), 0);
        const qint64 y = StepKit::toIntOr(lstROI.at(1), 0);
        // Right and bottom are the inclusive far corner, so a half size is w / 2 rounded down: x
        // 10 and w 31 give half 15 and centre 25.
        const qint64 nRight = x + StepKit::toIntOr(lstROI.at(2), 0) - 1;
        const qint64 nBottom = y + StepKit::toIntOr(lstROI.at(3), 0) - 1;
        const qint64 nHalfW = (nRight - x + 1) / 2;
        const qint64 nHalfH = (nBottom - y + 1) / 2;
        st.nHalfWidth = static_cast<int>(nHalfW);
        st.nHalfHeight = static_cast<int>(nHalfH);
        st.nCenterX = StepKit::truncToInt(static_cast<double>(x + nHalfW));
        st.nCenterY = StepKit::truncToInt(static_cast<double>(y + nHalfH));
        st.fRoiAngle = StepKit::toFloatOr(lstROI.at(4), 0.0f);
        // An angle that is not finite would spoil the warp, so it becomes 0.
        if (!std::isfinite(st.fRoiAngle))
            st.fRoiAngle = 0.0f;
    }
    const QStringList lstSeg = StepKit::splitKeep(StepKit::item(strConfig, "SegInfo"), QLatin1Char(','));
    // With fewer than two fields the defaults of 20 groups of 1 line stay.
    if (lstSeg.size() >= 2)
    {
        st.nGroups = StepKit::toIntOr(lstSeg.at(0), 0);
        st.nGroupLines = StepKit::toIntOr(lstSeg.at(1), 0);
    }
    st.nThreshold = StepKit::intItemOr(strConfig, "Threshold", 0);
    st.nPolarity = StepKit::intItemOr(strConfig, "DarkToBright", 0);
    st.nDenoiseWidth = StepKit::intItemOr(strConfig, "DenoiseWidth", 0);
    st.stShift = StepKit::readTargetShift(StepKit::item(strConfig, "Transform"));
    // Only the value 1 turns the GPU on; any other value leaves it off.
    st.bUseCuda = StepKit::intItemOr(strConfig, "UseCUDA", 0) == 1;
    return st;
}

Arithm::PointBuffer::PointBuffer(int nLines)
{
    // Up to 50 lines the fixed area is used and nothing is allocated.
    if (nLines <= s_nFixedLines)
    {
        m_pfPoints = m_afFixed;
        return;
    }
    // The array holds two floats a line; when it cannot be had m_pfPoints stays null.
    m_pHeap = StepKit::newArray<float>(2 * static_cast<qint64>(nLines));
    m_pfPoints = m_pHeap.get();
}

bool Arithm::align(unsigned char* puchImg, int nWidth, int nHeight, bool bColour, const Params& stParams,
                   float* pfPoints)
{
    const int nLines = stParams.scanLines();
    // Without a scan line or a buffer nothing reaches the library and the picture is unchanged.
    if (nLines < 1 || pfPoints == nullptr)
        return false;
    const StepKit::TargetShift& t = stParams.stShift;
    // Both library calls take the same arguments; only the pixel layout differs.
    if (bColour)
        return Nivo::Rectify::rectifyDIBWithBorder(puchImg, nWidth, nHeight, stParams.nHalfWidth, stParams.nHalfHeight,
                                                   stParams.nCenterX, stParams.nCenterY, stParams.fRoiAngle, nLines,
                                                   stParams.nDenoiseWidth, stParams.nGroupLines, stParams.nThreshold,
                                                   stParams.nPolarity, t.nOffX, t.nOffY, t.fAngle, pfPoints,
                                                   stParams.bUseCuda);
    return Nivo::Rectify::rectifyGray8WithBorder(puchImg, nWidth, nHeight, stParams.nHalfWidth, stParams.nHalfHeight,
                                                 stParams.nCenterX, stParams.nCenterY, stParams.fRoiAngle, nLines,
                                                 stParams.nDenoiseWidth, stParams.nGroupLines, stParams.nThreshold,
                                                 stParams.nPolarity, t.nOffX, t.nOffY, t.fAngle, pfPoints,
                                                 stParams.bUseCuda);
}
