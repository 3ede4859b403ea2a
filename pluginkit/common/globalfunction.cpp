/*
 * Reads tagged items out of config strings and passes pixel-format conversions on to
 * FormatTransform. Both tag helpers share findItem, which finds the first head tag and the first
 * tail tag separately and gives the value's bounds. getBody copies the value; getAndRemoveBody
 * also cuts head tag, value and tail tag out of the caller's string. Each conversion method is a
 * single call into FormatTransform, and no state is kept between calls.
 */
#include "globalfunction.h"

#include "FormatTransform.h"

namespace {

// Value bounds of the first item; false when there is none.
bool findItem(const QString& str, const QString& strHeadTag, const QString& strTailTag, int& nValueStart,
              int& nValueEnd)
{
    // Both searches start at 0, so a tail tag that appears before the first head tag makes the
    // item missing, even when a later tail tag follows the head.
    const int nStart = str.indexOf(strHeadTag, 0, Qt::CaseInsensitive);
    const int nEnd = str.indexOf(strTailTag, 0, Qt::CaseInsensitive);
    // A missing tail gives nEnd -1, which any found head index exceeds, so this one test covers a
    // missing head, a missing tail and a tail in front.
    if (nStart < 0 || nStart >= nEnd)
        return false;
    // For "x<a>5</a>" with tags "<a>" and "</a>", nStart 1 and nEnd 5 give the value bounds 4 to
    // 5, the text "5".
    nValueStart = nStart + strHeadTag.length();
    nValueEnd = nEnd;
    // Overlapping tags ("<a>" found inside "x<a>") hold no value.
    return nValueStart <= nValueEnd;
}

} // namespace

GlobalFunction::GlobalFunction()
{
}

GlobalFunction::~GlobalFunction()
{
}

QString GlobalFunction::getBody(QString str, QString strHeadTag, QString strTailTag)
{
    int nStart = 0;
    int nEnd = 0;
    if (!findItem(str, strHeadTag, strTailTag, nStart, nEnd))
        return QString();
    return str.mid(nStart, nEnd - nStart);
}

QString GlobalFunction::getAndRemoveBody(QString& str, QString strHeadTag, QString strTailTag)
{
    int nStart = 0;
    int nEnd = 0;
    if (!findItem(str, strHeadTag, strTailTag, nStart, nEnd))
        return QString();
    const QString strValue = str.mid(nStart, nEnd - nStart);
    // The head tag begins headLen before the value. For "p<a>5</a>q" that is index 1, and 5 + 4 -
    // 1 = 8 characters are removed, leaving "pq".
    const int nItemStart = nStart - strHeadTag.length();
    str.remove(nItemStart, nEnd + strTailTag.length() - nItemStart);
    return strValue;
}

// The pixel-format conversions are those of the image library.

void GlobalFunction::PixelFormat_YUV422Packed_To_DIB(YUV422_Type enumType, const unsigned char* puchYUV,
                                                     unsigned char* puchDIB, int nWidth, int nHeight)
{
    // The static_cast carries only the number, so YUV422_Type's values 0 to 3 must keep the same
    // order as FormatTransform's enum.
    FormatTransform::YUV422Packed_To_DIB(static_cast<FormatTransform::YUV422_Type>(enumType), puchYUV, puchDIB, nWidth,
                                         nHeight, false);
}

void GlobalFunction::PixelFormat_YUV422Packed_To_Gray8(YUV422_Type enumType, const unsigned char* puchYUV,
                                                       unsigned char* puchGray, int nWidth, int nHeight)
{
    FormatTransform::YUV422Packed_To_Gray8(false, static_cast<FormatTransform::YUV422_Type>(enumType), puchYUV,
                                           puchGray, nWidth, nHeight, false);
}

void GlobalFunction::PixelFormat_DIB_To_Gray8(const unsigned char* puchDIB, unsigned char* puchGray, int nWidth,
                                              int nHeight)
{
    // The first argument is false here and true only in the two Aligned DIB variants below. Every
    // wrapper that has a trailing flag passes false for it.
    FormatTransform::DIB_To_Gray8(false, puchDIB, puchGray, nWidth, nHeight, false);
}

void GlobalFunction::PixelFormat_Gray8_To_DIB(const unsigned char* puchGray, unsigned char* puchDIB, int nWidth,
                                              int nHeight)
{
    FormatTransform::Gray8_To_DIB(false, puchGray, puchDIB, nWidth, nHeight, false);
}

void GlobalFunction::PixelFormat_DIB_To_Gray8Aligned(const unsigned char* puchDIB, unsigned char* puchGray,
                                                     int nWidth, int nHeight)
{
    FormatTransform::DIB_To_Gray8(true, puchDIB, puchGray, nWidth, nHeight, false);
}

void GlobalFunction::PixelFormat_Gray8Aligned_To_DIB(const unsigned char* puchGray, unsigned char* puchDIB,
                                                     int nWidth, int nHeight)
{
    FormatTransform::Gray8_To_DIB(true, puchGray, puchDIB, nWidth, nHeight, false);
}

void GlobalFunction::PixelFormat_Gray8_To_Gray8Aligned(const unsigned char* puchGray, unsigned char* puchGrayAligned,
                                                       int nWidth, int nHeight)
{
    FormatTransform::Gray8_To_Gray8Aligned(puchGray, puchGrayAligned, nWidth, nHeight);
}

void GlobalFunction::PixelFormat_Gray8Aligned_To_Gray8(const unsigned char* puchGrayAligned, unsigned char* puchGray,
                                                       int nWidth, int nHeight)
{
    FormatTransform::Gray8Aligned_To_Gray8(puchGrayAligned, puchGray, nWidth, nHeight);
}

void GlobalFunction::Exg_RB(unsigned char* puchDIB, int nWidth, int nHeight)
{
    // Works in place, so puchDIB is both the input and the output.
    FormatTransform::Exg_RB(puchDIB, nWidth, nHeight);
}
