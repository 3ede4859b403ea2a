// Geometric operations of DIBOperator. Where the colour rule is the gray one,
// every channel of a colour result must equal the gray operation on that
// channel; the colour forms' own rules and limits are tested directly.
#include "DIBOperator.h"
#include "DibTestImage.h"
#include "MatrixMath.h"
#include "ToneTools.h"
#include "WarpTestPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Nivo::DIBOperator;
using Nivo::ToneTools;
using Bytes = std::vector<unsigned char>;

namespace
{
// Compares the three bytes of pixel (x, y) in memory order: blue, green, red. The want array must
// use the same order.
void expectPixel(const Dib& d, int x, int y, const unsigned char* want)
{
    const unsigned char* p = d.px(x, y);
    EXPECT_EQ(p[0], want[0]) << "(" << x << ", " << y << ") blue";
    EXPECT_EQ(p[1], want[1]) << "(" << x << ", " << y << ") green";
    EXPECT_EQ(p[2], want[2]) << "(" << x << ", " << y << ") red";
}

// Within one level: the weights of a sample that lands (almost) on a pixel
// may lose one level to the truncation.
void expectPixelNear(const Dib& d, int x, int y, const unsigned char* want)
{
    // Allows a difference of one level on each channel, for results reached through float weights.
    const unsigned char* p = d.px(x, y);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], want[c], 1) << "(" << x << ", " << y << ") channel " << c;
}

// A colour operation and the gray operation it must agree with, channel by channel.
struct ChannelCase
{
    // Case name used in failure messages.
    const char* pszName;
    int dw, dh; // destination size
    // Runs the colour operation on a whole DIB; gray then runs the matching gray operation on one
    // extracted channel plane.
    std::function<void(Dib& dst, const Dib& src)> colour;
    std::function<void(Bytes& dst, const Bytes& src)> gray;
};
} // namespace

TEST(DIBOperatorGeometryTest, EachChannelIsTheGrayOperation)
{
    // Odd sizes make the colour rows carry padding bytes, which paddingIntact checks after each
    // colour operation.
    const int w = 61, h = 47;
    Dib src(w, h);
    src.randomise(7);
    // The matrix is column-major, so entries 2 and 5 are small perspective terms in the
    // denominator, and 6.5 and -3.25 are the translation.
    const float afTurn[9] = {0.96f, 0.28f, 0.0002f, -0.27f, 0.95f, 0.0001f, 6.5f, -3.25f, 1.0f};
    // 83 x 29 widens the 61-pixel width and shrinks the 47-pixel height in one call.
    const int anDst[2] = {83, 29};
    const int anSrc[2] = {w, h};
    const std::vector<ChannelCase> cases = {
        {"scaleTwoLinear", 83, 29,
         [&](Dib& d, const Dib& s) { DIBOperator::scaleTwoLinear(d.data(), s.data(), anDst, anSrc, false); },
         [&](Bytes& d, const Bytes& s) { ToneTools::scaleTwoLinear(d.data(), s.data(), anDst, anSrc, false); }},
        {"getSubDIB turned", 23, 17,
         [&](Dib& d, const Dib& s) { DIBOperator::getSubDIB(s.data(), w, h, d.data(), 23, 17, 30, 20, 33.0f, false); },
         [&](Bytes& d, const Bytes& s) { ToneTools::getSubGray(s.data(), w, h, d.data(), 23, 17, 30, 20, 33.0f, false); }},
        // The gray plain crop leaves what lies outside the source, the colour one clears it.
        {"getSubDIB plain", 23, 17,
         [&](Dib& d, const Dib& s) { DIBOperator::getSubDIB(s.data(), w, h, d.data(), 23, 17, 50, -4); },
         [&](Bytes& d, const Bytes& s) {
             // The gray plane is cleared first, so the gray crop's untouched outside matches the
             // colour crop's zeros.
             std::fill(d.begin(), d.end(), 0);
             ToneTools::getSubGray(s.data(), w, h, d.data(), 23, 17, 50, -4);
         }},
        {"transform", w, h, [&](Dib& d, const Dib& s) { DIBOperator::transform(d.data(), s.data(), w, h, afTurn, false); },
         [&](Bytes& d, const Bytes& s) { ToneTools::transform(d.data(), s.data(), w, h, afTurn, false); }},
        {"rotate", w, h,
         [&](Dib& d, const Dib& s) { DIBOperator::rotate(d.data(), s.data(), w, h, 21.5f, 30.5f, 19.0f, 9, 9, 9); },
         [&](Bytes& d, const Bytes& s) { ToneTools::rotate(d.data(), s.data(), w, h, 21.5f, 30.5f, 19.0f, 9); }},
        {"rotateFast", w, h,
         [&](Dib& d, const Dib& s) { DIBOperator::rotateFast(d.data(), s.data(), w, h, -47.0f, 12.0f, 40.0f, 9, 9, 9); },
         [&](Bytes& d, const Bytes& s) { ToneTools::rotateFast(d.data(), s.data(), w, h, -47.0f, 12.0f, 40.0f, 9); }},
    };
    // The destination is random before each colour call, so pixels an operation does not reach
    // must keep their old bytes to match the gray result.
    for (const ChannelCase& c : cases)
    {
        Dib dst(c.dw, c.dh);
        dst.randomise(11); // the warps keep what they do not reach
        const Dib before = dst;
        c.colour(dst, src);
        EXPECT_TRUE(dst.paddingIntact()) << c.pszName;
        for (int ch = 0; ch < 3; ++ch)
        {
            // The gray reference starts from the destination's bytes before the call, not from
            // zeros, so kept pixels are compared as well.
            Bytes g = before.channel(ch);
            c.gray(g, src.channel(ch));
            EXPECT_EQ(dst.channel(ch), g) << c.pszName << " channel " << ch;
        }
    }
}

