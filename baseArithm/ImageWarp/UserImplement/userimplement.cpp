// The step's run: reads the config string, finds the picture in the store and
// warps, cuts and mirrors it in place.

#include <cstring>
#include <memory>

#include <QString>

#include "StepDataHub.h"
#include "arithm.h"
#include "stepframe.h"
#include "stepkit.h"

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;

    const QString strConfig = StepKit::configText(szConfigString);
    const bool bGray = StepKit::intItemOr(strConfig, "SrcPicType", 0) != 0;
    const int nID = StepKit::intItemOr(strConfig, "SrcPicID", -1);

    // The picture is looked up, never created: a missing or empty one is an error.
    unsigned char* puchPixels = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    ParamGray8* pcGray = nullptr;
    ParamDIB* pcDIB = nullptr;
    if (bGray)
    {
        pcGray = StepKit::findGray8(pcRAZ, nID);
        if (pcGray != nullptr)
        {
            puchPixels = pcGray->getGray8();
            nWidth = pcGray->getWidth();
            nHeight = pcGray->getHeight();
        }
    }
    else
    {
        pcDIB = StepKit::findDIB(pcRAZ, nID);
        if (pcDIB != nullptr)
        {
            puchPixels = pcDIB->getDIB();
            nWidth = pcDIB->getWidth();
            nHeight = pcDIB->getHeight();
        }
    }

    WarpArithm::WarpParam stParam;
    if (!WarpArithm::readTransform(StepKit::item(strConfig, "Transform"), stParam))
        return StepKit::gszErrConfigFormat;
    if (puchPixels == nullptr || nWidth < 1 || nHeight < 1)
        return StepKit::gszErrConfigFormat;

    // The warp hands the GPU setting to the library: without a usable GPU
    // nothing is touched.
    const StepKit::GpuGate cGpu(strConfig);
    if (!cGpu.canCompute())
        return StepKit::resultText(cGpu.errorText());

    int nResultWidth = 0;
    int nResultHeight = 0;
    WarpArithm::resultSize(nWidth, nHeight, stParam, nResultWidth, nResultHeight);
    // A result 0 wide or high: the picture stays as it is.
    if (nResultWidth < 1 || nResultHeight < 1)
        return gszBlank;

    if (!WarpArithm::needsWarp(stParam))
    {
        // Same size, same pixels: only the mirrors, in place.
        WarpArithm::mirror(puchPixels, nWidth, nHeight, bGray, stParam.m_bMirrorH, stParam.m_bMirrorV);
        return gszBlank;
    }

    const qint64 nResultBytes = WarpArithm::pictureBytes(nResultWidth, nResultHeight, bGray);
    std::unique_ptr<unsigned char[]> pBuffer(StepKit::newBuffer(nResultBytes));
    if (!pBuffer)
        return StepKit::gszErrMemory;
    WarpArithm::warp(puchPixels, nWidth, nHeight, bGray, stParam, cGpu.requested(), pBuffer.get());

    const bool bResized = bGray ? StepKit::resizeGray8(pcGray, nResultWidth, nResultHeight)
                                : StepKit::resizeDIB(pcDIB, nResultWidth, nResultHeight);
    if (!bResized)
        return StepKit::gszErrMemory;
    unsigned char* puchTarget = bGray ? pcGray->getGray8() : pcDIB->getDIB();
    std::memcpy(puchTarget, pBuffer.get(), static_cast<size_t>(nResultBytes));
    return gszBlank;
}
