#ifndef NIVO_SHAPE_H
#define NIVO_SHAPE_H

// Contour operations on 8-bit images (rows of w bytes, pixel (x, y) at
// y * w + x, y downward): gradients, border maps (a plain threshold and a
// Canny detector) in ShapeBorder.cpp; pixel chains through a one-pixel
// skeleton and straight segments along them in ShapeChains.cpp. The border
// skeletons, key points and the contour-template search live in
// ShapeContour.cpp.
//
// A mask, where an operation takes one, is a w x h byte map: a null mask lets
// every pixel take part, a pixel whose mask byte is 0 counts as background.
// Sizes below 1 do nothing and return 0.

#include <vector>

namespace Nivo
{

class Shape
{
public:
    // Gradient operator of the border maps; any other value makes them fail.
    enum OperatorType
    {
        Simple = 0, // two-by-two differences (countGradient)
        Sobel = 1   // 3 x 3 Sobel divided by 4 (countGradientSobel)
    };

    // ---------------------------------------------------------------- gradients

    // Both planes (w * h signed values) are cleared, then for x < w - 1 and
    // y < h - 1, with a b / c d the 2 x 2 block at (x, y):
    // gx = ((b + d) - (a + c)) / 2, gy = ((c + d) - (a + b)) / 2 (truncated).
    static void countGradient(short* psGx, short* psGy, const unsigned char* puchSrc, int nWidth, int nHeight);
    // Both planes cleared; inside the one-pixel frame the Sobel sums divided by
    // 4 (truncated toward zero).
    static void countGradientSobel(short* psGx, short* psGy, const unsigned char* puchSrc, int nWidth, int nHeight);

    // ---------------------------------------------------------------- border maps

    // dst = 1 where |gx| + |gy| > nContrast for y < h - 1 and 0 < x < w - 1
    // (inside the mask), else 0. Returns the number of 1s. Another operator:
    // 0 with dst as it was; h < 2: 0 with dst cleared.
    static int findBorder(OperatorType eOp, const unsigned char* puchSrc, unsigned char* puchDst, int nWidth,
                          int nHeight, int nContrast, const unsigned char* puchMask);

    // Canny border map: box blur of nBlurRadius (nothing below 1), gradient
    // magnitude |gx| + |gy| (at most 255) in eight direction sectors, thinned
    // across the gradient (a pixel goes when a neighbour along it is strictly
    // larger), high threshold nContrast (the Otsu level of the thinned map when
    // below 1), low threshold 0.4 x high, and traces from each strong pixel in
    // raster order that follow one path through strong, then weak pixels.
    // dst gets 1 on the traces; returns their pixel count. dst is cleared first
    // (also for an unknown operator, which returns 0).
    static int findBorderCanny(OperatorType eOp, const unsigned char* puchSrc, unsigned char* puchDst, int nWidth,
                               int nHeight, int nBlurRadius, int nContrast, const unsigned char* puchMask);
    // The same with the Gaussian of DeNoise::GaussianSmoothGray (only for a
    // sigma above the single-precision epsilon); the thinning takes a pixel off
    // when a neighbour along the gradient is larger or equal, so of two equal
    // neighbours both go.
    static int findBorderCanny(OperatorType eOp, const unsigned char* puchSrc, unsigned char* puchDst, int nWidth,
                               int nHeight, float fSigma, int nContrast, const unsigned char* puchMask);

    // ---------------------------------------------------------------- chains and lines

    struct Position
    {
        int x;
        int y;
    };

    // One skeleton pixel of a chain: next[0] continues the chain, next[1..3]
    // start branches (empty slots null). Nodes live in a caller-owned pool.
    struct PixNode
    {
        int x;
        int y;
        PixNode* next[4];
    };

    // A straight segment; angle = direction from start to end in degrees, 0..360.
    struct LineInfo
    {
        float startX;
        float startY;
        float endX;
        float endY;
        float angle;
    };

    // Links the 8-connected non-zero pixels of map reachable from start (whose
    // pixel the caller has cleared) into a tree: breadth first over branch
    // heads, each walked along next[0]; neighbours tried with dx outer, dy
    // inner, both -1..1; each becomes pool[nUsed++] and its map byte is
    // cleared. A fifth neighbour of a node takes a pool node but is not
    // linked. The pool arrives zeroed and holds a node per non-zero pixel.
    static void buildPixChain(unsigned char* puchMap, int nWidth, int nHeight, PixNode* pStart, PixNode* pPool,
                              int& nUsed);

    // True when pts[nFirst..nLast] lie on a least-squares line (y over x when
    // the ends differ more in x, else x over y) with the squared residuals of
    // every run of nWindow points summing to at most fTolerance; the ends
    // then get the fitted line's values at the first and last point. False for
    // fewer than two points or ends at most one pixel apart in both directions.
    static bool IsLine(const Position* pPts, int nFirst, int nLast, float fTolerance, float& fStartX,
                       float& fStartY, float& fEndX, float& fEndY, int nWindow);

    // True when the sum of the two vectors is longer than each of them.
    static bool VectorAddLarger(float x1, float y1, float x2, float y2);

    // Cuts the chain from pNode (and its branches, each starting with the
    // points of the segment open where it leaves) into straight segments of
    // at least nMinLength points, appended to vOut. pBuf[0..nCount-1] holds
    // the positions before pNode; pBuf holds as many positions as the
    // longest path through the tree. Branches are walked with an explicit
    // stack, so the depth of the tree costs heap, not thread stack.
    static void parseLinesFromChain(std::vector<LineInfo>& vOut, Position* pBuf, int nCount, PixNode* pNode,
                                    int nMinLength, float fTolerance);

    // Straight segments of a gray image: Sobel Canny border map (radius form),
    // thinned keeping line ends, chains started from line ends, then from
    // whatever is left (loops), each cut by parseLinesFromChain.
    static std::vector<LineInfo> findLines(const unsigned char* puchSrc, int nWidth, int nHeight, int nBlurRadius,
                                           int nContrast, int nMinLength, float fTolerance);
};

} // namespace Nivo

#endif
