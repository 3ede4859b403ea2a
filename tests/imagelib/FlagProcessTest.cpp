// Region labelling: the edge cases, the fault fixtures and the fast forms
// (run fills, one fill per region) against the plain forms of
// TwoValuedReference.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "FlagProcess.h"
#include "TwoValuedReference.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Nivo::FlagProcess;

// Blobs of nValues values (1..nValues) on 0 with salt of every value.
Bytes randomLabels(int w, int h, unsigned int nSeed, int nValues)
{
    // Ten shapes are drawn over a zero picture, each with a value in 1..nValues, so later shapes
    // overwrite earlier ones. Each shape is either a disc of radius r or a rectangle reaching r
    // across and r / 2 up and down. Then about one pixel in thirty is set to a random value in
    // 0..nValues, 0 included.
    std::mt19937 rng(nSeed);
    Bytes img(static_cast<size_t>(w) * h, 0);
    for (int s = 0; s < 10; ++s)
    {
        const unsigned char v = static_cast<unsigned char>(1 + rng() % nValues);
        const int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
        // The + 1 keeps the modulus at least 1, so pictures under three pixels on a side still
        // work. For a 1x1 picture, r is always 1.
        const int r = 1 + static_cast<int>(rng() % (std::min(w, h) / 3 + 1));
        const bool bDisc = rng() % 2 == 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int dx = x - cx, dy = y - cy;
                if (bDisc ? dx * dx + dy * dy <= r * r : (std::abs(dx) <= r && std::abs(dy) <= r / 2))
                    img[y * w + x] = v;
            }
    }
    // Fewer than 30 pixels gives no salt at all, since w * h / 30 is 0.
    for (int k = 0; k < w * h / 30; ++k)
        img[rng() % img.size()] = static_cast<unsigned char>(rng() % (nValues + 1));
    return img;
}

// The work buffer holds nPerPixel zeroed shorts per pixel. The tests give 2 per pixel to flagArea
// and erode, and 3 per pixel to expand, removeArea, removeBlankArea and getAreaInfo.
std::vector<short> stackFor(int w, int h, int nPerPixel)
{
    return std::vector<short>(static_cast<size_t>(nPerPixel) * w * h, 0);
}

// A 3x3 square of 5 covers x 4..6 and y 3..5, and is filled from (5, 4) with 300. A byte image
// stores 300 as 300 mod 256 = 44. The box comes back as {largest y, smallest y, smallest x,
// largest x} = {5, 3, 4, 6}.
TEST(FlagProcess, FlagAreaCutsTheValueAndReportsTheBox)
{
    const int w = 10, h = 8;
    Bytes img(w * h, 0);
    for (int y = 3; y < 6; ++y)
        for (int x = 4; x < 7; ++x)
            img[y * w + x] = 5;
    auto stack = stackFor(w, h, 2);
    int anBox[4] = {-1, -1, -1, -1};
    EXPECT_EQ(9, FlagProcess::flagArea<unsigned char>(stack.data(), img.data(), w, h, 5, 4, 300, anBox));
    EXPECT_EQ(44, img[4 * w + 5]);
    EXPECT_EQ(5, anBox[0]);
    EXPECT_EQ(3, anBox[1]);
    EXPECT_EQ(4, anBox[2]);
    EXPECT_EQ(6, anBox[3]);
    // The seed already has the (cut) value: nothing.
    const Bytes before(img);
    int anUntouched[4] = {7, 7, 7, 7};
    // The seed now holds 44. Asking for 44 again, or for 300, which cuts to 44, fills nothing and
    // leaves the box array untouched.
    EXPECT_EQ(0, FlagProcess::flagArea<unsigned char>(stack.data(), img.data(), w, h, 5, 4, 44, anUntouched));
    EXPECT_EQ(0, FlagProcess::flagArea<unsigned char>(stack.data(), img.data(), w, h, 5, 4, 300, anUntouched));
    EXPECT_EQ(before, img);
    EXPECT_EQ(7, anUntouched[0]);
    // The background around it: 80 - 9 pixels.
    EXPECT_EQ(71, FlagProcess::flagArea<unsigned char>(stack.data(), img.data(), w, h, 0, 0, 1, nullptr));
}

