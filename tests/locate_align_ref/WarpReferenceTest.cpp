// The geometric transform step against warpAffine (bilinear, black border)
// and the back-projection step's correlation and binary maps against
// matchTemplate, on pictures the tests make.

#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "WarpTestUtil.h"

using namespace warptest;

namespace {

// One run of the transform step: a turn in degrees, whole-pixel offsets, and a shrink per axis in
// percent of the source size.
struct WarpCase
{
    float fAngle;
    int nOffsetX;
    int nOffsetY;
    int nShrinkX;
    int nShrinkY;
};

// Lets gtest name a failing case by its values instead of its raw bytes.
void PrintTo(const WarpCase& c, std::ostream* os)
{
    *os << c.fAngle << " deg, offset " << c.nOffsetX << "," << c.nOffsetY << ", shrink " << c.nShrinkX << ","
        << c.nShrinkY;
}

class ImageWarpReference : public StoreFixture, public ::testing::WithParamInterface<WarpCase>
{
protected:
    StepPluginLib& stepPlugin() override
    {
        return imageWarp();
    }
};

// The step's transform as OpenCV's forward 2 x 3 matrix: a turn about the
// centre (w/2, h/2), the offset, then the shrink about the corner.
cv::Matx23d forwardMatrix(const WarpCase& c, int w, int h)
{
    // The degrees become radians in single precision with a float pi, and are widened only
    // afterwards.
    const double a = static_cast<double>(c.fAngle / 180.0f * 3.1415925f);
    const double co = std::cos(a);
    const double si = std::sin(a);
    // Integer halves: for 320 x 240 the turn centre is (160, 120); an odd size would lose its half
    // pixel.
    const double cx = w / 2;
    const double cy = h / 2;
    const double sx = c.nShrinkX / 100.0;
    const double sy = c.nShrinkY / 100.0;
    // Row by row this is x' = sx * (co*x - si*y + cx - co*cx + si*cy + offX), which is a turn
    // about (cx, cy), then the offset, then the scale. For 0 deg, offset 5,3, shrink 100 it is [1
    // 0 5; 0 1 3], so each pixel moves 5 right and 3 down.
    return cv::Matx23d(sx * co, -sx * si, sx * (cx - co * cx + si * cy + c.nOffsetX), sy * si, sy * co,
                       sy * (cy - si * cx - co * cy + c.nOffsetY));
}

TEST_P(ImageWarpReference, AgreesWithWarpAffineWhereTheSourceLiesInside)
{
    const WarpCase& c = GetParam();
    const int w = 320;
    const int h = 240;
    const Bytes gray = texture(w, h, 31, 3);
    Bytes colour(static_cast<size_t>(dibStride(w)) * h);
    // Channel k holds gray/(k+1) + 40k, at most 255/3 + 80 = 165 for k 2, so no byte overflows and
    // swapped channels would show.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                colour[static_cast<size_t>(y) * dibStride(w) + 3 * x + k] =
                    static_cast<unsigned char>(gray[static_cast<size_t>(y) * w + x] / (k + 1) + 40 * k);
    putGray8(1, w, h, gray);
    putDIB(2, w, h, colour);
    // Order in the string: offset x, offset y, angle with two decimals, shrink x, shrink y, then
    // two zeros.
    const QString strTransform =
        QStringLiteral("%1,%2,%3,%4,%5,0,0").arg(c.nOffsetX).arg(c.nOffsetY).arg(c.fAngle, 0, 'f', 2).arg(c.nShrinkX).arg(c.nShrinkY);
    // Gray picture 1 (type 1) runs first, then colour picture 2 (type 0); each is transformed in
    // place in the store.
    for (int nType : {1, 0})
    {
        const int nID = nType == 1 ? 1 : 2;
        ASSERT_EQ(QString(), run(QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID>"
                                                "<Transform>%3</Transform>")
                                     .arg(nType)
                                     .arg(nID)
                                     .arg(strTransform)));
    }
    // The output size is the shrink in float, truncated: 240 at 35 % gives 84 rows.
    const int rw = static_cast<int>(w * (c.nShrinkX / 100.0f));
    const int rh = static_cast<int>(h * (c.nShrinkY / 100.0f));
    ASSERT_EQ(std::make_pair(rw, rh), graySize(1));
    ASSERT_EQ(std::make_pair(rw, rh), dibSize(2));

