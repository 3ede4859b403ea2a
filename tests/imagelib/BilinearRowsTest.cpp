// The row sampler under every gray and colour warp, rotation and turned
// crop (geometry::BilinearRows) against the bilinear rule written out a
// pixel and a channel at a time: row pieces of every length up to a block,
// positions accepted and refused (gaps, edges, not a number, infinities),
// whole positions (the copy of the cell's pixel), negative fractions (the
// held blend), sources of every colour row padding, the fill and the
// keeping of refused pixels, and no byte written beyond the piece.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "BilinearRows.h"
#include "WarpTestPictures.h"

namespace geometry = Nivo::geometry;

namespace
{
using Bytes = std::vector<unsigned char>;

// The rule: accepted when 0 <= truncated s <= n - 2.
bool accepted(float s, int n)
{
    if (std::isnan(s))
        return false;
    const double t = std::trunc(static_cast<double>(s));
    return t >= 0.0 && t <= n - 2;
}

unsigned char plainSample(const Picture& src, float sx, float sy, int c)
{
    const int ix = static_cast<int>(sx);
    const int iy = static_cast<int>(sy);
    const float fx = sx - ix;
    const float fy = sy - iy;
    const float v = (1 - fx) * (1 - fy) * src.at(ix, iy, c) + fx * (1 - fy) * src.at(ix + 1, iy, c) +
                    (1 - fx) * fy * src.at(ix, iy + 1, c) + fx * fy * src.at(ix + 1, iy + 1, c);
    const int n = static_cast<int>(v);
    return static_cast<unsigned char>(n < 0 ? 0 : (n > 255 ? 255 : n));
}

void sampleWith(int channels, const Picture& src, bool bFill, const unsigned char* fill, const std::vector<float>& sx,
                const std::vector<float>& sy, unsigned char* d)
{
    const int n = static_cast<int>(sx.size());
    if (channels == 1)
    {
        geometry::BilinearRows<1> rows(src.view(), bFill, fill);
        rows.sample(sx.data(), sy.data(), n, d);
    }
    else
    {
        geometry::BilinearRows<3> rows(src.view(), bFill, fill);
        rows.sample(sx.data(), sy.data(), n, d);
    }
}

// Kinds of positions of a piece.
enum Kind
{
    MIXED,    // in and around the source: refused pixels between accepted ones
    INSIDE,   // all accepted
    WHOLE,    // whole numbers (and -0), in and around the source
    EDGES,    // the limits of acceptance and values that are no positions
    NEGATIVE, // in (-1, 0) and beyond the last cell, saturating blends
    SPAN,     // one accepted run with refused pixels on both sides
    KINDS
};

float pick(std::mt19937& gen, float lo, float hi)
{
    return std::uniform_real_distribution<float>(lo, hi)(gen);
}

void positions(Kind kind, int n, int w, int h, std::mt19937& gen, std::vector<float>& sx, std::vector<float>& sy)
{
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    const std::vector<float> edgesX = {-1.0f, std::nextafter(-1.0f, 0.0f), -0.5f, -0.0f, 0.0f, fw - 1,
                                       std::nextafter(fw - 1, 0.0f), fw - 2, fw - 1.5f, fNaN, fInf, -fInf,
                                       1.0e30f, -1.0e30f, 0.99999994f};
    const std::vector<float> edgesY = {-1.0f, std::nextafter(-1.0f, 0.0f), -0.25f, -0.0f, 0.0f, fh - 1,
                                       std::nextafter(fh - 1, 0.0f), fh - 2, fNaN, 0.5f, 1.0e9f};
    sx.resize(static_cast<size_t>(n));
    sy.resize(static_cast<size_t>(n));
    const int a = std::uniform_int_distribution<int>(0, n - 1)(gen);
    const int b = std::uniform_int_distribution<int>(a, n - 1)(gen);
    for (int k = 0; k < n; ++k)
    {
        float& x = sx[static_cast<size_t>(k)];
        float& y = sy[static_cast<size_t>(k)];
        switch (kind)
        {
        case MIXED:
            x = pick(gen, -2.0f, fw + 1);
            y = pick(gen, -2.0f, fh + 1);
            break;
        case INSIDE:
            x = pick(gen, -0.99f, fw - 1.01f);
            y = pick(gen, -0.99f, fh - 1.01f);
            break;
        case WHOLE:
            x = static_cast<float>(std::uniform_int_distribution<int>(-2, w)(gen));
            y = static_cast<float>(std::uniform_int_distribution<int>(-2, h)(gen));
            if (k % 7 == 3)
                x = -0.0f;
            break;
        case EDGES:
            x = edgesX[std::uniform_int_distribution<size_t>(0, edgesX.size() - 1)(gen)];
            y = edgesY[std::uniform_int_distribution<size_t>(0, edgesY.size() - 1)(gen)];
            break;
        case NEGATIVE:
            x = k % 2 == 0 ? pick(gen, -0.999f, 0.0f) : std::nextafter(fw - 1, 0.0f);
            y = k % 3 == 0 ? pick(gen, -0.999f, 0.0f) : pick(gen, 0.0f, fh - 1.01f);
            break;
        default: // SPAN
            x = k >= a && k <= b ? pick(gen, 0.0f, fw - 1.01f) : pick(gen, fw - 1, fw + 5);
            y = pick(gen, 0.0f, fh - 1.01f);
            break;
        }
    }
}

} // namespace