// Seeds at -1 or at the width or height, in either coordinate, lie outside the picture. 100000
// also tests a far-off x.
TEST(FlagProcess, FlagAreaWithASeedOutsideOrAnImageOf32768DoesNothing)
{
    const int w = 6, h = 4;
    Bytes img(w * h, 3);
    auto stack = stackFor(w, h, 2);
    for (const auto& p : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {6, 0}, {0, 4}, {100000, 2}})
        EXPECT_EQ(0, FlagProcess::flagArea<unsigned char>(stack.data(), img.data(), w, h, p.first, p.second, 1,
                                                          nullptr));
    EXPECT_EQ(Bytes(w * h, 3), img);

    Bytes wide(32768, 3);
    // The stack is preset to 9, so any write by the refused 32768-wide calls shows in the check
    // that follows.
    std::vector<short> wideStack(2 * 32768, 9);
    EXPECT_EQ(0, FlagProcess::flagArea<unsigned char>(wideStack.data(), wide.data(), 32768, 1, 0, 0, 1, nullptr));
    EXPECT_EQ(0, FlagProcess::erode<unsigned char>(wideStack.data(), wide.data(), 32768, 1, 2, 0, nullptr));
    EXPECT_EQ(Bytes(32768, 3), wide);
    EXPECT_EQ(std::vector<short>(2 * 32768, 9), wideStack);
    // 32767 works.
    Bytes tall(32767, 3);
    std::vector<short> tallStack(2 * 32767);
    // A 1x32767 column is accepted, and a fill from (0, 5) reaches all 32767 pixels.
    EXPECT_EQ(32767, FlagProcess::flagArea<unsigned char>(tallStack.data(), tall.data(), 1, 32767, 0, 5, 1, nullptr));
}

// Six fills at random seeds with new values 0..4 run in turn on the same picture and on a copy.
// After each fill the count and the whole picture must match Ref::pixelFill, so an error in one
// fill also shows in the later ones.
template <typename T>
void expectFillsLikeThePixelFill(int w, int h, unsigned int nSeed)
{
    const Bytes src = randomLabels(w, h, nSeed, 3);
    std::vector<T> ours(src.begin(), src.end());
    std::vector<T> ref(ours);
    auto stack = stackFor(w, h, 2);
    std::mt19937 rng(nSeed);
    for (int k = 0; k < 6; ++k)
    {
        const int x = static_cast<int>(rng() % w), y = static_cast<int>(rng() % h);
        // nNew can equal the seed pixel's value, which gives a fill of 0 pixels.
        const int nNew = static_cast<int>(rng() % 5);
        int anBox[4] = {0, 0, 0, 0}, anRefBox[4] = {0, 0, 0, 0};
        const int n = FlagProcess::flagArea<T>(stack.data(), ours.data(), w, h, x, y, nNew, anBox);
        const int nRef = Ref::pixelFill<T>(ref, w, h, x, y, static_cast<T>(nNew), anRefBox);
        ASSERT_EQ(nRef, n) << w << "x" << h << " seed " << nSeed;
        // A fill of nothing leaves its box as it was, as shown in the first test, so the boxes are
        // compared only when pixels changed.
        if (n > 0)
        {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(anRefBox[i], anBox[i]);
        }
        ASSERT_EQ(ref, ours);
    }
}

