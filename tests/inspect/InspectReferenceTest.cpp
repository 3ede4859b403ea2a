// The steps against OpenCV's imgproc on real pictures (tests/data): region
// search against connected components, the rotated box against
// minAreaRect, Sobel borders against cv::Sobel and Canny against cv::Canny.
// OpenCV is a reference here only; the plug-ins never link it.

#include <cmath>

#include <QImage>

#include <opencv2/imgproc.hpp>

#include "InspectTestUtil.h"

using namespace inspecttest;

namespace {

// 8-bit gray picture of a file of tests/data.
cv::Mat loadGray(const char* pchName)
{
    // INSPECT_TEST_DATA_DIR is a string literal joined with the slash at compile time. A missing
    // or unreadable file leaves cImg null, and the empty matrix fails the caller's check.
    QImage cImg(QStringLiteral(INSPECT_TEST_DATA_DIR "/") + QLatin1String(pchName));
    if (cImg.isNull())
        return cv::Mat();
    // Whatever the file's format, Qt turns it into one gray byte per pixel.
    cImg = cImg.convertToFormat(QImage::Format_Grayscale8);
    cv::Mat m(cImg.height(), cImg.width(), CV_8UC1);
    // The copy goes row by row because QImage pads each scan line to a multiple of 4 bytes, while
    // this new cv::Mat is packed at exactly width bytes per row.
    for (int y = 0; y < cImg.height(); ++y)
        std::memcpy(m.ptr(y), cImg.constScanLine(y), static_cast<size_t>(cImg.width()));
    return m;
}

// Unlike StepFixture, this fixture is not tied to one plug-in. Each test names its step in run,
// and a plug-in that failed to load shows up there with its error string.
class Reference : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        StepDataHub::deleteInstance(m_pcRAZ);
    }
    // Copies a CV_8UC1 matrix into Gray8 picture nID, creating it in the store when new; the Gray8
    // rows are packed at m.cols bytes.
    void put(int nID, const cv::Mat& m)
    {
        ParamGray8* pc = m_pcRAZ->getParamGray8(nID);
        pc->resize(m.cols, m.rows);
        for (int y = 0; y < m.rows; ++y)
            std::memcpy(pc->getGray8() + static_cast<size_t>(y) * m.cols, m.ptr(y), static_cast<size_t>(m.cols));
    }
    // Reads picture nID back in one copy, since both buffers are width x height bytes with no row
    // padding. EdgeProbe results are read this way from the id they were written over.
    cv::Mat get(int nID)
    {
        ParamGray8* pc = m_pcRAZ->requestParamGray8Map()->value(nID);
        cv::Mat m(pc->getHeight(), pc->getWidth(), CV_8UC1);
        std::memcpy(m.data, pc->getGray8(), m.total());
        return m;
    }
    // Returns the step's error text; every test asserts it is empty, which marks success.
    QString run(const char* pchPlugin, const QString& strConfig)
    {
        Plugin& c = Plugin::get(pchPlugin);
        EXPECT_TRUE(c.isLoaded()) << c.errorString().toStdString();
        return c.execute(strConfig, m_pcRAZ);
    }

    StepDataHub* m_pcRAZ = nullptr;
};

