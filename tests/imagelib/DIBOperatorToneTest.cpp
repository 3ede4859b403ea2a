// Tone, colour-space and region operations of DIBOperator.
#include "CIETransform.h"
#include "DIBOperator.h"
#include "DibTestImage.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using Nivo::DIBOperator;
using Bytes = std::vector<unsigned char>;

namespace
{
// Returns one unpadded byte plane, w*h bytes filled with uchFill. It serves both as an operator's
// destination and as the expected value when output must stay untouched. The size is multiplied in
// size_t so that large pictures cannot overflow int.
Bytes plane(const Dib& d, unsigned char uchFill = 0)
{
    return Bytes(static_cast<size_t>(d.w) * static_cast<size_t>(d.h), uchFill);
}

// The committed photo (240 x 160) as a DIB.
Dib photo()
{
    // Converting to Format_RGB888 makes each scanline packed red, green, blue triples, three bytes
    // per pixel, which the loop below indexes as s[3 * x].
    const QImage img = QImage(QStringLiteral(LUMO_TEST_DATA_DIR "/coffee.png")).convertToFormat(QImage::Format_RGB888);
    // Dib::set takes red, green, blue in that order. The other tests read px()[2] as red and
    // px()[0] as blue, so the Dib keeps them reversed in memory.
    Dib d(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y)
    {
        const unsigned char* s = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            d.set(x, y, s[3 * x], s[3 * x + 1], s[3 * x + 2]);
    }
    return d;
}
} // namespace

TEST(DIBOperatorToneTest, ColorDistanceOfTheReferenceAndOfAFarRed)
{
    Dib img(3, 1);
    img.set(0, 0, 10, 20, 30);
    img.set(1, 0, 255, 20, 30);
    img.set(2, 0, 10, 20, 30);
    // The destination starts at 7 rather than 0, so a byte the call does not write still shows up
    // as 7.
    Bytes dst = plane(img, 7);
    // Type 0 with reference (10, 20, 30): the identical pixels at x = 0 and x = 2 must give 255,
    // and the far red at x = 1 must give exactly 86.
    DIBOperator::ColorDistance(0, 10, 20, 30, img.data(), dst.data(), 3, 1, false);
    EXPECT_EQ(dst[0], 255);
    EXPECT_EQ(dst[1], 86);
    // Each colour space gives its reference colour 255.
    for (int nType = 1; nType <= 3; ++nType)
    {
        Bytes d = plane(img);
        DIBOperator::ColorDistance(nType, 10, 20, 30, img.data(), d.data(), 3, 1, false);
        EXPECT_EQ(d[0], 255) << nType;
        EXPECT_LT(d[1], 255) << nType;
    }
    // Another type, and the flag without a GPU, write nothing.
    Bytes untouched = plane(img, 7);
    // Type 4 lies outside 0..3, and the second call sets the GPU flag where no GPU is present.
    // Both must leave every 7 in place.
    DIBOperator::ColorDistance(4, 10, 20, 30, img.data(), untouched.data(), 3, 1, false);
    DIBOperator::ColorDistance(0, 10, 20, 30, img.data(), untouched.data(), 3, 1, true);
    EXPECT_EQ(untouched, plane(img, 7));
}

TEST(DIBOperatorToneTest, PlanesOfAGrayPixel)
{
    Dib img(2, 2);
    img.fillColour(100, 100, 100);
    Bytes h = plane(img, 7), s = plane(img, 7), i = plane(img, 7);
    // Type 1 on a uniform gray of 100 must give zero hue and saturation. The third plane must be
    // 99, not 100, because that plane is rescaled, as the per-pixel test below spells out.
    DIBOperator::RGB2OtherColorSpace(1, img.data(), h.data(), s.data(), i.data(), 2, 2, false);
    EXPECT_EQ(h, plane(img, 0));
    EXPECT_EQ(s, plane(img, 0));
    EXPECT_EQ(i, plane(img, 99));
    // Null planes are skipped; RGB planes are the channels.
    img.set(1, 1, 200, 50, 3);
    Bytes g = plane(img, 7);
    // Only the second plane is passed. The null first and third planes must be skipped without a
    // crash.
    DIBOperator::RGB2OtherColorSpace(0, img.data(), nullptr, g.data(), nullptr, 2, 2, false);
    EXPECT_EQ(g[3], 50);
    EXPECT_EQ(g[0], 100);
}

