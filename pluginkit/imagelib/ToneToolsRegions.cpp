// Gray-tolerance fills, smooth areas, watershed labelling, the sharpness
// measure and the crack-point detector of ToneTools.
#include "ToneTools.h"

#include "CUDA_ToneTools.h"
#include "FlagProcess.h"
#include "ImageView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Nivo
{

namespace
{

// Integer mean of the 3 x 3 neighbourhood of (x, y), counting the pixels inside the image.
int meanAround(const ConstGrayView& img, int x, int y)
{
    int nSum = 0;
    int nCount = 0;
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, img.height - 1); ++ny)
    {
        const unsigned char* row = img.row(ny);
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, img.width - 1); ++nx)
        {
            nSum += row[nx];
            ++nCount;
        }
    }
    return nSum / nCount;
}

// Pending runs of a fill in the caller's stack of 16-bit values: a run of one
// pixel takes (x, y | 0x8000), a longer one (xl, xr, y). Every pending run
// holds pixels of its own, so the entries never need more than 2 values per
// filled pixel, the 2 x w x h of the stack.
class RunStack
{
public:
    RunStack(short* psBase, std::size_t nCapacity)
        : m_p(reinterpret_cast<std::uint16_t*>(psBase)), m_nCapacity(nCapacity)
    {
    }
    bool empty() const { return m_nTop == 0; }
    void push(int xl, int xr, int y)
    {
        if (xl == xr)
        {
            if (m_nTop + 2 > m_nCapacity)
                return;
            m_p[m_nTop++] = static_cast<std::uint16_t>(xl);
            m_p[m_nTop++] = static_cast<std::uint16_t>(y | 0x8000);
            return;
        }
        if (m_nTop + 3 > m_nCapacity)
            return;
        m_p[m_nTop++] = static_cast<std::uint16_t>(xl);
        m_p[m_nTop++] = static_cast<std::uint16_t>(xr);
        m_p[m_nTop++] = static_cast<std::uint16_t>(y);
    }
    void pop(int& xl, int& xr, int& y)
    {
        const std::uint16_t uLast = m_p[--m_nTop];
        y = uLast & 0x7FFF;
        if (uLast & 0x8000)
        {
            xl = xr = m_p[--m_nTop];
            return;
        }
        xr = m_p[--m_nTop];
        xl = m_p[--m_nTop];
    }

private:
    std::uint16_t* m_p;
    std::size_t m_nCapacity;
    std::size_t m_nTop = 0;
};

// Fill with a gray tolerance over a flag map (0 free, anything else stops the
// fill; filled pixels get 1). A free 4-neighbour n of a filled pixel p is taken
// when |g(n) - c(p)| < tolerance, c(p) being ref with FOLLOW false, else the
// gray value of p, or ref where p is the seed pixel (seedX, seedY; none: -1).
// The pixels taken are those the pixel-by-pixel fill takes in any order (each
// filled pixel tests all its neighbours once); here they are taken by runs
// along the rows. Returns the number of pixels taken (starting pixels not
// counted).
template <bool FOLLOW>
class GrayFill
{
public:
    GrayFill(short* psStack, const ConstGrayView& img, unsigned char* puchFlags, int nTolerance, int nRef, int nSeedX,
             int nSeedY)
        : m_stack(psStack, fillStackValues(img.width, img.height)), m_img(img), m_flags(puchFlags, img.width,
                                                                                          img.height),
          m_nTol(nTolerance), m_nRef(nRef), m_nSeedX(nSeedX), m_nSeedY(nSeedY)
    {
    }

    // A pixel already flagged that starts the fill: its row neighbours are
    // tested now, its vertical ones when its run is taken from the stack.
    void addStart(int x, int y)
    {
        const unsigned char* g = m_img.row(y);
        unsigned char* f = m_flags.row(y);
        const int c = compareValue(g, x, y);
        int xl = x;
        int xr = x;
        if (x > 0 && takes(g, f, x - 1, c))
            xl = extendLeft(g, f, x - 1);
        if (x + 1 < m_img.width && takes(g, f, x + 1, c))
            xr = extendRight(g, f, x + 1);
        m_nCount += xr - xl;
        m_stack.push(xl, xr, y);
    }

