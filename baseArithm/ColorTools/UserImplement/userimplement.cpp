// The step's run: channel operations from a colour image into up to three
// gray images, or the colour adjustment of the image in place.

#include <cstring>
#include <memory>

#include <QString>
#include <QStringList>

#include "DIBOperator.h"
#include "StepDataHub.h"
#include "stepframe.h"
#include "stepkit.h"

namespace {

enum OutType
{
    OUT_CHANNELS = 0,
    OUT_SELECTED_COLOUR = 1,
    OUT_PRODUCT = 2,
    OUT_MAXIMUM = 3,
    OUT_MINIMUM = 4
};

const int s_nOutputs = 3;

struct Output
{
    bool bGiven = false;
    int nID = 0;
    QString strName;
    QString strDescribe;
    ParamGray8* pcGray = nullptr;
};

float hundredths(const QString& strConfig, const char* pchTag)
{
    return static_cast<float>(StepKit::intItemOr(strConfig, pchTag, 0)) / 100.0f;
}

} // namespace

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;

    const QString strConfig = StepKit::configText(szConfigString);
    // The source is looked up, never created: a missing or empty one is an error.
    ParamDIB* pcSrc = StepKit::findDIB(pcRAZ, StepKit::intItemOr(strConfig, "SrcPicID", -1));
    if (pcSrc == nullptr || pcSrc->getWidth() < 1 || pcSrc->getHeight() < 1 || pcSrc->getDIB() == nullptr)
        return StepKit::gszErrConfigFormat;
    const int nWidth = pcSrc->getWidth();
    const int nHeight = pcSrc->getHeight();
    unsigned char* puchDIB = pcSrc->getDIB();

    // Every operation of the step has a GPU form: without a usable GPU
    // nothing is touched.
    const StepKit::GpuGate cGpu(strConfig);
    if (!cGpu.canCompute())
        return StepKit::resultText(cGpu.errorText());
    const bool bUseCuda = cGpu.requested();

    if (StepKit::intItemOr(strConfig, "OPType", 0) != 0)
    {
        // The adjustment works on the image itself, so it is applied again
        // every time the step runs on the same picture.
        Nivo::DIBOperator::adjustRGB(puchDIB, nWidth, nHeight, hundredths(strConfig, "GammaR"),
                                     hundredths(strConfig, "GammaG"), hundredths(strConfig, "GammaB"),
                                     hundredths(strConfig, "WhiteBalanceR"), hundredths(strConfig, "WhiteBalanceG"),
                                     hundredths(strConfig, "WhiteBalanceB"), bUseCuda);
        return gszBlank;
    }

    const int nOutType = StepKit::intItemOr(strConfig, "OutType", 0);
    const int nCrType = StepKit::intItemOr(strConfig, "CrType", 0);
    const bool bKnownOp = nOutType >= OUT_CHANNELS && nOutType <= OUT_MINIMUM;

    Output astOut[s_nOutputs];
    static const char* const s_apchID[s_nOutputs] = {"CH1ID", "CH2ID", "CH3ID"};
    static const char* const s_apchName[s_nOutputs] = {"CH1Name", "CH2Name", "CH3Name"};
    static const char* const s_apchDscribe[s_nOutputs] = {"CH1Dscribe", "CH2Dscribe", "CH3Dscribe"};
    for (int n = 0; n < s_nOutputs; ++n)
    {
        const QString strID = StepKit::item(strConfig, s_apchID[n]);
        astOut[n].bGiven = !strID.isEmpty();
        astOut[n].nID = StepKit::toIntOr(strID, 0);
        astOut[n].strName = StepKit::item(strConfig, s_apchName[n]);
        astOut[n].strDescribe = StepKit::item(strConfig, s_apchDscribe[n]);
    }

    // Checked before any output is touched: the operations that write output
    // 1 need it, and a colour space the library does not know would leave
    // the outputs undefined.
    if (bKnownOp && nOutType != OUT_CHANNELS && !astOut[0].bGiven)
        return StepKit::gszErrConfigFormat;
    if (bKnownOp && (nCrType < 0 || nCrType > 3))
        return StepKit::gszErrConfigFormat;
    // A negative id would make the store create a value under a new id on
    // every run: a running task would grow its store without bound.
    for (int n = 0; n < s_nOutputs; ++n)
        if (astOut[n].bGiven && astOut[n].nID < 0)
            return StepKit::gszErrConfigFormat;

    std::unique_ptr<unsigned char[]> pWork;
    if (nOutType >= OUT_PRODUCT && nOutType <= OUT_MINIMUM)
    {
        pWork = StepKit::newArray<unsigned char>(qint64(3) * nWidth * nHeight);
        if (!pWork)
            return StepKit::gszErrMemory;
    }

    unsigned char* apuchPlane[s_nOutputs] = {nullptr, nullptr, nullptr};
    for (int n = 0; n < s_nOutputs; ++n)
    {
        if (!astOut[n].bGiven)
            continue;
        ParamGray8* pcGray = pcRAZ->getParamGray8(astOut[n].nID);
        pcGray->setName(astOut[n].strName);
        pcGray->setDescribe(astOut[n].strDescribe);
        if (!StepKit::resizeGray8(pcGray, nWidth, nHeight))
            return StepKit::gszErrMemory;
        apuchPlane[n] = pcGray->getGray8();
    }

    int nRed = 255;
    int nGreen = 255;
    int nBlue = 255;
    const QStringList lstColour = StepKit::splitKeep(StepKit::item(strConfig, "SelectedCr"), QLatin1Char(','));
    if (lstColour.size() >= 3)
    {
        nRed = StepKit::toIntOr(lstColour.at(0), 0);
        nGreen = StepKit::toIntOr(lstColour.at(1), 0);
        nBlue = StepKit::toIntOr(lstColour.at(2), 0);
    }

    switch (nOutType)
    {
    case OUT_CHANNELS:
        Nivo::DIBOperator::RGB2OtherColorSpace(nCrType, puchDIB, apuchPlane[0], apuchPlane[1], apuchPlane[2], nWidth,
                                               nHeight, bUseCuda);
        break;
    case OUT_SELECTED_COLOUR:
        Nivo::DIBOperator::ColorDistance(nCrType, nRed, nGreen, nBlue, puchDIB, apuchPlane[0], nWidth, nHeight,
                                         bUseCuda);
        break;
    case OUT_PRODUCT:
        Nivo::DIBOperator::ChannelMultiply(pWork.get(), nCrType, puchDIB, apuchPlane[0], nWidth, nHeight, bUseCuda);
        break;
    case OUT_MAXIMUM:
    case OUT_MINIMUM:
        Nivo::DIBOperator::ChannelMaxMin(pWork.get(), nOutType == OUT_MAXIMUM, nCrType, puchDIB, apuchPlane[0], nWidth,
                                         nHeight, bUseCuda);
        break;
    default:
        // Not an operation: the outputs are labelled and sized, and cleared
        // so that they hold no undefined pixels.
        for (int n = 0; n < s_nOutputs; ++n)
        {
            if (apuchPlane[n] != nullptr)
                std::memset(apuchPlane[n], 0, static_cast<size_t>(nWidth) * nHeight);
        }
        break;
    }
    return gszBlank;
}