TEST(DIBOperatorToneTest, LuvAndXyzPlanesFollowTheirScales)
{
    Dib img(1, 1);
    img.set(0, 0, 255, 255, 255);
    Bytes a = plane(img), b = plane(img), c = plane(img);
    DIBOperator::RGB2OtherColorSpace(2, img.data(), a.data(), b.data(), c.data(), 1, 1, false);
    float L, u, v;
    CIETransform::RGB2Luv(255, 255, 255, L, u, v);
    // The expected bytes apply the same scaling to the same CIETransform result and truncate it
    // with static_cast<int>, so any rounding in the operator would fail here.
    EXPECT_EQ(a[0], static_cast<int>(L / 100.0 * 255.0));
    EXPECT_EQ(b[0], static_cast<int>((u + 87.0f) / 186.0 * 255.0));
    EXPECT_EQ(c[0], static_cast<int>((v + 108.0f) / 203.0 * 255.0));
    // The call reuses a, b and c. Type 3 overwrites every byte that type 2 wrote, so no earlier
    // value can leak into the check.
    DIBOperator::RGB2OtherColorSpace(3, img.data(), a.data(), b.data(), c.data(), 1, 1, false);
    float x, y, z;
    CIETransform::RGB2xyz(255, 255, 255, x, y, z);
    EXPECT_EQ(a[0], static_cast<int>(x / 0.64 * 255.0));
    EXPECT_EQ(b[0], static_cast<int>(y / 0.6 * 255.0));
    EXPECT_EQ(c[0], static_cast<int>(z / 0.79 * 255.0));

}

TEST(DIBOperatorToneTest, PlanesAreTheConversionsOfEachPixel)
{
    // Wider than a block of the plane loops, every colour level present.
    Dib img(300, 60);
    // Random colours fill the picture, then row 0 is overwritten with the grays 0..255 so every
    // channel level is seen at least once.
    img.randomise(22);
    for (int x = 0; x < 256; ++x)
        img.set(x, 0, x, x, x);
    // Clamps to 0..255 and truncates toward zero. For example byte(300.7) is 255, byte(12.9) is 12
    // and byte(-3) is 0. A NaN fails both comparisons and also gives 0.
    auto byte = [](double v) { return v >= 255.0 ? 255 : (v > 0.0 ? static_cast<int>(v) : 0); };
    for (int nType = 1; nType <= 3; ++nType)
    {
        Bytes a = plane(img), b = plane(img), c = plane(img), only2 = plane(img, 5);
        DIBOperator::RGB2OtherColorSpace(nType, img.data(), a.data(), b.data(), c.data(), 300, 60, false);
        // Asking for the middle plane alone must produce exactly the same bytes as the full call,
        // so computing one plane cannot depend on the others being requested.
        DIBOperator::RGB2OtherColorSpace(nType, img.data(), nullptr, only2.data(), nullptr, 300, 60, false);
        EXPECT_EQ(only2, b) << nType;
        // One mismatch count keeps a failing run to a single message instead of up to 54000 (300 *
        // 60 * 3) separate ones.
        long long nMismatches = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 300; ++x)
            {
                const unsigned char* p = img.px(x, y);
                float f1, f2, f3;
                int w1, w2, w3;
                if (nType == 1)
                {
                    // CIETransform takes red, green, blue, while the pixel bytes run blue, green,
                    // red, hence p[2], p[1], p[0].
                    CIETransform::RGB2HSV_Cylinder(p[2], p[1], p[0], f1, f2, f3);
                    w1 = byte(f1 / 360.0 * 255.0), w2 = byte(f2 * 255.0), w3 = byte(f3 / 442.0 * 255.0);
                }
                else if (nType == 2)
                {
                    CIETransform::RGB2Luv(p[2], p[1], p[0], f1, f2, f3);
                    w1 = byte(f1 / 100.0 * 255.0), w2 = byte((f2 + 87.0f) / 186.0 * 255.0),
                    w3 = byte((f3 + 108.0f) / 203.0 * 255.0);
                }
                else
                {
                    CIETransform::RGB2xyz(p[2], p[1], p[0], f1, f2, f3);
                    w1 = byte(f1 / 0.64 * 255.0), w2 = byte(f2 / 0.6 * 255.0), w3 = byte(f3 / 0.79 * 255.0);
                }
                // Planes are unpadded, so a pixel's index is y * 300 + x even though the Dib's own
                // rows may be longer.
                const size_t i = static_cast<size_t>(y) * 300 + x;
                nMismatches += (a[i] != w1) + (b[i] != w2) + (c[i] != w3);
            }
        EXPECT_EQ(nMismatches, 0) << "type " << nType;
    }
}