    int run()
    {
        int xl;
        int xr;
        int y;
        while (!m_stack.empty())
        {
            m_stack.pop(xl, xr, y);
            if (y + 1 < m_img.height)
                takeRow(xl, xr, y, y + 1);
            if (y > 0)
                takeRow(xl, xr, y, y - 1);
        }
        return m_nCount;
    }

private:
    int compareValue(const unsigned char* g, int x, int y) const
    {
        if (!FOLLOW || (x == m_nSeedX && y == m_nSeedY))
            return m_nRef;
        return g[x];
    }

    // Pixels tested a block at a time where a run or a filled stretch is long:
    // the block's tests are one plain loop that vectorises.
    static constexpr int BLOCK = 32;

    // 1 when pixel n is taken from its neighbour with value from.
    unsigned char takes(const unsigned char* g, const unsigned char* f, int n, int nFrom) const
    {
        return static_cast<unsigned char>((f[n] == 0) & (std::abs(g[n] - nFrom) < m_nTol));
    }

    // (x, y) was taken: flags it and grows the run to the left over the
    // neighbours each taken from the one before; returns the run's left end.
    int extendLeft(const unsigned char* g, unsigned char* f, int x)
    {
        f[x] = 1;
        // Short runs end within the first few pixels: those are tested one by one.
        for (int k = 0; k < 8; ++k)
        {
            if (x == 0 || !takes(g, f, x - 1, FOLLOW ? g[x] : m_nRef))
                return x;
            f[--x] = 1;
        }
        while (x >= BLOCK)
        {
            unsigned char uchAll = 1;
            for (int k = 1; k <= BLOCK; ++k)
                uchAll &= takes(g, f, x - k, FOLLOW ? g[x - k + 1] : m_nRef);
            if (uchAll == 0)
                break;
            std::memset(f + x - BLOCK, 1, BLOCK);
            x -= BLOCK;
        }
        while (x > 0 && takes(g, f, x - 1, FOLLOW ? g[x] : m_nRef))
            f[--x] = 1;
        return x;
    }
    int extendRight(const unsigned char* g, unsigned char* f, int x)
    {
        f[x] = 1;
        const int nLast = m_img.width - 1;
        for (int k = 0; k < 8; ++k)
        {
            if (x == nLast || !takes(g, f, x + 1, FOLLOW ? g[x] : m_nRef))
                return x;
            f[++x] = 1;
        }
        while (x + BLOCK <= nLast)
        {
            unsigned char uchAll = 1;
            for (int k = 1; k <= BLOCK; ++k)
                uchAll &= takes(g, f, x + k, FOLLOW ? g[x + k - 1] : m_nRef);
            if (uchAll == 0)
                break;
            std::memset(f + x + 1, 1, BLOCK);
            x += BLOCK;
        }
        while (x < nLast && takes(g, f, x + 1, FOLLOW ? g[x] : m_nRef))
            f[++x] = 1;
        return x;
    }

    // Tests row ny below or above the run xl..xr of row y.
    void takeRow(int xl, int xr, int y, int ny)
    {
        const unsigned char* gFrom = m_img.row(y);
        const unsigned char* g = m_img.row(ny);
        unsigned char* f = m_flags.row(ny);
        const int nSeedCol = (FOLLOW && y == m_nSeedY) ? m_nSeedX : -1;
        // The tests of a block of the row are formed in one plain loop (it
        // vectorises); a block where nothing is taken, such as the filled row
        // the run came from, is passed at once.
        unsigned char auchTaken[BLOCK];
        for (int i0 = xl; i0 <= xr; i0 += BLOCK)
        {
            const int m = std::min(static_cast<int>(BLOCK), xr - i0 + 1);
            unsigned char uchAny = 0;
            for (int k = 0; k < m; ++k)
                uchAny |= static_cast<unsigned char>(f[i0 + k] == 0);
            if (uchAny == 0)
                continue;
            uchAny = 0;
            for (int k = 0; k < m; ++k)
            {
                const unsigned char t = takes(g, f, i0 + k, FOLLOW ? gFrom[i0 + k] : m_nRef);
                auchTaken[k] = t;
                uchAny |= t;
            }
            if (nSeedCol >= i0 && nSeedCol < i0 + m)
            {
                auchTaken[nSeedCol - i0] = takes(g, f, nSeedCol, m_nRef);
                uchAny |= auchTaken[nSeedCol - i0];
            }
            if (uchAny == 0)
                continue;
            for (int k = 0; k < m; ++k)
            {
                const int i = i0 + k;
                // A pixel taken by a run started earlier in the block is passed.
                if (auchTaken[k] == 0 || f[i] != 0)
                    continue;
                f[i] = 1;
                const int a = (i > 0 && takes(g, f, i - 1, FOLLOW ? g[i] : m_nRef)) ? extendLeft(g, f, i - 1) : i;
                const int b = (i + 1 < m_img.width && takes(g, f, i + 1, FOLLOW ? g[i] : m_nRef))
                                  ? extendRight(g, f, i + 1)
                                  : i;
                m_nCount += b - a + 1;
                m_stack.push(a, b, ny);
                if (b >= i0 + m)
                {
                    // The next block starts after the run.
                    i0 = b + 1 - BLOCK;
                    break;
                }
                k = b - i0;
            }
        }
    }