TEST(FlagProcess, RunFillsEqualThePixelFill)
{
    for (unsigned int nSeed = 1; nSeed <= 20; ++nSeed)
    {
        // The width cycles through 1, 18, 35, 52 and 69, and the height through 1, 14, 27 and 40.
        // Seed 20 gives a 1x1 picture.
        const int w = 1 + static_cast<int>(nSeed % 5) * 17, h = 1 + static_cast<int>(nSeed % 4) * 13;
        expectFillsLikeThePixelFill<unsigned char>(w, h, nSeed);
        expectFillsLikeThePixelFill<unsigned short>(w, h, nSeed + 100);
        // The short-pixel version gets the width and height swapped, so tall pictures are tried as
        // well.
        expectFillsLikeThePixelFill<short>(h, w, nSeed + 200);
    }
    // The fill's own worst case: alternate columns joined at the top, in a
    // stack of exactly 2 x w x h values (the sanitizer build sees any overrun).
    for (const int w : {1, 2, 3, 4, 5, 9})
    {
        const int h = 7;
        // Row 0 is all 1, and below it only the even columns are 1. A fill from the bottom-left
        // pixel must climb column 0, cross the top row and go down every other even column. With w
        // = 9 that is five columns.
        Bytes comb(w * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                comb[y * w + x] = static_cast<unsigned char>((y == 0 || x % 2 == 0) ? 1 : 0);
        auto stack = stackFor(w, h, 2);
        Bytes ref(comb);
        EXPECT_EQ(Ref::pixelFill<unsigned char>(ref, w, h, 0, h - 1, 2),
                  FlagProcess::flagArea<unsigned char>(stack.data(), comb.data(), w, h, 0, h - 1, 2, nullptr));
        EXPECT_EQ(ref, comb);
    }
}

// A 5x5 square of 4 sits at x and y 2..6. One round removes its 16 border pixels. Two rounds also
// remove the 8 border pixels of the 3x3 square that remains, 24 in all, leaving only (4, 4).
TEST(FlagProcess, ErodeAndExpandLayers)
{
    const int w = 9, h = 9;
    Bytes square(w * h, 0);
    for (int y = 2; y < 7; ++y)
        for (int x = 2; x < 7; ++x)
            square[y * w + x] = 4;
    auto stack2 = stackFor(w, h, 2);
    Bytes once(square), twice(square);
    EXPECT_EQ(16, FlagProcess::erode<unsigned char>(stack2.data(), once.data(), w, h, 1, 0, nullptr));
    EXPECT_EQ(24, FlagProcess::erode<unsigned char>(stack2.data(), twice.data(), w, h, 2, 0, nullptr));
    Bytes centre(w * h, 0);
    centre[4 * w + 4] = 4;
    EXPECT_EQ(centre, twice);
    // 0 rounds act as one.
    Bytes zero(square);
    EXPECT_EQ(16, FlagProcess::erode<unsigned char>(stack2.data(), zero.data(), w, h, 0, 0, nullptr));

    Bytes dots(20 * 20, 0);
    dots[3 * 20 + 3] = 3;
    dots[15 * 20 + 14] = 7;
    auto stack3 = stackFor(20, 20, 3);
    // A single round with fill -1 adds the four side neighbours of each dot, 8 pixels in all. Each
    // new pixel takes the value of the dot it grew from, 3 or 7, as the loops below check.
    EXPECT_EQ(8, FlagProcess::expand<unsigned char>(stack3.data(), dots.data(), 20, 20, 1, 0, -1, nullptr));
    for (const auto& p : std::vector<std::pair<int, int>>{{3, 4}, {2, 3}, {4, 3}, {3, 2}})
        EXPECT_EQ(3, dots[p.second * 20 + p.first]);
    for (const auto& p : std::vector<std::pair<int, int>>{{14, 16}, {13, 15}, {15, 15}, {14, 14}})
        EXPECT_EQ(7, dots[p.second * 20 + p.first]);
}

// A fill value that is the background would list pixels that stay
// background: expand gives nothing then.
TEST(FlagProcess, ExpandWithTheBackgroundAsFillValueChangesNothing)
{
    const int w = 8, h = 6;
    Bytes img(w * h, 0);
    img[2 * w + 3] = 5;
    auto stack = stackFor(w, h, 3);
    const Bytes before(img);
    EXPECT_EQ(0, FlagProcess::expand<unsigned char>(stack.data(), img.data(), w, h, 4, 0, 0, nullptr));
    // 256 also changes nothing. Cut to a byte, the way 300 became 44 above, it is 0, the
    // background.
    EXPECT_EQ(0, FlagProcess::expand<unsigned char>(stack.data(), img.data(), w, h, 4, 0, 256, nullptr));
    EXPECT_EQ(before, img);
}

TEST(FlagProcess, ErodeAndExpandEqualThePlainForms)
{
    for (unsigned int nSeed = 1; nSeed <= 30; ++nSeed)
    {
        // The width cycles through 5, 16, 27, 38, 49 and 60, and the height through 4, 13, 22, 31
        // and 40. nTimes takes 0..4, and seeds 7, 14, 21 and 28 use 1 as the background.
        const int w = 5 + static_cast<int>(nSeed % 6) * 11, h = 4 + static_cast<int>(nSeed % 5) * 9;
        const Bytes src = randomLabels(w, h, nSeed, 1 + static_cast<int>(nSeed % 4));
        const int nTimes = static_cast<int>(nSeed % 5);
        const int nBackground = nSeed % 7 == 0 ? 1 : 0;
        // The last entry, w + 5, lies past the right edge, so the bounds reach beyond the picture.
        int anBounds[4] = {h - 2, 1, 2, w + 5};
        for (int* pnBounds : {static_cast<int*>(nullptr), anBounds})
        {
            // Each pair of runs gets a fresh zeroed stack and fresh copies of src, so no state
            // carries over between cases.
            auto stack2 = stackFor(w, h, 2);
            Bytes ours(src), ref(src);
            EXPECT_EQ(Ref::erode(ref, w, h, nTimes, nBackground, pnBounds),
                      FlagProcess::erode<unsigned char>(stack2.data(), ours.data(), w, h, nTimes, nBackground,
                                                        pnBounds));
            EXPECT_EQ(ref, ours) << "erode seed " << nSeed;
            // -1 makes new pixels take a neighbour's value; 9 is a fixed fill value not present in
            // the picture.
            for (const int nFill : {-1, 9})
            {
                auto stack3 = stackFor(w, h, 3);
                Bytes oursX(src), refX(src);
                EXPECT_EQ(Ref::expand(refX, w, h, nTimes, nBackground, nFill, pnBounds),
                          FlagProcess::expand<unsigned char>(stack3.data(), oursX.data(), w, h, nTimes, nBackground,
                                                             nFill, pnBounds));
                EXPECT_EQ(refX, oursX) << "expand seed " << nSeed;
            }
        }
    }
}

// Pictures for the layer passes: mono noise, labels, all set, all clear.
Bytes layerPicture(int nKind, int w, int h, unsigned int nSeed)
{
    std::mt19937 rng(nSeed);
    Bytes img(static_cast<size_t>(w) * h, 0);
    // Kind 0 is noise of 0s and 1s, kind 1 is labels 1..3 from randomLabels, kind 2 is all 1, and
    // kind 3 (default) stays all 0.
    switch (nKind)
    {
    case 0:
        for (auto& v : img)
            v = rng() % 4 != 0 ? 1 : 0;
        break;
    case 1:
        img = randomLabels(w, h, nSeed, 3);
        break;
    case 2:
        std::fill(img.begin(), img.end(), 1);
        break;
    default:
        break;
    }
    return img;
}

// Erode and expand (one fill value: the flag passes; own value: rows and
// lists) against the plain forms over every width 1..70 and a wide one, short
// and tall pictures, with and without bounds, 0..9 rounds.
TEST(FlagProcess, LayerPassesEqualThePlainFormsOverEveryWidth)
{
    std::vector<int> vWidths;
    for (int w = 1; w <= 70; ++w)
        vWidths.push_back(w);
    vWidths.push_back(300);
    for (const int w : vWidths)
    {
        for (const int h : {1, 2, 3, 6, 19})
        {
            for (int nKind = 0; nKind < 4; ++nKind)
            {
                // The seed is derived from w, h and nKind, so each failing case can be rerun
                // alone.
                const unsigned int nSeed = static_cast<unsigned int>(w * 131 + h * 7 + nKind);
                const Bytes src = layerPicture(nKind, w, h, nSeed);
                // anInside lies within the picture only once h >= 3 and w >= 4. anBeyond always
                // has entries past the edges: h + 3, -2 and -1.
                int anInside[4] = {h - 2, 1, 1, w - 3};
                int anBeyond[4] = {h + 3, -2, -1, w / 2};
                for (int* pnBounds : {static_cast<int*>(nullptr), anInside, anBeyond})
                {
                    for (const int nTimes : {0, 1, 2, 3, 4, 5, 8, 9})
                    {
                        // A background of 1 is tried only for the label pictures at three rounds,
                        // where value 1 is a real region.
                        const int nBackground = nKind == 1 && nTimes == 3 ? 1 : 0;
                        const std::string strCase = "w " + std::to_string(w) + " h " + std::to_string(h) + " kind " +
                                                    std::to_string(nKind) + " times " + std::to_string(nTimes) +
                                                    (pnBounds == nullptr ? "" : " bounds");
                        auto stack2 = stackFor(w, h, 2);
                        Bytes ours(src), ref(src);
                        EXPECT_EQ(Ref::erode(ref, w, h, nTimes, nBackground, pnBounds),
                                  FlagProcess::erode<unsigned char>(stack2.data(), ours.data(), w, h, nTimes,
                                                                    nBackground, pnBounds))
                            << "erode " << strCase;
                        EXPECT_EQ(ref, ours) << "erode " << strCase;
                        // (A fill value equal to the background gives nothing: see above.)
                        for (const int nFill : {-1, 1 + nBackground, 9})
                        {
                            auto stack3 = stackFor(w, h, 3);
                            Bytes oursX(src), refX(src);
                            EXPECT_EQ(Ref::expand(refX, w, h, nTimes, nBackground, nFill, pnBounds),
                                      FlagProcess::expand<unsigned char>(stack3.data(), oursX.data(), w, h, nTimes,
                                                                         nBackground, nFill, pnBounds))
                                << "expand " << nFill << " " << strCase;
                            EXPECT_EQ(refX, oursX) << "expand " << nFill << " " << strCase;
                        }
                    }
                }
            }
        }
    }
}

// expand with the neighbour's value: regions of one value grow as with a fill
// value; a second value, here in the last row or the first, sends the work
// back to the lists, which give each new pixel its first neighbour's value.
TEST(FlagProcess, ExpandByTheNeighboursValueWithASecondValueEqualsThePlainForm)
{
    // A 150x40 noise picture is thinned to the set pixels whose index is a multiple of 7, leaving
    // scattered dots of 1. nSecondRow -1 adds nothing. 0 and h - 1 put one pixel of value 2 in the
    // middle of the first or the last row.
    const int w = 150, h = 40;
    for (const int nSecondRow : {-1, 0, h - 1})
    {
        Bytes src = layerPicture(0, w, h, 77);
        for (auto& v : src)
            v = v != 0 && (&v - src.data()) % 7 == 0 ? 1 : 0;
        if (nSecondRow >= 0)
            src[static_cast<size_t>(nSecondRow) * w + w / 2] = 2;
        for (const int nTimes : {2, 3, 5})
        {
            auto stack3 = stackFor(w, h, 3);
            Bytes ours(src), ref(src);
            EXPECT_EQ(Ref::expand(ref, w, h, nTimes, 0, -1, nullptr),
                      FlagProcess::expand<unsigned char>(stack3.data(), ours.data(), w, h, nTimes, 0, -1, nullptr))
                << nSecondRow << " " << nTimes;
            EXPECT_EQ(ref, ours) << nSecondRow << " " << nTimes;
        }
    }
}

// A round after the first lists at most w x h / 2 pixels. Points one in 13
// on the diagonals x + 5y = 0 mod 13 leave 8 of 13 pixels at distance 2 from
// them: the second round of an erosion around such holes, and of a dilation
// from such dots, finds its list full, and the passes leave the work to the
// lists.
TEST(FlagProcess, ARoundBeyondItsListCapacityEqualsThePlainForm)
{
    const int w = 65, h = 64;
    Bytes holes(static_cast<size_t>(w) * h, 1), dots(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x + 5 * y) % 13 == 0)
            {
                holes[y * w + x] = 0;
                dots[y * w + x] = 1;
            }
    // For 65x64 the list limit is 4160 / 2 = 2080 pixels.
    const int nCapacity = w * h / 2;
    for (const int nTimes : {2, 3, 5})
    {
        auto stack2 = stackFor(w, h, 2);
        Bytes once(holes), ours(holes), ref(holes);
        // One round alone, run on its own copy and reusing the same stack, gives the count of the
        // first round. The difference from the full run is what the later rounds changed.
        const int nFirst = FlagProcess::erode<unsigned char>(stack2.data(), once.data(), w, h, 1, 0, nullptr);
        const int nOurs = FlagProcess::erode<unsigned char>(stack2.data(), ours.data(), w, h, nTimes, 0, nullptr);
        EXPECT_EQ(Ref::erode(ref, w, h, nTimes, 0, nullptr), nOurs) << nTimes;
        EXPECT_EQ(ref, ours) << nTimes;
        EXPECT_GE(nOurs - nFirst, nCapacity) << nTimes; // the second round ran full

        auto stack3 = stackFor(w, h, 3);
        Bytes onceX(dots), oursX(dots), refX(dots);
        const int nFirstX = FlagProcess::expand<unsigned char>(stack3.data(), onceX.data(), w, h, 1, 0, 1, nullptr);
        const int nOursX = FlagProcess::expand<unsigned char>(stack3.data(), oursX.data(), w, h, nTimes, 0, 1, nullptr);
        EXPECT_EQ(Ref::expand(refX, w, h, nTimes, 0, 1, nullptr), nOursX) << nTimes;
        EXPECT_EQ(refX, oursX) << nTimes;
        EXPECT_GE(nOursX - nFirstX, nCapacity) << nTimes;
    }
}

