// Warps that move a picture by whole pixels copy rows instead of sampling,
// and the template alignment shifts its picture in place and converts only
// the searched region of a colour picture. Every such short cut must give
// the bytes of the general path: these tests hold each against it over
// shifts inside, at the edges of and beyond the picture, gray and colour
// (padded rows), whole destinations and parts of them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DIBOperator.h"
#include "ImageGeometry.h"
#include "Rectify.h"
#include "ToneTools.h"
#include "WarpTestPictures.h"

using Nivo::DIBOperator;
using Nivo::ToneTools;
namespace geometry = Nivo::geometry;

namespace
{

using Bytes = std::vector<unsigned char>;

// The matrix that moves the picture by (dx, dy): destination (x + dx, y + dy) shows source (x, y).
std::vector<float> move(float dx, float dy)
{
    return {1, 0, 0, 0, 1, 0, dx, dy, 1};
}

// The general warp (the sampling path) of the rectangle.
void generalWarp(const geometry::View& dst, const geometry::ConstView& src, const double q[9], int x0, int x1, int y0,
                 int y1)
{
    geometry::warpSampled(dst, src, q, x0, x1, y0, y1);
}

struct Shift
{
    float dx;
    float dy;
};

// Shifts inside the picture, onto its last accepted column and row, beyond
// it, and ones that are not whole pixels (the sampling path on both sides).
std::vector<Shift> shiftsFor(int w, int h)
{
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    return {
        {0, 0},         {3, -2},        {-4, 5},  {1, 0},  {0, 1},   {-1, -1},         // inside
        {-(fw - 2), -(fh - 2)}, {fw - 2, fh - 2},                                     // one accepted pixel
        {-(fw - 1), 0}, {0, -(fh - 1)}, {fw, 0},  {0, -fh}, {-fw - 5, fh + 3},         // nothing accepted
        {2.5f, -1},     {3.0000002f, 0},                                               // not whole pixels
        {4.0e7f, 0},    {0, -4.0e7f},                                                  // beyond the exact range
    };
}

std::string label(int channels, int w, int h, const Shift& s)
{
    return std::to_string(channels) + " channel(s) " + std::to_string(w) + "x" + std::to_string(h) + " moved by (" +
           std::to_string(s.dx) + ", " + std::to_string(s.dy) + ")";
}

} // namespace

TEST(WholePixelWarp, OnlyWholePixelTranslationsAreShifts)
{
    struct Case
    {
        std::vector<float> m;
        bool bShift;
        int tx, ty;
    };
    const std::vector<Case> cases = {
        {move(0, 0), true, 0, 0},
        {move(7, -3), true, -7, 3},
        {move(-1024, 2048), true, 1024, -2048},
        {move(2.5f, 0), false, 0, 0},
        {move(0, -0.25f), false, 0, 0},
        {move(4.0e7f, 0), false, 0, 0},                       // beyond the exact single-precision range
        {{1, 0, 0, 0, 1.001f, 0, 3, 4, 1}, false, 0, 0},      // a scale
        {{1, 0.01f, 0, -0.01f, 1, 0, 3, 4, 1}, false, 0, 0},  // a turn
        {{1, 0, 0.0001f, 0, 1, 0, 3, 4, 1}, false, 0, 0},     // a projective term
    };
    for (const Case& c : cases)
    {
        double q[9];
        ASSERT_TRUE(geometry::inverseOf(c.m.data(), q));
        int tx = 0, ty = 0;
        EXPECT_EQ(geometry::wholePixelShift(q, 100, 80, 100, 80, tx, ty), c.bShift) << c.m[6] << ", " << c.m[7];
        if (c.bShift)
        {
            EXPECT_EQ(tx, c.tx);
            EXPECT_EQ(ty, c.ty);
        }
    }
    // Sizes beyond the exact range take the sampling path.
    double q[9];
    ASSERT_TRUE(geometry::inverseOf(move(1, 1).data(), q));
    int tx = 0, ty = 0;
    EXPECT_FALSE(geometry::wholePixelShift(q, (1 << 24) + 1, 1, 10, 10, tx, ty));
    EXPECT_FALSE(geometry::wholePixelShift(q, 10, 10, 10, (1 << 24) + 1, tx, ty));
}

