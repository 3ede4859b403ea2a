#include "globalfunction.h"

#include <cstring>

#include "ImageFormat.h"

namespace {

// Value bounds of the first item; false when there is none.
bool findItem(const QString& str, const QString& strHeadTag, const QString& strTailTag, int& nValueStart,
              int& nValueEnd)
{
    const int nStart = str.indexOf(strHeadTag, 0, Qt::CaseInsensitive);
    const int nEnd = str.indexOf(strTailTag, 0, Qt::CaseInsensitive);
    if (nStart < 0 || nStart >= nEnd)
        return false;
    nValueStart = nStart + strHeadTag.length();
    nValueEnd = nEnd;
    // Overlapping tags ("<a>" found inside "x<a>") hold no value.
    return nValueStart <= nValueEnd;
}

inline int clampByte(int n)
{
    return n < 0 ? 0 : (n > 255 ? 255 : n);
}

// Gray value of a colour pixel: red and green products first, then blue.
inline double grayOf(int nR, int nG, int nB)
{
    return 0.299 * nR + 0.587 * nG + 0.114 * nB;
}

// Writes the pixels of a packed YUV 4:2:2 stream row by row into the
// destination (DIB or Gray8). The lone last pixel of a stream with an odd
// pixel count has only half a group behind it: it is left unwritten, and
// nothing behind the 2wh source bytes is read.
template <bool bGray>
void convertYUV422(int nType, const unsigned char* puchYUV, unsigned char* puchDst, int nWidth, int nHeight)
{
    if (nWidth < 1 || nHeight < 1 || !Nivo::ImageFormat::IsYUV422Layout(nType))
        return;
    const Nivo::ImageFormat::YUV422Layout& stLayout = Nivo::ImageFormat::g_astYUV422Layout[nType];
    const long long nGroups = static_cast<long long>(nWidth) * nHeight / 2;
    const int nDstStride = bGray ? nWidth : Nivo::ImageFormat::DIBStride(nWidth);

    unsigned char* puchRow = puchDst;
    int nCol = 0;
    auto put = [&](int nY, int u, int v) {
        const int c = 1164 * (nY - 16);
        const int b = (c + 2018 * u) / 1000;
        const int g = (c - 813 * v - 380 * u) / 1000;
        const int r = (c + 1159 * v) / 1000;
        if (bGray)
        {
            puchRow[nCol] = static_cast<unsigned char>(clampByte(static_cast<int>(grayOf(r, g, b))));
        }
        else
        {
            unsigned char* puchPix = puchRow + 3 * nCol;
            puchPix[0] = static_cast<unsigned char>(clampByte(b));
            puchPix[1] = static_cast<unsigned char>(clampByte(g));
            puchPix[2] = static_cast<unsigned char>(clampByte(r));
        }
        if (++nCol == nWidth)
        {
            nCol = 0;
            puchRow += nDstStride;
        }
    };

    const unsigned char* puchGroup = puchYUV;
    for (long long i = 0; i < nGroups; ++i, puchGroup += 4)
    {
        const int u = puchGroup[stLayout.nU] - 128;
        const int v = puchGroup[stLayout.nV] - 128;
        put(puchGroup[stLayout.nY0], u, v);
        put(puchGroup[stLayout.nY1], u, v);
    }
}

void dibToGray(const unsigned char* puchDIB, unsigned char* puchGray, int nWidth, int nHeight, int nGrayStride)
{
    if (nWidth < 1 || nHeight < 1)
        return;
    const int nDIBStride = Nivo::ImageFormat::DIBStride(nWidth);
    for (int y = 0; y < nHeight; ++y)
    {
        const unsigned char* puchSrc = puchDIB + static_cast<long long>(y) * nDIBStride;
        unsigned char* puchDst = puchGray + static_cast<long long>(y) * nGrayStride;
        for (int x = 0; x < nWidth; ++x, puchSrc += 3)
            puchDst[x] = static_cast<unsigned char>(static_cast<unsigned int>(grayOf(puchSrc[2], puchSrc[1], puchSrc[0])));
    }
}

void grayToDIB(const unsigned char* puchGray, unsigned char* puchDIB, int nWidth, int nHeight, int nGrayStride)
{
    if (nWidth < 1 || nHeight < 1)
        return;
    const int nDIBStride = Nivo::ImageFormat::DIBStride(nWidth);
    for (int y = 0; y < nHeight; ++y)
    {
        const unsigned char* puchSrc = puchGray + static_cast<long long>(y) * nGrayStride;
        unsigned char* puchDst = puchDIB + static_cast<long long>(y) * nDIBStride;
        for (int x = 0; x < nWidth; ++x, puchDst += 3)
        {
            const unsigned char uch = puchSrc[x];
            puchDst[0] = uch;
            puchDst[1] = uch;
            puchDst[2] = uch;
        }
    }
}

void copyRows(const unsigned char* puchSrc, int nSrcStride, unsigned char* puchDst, int nDstStride, int nWidth,
              int nHeight)
{
    if (nWidth < 1 || nHeight < 1)
        return;
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(puchDst + static_cast<long long>(y) * nDstStride, puchSrc + static_cast<long long>(y) * nSrcStride,
                    static_cast<size_t>(nWidth));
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
    const int nItemStart = nStart - strHeadTag.length();
    str.remove(nItemStart, nEnd + strTailTag.length() - nItemStart);
    return strValue;
}

void GlobalFunction::PixelFormat_YUV422Packed_To_DIB(YUV422_Type enumType, const unsigned char* puchYUV,
                                                     unsigned char* puchDIB, int nWidth, int nHeight)
{
    convertYUV422<false>(enumType, puchYUV, puchDIB, nWidth, nHeight);
}

void GlobalFunction::PixelFormat_YUV422Packed_To_Gray8(YUV422_Type enumType, const unsigned char* puchYUV,
                                                       unsigned char* puchGray, int nWidth, int nHeight)
{
    convertYUV422<true>(enumType, puchYUV, puchGray, nWidth, nHeight);
}

void GlobalFunction::PixelFormat_DIB_To_Gray8(const unsigned char* puchDIB, unsigned char* puchGray, int nWidth,
                                              int nHeight)
{
    dibToGray(puchDIB, puchGray, nWidth, nHeight, nWidth);
}

void GlobalFunction::PixelFormat_Gray8_To_DIB(const unsigned char* puchGray, unsigned char* puchDIB, int nWidth,
                                              int nHeight)
{
    grayToDIB(puchGray, puchDIB, nWidth, nHeight, nWidth);
}

void GlobalFunction::PixelFormat_DIB_To_Gray8Aligned(const unsigned char* puchDIB, unsigned char* puchGray,
                                                     int nWidth, int nHeight)
{
    dibToGray(puchDIB, puchGray, nWidth, nHeight, Nivo::ImageFormat::Gray8AlignedStride(nWidth));
}

void GlobalFunction::PixelFormat_Gray8Aligned_To_DIB(const unsigned char* puchGray, unsigned char* puchDIB,
                                                     int nWidth, int nHeight)
{
    grayToDIB(puchGray, puchDIB, nWidth, nHeight, Nivo::ImageFormat::Gray8AlignedStride(nWidth));
}

void GlobalFunction::PixelFormat_Gray8_To_Gray8Aligned(const unsigned char* puchGray, unsigned char* puchGrayAligned,
                                                       int nWidth, int nHeight)
{
    copyRows(puchGray, nWidth, puchGrayAligned, Nivo::ImageFormat::Gray8AlignedStride(nWidth), nWidth, nHeight);
}

void GlobalFunction::PixelFormat_Gray8Aligned_To_Gray8(const unsigned char* puchGrayAligned, unsigned char* puchGray,
                                                       int nWidth, int nHeight)
{
    copyRows(puchGrayAligned, Nivo::ImageFormat::Gray8AlignedStride(nWidth), puchGray, nWidth, nWidth, nHeight);
}

void GlobalFunction::Exg_RB(unsigned char* puchDIB, int nWidth, int nHeight)
{
    if (nWidth < 1 || nHeight < 1)
        return;
    const int nStride = Nivo::ImageFormat::DIBStride(nWidth);
    for (int y = 0; y < nHeight; ++y)
    {
        unsigned char* puchPix = puchDIB + static_cast<long long>(y) * nStride;
        for (int x = 0; x < nWidth; ++x, puchPix += 3)
        {
            const unsigned char uch = puchPix[0];
            puchPix[0] = puchPix[2];
            puchPix[2] = uch;
        }
    }
}
