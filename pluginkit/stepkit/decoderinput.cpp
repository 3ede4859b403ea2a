// The gray input of the code readers.

#include "decoderinput.h"

#include <cstring>

#include <QStringList>

#include "DIBOperator.h"
#include "StepDataHub.h"
#include "ToneTools.h"
#include "stepframe.h"
#include "stepkit.h"

namespace StepKit {

// Builds the gray picture that a code reader decodes, then writes the reader's result as text.
// runCodeReader parses the config and calls prepareReaderRun, which checks the destination ID and
// calls prepareReaderInput. That function finds the source picture, turns the ROI item into a
// window and fills a DecoderInput through prepareDecoderInput. Only after all of that succeeds is
// the destination store fetched, the decoder run on the input's gray bytes, and its text stored by
// writeText0. The input either borrows the picture's bytes or owns a gray copy, so it stays alive
// across the decoder call.
const char gszErrConfigContent[] = "Config string contain some error.";

DecoderWindow decoderWindow(const QString& strROI, int nPicWidth, int nPicHeight)
{
    DecoderWindow stWindow;
    stWindow.nWidth = nPicWidth;
    stWindow.nHeight = nPicHeight;
    const QStringList lstParts = splitKeep(strROI, QLatin1Char(','));
    // With fewer than four comma-separated parts, the whole picture is kept as the window.
    if (lstParts.size() < 4)
        return stWindow;
    const int nX = toIntOr(lstParts.at(0), 0);
    const int nY = toIntOr(lstParts.at(1), 0);
    const int nW = toIntOr(lstParts.at(2), 0);
    const int nH = toIntOr(lstParts.at(3), 0);
    // Sizes below 2, or a window exactly as large as the picture, keep the picture size and leave
    // the window unmarked as partial; e.g. "10,20,0,5" gives nW 0 and so the whole picture.
    if (nW < 2 || nH < 2 || (nW == nPicWidth && nH == nPicHeight))
        return stWindow;
    stWindow.nX = nX;
    stWindow.nY = nY;
    stWindow.nWidth = nW;
    stWindow.nHeight = nH;
    stWindow.bWhole = false;
    return stWindow;
}

DecoderInputStatus prepareDecoderInput(const unsigned char* puchPic, bool bColour, int nPicWidth, int nPicHeight,
                                       const DecoderWindow& stWindow, DecoderInput& stInput)
{
    // Reset first so that every failure returns an empty input with no pointer.
    stInput = DecoderInput();
    if (puchPic == nullptr || nPicWidth < 2 || nPicHeight < 2 || stWindow.nWidth < 2 || stWindow.nHeight < 2)
        return DECODER_INPUT_NO_PICTURE;
    const int nW = stWindow.nWidth;
    const int nH = stWindow.nHeight;
    const qint64 nGrayBytes = static_cast<qint64>(nW) * nH;
    // The gray size is checked before any allocation, since every copy below needs this many
    // bytes.
    if (nGrayBytes > gnMaxDecoderBytes)
        return DECODER_INPUT_TOO_LARGE;
    // Within the gray limit the colour window's bytes fit in 64 bits.
    const qint64 nDibBytes = dibStride(nW) * nH;
    // Only a colour window needs an intermediate DIB copy of dibStride(nW) x nH bytes; a whole
    // colour picture is converted straight into gray.
    if (bColour && !stWindow.bWhole && nDibBytes > gnMaxDecoderBytes)
        return DECODER_INPUT_TOO_LARGE;
    stInput.nWidth = nW;
    stInput.nHeight = nH;

    // A whole gray picture whose width is a multiple of 4 is used in place; every other case gets
    // an owned gray copy.
    if (!bColour && stWindow.bWhole && nPicWidth % 4 == 0)
    {
        stInput.puchData = puchPic;
        return DECODER_INPUT_OK;
    }
    stInput.pOwned = newArray<unsigned char>(nGrayBytes);
    // A failed allocation is reported as too large.
    if (stInput.pOwned == nullptr)
        return DECODER_INPUT_TOO_LARGE;
    unsigned char* puchGray = stInput.pOwned.get();
    stInput.puchData = puchGray;
    if (!bColour)
    {
        std::memset(puchGray, 0, static_cast<size_t>(nGrayBytes));
        Nivo::ToneTools::getSubGray(puchPic, nPicWidth, nPicHeight, puchGray, nW, nH, stWindow.nX, stWindow.nY);
    }
    else if (stWindow.bWhole)
    {
        Nivo::ToneTools::DIB2Gray(puchPic, puchGray, nW, nH, false);
    }
    else
    {
        std::unique_ptr<unsigned char[]> pDib = newArray<unsigned char>(nDibBytes);
        if (pDib == nullptr)
        {
            // Clearing the input releases the gray buffer, so the caller sees the same empty input
            // as for any other failure.
            stInput = DecoderInput();
            return DECODER_INPUT_TOO_LARGE;
        }
        Nivo::DIBOperator::getSubDIB(puchPic, nPicWidth, nPicHeight, pDib.get(), nW, nH, stWindow.nX, stWindow.nY);
        Nivo::ToneTools::DIB2Gray(pDib.get(), puchGray, nW, nH, false);
    }
    return DECODER_INPUT_OK;
}

bool findReaderSource(StepDataHub* pcRAZ, int nType, int nID, const unsigned char*& puchPic, int& nWidth,
                      int& nHeight)
{
    unsigned char* puchFound = nullptr;
    const bool bFound = findPicture(pcRAZ, nType, nID, 2, puchFound, nWidth, nHeight);
    puchPic = puchFound;
    return bFound;
}

const char* prepareReaderInput(const QString& strConfig, StepDataHub* pcRAZ, DecoderInput& stInput)
{
    stInput = DecoderInput();
    int nSrcType = 0;
    int nSrcID = 0;
    if (!intItem(strConfig, "SrcPicType", nSrcType) || !intItem(strConfig, "SrcPicID", nSrcID))
        return gszErrConfigContent;
    const unsigned char* puchPic = nullptr;
    int nPicW = 0;
    int nPicH = 0;
    if (!findReaderSource(pcRAZ, nSrcType, nSrcID, puchPic, nPicW, nPicH))
        return gszErrConfigFormat;
    const DecoderWindow stWindow = decoderWindow(item(strConfig, "ROI"), nPicW, nPicH);
    // Source type 0 is treated as a colour picture; any non-OK status becomes the content error.
    if (prepareDecoderInput(puchPic, nSrcType == 0, nPicW, nPicH, stWindow, stInput) != DECODER_INPUT_OK)
        return gszErrConfigContent;
    return nullptr;
}

const char* prepareReaderRun(const QString& strConfig, StepDataHub* pcRAZ, ParamStrings*& pcOut,
                             DecoderInput& stInput)
{
    pcOut = nullptr;
    int nDstID = -1;
    if (!intItem(strConfig, "DstStrID", nDstID) || nDstID < 0)
        return gszErrConfigContent;
    if (const char* pchErr = prepareReaderInput(strConfig, pcRAZ, stInput))
        return pchErr;
    // Fetched once nothing can fail: a failed run leaves the store as it was.
    pcOut = pcRAZ->getParamStrings(nDstID);
    pcOut->setName(item(strConfig, "DstName"));
    pcOut->setDescribe(item(strConfig, "DstDescribe"));
    return nullptr;
}

const char* runCodeReader(char* szConfigString, StepDataHub* pcRAZ, GrayDecoder pfnDecode)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = configText(szConfigString);
    ParamStrings* pcOut = nullptr;
    DecoderInput stInput;
    if (const char* pchErr = prepareReaderRun(strConfig, pcRAZ, pcOut, stInput))
        return pchErr;
    // The decoder also receives the whole config text.
    writeText0(pcOut, pfnDecode(stInput.puchData, stInput.nWidth, stInput.nHeight, strConfig));
    // Success returns gszBlank, whereas the helpers signal success with nullptr.
    return gszBlank;
}

QByteArray resultBytes(const QByteArray& baResult)
{
    // The text ends at the first NUL byte or at the array's size; e.g. the 4 bytes "AB\0C" give
    // "AB".
    return QByteArray(baResult.constData(), static_cast<int>(qstrnlen(baResult.constData(), baResult.size())));
}

void writeText0(ParamStrings* pcOut, const QByteArray& baResult)
{
    const QByteArray baText = resultBytes(baResult);
    // An empty store gets a new string; otherwise string 0 is overwritten and any later strings
    // are kept.
    if (pcOut->getStringNum() == 0)
        pcOut->addString(QString::fromUtf8(baText));
    else
        pcOut->setString(baText.constData(), baText.size(), 0);
}

} // namespace StepKit