TEST(WholePixelWarp, RowCopiesEqualTheSamplingWarp)
{
    struct Size
    {
        int w, h;       // source
        int dw, dh;     // destination
    };
    // Odd widths pad the colour rows; a destination larger and smaller than
    // the source; 150 columns cross the blocks of the sampling path.
    const std::vector<Size> sizes = {{13, 9, 13, 9}, {2, 2, 2, 2}, {13, 9, 20, 14}, {150, 61, 150, 61},
                                     {31, 17, 9, 5}};
    for (int channels : {1, 3})
        for (const Size& sz : sizes)
            for (const Shift& s : shiftsFor(sz.w, sz.h))
            {
                const Picture src(sz.w, sz.h, channels, 7);
                double q[9];
                ASSERT_TRUE(geometry::inverseOf(move(s.dx, s.dy).data(), q));
                // The whole destination and a part away from its top-left corner (the
                // two-size gray warp goes by such blocks).
                const int ax0[2] = {0, sz.dw / 3}, ax1[2] = {sz.dw - 1, sz.dw - 2};
                const int ay0[2] = {0, sz.dh / 2}, ay1[2] = {sz.dh - 1, sz.dh - 1};
                for (int r = 0; r < 2; ++r)
                {
                    Picture got(sz.dw, sz.dh, channels, 99);
                    Picture want = got;
                    geometry::warpRect(got.view(), src.view(), q, ax0[r], ax1[r], ay0[r], ay1[r]);
                    generalWarp(want.view(), src.view(), q, ax0[r], ax1[r], ay0[r], ay1[r]);
                    ASSERT_EQ(got.bytes, want.bytes) << label(channels, sz.w, sz.h, s) << " into " << sz.dw << "x"
                                                     << sz.dh << ", part " << r;
                }
            }
}

TEST(WholePixelWarp, LibraryWarpsByWholePixelsEqualTheSamplingWarp)
{
    const int w = 37, h = 23; // 37 columns: one padding byte a colour row
    for (const Shift& s : shiftsFor(w, h))
    {
        const std::vector<float> m = move(s.dx, s.dy);
        double q[9];
        ASSERT_TRUE(geometry::inverseOf(m.data(), q));
        for (int channels : {1, 3})
        {
            const Picture src(w, h, channels, 3);
            // One size.
            Picture got(w, h, channels, 11);
            Picture want = got;
            if (channels == 1)
                ToneTools::transform(got.bytes.data(), src.bytes.data(), w, h, m.data(), false);
            else
                DIBOperator::transform(got.bytes.data(), src.bytes.data(), w, h, m.data(), false);
            generalWarp(want.view(), src.view(), q, 0, w - 1, 0, h - 1);
            EXPECT_EQ(got.bytes, want.bytes) << "one size, " << label(channels, w, h, s);

            // The cut form into a smaller destination: every pixel mapped.
            Picture cut(w - 10, h - 6, channels, 12);
            Picture cutWant = cut;
            if (channels == 1)
                ToneTools::transformCut(cut.bytes.data(), cut.w, cut.h, src.bytes.data(), w, h, m.data(), false);
            else
                DIBOperator::transformCut(cut.bytes.data(), cut.w, cut.h, src.bytes.data(), w, h, m.data(), false);
            generalWarp(cutWant.view(), src.view(), q, 0, cut.w - 1, 0, cut.h - 1);
            EXPECT_EQ(cut.bytes, cutWant.bytes) << "cut, " << label(channels, w, h, s);
        }
        // The colour two-size form into a larger destination warps it whole.
        const Picture src(w, h, 3, 4);
        Picture wide(w + 9, h + 4, 3, 13);
        Picture wideWant = wide;
        DIBOperator::transform(wide.bytes.data(), wide.w, wide.h, src.bytes.data(), w, h, m.data(), false);
        generalWarp(wideWant.view(), src.view(), q, 0, wide.w - 1, 0, wide.h - 1);
        EXPECT_EQ(wide.bytes, wideWant.bytes) << "two sizes, " << label(3, w, h, s);
    }
}

