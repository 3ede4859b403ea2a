// Pixel chains through a one-pixel skeleton and the straight segments cut
// from them.
#include "Shape.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "MonoProcess.h"

namespace Nivo
{

namespace {

typedef unsigned char uchar;

// The residual of one point against the fit v = a + b u, rounded to single
// precision and squared there.
inline float squaredResidual(double a, double b, double u, double v)
{
    const float r = static_cast<float>(a + b * u - v);
    return r * r;
}

// Stores the segment with its direction. atan2 gives -pi..pi, and shifting by 3.14159 and scaling
// maps that to about 0..360 degrees, which is the direction plus 180. A segment from (0,0) to
// (10,0) gets 180, one from (0,0) to (0,10) gets 270, and one running back along x gets just over
// 360.
void emitLine(std::vector<Shape::LineInfo>& vOut, float fStartX, float fStartY, float fEndX, float fEndY)
{
    Shape::LineInfo line;
    line.startX = fStartX;
    line.startY = fStartY;
    line.endX = fEndX;
    line.endY = fEndY;
    const double dAngle = std::atan2(static_cast<double>(fEndY) - fStartY, static_cast<double>(fEndX) - fStartX);
    line.angle = static_cast<float>((dAngle + 3.14159) / 3.14159 * 180);
    vOut.push_back(line);
}

// Number of non-zero 8-neighbours of an inner pixel.
inline int neighbourCount(const uchar* p, int w)
{
    return (p[-w - 1] != 0) + (p[-w] != 0) + (p[-w + 1] != 0) + (p[-1] != 0) + (p[1] != 0) + (p[w - 1] != 0) +
           (p[w] != 0) + (p[w + 1] != 0);
}

} // namespace

// Grows the chain from pStart through the 8-neighbours still set in puchMap. Each pixel found is
// cleared, so it is taken once, and it gets the pool node at nUsed. The caller must already have
// cleared pStart's own pixel, zeroed the pool's links and sized the pool for every set pixel. A
// node's first free next slot takes the neighbour: slot 0 continues the current walk, and slots 1
// to 3 start a branch that is queued in vHeads and walked after the current one.
void Shape::buildPixChain(unsigned char* puchMap, int nWidth, int nHeight, PixNode* pStart, PixNode* pPool,
                          int& nUsed)
{
    if (puchMap == nullptr || pStart == nullptr || pPool == nullptr || nWidth < 1 || nHeight < 1)
        return;
    std::vector<PixNode*> vHeads(1, pStart);
    // The loop goes by index, not by iterator, because push_back during the walk may reallocate
    // vHeads; size() is read again on each round.
    for (std::size_t nHead = 0; nHead < vHeads.size(); ++nHead)
    {
        // The walk follows slot 0. A neighbour put into next[0] while pCur is scanned is the node
        // visited next, so an unbranched run becomes one list in walk order.
        for (PixNode* pCur = vHeads[nHead]; pCur != nullptr; pCur = pCur->next[0])
        {
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = pCur->x + dx;
                if (nx < 0 || nx >= nWidth)
                    continue;
                for (int dy = -1; dy <= 1; ++dy)
                {
                    const int ny = pCur->y + dy;
                    if ((dx == 0 && dy == 0) || ny < 0 || ny >= nHeight)
                        continue;
                    uchar& uchPix = puchMap[static_cast<std::size_t>(ny) * nWidth + nx];
                    if (uchPix == 0)
                        continue;
                    uchPix = 0;
                    PixNode* pNode = &pPool[nUsed++];
                    pNode->x = nx;
                    pNode->y = ny;
                    for (int k = 0; k < 4; ++k)
                    {
                        if (pCur->next[k] == nullptr)
                        {
                            pCur->next[k] = pNode;
                            if (k > 0)
                                vHeads.push_back(pNode);
                            break;
                        }
                    }
                }
            }
        }
    }
}

