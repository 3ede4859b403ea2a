#include "arithm.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include <QStringList>

#include "GeometryArith.h"
#include "ToneTools.h"
#include "stepkit.h"

namespace
{

// Most bytes of the sample area.
const qint64 s_nMaxSampleBytes = qint64(1) << 30;
// Fewest points an ellipse is fitted to (five fix a conic).
const int s_nMinEllipsePoints = 5;

float fieldFloat(const QStringList& lst, int i)
{
    return StepKit::toFloatOr(lst.at(i), 0.0f);
}

bool allFinite(const float* pf, int n)
{
    for (int i = 0; i < n; ++i)
    {
        if (!std::isfinite(pf[i]))
            return false;
    }
    return true;
}

// Radians as the config string writes them to degrees, divided by 3.14.
float toDegrees(float fRadians)
{
    return static_cast<float>(static_cast<double>(fRadians) / 3.14 * 180.0);
}

} // namespace

namespace Arithm
{

int truncInt(float f)
{
    if (!(f > -2147483520.0f))
        return f != f ? 0 : -2147483647 - 1;
    if (f > 2147483520.0f)
        return 2147483647;
    return static_cast<int>(f);
}

bool readSetup(const QString& strConfig, GraspSetup& st)
{
    st = GraspSetup();
    st.nType = StepKit::intItemOr(strConfig, "BorderType", 0);
    if (st.nType != BORDER_LINE && st.nType != BORDER_CIRCLE && st.nType != BORDER_ELLIPSE)
        return false;
    const QStringList lstROI = StepKit::splitKeep(StepKit::item(strConfig, "ROI"), QLatin1Char(','));

    qint64 nLines = 20;
    st.nPerGroup = 1;
    const QStringList lstSeg = StepKit::splitKeep(StepKit::item(strConfig, "SegInfo"), QLatin1Char(','));
    if (lstSeg.size() >= 2)
    {
        const int nGroups = StepKit::toIntOr(lstSeg.at(0), 0);
        st.nPerGroup = StepKit::toIntOr(lstSeg.at(1), 0);
        // The time of a grasp grows with the square of its scan lines: counts
        // beyond the dialog's (and negative ones) are a broken config string.
        // A count of 0 scans nothing.
        if (nGroups < 0 || nGroups > gnMaxGroups || st.nPerGroup < 0 || st.nPerGroup > gnMaxLinesPerGroup)
            return false;
        nLines = static_cast<qint64>(nGroups) * st.nPerGroup;
    }
    st.nLines = static_cast<int>(nLines);
    st.nThreshold = StepKit::intItemOr(strConfig, "Threshold", 0);
    st.nPolarity = qBound(-1, StepKit::intItemOr(strConfig, "DarkToBright", 0), 1);
    st.nDenoise = StepKit::intItemOr(strConfig, "DenoiseWidth", 0);
    st.nScanType = qBound(-1, StepKit::intItemOr(strConfig, "ScanType", 0), 1);

    if (st.nType == BORDER_LINE)
    {
        if (lstROI.size() >= 5)
        {
            st.x = StepKit::toIntOr(lstROI.at(0), 0);
            st.y = StepKit::toIntOr(lstROI.at(1), 0);
            st.w = StepKit::toIntOr(lstROI.at(2), 0);
            st.h = StepKit::toIntOr(lstROI.at(3), 0);
            st.fAngle = fieldFloat(lstROI, 4);
        }
        // Past the int range the rectangle's centre cannot be computed.
        if (st.w < 1 || st.h < 1 || !std::isfinite(st.fAngle) || static_cast<qint64>(st.x) + st.w > INT_MAX ||
            static_cast<qint64>(st.y) + st.h > INT_MAX)
            return false;
        st.nSampleBytes = (nLines + 1) * (static_cast<qint64>(st.w) + 1) + 8 * nLines;
    }
    else
    {
        if (lstROI.size() < 6)
            return false;
        st.nCx = StepKit::toIntOr(lstROI.at(0), 0);
        st.nCy = StepKit::toIntOr(lstROI.at(1), 0);
        const float fR1 = fieldFloat(lstROI, 2);
        const float fR2 = fieldFloat(lstROI, 3);
        if (!(fR1 > 0.0f) || !(fR2 > 0.0f) || fR1 >= 2147483647.0f || fR2 >= 2147483647.0f)
            return false;
        const int nR1 = static_cast<int>(fR1);
        const int nR2 = static_cast<int>(fR2);
        st.nOuter = qMax(nR1, nR2);
        st.nInner = qMin(nR1, nR2);
        st.bOutward = nR1 <= nR2;
        st.fStart = toDegrees(fieldFloat(lstROI, 4));
        st.fEnd = toDegrees(fieldFloat(lstROI, 5));
        if (!std::isfinite(st.fStart) || !std::isfinite(st.fEnd))
            return false;
        st.nSampleBytes = (static_cast<qint64>(st.nOuter) - st.nInner + 1) * (nLines + 1) + 8 * nLines;
    }
    return st.nSampleBytes <= s_nMaxSampleBytes;
}

const char* grasp(const unsigned char* puchPixels, int nWidth, int nHeight, bool bColour, const GraspSetup& st,
                  GraspResult& stResult)
{
    stResult = GraspResult();
    // A scan line runs across the rectangle or along the radius, so the
    // time and the sample area grow with those sizes. No segment in the
    // picture is longer than its width plus its height: a region the dialog
    // draws on it stays within that, larger ones are refused.
    const qint64 nReach = static_cast<qint64>(nWidth) + nHeight;
    if (st.nType == BORDER_LINE ? (st.w > nReach || st.h > nReach) : st.nOuter > nReach)
        return StepKit::gszErrConfigString;
    const int n = st.nLines;

    // Edge points: 2 floats a scan line, every entry without an edge at first.
    stResult.pPoints = StepKit::newArray<float>(2 * static_cast<qint64>(qMax(n, 1)));
    std::unique_ptr<char[]> pSamples = StepKit::newArray<char>(st.nSampleBytes);
    if (!stResult.pPoints || !pSamples)
        return StepKit::gszErrMemory;
    stResult.nPairs = n;
    float* pfPts = stResult.pPoints.get();
    for (int i = 0; i < 2 * n; ++i)
        pfPts[i] = -FLT_MAX;

    std::unique_ptr<unsigned char[]> pGray;
    const unsigned char* puchGray = puchPixels;
    if (bColour)
    {
        pGray = StepKit::newArray<unsigned char>(static_cast<qint64>(nWidth) * nHeight);
        if (!pGray)
            return StepKit::gszErrMemory;
        Nivo::ToneTools::DIB2Gray(puchPixels, pGray.get(), nWidth, nHeight, false);
        puchGray = pGray.get();
    }

    // How the list of the points output ends: line at the first entry
    // without an edge (the fit uses points of any sign), else at the first
    // negative coordinate.
    bool bEndAtNoEdge = false;
    if (st.nType == BORDER_LINE)
    {
        float* afLine = stResult.afLine;
        Nivo::ToneTools::detectLineInRectROI(pSamples.get(), puchGray, nWidth, nHeight, st.w >> 1, st.h >> 1,
                                             st.x + (st.w >> 1), st.y + (st.h >> 1), st.fAngle, n, st.nDenoise,
                                             st.nPerGroup, st.nThreshold, st.nPolarity, afLine[0], afLine[1],
                                             afLine[2], afLine[3], pfPts, st.nScanType);
        bEndAtNoEdge = true;
        int nFound = 0;
        while (nFound < n && pfPts[2 * nFound] != -FLT_MAX && pfPts[2 * nFound + 1] != -FLT_MAX)
            ++nFound;
        stResult.bFitted = nFound >= 2 && allFinite(afLine, 4);
        if (!allFinite(afLine, 4))
            afLine[0] = afLine[1] = afLine[2] = afLine[3] = 0.0f;
    }
    else if (st.nType == BORDER_CIRCLE)
    {
        float* afCircle = stResult.afCircle;
        const int nFound = Nivo::ToneTools::getCircleInCircleROI(
            pSamples.get(), puchGray, nWidth, nHeight, st.nCx, st.nCy, st.nOuter, st.nInner, st.fStart, st.fEnd,
            st.bOutward, st.nPolarity, st.nThreshold, n, st.nDenoise, st.nPerGroup, afCircle, pfPts, st.nScanType);
        // A circle that is no number is none.
        if (nFound == 0 || !allFinite(afCircle, 3))
            afCircle[0] = afCircle[1] = afCircle[2] = 0.0f;
        else
            stResult.bFitted = true;
    }
    else
    {
        Nivo::ToneTools::detectEdgeInCircleROI(pSamples.get(), puchGray, nWidth, nHeight, st.nCx, st.nCy, st.nOuter,
                                               st.nInner, st.fStart, st.fEnd, st.bOutward, st.nPolarity,
                                               st.nThreshold, n, st.nDenoise, pfPts, st.nScanType);
        // The points with both coordinates 0 or more, moved to the front.
        int nFit = 0;
        for (int i = 0; i < n; ++i)
        {
            if (pfPts[2 * i] >= 0.0f && pfPts[2 * i + 1] >= 0.0f)
            {
                pfPts[2 * nFit] = pfPts[2 * i];
                pfPts[2 * nFit + 1] = pfPts[2 * i + 1];
                ++nFit;
            }
        }
        for (int i = nFit; i < n; ++i)
            pfPts[2 * i] = pfPts[2 * i + 1] = -FLT_MAX;
        float* afEllipse = stResult.afEllipse;
        // Fewer than five points fix no ellipse; a fit that is no number, or
        // one without extent (points on one spot or line), is none.
        if (nFit >= s_nMinEllipsePoints)
        {
            if (!Nivo::GeometryArith::fitEllipse(pfPts, nFit, afEllipse) || !allFinite(afEllipse, 5) ||
                !(afEllipse[2] > 0.0f) || !(afEllipse[3] > 0.0f))
                afEllipse[0] = afEllipse[1] = afEllipse[2] = afEllipse[3] = afEllipse[4] = 0.0f;
            else
                stResult.bFitted = true;
        }
    }

    int nListed = 0;
    while (nListed < n)
    {
        const float fx = pfPts[2 * nListed];
        const float fy = pfPts[2 * nListed + 1];
        if (bEndAtNoEdge ? (fx == -FLT_MAX || fy == -FLT_MAX) : (fx < 0.0f || fy < 0.0f))
            break;
        ++nListed;
    }
    stResult.nListed = nListed;
    return nullptr;
}

} // namespace Arithm