TEST(DIBOperatorToneTest, ChannelCombinationsLeaveTheDestinationWhenNoPlanesWereFormed)
{
    Dib img(4, 3);
    img.fillColour(255, 128, 64);
    // The 200s in this scratch would change the destination if a call combined planes it had not
    // first formed.
    Bytes work(3 * 12, 200); // scratch that nothing wrote must not be combined
    for (bool bGpu : {false, true})
        for (int nType : {bGpu ? 0 : -1, 4})
        {
            Bytes dst = plane(img, 9);
            DIBOperator::ChannelMultiply(work.data(), nType, img.data(), dst.data(), 4, 3, bGpu);
            EXPECT_EQ(dst, plane(img, 9)) << nType << " " << bGpu;
            DIBOperator::ChannelMaxMin(work.data(), true, nType, img.data(), dst.data(), 4, 3, bGpu);
            EXPECT_EQ(dst, plane(img, 9)) << nType << " " << bGpu;
        }
    Bytes dst = plane(img);
    DIBOperator::ChannelMultiply(work.data(), 0, img.data(), dst.data(), 4, 3, false);
    // For the colour (255, 128, 64): 1 * (128/255) * (64/255) * 255 = 32.125, truncated to 32.
    // Every pixel is alike, so index 5 stands for all.
    EXPECT_EQ(dst[5], static_cast<int>(255.0f / 255.0f * (128.0f / 255.0f) * (64.0f / 255.0f) * 255.0f));
    DIBOperator::ChannelMaxMin(work.data(), true, 0, img.data(), dst.data(), 4, 3, false);
    // The largest of 255, 128 and 64 is 255, and the smallest is 64.
    EXPECT_EQ(dst[5], 255);
    DIBOperator::ChannelMaxMin(work.data(), false, 0, img.data(), dst.data(), 4, 3, false);
    EXPECT_EQ(dst[5], 64);
}

