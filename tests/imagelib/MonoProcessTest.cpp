// Two-valued image operations: the edge cases, the fault fixtures and the
// fast forms against the plain forms of TwoValuedReference.h.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "CUDA_MonoProcess.h"
#include "MonoProcess.h"
#include "TwoValuedReference.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Random shapes: filled rectangles, discs and lines of value 1 (or of the
// given values) on 0, with some salt.
Bytes randomShapes(int w, int h, unsigned int nSeed, int nValues = 1, int nShapes = 8)
{
    // Each seed fixes the whole image, so a failure reported with its seed can be rebuilt.
    std::mt19937 rng(nSeed);
    Bytes img(static_cast<size_t>(w) * h, 0);
    for (int s = 0; s < nShapes; ++s)
    {
        // The value lies in 1..nValues, so a shape never draws the background value 0.
        const unsigned char v = static_cast<unsigned char>(1 + rng() % nValues);
        // Kind 0 is a rectangle, 1 an ellipse and 2 a line segment.
        const int kind = static_cast<int>(rng() % 3);
        const int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
        // Both radii are at least 1, which keeps the ellipse and line tests from collapsing to a
        // point.
        const int rx = 1 + static_cast<int>(rng() % (w / 3 + 1)), ry = 1 + static_cast<int>(rng() % (h / 3 + 1));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                bool in = false;
                if (kind == 0)
                    in = std::abs(x - cx) <= rx && std::abs(y - cy) <= ry;
                else if (kind == 1)
                    in = (x - cx) * (x - cx) * ry * ry + (y - cy) * (y - cy) * rx * rx <= rx * rx * ry * ry;
                else
                    in = std::abs((x - cx) * ry - (y - cy) * rx) <= std::max(rx, ry) && std::abs(x - cx) <= rx;
                if (in)
                    img[y * w + x] = v;
            }
    }
    // The salt covers about a fortieth of the pixels, and since the value may be 0 it also punches
    // holes.
    for (int k = 0; k < w * h / 40; ++k)
        img[rng() % img.size()] = static_cast<unsigned char>(rng() % (nValues + 1));
    return img;
}

TEST(MonoProcess, FindBoneSinglePixelAndLine)
{
    for (const bool bKeepEnds : {true, false})
    {
        Bytes img(7 * 7, 0);
        // A lone pixel is removed: the count is 0 and the image comes back all zero.
        img[3 * 7 + 3] = 1;
        EXPECT_EQ(0, Nivo::MonoProcess::findBone(img.data(), 7, 7, bKeepEnds, nullptr));
        EXPECT_EQ(Bytes(7 * 7, 0), img);

        Bytes line(13 * 5, 0);
        for (int x = 2; x < 11; ++x)
            line[2 * 13 + x] = 255;
        Bytes expected(line);
        for (auto& v : expected)
            v = v ? 1 : 0;
        EXPECT_EQ(9, Nivo::MonoProcess::findBone(line.data(), 13, 5, bKeepEnds, nullptr));
        // The 9-pixel line of 255 survives with every pixel rewritten as 1, and the count 9
        // matches it.
        EXPECT_EQ(expected, line);
    }
}

TEST(MonoProcess, FindBoneEqualsThePlainFormOnRandomImages)
{
    for (unsigned int nSeed = 1; nSeed <= 40; ++nSeed)
    {
        // The sizes vary with the seed, from 20 x 15 up to 74 x 59.
        const int w = 20 + static_cast<int>(nSeed % 7) * 9, h = 15 + static_cast<int>(nSeed % 5) * 11;
        const Bytes src = randomShapes(w, h, nSeed);
        for (const bool bKeepEnds : {true, false})
        {
            int anBounds[4] = {h - 3, 2, 4, w - 2};
            // The image is run once without bounds and once with a sub-rectangle; the count and
            // the whole image must both equal the reference.
            for (int* pnBounds : {static_cast<int*>(nullptr), anBounds})
            {
                Bytes ours(src), ref(src);
                const int n = Nivo::MonoProcess::findBone(ours.data(), w, h, bKeepEnds, pnBounds);
                EXPECT_EQ(Ref::monoFindBone(ref, w, h, bKeepEnds, pnBounds), n) << nSeed;
                EXPECT_EQ(ref, ours) << "seed " << nSeed << " keepEnds " << bKeepEnds;
            }
        }
    }
}

