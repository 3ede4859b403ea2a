// The step's run: scans a rotated rectangle or a ring sector of a picture for
// a border and fits a line, a circle or an ellipse to the edge points.

#include <cfloat>
#include <cmath>
#include <memory>

#include "GeometryArith.h"
#include "StepDataHub.h"
#include "ToneTools.h"
#include "stepframe.h"
#include "stepkit.h"

namespace {

enum BorderType
{
    BORDER_LINE = 0,
    BORDER_CIRCLE = 1,
    BORDER_ELLIPSE = 2
};

// Most scan lines of one run; more is taken for a broken config string.
const qint64 s_nMaxScanLines = 1 << 20;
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

// Truncated toward zero, held within the int range (a fit far off the
// picture must not overflow).
int truncInt(float f)
{
    if (!(f > -2147483520.0f))
        return f != f ? 0 : -2147483647 - 1;
    if (f > 2147483520.0f)
        return 2147483647;
    return static_cast<int>(f);
}

// Radians as the config string writes them to degrees, divided by 3.14.
float toDegrees(float fRadians)
{
    return static_cast<float>(static_cast<double>(fRadians) / 3.14 * 180.0);
}

} // namespace

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    // The source: colour for type 0 (also missing or not a number), else gray;
    // looked up without creating anything.
    const bool bColour = StepKit::intItemOr(strConfig, "SrcPicType", 0) == 0;
    const int nSrcID = StepKit::intItemOr(strConfig, "SrcPicID", -1);
    int nWidth = 0;
    int nHeight = 0;
    const unsigned char* puchPixels = nullptr;
    if (bColour)
    {
        ParamDIB* pc = StepKit::findDIB(pcRAZ, nSrcID);
        if (pc != nullptr)
        {
            nWidth = pc->getWidth();
            nHeight = pc->getHeight();
            puchPixels = pc->getDIB();
        }
    }
    else
    {
        ParamGray8* pc = StepKit::findGray8(pcRAZ, nSrcID);
        if (pc != nullptr)
        {
            nWidth = pc->getWidth();
            nHeight = pc->getHeight();
            puchPixels = pc->getGray8();
        }
    }
    if (puchPixels == nullptr || nWidth < 1 || nHeight < 1)
        return StepKit::gszErrConfigString;

    int nVertID = -1;
    int nGraphicID = -1;
    const bool bVert = StepKit::idItem(strConfig, "OutVertID", nVertID);
    const bool bGraphic = StepKit::idItem(strConfig, "OutGraphicID", nGraphicID);

    const int nType = StepKit::intItemOr(strConfig, "BorderType", 0);
    if (nType != BORDER_LINE && nType != BORDER_CIRCLE && nType != BORDER_ELLIPSE)
        return StepKit::gszErrConfigString;
    const QStringList lstROI = StepKit::splitKeep(StepKit::item(strConfig, "ROI"), QLatin1Char(','));

    qint64 nLines = 20;
    int nPerGroup = 1;
    const QStringList lstSeg = StepKit::splitKeep(StepKit::item(strConfig, "SegInfo"), QLatin1Char(','));
    if (lstSeg.size() >= 2)
    {
        nPerGroup = StepKit::toIntOr(lstSeg.at(1), 0);
        nLines = static_cast<qint64>(StepKit::toIntOr(lstSeg.at(0), 0)) * nPerGroup;
    }
    // A negative or oversized count of scan lines is a broken config string.
    if (nLines < 0 || nLines > s_nMaxScanLines)
        return StepKit::gszErrConfigString;
    const int n = static_cast<int>(nLines);
    const int nThreshold = StepKit::intItemOr(strConfig, "Threshold", 0);
    const int nPolarity = qBound(-1, StepKit::intItemOr(strConfig, "DarkToBright", 0), 1);
    const int nDenoise = StepKit::intItemOr(strConfig, "DenoiseWidth", 0);
    const int nScanType = qBound(-1, StepKit::intItemOr(strConfig, "ScanType", 0), 1);

    // Geometry, checked before anything is allocated.
    int x = 0, y = 0, w = 0, h = 0;
    float fAngle = 0.0f;
    int nCx = 0, nCy = 0, nOuter = 0, nInner = 0;
    bool bOutward = true;
    float fStart = 0.0f, fEnd = 0.0f;
    qint64 nSampleBytes = 0;
    if (nType == BORDER_LINE)
    {
        if (lstROI.size() >= 5)
        {
            x = StepKit::toIntOr(lstROI.at(0), 0);
            y = StepKit::toIntOr(lstROI.at(1), 0);
            w = StepKit::toIntOr(lstROI.at(2), 0);
            h = StepKit::toIntOr(lstROI.at(3), 0);
            fAngle = fieldFloat(lstROI, 4);
        }
        if (w < 1 || h < 1 || !std::isfinite(fAngle))
            return StepKit::gszErrConfigString;
        nSampleBytes = (nLines + 1) * (static_cast<qint64>(w) + 1) + 8 * nLines;
    }
    else
    {
        if (lstROI.size() < 6)
            return StepKit::gszErrConfigString;
        nCx = StepKit::toIntOr(lstROI.at(0), 0);
        nCy = StepKit::toIntOr(lstROI.at(1), 0);
        const float fR1 = fieldFloat(lstROI, 2);
        const float fR2 = fieldFloat(lstROI, 3);
        if (!(fR1 > 0.0f) || !(fR2 > 0.0f) || fR1 >= 2147483647.0f || fR2 >= 2147483647.0f)
            return StepKit::gszErrConfigString;
        const int nR1 = static_cast<int>(fR1);
        const int nR2 = static_cast<int>(fR2);
        nOuter = qMax(nR1, nR2);
        nInner = qMin(nR1, nR2);
        bOutward = nR1 <= nR2;
        fStart = toDegrees(fieldFloat(lstROI, 4));
        fEnd = toDegrees(fieldFloat(lstROI, 5));
        if (!std::isfinite(fStart) || !std::isfinite(fEnd))
            return StepKit::gszErrConfigString;
        nSampleBytes = (static_cast<qint64>(nOuter) - nInner + 1) * (nLines + 1) + 8 * nLines;
    }
    if (nSampleBytes > s_nMaxSampleBytes)
        return StepKit::gszErrConfigString;

    // Edge points: 2 floats a scan line, every entry without an edge at first.
    std::unique_ptr<float[]> pPts = StepKit::newArray<float>(2 * static_cast<qint64>(qMax(n, 1)));
    std::unique_ptr<char[]> pSamples = StepKit::newArray<char>(nSampleBytes);
    if (!pPts || !pSamples)
        return StepKit::gszErrMemory;
    float* pfPts = pPts.get();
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

    // Points handed to the points output, and how their list ends.
    const float* pfOutPts = pfPts;
    std::unique_ptr<float[]> pFit;
    bool bEndAtNoEdge = false;

    if (nType == BORDER_LINE)
    {
        float afLine[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        Nivo::ToneTools::detectLineInRectROI(pSamples.get(), puchGray, nWidth, nHeight, w >> 1, h >> 1, x + (w >> 1),
                                             y + (h >> 1), fAngle, n, nDenoise, nPerGroup, nThreshold, nPolarity,
                                             afLine[0], afLine[1], afLine[2], afLine[3], pfPts, nScanType);
        if (!allFinite(afLine, 4))
            afLine[0] = afLine[1] = afLine[2] = afLine[3] = 0.0f;
        // The fit uses points of any sign: the list ends at the first entry
        // without an edge.
        bEndAtNoEdge = true;
        if (bGraphic)
        {
            pcRAZ->removeParamLines(nGraphicID);
            ParamLines* pcLines = pcRAZ->getParamLines(nGraphicID);
            pcLines->setName(StepKit::item(strConfig, "OutGraphicName"));
            pcLines->setDescribe(StepKit::item(strConfig, "OutGraphicDescribe"));
            ParamLines::Line stLine = {truncInt(afLine[0]), truncInt(afLine[1]), truncInt(afLine[2]),
                                       truncInt(afLine[3])};
            pcLines->addLine(stLine);
        }
    }
    else if (nType == BORDER_CIRCLE)
    {
        float afCircle[3] = {0.0f, 0.0f, 0.0f};
        const int nFound = Nivo::ToneTools::getCircleInCircleROI(
            pSamples.get(), puchGray, nWidth, nHeight, nCx, nCy, nOuter, nInner, fStart, fEnd, bOutward, nPolarity,
            nThreshold, n, nDenoise, nPerGroup, afCircle, pfPts, nScanType);
        // A circle that is no number is none.
        if (nFound == 0 || !allFinite(afCircle, 3))
            afCircle[0] = afCircle[1] = afCircle[2] = 0.0f;
        if (bGraphic)
        {
            pcRAZ->removeParamLines(nGraphicID);
            ParamLines* pcLines = pcRAZ->getParamLines(nGraphicID);
            pcLines->setName(StepKit::item(strConfig, "OutGraphicName"));
            pcLines->setDescribe(StepKit::item(strConfig, "OutGraphicDescribe"));
            ParamLines::Line stLine = {truncInt(afCircle[0]), truncInt(afCircle[1]),
                                       truncInt(afCircle[0] + afCircle[2]), truncInt(afCircle[1])};
            pcLines->addLine(stLine);
        }
    }
    else
    {
        Nivo::ToneTools::detectEdgeInCircleROI(pSamples.get(), puchGray, nWidth, nHeight, nCx, nCy, nOuter, nInner,
                                               fStart, fEnd, bOutward, nPolarity, nThreshold, n, nDenoise, pfPts,
                                               nScanType);
        pFit = StepKit::newArray<float>(2 * static_cast<qint64>(qMax(n, 1)));
        if (!pFit)
            return StepKit::gszErrMemory;
        float* pfFit = pFit.get();
        int nFit = 0;
        for (int i = 0; i < n; ++i)
        {
            if (pfPts[2 * i] >= 0.0f && pfPts[2 * i + 1] >= 0.0f)
            {
                pfFit[2 * nFit] = pfPts[2 * i];
                pfFit[2 * nFit + 1] = pfPts[2 * i + 1];
                ++nFit;
            }
        }
        for (int i = nFit; i < n; ++i)
            pfFit[2 * i] = pfFit[2 * i + 1] = -FLT_MAX;
        pfOutPts = pfFit;
        float afEllipse[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        // Fewer than five points fix no ellipse; a fit that is no number, or
        // one without extent (points on one spot or line), is none.
        if (nFit >= s_nMinEllipsePoints)
        {
            if (!Nivo::GeometryArith::fitEllipse(pfFit, nFit, afEllipse) || !allFinite(afEllipse, 5) ||
                !(afEllipse[2] > 0.0f) || !(afEllipse[3] > 0.0f))
                afEllipse[0] = afEllipse[1] = afEllipse[2] = afEllipse[3] = afEllipse[4] = 0.0f;
        }
        if (bGraphic)
        {
            pcRAZ->removeParamLines(nGraphicID);
            ParamDoubles* pcDoubles = pcRAZ->getParamDoubles(nGraphicID);
            while (pcDoubles->getDoubleNum() < 5)
                pcDoubles->addDouble(0.0);
            pcDoubles->setName(StepKit::item(strConfig, "OutGraphicName"));
            pcDoubles->setDescribe(StepKit::item(strConfig, "OutGraphicDescribe"));
            for (int i = 0; i < 5; ++i)
                pcDoubles->setDouble(afEllipse[i], i);
        }
    }

    if (bVert)
    {
        pcRAZ->removeParamPoints(nVertID);
        ParamPoints* pcPoints = pcRAZ->getParamPoints(nVertID);
        for (int i = 0; i < n; ++i)
        {
            const float fx = pfOutPts[2 * i];
            const float fy = pfOutPts[2 * i + 1];
            if (bEndAtNoEdge ? (fx == -FLT_MAX || fy == -FLT_MAX) : (fx < 0.0f || fy < 0.0f))
                break;
            ParamPoints::Point stPt = {truncInt(fx), truncInt(fy)};
            pcPoints->addPoint(stPt);
        }
        pcPoints->setName(StepKit::item(strConfig, "OutVertName"));
        pcPoints->setDescribe(StepKit::item(strConfig, "OutVertDescribe"));
    }
    return gszBlank;
}