    RunStack m_stack;
    ConstGrayView m_img;
    GrayView m_flags;
    int m_nTol;
    int m_nRef;
    int m_nSeedX;
    int m_nSeedY;
    int m_nCount = 0;
};

// Fill from one seed (flagged 1 here); returns the pixels filled, seed included.
int fillFromPoint(bool bFollow, short* psStack, const ConstGrayView& img, unsigned char* puchFlags, int x, int y,
                  int nTolerance)
{
    const int nRef = meanAround(img, x, y);
    puchFlags[static_cast<std::size_t>(y) * img.width + x] = 1;
    if (bFollow)
    {
        GrayFill<true> fill(psStack, img, puchFlags, nTolerance, nRef, x, y);
        fill.addStart(x, y);
        return 1 + fill.run();
    }
    GrayFill<false> fill(psStack, img, puchFlags, nTolerance, nRef, x, y);
    fill.addStart(x, y);
    return 1 + fill.run();
}

} // namespace

int ToneTools::floodFillByPoint(bool bFollow, short* psStack, const unsigned char* puchImg, char* pchFlags, int nWidth,
                                int nHeight, int x, int y, int nTolerance)
{
    if (psStack == nullptr || puchImg == nullptr || pchFlags == nullptr || !fillStackFits(nWidth, nHeight))
        return 0;
    const ConstGrayView img(puchImg, nWidth, nHeight);
    if (!img.inside(x, y))
        return 0;
    return fillFromPoint(bFollow, psStack, img, reinterpret_cast<unsigned char*>(pchFlags), x, y, nTolerance);
}

int ToneTools::floodFillBySeeds(short* psStack, const unsigned char* puchImg, char* pchFlags, int nWidth, int nHeight,
                                int nTolerance)
{
    if (psStack == nullptr || puchImg == nullptr || pchFlags == nullptr || !fillStackFits(nWidth, nHeight))
        return 0;
    const ConstGrayView img(puchImg, nWidth, nHeight);
    unsigned char* puchFlags = reinterpret_cast<unsigned char*>(pchFlags);
    // No pixel is a seed's special one: every pixel compares with its own value.
    GrayFill<true> fill(psStack, img, puchFlags, nTolerance, 0, -1, -1);
    // The seeds are found before any is grown, so pixels filled from one
    // seed are not taken for seeds themselves.
    const GrayView flags(puchFlags, nWidth, nHeight);
    std::vector<std::uint32_t> vSeeds;
    for (int sy = 0; sy < nHeight; ++sy)
    {
        const unsigned char* f = flags.row(sy);
        const unsigned char* p = f;
        const unsigned char* pEnd = f + nWidth;
        while ((p = static_cast<const unsigned char*>(std::memchr(p, 1, static_cast<std::size_t>(pEnd - p)))) !=
               nullptr)
        {
            vSeeds.push_back(static_cast<std::uint32_t>(sy) * static_cast<std::uint32_t>(nWidth) +
                             static_cast<std::uint32_t>(p - f));
            if (++p == pEnd)
                break;
        }
    }
    for (const std::uint32_t i : vSeeds)
        fill.addStart(static_cast<int>(i % static_cast<std::uint32_t>(nWidth)),
                      static_cast<int>(i / static_cast<std::uint32_t>(nWidth)));
    return static_cast<int>(vSeeds.size()) + fill.run();
}