// The rows a loop cuts into (widths around the vector lengths, a single
// pixel) against the rule written plainly: the RGB planes are the channels,
// the scratch holds the three planes, and each destination byte is the
// product (single precision, truncated), largest or smallest of the planes.
TEST(DIBOperatorToneTest, PlanesAndCombinationsEqualThePlainRuleOnRandomPictures)
{
    // The widths 1, 7, 16, 33, 65 and 300 fall below, on and just past typical vector lengths, so
    // every partial row path is reached.
    for (int w : {1, 7, 16, 33, 65, 300})
    {
        const int h = 5;
        Dib img(w, h);
        img.randomise(static_cast<unsigned int>(w));
        const size_t n = static_cast<size_t>(w) * h;
        Bytes r = plane(img), g = plane(img), b = plane(img), g2 = plane(img, 3);
        DIBOperator::RGB2OtherColorSpace(0, img.data(), r.data(), g.data(), b.data(), w, h, false);
        DIBOperator::RGB2OtherColorSpace(0, img.data(), nullptr, g2.data(), nullptr, w, h, false);
        EXPECT_EQ(g2, g) << w;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const unsigned char* p = img.px(x, y);
                const size_t i = static_cast<size_t>(y) * w + x;
                // ASSERT_TRUE returns from the test on the first wrong pixel, so one bad width
                // cannot flood the log.
                ASSERT_TRUE(r[i] == p[2] && g[i] == p[1] && b[i] == p[0]) << w << " " << x << "," << y;
            }
        for (int nType = 0; nType <= 3; ++nType)
        {
            Bytes p1 = plane(img), p2 = plane(img), p3 = plane(img);
            DIBOperator::RGB2OtherColorSpace(nType, img.data(), p1.data(), p2.data(), p3.data(), w, h, false);
            // The scratch is expected to hold the three planes back to back, each n bytes, in
            // first, second, third order.
            Bytes planes = p1;
            planes.insert(planes.end(), p2.begin(), p2.end());
            planes.insert(planes.end(), p3.begin(), p3.end());
            Bytes product(n), largest(n), smallest(n);
            for (size_t i = 0; i < n; ++i)
            {
                const float v = static_cast<float>(p1[i]) / 255.0f * (static_cast<float>(p2[i]) / 255.0f) *
                                (static_cast<float>(p3[i]) / 255.0f) * 255.0f;
                // The product is clamped to 255 and truncated, matching the single-precision plain
                // rule stated above.
                product[i] = static_cast<unsigned char>(std::min(255, static_cast<int>(v)));
                largest[i] = std::max(std::max(p1[i], p2[i]), p3[i]);
                smallest[i] = std::min(std::min(p1[i], p2[i]), p3[i]);
            }
            // dst starts at 1 so that a byte left unwritten cannot match a product of 0.
            Bytes work(3 * n, 0), dst = plane(img, 1);
            DIBOperator::ChannelMultiply(work.data(), nType, img.data(), dst.data(), w, h, false);
            EXPECT_EQ(dst, product) << w << " type " << nType;
            EXPECT_EQ(work, planes) << w << " type " << nType;
            DIBOperator::ChannelMaxMin(work.data(), true, nType, img.data(), dst.data(), w, h, false);
            EXPECT_EQ(dst, largest) << w << " type " << nType;
            DIBOperator::ChannelMaxMin(work.data(), false, nType, img.data(), dst.data(), w, h, false);
            EXPECT_EQ(dst, smallest) << w << " type " << nType;
        }
    }
}

