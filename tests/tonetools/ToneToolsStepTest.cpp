// The step plug-in as the engine calls it: entry points, config strings,
// the seven operations, masks, regions, errors and the GPU setting.

#include <cmath>
#include <functional>
#include <thread>

#include <QFileInfo>

#include "CUDA_Arithm.h"
#include "ToneToolsTestUtil.h"

using namespace tonetest;

namespace {

// The step returns this text for any source or config it cannot use. The tests below compare it
// verbatim.
const QString s_strErrConfig = QStringLiteral("Format of config string are invalid.");
// params takes the low cut, high cut, threshold, ratio, fill and gamma, in that order. Fill -1
// leaves pixels outside the regions as they were, as the region cases show.
const QString s_strDefaults = params(0.005f, 0.005f, 128, 0.5f, -1, 1.0f);

// 16 x 16 image holding each level 0..255 once.
Bytes ramp()
{
    Bytes v(256);
    for (int i = 0; i < 256; ++i)
        v[i] = static_cast<unsigned char>(i);
    return v;
}

// This is the reference gamma curve: the level over 255 in float, raised to g in double, times
// 255, then truncated. For example, 128 with g 2 gives 64.
int gammaOf(int v, float g)
{
    return static_cast<int>(std::pow(static_cast<double>(static_cast<float>(v) / 255.0f), static_cast<double>(g)) *
                            255.0);
}

// The built library must sit at the shipped path, load without error and report the id, class and
// name that the engine's task config uses to find it.
TEST(ToneToolsPlugin, ShipsIntoTheStepFolderAndNamesItself)
{
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(TONETOOLS_SHIPPED_PLUGIN)));
    ASSERT_TRUE(Plugin::instance().isLoaded()) << Plugin::instance().errorString().toStdString();
    EXPECT_EQ(QStringLiteral("Nivo_ToneTools"), Plugin::instance().id());
    EXPECT_EQ(QString::fromUtf8("图像操作"), Plugin::instance().arithmClass());
    EXPECT_EQ(QString::fromUtf8("灰度图像处理"), Plugin::instance().arithmName());
}

struct OperationCase
{
    const char* pchName;
    QString strType;
    QString strParam;
    // Maps an input level 0..255 to the level the step must write there.
    std::function<int(int)> fnExpected; // result for input level v
};

void PrintTo(const OperationCase& c, std::ostream* os)
{
    *os << c.pchName;
}

class Operation : public StoreFixture, public ::testing::WithParamInterface<OperationCase>
{
};

TEST_P(Operation, MapsEveryLevelOfTheWholeImage)
{
    const OperationCase& c = GetParam();
    putGray8(3, 16, 16, ramp());
    // Image 3 holds the 16 x 16 ramp with no regions, so one run checks all 256 input levels of
    // the chosen operation.
    ASSERT_EQ(QString(), run(config(QStringLiteral("3"), c.strType, c.strParam)));
    const Bytes out = gray8(3);
    ASSERT_EQ(256u, out.size());
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(c.fnExpected(v), out[v]) << "level " << v;
}

