#ifndef GRAYTWINCASES_H
#define GRAYTWINCASES_H

// Pictures and comparisons shared by the gray twin tests.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MatrixMath.h"
#include "ToneTools.h"

// Inverse of a column-major matrix as the library hands it to the twins.
inline std::vector<float> inverseOf(const float* m)
{
    double q[9];
    for (int i = 0; i < 9; ++i)
    {
        q[i] = m[i];
    }
    EXPECT_TRUE(MatrixMath::InverseMatrix3(q));
    std::vector<float> f(9);
    for (int i = 0; i < 9; ++i)
    {
        f[i] = float(q[i]);
    }
    return f;
}

// The tiles of 50 x 50 destination pixels the library marks for the two-size
// warp: a border point that maps onto an accepted source position.
inline std::vector<char> tilesOf(const float* m, int dw, int dh, int sw, int sh, int& nx, int& ny)
{
    double q[9];
    for (int i = 0; i < 9; ++i)
    {
        q[i] = m[i];
    }
    MatrixMath::InverseMatrix3(q);
    nx = (dw + 49) / 50;
    ny = (dh + 49) / 50;
    std::vector<char> tiles(size_t(nx) * ny, 0);
    auto reaches = [&](int x, int y) {
        if (x >= dw || y >= dh)
        {
            return false;
        }
        const float den = float(q[2] * x + q[5] * y + q[8]);
        if (!(std::fabs(den) > 1.1920929e-7f))
        {
            return false;
        }
        const float sx = float(q[0] * x + q[3] * y + q[6]) / den;
        const float sy = float(q[1] * x + q[4] * y + q[7]) / den;
        return sx > -1.0f && sy > -1.0f && sx < float(sw - 1) && sy < float(sh - 1);
    };
    for (int ty = 0; ty < ny; ++ty)
    {
        for (int tx = 0; tx < nx; ++tx)
        {
            for (int k = 0; k < 50; ++k)
            {
                const int x0 = 50 * tx;
                const int y0 = 50 * ty;
                if (reaches(x0 + k, y0) || reaches(x0, y0 + k) || reaches(x0 + k, y0 + 49) || reaches(x0 + 49, y0 + k))
                {
                    tiles[size_t(ty) * nx + tx] = 1;
                    break;
                }
            }
        }
    }
    return tiles;
}

// Checks a two-size warp whose first tile was left unmarked (got) against
// the one with every marked tile (all): rows of stride bytes, bpp bytes a
// pixel. The first 50 x 50 tile stays 0, everything else agrees; returns the
// bytes the full warp wrote in that tile.
inline int unmarkedTileKept(const std::vector<unsigned char>& got, const std::vector<unsigned char>& all, size_t stride,
                            int dh, int bpp)
{
    int nWrittenInTile = 0;
    for (int y = 0; y < dh; ++y)
    {
        for (size_t x = 0; x < stride; ++x)
        {
            const size_t i = size_t(y) * stride + x;
            if (x < size_t(50 * bpp) && y < 50)
            {
                EXPECT_EQ(got[i], 0) << x << ", " << y;
                if (got[i] != 0)
                {
                    return -1;
                }
                nWrittenInTile += all[i] != 0;
            }
            else if (got[i] != all[i])
            {
                ADD_FAILURE() << x << ", " << y;
                return -1;
            }
        }
    }
    return nWrittenInTile;
}

// A perspective warp that moves the picture a little and tilts it.
const float kWarp[9] = {0.93f, 0.07f, 0.0004f, -0.05f, 1.04f, -0.0003f, 3.5f, -2.25f, 1.0f};

// Two correction pairs: the left half of the source onto a sheared
// quadrilateral on the left, the right half onto a narrowed one on the right.
inline void correctionPairs(std::vector<Nivo::ToneTools::Rect>& srcQuads, std::vector<Nivo::ToneTools::Rect>& dstQuads)
{
    srcQuads = {{2.0f, 3.0f, 30.0f, 2.0f, 31.0f, 40.0f, 3.0f, 41.0f}, {31.0f, 2.0f, 58.0f, 4.0f, 57.0f, 42.0f, 31.0f,
                                                                       40.0f}};
    dstQuads = {{5.0f, 1.0f, 29.0f, 6.5f, 27.0f, 38.0f, 1.5f, 44.0f}, {32.0f, 5.0f, 55.0f, 5.0f, 52.5f, 36.0f, 33.5f,
                                                                       39.0f}};
}

