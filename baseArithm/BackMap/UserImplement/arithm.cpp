#include "arithm.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "PictureMatch.h"
#include "stepkit.h"

namespace {

// Bins and cut share of the histogram measure.
const int s_nHistogramBins = 25;
const float s_fHistogramCut = 0.005f;

struct Measure
{
    Arithm::UnprojectType eType;
    const unsigned char* puchTmpl;
    int nTmplWidth;
    int nTmplHeight;
    int nAcc;  // 0 or more
    int nStep; // template sample step of types 0 and 2
};

// The map of a whole w x h window into puchOut (cleared by the measure).
void measureWindow(const Measure& st, unsigned char* puchOut, const unsigned char* puchImg, int nWidth, int nHeight,
                   const unsigned char* puchMask)
{
    using Nivo::PictureMatch;
    switch (st.eType)
    {
    case Arithm::UNPROJECT_MATCH:
        PictureMatch::ReProjectFromMatchInteger(puchOut, puchImg, nWidth, nHeight, 0, 0, nWidth, nHeight, st.puchTmpl,
                                                st.nTmplWidth, st.nTmplHeight, puchMask, nullptr, st.nStep, 0);
        break;
    case Arithm::UNPROJECT_HISTOGRAM:
        // This measure takes no picture mask.
        PictureMatch::ReProjectFromHistogram(puchOut, puchImg, nWidth, nHeight, 0, 0, nWidth, nHeight, st.puchTmpl,
                                             nullptr, st.nTmplWidth, st.nTmplHeight, s_nHistogramBins,
                                             s_fHistogramCut, st.nAcc);
        break;
    case Arithm::UNPROJECT_MONO:
        PictureMatch::ReProjectFromMonoMatch(puchOut, puchImg, nWidth, nHeight, 0, 0, nWidth, nHeight, st.puchTmpl,
                                             st.nTmplWidth, st.nTmplHeight, puchMask, nullptr, st.nStep, 0);
        break;
    }
}

} // namespace

Arithm::Arithm()
{
}

Arithm::~Arithm()
{
}

void Arithm::getSubPic(const unsigned char* puchImg, int nWidth, int nHeight, QRect cRoi, unsigned char* puchOut)
{
    StepKit::getSubPic(puchImg, nWidth, nHeight, cRoi, puchOut);
}

void Arithm::setSubPic(unsigned char* puchImg, int nWidth, int nHeight, QRect cRoi, const unsigned char* puchIn)
{
    StepKit::setSubPic(puchImg, nWidth, nHeight, cRoi, puchIn);
}

qint64 Arithm::getMaxPixNum(const DataInfo& info)
{
    qint64 nMax = 0;
    for (const QRect& cRoi : info.m_lstROIs)
        nMax = std::max(nMax, static_cast<qint64>(cRoi.width()) * cRoi.height());
    return nMax;
}

bool Arithm::unproject(DataInfo info, const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight, int nAccDeg,
                       UnprojectType eType)
{
    const int nWidth = info.m_nWidth;
    const int nHeight = info.m_nHeight;
    if (nWidth < 1 || nHeight < 1 || info.m_puchData == nullptr)
        return true;
    if (eType != UNPROJECT_MATCH && eType != UNPROJECT_HISTOGRAM && eType != UNPROJECT_MONO)
        return true;
    Measure st;
    st.eType = eType;
    st.puchTmpl = puchTmpl;
    st.nTmplWidth = nTmplWidth;
    st.nTmplHeight = nTmplHeight;
    st.nAcc = std::max(nAccDeg, 0);
    st.nStep = st.nAcc <= 30 ? 1 << st.nAcc : 1;

    const qint64 nPixels = static_cast<qint64>(nWidth) * nHeight;
    std::unique_ptr<unsigned char[]> pMap(StepKit::newBuffer(nPixels));
    if (!pMap)
        return false;

    if (getMaxPixNum(info) == 0)
    {
        measureWindow(st, pMap.get(), info.m_puchData, nWidth, nHeight, info.m_puchMask);
    }
    else
    {
        // A region is computed whole, its part outside the picture as 0:
        // time and memory follow the config string's numbers, so they are
        // limited as in the other region steps.
        if (StepKit::usableRegionSum(info.m_lstROIs) > StepKit::gnMaxRegionPixels)
            return false;
        // One buffer for a region's window and its map (and the cut of the
        // mask), sized by the regions that are used.
        const qint64 nMaxRoi = std::max<qint64>(StepKit::getMaxPixNum(info.m_lstROIs), 1);
        const qint64 nParts = info.m_puchMask != nullptr ? 3 : 2;
        std::unique_ptr<unsigned char[]> pWork(StepKit::newBuffer(nParts * nMaxRoi));
        if (!pWork)
            return false;
        unsigned char* puchWindow = pWork.get();
        unsigned char* puchResult = puchWindow + nMaxRoi;
        unsigned char* puchMaskCut = info.m_puchMask != nullptr ? puchResult + nMaxRoi : nullptr;
        std::memset(pMap.get(), 0, static_cast<size_t>(nPixels));
        for (const QRect& cRoi : info.m_lstROIs)
        {
            if (!StepKit::usableRegion(cRoi))
                continue;
            getSubPic(info.m_puchData, nWidth, nHeight, cRoi, puchWindow);
            if (puchMaskCut != nullptr)
                getSubPic(info.m_puchMask, nWidth, nHeight, cRoi, puchMaskCut);
            measureWindow(st, puchResult, puchWindow, cRoi.width(), cRoi.height(), puchMaskCut);
            setSubPic(pMap.get(), nWidth, nHeight, cRoi, puchResult);
        }
    }
    std::memcpy(info.m_puchData, pMap.get(), static_cast<size_t>(nPixels));
    return true;
}
