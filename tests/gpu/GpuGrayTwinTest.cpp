/*
 * Checks that each gray-image GPU twin (resize, rotated patch, one-size and two-size warps,
 * quadrilateral correction, probe search, crack points and sharpness) gives the same result as the
 * library's processor form, either exactly or within one gray level. Each test fills the library
 * buffer and a Guarded twin buffer, runs both forms on the same picture and compares them. It also
 * checks guardsIntact on the twin buffer. probeInputOf and crackTemplates build the extra inputs
 * the probe and crack twins take, which the library otherwise prepares itself. A last test,
 * outside the fixture, needs a machine without CUDA and checks that the flagged calls then leave
 * every buffer as it was.
 */
#include "GrayTwinCases.h"
#include "MatrixMath.h"
#include "MonoProcess.h"
#include "ToneTools.h"
#include "TwinFixture.h"
#include "frame/MonoProcessKernels.h"
#include "frame/ToneToolsKernels.h"
#include "frame/ToneToolsMeasureKernels.h"

#include "CUDA_MonoProcess.h"
#include "CUDA_ToneTools.h"

// The gray warps, resize, rotated patch, correction and probe search twins
// through the host launcher against the image library's processor forms.
namespace
{
// Empty subclass that gives these tests their own fixture name; they use env() and launcher() from
// GpuTwin.
class GpuGrayTwin : public GpuTwin
{
};

using Nivo::ToneTools;

// Skeleton points of a two-valued picture bucketed by 15-pixel cells, as the
// library prepares them for the probe twin.
struct ProbeInput
{
    // X coordinates of the kept skeleton points, grouped cell by cell in row-major cell order.
    std::vector<short> xs;
    // Y coordinates, in the same order as xs.
    std::vector<short> ys;
    // Index into xs and ys where each cell's points begin, one entry per cell including empty
    // ones.
    std::vector<int> start;
    // Number of points in each cell, so start[i] + count[i] equals start[i + 1].
    std::vector<int> count;
};

// Thins a copy of mono with findBone and keeps pixels set in both mono and the skeleton. It
// buckets them by 15-pixel cell and flattens the buckets into the parallel arrays of ProbeInput.
ProbeInput probeInputOf(const std::vector<unsigned char>& mono, int w, int h)
{
    enum { CELL = 15 };
    // findBone gets a writable copy, so mono stays intact for the pixel test below.
    std::vector<unsigned char> bone = mono;
    Nivo::MonoProcess::findBone(bone.data(), w, h, true, nullptr);
    // Rounds up so a partial last cell still counts: w = 97 gives gw = (97 + 14) / 15 = 7, and the
    // last cell covers columns 90..96.
    const int gw = (w + CELL - 1) / CELL;
    const int gh = (h + CELL - 1) / CELL;
    std::vector<std::vector<int>> cells(size_t(gw) * gh);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            if (mono[size_t(y) * w + x] != 0 && bone[size_t(y) * w + x] != 0)
            {
                // Stores the linear index, so points within a cell keep row-major scan order. For
                // example x = 31, y = 16 falls in cell row 1, column 2.
                cells[size_t(y / CELL) * gw + x / CELL].push_back(y * w + x);
            }
        }
    }
    ProbeInput in;
    for (const auto& c : cells)
    {
        // Start is taken before appending, so an empty cell gets count 0 and the same start as the
        // next cell.
        in.start.push_back(int(in.xs.size()));
        in.count.push_back(int(c.size()));
        for (int i : c)
        {
            // Coordinates are narrowed to short, so w and h must fit in a short.
            in.xs.push_back(short(i % w));
            in.ys.push_back(short(i / w));
        }
    }
    return in;
}

} // namespace