// Ramp of 256 single pixels: the stretch keeps lo = 0 (1 pixel reaches
// loCount 1) and finds hi = 253 (running count 254 = truncated 0.995 x 256).
INSTANTIATE_TEST_SUITE_P(
    ToneToolsPlugin, Operation,
    ::testing::Values(
        OperationCase{"inverse", "0", s_strDefaults, [](int v) { return 255 - v; }},
        OperationCase{"threshold128", "1", params(0.005f, 0.005f, 128, 0.5f, -1, 1.0f),
                      [](int v) { return v >= 128 ? 255 : 0; }},
        OperationCase{"threshold300", "1", params(0.005f, 0.005f, 300, 0.5f, -1, 1.0f), [](int) { return 0; }},
        OperationCase{"thresholdMinus5", "1", params(0.005f, 0.005f, -5, 0.5f, -1, 1.0f), [](int) { return 255; }},
        OperationCase{"fitHistogram", "2", s_strDefaults,
                      [](int v) {
                          // Level 0 stays 0, levels 253 and above clip to 255, and the rest are
                          // truncated v / 253 x 255. For example, 128 gives 129.01 and so 129.
                          return v == 0 ? 0 : (v >= 253 ? 255 : static_cast<int>(v / 253.0f * 255.0f));
                      }},
        OperationCase{"ratio", "3", params(0.005f, 0.005f, 128, 0.5f, -1, 1.0f),
                      [](int v) { return v > 127 ? 255 : 0; }},
        OperationCase{"ratioQuarter", "3", params(0.005f, 0.005f, 128, 0.25f, -1, 1.0f),
                      [](int v) { return v > 63 ? 255 : 0; }},
        OperationCase{"multiplyWithoutMask", "5", s_strDefaults, [](int v) { return v; }},
        OperationCase{"gamma1", "6", s_strDefaults, [](int v) { return v; }},
        OperationCase{"gamma2", "6", params(0.005f, 0.005f, 128, 0.5f, -1, 2.0f),
                      [](int v) { return gammaOf(v, 2.0f); }},
        // Exponents at or below 0, and one that is no number, work as 0.1.
        OperationCase{"gamma0", "6", params(0.005f, 0.005f, 128, 0.5f, -1, 0.0f),
                      [](int v) { return gammaOf(v, 0.1f); }},
        OperationCase{"gammaNegative", "6", params(0.005f, 0.005f, 128, 0.5f, -1, -2.0f),
                      [](int v) { return gammaOf(v, 0.1f); }},
        OperationCase{"gammaNoNumber", "6", QStringLiteral("0,0,0,0,0,x"), [](int v) { return gammaOf(v, 0.1f); }},
        // An index outside the list changes nothing; one that is no number is 0.
        OperationCase{"type9", "9", s_strDefaults, [](int v) { return v; }},
        OperationCase{"typeMinus1", "-1", s_strDefaults, [](int v) { return v; }},
        OperationCase{"typeNoNumber", "abc", s_strDefaults, [](int v) { return 255 - v; }}),
    [](const ::testing::TestParamInfo<OperationCase>& info) { return std::string(info.param.pchName); });

// These values pin the 0.1 curve that the clamped gamma cases compare against. Level 1 gives
// pow(1/255, 0.1) x 255, about 146.5, so 146; level 128 gives about 238.0.
TEST(ToneToolsPlugin, GammaCurveBelowZeroUsesTheSmallestExponent)
{
    // The values of the 0.1 curve at a few levels.
    EXPECT_EQ(0, gammaOf(0, 0.1f));
    EXPECT_EQ(146, gammaOf(1, 0.1f));
    EXPECT_EQ(238, gammaOf(128, 0.1f));
    EXPECT_EQ(255, gammaOf(255, 0.1f));
}

class ToneToolsStep : public StoreFixture
{
};

TEST_F(ToneToolsStep, MaxDetailThresholdThroughTheStep)
{
    Bytes img(9, 100);
    img[4] = 200;
    putGray8(1, 3, 3, img);
    // Type 4 is the max-detail threshold. The centre 200 among eight 100s puts the threshold at
    // 100, so only the centre lies above it and becomes 255, the step writing 0 and 255 rather
    // than 0 and 1.
    ASSERT_EQ(QString(), run(config(1, 4, s_strDefaults)));
    EXPECT_EQ((Bytes{0, 0, 0, 0, 255, 0, 0, 0, 0}), gray8(1));
}

TEST_F(ToneToolsStep, RatioOnTwoLevels)
{
    Bytes img(100);
    for (int i = 0; i < 100; ++i)
        img[i] = static_cast<unsigned char>(i % 2 ? 200 : 10);
    putGray8(1, 10, 10, img);
    // Levels 10 and 200 alternate, so ratio 0.5 sets the threshold at 10 and only the 200s turn
    // white.
    ASSERT_EQ(QString(), run(config(1, 3, s_strDefaults)));
    const Bytes out = gray8(1);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(i % 2 ? 255 : 0, out[i]) << i;
}