int ToneTools::floodFillByBound(short* psStack, const unsigned char* puchImg, char* pchFlags, int nWidth, int nHeight,
                                int nTolerance)
{
    if (psStack == nullptr || puchImg == nullptr || pchFlags == nullptr || !fillStackFits(nWidth, nHeight))
        return 0;
    const ImageView<char> flags(pchFlags, nWidth, nHeight);
    std::memset(flags.row(0), 1, static_cast<std::size_t>(nWidth));
    std::memset(flags.row(nHeight - 1), 1, static_cast<std::size_t>(nWidth));
    for (int y = 0; y < nHeight; ++y)
    {
        flags.at(0, y) = 1;
        flags.at(nWidth - 1, y) = 1;
    }
    return floodFillBySeeds(psStack, puchImg, pchFlags, nWidth, nHeight, nTolerance);
}

void ToneTools::findFlatZone(short* psStack, unsigned char* puchDst, const unsigned char* puchSrc, int nWidth,
                             int nHeight, int nLevel, int nMinPixels)
{
    if (puchDst == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const std::size_t nPixels = static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight);
    std::memset(puchDst, 0, nPixels);
    if (psStack == nullptr || puchSrc == nullptr || !fillStackFits(nWidth, nHeight))
        return;
    const ConstGrayView src(puchSrc, nWidth, nHeight);
    const GrayView dst(puchDst, nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y)
    {
        unsigned char* d = dst.row(y);
        for (int x = 0; x < nWidth; ++x)
        {
            if (d[x] != 0)
                continue;
            const int nCount = fillFromPoint(true, psStack, src, puchDst, x, y, nLevel);
            FlagProcess::flagArea<unsigned char>(psStack, puchDst, nWidth, nHeight, x, y,
                                                 nCount >= nMinPixels ? 2 : 3, nullptr);
        }
    }
    for (std::size_t i = 0; i < nPixels; ++i)
        puchDst[i] = puchDst[i] == 2 ? 1 : 0;
}

namespace
{

// Set bits over the entries of a list, found in increasing order.
class IndexBits
{
public:
    void reset(std::size_t n)
    {
        m_v.assign((n + 63) / 64, 0);
    }
    bool test(std::size_t i) const { return (m_v[i >> 6] >> (i & 63)) & 1u; }
    void set(std::size_t i) { m_v[i >> 6] |= std::uint64_t(1) << (i & 63); }
    void clear(std::size_t i) { m_v[i >> 6] &= ~(std::uint64_t(1) << (i & 63)); }
    // The first set bit at i or later; n when there is none below n.
    std::size_t next(std::size_t i, std::size_t n) const
    {
        if (i >= n)
            return n;
        std::size_t w = i >> 6;
        std::uint64_t u = m_v[w] & (~std::uint64_t(0) << (i & 63));
        const std::size_t nWords = (n + 63) >> 6;
        while (u == 0)
        {
            if (++w >= nWords)
                return n;
            u = m_v[w];
        }
        const std::size_t r = (w << 6) + static_cast<std::size_t>(__builtin_ctzll(u));
        return r < n ? r : n;
    }

private:
    std::vector<std::uint64_t> m_v;
};

constexpr unsigned short kFirstBasin = 257;
constexpr unsigned short kLastBasin = 65535;
// A level no pixel has (levels run to 255): the mark of a region being measured.
constexpr unsigned short kMeasuring = 256;

// One watershed run over the level map.
class Watershed
{
public:
    Watershed(short* psStack, int nWidth, int nHeight, std::vector<unsigned short>& vLevel)
        : m_psStack(psStack), m_nW(nWidth), m_nH(nHeight), m_lv(vLevel)
    {
    }

    // The first 4-neighbour value above L (0 when none).
    unsigned short firstAbove(std::uint32_t p, unsigned short L) const
    {
        const int x = static_cast<int>(p % static_cast<std::uint32_t>(m_nW));
        const int y = static_cast<int>(p / static_cast<std::uint32_t>(m_nW));
        const unsigned short* v = m_lv.data() + p;
        if (y + 1 < m_nH && v[m_nW] > L)
            return v[m_nW];
        if (x > 0 && v[-1] > L)
            return v[-1];
        if (x + 1 < m_nW && v[1] > L)
            return v[1];
        if (y > 0 && v[-m_nW] > L)
            return v[-m_nW];
        return 0;
    }