// Covers same size, upscaling, downscaling, a 2 x 2 source and single-column and single-row
// sources.
TEST_P(GpuGrayTwin, ResizeAgreesWithinOneLevel)
{
    const struct
    {
        int sw, sh, dw, dh;
    } aCase[] = {{37, 23, 37, 23}, {37, 23, 80, 51}, {37, 23, 13, 9}, {2, 2, 4, 4}, {1, 9, 5, 20}, {9, 1, 20, 3}};
    for (const auto& c : aCase)
    {
        const std::vector<unsigned char> src = grayPicture(c.sw, c.sh, 3);
        const int anSrc[2] = {c.sw, c.sh};
        const int anDst[2] = {c.dw, c.dh};
        // The library buffer starts at 0x33 and the twin at 0x44. A pixel either form leaves
        // unwritten then differs by 17 and fails the one-level check.
        std::vector<unsigned char> lib(size_t(c.dw) * c.dh, 0x33);
        // The final false runs the processor form; the no-device test passes true for the flagged
        // call.
        ToneTools::scaleTwoLinear(lib.data(), src.data(), anDst, anSrc, false);
        Guarded twin(lib.size(), 0x44);
        LumoTone::scaleTwoLinear(env(), launcher(), twin.data(), src.data(), anDst, anSrc);
        EXPECT_LE(maxDiffOf(lib, twin.bytes()), 1) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
        EXPECT_TRUE(twin.guardsIntact());
    }
    // 2 -> 4 columns: column 3 is the mean of the two source columns.
    const std::vector<unsigned char> two = {10, 30, 10, 30};
    const int anSrc[2] = {2, 2};
    const int anDst[2] = {4, 4};
    std::vector<unsigned char> out(16, 0);
    LumoTone::scaleTwoLinear(env(), launcher(), out.data(), two.data(), anDst, anSrc);
    EXPECT_EQ(out[3], 20);
    // Output column 0 lands on source column 0 and keeps its value exactly.
    EXPECT_EQ(out[0], 10);
}

TEST_P(GpuGrayTwin, RotatedPatchAgreesWithinOneLevelAwayFromItsEdge)
{
    const int sw = 61;
    const int sh = 47;
    const std::vector<unsigned char> src = grayPicture(sw, sh, 5);
    // Angles include a near-right angle and a half turn, so rounding near axis-aligned rotations
    // is compared too.
    for (float angle : {17.5f, -33.0f, 90.3f, 180.0f})
    {
        // With cx = 4 and a 33-wide patch, about 16 columns fall left of the source (4 - 16 < 0).
        // This tests how both forms treat samples outside the picture.
        for (int cx : {30, 4})
        {
            const int dw = 33;
            const int dh = 21;
            // Different fills (0x77 and 0x66) make any pixel that one form writes and the other
            // skips show up as a difference.
            std::vector<unsigned char> lib(size_t(dw) * dh, 0x77);
            ToneTools::getSubGray(src.data(), sw, sh, lib.data(), dw, dh, cx, 20, angle, false);
            Guarded twin(lib.size(), 0x66);
            LumoTone::getSub(env(), launcher(), src.data(), sw, sh, twin.data(), dw, dh, cx, 20, angle);
            std::string where;
            EXPECT_EQ(farDifferences(lib, twin.bytes(), dw, dh, &where), 0) << angle << " " << cx << " " << where;
            EXPECT_TRUE(twin.guardsIntact());
        }
    }
}

TEST_P(GpuGrayTwin, OneSizeWarpAgreesWithinOneLevelAndKeepsUnmappedPixels)
{
    const int w = 71;
    const int h = 53;
    const std::vector<unsigned char> src = grayPicture(w, h, 9);
    // The library takes the forward matrix kWarp while the twin takes its inverse, so both must
    // map destination pixels to the same source points.
    const std::vector<float> inv = inverseOf(kWarp);
    std::vector<unsigned char> lib(size_t(w) * h, 0);
    ToneTools::transform(lib.data(), src.data(), w, h, kWarp, false);
    // Both buffers start at 0, so pixels that neither form maps compare equal.
    Guarded twin(lib.size(), 0);
    // Null tiles with nx = ny = 0 and equal sizes select the one-size form of the twin.
    LumoTone::transform(env(), launcher(), twin.data(), w, h, src.data(), w, h, nullptr, 0, 0, 0, inv.data());
    std::string where;
    EXPECT_EQ(farDifferences(lib, twin.bytes(), w, h, &where), 0) << where;
    EXPECT_TRUE(twin.guardsIntact());

    // The identity copies every pixel with x < w-1 and y < h-1 and leaves the
    // last column and row.
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Fill 0x5A tells kept pixels apart from copied ones.
    Guarded copy(lib.size(), 0x5A);
    LumoTone::transform(env(), launcher(), copy.data(), w, h, src.data(), w, h, nullptr, 0, 0, 0, identity);
    const std::vector<unsigned char> got = copy.bytes();
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const size_t i = size_t(y) * w + x;
            ASSERT_EQ(got[i], (x < w - 1 && y < h - 1) ? src[i] : 0x5A) << x << ", " << y;
        }
    }
}