TEST(FlagProcess, KeepShapeOperationsEqualThePlainForms)
{
    // times 1: the disc of radius 0, so exactly the boundary pixels go.
    const int w = 9, h = 9;
    Bytes square(w * h, 0);
    for (int y = 2; y < 7; ++y)
        for (int x = 2; x < 7; ++x)
            square[y * w + x] = 4;
    // With fAcc 0, one round removes exactly the 16 border pixels of the 5x5 square. These
    // functions take no stack.
    EXPECT_EQ(16, FlagProcess::erodeKeepShape<unsigned char>(square.data(), w, h, 1, 0.0f, 0, nullptr));

    for (unsigned int nSeed = 1; nSeed <= 24; ++nSeed)
    {
        // The width cycles through 10, 19, 28, 37 and 46, and the height through 8, 16, 24 and 32.
        // nTimes takes 1..6.
        const int ww = 10 + static_cast<int>(nSeed % 5) * 9, hh = 8 + static_cast<int>(nSeed % 4) * 8;
        const Bytes src = randomLabels(ww, hh, nSeed * 3, 1 + static_cast<int>(nSeed % 3));
        const int nTimes = 1 + static_cast<int>(nSeed % 6);
        // fAcc takes 0, 1/3, 2/3 and 1. Bounds are used on odd seeds only.
        const float fAcc = static_cast<float>(nSeed % 4) / 3.0f;
        int anBounds[4] = {hh - 3, 2, 1, ww - 4};
        int* pnBounds = nSeed % 2 ? anBounds : nullptr;
        Bytes ours(src), ref(src);
        EXPECT_EQ(Ref::erodeKeepShape(ref, ww, hh, nTimes, fAcc, 0, pnBounds),
                  FlagProcess::erodeKeepShape<unsigned char>(ours.data(), ww, hh, nTimes, fAcc, 0, pnBounds));
        EXPECT_EQ(ref, ours) << "erodeKeepShape seed " << nSeed;
        Bytes oursX(src), refX(src);
        EXPECT_EQ(Ref::expandKeepShape(refX, ww, hh, nTimes, fAcc, 0, pnBounds),
                  FlagProcess::expandKeepShape<unsigned char>(oursX.data(), ww, hh, nTimes, fAcc, 0, pnBounds));
        EXPECT_EQ(refX, oursX) << "expandKeepShape seed " << nSeed;
    }
}