TEST_F(ToneToolsStep, ThresholdWithAMaskKeepsTheMaskedOutGrayValues)
{
    putGray8(1, 16, 16, ramp());
    Bytes mask(256, 1);
    for (int i = 0; i < 256; i += 3)
        mask[i] = 0;
    putGray8(2, 16, 16, mask);
    // Mask image 2 zeroes every third index. Those pixels keep their gray level, the rest are
    // thresholded at 128, and the mask image itself is not written.
    ASSERT_EQ(QString(), run(config(1, 1, s_strDefaults, QString(), 2)));
    const Bytes out = gray8(1);
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(v % 3 == 0 ? v : (v >= 128 ? 255 : 0), out[v]) << v;
    EXPECT_EQ(mask, gray8(2));
}

TEST_F(ToneToolsStep, MaskOfAnotherSizeOrMissingIsIgnored)
{
    putGray8(1, 16, 16, ramp());
    // The mask has 256 pixels like the image but a different shape, 8 x 32. It is ignored, so its
    // all-zero content masks nothing and the whole ramp is inverted.
    putGray8(2, 8, 32, Bytes(256, 0));
    ASSERT_EQ(QString(), run(config(1, 0, s_strDefaults, QString(), 2)));
    Bytes out = gray8(1);
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(255 - v, out[v]) << v;

    // A mask id that names nothing: no mask, and nothing is created under it.
    putGray8(1, 16, 16, ramp());
    ASSERT_EQ(QString(), run(config(1, 0, s_strDefaults, QString(), 44)));
    out = gray8(1);
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(255 - v, out[v]) << v;
    // Naming mask id 44 must not add an image under that id to the store.
    EXPECT_FALSE(m_pcRAZ->requestParamGray8Map()->contains(44));
}

TEST_F(ToneToolsStep, MultiplyByTheMask)
{
    putGray8(1, 16, 16, ramp());
    Bytes mask(256, 0);
    for (int i = 0; i < 256; i += 2)
        mask[i] = 9;
    putGray8(2, 16, 16, mask);
    // Mask byte 9 counts as nonzero: even levels keep their own value rather than being multiplied
    // by 9, and odd levels are cleared.
    ASSERT_EQ(QString(), run(config(1, 5, s_strDefaults, QString(), 2)));
    const Bytes out = gray8(1);
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(v % 2 == 0 ? v : 0, out[v]) << v;
}

TEST_F(ToneToolsStep, MultiplyWithoutMaskIgnoresRegionsAndFill)
{
    putGray8(1, 16, 16, ramp());
    // A fill of 0 and a region are both given, yet multiply without a mask leaves every pixel
    // alone, outside the region as well.
    ASSERT_EQ(QString(), run(config(1, 5, params(0.005f, 0.005f, 128, 0.5f, 0, 1.0f), QStringLiteral("2,2,4,4"))));
    EXPECT_EQ(ramp(), gray8(1));
}

struct RegionCase
{
    const char* pchName;
    QString strParam;
    QString strROIs;
    // Expected level at (x, y) on the ramp, where v is that pixel's input level.
    std::function<int(int x, int y, int v)> fnExpected; // on the 16 x 16 ramp, v = 16 y + x
};

void PrintTo(const RegionCase& c, std::ostream* os)
{
    *os << c.pchName;
}

class Regions : public StoreFixture, public ::testing::WithParamInterface<RegionCase>
{
};