TEST_P(GpuGrayTwin, TwoSizeWarpComputesOnlyMarkedTiles)
{
    const int sw = 90;
    const int sh = 70;
    const int dw = 160;
    const int dh = 120;
    const std::vector<unsigned char> src = grayPicture(sw, sh, 11);
    const float m[9] = {1.3f, 0.1f, 0.0f, -0.08f, 1.25f, 0.0f, 20.0f, 8.0f, 1.0f};
    int nx = 0;
    int ny = 0;
    // tilesOf marks the destination tiles and returns the grid size in nx and ny for the twin.
    const std::vector<char> tiles = tilesOf(m, dw, dh, sw, sh, nx, ny);
    const std::vector<float> inv = inverseOf(m);
    std::vector<unsigned char> lib(size_t(dw) * dh, 0);
    // As in the one-size warp, the library gets the forward matrix m and the twin gets inv.
    ToneTools::transform(lib.data(), dw, dh, src.data(), sw, sh, m, false);
    Guarded twin(lib.size(), 0);
    LumoTone::transform(env(), launcher(), twin.data(), dw, dh, src.data(), sw, sh, tiles.data(), nx, ny, 50,
                        inv.data());
    std::string where;
    EXPECT_EQ(farDifferences(lib, twin.bytes(), dw, dh, &where), 0) << where;
    EXPECT_TRUE(twin.guardsIntact());

    // A tile left unmarked stays as it was even where its points reach the source.
    std::vector<char> none = tiles;
    // Clears only the first marked flag; every other tile is computed as before.
    none[0] = 0;
    Guarded part(lib.size(), 0);
    LumoTone::transform(env(), launcher(), part.data(), dw, dh, src.data(), sw, sh, none.data(), nx, ny, 50,
                        inv.data());
    const std::vector<unsigned char> got = part.bytes();
    const std::vector<unsigned char> all = twin.bytes();
    // Compares the partial result with the full one; the check expects a positive count from
    // unmarkedTileKept.
    EXPECT_GT(unmarkedTileKept(got, all, size_t(dw), dh, 1), 0);
}

TEST_P(GpuGrayTwin, CorrectionAgreesWithinOneLevelWhereBothWrote)
{
    const int w = 61;
    const int h = 47;
    const std::vector<unsigned char> src = rampPicture(w, h);
    std::vector<ToneTools::Rect> srcQuads;
    std::vector<ToneTools::Rect> dstQuads;
    correctionPairs(srcQuads, dstQuads);
    std::vector<unsigned char> lib(size_t(w) * h, 0);
    ToneTools::correct(src.data(), lib.data(), w, h, srcQuads.data(), dstQuads.data(), 2, false);
    Guarded twin(lib.size(), 0);
    // The twin takes each quadrilateral list as a flat float array starting at the first Rect's
    // x0. The Rect values must therefore lie as consecutive floats, eight per quadrilateral, as
    // the initializer further down fills them.
    LumoTone::correct(env(), launcher(), src.data(), twin.data(), w, h, &srcQuads[0].x0, &dstQuads[0].x0, 2);
    const std::vector<unsigned char> got = twin.bytes();
    EXPECT_TRUE(twin.guardsIntact());
    std::string where;
    EXPECT_EQ(farDifferences(lib, got, w, h, &where), 0) << where;
    int nBoth = 0;
    int nTwinOnly = 0;
    // Counts pixels written by both forms and pixels written only by the twin, with 0 taken as
    // unwritten.
    for (size_t i = 0; i < got.size(); ++i)
    {
        nBoth += lib[i] != 0 && got[i] != 0;
        nTwinOnly += lib[i] == 0 && got[i] != 0;
    }
    // At least 1500 of the 2867 pixels (61 x 47) must be written by both, so the agreement check
    // is not passing on mostly empty output.
    EXPECT_GT(nBoth, 1500);
    // The processor form also samples along the far edges; the twin writes
    // nothing it does not.
    EXPECT_EQ(nTwinOnly, 0);
}

