// The step's run: the template from the cache, the source's gray copy in the
// output picture, and the back-projection map written over it.

#include <cstring>

#include <QString>

#include "FormatTransform.h"
#include "StepDataHub.h"
#include "TemplateCache.h"
#include "arithm.h"
#include "stepframe.h"
#include "stepkit.h"
#include "userimplement.h"

namespace {

const char s_szErrTmplNotExist[] = "Template is not exists.";

} // namespace

Nivo::Templates::PicInfoPtr BackMap::requestTemplate(const QString& strConfig)
{
    Nivo::Templates::PicInfoPtr pTmpl = Nivo::Templates::requestPicInfo(StepKit::item(strConfig, "TmplFile"));
    if (!pTmpl || pTmpl->m_nWidth < 1 || pTmpl->m_nHeight < 1 || pTmpl->m_puchData == nullptr)
        return Nivo::Templates::PicInfoPtr();
    return pTmpl;
}

bool BackMap::mapPicture(StepDataHub* pcRAZ, const QString& strConfig, const Nivo::Templates::PicInfo& cTmpl,
                         unsigned char* puchGray, int nWidth, int nHeight)
{
    Arithm::DataInfo info;
    info.m_puchData = puchGray;
    // A mask that is missing or of another size is left out silently.
    info.m_puchMask = StepKit::findMask(pcRAZ, strConfig, nWidth, nHeight);
    info.m_nWidth = nWidth;
    info.m_nHeight = nHeight;
    info.m_lstROIs = StepKit::readROIsItem(strConfig);

    const int nAccDeg = StepKit::intItemOr(strConfig, "AccDeg", 0);
    const int nType = StepKit::intItemOr(strConfig, "ArithmType", 0);
    // Another type computes no map: the picture keeps its gray copy.
    if (nType < Arithm::UNPROJECT_MATCH || nType > Arithm::UNPROJECT_MONO)
        return true;
    return Arithm::unproject(info, cTmpl.m_puchData, cTmpl.m_nWidth, cTmpl.m_nHeight, nAccDeg,
                             static_cast<Arithm::UnprojectType>(nType));
}

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;

    const QString strConfig = StepKit::configText(szConfigString);

    // The record stays readable while it is held, also when another run drops
    // it from the cache because the file changed.
    const Nivo::Templates::PicInfoPtr pTmpl = BackMap::requestTemplate(strConfig);
    if (!pTmpl)
        return s_szErrTmplNotExist;

    // Source and output are looked up first, nothing created: a missing or
    // too small source, or no output id, changes nothing.
    const bool bGraySource = StepKit::intItemOr(strConfig, "SrcPicType", 0) != 0;
    const int nSrcID = StepKit::intItemOr(strConfig, "SrcPicID", -1);
    const int nDstID = StepKit::intItemOr(strConfig, "DstPicID", -1);
    const unsigned char* puchSrc = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    if (bGraySource)
    {
        if (ParamGray8* pcSrc = StepKit::findGray8(pcRAZ, nSrcID))
        {
            puchSrc = pcSrc->getGray8();
            nWidth = pcSrc->getWidth();
            nHeight = pcSrc->getHeight();
        }
    }
    else if (ParamDIB* pcSrc = StepKit::findDIB(pcRAZ, nSrcID))
    {
        puchSrc = pcSrc->getDIB();
        nWidth = pcSrc->getWidth();
        nHeight = pcSrc->getHeight();
    }
    if (puchSrc == nullptr || nWidth < 2 || nHeight < 2 || nDstID < 0)
        return StepKit::gszErrConfigFormat;
    // A region is mapped whole, its part outside the picture as 0: regions
    // larger than the picture (which the dialog, drawing on it, never
    // writes) or more of them than the work limit are refused before the
    // output is touched.
    const QList<QRect> lstROIs = StepKit::readROIsItem(strConfig);
    if (!StepKit::regionsFitPicture(lstROIs, nWidth, nHeight) ||
        StepKit::usableRegionSum(lstROIs) > StepKit::gnMaxRegionPixels)
        return StepKit::gszErrConfigFormat;

    // Only the colour-to-gray conversion takes the GPU setting: without a
    // usable GPU a colour source is an error before anything is touched.
    const StepKit::GpuGate cGpu(strConfig);
    if (!bGraySource && !cGpu.canCompute())
        return StepKit::resultText(cGpu.errorText());

    // The output under its id is made on first use and named on every run.
    ParamGray8* pcDst = pcRAZ->getParamGray8(nDstID);
    pcDst->setName(StepKit::item(strConfig, "DstName"));
    if (!StepKit::resizeGray8(pcDst, nWidth, nHeight) || pcDst->getGray8() == nullptr)
        return StepKit::gszErrMemory;
    unsigned char* puchOut = pcDst->getGray8();
    if (bGraySource)
    {
        if (puchOut != puchSrc)
            std::memcpy(puchOut, puchSrc, static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight));
    }
    else
    {
        FormatTransform::DIB_To_Gray8(false, puchSrc, puchOut, nWidth, nHeight, cGpu.requested());
    }

    if (!BackMap::mapPicture(pcRAZ, strConfig, *pTmpl, puchOut, nWidth, nHeight))
        return StepKit::gszErrMemory;
    return gszBlank;
}