bool Shape::IsLine(const Position* pPts, int nFirst, int nLast, float fTolerance, float& fStartX, float& fStartY,
                   float& fEndX, float& fEndY, int nWindow)
{
    // Needs two points whose ends lie more than one pixel apart on some axis. The fitted axis u is
    // the one with the larger extent (y on a tie), so its end values differ by at least 2. That
    // keeps dDen, which is n times the sum of squared deviations of u, from ever being zero.
    if (pPts == nullptr || nLast - nFirst + 1 < 2)
        return false;
    const int dx = std::abs(pPts[nLast].x - pPts[nFirst].x);
    const int dy = std::abs(pPts[nLast].y - pPts[nFirst].y);
    if (dx <= 1 && dy <= 1)
        return false;
    // A window below one point would take each point's residual off again.
    if (nWindow < 1)
        nWindow = 1;
    const bool bOverX = dx > dy;
    // The sums are of integers, exact in double whatever the order.
    double s1 = 0, s2 = 0, sv = 0, suv = 0;
    for (int i = nFirst; i <= nLast; ++i)
    {
        const double u = bOverX ? pPts[i].x : pPts[i].y;
        const double v = bOverX ? pPts[i].y : pPts[i].x;
        s1 += u;
        s2 += u * u;
        sv += v;
        suv += u * v;
    }
    // Least-squares fit of v = a + b u. For example, (0,0),(1,0),(2,1),(3,1) over x give s1 6, s2
    // 14, sv 2, suv 5, dDen 20, a -0.1 and b 0.4; the squared residuals are 0.01, 0.09, 0.09 and
    // 0.01.
    const double n = nLast - nFirst + 1;
    const double dDen = n * s2 - s1 * s1;
    const double a = (sv * s2 - s1 * suv) / dDen;
    const double b = (n * suv - s1 * sv) / dDen;
    double dErr = 0;
    // dErr is a moving sum over the last nWindow points: each point's squared residual is added
    // and the one nWindow back is removed. The fit fails as soon as any window sum exceeds
    // fTolerance. In the example above with nWindow 2, the sums are 0.01, 0.10, 0.18 and 0.10.
    for (int k = 0; nFirst + k <= nLast; ++k)
    {
        const Position& p = pPts[nFirst + k];
        dErr += squaredResidual(a, b, bOverX ? p.x : p.y, bOverX ? p.y : p.x);
        if (k >= nWindow)
        {
            const Position& q = pPts[nFirst + k - nWindow];
            dErr -= squaredResidual(a, b, bOverX ? q.x : q.y, bOverX ? q.y : q.x);
        }
        if (dErr > fTolerance)
            return false;
    }
    // The ends keep the first and last points' coordinates on the fitted axis and take the other
    // coordinate from the line, so the segment lies on the fit. In the example they are (0,-0.1)
    // and (3,1.1).
    if (bOverX)
    {
        fStartX = static_cast<float>(pPts[nFirst].x);
        fEndX = static_cast<float>(pPts[nLast].x);
        fStartY = static_cast<float>(a + b * fStartX);
        fEndY = static_cast<float>(a + b * fEndX);
    }
    else
    {
        fStartY = static_cast<float>(pPts[nFirst].y);
        fEndY = static_cast<float>(pPts[nLast].y);
        fStartX = static_cast<float>(a + b * fStartY);
        fEndX = static_cast<float>(a + b * fEndY);
    }
    return true;
}

// Compares squared lengths: true only when the sum is longer than each vector. (1,0) and (0,1)
// give 2 against 1 and 1, so true; (1,0) and (-1,0) give 0, so false.
bool Shape::VectorAddLarger(float x1, float y1, float x2, float y2)
{
    const float sx = x1 + x2;
    const float sy = y1 + y2;
    const float fSum = sx * sx + sy * sy;
    return fSum > x1 * x1 + y1 * y1 && fSum > x2 * x2 + y2 * y2;
}

void Shape::parseLinesFromChain(std::vector<LineInfo>& vOut, Position* pBuf, int nCount, PixNode* pNode,
                                int nMinLength, float fTolerance)
{
    if (pBuf == nullptr || pNode == nullptr)
        return;
    // One frame per chain being walked: the chain's own buffer (a branch
    // starts at its parent's segment start), its count, segment start, open
    // line and the next branch slot of the current node to visit. A branch
    // is walked to its end before its parent goes on, as a recursive walk
    // would, and the frames share the one position buffer in the same way.
    struct Frame
    {
        Position* pBase;
        int nCount;
        PixNode* pNode;
        int nStart;
        bool bOpen;
        int nSlot; // 0: the node's position not yet taken; 1..4: next branch slot
        float fSx, fSy, fEx, fEy;
    };
    // Squared in 64 bits so that a large nMinLength cannot overflow; it is compared with squared
    // end distances below.
    const long long nMin2 = static_cast<long long>(nMinLength) * nMinLength;
    std::vector<Frame> vStack;
    vStack.push_back(Frame{pBuf, nCount, pNode, 0, false, 0, 0, 0, 0, 0});
    while (!vStack.empty())
    {
        Frame& fr = vStack.back();
        // End of this chain: an open line is emitted before the frame is dropped and its parent
        // resumes.
        if (fr.pNode == nullptr)
        {
            if (fr.bOpen)
                emitLine(vOut, fr.fSx, fr.fSy, fr.fEx, fr.fEy);
            vStack.pop_back();
            continue;
        }
        // First visit of the node. Its position goes at index nCount of the frame's buffer. The
        // segment from nStart to it is tested once it spans at least nMinLength points and its
        // ends are at least nMinLength apart.
        if (fr.nSlot == 0)
        {
            Position* b = fr.pBase;
            const int c = fr.nCount;
            b[c].x = fr.pNode->x;
            b[c].y = fr.pNode->y;
            const int f = fr.nStart;
            if (c > f && c - f + 1 >= nMinLength)
            {
                const long long ddx = b[c].x - b[f].x;
                const long long ddy = b[c].y - b[f].y;
                if (ddx * ddx + ddy * ddy >= nMin2)
                {
                    float sx, sy, ex, ey;
                    // A fit extends the open line to this point. A failure after a fit emits the
                    // last good line and starts the next one at this point, which both share. A
                    // failure with nothing open moves the segment start two points on and tries
                    // again from there.
                    if (IsLine(b, f, c, fTolerance, sx, sy, ex, ey, nMinLength))
                    {
                        fr.bOpen = true;
                        fr.fSx = sx;
                        fr.fSy = sy;
                        fr.fEx = ex;
                        fr.fEy = ey;
                    }
                    else if (fr.bOpen)
                    {
                        emitLine(vOut, fr.fSx, fr.fSy, fr.fEx, fr.fEy);
                        fr.nStart = c;
                        fr.bOpen = false;
                    }
                    else
                    {
                        fr.nStart = f + 2;
                    }
                }
            }
            ++fr.nCount;
            fr.nSlot = 1;
        }
        // Slots 1 to 3 of the node are its branches. They are visited in order before slot 0
        // carries the walk on.
        if (fr.nSlot <= 3 && fr.pNode->next[fr.nSlot] != nullptr)
        {
            PixNode* pBranch = fr.pNode->next[fr.nSlot];
            ++fr.nSlot;
            // The branch's buffer begins at the parent's segment start and already holds the
            // parent's points up to this node, so a segment can run from the parent into the
            // branch. The branch writes past them, over places the parent rewrites when it
            // resumes.
            const Frame child{fr.pBase + fr.nStart, fr.nCount - fr.nStart, pBranch, 0, false, 0, 0, 0, 0, 0};
            vStack.push_back(child); // fr is not used after this
            continue;
        }
        // All branches are done: move on along slot 0, and take the next node's position on the
        // next round.
        fr.pNode = fr.pNode->next[0];
        fr.nSlot = 0;
    }
}