TEST_P(GpuGrayTwin, CorrectionKeepsTheWholeDestinationAtAShortEdge)
{
    const int w = 61;
    const int h = 47;
    const std::vector<unsigned char> src = grayPicture(w, h, 17);
    std::vector<ToneTools::Rect> srcQuads;
    std::vector<ToneTools::Rect> dstQuads;
    correctionPairs(srcQuads, dstQuads);
    // The second destination quadrilateral has corners 0 and 1 nearly together.
    dstQuads[1].x1 = dstQuads[1].x0 + 0.005f;
    dstQuads[1].y1 = dstQuads[1].y0;
    std::vector<unsigned char> lib(size_t(w) * h, 0);
    ToneTools::correct(src.data(), lib.data(), w, h, srcQuads.data(), dstQuads.data(), 2, false);
    Guarded twin(lib.size(), 0x21);
    LumoTone::correct(env(), launcher(), src.data(), twin.data(), w, h, &srcQuads[0].x0, &dstQuads[0].x0, 2);
    // The twin writes nothing at all, not even the first pair's area, so every byte keeps 0x21.
    EXPECT_EQ(twin.bytes(), std::vector<unsigned char>(lib.size(), 0x21));
    EXPECT_TRUE(twin.guardsIntact());
    // The processor form keeps what the first pair wrote.
    EXPECT_NE(lib, std::vector<unsigned char>(lib.size(), 0));

    // A quadrilateral reaching beyond the image samples only inside it; a
    // source below 2 x 2 writes nothing.
    std::vector<ToneTools::Rect> farQuads = dstQuads;
    // Corners reach about 30 pixels beyond the left and top of the image; only one pair is passed
    // below.
    farQuads[0] = {-30.0f, -20.0f, 50.0f, -25.0f, 55.0f, 44.0f, -10.0f, 60.0f};
    Guarded wide(lib.size(), 0);
    LumoTone::correct(env(), launcher(), src.data(), wide.data(), w, h, &srcQuads[0].x0, &farQuads[0].x0, 1);
    EXPECT_TRUE(wide.guardsIntact());
    // Some pixels inside the image must still be written.
    EXPECT_NE(wide.bytes(), std::vector<unsigned char>(lib.size(), 0));
    Guarded tiny(4, 0x21);
    // w = 1 and h = 4 give a source narrower than 2 pixels, and the 4-byte destination must keep
    // its 0x21 fill.
    LumoTone::correct(env(), launcher(), src.data(), tiny.data(), 1, 4, &srcQuads[0].x0, &dstQuads[0].x0, 1);
    EXPECT_EQ(tiny.bytes(), std::vector<unsigned char>(4, 0x21));
}

TEST_P(GpuGrayTwin, ProbeSearchEqualsTheProcessorOnStraightLines)
{
    const int w = 97;
    const int h = 83;
    for (double angle : {10.0, 30.0, 60.0, 120.0})
    {
        const std::vector<unsigned char> mono = linesPicture(w, h, angle, 23);
        const ProbeInput in = probeInputOf(mono, w, h);
        // Requires enough skeleton points for the comparison to mean something.
        ASSERT_GT(in.xs.size(), 50u);
        for (bool draw : {false, true})
        {
            for (float ratio : {0.5f, 0.9f})
            {
                // The fills differ (9 and 0x5A) while exact equality is required, so both forms
                // must write every pixel.
                std::vector<unsigned char> lib(size_t(w) * h, 9);
                Nivo::MonoProcess::findWithProbe(mono.data(), lib.data(), w, h, 21, ratio, draw, 0, false);
                Guarded twin(lib.size(), 0x5A);
                LumoMono::findWithProbe(env(), launcher(), mono.data(), twin.data(), w, h, 21, ratio, draw,
                                        in.xs.data(), in.ys.data(), int(in.xs.size()), 15, in.start.data(),
                                        in.count.data());
                EXPECT_EQ(lib, twin.bytes()) << angle << " draw " << draw << " ratio " << ratio;
                EXPECT_TRUE(twin.guardsIntact());
                if (ratio == 0.5f)
                {
                    // At ratio 0.5 the search must mark something, so equality is not met by two
                    // empty outputs.
                    EXPECT_NE(lib, std::vector<unsigned char>(lib.size(), 0)) << angle;
                }
            }
        }
    }
}