TEST_P(Regions, InvertWithRegionsAndFill)
{
    const RegionCase& c = GetParam();
    putGray8(1, 16, 16, ramp());
    ASSERT_EQ(QString(), run(config(QStringLiteral("1"), QStringLiteral("0"), c.strParam, c.strROIs)));
    const Bytes out = gray8(1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(c.fnExpected(x, y, 16 * y + x), out[16 * y + x]) << x << "," << y;
}

// Edges are half-open: a region at rx with width rw covers columns rx to rx + rw - 1, and likewise
// for rows.
bool inRect(int x, int y, int rx, int ry, int rw, int rh)
{
    return x >= rx && x < rx + rw && y >= ry && y < ry + rh;
}

// Records are split at '|' into x, y, width and height. In badRecordsSkipped, "1,1,4,3,99" is used
// with its fifth field dropped, while "bad", "5,5", the empty record and "9,9,x" are skipped. In
// pastTheEdges, 12,13,10,10 keeps only columns 12..15 and rows 13..15, a 4 x 3 block, and every
// other pixel takes fill 1.
INSTANTIATE_TEST_SUITE_P(
    ToneToolsPlugin, Regions,
    ::testing::Values(
        RegionCase{"fill0", params(0.005f, 0.005f, 128, 0.5f, 0, 1.0f), QStringLiteral("2,3,5,4"),
                   [](int x, int y, int v) { return inRect(x, y, 2, 3, 5, 4) ? 255 - v : 0; }},
        RegionCase{"fill256KeepsOutside", params(0.005f, 0.005f, 128, 0.5f, 256, 1.0f), QStringLiteral("2,3,5,4"),
                   [](int x, int y, int v) { return inRect(x, y, 2, 3, 5, 4) ? 255 - v : v; }},
        RegionCase{"fillMinus1KeepsOutside", params(0.005f, 0.005f, 128, 0.5f, -1, 1.0f), QStringLiteral("2,3,5,4"),
                   [](int x, int y, int v) { return inRect(x, y, 2, 3, 5, 4) ? 255 - v : v; }},
        // Five parameters: all defaults, fill 0 among them.
        RegionCase{"shortParamsFillZero", QStringLiteral("0.1,0.1,5,0.5,-1"), QStringLiteral("2,3,5,4"),
                   [](int x, int y, int v) { return inRect(x, y, 2, 3, 5, 4) ? 255 - v : 0; }},
        // Unreadable records are skipped, extra fields ignored.
        RegionCase{"badRecordsSkipped", params(0.005f, 0.005f, 128, 0.5f, 7, 1.0f),
                   QStringLiteral("1,1,4,3,99|bad|5,5||9,9,x"),
                   [](int x, int y, int v) { return inRect(x, y, 1, 1, 4, 3) ? 255 - v : 7; }},
        // A field that is not a number reads as 0.
        RegionCase{"fieldNoNumberIsZero", params(0.005f, 0.005f, 128, 0.5f, 7, 1.0f), QStringLiteral("x,9,3,3"),
                   [](int x, int y, int v) { return inRect(x, y, 0, 9, 3, 3) ? 255 - v : 7; }},
        // Only regions without area: the whole image, the fill unused.
        RegionCase{"emptyRegionsWholeImage", params(0.005f, 0.005f, 128, 0.5f, 0, 1.0f),
                   QStringLiteral("2,2,0,5|3,3,4,-1"), [](int, int, int v) { return 255 - v; }},
        RegionCase{"emptyItemWholeImage", params(0.005f, 0.005f, 128, 0.5f, 0, 1.0f), QString::fromLatin1(""),
                   [](int, int, int v) { return 255 - v; }},
        // A record whose far edge is beyond the integer range is skipped.
        RegionCase{"overflowingRecordSkipped", params(0.005f, 0.005f, 128, 0.5f, 0, 1.0f),
                   QStringLiteral("2147483647,0,10,10|0,0,2,2"),
                   [](int x, int y, int v) { return inRect(x, y, 0, 0, 2, 2) ? 255 - v : 0; }},
        // Past the right and bottom edges: only the inside part is written.
        RegionCase{"pastTheEdges", params(0.005f, 0.005f, 128, 0.5f, 1, 1.0f), QStringLiteral("12,13,10,10"),
                   [](int x, int y, int v) { return inRect(x, y, 12, 13, 4, 3) ? 255 - v : 1; }},
        // x = -3, width 4 covers columns -2..1.
        RegionCase{"leftOfTheImage", params(0.005f, 0.005f, 128, 0.5f, 1, 1.0f), QStringLiteral("-3,0,4,2"),
                   [](int x, int y, int v) { return inRect(x, y, 0, 0, 2, 2) ? 255 - v : 1; }},
        // A thin region beside a normal one takes the fill like any pixel outside.
        RegionCase{"thinRegionTakesFill", params(0.005f, 0.005f, 128, 0.5f, 2, 1.0f),
                   QStringLiteral("0,0,1,16|4,4,2,2"),
                   [](int x, int y, int v) { return inRect(x, y, 4, 4, 2, 2) ? 255 - v : 2; }}),
    [](const ::testing::TestParamInfo<RegionCase>& info) { return std::string(info.param.pchName); });

TEST_F(ToneToolsStep, GammaWithRegionsChangesOnlyTheRegions)
{
    putGray8(1, 16, 16, ramp());
    // The fill is 0, yet pixels outside region 0,0,4,4 keep their levels, because gamma does not
    // use the fill. The 16 inside pixels follow the exponent-2 curve.
    ASSERT_EQ(QString(), run(config(1, 6, params(0.005f, 0.005f, 128, 0.5f, 0, 2.0f), QStringLiteral("0,0,4,4"))));
    const Bytes out = gray8(1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const int v = 16 * y + x;
            ASSERT_EQ(inRect(x, y, 0, 0, 4, 4) ? gammaOf(v, 2.0f) : v, out[v]) << x << "," << y;
        }
}

struct ErrorCase
{
    const char* pchName;
    QString strSrcID;
    int nSrcType;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.pchName;
}

class InputErrors : public StoreFixture, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(InputErrors, ReportTheConfigErrorAndChangeNothing)
{
    const ErrorCase& c = GetParam();
    putGray8(1, 16, 16, ramp());
    putGray8(2, 1, 100, Bytes(100, 5));
    putGray8(3, 100, 1, Bytes(100, 5));
    m_pcRAZ->getParamGray8(4); // empty 0 x 0
    // Image 2 is one column of 100, image 3 one row of 100, and image 4 is empty. The case chooses
    // which id, if any, is the source, and which source type is used.
    QString strConfig = config(c.strSrcID, QStringLiteral("0"), params(0.005f, 0.005f, 128, 0.5f, 0, 1.0f),
                               QStringLiteral("0,0,4,4"));
    strConfig.replace(QStringLiteral("<SrcPicType>0<"), QStringLiteral("<SrcPicType>%1<").arg(c.nSrcType));
    // The store's keys are recorded before the run, so the run must neither add nor drop an image.
    const QList<int> lstKeys = m_pcRAZ->requestParamGray8Map()->keys();

    // Every case must return the config error and leave the ramp, the one-column image and the
    // one-row image byte for byte as they were.
    EXPECT_EQ(s_strErrConfig, run(strConfig));
    EXPECT_EQ(lstKeys, m_pcRAZ->requestParamGray8Map()->keys());
    EXPECT_EQ(ramp(), gray8(1));
    EXPECT_EQ(Bytes(100, 5), gray8(2));
    EXPECT_EQ(Bytes(100, 5), gray8(3));
}

INSTANTIATE_TEST_SUITE_P(ToneToolsPlugin, InputErrors,
                         ::testing::Values(ErrorCase{"missingImage", QStringLiteral("9"), 0},
                                           ErrorCase{"idNoNumber", QStringLiteral("abc"), 0},
                                           ErrorCase{"idMissingItem", QString(), 0},
                                           ErrorCase{"idNegative", QStringLiteral("-1"), 0},
                                           ErrorCase{"otherType", QStringLiteral("1"), 1},
                                           ErrorCase{"oneColumn", QStringLiteral("2"), 0},
                                           ErrorCase{"oneRow", QStringLiteral("3"), 0},
                                           ErrorCase{"empty", QStringLiteral("4"), 0}),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                             return std::string(info.param.pchName);
                         });