// Planes larger than the caches are split past them where the three lie
// alike against 16-byte boundaries: the same bytes for planes in one buffer
// at places alike (0 or 5 past a boundary, so that every row starts with a few
// single pixels) and unlike, with widths whose rows end in every remainder of
// the 32-pixel blocks; no byte around the planes is written.
TEST(DIBOperatorToneTest, LargeRGBPlanesAreTheChannelsWhereverThePlanesLie)
{
    struct Size
    {
        int w;
        int h;
    };
    // The widths are 2048 (a whole number of 32-pixel blocks), 2053 (5 past a block) and 4001 (1
    // past a block). All three pictures are large enough to exceed the caches.
    for (const Size& sz : {Size{2048, 1366}, Size{2053, 1400}, Size{4001, 700}})
    {
        Dib img(sz.w, sz.h);
        img.randomise(static_cast<unsigned int>(sz.w));
        const size_t n = static_cast<size_t>(sz.w) * static_cast<size_t>(sz.h);
        Bytes r(n), g(n), b(n);
        for (int y = 0; y < sz.h; ++y)
            for (int x = 0; x < sz.w; ++x)
            {
                const unsigned char* px = img.px(x, y);
                const size_t i = static_cast<size_t>(y) * sz.w + x;
                r[i] = px[2];
                g[i] = px[1];
                b[i] = px[0];
            }
        struct Places
        {
            size_t a1, a2, a3;
        };
        // Rounds n up to a multiple of 64. For 2053 x 1400, n = 2874200 becomes 2874240. For 2048
        // x 1366, n = 2797568 is already a multiple and stays unchanged.
        const size_t nRound = (n + 63) & ~static_cast<size_t>(63);
        // The first placement keeps all planes 64 apart, and the second moves all of them 5
        // further. The third places them at 64, 67 + nRound and 73 + 2 * nRound, so each plane
        // lies differently against 16.
        for (const Places& pl : {Places{64, 64 + nRound, 64 + 2 * nRound}, Places{69, 69 + nRound, 69 + 2 * nRound},
                                 Places{64, 67 + nRound, 73 + 2 * nRound}})
        {
            // 192 spare bytes leave room for the largest start offset of 73, and they leave bytes
            // after every plane that must keep their 7.
            Bytes buffer(3 * nRound + 192, 7);
            // The buffer's own start is not aligned by the test: its place
            // against 16 decides together with a1.
            DIBOperator::RGB2OtherColorSpace(0, img.data(), buffer.data() + pl.a1, buffer.data() + pl.a2,
                                             buffer.data() + pl.a3, sz.w, sz.h, false);
            // The offset is cast to long to match the iterator's signed difference type.
            EXPECT_TRUE(std::equal(r.begin(), r.end(), buffer.begin() + static_cast<long>(pl.a1))) << sz.w << " " << pl.a1;
            EXPECT_TRUE(std::equal(g.begin(), g.end(), buffer.begin() + static_cast<long>(pl.a2))) << sz.w << " " << pl.a2;
            EXPECT_TRUE(std::equal(b.begin(), b.end(), buffer.begin() + static_cast<long>(pl.a3))) << sz.w << " " << pl.a3;
            long long nOutside = 0;
            for (size_t i = 0; i < buffer.size(); ++i)
            {
                const bool bInside = (i >= pl.a1 && i < pl.a1 + n) || (i >= pl.a2 && i < pl.a2 + n) ||
                                     (i >= pl.a3 && i < pl.a3 + n);
                // Only bytes outside all three planes are checked. A random 7 written inside a
                // plane therefore cannot be miscounted as untouched.
                nOutside += !bInside && buffer[i] != 7;
            }
            EXPECT_EQ(nOutside, 0) << sz.w << " " << pl.a1;
        }
    }
}

TEST(DIBOperatorToneTest, AdjustRGB)
{
    Dib small(2, 100);
    small.randomise(20);
    const Dib before = small;
    // The test expects this 2-pixel-wide picture to come back unchanged, both without the GPU flag
    // and with it.
    DIBOperator::adjustRGB(small.data(), 2, 100, 2.0f, 2.0f, 2.0f, 3.0f, 3.0f, 3.0f, false);
    EXPECT_EQ(small.bytes, before.bytes);
    DIBOperator::adjustRGB(small.data(), 2, 100, 2.0f, 2.0f, 2.0f, 3.0f, 3.0f, 3.0f, true);
    EXPECT_EQ(small.bytes, before.bytes);

    Dib img(5, 4);
    img.randomise(21);
    const Dib orig = img;
    // Gammas and gains of 1 must reproduce every byte exactly, with no rounding drift on either
    // path.
    DIBOperator::adjustRGB(img.data(), 5, 4, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, false);
    EXPECT_EQ(img.bytes, orig.bytes);
    DIBOperator::adjustRGB(img.data(), 5, 4, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, true);
    EXPECT_EQ(img.bytes, orig.bytes);
    // Red gamma 2, green gain 1.5, blue gamma 100 (limited to 10).
    DIBOperator::adjustRGB(img.data(), 5, 4, 2.0f, 1.0f, 100.0f, 1.0f, 1.5f, 1.0f, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const unsigned char* o = orig.px(x, y);
            const unsigned char* p = img.px(x, y);
            // Raises the level over 255 to the gamma in double precision, scales the result by 255
            // in float, multiplies by the gain, truncates and caps at 255. For level 200, gamma 2
            // gives 156.86, so 156. Gain 1.5 gives 300, so 255.
            auto curve = [](int i, double g, float k) {
                const float f = static_cast<float>(std::pow(static_cast<double>(i / 255.0f), g) * 255.0);
                return std::min(static_cast<int>(f * k), 255);
            };
            EXPECT_EQ(p[2], curve(o[2], 2.0, 1.0f));
            EXPECT_EQ(p[1], curve(o[1], 1.0, 1.5f));
            // Blue is checked against gamma 10 although 100 was passed, so the operator must cap
            // the gamma at 10.
            EXPECT_EQ(p[0], curve(o[0], 10.0, 1.0f));
        }
    EXPECT_TRUE(img.paddingIntact());
}

