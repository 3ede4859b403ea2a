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
#include "userimplement.h"

namespace {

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

ColorRun::Settings ColorRun::readSettings(const QString& strConfig)
{
    Settings st;
    st.bAdjust = StepKit::intItemOr(strConfig, "OPType", 0) != 0;
    static const char* const s_apchGamma[3] = {"GammaR", "GammaG", "GammaB"};
    static const char* const s_apchGain[3] = {"WhiteBalanceR", "WhiteBalanceG", "WhiteBalanceB"};
    for (int n = 0; n < 3; ++n)
    {
        st.afGamma[n] = hundredths(strConfig, s_apchGamma[n]);
        st.afGain[n] = hundredths(strConfig, s_apchGain[n]);
    }
    st.nOutType = StepKit::intItemOr(strConfig, "OutType", 0);
    st.nCrType = StepKit::intItemOr(strConfig, "CrType", 0);
    const QStringList lstColour = StepKit::splitKeep(StepKit::item(strConfig, "SelectedCr"), QLatin1Char(','));
    if (lstColour.size() >= 3)
    {
        st.nRed = StepKit::toIntOr(lstColour.at(0), 0);
        st.nGreen = StepKit::toIntOr(lstColour.at(1), 0);
        st.nBlue = StepKit::toIntOr(lstColour.at(2), 0);
    }
    return st;
}

void ColorRun::adjust(const Settings& st, unsigned char* puchDIB, int nWidth, int nHeight, bool bUseCuda)
{
    Nivo::DIBOperator::adjustRGB(puchDIB, nWidth, nHeight, st.afGamma[0], st.afGamma[1], st.afGamma[2], st.afGain[0],
                                 st.afGain[1], st.afGain[2], bUseCuda);
}

bool ColorRun::channels(const Settings& st, const unsigned char* puchDIB, int nWidth, int nHeight,
                        unsigned char* apuchPlane[3], bool bUseCuda)
{
    std::unique_ptr<unsigned char[]> pWork;
    if (st.nOutType >= OUT_PRODUCT && st.nOutType <= OUT_MINIMUM)
    {
        pWork = StepKit::newArray<unsigned char>(qint64(3) * nWidth * nHeight);
        if (!pWork)
            return false;
    }
    switch (st.nOutType)
    {
    case OUT_CHANNELS:
        Nivo::DIBOperator::RGB2OtherColorSpace(st.nCrType, puchDIB, apuchPlane[0], apuchPlane[1], apuchPlane[2],
                                               nWidth, nHeight, bUseCuda);
        break;
    case OUT_SELECTED_COLOUR:
        Nivo::DIBOperator::ColorDistance(st.nCrType, st.nRed, st.nGreen, st.nBlue, puchDIB, apuchPlane[0], nWidth,
                                         nHeight, bUseCuda);
        break;
    case OUT_PRODUCT:
        Nivo::DIBOperator::ChannelMultiply(pWork.get(), st.nCrType, puchDIB, apuchPlane[0], nWidth, nHeight,
                                           bUseCuda);
        break;
    case OUT_MAXIMUM:
    case OUT_MINIMUM:
        Nivo::DIBOperator::ChannelMaxMin(pWork.get(), st.nOutType == OUT_MAXIMUM, st.nCrType, puchDIB,
                                         apuchPlane[0], nWidth, nHeight, bUseCuda);
        break;
    default:
        // Not an operation: the planes hold no undefined pixels.
        for (int n = 0; n < 3; ++n)
            if (apuchPlane[n] != nullptr)
                std::memset(apuchPlane[n], 0, static_cast<size_t>(nWidth) * nHeight);
        break;
    }
    return true;
}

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

    const ColorRun::Settings st = ColorRun::readSettings(strConfig);
    if (st.bAdjust)
    {
        // The adjustment works on the image itself, so it is applied again
        // every time the step runs on the same picture.
        ColorRun::adjust(st, puchDIB, nWidth, nHeight, bUseCuda);
        return gszBlank;
    }

    const bool bKnownOp = st.nOutType >= ColorRun::OUT_CHANNELS && st.nOutType <= ColorRun::OUT_MINIMUM;

    Output astOut[s_nOutputs];
    static const char* const s_apchID[s_nOutputs] = {"CH1ID", "CH2ID", "CH3ID"};
    static const char* const s_apchName[s_nOutputs] = {"CH1Name", "CH2Name", "CH3Name"};
    static const char* const s_apchDscribe[s_nOutputs] = {"CH1Dscribe", "CH2Dscribe", "CH3Dscribe"};
    for (int n = 0; n < s_nOutputs; ++n)
    {
        const QString strID = StepKit::item(strConfig, s_apchID[n]);
        astOut[n].bGiven = !strID.isEmpty();
        // A given id that is not a number of at least 0 is refused: read as
        // 0 it would overwrite Gray8 0, and a negative one would make the
        // store create a value under a new id on every run.
        if (astOut[n].bGiven && !StepKit::outputId(strID, astOut[n].nID))
            return StepKit::gszErrConfigFormat;
        astOut[n].strName = StepKit::item(strConfig, s_apchName[n]);
        astOut[n].strDescribe = StepKit::item(strConfig, s_apchDscribe[n]);
    }

    // Checked before any output is touched: the operations that write output
    // 1 need it, and a colour space the library does not know would leave
    // the outputs undefined.
    if (bKnownOp && st.nOutType != ColorRun::OUT_CHANNELS && !astOut[0].bGiven)
        return StepKit::gszErrConfigFormat;
    if (bKnownOp && (st.nCrType < 0 || st.nCrType > 3))
        return StepKit::gszErrConfigFormat;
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

    if (!ColorRun::channels(st, puchDIB, nWidth, nHeight, apuchPlane, bUseCuda))
        return StepKit::gszErrMemory;
    return gszBlank;
}