TEST_F(ToneToolsStep, NullStoreAndNullConfig)
{
    // A null store gives its own message. A null raw config gives the config error and puts
    // nothing into the store.
    EXPECT_EQ(QStringLiteral("Invlid StepDataHub instance."), Plugin::instance().execute(QStringLiteral("x"), nullptr));
    EXPECT_EQ(s_strErrConfig, QString::fromUtf8(Plugin::instance().executeRaw(nullptr, m_pcRAZ)));
    EXPECT_TRUE(m_pcRAZ->requestParamGray8Map()->isEmpty());
}

TEST_F(ToneToolsStep, HugeRegionIsAnErrorAndChangesNothing)
{
    putGray8(1, 16, 16, ramp());
    // A 100000 x 100000 region is refused with the memory message before any pixel is written, so
    // the ramp comes back unchanged.
    EXPECT_EQ(QStringLiteral("Not enough memory for the regions."),
              run(config(1, 0, params(0.005f, 0.005f, 128, 0.5f, 0, 1.0f), QStringLiteral("0,0,100000,100000"))));
    EXPECT_EQ(ramp(), gray8(1));
}

TEST_F(ToneToolsStep, GpuSettingWithoutAUsableGpuStillComputes)
{
    // None of the step's operations has a GPU form: the result is the
    // processor's, whatever the environment achieved.
    putGray8(1, 16, 16, ramp());
    putGray8(2, 16, 16, ramp());
    const QString strParam = params(0.005f, 0.005f, 100, 0.5f, 0, 1.0f);
    // The two runs differ only in the GPU flag, 1 here and 0 next, on two copies of the ramp.
    // Their outputs must match each other and the computed threshold inside region 0,0,8,8, with
    // fill 0 elsewhere.
    ASSERT_EQ(QString(), run(config(1, 1, strParam, QStringLiteral("0,0,8,8"), -1, 1)));
    ASSERT_EQ(QString(), run(config(2, 1, strParam, QStringLiteral("0,0,8,8"), -1, 0)));
    EXPECT_EQ(gray8(2), gray8(1));
    // Inside the 8 x 8 corner, v = 16 y + x is 255 when at least 100. For example, (4, 6) has v =
    // 100 and turns white, while every other pixel keeps the fill 0.
    Bytes expected(256, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            expected[16 * y + x] = (16 * y + x) >= 100 ? 255 : 0;
    EXPECT_EQ(expected, gray8(1));

    // The run asked for the environment; without a device it stays unusable
    // and says why.
    CUDA_Arithm* pcCuda = CUDA_Arithm::getInstance();
    if (!pcCuda->IsUseCUDA())
    {
        EXPECT_STRNE("", pcCuda->getLastError());
    }
}

TEST_F(ToneToolsStep, RunsOfSeveralTasksAtOnce)
{
    // Four threads each own a store with one 64 x 64 image and call the shared plugin 200 times
    // with their own level and fill.
    const int nThreads = 4;
    std::vector<StepDataHub*> vecStores;
    for (int i = 0; i < nThreads; ++i)
    {
        StepDataHub* pcRAZ = StepDataHub::newInstance();
        ParamGray8* pcGray = pcRAZ->getParamGray8(1);
        pcGray->resize(64, 64);
        vecStores.push_back(pcRAZ);
    }
    std::vector<int> vecFailures(nThreads, 0);
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < nThreads; ++t)
    {
        vecThreads.emplace_back([t, &vecStores, &vecFailures]() {
            StepDataHub* pcRAZ = vecStores[t];
            unsigned char* p = pcRAZ->getParamGray8(1)->getGray8();
            for (int nRun = 0; nRun < 200; ++nRun)
            {
                // The level changes per run and per thread, so a result left from another run or
                // another thread shows up as a failure.
                const int nLevel = (t * 31 + nRun) % 256;
                std::memset(p, nLevel, 64 * 64);
                const QString strParam = params(0.005f, 0.005f, 128, 0.5f, t % 2 ? 0 : -1, 1.0f);
                const QString strResult =
                    Plugin::instance().execute(config(1, 0, strParam, QStringLiteral("8,8,16,16|30,30,20,20")), pcRAZ);
                // Pixel (9,9) lies in region 8,8,16,16 and pixel (40,40) in region 30,30,20,20,
                // and both must be inverted. Pixel (0,0) lies outside both: it must be 0 for odd
                // threads, which use fill 0, and the input level for even ones, which use fill -1.
                const int nOutside = t % 2 ? 0 : nLevel;
                if (!strResult.isEmpty() || p[9 * 64 + 9] != 255 - nLevel || p[0] != nOutside ||
                    p[40 * 64 + 40] != 255 - nLevel)
                    ++vecFailures[t];
            }
        });
    }
    // Failures are counted per thread and checked only after every thread has joined.
    for (std::thread& cThread : vecThreads)
        cThread.join();
    for (int t = 0; t < nThreads; ++t)
    {
        EXPECT_EQ(0, vecFailures[t]) << t;
        // Each store is deleted after its thread's count is checked.
        StepDataHub::deleteInstance(vecStores[t]);
    }
}

} // namespace
