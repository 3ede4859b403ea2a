// The step's run: puts an image value (colour or Gray8) into the store under
// a chosen id, named and described, empty or filled with a copy of another
// image or a rectangle cut from it, converted to the output's kind.

#include <cstring>
#include <memory>

#include <QString>
#include <QStringList>

#include "DIBOperator.h"
#include "FormatTransform.h"
#include "StepDataHub.h"
#include "ToneTools.h"
#include "stepframe.h"
#include "stepkit.h"

namespace {

const char s_szErrConfig[] = "Config string contain some error.";

enum OPType
{
    OP_NEW = 0,
    OP_COPY = 1
    // any other value: crop
};

// A store image of either kind: pixels, size, row length.
struct Picture
{
    bool bColour = false;
    ParamDIB* pcDIB = nullptr;
    ParamGray8* pcGray = nullptr;

    int width() const
    {
        return bColour ? pcDIB->getWidth() : pcGray->getWidth();
    }
    int height() const
    {
        return bColour ? pcDIB->getHeight() : pcGray->getHeight();
    }
    unsigned char* pixels() const
    {
        return bColour ? pcDIB->getDIB() : pcGray->getGray8();
    }
    qint64 bytes() const
    {
        return bytesFor(bColour, width(), height());
    }
    bool resize(int nWidth, int nHeight) const
    {
        return bColour ? StepKit::resizeDIB(pcDIB, nWidth, nHeight) : StepKit::resizeGray8(pcGray, nWidth, nHeight);
    }
    static qint64 bytesFor(bool bColour, int nWidth, int nHeight)
    {
        return (bColour ? StepKit::dibStride(nWidth) : qint64(nWidth)) * nHeight;
    }
};

// The w x h patch of the rectangle at (x, y) by the centre rule; outside the
// source 0.
void cut(const Picture& stSrc, unsigned char* puchDst, int x, int y, int nWidth, int nHeight)
{
    const int nCx = x + nWidth / 2;
    const int nCy = y + nHeight / 2;
    if (stSrc.bColour)
        Nivo::DIBOperator::getSubDIB(stSrc.pixels(), stSrc.width(), stSrc.height(), puchDst, nWidth, nHeight, nCx, nCy,
                                     0.0f, false);
    else
        Nivo::ToneTools::getSubGray(stSrc.pixels(), stSrc.width(), stSrc.height(), puchDst, nWidth, nHeight, nCx, nCy,
                                    0.0f, false);
}

} // namespace

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;

    const QString strConfig = StepKit::configText(szConfigString);
    int nDstType = 0;
    int nDstID = 0;
    int nOPType = 0;
    if (!StepKit::intItem(strConfig, "DstPicType", nDstType) || !StepKit::intItem(strConfig, "DstPicID", nDstID) ||
        !StepKit::intItem(strConfig, "OPType", nOPType))
        return s_szErrConfig;
    // A negative id would put a new image under an automatic id every cycle.
    if (nDstID < 0)
        return s_szErrConfig;

    Picture stDst;
    stDst.bColour = nDstType == 0;
    auto fetchOutput = [&]() {
        if (stDst.bColour)
            stDst.pcDIB = pcRAZ->getParamDIB(nDstID);
        else
            stDst.pcGray = pcRAZ->getParamGray8(nDstID);
        ArithmParam* pcParam = stDst.bColour ? static_cast<ArithmParam*>(stDst.pcDIB) : stDst.pcGray;
        pcParam->setName(StepKit::item(strConfig, "DstName"));
        pcParam->setDescribe(StepKit::item(strConfig, "DstDescribe"));
    };

    if (nOPType == OP_NEW)
    {
        fetchOutput();
        return gszBlank;
    }

    int nSrcType = 0;
    int nSrcID = 0;
    // Refused before the output is fetched: a failed run creates nothing.
    if (!StepKit::intItem(strConfig, "SrcPicType", nSrcType) || !StepKit::intItem(strConfig, "SrcPicID", nSrcID))
        return s_szErrConfig;

    // The source is looked up, never created: a missing or empty one changes nothing.
    Picture stSrc;
    stSrc.bColour = nSrcType == 0;
    if (stSrc.bColour)
        stSrc.pcDIB = StepKit::findDIB(pcRAZ, nSrcID);
    else
        stSrc.pcGray = StepKit::findGray8(pcRAZ, nSrcID);
    if ((stSrc.bColour ? static_cast<void*>(stSrc.pcDIB) : static_cast<void*>(stSrc.pcGray)) == nullptr ||
        stSrc.width() < 1 || stSrc.height() < 1 || stSrc.pixels() == nullptr)
        return StepKit::gszErrConfigFormat;

    // Only the conversions between the kinds have a GPU form.
    const bool bConvert = stSrc.bColour != stDst.bColour;
    const StepKit::GpuGate cGpu(strConfig);
    if (bConvert && !cGpu.canCompute())
        return StepKit::resultText(cGpu.errorText());
    const bool bUseCuda = cGpu.requested();
    const bool bSame = !bConvert && nSrcID == nDstID;

    if (nOPType == OP_COPY)
    {
        fetchOutput();
        // Source and output the same image: it already holds the copy.
        if (bSame)
            return gszBlank;
        const int nWidth = stSrc.width();
        const int nHeight = stSrc.height();
        if (!stDst.resize(nWidth, nHeight))
            return s_szErrConfig;
        if (!bConvert)
            std::memcpy(stDst.pixels(), stSrc.pixels(), static_cast<size_t>(stSrc.bytes()));
        else if (stSrc.bColour)
            FormatTransform::DIB_To_Gray8(false, stSrc.pixels(), stDst.pixels(), nWidth, nHeight, bUseCuda);
        else
            FormatTransform::Gray8_To_DIB(false, stSrc.pixels(), stDst.pixels(), nWidth, nHeight, bUseCuda);
        return gszBlank;
    }

    // Crop.
    int x = 0;
    int y = 0;
    int nWidth = 0;
    int nHeight = 0;
    const QStringList lstROI = StepKit::splitKeep(StepKit::item(strConfig, "ROI"), QLatin1Char(','));
    if (lstROI.size() >= 4)
    {
        x = StepKit::toIntOr(lstROI.at(0), 0);
        y = StepKit::toIntOr(lstROI.at(1), 0);
        nWidth = StepKit::toIntOr(lstROI.at(2), 0);
        nHeight = StepKit::toIntOr(lstROI.at(3), 0);
    }
    // A cut larger than its source (which the dialog, drawing on the source,
    // never writes) is refused before the output is touched: the output's
    // size would follow the config string's numbers alone.
    if (nWidth > stSrc.width() || nHeight > stSrc.height())
        return s_szErrConfig;
    fetchOutput();
    if (nWidth < 1 || nHeight < 1)
        return gszBlank;

    // A cut that converts, or reads the image it is written to, goes through
    // a buffer of the source's kind first.
    std::unique_ptr<unsigned char[]> pTemp;
    if (bConvert || bSame)
    {
        pTemp = StepKit::newArray<unsigned char>(Picture::bytesFor(stSrc.bColour, nWidth, nHeight));
        if (!pTemp)
            return s_szErrConfig;
        cut(stSrc, pTemp.get(), x, y, nWidth, nHeight);
    }
    if (!stDst.resize(nWidth, nHeight))
        return s_szErrConfig;
    if (!pTemp)
        cut(stSrc, stDst.pixels(), x, y, nWidth, nHeight);
    else if (bSame)
        std::memcpy(stDst.pixels(), pTemp.get(), static_cast<size_t>(stDst.bytes()));
    else if (stSrc.bColour)
        Nivo::ToneTools::DIB2Gray(pTemp.get(), stDst.pixels(), nWidth, nHeight, bUseCuda);
    else
        FormatTransform::Gray8_To_DIB(false, pTemp.get(), stDst.pixels(), nWidth, nHeight, bUseCuda);
    return gszBlank;
}