// Bars two pixels high: every pixel is a boundary pixel, so the first list
// (2/3 of all pixels) is longer than half of a 3 x w x h work area holds;
// the lists grow and the result is that of unlimited lists.
TEST(MonoProcess, FindBoneListsLongerThanHalfTheWorkArea)
{
    const int w = 30, h = 30;
    Bytes img(w * h, 0);
    for (int y = 0; y < h; ++y)
        if (y % 3 != 2)
            for (int x = 0; x < w; ++x)
                img[y * w + x] = 1;
    Bytes ref(img);
    const int n = Nivo::MonoProcess::findBone(img.data(), w, h, true, nullptr);
    EXPECT_EQ(Ref::monoFindBone(ref, w, h, true, nullptr), n);
    EXPECT_EQ(ref, img);
    // Each bar keeps a line of about its length.
    EXPECT_GE(n, 10 * (w - 4));
    EXPECT_LE(n, 10 * 2 * w);
}

TEST(MonoProcess, ProbeLengthIsAtLeastFive)
{
    // A 3-pixel line: its middle point's horizontal probe of 5 pixels holds 3
    // set pixels (0.6), a probe of 3 would hold 3 of 3.
    const int w = 24, h = 20;
    Bytes mono(w * h, 0);
    for (int x = 10; x <= 12; ++x)
        mono[10 * w + x] = 1;
    Bytes dst(w * h, 7);
    // A length of 3 is raised to 5: 3 of 5 is 0.6, below 0.7, so the middle pixel is cleared.
    Nivo::MonoProcess::findWithProbe(mono.data(), dst.data(), w, h, 3, 0.7f, false, 0, false);
    EXPECT_EQ(0, dst[10 * w + 11]);
    // 0.6 reaches 0.5, so the middle pixel is marked.
    Nivo::MonoProcess::findWithProbe(mono.data(), dst.data(), w, h, 3, 0.5f, false, 0, false);
    EXPECT_EQ(1, dst[10 * w + 11]);
    Bytes five(w * h);
    Nivo::MonoProcess::findWithProbe(mono.data(), five.data(), w, h, 5, 0.5f, false, 0, false);
    // The explicit length 5 gives the same picture, confirming the raise.
    EXPECT_EQ(five, dst);
}

// n horizontal lines of 10 pixels (all kept by the skeleton), plus one
// pixel on the last line when bOneMore.
Bytes probeLines(int w, int h, int nLines, bool bOneMore)
{
    Bytes mono(static_cast<size_t>(w) * h, 0);
    int nLine = 0;
    // The lines lie on every other row, one every 12 columns with a 2-pixel gap. On the 125-wide
    // image that makes 10 lines per row, so 100 lines fill 10 rows.
    for (int y = 1; y + 1 < h && nLine < nLines; y += 2)
        for (int x = 1; x + 11 < w && nLine < nLines; x += 12, ++nLine)
            for (int k = 0; k < (bOneMore && nLine == nLines - 1 ? 11 : 10); ++k)
                mono[y * w + x + k] = 1;
    return mono;
}

