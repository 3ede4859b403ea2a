// ToneTools conversions, point and histogram operations.
#include "ImageFormat.h"
#include "ToneTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

using Nivo::ToneTools;
using Bytes = std::vector<unsigned char>;

namespace
{
// Uniform levels 0..nMax, repeatable for a given seed.
Bytes randomBytes(size_t n, unsigned nSeed, int nMax = 255)
{
    std::mt19937 gen(nSeed);
    std::uniform_int_distribution<int> dist(0, nMax);
    Bytes v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(dist(gen));
    return v;
}

// Otsu threshold written straight from its rule.
int refOtsu(const Bytes& img, const unsigned char* mask)
{
    // Histogram over the masked pixels only; a null mask takes every pixel.
    long long H[256] = {};
    long long n = 0;
    for (size_t i = 0; i < img.size(); ++i)
        if (mask == nullptr || mask[i] != 0)
        {
            ++H[img[i]];
            ++n;
        }
    // With no pixel taking part, the result is 0.
    if (n == 0)
        return 0;
    int best = 0;
    float bestScore = 0.0f;
    // Only splits 1 to 254 are scored, so 0 and 255 are never returned.
    for (int t = 1; t <= 254; ++t)
    {
        float k0 = 0, s0 = 0, k1 = 0, s1 = 0;
        for (int i = 0; i <= t; ++i)
        {
            k0 += static_cast<float>(H[i]);
            s0 += static_cast<float>(i * H[i]);
        }
        for (int i = t + 1; i <= 255; ++i)
        {
            k1 += static_cast<float>(H[i]);
            s1 += static_cast<float>(i * H[i]);
        }
        // A split that leaves a class empty is skipped. If every split does, for example on a
        // one-level image, best stays 0.
        if (k0 == 0 || k1 == 0)
            continue;
        const float d = s0 / k0 - s1 / k1;
        // The score is computed in float. The strict > below keeps the first of equal scores.
        const float score = d * k0 * k1 * d;
        if (score > bestScore)
        {
            bestScore = score;
            best = t;
        }
    }
    return best;
}

// Per-label stretch written straight from its rule, with a full table of labels.
void refFitFromArea(Bytes& img, const std::vector<unsigned short>* labels, float dark, float bright)
{
    // Histograms are allocated only for labels that occur, but indexes cover all 65536 values, so
    // label 65535 is handled like any other.
    std::vector<std::vector<long long>> H(65536);
    std::vector<long long> count(65536, 0);
    for (size_t i = 0; i < img.size(); ++i)
    {
        // Without labels, every pixel counts as label 1. Label 0 is never stretched.
        const int l = labels ? (*labels)[i] : 1;
        if (l == 0)
            continue;
        if (H[l].empty())
            H[l].assign(256, 0);
        ++H[l][img[i]];
        ++count[l];
    }
    std::vector<std::vector<int>> table(65536);
    for (int l = 1; l < 65536; ++l)
    {
        if (count[l] == 0)
            continue;
        table[l].assign(256, 0);
        const std::vector<long long>& h = H[l];
        // The dark count is truncated in float and the bright count in double. For 100 pixels with
        // dark 0.05 and bright 0.02 this gives 5 and 98.
        const long long lo_count = static_cast<long long>(static_cast<float>(count[l]) * dark);
        const long long hi_count = static_cast<long long>(static_cast<double>(count[l]) * (1.0 - (double)bright));
        int mn = 0, mx = 0;
        for (int i = 0; i < 256; ++i)
            if (h[i]) { mn = i; break; }
        for (int i = 255; i >= 0; --i)
            if (h[i]) { mx = i; break; }
        int lo = mn;
        long long c = h[mn];
        // lo moves up from the lowest used level until the running count reaches the dark count.
        // If it passes the highest level, lo falls back to 0.
        while (c < lo_count)
        {
            if (++lo > mx) { lo = 0; break; }
            c += h[lo];
        }
        int hi = lo + 1;
        bool zero = false;
        if (hi > mx)
            zero = true;
        else
        {
            c += h[hi];
            // hi moves up until the running count exceeds the bright count. Passing the highest
            // level marks the label as zero.
            while (c <= hi_count)
            {
                if (++hi > mx) { zero = true; break; }
                c += h[hi];
            }
        }
        // A zero label keeps the all-zero table assigned above, so all its pixels become 0.
        if (zero)
            continue;
        for (int v = 0; v < 256; ++v)
            table[l][v] = v <= lo ? 0 : (v < hi ? (int)((float)(v - lo) / (float)(hi - lo) * 255.0f) : 255);
    }
    for (size_t i = 0; i < img.size(); ++i)
    {
        const int l = labels ? (*labels)[i] : 1;
        if (l != 0)
            img[i] = static_cast<unsigned char>(table[l][img[i]]);
    }
}
} // namespace