// A radius far beyond the image covers what a disc as large as the image
// does, without tables of that radius.
TEST(FlagProcess, KeepShapeWithAHugeRadius)
{
    const int w = 9, h = 7;
    Bytes img(w * h, 0);
    img[3 * w + 4] = 6;
    Bytes eroded(img), expanded(img);
    // Eroding by 2000000000 rounds removes the lone pixel, a count of 1. Expanding gives all 62
    // other pixels the value 6.
    EXPECT_EQ(1, FlagProcess::erodeKeepShape<unsigned char>(eroded.data(), w, h, 2000000000, 0.5f, 0, nullptr));
    EXPECT_EQ(Bytes(w * h, 0), eroded);
    EXPECT_EQ(w * h - 1,
              FlagProcess::expandKeepShape<unsigned char>(expanded.data(), w, h, 2000000000, 0.0f, 0, nullptr));
    EXPECT_EQ(Bytes(w * h, 6), expanded);
}

TEST(FlagProcess, FindBoneEqualsThePlainForm)
{
    for (unsigned int nSeed = 1; nSeed <= 30; ++nSeed)
    {
        const int w = 12 + static_cast<int>(nSeed % 6) * 10, h = 10 + static_cast<int>(nSeed % 5) * 8;
        const Bytes src = randomLabels(w, h, nSeed * 5, 1 + static_cast<int>(nSeed % 4));
        // Seeds 5, 10, ... 30 use 2 as the background. For those seeds the value-2 blobs are
        // treated as empty space.
        const int nBackground = nSeed % 5 == 0 ? 2 : 0;
        int anBounds[4] = {h - 2, 1, 3, w - 1};
        // Every combination of keeping the ends or not, with and without bounds, is compared
        // against Ref::labelFindBone on a fresh copy.
        for (const bool bKeepEnds : {true, false})
            for (int* pnBounds : {static_cast<int*>(nullptr), anBounds})
            {
                Bytes ours(src), ref(src);
                EXPECT_EQ(Ref::labelFindBone(ref, w, h, bKeepEnds, nBackground, pnBounds),
                          FlagProcess::findBone<unsigned char>(ours.data(), w, h, bKeepEnds, nBackground, pnBounds));
                EXPECT_EQ(ref, ours) << "seed " << nSeed << " keepEnds " << bKeepEnds;
            }
    }
}