TEST(WholePixelWarp, WholePositionsGiveTheSourcePixelUnchanged)
{
    // Every position of a row piece whole: the weights are 1, 0, 0, 0 and
    // the sample is the cell's first pixel, copied without the blend.
    // Reductions by 2 and 4 take pixel (k x, k y) where k x <= w - 2 and
    // k y <= h - 2 and keep the rest; a rotation by 0 copies all but the
    // last column and row, which take the fill.
    for (int channels : {1, 3})
        for (int w : {2, 3, 13, 130, 300})
        {
            const int h = w == 2 ? 2 : 37;
            const Picture src(w, h, channels, 31);
            for (int k : {2, 4})
            {
                const float f = 1.0f / static_cast<float>(k);
                const std::vector<float> m = {f, 0, 0, 0, f, 0, 0, 0, 1};
                Picture got(w, h, channels, 32);
                Picture want = got;
                if (channels == 1)
                    ToneTools::transform(got.bytes.data(), src.bytes.data(), w, h, m.data(), false);
                else
                    DIBOperator::transform(got.bytes.data(), src.bytes.data(), w, h, m.data(), false);
                for (int y = 0; k * y <= h - 2; ++y)
                    for (int x = 0; x < w && k * x <= w - 2; ++x)
                        std::memcpy(want.view().ptr(x, y), src.view().ptr(k * x, k * y),
                                    static_cast<size_t>(channels));
                ASSERT_EQ(got.bytes, want.bytes) << channels << " channel(s), " << w << " wide, reduced by " << k;
            }
            const unsigned char fill[3] = {9, 8, 7};
            for (float cx : {0.0f, w / 2.0f, 2.5f})
            {
                Picture got(w, h, channels, 33);
                Picture want = got;
                if (channels == 1)
                    ToneTools::rotate(got.bytes.data(), src.bytes.data(), w, h, 0.0f, cx, 1.5f, fill[0]);
                else
                    DIBOperator::rotate(got.bytes.data(), src.bytes.data(), w, h, 0.0f, cx, 1.5f, fill[2], fill[1],
                                        fill[0]);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        const unsigned char* p = x < w - 1 && y < h - 1 ? src.view().ptr(x, y) : fill;
                        std::memcpy(want.view().ptr(x, y), p, static_cast<size_t>(channels));
                    }
                ASSERT_EQ(got.bytes, want.bytes) << channels << " channel(s), " << w << " wide, turned by 0 about "
                                                 << cx;
            }
        }
}

TEST(WholePixelWarp, InPlaceShiftEqualsTheWarpIntoAClearedPictureCopiedBack)
{
    for (int channels : {1, 3})
        for (int w : {13, 2, 130})
        {
            const int h = w == 2 ? 2 : 9;
            for (const Shift& s : shiftsFor(w, h))
            {
                double q[9];
                ASSERT_TRUE(geometry::inverseOf(move(s.dx, s.dy).data(), q));
                int tx = 0, ty = 0;
                if (!geometry::wholePixelShift(q, w, h, w, h, tx, ty))
                    continue;
                const Picture before(w, h, channels, 21);
                // The alignment's frame: clear a result of the picture's layout
                // (padding too), warp into it, copy it over the picture.
                Picture want(w, h, channels, 0);
                std::fill(want.bytes.begin(), want.bytes.end(), 0);
                generalWarp(want.view(), before.view(), q, 0, w - 1, 0, h - 1);
                Picture got = before;
                geometry::shiftInPlace(got.view(), tx, ty, w - 1, h - 1);
                ASSERT_EQ(got.bytes, want.bytes) << label(channels, w, h, s);
            }
        }
}

