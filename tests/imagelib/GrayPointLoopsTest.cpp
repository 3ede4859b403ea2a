// The gray point operations and thresholds of ToneTools and MonoProcess
// against plain per-pixel transcriptions of their rules, on random pictures
// of odd sizes, with and without masks: the vectorised row loops must give
// the same bytes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "MonoProcess.h"
#include "ToneTools.h"

namespace {

// Each byte holds one pixel. Rows are packed back to back unless a pitch is passed.
typedef std::vector<unsigned char> Bytes;

struct Size
{
    int w;
    int h;
};

// All widths are odd, so any row loop that works on even-sized blocks of pixels is left with a
// tail. The 1 x 33 case gives one-pixel rows.
const Size SIZES[] = {{1, 1}, {3, 5}, {17, 3}, {31, 7}, {65, 9}, {127, 13}, {1, 33}};

// Levels in lo..hi, so that stretches and thresholds meet narrow ranges too.
Bytes randomImage(std::mt19937& cRng, size_t n, int lo, int hi)
{
    // Both ends of the distribution are included, so lo == hi gives a picture with a single level.
    std::uniform_int_distribution<int> cLevel(lo, hi);
    Bytes v(n);
    for (auto& uch : v)
        uch = static_cast<unsigned char>(cLevel(cRng));
    return v;
}

// kind 0: none, 1: random bytes with about a third zero, 2: all zero.
Bytes randomMask(std::mt19937& cRng, size_t n, int nKind)
{
    // Kinds 0 and 2 leave every byte zero. Callers that want no mask pass a null pointer rather
    // than this vector.
    Bytes v(n, 0);
    if (nKind == 1)
        for (auto& uch : v)
            uch = cRng() % 3 == 0 ? 0 : static_cast<unsigned char>(cRng());
    return v;
}

bool inMask(const unsigned char* m, size_t i)
{
    // A null mask lets every pixel count.
    return m == nullptr || m[i] != 0;
}

// ---------------------------------------------------------------- transcriptions

void plainInverse(Bytes& img, const unsigned char* m)
{
    // Pixels outside the mask keep their level, so the expected bytes can be compared whole with
    // the output.
    for (size_t i = 0; i < img.size(); ++i)
        if (inMask(m, i))
            img[i] = static_cast<unsigned char>(255 - img[i]);
}

void plainMultiply(Bytes& img, const Bytes& m)
{
    // The mask acts only as a zero/non-zero gate. Any non-zero byte leaves the pixel unchanged
    // rather than scaling it.
    for (size_t i = 0; i < img.size(); ++i)
        if (m[i] == 0)
            img[i] = 0;
}

void plainGamma(Bytes& img, int w, int nPitch, int h, float g)
{
    // Only the first w bytes of each nPitch-long row are rewritten, so the padding bytes must come
    // out unchanged.
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            unsigned char& v = img[static_cast<size_t>(y) * nPitch + x];
            // The level is divided by 255 in float and only then raised in double. With g = 0
            // every level, including 0, gives pow(...) = 1 and so 255. With g = -1 a zero level
            // gives pow(0, -1) = +inf, which the clamp below turns into 255.
            const double d = std::pow(static_cast<double>(static_cast<float>(v) / 255.0f), static_cast<double>(g)) *
                             255.0;
            // The value is truncated, not rounded, after clamping to 0..255.
            v = static_cast<unsigned char>(d < 0 ? 0 : (d > 255 ? 255 : static_cast<int>(d)));
        }
    }
}