TEST_P(GpuGrayTwin, ProbeSearchRefusesCandidatesOutsideTheImageAndClampsTheLength)
{
    const int w = 40;
    const int h = 30;
    const std::vector<unsigned char> mono = linesPicture(w, h, 30.0, 11);
    ProbeInput in = probeInputOf(mono, w, h);
    // Lengths 3 and 500 act as 5 and 100.
    for (int len : {3, 500})
    {
        Guarded a(size_t(w) * h, 0x11);
        Guarded b(size_t(w) * h, 0x11);
        LumoMono::findWithProbe(env(), launcher(), mono.data(), a.data(), w, h, len, 0.5f, true, in.xs.data(),
                                in.ys.data(), int(in.xs.size()), 15, in.start.data(), in.count.data());
        LumoMono::findWithProbe(env(), launcher(), mono.data(), b.data(), w, h, len == 3 ? 5 : 100, 0.5f, true,
                                in.xs.data(), in.ys.data(), int(in.xs.size()), 15, in.start.data(),
                                in.count.data());
        EXPECT_EQ(a.bytes(), b.bytes()) << len;
    }
    // Moves the first point one column past the right edge (x = w).
    in.xs[0] = short(w);
    Guarded out(size_t(w) * h, 0x11);
    LumoMono::findWithProbe(env(), launcher(), mono.data(), out.data(), w, h, 20, 0.5f, true, in.xs.data(),
                            in.ys.data(), int(in.xs.size()), 15, in.start.data(), in.count.data());
    // One outside point makes the twin refuse the whole call, not just that candidate: every byte
    // keeps 0x11.
    EXPECT_EQ(out.bytes(), std::vector<unsigned char>(size_t(w) * h, 0x11));
}

namespace
{
// The crack templates the library hands to its twin: D directions, labels 2,
// 1, 3 across the line at -(halfWidth + 1), 0, halfWidth + 1.
std::vector<char> crackTemplates(int halfWidth, int L, int D, int& R)
{
    // 1.414 approximates the square root of 2, so a line of half length L fits at any angle. L = 4
    // gives R = ceil(5.656) = 6 and a 13 x 13 template.
    R = int(std::ceil(L * 1.414));
    const int nSide = 2 * R + 1;
    // D templates of nSide x nSide labels stored back to back; 0 marks a cell off the line.
    std::vector<char> t(size_t(D) * nSide * nSide, 0);
    const int anQ[3] = {-(halfWidth + 1), 0, halfWidth + 1};
    const char achLabel[3] = {2, 1, 3};
    for (int d = 0; d < D; ++d)
    {
        // Directions split a half turn evenly: D = 8 gives steps of 22.5 degrees.
        const float a = float(d) * (3.1415925f / float(D));
        for (int k = 0; k < 3; ++k)
        {
            for (int s = -L; s <= L; ++s)
            {
                const float q = float(anQ[k]);
                // Rotates the offset (q across, s along) by a. At d = 0 this gives row = q and col
                // = s, so the labels lie on rows -2, 0 and 2 across columns -4..4. int() truncates
                // toward zero.
                const int nRow = int(std::cos(a) * q + std::sin(a) * float(s));
                const int nCol = int(std::cos(a) * float(s) - std::sin(a) * q);
                // With halfWidth 1 and L 4 the largest offset is about 4.47, below R = 6, so this
                // bound only matters for other arguments.
                if (std::abs(nRow) <= R && std::abs(nCol) <= R)
                {
                    // A later label overwrites an earlier one where two rotated points truncate to
                    // the same cell.
                    t[size_t(d) * nSide * nSide + size_t(nRow + R) * nSide + nCol + R] = achLabel[k];
                }
            }
        }
    }
    return t;
}
} // namespace