// Every split from 10 to 199 separates the same two classes with the same score. The first one,
// 10, is kept.
TEST(ToneToolsOtsu, HalfTenHalfTwoHundredGivesTen)
{
    Bytes img(64, 10);
    std::fill(img.begin() + 32, img.end(), 200);
    EXPECT_EQ(ToneTools::getOTSU(img.data(), 8, 8, nullptr), 10);
}

TEST(ToneToolsOtsu, NoPixelTakesPartOrOneLevelGivesZero)
{
    const Bytes img = randomBytes(100, 1);
    const Bytes mask(100, 0);
    // An all-zero mask gives 0, as does a one-level image or a width of 0.
    EXPECT_EQ(ToneTools::getOTSU(img.data(), 10, 10, mask.data()), 0);
    const Bytes flat(100, 77);
    EXPECT_EQ(ToneTools::getOTSU(flat.data(), 10, 10, nullptr), 0);
    EXPECT_EQ(ToneTools::getOTSU(img.data(), 0, 10, nullptr), 0);
}

TEST(ToneToolsOtsu, EqualsItsRuleOnRandomImagesWithAndWithoutMask)
{
    for (unsigned seed = 1; seed <= 6; ++seed)
    {
        const int w = 37 + static_cast<int>(seed) * 11;
        const int h = 23 + static_cast<int>(seed) * 7;
        // Odd seeds use levels up to 255 and even seeds up to 120, and the mask is random 0 or 1.
        Bytes img = randomBytes(static_cast<size_t>(w) * h, seed, seed % 2 ? 255 : 120);
        const Bytes mask = randomBytes(img.size(), seed + 100, 1);
        EXPECT_EQ(ToneTools::getOTSU(img.data(), w, h, nullptr), refOtsu(img, nullptr)) << seed;
        EXPECT_EQ(ToneTools::getOTSU(img.data(), w, h, mask.data()), refOtsu(img, mask.data())) << seed;
    }
}