void plainFitHistogram(Bytes& img, float fDark, float fBright, const unsigned char* m)
{
    long long anHist[256] = {};
    long long n = 0;
    for (size_t i = 0; i < img.size(); ++i)
        if (inMask(m, i))
        {
            ++anHist[img[i]];
            ++n;
        }
    // A NaN cut would make the cast undefined, so it counts as 0 instead.
    auto trunc = [](double d) -> long long { return std::isnan(d) ? 0 : static_cast<long long>(d); };
    // The dark count is at least 1, so the low end can never fall below the darkest level present.
    // Negative cuts also end up at 1.
    long long nLoCount = trunc(static_cast<double>(static_cast<float>(n) * fDark));
    if (nLoCount < 1)
        nLoCount = 1;
    // fBright is the share of pixels above the high end: fBright 0 gives nHiCount = n. A negative
    // fBright would push the count past n, so it is capped there; fBright 1.5 makes it negative.
    long long nHiCount = trunc((1.0 - static_cast<double>(fBright)) * static_cast<double>(n));
    if (nHiCount > n)
        nHiCount = n;
    // When no pixel is in the mask the histogram is empty, and both ends stay 0.
    int nMin = 0;
    int nMax = 0;
    for (int i = 0; i < 256; ++i)
        if (anHist[i] != 0)
        {
            nMin = i;
            break;
        }
    for (int i = 255; i >= 0; --i)
        if (anHist[i] != 0)
        {
            nMax = i;
            break;
        }
    // Cumulative counts climb from the darkest level until the dark count is reached. For example,
    // with two pixels at 10 and three at 20, fDark 0 gives nLoCount 1, and the loop stops at once
    // with nLo = 10. Running past nMax resets nLo to 0.
    int nLo = nMin;
    long long c = anHist[nMin];
    while (c < nLoCount)
    {
        if (++nLo > nMax)
        {
            nLo = 0;
            break;
        }
        c += anHist[nLo];
    }
    // The high end starts one level above nLo, and its count joins the running total. For a
    // single-level picture of 77, nLo = 77 and nHi = 78 > nMax, so nHi becomes 0. Every pixel then
    // meets v <= nLo and turns black.
    int nHi = nLo + 1;
    if (nHi > nMax)
        nHi = 0;
    else
    {
        c += anHist[nHi];
        while (c < nHiCount)
        {
            if (++nHi > nMax)
            {
                nHi = 0;
                break;
            }
            c += anHist[nHi];
        }
    }
    for (size_t i = 0; i < img.size(); ++i)
    {
        if (!inMask(m, i))
            continue;
        const int v = img[i];
        // Levels at or below nLo become 0 and levels at or above nHi become 255. In between they
        // scale and truncate: with nLo 100 and nHi 140, level 120 gives 20 / 40 * 255 = 127.5,
        // which becomes 127.
        if (v <= nLo)
            img[i] = 0;
        else if (v < nHi)
            img[i] = static_cast<unsigned char>(
                static_cast<int>(static_cast<float>(v - nLo) / static_cast<float>(nHi - nLo) * 255.0f));
        else
            img[i] = 255;
    }
}

// Output bytes are 1 or 0, and bInvert flips the test through the != comparison. Mono bytes
// outside the mask keep whatever they held.
void plainAbove(const Bytes& gray, Bytes& mono, int t, bool bInvert, const unsigned char* m)
{
    for (size_t i = 0; i < gray.size(); ++i)
        if (inMask(m, i))
            mono[i] = (gray[i] > t) != bInvert ? 1 : 0;
}

void plainGray2Mono(const Bytes& gray, Bytes& mono, int lo, int hi, bool bInvert, const unsigned char* m)
{
    // The range is inclusive and compared as ints. When lo > hi no level matches, so every masked
    // pixel gets 0, or 1 when inverted.
    for (size_t i = 0; i < gray.size(); ++i)
        if (inMask(m, i))
            mono[i] = (lo <= gray[i] && gray[i] <= hi) != bInvert ? 1 : 0;
}

int plainRatio(const Bytes& gray, Bytes& mono, float fRatio, bool bInvert, const unsigned char* m)
{
    long long anHist[256] = {};
    long long n = 0;
    for (size_t i = 0; i < gray.size(); ++i)
        if (inMask(m, i))
        {
            ++anHist[gray[i]];
            ++n;
        }
    int t = 0;
    long long c = 0;
    // t is the first level whose cumulative share reaches fRatio. Take levels {0, 0, 5, 9} with
    // fRatio 0.5: at v = 0 the share is 2/4, so t = 0. fRatio 0 also stops at v = 0. A ratio above
    // 1, or an empty mask, leaves t at 0.
    for (int v = 0; n > 0 && v < 256; ++v)
    {
        c += anHist[v];
        if (static_cast<float>(c) / static_cast<float>(n) >= fRatio)
        {
            t = v;
            break;
        }
    }
    plainAbove(gray, mono, t, bInvert, m);
    return t;
}