// Pixels of a and b (w x h, 0 where nothing was written) that differ by more
// than one level away from the edge of the covered area: a pixel next to an
// unwritten one (in either result) may differ, since the two forms can
// disagree on whether a sample falls just inside the source.
inline int farDifferences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int w, int h,
                          std::string* pWhere = nullptr)
{
    int nCount = 0;
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const size_t i = size_t(y) * w + x;
            if (std::abs(int(a[i]) - int(b[i])) <= 1)
            {
                continue;
            }
            bool bEdge = false;
            for (int dy = -1; dy <= 1 && !bEdge; ++dy)
            {
                for (int dx = -1; dx <= 1 && !bEdge; ++dx)
                {
                    const int xx = x + dx;
                    const int yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h)
                    {
                        continue;
                    }
                    const size_t j = size_t(yy) * w + xx;
                    bEdge = a[j] == 0 || b[j] == 0;
                }
            }
            if (!bEdge)
            {
                if (pWhere != nullptr && nCount == 0)
                {
                    *pWhere = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a[i]) +
                              " vs " + std::to_string(b[i]);
                }
                ++nCount;
            }
        }
    }
    return nCount;
}

// A smooth picture with texture, values 10..250 (never 0).
inline std::vector<unsigned char> grayPicture(int w, int h, unsigned int nSeed)
{
    std::vector<unsigned char> v(size_t(w) * h);
    unsigned int r = nSeed * 2654435761u + 1u;
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            r = r * 1664525u + 1013904223u;
            const double s = 130.0 + 70.0 * std::sin(x * 0.21 + y * 0.05) + 30.0 * std::cos(y * 0.17 - x * 0.03);
            v[size_t(y) * w + x] = (unsigned char)(int(s) + int((r >> 28) & 7u));
        }
    }
    return v;
}

// A ramp. Where several grid points of a correction meet one pixel, the
// forms may let different ones claim it, whose source points lie a fraction
// of a pixel apart; on a ramp that moves the sample by less than a level.
inline std::vector<unsigned char> rampPicture(int w, int h)
{
    std::vector<unsigned char> v(size_t(w) * h);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            v[size_t(y) * w + x] = (unsigned char)(10 + 2 * x + 2 * y);
        }
    }
    return v;
}

// Lines one pixel wide at the given angle (degrees), spaced gap pixels apart
// across a w x h two-valued picture (values 0 and 1).
inline std::vector<unsigned char> linesPicture(int w, int h, double degrees, int gap)
{
    std::vector<unsigned char> v(size_t(w) * h, 0);
    const double a = degrees * 3.14159265358979 / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double nReach = std::sqrt(double(w) * w + double(h) * h);
    for (double off = -nReach; off <= nReach; off += gap)
    {
        // Points of the line through the offset point along the direction,
        // walked finely; each pixel they touch is set.
        const double ox = w / 2.0 - s * off;
        const double oy = h / 2.0 + c * off;
        for (double t = -nReach; t <= nReach; t += 0.25)
        {
            const int x = int(std::floor(ox + c * t));
            const int y = int(std::floor(oy + s * t));
            if (x >= 0 && y >= 0 && x < w && y < h)
            {
                v[size_t(y) * w + x] = 1;
            }
        }
    }
    return v;
}

// Dark lines 2 pixels wide on a brighter, noisy ground, with candidate
// marks (0 or 1) on every third pixel: crack points to find.
inline std::vector<unsigned char> crackPicture(int w, int h, std::vector<unsigned char>& marks)
{
    std::vector<unsigned char> v = grayPicture(w, h, 23);
    const std::vector<unsigned char> lines = linesPicture(w, h, 35.0, 17);
    marks.assign(size_t(w) * h, 0);
    for (size_t i = 0; i < v.size(); ++i)
    {
        v[i] = (unsigned char)(lines[i] != 0 || (i > 0 && lines[i - 1] != 0) ? 40 + v[i] / 8 : 150 + v[i] / 4);
        marks[i] = (unsigned char)(i % 3 == 0 || lines[i] != 0 ? 1 : 0);
    }
    return v;
}

#endif