TEST(ToneToolsConversion, MaxDetailOfOneColourIsAllZero)
{
    const int w = 7;
    const int h = 5;
    Bytes dib(Nivo::ImageFormat::DIBSize(w, h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Rows are DIBStride(w) bytes long, with 3 bytes per pixel in blue, green, red order.
            unsigned char* p = &dib[y * Nivo::ImageFormat::DIBStride(w) + 3 * x];
            p[0] = 30;
            p[1] = 140;
            p[2] = 220;
        }
    Bytes gray(w * h, 99);
    ToneTools::DIB2GrayMaxDetail(dib.data(), gray.data(), w, h);
    // A single colour carries no detail in any weighting, so every gray pixel becomes 0,
    // overwriting the 99s.
    EXPECT_EQ(gray, Bytes(w * h, 0));
}

TEST(ToneToolsConversion, MaxDetailPicksTheChannelThatCarriesTheDetail)
{
    // Only the red channel varies: all weight on red (wr = 1) gives the most detail.
    const int w = 6;
    const int h = 4;
    Bytes dib(Nivo::ImageFormat::DIBSize(w, h), 50);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib[y * Nivo::ImageFormat::DIBStride(w) + 3 * x + 2] = static_cast<unsigned char>((x + y) % 2 ? 200 : 10);
    Bytes gray(w * h, 0);
    ToneTools::DIB2GrayMaxDetail(dib.data(), gray.data(), w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(gray[y * w + x], (x + y) % 2 ? 200 : 10);
}

TEST(ToneToolsConversion, TrimGrayPacksAlignedRows)
{
    const int w = 5;
    const int h = 3;
    // For a width of 5, each aligned row here is 8 bytes, so pixel (x, y) starts at y x 8 + x.
    Bytes img(Nivo::ImageFormat::Gray8AlignedSize(w, h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img[y * 8 + x] = static_cast<unsigned char>(10 * y + x);
    // Packs the rows in place to w bytes each, from the same buffer.
    ToneTools::TrimGray(img.data(), w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(img[y * w + x], 10 * y + x);
    // A width that is a multiple of 4 is already packed.
    Bytes four = randomBytes(8, 3);
    const Bytes before = four;
    ToneTools::TrimGray(four.data(), 4, 2);
    EXPECT_EQ(four, before);
}

TEST(ToneToolsConversion, DIB2GrayIsThePackedFormatConversion)
{
    const int w = 3;
    Bytes dib(Nivo::ImageFormat::DIBSize(w, 1), 0);
    // All three channels are 100, so 0.299 + 0.587 + 0.114 = 1 weight gives the gray, truncated
    // like the expected value.
    dib[0] = 100; // blue
    dib[1] = 100; // green
    dib[2] = 100; // red
    dib[5] = 255; // red of pixel 1
    Bytes gray(3, 7);
    ToneTools::DIB2Gray(dib.data(), gray.data(), w, 1, false);
    EXPECT_EQ(gray[0], static_cast<int>(0.587 * 100 + 0.299 * 100 + 0.114 * 100));
    // Red alone at 255 gives 0.299 x 255 = 76.2, truncated to 76.
    EXPECT_EQ(gray[1], static_cast<int>(0.299 * 255));
    EXPECT_EQ(gray[2], 0);
}

TEST(ToneToolsPoint, FlipBothWays)
{
    Bytes img = {1, 2, 3, 4, 5, 6};
    // A vertical flip swaps whole rows; the horizontal flip then reverses each row.
    ToneTools::flip(img.data(), 3, 2, false);
    EXPECT_EQ(img, (Bytes{4, 5, 6, 1, 2, 3}));
    ToneTools::flip(img.data(), 3, 2, true);
    EXPECT_EQ(img, (Bytes{6, 5, 4, 3, 2, 1}));
    Bytes one = {9, 8, 7};
    ToneTools::flip(one.data(), 3, 1, false);
    EXPECT_EQ(one, (Bytes{9, 8, 7}));
    // A width of 0 leaves the buffer untouched.
    ToneTools::flip(one.data(), 0, 1, true);
    EXPECT_EQ(one, (Bytes{9, 8, 7}));
}

TEST(ToneToolsPoint, HistogramOffsetClampsMaskedPixelsWithPitch)
{
    // 3 pixels in rows of 4 bytes; the pad byte and unmasked pixels stay.
    Bytes img = {10, 200, 0, 99, 250, 5, 60, 99};
    const Bytes mask = {1, 1, 0, 0, 1, 1, 1, 0};
    // Width 3 with a pitch of 4: +300 clamps the masked pixels to 255. Pixel 2 of row 0 is
    // unmasked and keeps 0, and the pad bytes keep 99.
    ToneTools::HistogramOffset(img.data(), 3, 4, 2, 300, mask.data());
    EXPECT_EQ(img, (Bytes{255, 255, 0, 99, 255, 255, 255, 99}));
    // With a null mask, every pixel is shifted and clamps to 0, while the pads still stay 99.
    ToneTools::HistogramOffset(img.data(), 3, 4, 2, -1000, nullptr);
    EXPECT_EQ(img, (Bytes{0, 0, 0, 99, 0, 0, 0, 99}));
}

TEST(ToneToolsPoint, SubtractAndAverageBrightness)
{
    const Bytes a = {10, 200, 7, 0, 255, 0};
    const Bytes b = {20, 100, 7, 0, 0, 255};
    const Bytes mask = {1, 0, 1, 1, 1, 1};
    Bytes dst(6, 42);
    // Absolute differences for masked pixels; the unmasked pixel 1 keeps its 42.
    ToneTools::subtract(dst.data(), a.data(), b.data(), 3, 3, 2, mask.data());
    EXPECT_EQ(dst, (Bytes{10, 42, 0, 0, 255, 255}));
    ToneTools::subtract(dst.data(), a.data(), b.data(), 3, 3, 2, nullptr);
    EXPECT_EQ(dst, (Bytes{10, 100, 0, 0, 255, 255}));

    // Integer mean: (10 + 200 + 7 + 0 + 255 + 0) / 6 = 472 / 6 = 78.
    EXPECT_EQ(ToneTools::getAverageBrightness(a.data(), 3, 3, 2, nullptr), (10 + 200 + 7 + 255) / 6);
    // Width 2 with pitch 3 takes 10, 200, 0 and 255. The mask drops the 200, so (10 + 0 + 255) / 3
    // = 88.
    EXPECT_EQ(ToneTools::getAverageBrightness(a.data(), 2, 3, 2, mask.data()), (10 + 255) / 3);
    const Bytes none(6, 0);
    // No masked pixel, or a height of 0, gives 0 rather than dividing by zero.
    EXPECT_EQ(ToneTools::getAverageBrightness(a.data(), 3, 3, 2, none.data()), 0);
    EXPECT_EQ(ToneTools::getAverageBrightness(a.data(), 3, 3, 0, nullptr), 0);
}

TEST(ToneToolsHistogram, FromAreaWithNoBrightCutClearsEveryLabelAndKeepsLabelZero)
{
    Bytes img = randomBytes(64, 5);
    const Bytes before = img;
    std::vector<unsigned short> labels(64);
    for (int i = 0; i < 64; ++i)
        labels[i] = static_cast<unsigned short>(i % 3 == 0 ? 0 : (i % 3 == 1 ? 4 : 65535));
    // Bright 0 makes the bright count the whole label, which hi can never exceed. Every labelled
    // pixel therefore becomes 0, while label 0 keeps its values.
    ToneTools::fitHistogramFromArea(img.data(), 8, 8, labels.data(), 0.01f, 0.0f);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(img[i], labels[i] == 0 ? before[i] : 0) << i;
}

TEST(ToneToolsHistogram, FromAreaEqualsItsRulePerLabel)
{
    for (unsigned seed = 1; seed <= 5; ++seed)
    {
        const int w = 40;
        const int h = 30;
        Bytes img = randomBytes(static_cast<size_t>(w) * h, seed, seed % 2 ? 255 : 90);
        std::vector<unsigned short> labels(img.size());
        // Labels of quadrants, one of them the largest label value, a band of label 0.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                labels[y * w + x] = static_cast<unsigned short>(y == 10 ? 0 : (x < 20 ? 7 : 65535) + (y < 15 ? 0 : 1));
        Bytes ref = img;
        ToneTools::fitHistogramFromArea(img.data(), w, h, labels.data(), 0.05f, 0.02f);
        refFitFromArea(ref, &labels, 0.05f, 0.02f);
        EXPECT_EQ(img, ref) << seed;

        Bytes whole = randomBytes(img.size(), seed + 10);
        Bytes refWhole = whole;
        // With a null label array, the whole image is stretched as one region.
        ToneTools::fitHistogramFromArea(whole.data(), w, h, nullptr, 0.1f, 0.1f);
        refFitFromArea(refWhole, nullptr, 0.1f, 0.1f);
        EXPECT_EQ(whole, refWhole) << seed;
    }
}

TEST(ToneToolsHistogram, CorrectBrightnessLinearFlattensASlope)
{
    const int w = 60;
    const int h = 40;
    Bytes img(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img[y * w + x] = static_cast<unsigned char>(80 + x);
    const std::vector<char> mask(img.size(), 1);
    // The ramp runs 80..139 with mean 109.5. After correction it must span at most 3 levels,
    // around 109.
    ToneTools::correctBrightnessLinear(img.data(), w, h, mask.data());
    int nMin = 255;
    int nMax = 0;
    for (unsigned char v : img)
    {
        nMin = std::min<int>(nMin, v);
        nMax = std::max<int>(nMax, v);
    }
    // A ramp of 60 levels becomes nearly flat around its mean (109).
    EXPECT_LE(nMax - nMin, 3);
    EXPECT_NEAR(nMin, 109, 3);

    // Without mask pixels nothing changes.
    Bytes other = randomBytes(img.size(), 9);
    const Bytes before = other;
    const std::vector<char> none(img.size(), 0);
    // An all-zero mask and a null mask must both leave the image unchanged.
    ToneTools::correctBrightnessLinear(other.data(), w, h, none.data());
    EXPECT_EQ(other, before);
    ToneTools::correctBrightnessLinear(other.data(), w, h, nullptr);
    EXPECT_EQ(other, before);
}
