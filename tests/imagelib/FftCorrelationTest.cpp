// Cross sums by Fourier transforms against the plain sums over every
// placement: odd, prime and tiny sizes, templates as large as the picture,
// pictures and templates all 255 (the largest sums and rounding errors).
#include "FftCorrelation.h"
#include "MatchTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

using namespace MatchTestImages;
namespace fc = Nivo::fftcorrelation;

namespace
{

// Reference sums. For each placement with the template wholly inside the picture, taken top-left
// corner (x, y) row by row, it adds the template-times-picture products. Both arrays are packed
// with a row length equal to their width. The result has (w - tw + 1) x (h - th + 1) values: a 3x3
// template in a 7x5 picture gives 5 x 3 = 15 sums.
std::vector<long long> plainSums(const Bytes& img, int w, int h, const Bytes& t, int tw, int th)
{
    std::vector<long long> out;
    for (int y = 0; y + th <= h; ++y)
        for (int x = 0; x + tw <= w; ++x)
        {
            // Accumulated in long long, the output's own type, so the comparison below is exact.
            long long s = 0;
            for (int v = 0; v < th; ++v)
                for (int u = 0; u < tw; ++u)
                    s += static_cast<long long>(t[static_cast<size_t>(v) * tw + u]) *
                         img[static_cast<size_t>(y + v) * w + x + u];
            out.push_back(s);
        }
    return out;
}

} // namespace

TEST(FftCorrelation, EqualsPlainSumsOverATableOfSizes)
{
    // The table includes 1x1 sizes, templates exactly as large as the picture (13x11 in 13x11, one
    // placement), one-row (61x1) and one-column (1x67) templates, and a power-of-two size (64x32).
    struct
    {
        int w, h, tw, th;
        bool bFull; // every pixel 255, else random 0..255
    } cases[] = {
        {1, 1, 1, 1, true},     {2, 3, 1, 1, false},   {7, 5, 3, 3, false},    {13, 11, 13, 11, false},
        {13, 11, 13, 11, true}, {37, 29, 5, 17, false}, {64, 32, 32, 32, true}, {101, 53, 31, 7, false},
        {101, 53, 31, 7, true}, {127, 97, 61, 1, false}, {131, 67, 1, 67, true}, {200, 150, 33, 33, false},
        {300, 211, 64, 64, true},
    };
    for (const auto& c : cases)
    {
        const std::string where = std::to_string(c.tw) + "x" + std::to_string(c.th) + " in " + std::to_string(c.w) +
                                  "x" + std::to_string(c.h) + (c.bFull ? " all 255" : " random");
        Bytes img = randomBytes(static_cast<size_t>(c.w) * c.h, 61);
        Bytes t = randomBytes(static_cast<size_t>(c.tw) * c.th, 67);
        // The all-255 cases overwrite the random contents, so every product is 255 x 255 and each
        // sum reaches its maximum, 65025 x tw x th.
        if (c.bFull)
        {
            std::fill(img.begin(), img.end(), 255);
            std::fill(t.begin(), t.end(), 255);
        }
        std::vector<long long> got;
        // The picture's stride equals its width here. got is then refilled by the strided call
        // below and compared against the same want.
        ASSERT_TRUE(fc::crossSums(img.data(), c.w, c.h, c.w, t.data(), c.tw, c.th, got)) << where;
        const std::vector<long long> want = plainSums(img, c.w, c.h, t, c.tw, c.th);
        EXPECT_EQ(want, got) << where;
        // The same picture inside wider rows.
        const int nStride = c.w + 5;
        // Each picture row is copied to the start of an nStride-long row. The five trailing bytes
        // of every row are padding outside the picture, so the sums must not depend on them and
        // must equal want again.
        Bytes wide(static_cast<size_t>(nStride) * c.h, 77);
        for (int y = 0; y < c.h; ++y)
            std::copy(img.begin() + static_cast<std::ptrdiff_t>(y) * c.w,
                      img.begin() + static_cast<std::ptrdiff_t>(y + 1) * c.w,
                      wide.begin() + static_cast<std::ptrdiff_t>(y) * nStride);
        ASSERT_TRUE(fc::crossSums(wide.data(), c.w, c.h, nStride, t.data(), c.tw, c.th, got)) << where;
        EXPECT_EQ(want, got) << where << " stride " << nStride;
        // The cost is only checked to be positive for sizes that are accepted. For a refused size
        // it must be 0.0, as checked in the next test.
        EXPECT_GT(fc::crossSumsCost(c.w, c.h, c.tw, c.th), 0.0) << where;
    }
}

TEST(FftCorrelation, RefusesWhatItCannotSum)
{
    const Bytes img(20 * 10, 1);
    // out is preset to {42} so that any write by a refused call shows in the final check.
    std::vector<long long> out{42};
    // A template larger than the picture, empty sizes, null pictures: refused, the output untouched.
    EXPECT_FALSE(fc::crossSums(img.data(), 20, 10, 20, img.data(), 21, 5, out));
    // The template is 11 tall in a 10-tall picture.
    EXPECT_FALSE(fc::crossSums(img.data(), 20, 10, 20, img.data(), 5, 11, out));
    // The picture width is zero.
    EXPECT_FALSE(fc::crossSums(img.data(), 0, 10, 20, img.data(), 1, 1, out));
    // The picture is null.
    EXPECT_FALSE(fc::crossSums(nullptr, 20, 10, 20, img.data(), 2, 2, out));
    EXPECT_EQ(std::vector<long long>{42}, out);
    EXPECT_EQ(0.0, fc::crossSumsCost(20, 10, 21, 5));
}