    // Growth at level L over the list (row order): walks over the list in
    // which a pixel with a neighbour above L takes the first such value and
    // leaves the list, the last entry taking its place. Only the pixels that
    // have such a neighbour are visited: the others would be passed over.
    void grow(std::vector<std::uint32_t>& vList, std::size_t n, unsigned short L)
    {
        m_bits.reset(n);
        std::size_t nSet = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            m_pos[vList[i]] = static_cast<std::uint32_t>(i);
            if (firstAbove(vList[i], L) != 0)
            {
                m_bits.set(i);
                ++nSet;
            }
        }
        while (nSet > 0)
        {
            std::size_t i = m_bits.next(0, n);
            while (i < n)
            {
                const std::uint32_t p = vList[i];
                m_lv[p] = firstAbove(p, L);
                m_bits.clear(i);
                --nSet;
                const int x = static_cast<int>(p % static_cast<std::uint32_t>(m_nW));
                const int y = static_cast<int>(p / static_cast<std::uint32_t>(m_nW));
                forNeighbours4(x, y, m_nW, m_nH, [&](int nx, int ny) {
                    const std::uint32_t q = static_cast<std::uint32_t>(ny) * static_cast<std::uint32_t>(m_nW) +
                                            static_cast<std::uint32_t>(nx);
                    if (m_lv[q] != L)
                        return;
                    const std::size_t j = m_pos[q];
                    if (!m_bits.test(j))
                    {
                        m_bits.set(j);
                        ++nSet;
                    }
                });
                const std::size_t nLast = n - 1;
                if (i != nLast)
                {
                    vList[i] = vList[nLast];
                    m_pos[vList[i]] = static_cast<std::uint32_t>(i);
                    if (m_bits.test(nLast))
                    {
                        m_bits.set(i);
                        m_bits.clear(nLast);
                    }
                }
                --n;
                i = m_bits.next(i, n);
            }
        }
    }

    // Relabels the level-L region of (x, y) with value nValue; returns its size.
    int relabel(int x, int y, int nValue)
    {
        return FlagProcess::flagArea<unsigned short>(m_psStack, m_lv.data(), m_nW, m_nH, x, y, nValue, nullptr);
    }

    void reservePositions() { m_pos.resize(m_lv.size()); }

private:
    short* m_psStack;
    int m_nW;
    int m_nH;
    std::vector<unsigned short>& m_lv;
    std::vector<std::uint32_t> m_pos;
    IndexBits m_bits;
};

} // namespace

