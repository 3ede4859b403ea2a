#ifndef STEPKIT_DSTTARGET_H
#define STEPKIT_DSTTARGET_H

// The picture a step works on: an input named by a kind item and an id item,
// and the <DstType> target of the steps that align in place or into an
// output of the input's kind and size. Nothing is ever created in the store.

#include <new>

#include <QString>
#include <QtGlobal>

#include "stepframe.h"
#include "stepkit.h"

class StepDataHub;
class ParamGray8;
class ParamDIB;

namespace StepKit {

// "Input image and output image are not same format or size."
extern const char gszErrDstFormat[];

// A store picture of either kind.
struct StorePicture
{
    int nKind = 0; // the kind number as written: 0 colour (DIB), any other gray (Gray8)
    ParamDIB* pcDIB = nullptr;
    ParamGray8* pcGray8 = nullptr;

    bool isColour() const
    {
        return nKind == 0;
    }
    bool exists() const
    {
        return pcDIB != nullptr || pcGray8 != nullptr;
    }
    int width() const;
    int height() const;
    // Null for a missing or empty picture.
    unsigned char* pixels() const;
    // Bytes of the pixel buffer: w x h for gray, h x dibStride(w) for colour.
    qint64 bytes() const;
    // Exists with both sides at least 1 and a pixel buffer.
    bool hasPixels() const;
};

// The picture of kind nKind stored under nID, found without creating (an
// empty StorePicture of that kind when the store holds none).
StorePicture findPicture(StepDataHub* pcRAZ, int nKind, int nID);
// The picture named by the kind item pchKindTag (not a number: 0) and the id
// item pchIDTag (not a number: -1), found without creating.
StorePicture findPictureItem(StepDataHub* pcRAZ, const QString& strConfig, const char* pchKindTag,
                             const char* pchIDTag);

// The picture a step writes, by <DstType>:
//   0 (also missing or not a number): the input itself;
//   1: the picture of <DstPicType> (not a number: 0) and <DstPicID>, found
//      without creating, which must exist with the input's kind number and
//      size, the input having pixels;
//   any other value: none.
// False (target untouched) when there is none: the step answers
// gszErrDstFormat.
bool findDstTarget(StepDataHub* pcRAZ, const QString& strConfig, const StorePicture& stInput,
                   StorePicture& stTarget);

// The input named by <SrcPicType> and <SrcPicID>, found without creating.
// Null when it exists with pixels, else gszErrConfigFormat.
const char* findInput(StepDataHub* pcRAZ, const QString& strConfig, StorePicture& stInput);
// findInput, then findDstTarget: null when both were found, else the text
// the run ends with (gszErrConfigFormat, gszErrDstFormat).
const char* findInputAndTarget(StepDataHub* pcRAZ, const QString& strConfig, StorePicture& stInput,
                               StorePicture& stTarget);

// The text a run ends with before anything is touched when its library call
// takes the GPU flag and cannot compute (the GPU error); null when it can.
const char* gpuRefusal(const GpuGate& cGpu);

// Copies the input's pixels into the target unless the target is the input's
// own buffer. The two have the same kind and size (findDstTarget).
void copyToTarget(const StorePicture& stInput, const StorePicture& stTarget);

// Copies the input into the target (copyToTarget) and aligns the target with
// fnAlign(target): gszBlank, or gszErrMemory when the work memory cannot be
// had (the target may then hold the copy).
template <class Fn>
const char* alignTarget(const StorePicture& stInput, const StorePicture& stTarget, Fn fnAlign)
{
    try
    {
        copyToTarget(stInput, stTarget);
        fnAlign(stTarget);
    }
    catch (const std::bad_alloc&)
    {
        return gszErrMemory;
    }
    return gszBlank;
}

// A rectangle "x,y,w,h" as written (further fields ignored); fewer than
// four fields: all 0; a field that is not a number: 0.
struct RegionBox
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};
RegionBox readRegionBox(const QString& strText);

// Where an aligned feature goes: "offX,offY,angle" (pixels, degrees); fewer
// than three fields: 0, 0, 0.0; a field that is not a number, and an angle
// that is not finite, reads 0.
struct TargetShift
{
    int nOffX = 0;
    int nOffY = 0;
    float fAngle = 0.0f;
};
TargetShift readTargetShift(const QString& strText);

// A search region of w x h pixels the library may cut out whole: sides below
// 1 are left alone by it, larger regions must stay within gnMaxRegionPixels.
bool regionWithinLimits(int nWidth, int nHeight);
// The same for a region as written, whose far corner must also stay within
// the int range (x + w and y + h): a region past it lies outside every
// picture, and its corners cannot be computed.
bool regionWithinLimits(const RegionBox& stRegion);

} // namespace StepKit

#endif