TEST(MonoProcess, ProbeWithGpuFlagKeepsAThousandPointsOnTheProcessor)
{
    const int w = 125, h = 42;
    const Bytes mono = probeLines(w, h, 100, false);
    Bytes skeleton(mono);
    // Every pixel of the 100 lines stays in the skeleton: 1000 points.
    ASSERT_EQ(1000, Nivo::MonoProcess::findBone(skeleton.data(), w, h, true, nullptr));

    Bytes dst(mono.size()), ref(mono.size());
    // With the GPU flag set, 1000 points still run on the processor, so the result must equal the
    // reference.
    Nivo::MonoProcess::findWithProbe(mono.data(), dst.data(), w, h, 7, 0.5f, false, 2, true);
    Ref::findWithProbe(mono, ref, w, h, 7, 0.5f, false, 2);
    EXPECT_EQ(ref, dst);
    // Acceleration 2 probes every third point only.
    Bytes all(mono.size());
    Nivo::MonoProcess::findWithProbe(mono.data(), all.data(), w, h, 7, 0.5f, false, 0, true);
    int nMarked = 0;
    int nAll = 0;
    for (size_t i = 0; i < dst.size(); ++i)
    {
        nMarked += dst[i];
        nAll += all[i];
        EXPECT_LE(dst[i], all[i]);
    }
    EXPECT_GT(nMarked, 0);
    // One point in three of 1000 is at most 334.
    EXPECT_LE(nMarked, 334);
    EXPECT_GT(nAll, 2 * nMarked);

    // 1001 points go to the GPU twin, which without a GPU computes nothing.
    const Bytes more = probeLines(w, h, 100, true);
    Bytes gpu(more.size(), 9);
    Nivo::MonoProcess::findWithProbe(more.data(), gpu.data(), w, h, 7, 0.5f, false, 2, true);
    // gpu started at 9 and comes back all zero.
    EXPECT_EQ(Bytes(more.size(), 0), gpu);
}

// The twin itself, without a GPU environment: out stays as it was.
TEST(MonoProcess, ProbeTwinWithoutAGpuChangesNothing)
{
    const int w = 30, h = 20;
    const Bytes mono = probeLines(w, h, 4, false);
    Bytes out(mono.size(), 3);
    const std::vector<short> xs = {1, 2, 3}, ys = {1, 1, 1};
    const std::vector<int> start(4, 0), count = {3, 0, 0, 0};
    // The point count is 3 and the three points share row 1.
    Nivo::CUDA_findWithProbe(mono.data(), out.data(), w, h, 7, 0.5f, true, xs.data(), ys.data(), 3, 15,
                             start.data(), count.data());
    // The output keeps its 3s: nothing was written.
    EXPECT_EQ(Bytes(mono.size(), 3), out);
}

TEST(MonoProcess, ProbeEqualsThePlainFormOnRandomImages)
{
    for (unsigned int nSeed = 1; nSeed <= 12; ++nSeed)
    {
        const int w = 60 + static_cast<int>(nSeed) * 3, h = 50 + static_cast<int>(nSeed) * 2;
        const Bytes mono = randomShapes(w, h, nSeed * 7, 1, 6);
        for (int nCase = 0; nCase < 4; ++nCase)
        {
            // Length 3 is raised to 5, and 500 is longer than either side of the image.
            const int nLength = nCase == 0 ? 3 : (nCase == 1 ? 9 : (nCase == 2 ? 30 : 500));
            const float fRatio = nCase == 1 ? 0.3f : 0.6f;
            // Drawing is on for cases 1 and 3, and acceleration is used only in case 2.
            const bool bDraw = nCase % 2 == 1;
            const int nAcc = nCase == 2 ? 1 : 0;
            Bytes ours(mono.size()), ref(mono.size());
            Nivo::MonoProcess::findWithProbe(mono.data(), ours.data(), w, h, nLength, fRatio, bDraw, nAcc, false);
            Ref::findWithProbe(mono, ref, w, h, nLength, fRatio, bDraw, nAcc);
            EXPECT_EQ(ref, ours) << "seed " << nSeed << " case " << nCase;
        }
    }
}

