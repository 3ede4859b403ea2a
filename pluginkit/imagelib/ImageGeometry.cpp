/*
 * Holds the bilinear resize and the block maps of the projective warps. scaleTwoLinear picks a 1-
 * or 3-channel instance of the resize. That instance walks the destination in column blocks and
 * forms each block's weights and source offsets once. Each row then either copies whole-position
 * pixels exactly or blends four gathered source values. Gathered rows are reused while consecutive
 * destination rows read the same source rows. buildTileMap marks a kTile block when a border pixel
 * maps onto an accepted source position; fullTileMap marks every block.
 */
#include "ImageGeometry.h"

namespace Nivo
{
namespace geometry
{

namespace
{
// The row works on elements (pixel x channel): element e of a block has the
// weights of its pixel and reads its own channel, so one loop covers all
// channels and the destination row is written in order.
template <int N>
void scaleTwoLinearN(const View& dst, const ConstView& src)
{
    const int dw = dst.width;
    const int dh = dst.height;
    const float fSw = static_cast<float>(src.width);
    const float fSh = static_cast<float>(src.height);
    // A source one column (row) wide pins the cell at 0 with step 0. gatherPairs then pairs that
    // pixel with itself.
    const int nLastX = src.width > 1 ? src.width - 2 : 0;
    const int nLastY = src.height > 1 ? src.height - 2 : 0;
    const std::ptrdiff_t nStepX = src.width > 1 ? N : 0;
    const std::ptrdiff_t nStepY = src.height > 1 ? src.stride : 0;

    // PIXELS is 1024 for gray and 341 for colour, so BLOCK is 1024 or 1023 elements in fixed stack
    // arrays.
    enum { PIXELS = 1024 / N, BLOCK = PIXELS * N };
    int anX[BLOCK]; // element offset in the source row of the cell's left pixel
    float afFx[BLOCK];
    float afGx[BLOCK]; // 1 - fx
    // Gathered pairs of the two source rows of the current row, kept while the rows stay.
    std::uint16_t aushPairs[BLOCK];
    float afA[BLOCK], afB[BLOCK], afC[BLOCK], afD[BLOCK];
    for (int x0 = 0; x0 < dw; x0 += PIXELS)
    {
        const int nPixels = std::min(static_cast<int>(PIXELS), dw - x0);
        const int n = nPixels * N;
        bool bWhole = true; // every fraction 0
        for (int k = 0; k < nPixels; ++k)
        {
            // Example: dw 4, sw 10, k = 1 gives fx 2.5, ix 2 and fraction 0.5.
            const float fx = static_cast<float>(x0 + k) / static_cast<float>(dw) * fSw;
            const int ix = truncToInt(fx);
            const float fFrac = fx - static_cast<float>(ix);
            for (int c = 0; c < N; ++c)
            {
                afFx[N * k + c] = fFrac;
                afGx[N * k + c] = 1.0f - fFrac;
                // A cell past nLastX is clamped to sw - 2 but keeps its fraction, as the resize
                // rule states.
                anX[N * k + c] = std::min(ix, nLastX) * N + c;
            }
            bWhole = bWhole && fFrac == 0.0f;
        }
        // A constant column step (a whole reduction factor) reads as a strided copy.
        int nStride = nPixels > 1 ? anX[N] - anX[0] : N;
        for (int k = 1; k < nPixels && nStride >= 0; ++k)
            if (anX[N * k] - anX[N * (k - 1)] != nStride)
                nStride = -1;
        const unsigned char* prRow0 = nullptr; // rows gathered into A, B (upper) and C, D (lower)
        const unsigned char* prRow1 = nullptr;
        for (int y = 0; y < dh; ++y)
        {
            const float fy = static_cast<float>(y) / static_cast<float>(dh) * fSh;
            const int iy = truncToInt(fy);
            const float fFy = fy - static_cast<float>(iy);
            const float fGy = 1.0f - fFy;
            const unsigned char* r0 = src.row(std::min(iy, nLastY));
            const unsigned char* r1 = r0 + nStepY;
            unsigned char* d = dst.row(y) + static_cast<std::ptrdiff_t>(x0) * N;
            // Only when every column fraction and this row's fraction are 0. This path leaves the
            // gathered rows untouched, so the cache stays valid.
            if (bWhole && fFy == 0.0f)
            {
                // Every weight but the first is 0: the value is s(ix, iy) exactly.
                const unsigned char* p = r0 + anX[0];
                if (N == 1 && nStride == 1)
                    std::memcpy(d, p, static_cast<size_t>(n));
                else if (N == 1 && nStride == 2)
                    for (int k = 0; k < n; ++k)
                        d[k] = p[2 * k];
                else if (N == 1 && nStride >= 0)
                    for (int k = 0; k < n; ++k)
                        d[k] = p[static_cast<std::ptrdiff_t>(k) * nStride];
                else
                    for (int k = 0; k < n; ++k)
                        d[k] = r0[anX[k]];
                continue;
            }
            // Stepping down by one source row turns the old lower row into the new upper one; it
            // is copied, not gathered again. Clearing prRow1 forces the new lower row to be
            // gathered next.
            if (r0 != prRow0)
            {
                if (r0 == prRow1)
                {
                    std::memcpy(afA, afC, sizeof(float) * static_cast<size_t>(n));
                    std::memcpy(afB, afD, sizeof(float) * static_cast<size_t>(n));
                }
                else
                    gatherPairs(r0, anX, nStepX, n, aushPairs, afA, afB);
                prRow0 = r0;
                prRow1 = nullptr;
            }
            if (r1 != prRow1)
            {
                gatherPairs(r1, anX, nStepX, n, aushPairs, afC, afD);
                prRow1 = r1;
            }
            for (int k = 0; k < n; ++k)
            {
                const float v =
                    afGx[k] * fGy * afA[k] + afFx[k] * fGy * afB[k] + afGx[k] * fFy * afC[k] + afFx[k] * fFy * afD[k];
                // The blend is truncated, not rounded.
                d[k] = static_cast<unsigned char>(static_cast<int>(v));
            }
        }
    }
}
} // namespace

// Any channel count other than 3 takes the one-channel path.
void scaleTwoLinear(const View& dst, const ConstView& src)
{
    if (dst.channels == 3)
        scaleTwoLinearN<3>(dst, src);
    else
        scaleTwoLinearN<1>(dst, src);
}

TileMap fullTileMap(int nDstWidth, int nDstHeight)
{
    TileMap map;
    // Ceiling division with at least one tile: 120 pixels give 3 tiles, 0 gives 1.
    map.nTilesX = std::max((nDstWidth + kTile - 1) / kTile, 1);
    map.nTilesY = std::max((nDstHeight + kTile - 1) / kTile, 1);
    map.achTiles.assign(static_cast<size_t>(map.nTilesX) * static_cast<size_t>(map.nTilesY), 1);
    return map;
}

TileMap buildTileMap(const double q[9], int nDstWidth, int nDstHeight, int nSrcWidth, int nSrcHeight)
{
    TileMap map;
    map.nTilesX = std::max((nDstWidth + kTile - 1) / kTile, 1);
    map.nTilesY = std::max((nDstHeight + kTile - 1) / kTile, 1);
    map.achTiles.assign(static_cast<size_t>(map.nTilesX) * static_cast<size_t>(map.nTilesY), 0);
    const BilinearRange range = BilinearRange::inner(nSrcWidth, nSrcHeight);
    // Border points beyond the destination, in a last partial tile, never count.
    auto reaches = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= nDstWidth || y >= nDstHeight)
            return false;
        float sx;
        float sy;
        return mapBack(q, x, y, sx, sy) && range.accepts(truncToInt(sx), truncToInt(sy));
    };
    for (int ty = 0; ty < map.nTilesY; ++ty)
        for (int tx = 0; tx < map.nTilesX; ++tx)
        {
            const int x0 = kTile * tx;
            const int y0 = kTile * ty;
            // Only the border points are tested, all four edges in one pass. The first hit marks
            // the block and ends its scan.
            for (int k = 0; k < kTile; ++k)
                if (reaches(x0 + k, y0) || reaches(x0, y0 + k) || reaches(x0 + k, y0 + kTile - 1) ||
                    reaches(x0 + kTile - 1, y0 + k))
                {
                    map.achTiles[static_cast<size_t>(ty) * map.nTilesX + tx] = 1;
                    break;
                }
        }
    return map;
}

} // namespace geometry
} // namespace Nivo