void ToneTools::doWatershed(short* psStack, const unsigned char* puchImg, unsigned short* pushLabels, int nWidth,
                            int nHeight, int nSeedGray, int nStep, int nMinArea, int nFloorGray)
{
    if (psStack == nullptr || puchImg == nullptr || pushLabels == nullptr || !fillStackFits(nWidth, nHeight))
        return;
    const std::size_t nPixels = static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight);
    std::memset(pushLabels, 0, nPixels * sizeof(unsigned short));
    const int nStepC = std::min(std::max(nStep, 1), 255);
    const int nTop = 255 / nStepC;
    const int nLowest = std::max((nStepC + nFloorGray) / nStepC, 1);

    std::vector<unsigned short> vLevel(nPixels);
    unsigned short aushLevelOf[256];
    for (int v = 0; v < 256; ++v)
        aushLevelOf[v] = static_cast<unsigned short>((v + nStepC - 1) / nStepC);
    for (std::size_t i = 0; i < nPixels; ++i)
        vLevel[i] = aushLevelOf[puchImg[i]];

    // The pixels of each level, in row order (a counting sort).
    std::vector<std::size_t> vStart(258, 0);
    for (std::size_t i = 0; i < nPixels; ++i)
        ++vStart[vLevel[i] + 1u];
    for (int L = 1; L < 258; ++L)
        vStart[L] += vStart[L - 1];
    std::vector<std::uint32_t> vByLevel(nPixels);
    {
        std::vector<std::size_t> vFill(vStart.begin(), vStart.end() - 1);
        for (std::size_t i = 0; i < nPixels; ++i)
            vByLevel[vFill[vLevel[i]]++] = static_cast<std::uint32_t>(i);
    }

    Watershed shed(psStack, nWidth, nHeight, vLevel);
    shed.reservePositions();
    std::vector<std::uint32_t> vList;  // the level's pixels, walked by the growth
    std::vector<std::uint32_t> vRows;  // the same in row order; then the pixels that went down
    std::size_t nDown = 0;
    int nLabel = kFirstBasin;
    for (int L = nTop; L >= nLowest; --L)
    {
        const unsigned short uL = static_cast<unsigned short>(L);
        // The level's own pixels and those that went down to it, merged in row order.
        const std::uint32_t* pOwn = vByLevel.data() + vStart[L];
        const std::size_t nOwn = vStart[L + 1] - vStart[L];
        const std::size_t n = nOwn + nDown;
        vList.resize(std::max(vList.size(), n));
        std::merge(pOwn, pOwn + nOwn, vRows.begin(), vRows.begin() + static_cast<std::ptrdiff_t>(nDown),
                   vList.begin());
        vRows.resize(std::max(vRows.size(), n));
        std::copy(vList.begin(), vList.begin() + static_cast<std::ptrdiff_t>(n), vRows.begin());

        shed.grow(vList, n, uL);

        const bool bSeeds = L == 1 || L * nStepC >= nSeedGray;
        for (std::size_t i = 0; i < n; ++i)
        {
            const std::uint32_t p = vRows[i];
            if (vLevel[p] != uL)
                continue;
            const int x = static_cast<int>(p % static_cast<std::uint32_t>(nWidth));
            const int y = static_cast<int>(p / static_cast<std::uint32_t>(nWidth));
            if (!bSeeds)
            {
                shed.relabel(x, y, L - 1);
                continue;
            }
            if (nLabel < kLastBasin)
            {
                if (shed.relabel(x, y, nLabel) >= nMinArea)
                    ++nLabel;
                else
                    shed.relabel(x, y, L - 1);
                continue;
            }
            // The last label is shared: the region is measured under a mark
            // of its own so that it never runs into a basin of that label.
            const int nArea = shed.relabel(x, y, kMeasuring);
            shed.relabel(x, y, nArea >= nMinArea ? kLastBasin : L - 1);
        }
        nDown = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (vLevel[vRows[i]] == L - 1)
                vRows[nDown++] = vRows[i];
    }

    // Basins numbered 1, 2, ... in the row order of their first pixels.
    std::vector<unsigned short> vNumber(65536, 0);
    unsigned short nNext = 1;
    for (std::size_t i = 0; i < nPixels; ++i)
    {
        const unsigned short v = vLevel[i];
        if (v > kMeasuring)
        {
            if (vNumber[v] == 0)
                vNumber[v] = nNext++;
            pushLabels[i] = vNumber[v];
        }
        else
        {
            pushLabels[i] = v;
        }
    }
}

