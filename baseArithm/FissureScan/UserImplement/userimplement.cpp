// The step's run: the marks of the source Gray8 picture as 255 in the output
// Gray8 picture of the same size.

#include <algorithm>

#include "StepDataHub.h"
#include "arithm.h"
#include "userimplement.h"
#include "stepframe.h"
#include "stepkit.h"

namespace {

struct ProbeParams
{
    bool bWhiteCrack = false;
    bool bAutoThreshold = true;
    bool bDrawProbe = false;
    int nThreshold = 128;
    int nProbeLength = 50;
    int nDilate = 0;
    int nAcceleration = 0;
    int nMaxWidth = 10;
    float fCoverRatio = 0.9f;
};

// The nine fields of <Params>; false with fewer.
bool readParams(const QString& strText, ProbeParams& st)
{
    const QStringList lst = StepKit::splitKeep(strText, QLatin1Char(','));
    if (lst.size() < 9)
        return false;
    st.bWhiteCrack = StepKit::toIntOr(lst.at(0), 0) == 1;
    st.bAutoThreshold = StepKit::toIntOr(lst.at(1), 0) == 1;
    st.bDrawProbe = StepKit::toIntOr(lst.at(2), 0) == 1;
    st.nThreshold = qBound(0, StepKit::toIntOr(lst.at(3), 0), 255);
    st.nProbeLength = qBound(1, StepKit::toIntOr(lst.at(4), 0), 100);
    st.nDilate = qBound(0, StepKit::toIntOr(lst.at(5), 0), 10);
    st.nAcceleration = StepKit::toIntOr(lst.at(6), 0);
    st.nMaxWidth = StepKit::toIntOr(lst.at(7), 0);
    float fCover = StepKit::toFloatOr(lst.at(8), 0.0f);
    // Not a number (or no number at all) counts as the smallest ratio.
    if (!(fCover >= 0.1f))
        fCover = 0.1f;
    if (fCover > 1.0f)
        fCover = 1.0f;
    st.fCoverRatio = fCover;
    return true;
}

} // namespace

bool FissureScan::detectMarks(StepDataHub* pcRAZ, const QString& strConfig, const unsigned char* puchSrc, int nWidth,
                              int nHeight, unsigned char* puchDst)
{
    Arithm::DataInfo cDI;
    cDI.m_puchData = puchSrc;
    cDI.m_puchDst = puchDst;
    cDI.m_nWidth = nWidth;
    cDI.m_nHeight = nHeight;
    cDI.m_puchMask = StepKit::findMask(pcRAZ, strConfig, nWidth, nHeight);
    cDI.m_lstROIs = StepKit::readROIsItem(strConfig);

    ProbeParams st;
    if (StepKit::intItemOr(strConfig, "ArithmType", 0) != 0 || !readParams(StepKit::item(strConfig, "Params"), st))
    {
        // A skipped detection leaves a defined result: no marks.
        std::fill(puchDst, puchDst + static_cast<size_t>(nWidth) * nHeight, 0);
        return true;
    }
    return Arithm::detectCrackWithProbe(cDI, st.bAutoThreshold ? -1 : st.nThreshold, st.bWhiteCrack, st.nProbeLength,
                                        st.nMaxWidth, st.fCoverRatio, st.bDrawProbe, st.nDilate, st.nAcceleration,
                                        StepKit::intItemOr(strConfig, "UseCUDA", 0) == 1);
}

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    // The source must exist: a lookup never creates one. Its sides stay
    // within the library's 16-bit coordinates.
    ParamGray8* pcSrc = StepKit::gray8Input(pcRAZ, strConfig, "SrcPicID", 1, StepKit::gnMaxShortSide);
    if (pcSrc == nullptr)
        return StepKit::gszErrConfigFormat;
    const int nWidth = pcSrc->getWidth();
    const int nHeight = pcSrc->getHeight();

    // The output id must be a number of at least 0: a new value on every
    // run would fill the store.
    int nDstID = -1;
    if (!StepKit::idItem(strConfig, "DstPicID", nDstID))
        return StepKit::gszErrConfigFormat;

    // Regions that all lie outside the picture leave nothing to search:
    // refused before the output is touched.
    if (!StepKit::regionsMeetPicture(StepKit::readROIsItem(strConfig), nWidth, nHeight))
        return StepKit::gszErrConfigFormat;

    // Asked for the GPU, the probe search computes nothing without one:
    // refused before the output is touched.
    const StepKit::GpuGate cGpu(strConfig);
    if (!cGpu.canCompute())
        return StepKit::resultText(cGpu.errorText());

    ParamGray8* pcDst = pcRAZ->getParamGray8(nDstID);
    if (pcDst == pcSrc)
        return StepKit::gszErrConfigFormat;
    pcDst->setName(StepKit::item(strConfig, "DstName"));
    if (!StepKit::resizeGray8(pcDst, nWidth, nHeight))
        return StepKit::gszErrMemory;
    if (!FissureScan::detectMarks(pcRAZ, strConfig, pcSrc->getGray8(), nWidth, nHeight, pcDst->getGray8()))
        return StepKit::gszErrMemory;
    return gszBlank;
}