std::vector<Shape::LineInfo> Shape::findLines(const unsigned char* puchSrc, int nWidth, int nHeight,
                                              int nBlurRadius, int nContrast, int nMinLength, float fTolerance)
{
    std::vector<LineInfo> vOut;
    if (puchSrc == nullptr || nWidth < 1 || nHeight < 1)
        return vOut;
    const int w = nWidth;
    const int h = nHeight;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    std::vector<uchar> vMap(n);
    // The Sobel Canny border is thinned by findBone. The count of remaining pixels then sizes the
    // node pool and the position buffer, one entry per pixel.
    findBorderCanny(Sobel, puchSrc, vMap.data(), w, h, nBlurRadius, nContrast, nullptr);
    MonoProcess::findBone(vMap.data(), w, h, true, nullptr);
    std::size_t nPixels = 0;
    for (std::size_t i = 0; i < n; ++i)
        nPixels += vMap[i] != 0;
    if (nPixels == 0)
        return vOut;
    std::vector<PixNode> vPool(nPixels);
    // Zeroed so that every node's next links start null; buildPixChain fills the first null slot.
    std::memset(static_cast<void*>(vPool.data()), 0, nPixels * sizeof(PixNode));
    std::vector<Position> vPositions(nPixels);
    std::vector<PixNode*> vStarts;
    int nUsed = 0;
    uchar* puchMap = vMap.data();
    // Each chain start clears its own pixel first, so buildPixChain cannot take it again, and then
    // collects every pixel reachable from it.
    auto startChain = [&](int x, int y) {
        puchMap[static_cast<std::size_t>(y) * w + x] = 0;
        PixNode* pStart = &vPool[static_cast<std::size_t>(nUsed++)];
        pStart->x = x;
        pStart->y = y;
        buildPixChain(puchMap, w, h, pStart, vPool.data(), nUsed);
        vStarts.push_back(pStart);
    };
    // Line ends first; lone pixels are dropped.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
        {
            // Only inner pixels are tested, because neighbourCount reads all eight neighbours;
            // pixels on the outer rows are still reached through chains. A pixel with one
            // neighbour is a line end, so its chain runs from that end. Chains started here clear
            // pixels ahead of the scan, so a line's far end is not started again.
            uchar* p = puchMap + static_cast<std::size_t>(y) * w + x;
            if (*p == 0)
                continue;
            const int nNeighbours = neighbourCount(p, w);
            if (nNeighbours == 0)
                *p = 0;
            else if (nNeighbours == 1)
                startChain(x, y);
        }
    // Then loops and what else is left, until a scan finds nothing.
    for (bool bFound = true; bFound;)
    {
        bFound = false;
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x)
                if (puchMap[static_cast<std::size_t>(y) * w + x] != 0)
                {
                    // Every startChain clears at least its own start, so each scan shrinks the map
                    // and the loop ends. Pixels left after the first pass include closed loops,
                    // which have no end pixel.
                    bFound = true;
                    startChain(x, y);
                }
    }
    // Each chain is parsed from the start of the one position buffer, which holds as many entries
    // as there are skeleton pixels.
    for (PixNode* pStart : vStarts)
        parseLinesFromChain(vOut, vPositions.data(), 0, pStart, nMinLength, fTolerance);
    return vOut;
}

} // namespace Nivo