TEST(WholePixelWarp, InPlaceMoveOfWholeRowsEqualsTheCopyIntoAClearedPicture)
{
    // The one-point alignment's move: the pixel at (px, py) goes to
    // (px + dx, py + dy), w - |dx| pixels a row, 0 shifted in, padding 0.
    for (int channels : {1, 3})
        for (int w : {13, 2, 130})
        {
            const int h = w == 2 ? 2 : 9;
            const std::vector<std::pair<int, int>> moves = {{0, 0},  {3, -2},     {-4, 5},     {w - 1, h - 1},
                                                            {1 - w, 1 - h}, {-(w - 1), 0}, {0, h - 1}};
            for (const auto& mv : moves)
            {
                const int dx = mv.first, dy = mv.second;
                const Picture before(w, h, channels, 23);
                Picture want(w, h, channels, 0);
                std::fill(want.bytes.begin(), want.bytes.end(), 0);
                const size_t n = static_cast<size_t>(w - std::abs(dx)) * static_cast<size_t>(channels);
                for (int py = 0; py < h; ++py)
                    if (py + dy >= 0 && py + dy < h)
                    {
                        const int from = dx >= 0 ? 0 : -dx;
                        std::memcpy(want.view().ptr(from + dx, py + dy), before.view().ptr(from, py), n);
                    }
                Picture got = before;
                geometry::shiftInPlace(got.view(), -dx, -dy, w, h);
                ASSERT_EQ(got.bytes, want.bytes) << channels << " channel(s) " << w << " wide, moved by " << dx
                                                 << ", " << dy;
            }
        }
}

TEST(WholePixelWarp, TemplateAlignmentEqualsWholeConversionSearchAndWarp)
{
    // The template is cut from the picture at (tx0, ty0); the region lies
    // around it, at the picture's edges or partly beyond them (the search
    // reads the region's crop, 0 outside); an angle makes the warp sample.
    // Where the template lies on the crop's border, a byte of the border
    // that was not converted would change the score.
    const int w = 97, h = 61, tw = 20, th = 16; // a template above 255 pixels is searched
    struct Case
    {
        int x, y, rw, rh; // region
        int tx0, ty0;     // template's place in the picture
        int offX, offY;
        float angle;
    };
    const std::vector<Case> cases = {
        {30, 20, 40, 30, 41, 27, 0, 0, 0.0f},   {30, 20, 40, 30, 41, 27, 3, -2, 0.0f},
        {30, 20, 40, 30, 30, 20, 0, 0, 0.0f},   // the template on the region's first row and column
        {-7, -5, 30, 26, 4, 6, 0, 0, 0.0f},     // the crop starts at (-6, -4); template on its last row and column
        {-8, -6, 31, 27, 1, 1, 1, 1, 0.0f},
        {70, 40, 40, 30, 75, 44, 0, 0, 0.0f},   {71, 41, 27, 21, w - tw, h - th, -5, 0, 0.0f},
        {30, 20, 40, 30, 41, 27, 2, 1, 3.0f},
    };
    unsigned nSeed = 5;
    for (int channels : {1, 3})
        for (const Case& c : cases)
        {
            // A new texture each time, so that bytes a search would read
            // without converting them never hold an earlier case's conversion.
            ++nSeed;
            const std::string what = std::to_string(channels) + " channel(s), region " + std::to_string(c.x) + "," +
                                     std::to_string(c.y) + " angle " + std::to_string(c.angle);
            Picture pic(w, h, channels, nSeed);
            Picture tmpl(tw, th, channels, 0);
            for (int y = 0; y < th; ++y)
                std::memcpy(tmpl.view().row(y), pic.view().ptr(c.tx0, c.ty0 + y),
                            static_cast<size_t>(tw) * static_cast<size_t>(channels));

            // The documented frame: whole gray conversions, the pose, a warp
            // into a cleared result of the picture's layout, copied back.
            const size_t a = std::max(static_cast<size_t>(w) * h, static_cast<size_t>(c.rw) * c.rh);
            Bytes gray(static_cast<size_t>(w) * h), grayTmpl(static_cast<size_t>(tw) * th);
            if (channels == 3)
            {
                ToneTools::DIB2Gray(pic.bytes.data(), gray.data(), w, h, false);
                ToneTools::DIB2Gray(tmpl.bytes.data(), grayTmpl.data(), tw, th, false);
            }
            else
            {
                gray = pic.bytes;
                grayTmpl = tmpl.bytes;
            }
            Bytes work(3 * (a + static_cast<size_t>(tw) * th));
            double m[9];
            const float wantScore = Nivo::Rectify::rectifyGray8WithMatchCommon(
                1, work.data(), gray.data(), w, h, c.x, c.y, c.rw, c.rh, grayTmpl.data(), tw, th, c.offX, c.offY,
                c.angle, m, 1, 0, false);
            ASSERT_GT(wantScore, 0.0f) << what; // found: the picture is warped
            float fm[9];
            for (int i = 0; i < 9; ++i)
                fm[i] = static_cast<float>(m[i]);
            Bytes want(pic.bytes.size(), 0);
            if (channels == 3)
                DIBOperator::transform(want.data(), pic.bytes.data(), w, h, fm, false);
            else
                ToneTools::transform(want.data(), pic.bytes.data(), w, h, fm, false);

            const float score =
                channels == 3
                    ? Nivo::Rectify::rectifyDIBWithMatch(1, pic.bytes.data(), w, h, c.x, c.y, c.rw, c.rh,
                                                         tmpl.bytes.data(), tw, th, c.offX, c.offY, c.angle, 1, 0,
                                                         false)
                    : Nivo::Rectify::rectifyGray8WithMatch(1, pic.bytes.data(), w, h, c.x, c.y, c.rw, c.rh,
                                                           tmpl.bytes.data(), tw, th, c.offX, c.offY, c.angle, 1, 0,
                                                           false);
            EXPECT_EQ(score, wantScore) << what;
            EXPECT_EQ(pic.bytes, want) << what;
        }
}