TEST(DIBOperatorToneTest, AutoBrightnessOfAFlatGray)
{
    // Gray 100 everywhere, ratio 0.01: low 99, high 101.
    struct Case
    {
        bool bDark, bBright;
        int nWant;
    };
    // Each case pairs the two flags with the single level every channel must end at.
    for (const Case& c : {Case{false, true, 252}, Case{true, false, 2}, Case{true, true, 251}, Case{false, false, 100}})
    {
        Dib img(7, 5);
        img.fillColour(100, 100, 100);
        DIBOperator::AutoBrightness(img.data(), 7, 5, 0.01f, c.bDark, c.bBright);
        // A middle pixel's blue and a corner pixel's red are both checked, so edges and all
        // channels are covered.
        EXPECT_EQ(img.px(3, 2)[0], c.nWant) << c.bDark << c.bBright;
        EXPECT_EQ(img.px(6, 4)[2], c.nWant);
        EXPECT_TRUE(img.paddingIntact());
    }
}

TEST(DIBOperatorToneTest, DeviationValueKeepsAFlatPictureAndPicksTheMajoritySide)
{
    Dib img(9, 7);
    img.fillColour(30, 60, 90);
    const Dib before = img;
    // The scratch is sized from the Dib's stride rather than its width, so padded rows fit.
    Bytes work(static_cast<size_t>(img.stride) * 7 + 4 * 25);
    // On a flat picture every neighbourhood already agrees, so radius 2 must change nothing.
    DIBOperator::DeviationValue(work.data(), img.data(), 9, 7, 2, false);
    EXPECT_EQ(img.bytes, before.bytes);
    // A dark pixel alone in a bright area takes the bright colour.
    img.set(4, 3, 0, 0, 0);
    const Dib spot = img;
    // The GPU flag without a GPU and a radius of 0 must each leave the spot in place. Only the
    // last call may change it.
    DIBOperator::DeviationValue(work.data(), img.data(), 9, 7, 1, true); // no GPU: nothing
    EXPECT_EQ(img.bytes, spot.bytes);
    DIBOperator::DeviationValue(work.data(), img.data(), 9, 7, 0, false); // radius 0: nothing
    EXPECT_EQ(img.bytes, spot.bytes);
    DIBOperator::DeviationValue(work.data(), img.data(), 9, 7, 1, false);
    // Comparing with the picture before the spot means the dark pixel must take exactly the
    // surrounding colour (30, 60, 90).
    EXPECT_EQ(img.bytes, before.bytes);
}

TEST(DIBOperatorToneTest, ContrastReductionKeepsBlackPixelsDefined)
{
    for (float fSigma : {0.5f, 2.0f})
    {
        Dib img(16, 12);
        img.gradient();
        for (int x = 0; x < 16; ++x)
            img.set(x, 5, 0, 0, 0); // gray 0 in the first plane
        // The scratch holds two unpadded w*h areas plus two stride-wide copies of the picture's
        // rows.
        std::vector<unsigned char> scratch(2 * 16 * 12 + 2 * static_cast<size_t>(img.stride) * 12);
        DIBOperator::ContrastReduction(scratch.data(), img.data(), 16, 12, 0.5f, fSigma, 0.8f);
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(img.px(x, 5)[1], 0) << fSigma;
        EXPECT_TRUE(img.paddingIntact());
        // Brightness order is kept where the picture was not flat.
        int nBright = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                nBright += img.px(x, y)[1] > 0;
        // Row 5 accounts for 16 of the 192 pixels. At least 161 must stay above 0, so almost every
        // gradient pixel keeps some brightness.
        EXPECT_GT(nBright, 16 * 10) << fSigma;
    }
}