TEST_F(Reference, CoinsRegionsEqualConnectedComponents)
{
    const cv::Mat img = loadGray("coins.png");
    ASSERT_FALSE(img.empty());
    put(1, img);
    const int nLow = 100;
    const int nHigh = 255;
    const int nMinArea = 20;
    // StartY and EndY are the inclusive gray range that is kept, the same range cv::inRange tests,
    // so the step groups exactly the set pixels of bin.
    ASSERT_EQ(QString(), run("RegionSeek", QStringLiteral("<SrcPicID>1</SrcPicID><AreaID>2</AreaID><StartY>%1</StartY>"
                                                          "<EndY>%2</EndY><MinArea>%3</MinArea><MaxArea>-1</MaxArea>"
                                                          "<MaxAreaNum>-1</MaxAreaNum><ToLarge>0</ToLarge>")
                                               .arg(nLow)
                                               .arg(nHigh)
                                               .arg(nMinArea)));

    cv::Mat bin;
    cv::inRange(img, cv::Scalar(nLow), cv::Scalar(nHigh), bin);
    cv::Mat labels, stats, centroids;
    // With 4-connectivity, pixels join only through their left, right, upper and lower neighbours,
    // and the step's areas must match these components one by one.
    const int nLabels = cv::connectedComponentsWithStats(bin, labels, stats, centroids, 4, CV_32S);
    // Components in label order (the order their first pixels are met), then
    // by size, largest first, equal sizes keeping that order.
    std::vector<int> vKeep;
    // Label 0 is the background of bin and is skipped; MinArea keeps components of 20 pixels or
    // more.
    for (int i = 1; i < nLabels; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) >= nMinArea)
            vKeep.push_back(i);
    // stable_sort keeps label order among equal areas, which is the tie order the step must
    // report.
    std::stable_sort(vKeep.begin(), vKeep.end(), [&stats](int a, int b) {
        return stats.at<int>(a, cv::CC_STAT_AREA) > stats.at<int>(b, cv::CC_STAT_AREA);
    });
    // coins.png must give enough components to test order and ties, and no more than 999.
    ASSERT_GT(vKeep.size(), 10u);
    ASSERT_LE(vKeep.size(), 999u);

    ParamAreas* pc = m_pcRAZ->requestParamAreasMap()->value(2);
    ASSERT_EQ(static_cast<int>(vKeep.size()), pc->getAreaNum());
    for (size_t k = 0; k < vKeep.size(); ++k)
    {
        const int i = vKeep[k];
        ParamAreas::Area a;
        pc->getArea(a, static_cast<int>(k));
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT);
        const int y = stats.at<int>(i, cv::CC_STAT_TOP);
        EXPECT_EQ(stats.at<int>(i, cv::CC_STAT_AREA), a.size) << k;
        // bounds holds max y, min y, min x, max x, all inclusive, so top + height - 1 is the last
        // row: top 10 with height 10 ends at row 19.
        EXPECT_EQ(y + stats.at<int>(i, cv::CC_STAT_HEIGHT) - 1, a.bounds[0]) << k;
        EXPECT_EQ(y, a.bounds[1]) << k;
        EXPECT_EQ(x, a.bounds[2]) << k;
        EXPECT_EQ(x + stats.at<int>(i, cv::CC_STAT_WIDTH) - 1, a.bounds[3]) << k;
        // The seed is the centroid cut to an integer, so a square over columns 10..19 has centroid
        // 14.5 and seed 14. The 1e-9 keeps a mean of 14 that is computed as 13.9999999 from
        // becoming 13.
        EXPECT_EQ(static_cast<int>(centroids.at<double>(i, 0) + 1e-9), a.seedx) << k;
        EXPECT_EQ(static_cast<int>(centroids.at<double>(i, 1) + 1e-9), a.seedy) << k;
    }
}

TEST_F(Reference, HorseBoxMatchesMinAreaRect)
{
    QImage cImg(QStringLiteral(INSPECT_TEST_DATA_DIR "/horse.png"));
    ASSERT_FALSE(cImg.isNull());
    // ARGB32 keeps the alpha channel, so transparent background pixels can be told from the dark,
    // opaque horse.
    cImg = cImg.convertToFormat(QImage::Format_ARGB32);
    cv::Mat mono(cImg.height(), cImg.width(), CV_8UC1);
    std::vector<cv::Point> vPts;
    for (int y = 0; y < cImg.height(); ++y)
        for (int x = 0; x < cImg.width(); ++x)
        {
            const QRgb c = cImg.pixel(x, y);
            // A pixel belongs to the horse when it is more than half opaque and dark. It is
            // written as 1, which DstVal 1 then selects.
            const bool bHorse = qAlpha(c) > 127 && qGray(c) < 128;
            mono.at<unsigned char>(y, x) = bHorse ? 1 : 0;
            if (bHorse)
                vPts.emplace_back(x, y);
        }
    ASSERT_GT(vPts.size(), 1000u);
    put(1, mono);
    ASSERT_EQ(QString(), run("BoundBox", QStringLiteral("<SrcPicID>1</SrcPicID><AreaID>2</AreaID><DstVal>1</DstVal>")));
    std::vector<double> v(5);
    // The five doubles are centre x, centre y, the two sides and the angle.
    ParamDoubles* pc = m_pcRAZ->requestParamDoublesMap()->value(2);
    for (int i = 0; i < 5; ++i)
        pc->getDouble(v[i], i);

    const cv::RotatedRect cBox = cv::minAreaRect(vPts);
    const double dArea = static_cast<double>(cBox.size.width) * cBox.size.height;
    // Area and centre are compared instead of sides and angle, since one rectangle can be given
    // with its sides swapped and its angle moved by 90 degrees. The area may differ by 0.1 per
    // cent.
    EXPECT_NEAR(dArea, v[2] * v[3], dArea * 0.001);
    EXPECT_NEAR(cBox.center.x, v[0], 0.5);
    EXPECT_NEAR(cBox.center.y, v[1], 0.5);
}