namespace
{
// The rules of the colour warps written out a pixel and a channel at a time.

// 0 <= truncated s <= n - 2 (never for not a number).
bool ruleAccepts(float s, int n)
{
    if (std::isnan(s))
        return false;
    // Truncation goes toward zero, so -0.5 becomes -0 and is accepted, while n - 1 truncates above
    // n - 2 and is refused.
    const double t = std::trunc(static_cast<double>(s));
    return t >= 0.0 && t <= n - 2;
}

// The bilinear sample at (sx, sy) into out when it is accepted; false otherwise.
bool ruleSample(const Dib& src, float sx, float sy, unsigned char* out)
{
    if (!ruleAccepts(sx, src.w) || !ruleAccepts(sy, src.h))
        return false;
    // The int cast also truncates toward zero. For sx in (-1, 0), ix is 0 and fx is negative, so
    // one weight exceeds 1 and the other is negative.
    const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
    const float fx = sx - ix, fy = sy - iy;
    for (int c = 0; c < 3; ++c)
    {
        const float v = (1 - fx) * (1 - fy) * src.px(ix, iy)[c] + fx * (1 - fy) * src.px(ix + 1, iy)[c] +
                        (1 - fx) * fy * src.px(ix, iy + 1)[c] + fx * fy * src.px(ix + 1, iy + 1)[c];
        // The clamp holds blends with negative fractions. For example, sx = -0.5 over bytes 0 and
        // 255 gives 1.5 x 0 - 0.5 x 255 = -127.5, which truncates to -127 and is stored as 0.
        const int n = static_cast<int>(v);
        out[c] = static_cast<unsigned char>(n < 0 ? 0 : (n > 255 ? 255 : n));
    }
    return true;
}

void ruleRotate(Dib& dst, const Dib& src, float angle, float cx, float cy, const unsigned char* fill)
{
    // The angle is negated and converted with pi as 3.1415926 in double. Any other constant could
    // move samples by a level and break the byte-for-byte comparison.
    const double a = static_cast<double>(-angle) / 180.0 * 3.1415926;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    for (int y = 0; y < dst.h; ++y)
        for (int x = 0; x < dst.w; ++x)
        {
            const float dx = x - cx, dy = y - cy;
            // Each destination pixel turns its offset from the centre back into the source.
            // Refused positions take the three fill bytes, written in blue, green, red order.
            if (!ruleSample(src, c * dx - s * dy + cx, c * dy + s * dx + cy, dst.px(x, y)))
                std::copy(fill, fill + 3, dst.px(x, y));
        }
}

void ruleCut(Dib& dst, const Dib& src, int cx, int cy, float angle)
{
    // The turned crop converts degrees with 3.1415925 in float, a different constant and precision
    // from the rotation rule.
    const float a = angle / 180.0f * 3.1415925f;
    const float c = std::cos(a), s = std::sin(a);
    std::fill(dst.px(0, 0), dst.px(0, 0) + 3 * dst.w, 0);
    for (int j = 0; j < dst.h; ++j)
        for (int i = 0; i < dst.w; ++i)
        {
            // The offsets are taken from the patch's middle, (w - 1) / 2. For 26 columns, u runs
            // from -12.5 to 12.5 around (cx, cy). Refused samples become zero, not a fill colour.
            const float u = i - (dst.w - 1) * 0.5f, v = j - (dst.h - 1) * 0.5f;
            unsigned char* d = dst.px(i, j);
            if (!ruleSample(src, cx + c * u - s * v, cy + s * u + c * v, d))
                d[0] = d[1] = d[2] = 0;
        }
}

// The one-size warp from the inverse the operation forms.
void ruleWarp(Dib& dst, const Dib& src, const float* m)
{
    // The inverse is computed in double. ASSERT_TRUE ends this helper early when the matrix cannot
    // be inverted.
    double q[9];
    for (int i = 0; i < 9; ++i)
        q[i] = m[i];
    ASSERT_TRUE(MatrixMath::InverseMatrix3(q));
    for (int y = 0; y < dst.h; ++y)
        for (int x = 0; x < dst.w; ++x)
        {
            // The denominator is the homogeneous coordinate. Pixels where it is not above the
            // float epsilon in size, or is not a number, are skipped and keep their bytes, as are
            // refused samples.
            const float den = static_cast<float>(q[2] * x + q[5] * y + q[8]);
            if (!(std::fabs(den) > 1.1920929e-7f))
                continue;
            ruleSample(src, static_cast<float>(q[0] * x + q[3] * y + q[6]) / den,
                       static_cast<float>(q[1] * x + q[4] * y + q[7]) / den, dst.px(x, y));
        }
}

// The forward matrix (column-major floats) whose inverse is q.
std::vector<float> forwardOf(const double* q)
{
    // Inverting q gives the forward matrix to pass to transform. The operation's own inversion
    // then leads back to the chosen q, up to float rounding.
    double m[9];
    std::copy(q, q + 9, m);
    MatrixMath::InverseMatrix3(m);
    return std::vector<float>(m, m + 9);
}
} // namespace