namespace
{
// Bundles a picture with the label plane the flood fill updates in place: one unsigned short per
// pixel, where 0 means unlabelled. It also holds a queue of 3 * w * h shorts. Tests seed labels
// through at(), call run(), then read the labels back.
struct Fill
{
    Dib img;
    std::vector<unsigned short> labels;
    std::vector<short> queue;
    // labels and queue are sized from img.w and img.h. This works only because img is declared
    // first and is therefore initialised first.
    explicit Fill(Dib d)
        : img(std::move(d)), labels(static_cast<size_t>(img.w) * img.h, 0), queue(3 * static_cast<size_t>(img.w) * img.h)
    {
    }
    unsigned short& at(int x, int y) { return labels[static_cast<size_t>(y) * img.w + x]; }
    void run(int nRadius, int nThreshold, int nRounds, int nMode, const bool* pbMask = nullptr)
    {
        DIBOperator::doSmoothFloodFill(queue.data(), pbMask, labels.data(), img.data(), img.w, img.h, nRadius,
                                       nThreshold, nRounds, nMode);
    }
};

// A uniform gray of 120, so the fill meets no colour edges.
Dib flat(int w, int h)
{
    Dib d(w, h);
    d.fillColour(120, 120, 120);
    return d;
}
} // namespace

TEST(DIBOperatorToneTest, SmoothFloodFillWithoutLabelsChangesNothing)
{
    Fill f(flat(20, 20));
    f.run(3, 20, 5, 123);
    // With no seed labels, nothing may be labelled, whatever the rounds and radius.
    EXPECT_EQ(f.labels, std::vector<unsigned short>(400, 0));
}

TEST(DIBOperatorToneTest, SmoothFloodFillWithOneRoundFillsOnlyWhatGrowsAtOnce)
{
    // One labelled column: a neighbour sees 5 of the 21 disc pixels, an
    // increase of 0.57, below 1: nothing is ever filled.
    Fill one(flat(20, 20));
    for (int y = 0; y < 20; ++y)
        one.at(0, y) = 1;
    const std::vector<unsigned short> start = one.labels;
    // A single round is given here, so a growth below 1 must leave the labels exactly as seeded.
    one.run(2, 20, 1, 123);
    EXPECT_EQ(one.labels, start);
    // With two rounds the same increase counts (it is at least 1/2).
    Fill two(flat(20, 20));
    for (int y = 0; y < 20; ++y)
        two.at(0, y) = 1;
    two.run(2, 20, 2, 123);
    EXPECT_EQ(two.at(1, 10), 1);
    // Three labelled columns: 8 of 21, an increase above 1: filled at once, and on across the flat picture.
    Fill three(flat(20, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 3; ++x)
            three.at(x, y) = 1;
    three.run(2, 20, 1, 123);
    EXPECT_EQ(three.at(3, 10), 1);
    // Column 19 is the far edge, so one round must keep growing across the whole flat picture.
    EXPECT_EQ(three.at(19, 10), 1);
}

TEST(DIBOperatorToneTest, SmoothFloodFillLimits)
{
    // A threshold of 0 counts as 1 (a flat picture has no edges either way).
    Fill zero(flat(12, 12));
    Fill oneThreshold(flat(12, 12));
    for (Fill* f : {&zero, &oneThreshold})
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 3; ++x)
                f->at(x, y) = 2;
    // Thresholds 0 and 1 must give identical labels, and the fill must still reach column 11.
    zero.run(2, 0, 3, 1);
    oneThreshold.run(2, 1, 3, 1);
    EXPECT_EQ(zero.labels, oneThreshold.labels);
    EXPECT_EQ(zero.at(11, 6), 2);
    // A mask keeps the fill out.
    Fill masked(flat(12, 12));
    // Every pixel may be filled except those in column 6, which is 0 in every row.
    std::vector<unsigned char> mask(144, 1);
    for (int y = 0; y < 12; ++y)
    {
        masked.at(0, y) = 3;
        masked.at(1, y) = 3;
        masked.at(2, y) = 3;
        mask[static_cast<size_t>(y) * 12 + 6] = 0;
    }
    // std::vector<bool> has no data(), so a vector of 0/1 chars is passed as const bool* instead.
    std::vector<char> boolMask(mask.begin(), mask.end());
    masked.run(2, 20, 3, 123, reinterpret_cast<const bool*>(boolMask.data()));
    // The fill reaches column 5, stops at the masked column 6, and must not cross it to reach
    // column 8.
    EXPECT_EQ(masked.at(5, 6), 3);
    EXPECT_EQ(masked.at(6, 6), 0);
    EXPECT_EQ(masked.at(8, 6), 0);
    // Wider than 16-bit coordinates: nothing.
    Fill wide(flat(32768, 1));
    wide.at(0, 0) = 1;
    const std::vector<unsigned short> wideStart = wide.labels;
    wide.run(2, 20, 3, 123);
    EXPECT_EQ(wide.labels, wideStart);
}