void plainMaxDetail(const Bytes& gray, Bytes& mono, int w, int h, bool bInvert, const unsigned char* m)
{
    // Each level's score sums, over the masked pixels at that level, the differences to their
    // up-to-eight neighbours. Neighbours outside the picture are skipped, but neighbours outside
    // the mask still count.
    float afScore[256] = {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (!inMask(m, i))
                continue;
            int s = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int xx = x + dx;
                    const int yy = y + dy;
                    if ((dx != 0 || dy != 0) && xx >= 0 && xx < w && yy >= 0 && yy < h)
                        s += gray[static_cast<size_t>(yy) * w + xx] - gray[i];
                }
            afScore[gray[i]] += static_cast<float>(s);
        }
    int t = 0;
    // The strict > comparison keeps the lowest level among ties. When all scores are zero, for
    // example with an empty mask, t becomes 0.
    float fBest = -std::numeric_limits<float>::max();
    for (int v = 0; v < 256; ++v)
        if (afScore[v] > fBest)
        {
            fBest = afScore[v];
            t = v;
        }
    plainAbove(gray, mono, t, bInvert, m);
}

// ---------------------------------------------------------------- cases

TEST(GrayPointLoops, PointOperationsMatchThePlainRules)
{
    // The fixed seed makes any failure repeat with the same pictures.
    std::mt19937 cRng(3);
    for (const Size& s : SIZES)
    {
        const size_t n = static_cast<size_t>(s.w) * s.h;
        for (int nMaskKind = 0; nMaskKind < 3; ++nMaskKind)
        {
            SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << ", mask kind " << nMaskKind);
            const Bytes img = randomImage(cRng, n, 0, 255);
            // Kind 0 still builds a random mask, because multiply always needs real mask bytes.
            // The other operations get a null pointer in that case.
            const Bytes mask = randomMask(cRng, n, nMaskKind == 0 ? 1 : nMaskKind);
            const unsigned char* m = nMaskKind == 0 ? nullptr : mask.data();

            Bytes ours = img;
            Bytes theirs = img;
            Nivo::ToneTools::inverse(ours.data(), s.w, s.h, m);
            plainInverse(theirs, m);
            EXPECT_EQ(theirs, ours) << "inverse";

            ours = img;
            theirs = img;
            Nivo::ToneTools::multiply(ours.data(), mask.data(), s.w, s.h);
            plainMultiply(theirs, mask);
            EXPECT_EQ(theirs, ours) << "multiply";
        }
        // gamma with a pitch: the bytes behind each row stay.
        for (float g : {0.45f, 1.0f, 2.2f, 0.0f, -1.0f})
        {
            // The three bytes after each row are padding that gamma must leave alone.
            const int nPitch = s.w + 3;
            const Bytes img = randomImage(cRng, static_cast<size_t>(nPitch) * s.h, 0, 255);
            Bytes ours = img;
            Bytes theirs = img;
            Nivo::ToneTools::gamma(ours.data(), s.w, nPitch, s.h, g);
            plainGamma(theirs, s.w, nPitch, s.h, g);
            EXPECT_EQ(theirs, ours) << "gamma " << g << ", " << s.w << " x " << s.h;
        }
    }
}