TEST(DIBOperatorGeometryTest, WarpsEqualTheirRuleOverSizesAngleAndMatrices)
{
    const std::vector<std::pair<int, int>> sizes = warpTestSizes();
    const unsigned char fill[3] = {10, 20, 250};
    for (const auto& size : sizes)
    {
        const int w = size.first, h = size.second;
        Dib src(w, h);
        // Each size gets its own seed, so every source picture differs.
        src.randomise(static_cast<unsigned>(w * 31 + h));
        const std::string what = std::to_string(w) + "x" + std::to_string(h);
        // Rotations: whole quarter turns, a negative angle, about the centre
        // and about a corner (positions in (-1, 0): the held blend).
        for (float angle : {0.0f, 90.0f, 180.0f, 270.0f, -33.5f, 17.0f})
            for (int centre = 0; centre < 2; ++centre)
            {
                // The centre is either the picture's middle or (0.3, 0). Near the corner, sampled
                // positions fall in (-1, 0) and exercise the held blend.
                const float cx = centre == 0 ? w / 2.0f : 0.3f, cy = centre == 0 ? h / 2.0f : 0.0f;
                Dib got(w, h);
                got.randomise(5);
                Dib want = got;
                // The fill arguments 250, 20, 10 produce the bytes {10, 20, 250}. The call takes
                // red, green, blue, while memory holds blue, green, red.
                DIBOperator::rotate(got.data(), src.data(), w, h, angle, cx, cy, 250, 20, 10);
                ruleRotate(want, src, angle, cx, cy, fill);
                ASSERT_EQ(got.bytes, want.bytes) << "rotate " << what << " by " << angle << " about " << cx << ", "
                                                 << cy;
            }
        // Turned crops larger than the source (its edges inside the patch).
        for (float angle : {90.0f, 180.0f, -33.5f, 17.0f})
        {
            // The patch is 3 wider and 2 taller than the source, so the turned source's edges fall
            // inside it and zeros appear around them.
            Dib got(w + 3, h + 2);
            got.randomise(6);
            Dib want = got;
            DIBOperator::getSubDIB(src.data(), w, h, got.data(), w + 3, h + 2, w / 2, h / 2, angle, false);
            ruleCut(want, src, w / 2, h / 2, angle);
            ASSERT_EQ(got.bytes, want.bytes) << "getSubDIB " << what << " by " << angle;
        }
        // Warps: a turn (affine), a perspective, one whose denominator
        // passes 0 within a row (refused pixels between accepted ones), a
        // reduction by 2 (every position whole) and half-pixel moves.
        const float c = std::cos(0.3f), s = std::sin(0.3f);
        // As an inverse, this has the denominator q[2]x + q[5]y + q[8] = x - 10. It passes zero at
        // column 10 of every row wider than 10, so accepted and refused pixels alternate within a
        // row.
        const double adPole[9] = {5, 2, 1, 0, 0.1, 0, -45, -19, -10};
        const std::vector<std::vector<float>> matrices = {
            {c, s, 0, -s, c, 0, 1.5f, -0.5f, 1},
            {0.97f, -0.04f, 0.002f, 0.05f, 1.01f, -0.001f, 0.4f, 0.3f, 1},
            forwardOf(adPole),
            {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1},
            {1, 0, 0, 0, 1, 0, 0.5f, -0.5f, 1},
        };
        // The halving matrix inverts to a doubling, so every sampled position is whole. The last
        // matrix moves samples by half a pixel.
        for (size_t i = 0; i < matrices.size(); ++i)
        {
            Dib got(w, h);
            got.randomise(7);
            Dib want = got;
            DIBOperator::transform(got.data(), src.data(), w, h, matrices[i].data(), false);
            ruleWarp(want, src, matrices[i].data());
            ASSERT_EQ(got.bytes, want.bytes) << "transform " << what << " matrix " << i;
        }
    }
}