TEST(WholePixelWarp, ColourPointAlignmentsEqualTheirGrayPoseOnTheWholeConversion)
{
    // The point searches read the colour picture's gray conversion only in
    // their regions; regions at and beyond the picture's edges.
    const int w = 97, h = 61;
    struct Region
    {
        int x, y, rw, rh;
    };
    const std::vector<Region> regions = {{30, 20, 40, 30}, {-7, -5, 30, 26}, {70, 41, 27, 20}, {-3, 50, 15, 22}};
    unsigned nSeed = 40;
    for (const Region& r : regions)
    {
        Picture pic(w, h, 3, ++nSeed);
        Bytes gray(static_cast<size_t>(w) * h);
        ToneTools::DIB2Gray(pic.bytes.data(), gray.data(), w, h, false);
        const std::string what = "region " + std::to_string(r.x) + "," + std::to_string(r.y);

        // One point: moving colour pixels and converting commute, so the
        // conversion of the colour result is the gray alignment of the
        // conversion.
        Picture one = pic;
        Nivo::Rectify::rectifyDIBWith1PointThreshold(one.bytes.data(), w, h, r.x, r.y, r.rw, r.rh, 128, false, 2, -1,
                                                     0, false);
        Bytes oneGray(gray.size());
        ToneTools::DIB2Gray(one.bytes.data(), oneGray.data(), w, h, false);
        Bytes grayOne = gray;
        Nivo::Rectify::rectifyGray8With1PointThreshold(grayOne.data(), w, h, r.x, r.y, r.rw, r.rh, 128, false, 2, -1,
                                                       0);
        EXPECT_EQ(oneGray, grayOne) << "one point, " << what;

        // Two points (the second region fixed inside): the pose on the whole
        // conversion, warped into a cleared picture.
        const Region r2{40, 25, 20, 18};
        Bytes work(2 * static_cast<size_t>(std::max(r.rw * r.rh, r2.rw * r2.rh)));
        double m[9];
        ASSERT_TRUE(Nivo::Rectify::rectifyGray8With2PointCommon(work.data(), gray.data(), w, h, r.x, r.y, r.rw, r.rh,
                                                                r2.x, r2.y, r2.rw, r2.rh, 128, false, 0, 0, 0.0f,
                                                                false, m));
        float fm[9];
        for (int i = 0; i < 9; ++i)
            fm[i] = static_cast<float>(m[i]);
        Bytes want(pic.bytes.size(), 0);
        DIBOperator::transform(want.data(), pic.bytes.data(), w, h, fm, false);
        Picture two = pic;
        EXPECT_TRUE(Nivo::Rectify::rectifyDIBWith2PointThreshold(two.bytes.data(), w, h, r.x, r.y, r.rw, r.rh, r2.x,
                                                                 r2.y, r2.rw, r2.rh, 128, false, 0, 0, 0.0f, false,
                                                                 false));
        EXPECT_EQ(two.bytes, want) << "two points, " << what;
    }
}