// The table look-up row goes four bytes at a time: every width 1..70 and a
// wide one, each row followed by bytes that stay.
TEST(GrayPointLoops, GammaMatchesThePlainRuleForEveryWidth)
{
    std::mt19937 cRng(11);
    std::vector<int> vWidths;
    for (int w = 1; w <= 70; ++w)
        vWidths.push_back(w);
    // The wide row checks the long stretch of whole blocks as well as the tail.
    vWidths.push_back(2593);
    for (const int w : vWidths)
    {
        const int nPitch = w + 5;
        const int h = 3;
        const Bytes img = randomImage(cRng, static_cast<size_t>(nPitch) * h, 0, 255);
        for (float g : {0.45f, 3.0f})
        {
            Bytes ours = img;
            Bytes theirs = img;
            Nivo::ToneTools::gamma(ours.data(), w, nPitch, h, g);
            plainGamma(theirs, w, nPitch, h, g);
            EXPECT_EQ(theirs, ours) << "gamma " << g << ", width " << w;
        }
    }
}

TEST(GrayPointLoops, StretchMatchesThePlainRuleForEveryKindOfCut)
{
    std::mt19937 cRng(5);
    const float NAN_F = std::numeric_limits<float>::quiet_NaN();
    // The cuts cover zero, negative, small, equal, a pair summing past one, a cut above one, and
    // NaN on either side.
    const float CUTS[][2] = {{0.0f, 0.0f}, {-0.5f, -0.5f}, {0.01f, 0.02f}, {0.3f, 0.3f},
                             {0.9f, 0.0f}, {0.0f, 1.5f},   {NAN_F, 0.0f}, {0.0f, NAN_F}};
    for (const Size& s : SIZES)
    {
        const size_t n = static_cast<size_t>(s.w) * s.h;
        for (int nRange = 0; nRange < 3; ++nRange)
        {
            // The three level ranges are the full scale, the narrow band 100..140, and the single
            // level 77.
            const int lo = nRange == 0 ? 0 : (nRange == 1 ? 100 : 77);
            const int hi = nRange == 0 ? 255 : (nRange == 1 ? 140 : 77);
            const Bytes img = randomImage(cRng, n, lo, hi);
            for (int nMaskKind = 0; nMaskKind < 3; ++nMaskKind)
            {
                const Bytes mask = randomMask(cRng, n, nMaskKind == 0 ? 1 : nMaskKind);
                const unsigned char* m = nMaskKind == 0 ? nullptr : mask.data();
                for (const auto& afCut : CUTS)
                {
                    SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << ", levels " << lo << ".." << hi
                                                    << ", mask kind " << nMaskKind << ", cuts " << afCut[0] << " "
                                                    << afCut[1]);
                    Bytes ours = img;
                    Bytes theirs = img;
                    Nivo::ToneTools::fitHistogram(ours.data(), s.w, s.h, afCut[0], afCut[1], m);
                    plainFitHistogram(theirs, afCut[0], afCut[1], m);
                    EXPECT_EQ(theirs, ours);
                }
            }
        }
    }
}

TEST(GrayPointLoops, StretchOfEveryLevelRangeMatchesThePlainRule)
{
    // Without cuts the stretch runs from the darkest to the brightest level;
    // a picture holding every level from lo to hi (once, in an odd-sized
    // picture with a spare level lo) meets every pair of ends, both with and
    // without a mask.
    for (int lo = 0; lo < 256; ++lo)
    {
        for (int hi = lo; hi < 256; ++hi)
        {
            // The picture holds each level lo..hi once plus a repeat of lo. For lo = hi = 7 that
            // is {7, 7}.
            const int n = hi - lo + 2;
            Bytes img(static_cast<size_t>(n));
            for (int i = 0; i + 1 < n; ++i)
                img[i] = static_cast<unsigned char>(lo + i);
            img[n - 1] = static_cast<unsigned char>(lo);
            Bytes ours = img;
            Bytes theirs = img;
            Nivo::ToneTools::fitHistogram(ours.data(), n, 1, 0.0f, 0.0f, nullptr);
            plainFitHistogram(theirs, 0.0f, 0.0f, nullptr);
            // ASSERT stops at the first failing pair, since the loops visit 32,896 of them.
            ASSERT_EQ(theirs, ours) << "levels " << lo << ".." << hi;

            // An all-ones mask admits every pixel, so the result must equal the unmasked
            // expectation.
            const Bytes mask(static_cast<size_t>(n), 1);
            ours = img;
            Nivo::ToneTools::fitHistogram(ours.data(), n, 1, 0.0f, 0.0f, mask.data());
            ASSERT_EQ(theirs, ours) << "levels " << lo << ".." << hi << ", mask";
        }
    }
}