// More regions than 16-bit labels could number: single pixels, a bar (region
// 256 in row order) and, 65279 regions later, a blob touching the bar, where
// labels counted in 16 bits from 256 would have come round to the bar's. Each
// keeps a label of its own, so the blob is thinned on its own.
TEST(FlagProcess, FindBoneGivesEveryRegionItsOwnLabel)
{
    const int w = 520, h = 540;
    Bytes img(static_cast<size_t>(w) * h, 0);
    // Dots stand at every even x and y below 512, 256 per row over 256 rows, less x = 508 and 510
    // in row 510. That gives 65534 dots, and dropping those two puts the blob exactly 65279
    // regions after the bar.
    for (int y = 0; y < 512; y += 2)
        for (int x = 0; x < 512; x += 2)
            if (y != 510 || x < 508)
                img[y * w + x] = 1;
    // The bar (first region of value 2 in row order: region 1 after the first dot)...
    for (int y = 0; y < h; ++y)
        img[y * w + 515] = img[y * w + 516] = 2;
    // ...and a blob touching it far down.
    for (int y = 520; y < 530; ++y)
        for (int x = 505; x < 515; ++x)
            img[y * w + x] = 3;
    Bytes ref(img);
    const int n = FlagProcess::findBone<unsigned char>(img.data(), w, h, true, 0, nullptr);
    EXPECT_EQ(Ref::labelFindBone(ref, w, h, true, 0, nullptr), n);
    EXPECT_EQ(ref, img);
    // The blob keeps a skeleton of its own.
    int nBlob = 0;
    // This counts the blob pixels still holding 3 after thinning. A blob that lost every pixel
    // would show that it was thinned together with the bar.
    for (int y = 520; y < 530; ++y)
        for (int x = 505; x < 515; ++x)
            nBlob += img[y * w + x] == 3;
    EXPECT_GT(nBlob, 0);
}