    const cv::Matx23d m = forwardMatrix(c, w, h);
    cv::Mat cGray;
    cv::Mat cColour;
    // warpAffine is given the forward matrix and fills destinations that fall outside the source
    // with 0.
    cv::warpAffine(cv::Mat(h, w, CV_8UC1, const_cast<unsigned char*>(gray.data())), cGray, m, cv::Size(rw, rh),
                   cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    cv::warpAffine(cv::Mat(h, w, CV_8UC3, colour.data(), dibStride(w)), cColour, m, cv::Size(rw, rh),
                   cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    cv::Matx23d inv;
    // The inverse takes each output pixel back to its source point.
    cv::invertAffineTransform(m, inv);
    const Bytes g = gray8(1);
    const Bytes d = dib(2);
    int nCompared = 0;
    for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x)
        {
            const double sx = inv(0, 0) * x + inv(0, 1) * y + inv(0, 2);
            const double sy = inv(1, 0) * x + inv(1, 1) * y + inv(1, 2);
            // A band of 1 pixel at the top and left and 3 at the right and bottom is skipped, so
            // only interpolation between interior pixels is compared.
            if (sx < 1.0 || sy < 1.0 || sx > w - 3 || sy > h - 3)
                continue;
            ++nCompared;
            // One grey level is allowed for rounding.
            ASSERT_NEAR(cGray.at<unsigned char>(y, x), g[static_cast<size_t>(y) * rw + x], 1) << x << "," << y;
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(cColour.at<cv::Vec3b>(y, x)[k], d[static_cast<size_t>(y) * dibStride(rw) + 3 * x + k], 1)
                    << x << "," << y << " channel " << k;
        }
    // More than a quarter of the output must be compared, so a case whose source lies mostly
    // outside cannot pass with nothing checked.
    EXPECT_GT(nCompared, rw * rh / 4);
}

INSTANTIATE_TEST_SUITE_P(WarpBackMap, ImageWarpReference,
                         ::testing::Values(WarpCase{10.0f, 0, 0, 50, 50}, WarpCase{-33.5f, 7, -4, 80, 60},
                                           WarpCase{90.0f, 0, 0, 100, 100}, WarpCase{0.0f, 5, 3, 100, 100},
                                           WarpCase{171.25f, -12, 20, 100, 35}));

// ---------------------------------------------------------------- BackMap

class BackMapReference : public StoreFixture
{
protected:
    StepPluginLib& stepPlugin() override
    {
        return backMap();
    }
    // Puts the source as Gray8 picture 1, saves the template as t.bmp in the fixture's folder,
    // runs the step with arithmetic type nType, and returns the map stored as Gray8 picture 2.
    Bytes map(const Bytes& src, const Bytes& tmpl, int nType)
    {
        EXPECT_TRUE(m_cDir.isValid());
        putGray8(1, W, H, src);
        const QString strTmpl = saveTemplate(m_cDir, QStringLiteral("t.bmp"), tmpl, T, T);
        EXPECT_EQ(QString(), run(QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><DstPicID>2</DstPicID>"
                                                "<DstName>m</DstName><TmplFile>%1</TmplFile><ArithmType>%2</ArithmType>"
                                                "<AccDeg>0</AccDeg>")
                                     .arg(strTmpl)
                                     .arg(nType)));
        return gray8(2);
    }

    static const int W = 200;
    static const int H = 150;
    static const int T = 32;
    // The template file lives here; QTemporaryDir removes the folder when the fixture goes.
    QTemporaryDir m_cDir;
};