TEST(GrayPointLoops, ThresholdsMatchThePlainRules)
{
    std::mt19937 cRng(9);
    // The ranges include an empty one (200..100), ends outside 0..255, and a range entirely below
    // zero.
    const int RANGES[][2] = {{129, 255}, {0, 0}, {-5, 300}, {200, 100}, {255, 255}, {-10, -1}, {40, 41}};
    for (const Size& s : SIZES)
    {
        const size_t n = static_cast<size_t>(s.w) * s.h;
        const Bytes gray = randomImage(cRng, n, 0, 255);
        // The mono output starts from random bytes, so any write outside the mask shows up as a
        // difference.
        const Bytes before = randomImage(cRng, n, 0, 255);
        for (int nMaskKind = 0; nMaskKind < 3; ++nMaskKind)
        {
            const Bytes mask = randomMask(cRng, n, nMaskKind == 0 ? 1 : nMaskKind);
            const unsigned char* m = nMaskKind == 0 ? nullptr : mask.data();
            for (bool bInvert : {false, true})
            {
                SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << ", mask kind " << nMaskKind
                                                << ", invert " << bInvert);
                for (const auto& anRange : RANGES)
                {
                    Bytes ours = before;
                    Bytes theirs = before;
                    Nivo::MonoProcess::Gray2Mono(gray.data(), ours.data(), s.w, s.h, anRange[0], anRange[1], bInvert,
                                                 m);
                    plainGray2Mono(gray, theirs, anRange[0], anRange[1], bInvert, m);
                    EXPECT_EQ(theirs, ours) << "Gray2Mono " << anRange[0] << ".." << anRange[1];
                    // In place: each byte is read before its result is written.
                    if (m == nullptr)
                    {
                        Bytes inPlace = gray;
                        Nivo::MonoProcess::Gray2Mono(inPlace.data(), inPlace.data(), s.w, s.h, anRange[0],
                                                     anRange[1], bInvert, nullptr);
                        EXPECT_EQ(theirs, inPlace) << "Gray2Mono in place " << anRange[0] << ".." << anRange[1];
                    }
                }
                for (float fRatio : {0.0f, 0.3f, 0.5f, 1.0f, 2.0f})
                {
                    Bytes ours = before;
                    Bytes theirs = before;
                    const int t =
                        Nivo::MonoProcess::Gray2MonoRatio(gray.data(), ours.data(), s.w, s.h, fRatio, bInvert, m);
                    // The returned threshold is checked as well as the output bytes.
                    EXPECT_EQ(plainRatio(gray, theirs, fRatio, bInvert, m), t) << "ratio " << fRatio;
                    EXPECT_EQ(theirs, ours) << "Gray2MonoRatio " << fRatio;
                }
                Bytes ours = before;
                Bytes theirs = before;
                Nivo::MonoProcess::Gray2MonoMaxDetail(gray.data(), ours.data(), s.w, s.h, bInvert, m);
                plainMaxDetail(gray, theirs, s.w, s.h, bInvert, m);
                EXPECT_EQ(theirs, ours) << "Gray2MonoMaxDetail";

                // In place: the scores are complete before the first pixel is written.
                Bytes inPlace = gray;
                Nivo::MonoProcess::Gray2MonoMaxDetail(inPlace.data(), inPlace.data(), s.w, s.h, bInvert, m);
                // The expectation starts from the gray bytes, because in place the pixels outside
                // the mask keep their gray levels.
                Bytes expected = gray;
                plainMaxDetail(gray, expected, s.w, s.h, bInvert, m);
                EXPECT_EQ(expected, inPlace) << "Gray2MonoMaxDetail in place";
            }
        }
    }
}

} // namespace