float ToneTools::getClarity(unsigned char* puchImg, int nWidth, int nHeight, int nShift, int nRadius, int nMaxVariance,
                            bool bUseGpu)
{
    if (bUseGpu)
        return CUDA_getClarity(puchImg, nWidth, nHeight, nShift, nRadius, nMaxVariance);
    if (puchImg == nullptr || nWidth < 1 || nHeight < 1)
        return 0.0f;
    const int nS = std::min(std::max(nShift, 0), 30);
    const int tw = std::max(nWidth >> nS, 8);
    const int th = std::max(nHeight >> nS, 8);
    const float sx = static_cast<float>(nWidth) / static_cast<float>(tw);
    const float sy = static_cast<float>(nHeight) / static_cast<float>(th);

    // Cell j covers the columns anX0[j] .. anX1[j] - 1 (likewise rows).
    std::vector<int> vX0(static_cast<std::size_t>(tw)), vX1(static_cast<std::size_t>(tw));
    for (int j = 0; j < tw; ++j)
    {
        vX0[j] = truncToInt(static_cast<float>(j) * sx);
        vX1[j] = std::min(truncToInt(static_cast<float>(j + 1) * sx), nWidth - 1);
    }
    const std::size_t nCells = static_cast<std::size_t>(tw) * static_cast<std::size_t>(th);
    std::vector<int> vCell(nCells);
    std::vector<std::uint32_t> vColumnSum(static_cast<std::size_t>(nWidth));
    const ConstGrayView img(puchImg, nWidth, nHeight);
    for (int i = 0; i < th; ++i)
    {
        const int y0 = truncToInt(static_cast<float>(i) * sy);
        const int y1 = std::min(truncToInt(static_cast<float>(i + 1) * sy), nHeight - 1);
        std::fill(vColumnSum.begin(), vColumnSum.end(), 0u);
        for (int y = y0; y < y1; ++y)
        {
            const unsigned char* row = img.row(y);
            std::uint32_t* s = vColumnSum.data();
            for (int x = 0; x < nWidth; ++x)
                s[x] += row[x];
        }
        const long long nRows = y1 > y0 ? y1 - y0 : 0;
        for (int j = 0; j < tw; ++j)
        {
            long long nSum = 0;
            for (int x = vX0[j]; x < vX1[j]; ++x)
                nSum += vColumnSum[static_cast<std::size_t>(x)];
            const long long nCount = nRows * (vX1[j] > vX0[j] ? vX1[j] - vX0[j] : 0);
            vCell[static_cast<std::size_t>(i) * tw + j] = nCount > 0 ? static_cast<int>(nSum / nCount) : 0;
        }
    }

    // Smoothing in place. Column sums over the rows of the window (clamped)
    // follow every replacement of the centre row, so each window sees the
    // cells as they stand.
    const int r = std::max(nRadius, 0);
    const long long nWin = (2LL * r + 1) * (2LL * r + 1);
    const float fWin = static_cast<float>(nWin);
    const float fMaxVariance = static_cast<float>(nMaxVariance);
    const ImageView<int> cell(vCell.data(), tw, th);
    std::vector<long long> vS(static_cast<std::size_t>(tw)), vQ(static_cast<std::size_t>(tw));
    for (int i = 0; i < th; ++i)
    {
        int nCentreTimes = 0;
        std::fill(vS.begin(), vS.end(), 0);
        std::fill(vQ.begin(), vQ.end(), 0);
        for (int k = -r; k <= r; ++k)
        {
            const int ry = std::min(std::max(i + k, 0), th - 1);
            nCentreTimes += ry == i ? 1 : 0;
            const int* row = cell.row(ry);
            for (int x = 0; x < tw; ++x)
            {
                vS[x] += row[x];
                vQ[x] += static_cast<long long>(row[x]) * row[x];
            }
        }
        int* pRow = cell.row(i);
        for (int j = 0; j < tw; ++j)
        {
            long long nSum = 0;
            long long nSq = 0;
            for (int k = -r; k <= r; ++k)
            {
                const int cx = std::min(std::max(j + k, 0), tw - 1);
                nSum += vS[cx];
                nSq += vQ[cx];
            }
            const long long m = nSum / nWin;
            // Sum of (m - v)^2; exact in single precision below 2^24, else
            // summed as floats in the window's order.
            const long long nDev = nWin * m * m - 2 * m * nSum + nSq;
            float fSpread;
            if (nDev < (1LL << 24))
            {
                fSpread = static_cast<float>(nDev) / fWin;
            }
            else
            {
                float f = 0.0f;
                for (int ky = -r; ky <= r; ++ky)
                {
                    const int* row = cell.row(std::min(std::max(i + ky, 0), th - 1));
                    for (int kx = -r; kx <= r; ++kx)
                    {
                        const long long d = m - row[std::min(std::max(j + kx, 0), tw - 1)];
                        f += static_cast<float>(d * d);
                    }
                }
                fSpread = f / fWin;
            }
            if (fSpread < fMaxVariance)
            {
                const long long v = pRow[j];
                vS[j] += nCentreTimes * (m - v);
                vQ[j] += nCentreTimes * (m * m - v * v);
                pRow[j] = static_cast<int>(m);
            }
        }
    }

    double dSum = 0.0;
    for (int i = 2; i <= th - 3; ++i)
    {
        const int* up = cell.row(i - 1);
        const int* row = cell.row(i);
        const int* down = cell.row(i + 1);
        for (int j = 2; j <= tw - 3; ++j)
        {
            const int d = (j & 1) ? down[j] - up[j] : row[j + 1] - row[j - 1];
            dSum += static_cast<double>(d * d);
        }
    }
    const double dTerms = static_cast<double>(th - 4) * static_cast<double>(tw - 4);
    return dTerms > 0.0 ? static_cast<float>(dSum / dTerms) : 0.0f;
}