TEST(BilinearRows, PiecesEqualTheRuleAPixelAndAChannelAtATime)
{
    // Widths 2..9 give every colour row padding (0..3 bytes) and cells
    // against the source's last byte; 64 a wide row.
    const std::vector<std::pair<int, int>> sizes = {{2, 2}, {3, 2}, {2, 3}, {4, 3}, {5, 4},
                                                    {6, 5}, {7, 3}, {9, 9}, {64, 5}};
    const unsigned char fill[3] = {7, 130, 251};
    std::mt19937 gen(1234);
    int nBlock = geometry::BilinearRows<1>::BLOCK;
    for (int channels : {1, 3})
        for (const auto& size : sizes)
        {
            Picture src(size.first, size.second, channels, 0);
            for (int kind = 0; kind < KINDS; ++kind)
            {
                // Random bytes, or extremes (0 and 255 side by side) that
                // saturate blends with negative fractions.
                for (size_t i = 0; i < src.bytes.size(); ++i)
                    src.bytes[i] = kind == NEGATIVE ? ((i / 3 + i / 7) % 2 == 0 ? 0 : 255)
                                                    : static_cast<unsigned char>(gen() & 0xFF);
                for (int n = 1; n <= nBlock; ++n)
                    for (bool bFill : {false, true})
                    {
                        std::vector<float> sx, sy;
                        positions(static_cast<Kind>(kind), n, src.w, src.h, gen, sx, sy);
                        // The piece and guard bytes after it.
                        Bytes got(static_cast<size_t>(n * channels + 8));
                        for (auto& v : got)
                            v = static_cast<unsigned char>(gen() & 0xFF);
                        Bytes want = got;
                        sampleWith(channels, src, bFill, fill, sx, sy, got.data());
                        for (int k = 0; k < n; ++k)
                        {
                            const float x = sx[static_cast<size_t>(k)], y = sy[static_cast<size_t>(k)];
                            const bool bOk = accepted(x, src.w) && accepted(y, src.h);
                            for (int c = 0; c < channels; ++c)
                            {
                                unsigned char& v = want[static_cast<size_t>(k * channels + c)];
                                if (bOk)
                                    v = plainSample(src, x, y, c);
                                else if (bFill)
                                    v = fill[c];
                            }
                        }
                        ASSERT_EQ(got, want) << channels << " channel(s), source " << src.w << "x" << src.h
                                             << ", kind " << kind << ", " << n << " pixels, fill " << bFill;
                    }
            }
        }
}

TEST(BilinearRows, BlendsOfWeightsNearOneStayWithinTheByte)
{
    // Fractions just below 1 and 0 on bytes of 255: the blend without
    // negative fractions is not held and must still truncate to 255.
    for (int channels : {1, 3})
    {
        Picture src(3, 3, channels, 0);
        std::fill(src.bytes.begin(), src.bytes.end(), 255);
        const float fJust = std::nextafter(1.0f, 0.0f);
        const float fJust2 = std::nextafter(2.0f, 0.0f);
        std::vector<float> sx, sy;
        for (float x : {0.0f, fJust, 0.5f, fJust2, 1.3f})
            for (float y : {0.0f, fJust, 0.7f, fJust2})
            {
                sx.push_back(x);
                sy.push_back(y);
            }
        Bytes got(sx.size() * static_cast<size_t>(channels), 1);
        const unsigned char fill[3] = {0, 0, 0};
        sampleWith(channels, src, false, fill, sx, sy, got.data());
        EXPECT_EQ(got, Bytes(got.size(), 255)) << channels;
    }
}