TEST(MonoProcess, BoundBoxOfARectangleAndOfNothing)
{
    const int w = 40, h = 30;
    Bytes mono(w * h, 0);
    for (int y = 5; y < 15; ++y)
        for (int x = 7; x < 27; ++x)
            mono[y * w + x] = 1;
    std::vector<short> stack(2 * w * h);
    // fAngle starts at 5 so that its reset to 0 is visible.
    float afCentre[2], afSize[2], fAngle = 5;
    Nivo::MonoProcess::findBoundBox(stack.data(), mono.data(), w, h, afCentre, afSize, fAngle);
    // The rectangle spans x 7..26 and y 5..14. Its size is 26 - 7 = 19 by 14 - 5 = 9, and its
    // centre is the midpoint (16.5, 9.5).
    EXPECT_EQ(19.0f, afSize[0]);
    EXPECT_EQ(9.0f, afSize[1]);
    EXPECT_EQ(0.0f, fAngle);
    EXPECT_FLOAT_EQ(16.5f, afCentre[0]);
    EXPECT_FLOAT_EQ(9.5f, afCentre[1]);

    const Bytes empty(w * h, 0);
    Bytes single(w * h, 0);
    single[33] = 1;
    // Both an empty image and a single pixel give all outputs 0.
    for (const Bytes* p : {static_cast<const Bytes*>(&empty), static_cast<const Bytes*>(&single)})
    {
        Bytes img(*p);
        Nivo::MonoProcess::findBoundBox(stack.data(), img.data(), w, h, afCentre, afSize, fAngle);
        EXPECT_EQ(0.0f, afCentre[0]);
        EXPECT_EQ(0.0f, afCentre[1]);
        EXPECT_EQ(0.0f, afSize[0]);
        EXPECT_EQ(0.0f, afSize[1]);
        EXPECT_EQ(0.0f, fAngle);
    }
}

void expectSameBox(const Bytes& mono, int w, int h, const std::string& strWhat)
{
    // The stack has room for two shorts per pixel.
    std::vector<short> stack(2 * static_cast<size_t>(w) * h);
    Bytes img(mono);
    float afCentre[2], afSize[2], fAngle;
    Nivo::MonoProcess::findBoundBox(stack.data(), img.data(), w, h, afCentre, afSize, fAngle);
    float afRefCentre[2], afRefSize[2], fRefAngle;
    Ref::findBoundBox(mono, w, h, afRefCentre, afRefSize, fRefAngle);
    EXPECT_EQ(afRefCentre[0], afCentre[0]) << strWhat;
    EXPECT_EQ(afRefCentre[1], afCentre[1]) << strWhat;
    EXPECT_EQ(afRefSize[0], afSize[0]) << strWhat;
    EXPECT_EQ(afRefSize[1], afSize[1]) << strWhat;
    EXPECT_EQ(fRefAngle, fAngle) << strWhat;
    // findBoundBox must leave the image it reads unchanged.
    EXPECT_EQ(mono, img);
}

