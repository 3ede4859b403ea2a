#include "ImageGeometry.h"

namespace Nivo
{
namespace geometry
{

namespace
{
template <int N>
void scaleTwoLinearN(const View& dst, const ConstView& src)
{
    const int dw = dst.width;
    const int dh = dst.height;
    const float fSw = static_cast<float>(src.width);
    const float fSh = static_cast<float>(src.height);
    const int nLastX = src.width > 1 ? src.width - 2 : 0;
    const int nLastY = src.height > 1 ? src.height - 2 : 0;
    const std::ptrdiff_t nStepX = src.width > 1 ? N : 0;
    const std::ptrdiff_t nStepY = src.height > 1 ? src.stride : 0;

    enum { BLOCK = 1024 };
    int anX[BLOCK]; // element offset of the cell's left pixel
    float afFx[BLOCK];
    float afGx[BLOCK]; // 1 - fx
    // Gathered pairs of the two source rows of the current row, kept while the rows stay.
    std::uint16_t aushPairs[BLOCK];
    float afA[N][BLOCK], afB[N][BLOCK], afC[N][BLOCK], afD[N][BLOCK];
    for (int x0 = 0; x0 < dw; x0 += BLOCK)
    {
        const int n = std::min(static_cast<int>(BLOCK), dw - x0);
        bool bWhole = true; // every fraction 0
        for (int k = 0; k < n; ++k)
        {
            const float fx = static_cast<float>(x0 + k) / static_cast<float>(dw) * fSw;
            const int ix = truncToInt(fx);
            afFx[k] = fx - static_cast<float>(ix);
            afGx[k] = 1.0f - afFx[k];
            anX[k] = std::min(ix, nLastX) * N;
            bWhole = bWhole && afFx[k] == 0.0f;
        }
        // A constant column step (a whole reduction factor) reads as a strided copy.
        int nStride = n > 1 ? anX[1] - anX[0] : N;
        for (int k = 1; k < n && nStride >= 0; ++k)
            if (anX[k] - anX[k - 1] != nStride)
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
            if (bWhole && fFy == 0.0f)
            {
                // Every weight but the first is 0: the value is s(ix, iy) exactly.
                const unsigned char* p = r0 + anX[0];
                if (N == 1 && nStride == 1)
                    std::memcpy(d, p, static_cast<size_t>(n));
                else if (N == 1 && nStride == 2)
                    for (int k = 0; k < n; ++k)
                        d[k] = p[2 * k];
                else if (nStride >= 0)
                    for (int k = 0; k < n; ++k)
                        for (int c = 0; c < N; ++c)
                            d[k * N + c] = p[static_cast<std::ptrdiff_t>(k) * nStride + c];
                else
                    for (int k = 0; k < n; ++k)
                        for (int c = 0; c < N; ++c)
                            d[k * N + c] = r0[anX[k] + c];
                continue;
            }
            if (r0 != prRow0)
            {
                if (r0 == prRow1)
                {
                    for (int c = 0; c < N; ++c)
                    {
                        std::memcpy(afA[c], afC[c], sizeof(float) * static_cast<size_t>(n));
                        std::memcpy(afB[c], afD[c], sizeof(float) * static_cast<size_t>(n));
                    }
                }
                else
                    for (int c = 0; c < N; ++c)
                        gatherPairs(r0 + c, anX, nStepX, n, aushPairs, afA[c], afB[c]);
                prRow0 = r0;
                prRow1 = nullptr;
            }
            if (r1 != prRow1)
            {
                for (int c = 0; c < N; ++c)
                    gatherPairs(r1 + c, anX, nStepX, n, aushPairs, afC[c], afD[c]);
                prRow1 = r1;
            }
            for (int c = 0; c < N; ++c)
            {
                const float* a = afA[c];
                const float* b = afB[c];
                const float* cc = afC[c];
                const float* dd = afD[c];
                if (N == 1)
                    for (int k = 0; k < n; ++k)
                    {
                        const float v = afGx[k] * fGy * a[k] + afFx[k] * fGy * b[k] + afGx[k] * fFy * cc[k] +
                                        afFx[k] * fFy * dd[k];
                        d[k] = static_cast<unsigned char>(static_cast<int>(v));
                    }
                else
                {
                    unsigned char auchV[BLOCK];
                    for (int k = 0; k < n; ++k)
                    {
                        const float v = afGx[k] * fGy * a[k] + afFx[k] * fGy * b[k] + afGx[k] * fFy * cc[k] +
                                        afFx[k] * fFy * dd[k];
                        auchV[k] = static_cast<unsigned char>(static_cast<int>(v));
                    }
                    for (int k = 0; k < n; ++k)
                        d[k * N + c] = auchV[k];
                }
            }
        }
    }
}
} // namespace

void scaleTwoLinear(const View& dst, const ConstView& src)
{
    if (dst.channels == 3)
        scaleTwoLinearN<3>(dst, src);
    else
        scaleTwoLinearN<1>(dst, src);
}

TileMap buildTileMap(const double q[9], int nDstWidth, int nDstHeight, int nSrcWidth, int nSrcHeight)
{
    TileMap map;
    map.nTilesX = std::max((nDstWidth + kTile - 1) / kTile, 1);
    map.nTilesY = std::max((nDstHeight + kTile - 1) / kTile, 1);
    map.achTiles.assign(static_cast<size_t>(map.nTilesX) * static_cast<size_t>(map.nTilesY), 0);
    const BilinearRange range = BilinearRange::inner(nSrcWidth, nSrcHeight);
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