void ToneTools::findCrackPoint(const unsigned char* puchImg, unsigned char* puchMark, int nWidth, int nHeight,
                               int nHalfWidth, int nHalfLength, int nDirections, int nContrast, bool bUseGpu)
{
    if (puchImg == nullptr || puchMark == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const int L = std::max(std::min(nHalfLength, 8), 0);
    const int D = std::min(nDirections, 36);
    const int R = static_cast<int>(std::ceil(L * 1.414));
    const GrayView mark(puchMark, nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y)
    {
        unsigned char* m = mark.row(y);
        if (y < R || y >= nHeight - R)
        {
            std::memset(m, 0, static_cast<std::size_t>(nWidth));
            continue;
        }
        std::memset(m, 0, static_cast<std::size_t>(std::min(R, nWidth)));
        if (nWidth > R)
            std::memset(m + nWidth - R, 0, static_cast<std::size_t>(R));
    }

    const int nSide = 2 * R + 1;
    const int nBlock = nSide * nSide;
    char achTemplates[36 * 25 * 25] = {};
    const int anQ[3] = {-(nHalfWidth + 1), 0, nHalfWidth + 1};
    const char achLabel[3] = {2, 1, 3};
    for (int d = 0; d < D; ++d)
    {
        const float a = static_cast<float>(d) * (3.1415925f / static_cast<float>(D));
        const float s = std::sin(a);
        const float c = std::cos(a);
        char* pBlock = achTemplates + d * nBlock;
        for (int k = 0; k < 3; ++k)
        {
            const float q = static_cast<float>(anQ[k]);
            for (int t = -L; t <= L; ++t)
            {
                const float ft = static_cast<float>(t);
                const int nRow = truncToInt(c * q + s * ft);
                const int nCol = truncToInt(c * ft - s * q);
                if (nRow < -R || nRow > R || nCol < -R || nCol > R)
                    continue;
                pBlock[(nRow + R) * nSide + nCol + R] = achLabel[k];
            }
        }
    }
    if (bUseGpu)
    {
        CUDA_findCrackPoint(puchImg, puchMark, achTemplates, nWidth, nHeight, nHalfWidth, R, D, nContrast);
        return;
    }

    // Per direction the offsets of the cells of labels 1, 2 and 3.
    std::vector<std::ptrdiff_t> vOffsets;
    std::vector<int> vBegin(static_cast<std::size_t>(std::max(D, 0)) * 3 + 1, 0);
    for (int d = 0; d < D; ++d)
        for (int nLabel = 1; nLabel <= 3; ++nLabel)
        {
            const char* pBlock = achTemplates + d * nBlock;
            for (int i = 0; i < nBlock; ++i)
                if (pBlock[i] == nLabel)
                    vOffsets.push_back(static_cast<std::ptrdiff_t>(i / nSide - R) * nWidth + (i % nSide - R));
            vBegin[static_cast<std::size_t>(d) * 3 + nLabel] = static_cast<int>(vOffsets.size());
        }
    const ConstGrayView img(puchImg, nWidth, nHeight);
    for (int y = R; y < nHeight - R; ++y)
    {
        unsigned char* m = mark.row(y);
        const unsigned char* g = img.row(y);
        for (int x = R; x < nWidth - R; ++x)
        {
            if (m[x] == 0)
                continue;
            const unsigned char* p = g + x;
            bool bCrack = false;
            for (int d = 0; d < D && !bCrack; ++d)
            {
                int anMean[3];
                bool bAll = true;
                for (int k = 0; k < 3 && bAll; ++k)
                {
                    const int b0 = vBegin[static_cast<std::size_t>(d) * 3 + k];
                    const int b1 = vBegin[static_cast<std::size_t>(d) * 3 + k + 1];
                    if (b1 == b0)
                    {
                        bAll = false;
                        break;
                    }
                    int nSum = 0;
                    for (int e = b0; e < b1; ++e)
                        nSum += p[vOffsets[static_cast<std::size_t>(e)]];
                    anMean[k] = nSum / (b1 - b0);
                }
                bCrack = bAll && anMean[1] > anMean[0] + nContrast && anMean[2] > anMean[0] + nContrast;
            }
            if (!bCrack)
                m[x] = 0;
        }
    }
}

} // namespace Nivo