// |trunc(sx / 4)| + |trunc(sy / 4)| of cv::Sobel at each pixel.
cv::Mat sobelSum(const cv::Mat& img)
{
    cv::Mat sx, sy;
    // The 16-bit signed output holds any 3 x 3 Sobel value of 8-bit input, at most 4 * 255 = 1020
    // in either sign; BORDER_REPLICATE repeats the edge pixels outward.
    cv::Sobel(img, sx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(img, sy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Mat sum(img.rows, img.cols, CV_32S);
    for (int y = 0; y < img.rows; ++y)
        for (int x = 0; x < img.cols; ++x)
            sum.at<int>(y, x) = std::abs(sx.at<short>(y, x) / 4) + std::abs(sy.at<short>(y, x) / 4);
    return sum;
}

TEST_F(Reference, CameraSobelBordersEqualCvSobel)
{
    const cv::Mat img = loadGray("camera.png");
    ASSERT_FALSE(img.empty());
    put(1, img);
    const int nContrast = 20;
    // ArithmType 1 with contrast 20 marks a pixel 255 when the sum of the quarter gradients
    // exceeds 20, else 0, and writes the result over picture 1.
    ASSERT_EQ(QString(), run("EdgeProbe", QStringLiteral("<SrcPicID>1</SrcPicID><ArithmType>1</ArithmType>"
                                                         "<ArithmParam>%1,0.000,0</ArithmParam>")
                                              .arg(nContrast)));
    const cv::Mat ours = get(1);
    const cv::Mat sum = sobelSum(img);
    int nMarked = 0;
    // The outermost rows and columns are skipped, where the step's edge handling need not match
    // BORDER_REPLICATE.
    for (int y = 1; y < img.rows - 1; ++y)
        for (int x = 1; x < img.cols - 1; ++x)
        {
            const int nExpected = sum.at<int>(y, x) > nContrast ? 255 : 0;
            ASSERT_EQ(nExpected, ours.at<unsigned char>(y, x)) << x << "," << y;
            nMarked += nExpected != 0;
        }
    // At least 1000 marked pixels, so two blank pictures cannot pass as a match.
    EXPECT_GT(nMarked, 1000);
}

// Share of the set pixels of a that have a set pixel of b within 1 pixel.
double within1(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat bGrown;
    // Dilating with a 3 x 3 kernel of ones grows b by one pixel in all eight directions. A pixel
    // of a then counts as near when it or any of its neighbours is set in b.
    cv::dilate(b, bGrown, cv::Mat::ones(3, 3, CV_8U));
    int nSet = 0;
    int nNear = 0;
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x)
            if (a.at<unsigned char>(y, x) != 0)
            {
                ++nSet;
                nNear += bGrown.at<unsigned char>(y, x) != 0;
            }
    // An empty a gives 0, which fails the callers' limits.
    return nSet > 0 ? static_cast<double>(nNear) / nSet : 0.0;
}

TEST_F(Reference, CameraCannyOnSobelNearCvCanny)
{
    const cv::Mat img = loadGray("camera.png");
    ASSERT_FALSE(img.empty());
    put(1, img);
    // ArithmType 3 is the Canny border, here with contrast 20 as in the Sobel test.
    ASSERT_EQ(QString(), run("EdgeProbe", QStringLiteral("<SrcPicID>1</SrcPicID><ArithmType>3</ArithmType>"
                                                         "<ArithmParam>20,0.000,0</ArithmParam>")));
    const cv::Mat ours = get(1);
    cv::Mat ref;
    // The reference is Canny with thresholds 32 and 80, a 3 x 3 aperture and the L1 gradient norm
    // (false).
    cv::Canny(img, ref, 32, 80, 3, false);
    EXPECT_GT(cv::countNonZero(ours), 1000);
    // At least 98 per cent of the step's border pixels must lie within one pixel of a reference
    // border, and at least 85 per cent of the reference borders within one pixel of the step's.
    EXPECT_GE(within1(ours, ref), 0.98);
    EXPECT_GE(within1(ref, ours), 0.85);
}

} // namespace