TEST_P(GpuGrayTwin, CrackPointsEqualTheProcessor)
{
    const int w = 73;
    const int h = 59;
    std::vector<unsigned char> marks;
    const std::vector<unsigned char> img = crackPicture(w, h, marks);
    for (int contrast : {20, 60})
    {
        for (int D : {1, 8, 12})
        {
            int R = 0;
            const std::vector<char> t = crackTemplates(1, 4, D, R);
            // Both forms start from the same candidate marks and change them in place.
            std::vector<unsigned char> lib = marks;
            ToneTools::findCrackPoint(img.data(), lib.data(), w, h, 1, 4, D, contrast, false);
            Guarded twin(marks);
            // The twin takes the prebuilt templates and R, while the library takes halfWidth 1 and
            // L 4 and builds them itself.
            LumoTone::findCrackPoint(env(), launcher(), img.data(), twin.data(), t.data(), w, h, R, D, contrast);
            EXPECT_EQ(lib, twin.bytes()) << "contrast " << contrast << " directions " << D;
            EXPECT_TRUE(twin.guardsIntact());
            // With 12 directions and low contrast some crack point must survive, so the equality
            // is not between two empty outputs.
            if (D == 12 && contrast == 20)
            {
                EXPECT_NE(lib, std::vector<unsigned char>(lib.size(), 0));
            }
        }
    }
    // Without candidates every mark stays 0; a candidate closer than R to the
    // border ends as 0.
    int R = 0;
    const std::vector<char> t = crackTemplates(1, 4, 8, R);
    Guarded none(size_t(w) * h, 0);
    LumoTone::findCrackPoint(env(), launcher(), img.data(), none.data(), t.data(), w, h, R, 8, 20);
    EXPECT_EQ(none.bytes(), std::vector<unsigned char>(size_t(w) * h, 0));
    Guarded all(size_t(w) * h, 1);
    // Contrast -255 with every pixel a candidate lets all inner candidates pass. For w = 73 and R
    // = 6 the kept band is x = 6..66, and the rest turn 0.
    LumoTone::findCrackPoint(env(), launcher(), img.data(), all.data(), t.data(), w, h, R, 8, -255);
    const std::vector<unsigned char> got = all.bytes();
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const bool bInner = x >= R && y >= R && x < w - R && y < h - R;
            ASSERT_EQ(got[size_t(y) * w + x], bInner ? 1 : 0) << x << ", " << y;
        }
    }
}

TEST_P(GpuGrayTwin, SharpnessMatchesTheProcessorUpToItsDivisor)
{
    const struct
    {
        int w, h, shift;
    } aCase[] = {{97, 61, 2}, {97, 61, 0}, {4, 4, 0}, {300, 200, 3}, {40, 40, 40}};
    for (const auto& c : aCase)
    {
        const std::vector<unsigned char> img = grayPicture(c.w, c.h, 29);
        std::vector<unsigned char> copy = img;
        // Level 0: cleaning changes nothing.
        const float fLib = ToneTools::getClarity(copy.data(), c.w, c.h, c.shift, 2, 0, false);
        const float fTwin = LumoTone::getClarity(env(), launcher(), img.data(), c.w, c.h, c.shift, 2, 0);
        // Caps the shift at 30 as the comparison's model of the library's scaling.
        const int s = std::min(c.shift, 30);
        // Scaled sizes are never below 8: 97 >> 2 = 24, but 4 >> 0 = 4 becomes 8.
        const double zw = std::max(c.w >> s, 8);
        const double zh = std::max(c.h >> s, 8);
        // The two forms divide by different areas, (zw - 4)(zh - 4) and (zw - 2)(zh - 2), so both
        // are multiplied back before comparing. For 97 x 61 with shift 2, zw = 24 and zh = 15,
        // giving 220 and 286.
        const double dLib = double(fLib) * (zw - 4) * (zh - 4);
        const double dTwin = double(fTwin) * (zw - 2) * (zh - 2);
        EXPECT_NEAR(dTwin, dLib, 1e-6 * dLib) << c.w << "x" << c.h << " shift " << c.shift;
        // A positive value shows the random picture has measurable sharpness.
        EXPECT_GT(dTwin, 0.0);
    }
    // A constant picture is 0.
    const std::vector<unsigned char> flat(50 * 40, 77);
    EXPECT_EQ(LumoTone::getClarity(env(), launcher(), flat.data(), 50, 40, 1, 2, 30), 0.0f);
}

