/*
 * Resolves the pictures a step reads and writes from its config string, and parses the region and
 * shift texts it uses. findPicture looks a colour or gray picture up without creating it.
 * findInput and findDstTarget build on it to choose the input and a target, which is either the
 * input itself or a matching output. copyToTarget then moves the input's pixels over before the
 * step aligns the target. StorePicture answers size and pixel questions from whichever of its two
 * pointers is set, checking the colour one first.
 */
#include "dsttarget.h"

#include <climits>
#include <cmath>
#include <cstring>

#include <QStringList>

#include "StepDataHub.h"
#include "stepkit.h"

namespace StepKit {

const char gszErrDstFormat[] = "Input image and output image are not same format or size.";

int StorePicture::width() const
{
    // The colour pointer is checked first; a StorePicture with neither pointer set reads 0 here
    // and in height().
    if (pcDIB != nullptr)
        return pcDIB->getWidth();
    return pcGray8 != nullptr ? pcGray8->getWidth() : 0;
}

int StorePicture::height() const
{
    if (pcDIB != nullptr)
        return pcDIB->getHeight();
    return pcGray8 != nullptr ? pcGray8->getHeight() : 0;
}

unsigned char* StorePicture::pixels() const
{
    if (pcDIB != nullptr)
        return pcDIB->getDIB();
    // With neither pointer set this gives null, which hasPixels and copyToTarget treat as no
    // picture.
    return pcGray8 != nullptr ? pcGray8->getGray8() : nullptr;
}

qint64 StorePicture::bytes() const
{
    if (!hasPixels())
        return 0;
    // Colour rows are padded to dibStride(w) bytes while gray is packed, so a 5 x 2 gray picture
    // takes 10 bytes. The gray product is widened to qint64 before multiplying, so large sides do
    // not overflow int.
    return isColour() ? dibStride(width()) * height() : static_cast<qint64>(width()) * height();
}

bool StorePicture::hasPixels() const
{
    // A record that exists but has a zero side or no buffer counts as missing, so later calls to
    // pixels() and bytes() need not check again.
    return exists() && width() >= 1 && height() >= 1 && pixels() != nullptr;
}

StorePicture findPicture(StepDataHub* pcRAZ, int nKind, int nID)
{
    StorePicture st;
    st.nKind = nKind;
    // Only one pointer is filled; the kind number is kept as written, and only 0 selects colour.
    if (nKind == 0)
        st.pcDIB = findDIB(pcRAZ, nID);
    else
        st.pcGray8 = findGray8(pcRAZ, nID);
    return st;
}

StorePicture findPictureItem(StepDataHub* pcRAZ, const QString& strConfig, const char* pchKindTag,
                             const char* pchIDTag)
{
    // A missing or non-numeric kind reads 0 (colour) and a missing id reads -1.
    return findPicture(pcRAZ, intItemOr(strConfig, pchKindTag, 0), intItemOr(strConfig, pchIDTag, -1));
}

bool findDstTarget(StepDataHub* pcRAZ, const QString& strConfig, const StorePicture& stInput,
                   StorePicture& stTarget)
{
    const int nDstType = intItemOr(strConfig, "DstType", 0);
    // A missing or non-numeric DstType reads 0 and writes in place without checking pixels;
    // findInputAndTarget has already refused an input without them.
    if (nDstType == 0)
    {
        stTarget = stInput;
        return true;
    }
    // Other types fail, as does type 1 with an input lacking pixels, leaving stTarget as it was.
    if (nDstType != 1 || !stInput.hasPixels())
        return false;
    const StorePicture stOut = findPictureItem(pcRAZ, strConfig, "DstPicType", "DstPicID");
    // The kind numbers must be equal, not merely both gray: kinds 1 and 2 both read as gray yet
    // fail this test.
    if (stOut.nKind != stInput.nKind || !stOut.hasPixels() || stOut.width() != stInput.width() ||
        stOut.height() != stInput.height())
        return false;
    stTarget = stOut;
    return true;
}

const char* findInput(StepDataHub* pcRAZ, const QString& strConfig, StorePicture& stInput)
{
    stInput = findPictureItem(pcRAZ, strConfig, "SrcPicType", "SrcPicID");
    return stInput.hasPixels() ? nullptr : gszErrConfigFormat;
}

const char* findInputAndTarget(StepDataHub* pcRAZ, const QString& strConfig, StorePicture& stInput,
                               StorePicture& stTarget)
{
    // The input is checked first, so a missing input answers gszErrConfigFormat even when the
    // target would also fail.
    if (const char* pchError = findInput(pcRAZ, strConfig, stInput))
        return pchError;
    return findDstTarget(pcRAZ, strConfig, stInput, stTarget) ? nullptr : gszErrDstFormat;
}

const char* gpuRefusal(const GpuGate& cGpu)
{
    return cGpu.canCompute() ? nullptr : resultText(cGpu.errorText());
}

void copyToTarget(const StorePicture& stInput, const StorePicture& stTarget)
{
    unsigned char* puchDst = stTarget.pixels();
    const unsigned char* puchSrc = stInput.pixels();
    // With DstType 0 the target is the input, so both pointers are the same and nothing is copied.
    // Otherwise the input's bytes() sizes the copy, which fits because findDstTarget required
    // equal kind and size.
    if (puchDst == nullptr || puchSrc == nullptr || puchDst == puchSrc)
        return;
    std::memcpy(puchDst, puchSrc, static_cast<size_t>(stInput.bytes()));
}

RegionBox readRegionBox(const QString& strText)
{
    RegionBox st;
    const QStringList lstFields = splitKeep(strText, QLatin1Char(','));
    // Fields are taken by position: "5,6,7" has only three and gives all zeros.
    if (lstFields.size() < 4)
        return st;
    st.x = toIntOr(lstFields.at(0), 0);
    st.y = toIntOr(lstFields.at(1), 0);
    st.w = toIntOr(lstFields.at(2), 0);
    st.h = toIntOr(lstFields.at(3), 0);
    return st;
}

TargetShift readTargetShift(const QString& strText)
{
    TargetShift st;
    const QStringList lstFields = splitKeep(strText, QLatin1Char(','));
    if (lstFields.size() < 3)
        return st;
    st.nOffX = toIntOr(lstFields.at(0), 0);
    st.nOffY = toIntOr(lstFields.at(1), 0);
    st.fAngle = toFloatOr(lstFields.at(2), 0.0f);
    // A NaN or infinite angle would spread through any rotation, so it reads 0.
    if (!std::isfinite(st.fAngle))
        st.fAngle = 0.0f;
    return st;
}

bool regionWithinLimits(int nWidth, int nHeight)
{
    if (nWidth < 1 || nHeight < 1)
        return true;
    return static_cast<qint64>(nWidth) * nHeight <= gnMaxRegionPixels;
}

bool regionWithinLimits(const RegionBox& stRegion)
{
    if (stRegion.w < 1 || stRegion.h < 1)
        return true;
    // For example, x = INT_MAX - 10 with w = 20 fails: its far corner lies 10 past INT_MAX, even
    // though the area itself is small.
    return regionWithinLimits(stRegion.w, stRegion.h) && static_cast<qint64>(stRegion.x) + stRegion.w <= INT_MAX &&
           static_cast<qint64>(stRegion.y) + stRegion.h <= INT_MAX;
}

} // namespace StepKit