TEST(DIBOperatorToneTest, SmoothFloodFillOnAPhotoStopsAtTheColourEdge)
{
    Fill f(photo());
    ASSERT_EQ(f.img.w, 240);
    ASSERT_EQ(f.img.h, 160);
    // Seed 1 on the crema in the cup, seed 2 on the wooden table.
    const int cx = 115, cy = 55, tx = 215, ty = 35;
    // Each seed is a 3 x 3 square centred on its point.
    for (int d = -1; d <= 1; ++d)
        for (int e = -1; e <= 1; ++e)
        {
            f.at(cx + d, cy + e) = 1;
            f.at(tx + d, ty + e) = 2;
        }
    f.run(3, 30, 5, 123);
    int anCount[3] = {0, 0, 0};
    int nRedUnderOne = 0; // the saucer and cup's red beside the crema
    for (int y = 0; y < f.img.h; ++y)
        for (int x = 0; x < f.img.w; ++x)
            ++anCount[std::min<int>(f.at(x, y), 2)];
    EXPECT_GT(anCount[1], 200);
    EXPECT_GT(anCount[2], 200);
    // The crema region stays inside the cup's white rim; the table region does not reach the crema.
    for (int y = 0; y < f.img.h; ++y)
        for (int x = 0; x < f.img.w; ++x)
            if (f.at(x, y) == 1)
                nRedUnderOne += (x < 60 || x > 170 || y > 100);
    EXPECT_EQ(nRedUnderOne, 0);
    // Eight pixels below the crema seed must not belong to the table's region.
    EXPECT_NE(f.at(cx, cy + 8), 2);
    EXPECT_NE(f.at(tx, ty), 1);
}

TEST(DIBOperatorToneTest, FlaggedCallsWithoutAGpuChangeNothing)
{
    Dib img(12, 9);
    img.randomise(30);
    const Dib before = img;
    Bytes a = plane(img, 1), b = plane(img, 2), c = plane(img, 3);
    for (int nType = 0; nType <= 3; ++nType)
        DIBOperator::RGB2OtherColorSpace(nType, img.data(), a.data(), b.data(), c.data(), 12, 9, true);
    EXPECT_EQ(a, plane(img, 1));
    EXPECT_EQ(b, plane(img, 2));
    EXPECT_EQ(c, plane(img, 3));
    DIBOperator::adjustRGB(img.data(), 12, 9, 2, 2, 2, 2, 2, 2, true);
    EXPECT_EQ(img.bytes, before.bytes);
}