TEST(MonoProcess, BoundBoxEqualsThePlainFormOnRandomImages)
{
    for (unsigned int nSeed = 1; nSeed <= 30; ++nSeed)
    {
        const int w = 30 + static_cast<int>(nSeed % 6) * 13, h = 20 + static_cast<int>(nSeed % 4) * 17;
        // Each seed draws one to three shapes of value 1.
        expectSameBox(randomShapes(w, h, nSeed * 13, 1, 1 + static_cast<int>(nSeed % 3)), w, h,
                      "seed " + std::to_string(nSeed));
    }
    // A checkerboard: every pixel is a boundary pixel and the stack has no
    // room left for the row ends, so every pixel is looked at.
    const int w = 31, h = 23;
    Bytes board(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            board[y * w + x] = static_cast<unsigned char>((x + y) % 2 == 0 ? 1 : 0);
    board[0] = 0;
    expectSameBox(board, w, h, "checkerboard");
}

TEST(MonoProcess, StackOperationsDoNothingForImagesOf32768)
{
    // A width of 32768 is one past what the fill stack accepts.
    const int w = 32768, h = 2;
    Bytes mono(w * h, 0);
    for (int x = 100; x < 200; ++x)
        mono[x] = mono[w + x] = 1;
    // The stack is filled with 5 so that any write to it shows.
    std::vector<short> stack(2 * static_cast<size_t>(w) * h, 5);
    // The outputs start at 1 so that their reset to 0 shows.
    float afCentre[2] = {1, 1}, afSize[2] = {1, 1}, fAngle = 1;
    Nivo::MonoProcess::findBoundBox(stack.data(), mono.data(), w, h, afCentre, afSize, fAngle);
    EXPECT_EQ(0.0f, afSize[0]);
    EXPECT_EQ(0.0f, fAngle);
    int anCorners[4][2] = {{0, 0}, {10, 0}, {10, 1}, {0, 1}};
    const Bytes before(mono);
    Nivo::MonoProcess::fillRect(stack.data(), mono.data(), w, h, anCorners);
    EXPECT_EQ(before, mono);
    // fillRect changes neither the image nor the stack.
    EXPECT_EQ(std::vector<short>(stack.size(), 5), stack);
}

TEST(MonoProcess, FillRectFillsTheQuadrilateral)
{
    const int w = 12, h = 10;
    // The image starts at 9, so the expected zeros show that fillRect clears every pixel outside
    // the shape.
    Bytes mono(w * h, 9);
    std::vector<short> stack(2 * w * h);
    int anCorners[4][2] = {{2, 1}, {8, 1}, {8, 6}, {2, 6}};
    Nivo::MonoProcess::fillRect(stack.data(), mono.data(), w, h, anCorners);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ((x >= 2 && x <= 8 && y >= 1 && y <= 6) ? 1 : 0, mono[y * w + x]) << x << "," << y;
}

TEST(MonoProcess, FillRectZeroLengthEdgeAndMeanOutsideTheImage)
{
    const int w = 12, h = 10;
    std::vector<short> stack(2 * w * h);
    // A triangle: corners 2 and 3 are equal; the zero-length edge draws its one pixel.
    Bytes tri(w * h, 0);
    int anTri[4][2] = {{1, 1}, {9, 1}, {1, 8}, {1, 8}};
    Nivo::MonoProcess::fillRect(stack.data(), tri.data(), w, h, anTri);
    EXPECT_EQ(1, tri[8 * w + 1]);
    // (3, 3) lies inside the triangle and (8, 8) lies outside it.
    EXPECT_EQ(1, tri[3 * w + 3]);
    EXPECT_EQ(0, tri[8 * w + 8]);
    // All four corners equal: one pixel.
    Bytes dot(w * h, 0);
    int anDot[4][2] = {{4, 4}, {4, 4}, {4, 4}, {4, 4}};
    Nivo::MonoProcess::fillRect(stack.data(), dot.data(), w, h, anDot);
    Bytes expectedDot(w * h, 0);
    expectedDot[4 * w + 4] = 1;
    EXPECT_EQ(expectedDot, dot);
    // Corners at the ends of the int range draw what lies inside, no more.
    Bytes far(w * h, 0);
    int anFar[4][2] = {{-2147483647, 3}, {2147483647, 3}, {2147483647, 5}, {-2147483647, 5}};
    // The corners at the ends of the int range cause no overflow: rows 3..5 are filled across the
    // whole width.
    Nivo::MonoProcess::fillRect(stack.data(), far.data(), w, h, anFar);
    Bytes expectedFar(w * h, 0);
    for (int y = 3; y <= 5; ++y)
        for (int x = 0; x < w; ++x)
            expectedFar[y * w + x] = 1;
    EXPECT_EQ(expectedFar, far);
    // The corners' mean (-15, 4) lies outside: only the outline inside the image.
    Bytes out(w * h, 0);
    int anOut[4][2] = {{-40, 2}, {5, 2}, {5, 6}, {-40, 6}};
    Nivo::MonoProcess::fillRect(stack.data(), out.data(), w, h, anOut);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The top and bottom edges up to x 5 and the right edge at x 5 are drawn; the left
            // edge at x -40 is off the image, and the interior stays 0.
            const bool bOutline = ((y == 2 || y == 6) && x <= 5) || (x == 5 && y >= 2 && y <= 6);
            EXPECT_EQ(bOutline ? 1 : 0, out[y * w + x]) << x << "," << y;
        }
}