TEST(DIBOperatorGeometryTest, FlaggedNearZeroAngleCropsOnTheProcessor)
{
    Dib src(20, 20);
    src.gradient();
    Dib dst(5, 5, 77);
    // A 5 x 5 patch centred at (10, 10) spans offsets -2..2, so source pixels 8..12. The nearly
    // zero angle must give that plain copy even with the GPU flag set.
    DIBOperator::getSubDIB(src.data(), 20, 20, dst.data(), 5, 5, 10, 10, 0.0005f, true);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            expectPixel(dst, x, y, src.px(8 + x, 8 + y));
    EXPECT_TRUE(dst.paddingIntact());
}

TEST(DIBOperatorGeometryTest, TurnedPatchOutsideTheSourceIsZero)
{
    Dib src(20, 20, 200);
    src.fillColour(200, 150, 100);
    Dib dst(9, 9, 77);
    // With angle 90 about (0, 10), patch pixel (u, v) samples near (-v, 10 + u). Pixel (4, 0) has
    // v = -4 and reads x = 4, which is inside. Pixel (4, 8) has v = 4 and reads x = -4, which is
    // outside, so it is zero.
    DIBOperator::getSubDIB(src.data(), 20, 20, dst.data(), 9, 9, 0, 10, 90.0f, false);
    const unsigned char zero[3] = {0, 0, 0};
    // fillColour(200, 150, 100) stores the bytes 100, 150, 200: its arguments are red, green,
    // blue.
    const unsigned char colour[3] = {100, 150, 200};
    // Turned by 90 degrees about (0, 10): the patch's lower rows lie left of the source.
    expectPixel(dst, 4, 0, colour);
    expectPixel(dst, 4, 8, zero);
}