LUMO_TWIN_RUNS(GpuGrayTwin);

// Without a usable GPU every gray twin and its flagged library call leave
// their buffers as they were.
TEST(GpuGrayNoDevice, FlaggedCallsChangeNothing)
{
    // The test is meaningful only where the CUDA layer reports no usable device.
    ASSERT_FALSE(CUDA_Arithm::getInstance()->IsUseCUDA());
    const int w = 40;
    const int h = 30;
    const std::vector<unsigned char> src = grayPicture(w, h, 19);
    // Random contents show any write, since a twin writing zeros or copies would change them.
    const std::vector<unsigned char> before = randomBytes(size_t(w) * h, 20);
    std::vector<unsigned char> dst = before;
    const int anSize[2] = {w, h};
    std::vector<int> size(anSize, anSize + 2);
    std::vector<unsigned char> copy = src;
    // The source is a copy, so any write into it shows up in the check of copy against src.
    Nivo::CUDA_scaleTwoLinearGray8(dst.data(), copy.data(), size.data(), size.data());
    Nivo::CUDA_getSubGray8(src.data(), w, h, dst.data(), w, h, 10, 10, 20.0f);
    std::vector<float> m(kWarp, kWarp + 9);
    Nivo::CUDA_transformGray8(dst.data(), src.data(), w, h, m.data());
    const char tile = 1;
    Nivo::CUDA_transformGray8(dst.data(), w, h, src.data(), w, h, &tile, 1, 1, 50, m.data());
    std::vector<ToneTools::Rect> srcQuads;
    std::vector<ToneTools::Rect> dstQuads;
    correctionPairs(srcQuads, dstQuads);
    Nivo::CUDA_correctGray8(src.data(), dst.data(), w, h, &srcQuads[0].x0, &dstQuads[0].x0, 2);
    EXPECT_EQ(dst, before);
    EXPECT_EQ(copy, src);

    ToneTools::scaleTwoLinear(dst.data(), src.data(), anSize, anSize, true);
    ToneTools::transform(dst.data(), src.data(), w, h, kWarp, true);
    ToneTools::transform(dst.data(), w, h, src.data(), w, h, kWarp, true);
    ToneTools::correct(src.data(), dst.data(), w, h, srcQuads.data(), dstQuads.data(), 2, true);
    EXPECT_EQ(dst, before);
    // The rotated patch clears its destination before the twin is called.
    ToneTools::getSubGray(src.data(), w, h, dst.data(), w, h, 10, 10, 20.0f, true);
    EXPECT_EQ(dst, std::vector<unsigned char>(dst.size(), 0));

    const std::vector<unsigned char> mono = linesPicture(w, h, 30.0, 7);
    const ProbeInput in = probeInputOf(mono, w, h);
    std::vector<unsigned char> out = before;
    Nivo::CUDA_findWithProbe(mono.data(), out.data(), w, h, 20, 0.5f, true, in.xs.data(), in.ys.data(),
                             int(in.xs.size()), 15, in.start.data(), in.count.data());
    EXPECT_EQ(out, before);

    int R = 0;
    std::vector<unsigned char> marks = before;
    // The crack twin gets the same 8-direction templates as the fixture test.
    Nivo::CUDA_findCrackPoint(src.data(), marks.data(), crackTemplates(1, 4, 8, R).data(), w, h, 1, R, 8, 20);
    EXPECT_EQ(marks, before);
    // The library clears the border band itself; the twin leaves the rest.
    ToneTools::findCrackPoint(src.data(), marks.data(), w, h, 1, 4, 8, 20, true);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const size_t i = size_t(y) * w + x;
            const bool bInner = x >= R && y >= R && x < w - R && y < h - R;
            ASSERT_EQ(marks[i], bInner ? before[i] : 0) << x << ", " << y;
        }
    }
    // Without a device the sharpness twin and its flagged library call both return 0 and do not
    // touch the picture.
    EXPECT_EQ(Nivo::CUDA_getClarity(copy.data(), w, h, 1, 2, 10), 0.0f);
    EXPECT_EQ(ToneTools::getClarity(copy.data(), w, h, 1, 2, 10, true), 0.0f);
    EXPECT_EQ(copy, src);
}