TEST_F(BackMapReference, CorrelationIsTheAbsoluteNormalisedCorrelationAtTheTemplateCentre)
{
    const Bytes src = texture(W, H, 41, 2);
    // Cut at (90, 60), the template matches exactly at centre (106, 76).
    const Bytes tmpl = crop(src, W, 90, 60, T, T);
    const Bytes m = map(src, tmpl, 0);
    ASSERT_EQ(static_cast<size_t>(W) * H, m.size());
    cv::Mat cScore;
    // The score map is (W - T + 1) x (H - T + 1) = 169 x 119, and entry (y - 16, x - 16) belongs
    // to centre (x, y).
    cv::matchTemplate(cv::Mat(H, W, CV_8UC1, const_cast<unsigned char*>(src.data())),
                      cv::Mat(T, T, CV_8UC1, const_cast<unsigned char*>(tmpl.data())), cScore, cv::TM_CCOEFF_NORMED);
    // Centres with the whole template inside the picture; the border is 0.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const unsigned char v = m[static_cast<size_t>(y) * W + x];
            // Valid centres run from 16 to W - 18 = 182 in x, so the last two score columns go
            // unused; every other pixel must be 0.
            if (x < T / 2 || y < T / 2 || x >= W - 1 - T / 2 || y >= H - 1 - T / 2)
            {
                ASSERT_EQ(0, v) << x << "," << y;
                continue;
            }
            // The absolute score is scaled to 0..255 and truncated, with 2 levels of tolerance.
            const int nTheirs = static_cast<int>(255.0f * std::fabs(cScore.at<float>(y - T / 2, x - T / 2)));
            ASSERT_NEAR(nTheirs, v, 2) << x << "," << y;
        }
    EXPECT_GE(m[static_cast<size_t>(60 + T / 2) * W + 90 + T / 2], 254);
}

TEST_F(BackMapReference, BinaryMatchIsTheOverlapRatioOfTheSetPixels)
{
    const Bytes tex = texture(W, H, 43, 2);
    Bytes src(tex.size());
    cv::Mat cOnes(H, W, CV_32FC1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const bool bSet = tex[static_cast<size_t>(y) * W + x] > 127;
            src[static_cast<size_t>(y) * W + x] = bSet ? 255 : 0;
            cOnes.at<float>(y, x) = bSet ? 1.0f : 0.0f;
        }
    // A template that is not a cut of the picture, so the ratios spread.
    const Bytes texT = texture(T, T, 44, 2);
    Bytes tmpl(texT.size());
    cv::Mat cTmpl(T, T, CV_32FC1);
    float fTmplCount = 0;
    for (int i = 0; i < T * T; ++i)
    {
        const bool bSet = texT[i] > 127;
        // The template holds 0/1 bytes, which the gray palette saves as indices 0 and 1.
        tmpl[i] = bSet ? 1 : 0;
        cTmpl.at<float>(i / T, i % T) = bSet ? 1.0f : 0.0f;
        fTmplCount += bSet ? 1.0f : 0.0f;
    }
    const Bytes m = map(src, tmpl, 2);
    cv::Mat cBoth;
    cv::Mat cImgCount;
    // Cross-correlating 0/1 maps counts the pixels set in both; the all-ones template then counts
    // the pixels set in the picture's window.
    cv::matchTemplate(cOnes, cTmpl, cBoth, cv::TM_CCORR);
    cv::matchTemplate(cOnes, cv::Mat(T, T, CV_32FC1, cv::Scalar(1.0f)), cImgCount, cv::TM_CCORR);
    int nNonZero = 0;
    for (int y = T / 2; y < H - 1 - T / 2; ++y)
        for (int x = T / 2; x < W - 1 - T / 2; ++x)
        {
            // The float sums are rounded back to whole counts.
            const double dBoth = std::round(cBoth.at<float>(y - T / 2, x - T / 2));
            const double dEither = std::round(cImgCount.at<float>(y - T / 2, x - T / 2)) + fTmplCount - dBoth;
            // Union = picture count + template count - both. For 300 common, 500 and 520 set, the
            // union is 720 and 255 * 300 / 720 = 106.25 truncates to 106.
            const int nTheirs = dEither > 0 ? static_cast<int>(255.0 * dBoth / dEither) : 0;
            const unsigned char v = m[static_cast<size_t>(y) * W + x];
            ASSERT_NEAR(nTheirs, v, 1) << x << "," << y;
            nNonZero += v != 0;
        }
    // At least 101 non-zero ratios, so an all-zero map cannot pass.
    EXPECT_GT(nNonZero, 100);
}

} // namespace