TEST(DIBOperatorGeometryTest, RotateByZeroFillsTheLastRowAndColumn)
{
    Dib src(9, 7);
    src.randomise(3);
    Dib dst(9, 7);
    Dib fast(9, 7);
    // At angle 0, each pixel samples itself. Column 8 and row 6 truncate above n - 2 and take the
    // fill, whereas rotateFast copies every pixel.
    DIBOperator::rotate(dst.data(), src.data(), 9, 7, 0.0f, 2.0f, 5.0f, 10, 20, 30);
    DIBOperator::rotateFast(fast.data(), src.data(), 9, 7, 0.0f, 2.0f, 5.0f, 10, 20, 30);
    const unsigned char fill[3] = {30, 20, 10};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
        {
            expectPixel(dst, x, y, (x == 8 || y == 6) ? fill : src.px(x, y));
            expectPixel(fast, x, y, src.px(x, y));
        }
}

TEST(DIBOperatorGeometryTest, FlipMirrorsAndTurns)
{
    Dib img(5, 1);
    img.randomise(5);
    const Dib before = img;
    // With false, a one-row picture is unchanged. With true, it mirrors left to right, so x takes
    // the pixel at 4 - x.
    DIBOperator::flip(img.data(), 5, 1, false);
    EXPECT_EQ(img.bytes, before.bytes);
    DIBOperator::flip(img.data(), 5, 1, true);
    for (int x = 0; x < 5; ++x)
        expectPixel(img, x, 0, before.px(4 - x, 0));
    Dib tall(3, 4);
    tall.randomise(6);
    const Dib tallBefore = tall;
    // With false, the 3 x 4 picture swaps its rows: row y takes row 3 - y. Its padding must stay
    // intact.
    DIBOperator::flip(tall.data(), 3, 4, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            expectPixel(tall, x, y, tallBefore.px(x, 3 - y));
    EXPECT_TRUE(tall.paddingIntact());
}

TEST(DIBOperatorGeometryTest, WidenedTwoColumnsEndWithTheirMean)
{
    Dib src(2, 2);
    src.set(0, 0, 10, 20, 30);
    src.set(1, 0, 50, 80, 130);
    src.set(0, 1, 10, 20, 30);
    src.set(1, 1, 50, 80, 130);
    Dib dst(4, 2);
    const int anDst[2] = {4, 2};
    const int anSrc[2] = {2, 2};
    DIBOperator::scaleTwoLinear(dst.data(), src.data(), anDst, anSrc, false);
    // In byte order: blue (30 + 130) / 2 = 80, green (20 + 80) / 2 = 50, red (10 + 50) / 2 = 30.
    // So the last widened column is the mean of both columns, not a repeat of the right one.
    const unsigned char mean[3] = {80, 50, 30};
    expectPixel(dst, 3, 0, mean);
    expectPixel(dst, 0, 0, src.px(0, 0));
}

TEST(DIBOperatorGeometryTest, ResizeOfOneRowOrColumnRepeatsIt)
{
    Dib row(6, 1);
    row.randomise(8);
    Dib dst(12, 3);
    const int anDst[2] = {12, 3};
    const int anSrc[2] = {6, 1};
    DIBOperator::scaleTwoLinear(dst.data(), row.data(), anDst, anSrc, false);
    // Rows 1 and 2 of the tripled height must match row 0 within a level. Doubling the width puts
    // source column 1 at destination column 2.
    for (int y = 1; y < 3; ++y)
        for (int x = 0; x < 12; ++x)
            expectPixelNear(dst, x, y, dst.px(x, 0));
    expectPixel(dst, 0, 0, row.px(0, 0));
    expectPixel(dst, 2, 0, row.px(1, 0));
}

TEST(DIBOperatorGeometryTest, CubicCopiesBelowTwoAndStaysInsideAtTheEnd)
{
    Dib src(8, 8);
    src.randomise(12);
    const int anSize[2] = {8, 8};
    unsigned char out[3];
    // Positions below 2 copy the pixel at the truncated coordinates without blending: (1.5, 5.5)
    // reads pixel (1, 5).
    DIBOperator::Cubic(out, src.data(), anSize, 1.5f, 5.5f);
    EXPECT_EQ(0, std::memcmp(out, src.px(1, 5), 3));
    // At a whole position the weights are 0, 1, 0, 0: the pixel itself.
    DIBOperator::Cubic(out, src.data(), anSize, 4.0f, 3.0f);
    EXPECT_EQ(0, std::memcmp(out, src.px(4, 3), 3));
    // The last columns and rows: the window reaches past the image and repeats its edge.
    DIBOperator::Cubic(out, src.data(), anSize, 7.0f, 7.0f);
    EXPECT_EQ(0, std::memcmp(out, src.px(7, 7), 3));
    // A flat picture stays flat (the single-precision weights may lose one level to the truncation).
    Dib flat(8, 8);
    flat.fillColour(40, 90, 140);
    const int want[3] = {140, 90, 40};
    DIBOperator::Cubic(out, flat.data(), anSize, 6.7f, 6.2f);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(out[c], want[c], 1);
    Dib big(13, 11);
    const int anBig[2] = {13, 11};
    // The 8 x 8 flat picture is enlarged to 13 x 11 by the cubic scaler. Every byte must stay
    // within a level of the flat colour, and the padding must stay intact.
    DIBOperator::scaleWithThreeMutiple(big.data(), flat.data(), anBig, anSize);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(big.px(x, y)[c], want[c], 1);
    EXPECT_TRUE(big.paddingIntact());
}

TEST(DIBOperatorGeometryTest, CubicWeights)
{
    // These values fit the cubic kernel with parameter -0.5. Inside 1 it is 1.5|x|^3 - 2.5x^2 + 1,
    // so 0.5 gives 0.1875 - 0.625 + 1 = 0.5625. The outer piece gives -0.0625 at 1.5 and 0 at 2.
    EXPECT_FLOAT_EQ(DIBOperator::MySin(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(DIBOperator::MySin(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(DIBOperator::MySin(0.5f), 0.5625f);
    EXPECT_FLOAT_EQ(DIBOperator::MySin(-1.5f), -0.0625f);
    EXPECT_FLOAT_EQ(DIBOperator::MySin(2.0f), 0.0f);
    // The row vector a times m gives column sums, which b then weighs. Only columns 0 and 3 count,
    // since b is 1, 0, 0, 2.
    const float a[4] = {1, 2, 3, 4};
    const float b[4] = {1, 0, 0, 2};
    float m[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = static_cast<float>(i * 4 + j);
    // column 0: 0 + 8 + 24 + 48 = 80; column 3: 3 + 14 + 33 + 60 = 110.
    EXPECT_FLOAT_EQ(DIBOperator::MatrixMutiple(a, m, b), 80.0f + 2.0f * 110.0f);
}

TEST(DIBOperatorGeometryTest, IdentityWarpKeepsTheLastRowAndColumn)
{
    Dib src(10, 8);
    src.randomise(13);
    // The destination starts at 1. Under the identity, column 9 and row 7 truncate above n - 2,
    // are refused, and keep the 1.
    Dib dst(10, 8, 1);
    const float afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    DIBOperator::transform(dst.data(), src.data(), 10, 8, afIdentity, false);
    const unsigned char one[3] = {1, 1, 1};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            expectPixel(dst, x, y, (x == 9 || y == 7) ? one : src.px(x, y));
    // The two-size form into a larger destination: the source's place, the rest kept.
    Dib wide(16, 12, 1);
    // Pixel (12, 4) lies beyond the 10-wide source. It is refused and keeps its 1, while (3, 4) is
    // copied.
    DIBOperator::transform(wide.data(), 16, 12, src.data(), 10, 8, afIdentity, false);
    expectPixel(wide, 3, 4, src.px(3, 4));
    expectPixel(wide, 12, 4, one);
    EXPECT_TRUE(wide.paddingIntact());
}

TEST(DIBOperatorGeometryTest, CutWarpIsTheTopLeftPartOfTheOneSizeWarp)
{
    Dib src(90, 70);
    src.randomise(15);
    const float afShrink[9] = {0.1f, 0, 0, 0, 0.1f, 0, 20.0f, 20.0f, 1};
    const float afTurn[9] = {0.45f, 0.1f, 0, -0.1f, 0.45f, 0, 6.0f, 1.0f, 1};
    for (const float* pfM : {afShrink, afTurn})
    {
        Dib full(90, 70, 7);
        // The 45 x 35 cut must equal the top-left 45 x 35 of the full-size warp, pixel for pixel.
        DIBOperator::transform(full.data(), src.data(), 90, 70, pfM, false);
        Dib cut(45, 35, 7);
        DIBOperator::transformCut(cut.data(), 45, 35, src.data(), 90, 70, pfM, false);
        for (int y = 0; y < 35; ++y)
            for (int x = 0; x < 45; ++x)
                expectPixel(cut, x, y, full.px(x, y));
        EXPECT_TRUE(cut.paddingIntact());
        Dib gpu(45, 35, 7);
        const Dib before = gpu;
        // With the GPU flag set, the cut leaves every byte of its destination as it was.
        DIBOperator::transformCut(gpu.data(), 45, 35, src.data(), 90, 70, pfM, true);
        EXPECT_EQ(before.bytes, gpu.bytes);
    }
}

TEST(DIBOperatorGeometryTest, MatrixThatCannotBeInvertedLeavesTheDestination)
{
    Dib src(10, 8);
    src.randomise(14);
    // The third column is all zero, so the determinant is 0 and the inversion fails. Both the
    // one-size and two-size forms, with and without the flag, must leave the destination
    // unchanged.
    const float afFlat[9] = {1, 2, 0, 2, 4, 0, 0, 0, 0};
    for (bool bGpu : {false, true})
    {
        Dib dst(10, 8, 33);
        const Dib before = dst;
        DIBOperator::transform(dst.data(), src.data(), 10, 8, afFlat, bGpu);
        EXPECT_EQ(dst.bytes, before.bytes);
        DIBOperator::transform(dst.data(), 10, 8, src.data(), 10, 8, afFlat, bGpu);
        EXPECT_EQ(dst.bytes, before.bytes);
    }
}

namespace
{
DIBOperator::Rect square(float x0, float y0, float x1, float y1)
{
    // The corners go top-left, top-right, bottom-right, bottom-left, as x, y pairs.
    return DIBOperator::Rect{x0, y0, x1, y0, x1, y1, x0, y1};
}
} // namespace

TEST(DIBOperatorGeometryTest, CorrectStopsAtAShortEdgeKeepingEarlierPairs)
{
    Dib src(20, 20);
    src.gradient();
    Dib dst(20, 20, 5);
    // The second source quad is only 0.05 wide. The call stops there, so the second and third
    // destination squares keep their 5s, and only the first pair's copy is made.
    const DIBOperator::Rect srcQuads[3] = {square(0, 0, 9, 9), square(0, 0, 0.05f, 9), square(10, 10, 19, 19)};
    const DIBOperator::Rect dstQuads[3] = {square(0, 0, 9, 9), square(0, 10, 9, 19), square(10, 10, 19, 19)};
    DIBOperator::correct(src.data(), dst.data(), 20, 20, srcQuads, dstQuads, 3, false);
    // The first pair maps a square onto itself: a copy.
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 9; ++x)
            expectPixelNear(dst, x, y, src.px(x, y));
    const unsigned char untouched[3] = {5, 5, 5};
    expectPixel(dst, 4, 14, untouched);
    expectPixel(dst, 14, 14, untouched);
}

TEST(DIBOperatorGeometryTest, CorrectSkipsPixelsBeyondTheImageAndSaturates)
{
    // Column 0 is 255, the others 100: a source point left of the image is
    // extrapolated beyond 255 and stored as 255.
    Dib src(8, 8);
    src.fillColour(100, 100, 100);
    for (int y = 0; y < 8; ++y)
        src.set(0, y, 255, 255, 255);
    Dib dst(8, 8, 7);
    // The quad maps destination x to source x - 4. Pixel (1, 3) therefore samples x = -3, left of
    // the white column 0, and the extrapolated value is stored as 255.
    const DIBOperator::Rect srcQuad = square(-4, 0, 3, 7);
    const DIBOperator::Rect dstQuad = square(0, 0, 7, 7);
    DIBOperator::correct(src.data(), dst.data(), 8, 8, &srcQuad, &dstQuad, 1, false);
    const unsigned char white[3] = {255, 255, 255};
    expectPixel(dst, 1, 3, white);
    // A destination quadrilateral reaching far beyond the image: only pixels inside are written.
    Dib dst2(8, 8, 7);
    const DIBOperator::Rect farQuad = square(-30, -30, 40, 40);
    // Here the image-sized square is the source quad and the far larger square is the destination.
    // Only pixels inside the 8 x 8 image may be written, and the padding must survive.
    DIBOperator::correct(src.data(), dst2.data(), 8, 8, &dstQuad, &farQuad, 1, false);
    EXPECT_TRUE(dst2.paddingIntact());
    // A source below 2 x 2 writes nothing.
    Dib tiny(1, 1, 9);
    Dib tinyDst(1, 1, 3);
    const Dib tinyBefore = tinyDst;
    const DIBOperator::Rect unit = square(0, 0, 1, 1);
    DIBOperator::correct(tiny.data(), tinyDst.data(), 1, 1, &unit, &unit, 1, false);
    EXPECT_EQ(tinyDst.bytes, tinyBefore.bytes);
}

TEST(DIBOperatorGeometryTest, SetSubDIBPastesClipped)
{
    Dib dst(6, 5, 1);
    Dib sub(3, 3);
    sub.randomise(15);
    // The 3 x 3 patch is placed at (4, -1). Its row 0 falls above the image and its column 2 falls
    // at x = 6, past the width, so only four pixels land: (4, 0), (5, 0), (4, 1) and (5, 1).
    DIBOperator::setSubDIB(dst.data(), 6, 5, sub.data(), 3, 3, 4, -1);
    expectPixel(dst, 4, 0, sub.px(0, 1));
    expectPixel(dst, 5, 1, sub.px(1, 2));
    const unsigned char one[3] = {1, 1, 1};
    expectPixel(dst, 3, 0, one);
    expectPixel(dst, 4, 2, one);
    EXPECT_TRUE(dst.paddingIntact());
}

TEST(DIBOperatorGeometryTest, FlaggedCallsWithoutAGpuChangeNothing)
{
    Dib src(30, 20);
    src.randomise(16);
    const int anDst[2] = {17, 13};
    const int anSrc[2] = {30, 20};
    const float afM[9] = {1.1f, 0.1f, 0, -0.1f, 0.9f, 0, 2, 3, 1};
    const DIBOperator::Rect quad = square(1, 1, 15, 12);
    // Each flagged call runs on a random destination and must leave it byte for byte as it was.
    const std::vector<std::pair<const char*, std::function<void(Dib&)>>> calls = {
        {"scaleTwoLinear", [&](Dib& d) { DIBOperator::scaleTwoLinear(d.data(), src.data(), anDst, anSrc, true); }},
        {"getSubDIB", [&](Dib& d) { DIBOperator::getSubDIB(src.data(), 30, 20, d.data(), 17, 13, 15, 10, 12.0f, true); }},
        {"transform", [&](Dib& d) { DIBOperator::transform(d.data(), 17, 13, src.data(), 30, 20, afM, true); }},
        {"correct", [&](Dib& d) { DIBOperator::correct(src.data(), d.data(), 17, 13, &quad, &quad, 1, true); }},
    };
    for (const auto& c : calls)
    {
        Dib dst(17, 13);
        dst.randomise(17);
        const Dib before = dst;
        c.second(dst);
        EXPECT_EQ(dst.bytes, before.bytes) << c.first;
    }
    Dib same(30, 20);
    same.randomise(18);
    const Dib sameBefore = same;
    // The same holds for the one-size transform when the flag is set.
    DIBOperator::transform(same.data(), src.data(), 30, 20, afM, true);
    EXPECT_EQ(same.bytes, sameBefore.bytes);
}
