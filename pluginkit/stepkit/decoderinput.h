#ifndef DECODERINPUT_H
#define DECODERINPUT_H

// The 8-bit gray input of the code readers (Data Matrix and bar codes) and of
// their dialogs' Test buttons: the region rule and the conversion of a colour
// or gray picture into w x h packed gray bytes.

#include <memory>

#include <QByteArray>
#include <QString>

class ParamStrings;
class StepDataHub;

namespace StepKit {

// Largest buffer a reader allocates for one input (256 MiB).
const qint64 gnMaxDecoderBytes = qint64(256) * 1024 * 1024;

// The window handed to the decoder: x, y, w, h in picture pixels.
struct DecoderWindow
{
    int nX = 0;
    int nY = 0;
    int nWidth = 0;
    int nHeight = 0;
    bool bWhole = true; // the whole picture at (0, 0)
};

// The region rule of the <ROI> text "x,y,w,h" on a picture of W x H: with at
// least four comma-separated parts (fields that are not numbers read 0) and
// w >= 2 and h >= 2 the region is used, unless it has the picture's full
// size; otherwise the whole picture. The region is not clipped.
DecoderWindow decoderWindow(const QString& strROI, int nPicWidth, int nPicHeight);

enum DecoderInputStatus
{
    DECODER_INPUT_OK = 0,
    DECODER_INPUT_NO_PICTURE, // null pixels or a side below 2
    DECODER_INPUT_TOO_LARGE   // a buffer would exceed gnMaxDecoderBytes (nothing allocated)
};

// The gray bytes for the decoder. puchData points either into the source
// (a gray picture used whole whose width is a multiple of 4) or into the
// buffer the input owns.
struct DecoderInput
{
    const unsigned char* puchData = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    std::unique_ptr<unsigned char[]> pOwned;
    bool ownsData() const
    {
        return pOwned != nullptr && puchData == pOwned.get();
    }
};

// Prepares the input from a picture (bColour: 3 bytes a pixel, rows of
// dibStride(W) bytes; else packed gray) and the window: the whole gray
// picture of a width that is a multiple of 4 in place, a gray window cut with
// ToneTools::getSubGray into a cleared buffer, a colour picture converted with
// ToneTools::DIB2Gray (a region first cut with DIBOperator::getSubDIB). Parts
// of the window outside the picture are 0.
DecoderInputStatus prepareDecoderInput(const unsigned char* puchPic, bool bColour, int nPicWidth, int nPicHeight,
                                       const DecoderWindow& stWindow, DecoderInput& stInput);

// The picture a reader's config names, looked up without creating: colour
// (ParamDIB) for type 0, gray (ParamGray8) for any other type. False when the
// store holds none or it has no pixels or a side below 2.
bool findReaderSource(StepDataHub* pcRAZ, int nType, int nID, const unsigned char*& puchPic, int& nWidth,
                      int& nHeight);

// "Config string contain some error."
extern const char gszErrConfigContent[];

// The decoder input a reader's config names, from the items SrcPicType,
// SrcPicID and ROI, as the run prepares it: a SrcPicType or SrcPicID that is
// not a number gives gszErrConfigContent; a source the store does not hold,
// without pixels or with a side below 2 gives gszErrConfigFormat; a window
// too large gives gszErrConfigContent. Null when the input is ready. Looks
// the source up without creating anything.
const char* prepareReaderInput(const QString& strConfig, StepDataHub* pcRAZ, DecoderInput& stInput);

// The run of a code reader up to its decoder input, from the config items
// DstStrID, DstName, DstDescribe, SrcPicType, SrcPicID and ROI: a DstStrID
// that is missing, not a number or negative gives gszErrConfigContent; a
// SrcPicType or SrcPicID that is not a number gives gszErrConfigContent; a
// source the store does not hold, without pixels or with a side below 2 gives
// gszErrConfigFormat; a window too large gives gszErrConfigContent. An error
// touches nothing in the store. Null when the input is ready: only then is
// the output fetched (created when absent), named and described.
const char* prepareReaderRun(const QString& strConfig, StepDataHub* pcRAZ, ParamStrings*& pcOut,
                             DecoderInput& stInput);

// A code reader's decoder: the result text for w x h packed gray bytes (its
// config string at hand for settings such as the time-out).
typedef QByteArray (*GrayDecoder)(const unsigned char* puchGray, int nWidth, int nHeight, const QString& strConfig);

// A code reader's whole run: a null store gives "Invlid StepDataHub
// instance."; then prepareReaderRun, the decoder, and its result as text 0
// of the output (writeText0). Static texts only.
const char* runCodeReader(char* szConfigString, StepDataHub* pcRAZ, GrayDecoder pfnDecode);

// A reader's result as text 0 of its output (appended when the output holds
// no text; further texts stay). The bytes are taken as UTF-8 up to the first
// zero byte.
void writeText0(ParamStrings* pcOut, const QByteArray& baResult);
// The bytes of a reader's result that writeText0 stores: up to the first zero byte.
QByteArray resultBytes(const QByteArray& baResult);

} // namespace StepKit

#endif
