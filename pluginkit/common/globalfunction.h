#ifndef GLOBALFUNCTION_H
#define GLOBALFUNCTION_H

#include <QString>

// Config-string and pixel-format helpers compiled into every step plug-in and
// camera module. The engine has a class of the same name; this one stays
// hidden so each library binds to its own copy. Its tag helpers follow the
// engine's rule exactly, so either copy reads a config string alike.
//
// Pixel formats: DIB rows of (3w + 3) & ~3 bytes (blue, green, red), Gray8
// rows of w bytes, Gray8Aligned rows of (w + 3) & ~3 bytes, packed YUV 4:2:2
// as one stream of 2 bytes a pixel. The caller sizes every buffer; padding
// bytes of a destination are never written; sizes below 1 do nothing.
class __attribute__((visibility("hidden"))) GlobalFunction
{
public:
    enum YUV422_Type
    {
        YUYV = 0,
        YVYU = 1,
        VYUY = 2,
        UYVY = 3
    };

    GlobalFunction();
    ~GlobalFunction();

    // Value of the first item strHeadTag..strTailTag. Both tags are searched
    // from the start of the text, letter case ignored; empty when either is
    // missing or the tail tag's first occurrence is not behind the head tag.
    static QString getBody(QString str, QString strHeadTag, QString strTailTag);
    // As getBody; when an item was found, the whole item is cut out of str.
    static QString getAndRemoveBody(QString& str, QString strHeadTag, QString strTailTag);

    static void PixelFormat_YUV422Packed_To_DIB(YUV422_Type enumType, const unsigned char* puchYUV,
                                                unsigned char* puchDIB, int nWidth, int nHeight);
    static void PixelFormat_YUV422Packed_To_Gray8(YUV422_Type enumType, const unsigned char* puchYUV,
                                                  unsigned char* puchGray, int nWidth, int nHeight);
    static void PixelFormat_DIB_To_Gray8(const unsigned char* puchDIB, unsigned char* puchGray, int nWidth,
                                         int nHeight);
    static void PixelFormat_Gray8_To_DIB(const unsigned char* puchGray, unsigned char* puchDIB, int nWidth,
                                         int nHeight);
    static void PixelFormat_DIB_To_Gray8Aligned(const unsigned char* puchDIB, unsigned char* puchGray, int nWidth,
                                                int nHeight);
    static void PixelFormat_Gray8Aligned_To_DIB(const unsigned char* puchGray, unsigned char* puchDIB, int nWidth,
                                                int nHeight);
    static void PixelFormat_Gray8_To_Gray8Aligned(const unsigned char* puchGray, unsigned char* puchGrayAligned,
                                                  int nWidth, int nHeight);
    static void PixelFormat_Gray8Aligned_To_Gray8(const unsigned char* puchGrayAligned, unsigned char* puchGray,
                                                  int nWidth, int nHeight);
    // Swaps bytes 0 and 2 of every DIB pixel in place (BGR <-> RGB).
    static void Exg_RB(unsigned char* puchDIB, int nWidth, int nHeight);
};

#endif