TEST(MonoProcess, ScaleSamplesNearestAndColumnZeroForOneColumn)
{
    const Bytes src = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23};  // 4 x 3
    Bytes dst(7 * 5);
    Nivo::MonoProcess::Scale(src.data(), 4, 3, dst.data(), 7, 5);
    // x: trunc(x / 6 * 3) = 0 0 1 1 2 2 3; y: trunc(y / 4 * 2) = 0 0 1 1 2.
    EXPECT_EQ((Bytes{0, 0, 1, 1, 2, 2, 3}), Bytes(dst.begin(), dst.begin() + 7));
    EXPECT_EQ((Bytes{10, 10, 11, 11, 12, 12, 13}), Bytes(dst.begin() + 14, dst.begin() + 21));
    EXPECT_EQ((Bytes{20, 20, 21, 21, 22, 22, 23}), Bytes(dst.begin() + 28, dst.end()));
    Bytes column(3);
    // A destination one column wide takes source column 0 of each row.
    Nivo::MonoProcess::Scale(src.data(), 4, 3, column.data(), 1, 3);
    EXPECT_EQ((Bytes{0, 10, 20}), column);
    Bytes row(4);
    // A destination one row high takes source row 0.
    Nivo::MonoProcess::Scale(src.data(), 4, 3, row.data(), 4, 1);
    EXPECT_EQ((Bytes{0, 1, 2, 3}), row);
    Bytes untouched(4, 5);
    // A source width of 0 leaves the destination untouched.
    Nivo::MonoProcess::Scale(src.data(), 0, 3, untouched.data(), 4, 1);
    EXPECT_EQ(Bytes(4, 5), untouched);
}

TEST(MonoProcess, LogicInverseCopyAndOverlap)
{
    const Bytes a = {0, 1, 0, 1, 255, 1};
    Bytes b = {0, 0, 3, 2, 255, 255};
    Bytes andB(b), orB(b), xorB(b), other(b);
    Nivo::MonoProcess::logicalOp(1, a.data(), andB.data(), 3, 2);
    Nivo::MonoProcess::logicalOp(2, a.data(), orB.data(), 3, 2);
    Nivo::MonoProcess::logicalOp(3, a.data(), xorB.data(), 3, 2);
    // Operations 1 to 3 are checked against fixed bytes, while operation 4 leaves b as it was.
    Nivo::MonoProcess::logicalOp(4, a.data(), other.data(), 3, 2);
    EXPECT_EQ((Bytes{0, 0, 0, 1, 1, 1}), andB);
    EXPECT_EQ((Bytes{0, 1, 1, 1, 1, 1}), orB);
    EXPECT_EQ((Bytes{0, 1, 1, 1, 0, 1}), xorB);
    EXPECT_EQ(b, other);
    // Zero becomes 1 and any non-zero value, 3, 2 or 255, becomes 0.
    Nivo::MonoProcess::inverse(b.data(), 3, 2);
    EXPECT_EQ((Bytes{1, 1, 0, 0, 0, 0}), b);
    Bytes c(6);
    Nivo::MonoProcess::copy(a.data(), c.data(), 3, 2);
    EXPECT_EQ(a, c);

    // ContainedPix: a = b counts the foreground; b shifted by (1, 1) overlaps
    // a's pixels (1..3, 1..2).
    const Bytes img = {1, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1};  // 4 x 3
    // With no shift, the picture overlaps itself completely and counts its 8 foreground pixels.
    EXPECT_EQ(8, Nivo::MonoProcess::ContainedPix(img.data(), 4, 3, img.data(), 4, 3, 0, 0));
    EXPECT_EQ(4, Nivo::MonoProcess::ContainedPix(img.data(), 4, 3, img.data(), 4, 3, 1, 1));
    // A shift of (-3, -2) leaves only one overlapping foreground pair.
    EXPECT_EQ(1, Nivo::MonoProcess::ContainedPix(img.data(), 4, 3, img.data(), 4, 3, -3, -2));
    // A shift of 4 moves the picture past the width of 4, and a height of 0 has nothing to count
    // either.
    EXPECT_EQ(0, Nivo::MonoProcess::ContainedPix(img.data(), 4, 3, img.data(), 4, 3, 4, 0));
    EXPECT_EQ(0, Nivo::MonoProcess::ContainedPix(img.data(), 4, 0, img.data(), 4, 3, 0, 0));
}

} // namespace
