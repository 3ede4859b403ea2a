#ifndef IMAGEWARP_ARITHM_H
#define IMAGEWARP_ARITHM_H

#include <QString>

// The step's warp: one transform built from a rotation about the picture's
// centre, an offset and a shrink toward the top-left corner, applied by one
// library warp that keeps the top-left part of the shrunken size, then
// horizontal and vertical mirrors. Colour pictures are DIBs (3 bytes a pixel,
// rows padded to 4 bytes), gray ones Gray8 (rows packed). The run and a
// dialog's preview both call warp().
class WarpArithm
{
public:
    struct WarpParam
    {
        int m_nOffsetX = 0;
        int m_nOffsetY = 0;
        float m_fAngle = 0.0f; // degrees, positive turns clockwise on the screen
        int m_nShrinkX = 100;  // percent
        int m_nShrinkY = 100;
        bool m_bMirrorH = false;
        bool m_bMirrorV = false;
    };

    // "offset x, offset y, angle, shrink x, shrink y, mirror h, mirror v";
    // false (param untouched) for fewer than 7 values. Values that are not
    // numbers read as 0; a mirror flag is set by anything but 0.
    static bool readTransform(const QString& strText, WarpParam& stParam);

    // Shrink percent to a factor in 0.01 .. 1.
    static float shrinkFactor(int nPercent);
    // Size of the result of a w x h picture: (int)(w x sx), (int)(h x sy).
    static void resultSize(int nWidth, int nHeight, const WarpParam& stParam, int& nResultWidth, int& nResultHeight);
    // False when rotation, offset and shrink are all none: the picture keeps
    // its pixels and only the mirrors apply.
    static bool needsWarp(const WarpParam& stParam);
    // The transform (column-major 3 x 3, source point to destination point)
    // for a w x h picture.
    static void buildMatrix(int nWidth, int nHeight, const WarpParam& stParam, float afMatrix[9]);

    // Bytes of a picture of the kind.
    static qint64 pictureBytes(int nWidth, int nHeight, bool bGray);

    // Warps the w x h picture puchSrc into puchDst, which holds a picture of
    // resultSize (pictureBytes of it) and is overwritten whole: the pixels no
    // source point reaches become 0. Without a warp (needsWarp false) it is a
    // copy, and puchDst may then be puchSrc. Then the mirrors. False (nothing
    // written) when the result size is 0 in a direction.
    static bool warp(const unsigned char* puchSrc, int nWidth, int nHeight, bool bGray, const WarpParam& stParam,
                     bool bUseGpu, unsigned char* puchDst);

    // Mirrors a picture in place.
    static void mirror(unsigned char* puchImg, int nWidth, int nHeight, bool bGray, bool bHorizontal, bool bVertical);
};

#endif