TEST(FlagProcess, RemoveAreaAndRemoveBlankArea)
{
    const int w = 10, h = 6;
    // A 2-pixel region of 1 touching a 6-pixel region of 2; a 3-pixel hole in the 2s.
    Bytes img = {
        1, 1, 2, 2, 2, 0, 0, 0, 0, 0, //
        0, 0, 2, 2, 2, 0, 5, 5, 5, 5, //
        0, 0, 0, 0, 0, 0, 5, 0, 0, 5, //
        0, 0, 0, 0, 0, 0, 5, 5, 0, 5, //
        0, 0, 0, 0, 0, 0, 5, 5, 5, 5, //
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    auto stack = stackFor(w, h, 3);
    Bytes removed(img);
    // Regions of 1..6 pixels are removed: the 2-pixel run of 1s and the 6-pixel block of 2s. The 6
    // shows the upper limit is inclusive. The ring of 5s has 13 pixels and stays, and the zero
    // background is not treated as a region.
    FlagProcess::removeArea<unsigned char>(stack.data(), removed.data(), w, h, 1, 6);
    Bytes expected(img);
    for (int i : {0, 1, 2, 3, 4, 12, 13, 14})
        expected[i] = 0;
    EXPECT_EQ(expected, removed);

    Bytes filled(img);
    // Zero areas of 1..3 pixels get 9. The hole at indices 27, 28 and 38 is closed off by 5s on
    // all sides and diagonals, so it is a 3-pixel area. The outer zeros are far larger and stay.
    FlagProcess::removeBlankArea<unsigned char>(stack.data(), filled.data(), w, h, 1, 3, 9);
    Bytes expectedFilled(img);
    for (int i : {27, 28, 38})
        expectedFilled[i] = 9;
    EXPECT_EQ(expectedFilled, filled);
    // With value 0 nothing changes.
    Bytes same(img);
    FlagProcess::removeBlankArea<unsigned char>(stack.data(), same.data(), w, h, 1, 100, 0);
    EXPECT_EQ(img, same);
}

TEST(FlagProcess, GetAreaInfoOrderAndCentre)
{
    const int w = 30, h = 30;
    Bytes img(w * h, 0);
    auto put = [&](int x, int y) { img[y * w + x] = 200; };
    // 5 pixels at the top, 9 in the middle, 5 at the bottom.
    for (int x = 2; x < 7; ++x)
        put(x, 1);
    for (int y = 10; y < 13; ++y)
        for (int x = 10; x < 13; ++x)
            put(x, y);
    for (int y = 25; y < 30; ++y)
        put(4, y);
    auto stack = stackFor(w, h, 3);
    // The picture's value, 200, lies within the last pair of bounds (100..255). The size bounds
    // 1..100 keep all three regions. With false, the larger region comes first, and the two
    // 5-pixel regions keep row order (y 1, then y 25).
    const auto v = FlagProcess::getAreaInfo<unsigned char>(stack.data(), img.data(), w, h, 1, 100, 100, 255, false);
    ASSERT_EQ(3u, v.size());
    EXPECT_EQ(9, v[0].nArea);
    EXPECT_EQ(5, v[1].nArea);
    EXPECT_EQ(1, v[1].nMinY);
    EXPECT_EQ(5, v[2].nArea);
    EXPECT_EQ(25, v[2].nMinY);
    // With true, the order runs from smallest to largest. The tie between the two 5-pixel regions
    // is again resolved in row order.
    const auto up = FlagProcess::getAreaInfo<unsigned char>(stack.data(), img.data(), w, h, 1, 100, 100, 255, true);
    ASSERT_EQ(3u, up.size());
    EXPECT_EQ(1, up[0].nMinY);
    EXPECT_EQ(25, up[1].nMinY);
    EXPECT_EQ(9, up[2].nArea);
    // Size limits, both inclusive.
    EXPECT_EQ(1u, FlagProcess::getAreaInfo<unsigned char>(stack.data(), img.data(), w, h, 6, 9, 100, 255, true).size());

    Bytes square(40 * 40, 0);
    for (int y = 20; y < 22; ++y)
        for (int x = 10; x < 12; ++x)
            square[y * 40 + x] = 1;
    auto stack40 = stackFor(40, 40, 3);
    // A 2x2 square at x 10..11 and y 20..21 has value 1, within the bounds 1..1. Its centre comes
    // out as (10, 20), although the mean position is (10.5, 20.5).
    const auto s = FlagProcess::getAreaInfo<unsigned char>(stack40.data(), square.data(), 40, 40, 1, 10, 1, 1, true);
    ASSERT_EQ(1u, s.size());
    const std::vector<int> got = {s[0].nArea, s[0].nMaxY, s[0].nMinY, s[0].nMinX, s[0].nMaxX, s[0].nCenterX,
                                  s[0].nCenterY};
    EXPECT_EQ((std::vector<int>{4, 21, 20, 10, 11, 10, 20}), got);
}

TEST(FlagProcess, GetAreaInfoRemoveAreaEqualThePlainForms)
{
    for (unsigned int nSeed = 1; nSeed <= 20; ++nSeed)
    {
        const int w = 7 + static_cast<int>(nSeed % 5) * 19, h = 5 + static_cast<int>(nSeed % 3) * 21;
        const Bytes src = randomLabels(w, h, nSeed * 11, 4);
        auto stack = stackFor(w, h, 3);
        for (const bool bAscending : {true, false})
        {
            // Size bounds 2..300 and value bounds 1..3 leave out value 4 and single pixels. Every
            // record is compared field by field, in order, against Ref::getAreaInfo.
            const auto ours =
                FlagProcess::getAreaInfo<unsigned char>(stack.data(), src.data(), w, h, 2, 300, 1, 3, bAscending);
            const auto ref = Ref::getAreaInfo(src, w, h, 2, 300, 1, 3, bAscending);
            ASSERT_EQ(ref.size(), ours.size()) << nSeed;
            for (size_t i = 0; i < ref.size(); ++i)
            {
                const auto& a = ours[i];
                const auto& b = ref[i];
                EXPECT_EQ((std::vector<int>{b.nArea, b.nMaxY, b.nMinY, b.nMinX, b.nMaxX, b.nCenterX, b.nCenterY}),
                          (std::vector<int>{a.nArea, a.nMaxY, a.nMinY, a.nMinX, a.nMaxX, a.nCenterX, a.nCenterY}))
                    << "seed " << nSeed << " record " << i;
            }
        }
        // removeArea: every region of 1..5 pixels, by the plain fill.
        Bytes ours(src), ref(src);
        FlagProcess::removeArea<unsigned char>(stack.data(), ours.data(), w, h, 1, 5);
        std::vector<int> done(src.size(), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (src[y * w + x] == 0 || done[y * w + x])
                    continue;
                Bytes probe(src);
                // XOR with 0x80 always differs from the labels 1..4, so the fill changes exactly
                // the seed's region. The changed pixels are marked done, so each region is
                // measured once and zeroed if it has at most 5 pixels.
                const int n = Ref::pixelFill<unsigned char>(probe, w, h, x, y,
                                                            static_cast<unsigned char>(src[y * w + x] ^ 0x80));
                for (size_t i = 0; i < src.size(); ++i)
                    if (probe[i] != src[i])
                    {
                        done[i] = 1;
                        if (n <= 5)
                            ref[i] = 0;
                    }
            }
        EXPECT_EQ(ref, ours) << "removeArea seed " << nSeed;
    }
}

} // namespace
