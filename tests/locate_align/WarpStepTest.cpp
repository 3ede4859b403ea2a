// The geometric transform step as the engine calls it: entry points, the
// shrink, offset, rotation and mirrors, the config faults and the GPU
// setting; and the run core a dialog preview calls.

#include <QFileInfo>

#include "WarpTestUtil.h"
#include "arithm.h"

using namespace warptest;

namespace {

// Error text the ImageWarp step returns for every refused config in the fault cases below; the
// comparison is on the whole string.
const QString s_strErrConfig = QStringLiteral("Format of config string are invalid.");

// Builds an ImageWarp config in which type 1 reads a gray picture and type 0 a colour DIB, by
// store id. The transform is seven comma-separated numbers: x offset, y offset, angle, width
// percent, height percent and two mirror flags. nUseCuda defaults to 0 so only the GPU test asks
// for the device.
QString warpConfig(int nType, int nID, const QString& strTransform, int nUseCuda = 0)
{
    return QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID><UseCUDA>%3</UseCUDA>"
                          "<Transform>%4</Transform>")
        .arg(nType)
        .arg(nID)
        .arg(nUseCuda)
        .arg(strTransform);
}

// ---------------------------------------------------------------- both plug-ins

struct EntryCase
{
    const char* pchFile;
    // An accessor rather than a library reference, so each plug-in's static loader is reached only
    // when its case runs.
    StepPluginLib& (*fnLib)();
    const char* pchID;
    const char* pchClass;
    const char* pchName;
    // BackMap and ImageWarp answer a null config differently, so the expected text is kept per
    // case.
    const char* pchEmptyConfig; // the answer to a null config
};

// Names a parameter by its plug-in file in gtest output instead of a byte dump.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.pchFile;
}

class EntryTexts : public ::testing::TestWithParam<EntryCase>
{
};

TEST_P(EntryTexts, NamesItselfAndChecksTheStore)
{
    const EntryCase& c = GetParam();
    // Checks that the shipped file sits in the plug-in folder, apart from whether the loaded
    // library works.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(WARP_SHIPPED_PLUGIN_DIR "/") + QString::fromLatin1(c.pchFile)));
    StepPluginLib& lib = c.fnLib();
    ASSERT_TRUE(lib.isLoaded()) << lib.errorString().toStdString();
    EXPECT_EQ(QString::fromLatin1(c.pchID), lib.id());
    EXPECT_EQ(QString::fromUtf8(c.pchClass), lib.arithmClass());
    EXPECT_EQ(QString::fromUtf8(c.pchName), lib.arithmName());

    // The null store must be refused before anything reads the config.
    EXPECT_EQ(QStringLiteral("Invlid StepDataHub instance."), lib.execute(QStringLiteral("<SrcPicID>1</SrcPicID>"),
                                                                          nullptr));
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    // VERSION is const on a real store; it is changed here only to provoke the version check and
    // is restored before the null-config call, so that call meets a store of the right version.
    QString& strVersion = const_cast<QString&>(pcRAZ->VERSION);
    const QString strOriginal = strVersion;
    strVersion = QStringLiteral("1.0.0.2");
    EXPECT_EQ(QStringLiteral("StepDataHub version mismatch."), lib.execute(QStringLiteral("<SrcPicID>1</SrcPicID>"),
                                                                           pcRAZ));
    strVersion = strOriginal;
    // A null config reads as empty: an error, no crash, nothing created.
    EXPECT_EQ(QString::fromLatin1(c.pchEmptyConfig), QString::fromUtf8(lib.executeRaw(nullptr, pcRAZ)));
    // A refused run must not create pictures as a side effect of looking them up.
    EXPECT_TRUE(pcRAZ->requestParamGray8Map()->isEmpty());
    EXPECT_TRUE(pcRAZ->requestParamDIBMap()->isEmpty());
    StepDataHub::deleteInstance(pcRAZ);
}

// Both plug-ins share the same class text; only BackMap answers an empty config with its own
// template error.
INSTANTIATE_TEST_SUITE_P(WarpBackMap, EntryTexts,
                         ::testing::Values(EntryCase{"libImageWarp.so", &imageWarp, "Nivo_ImageWarp", "图像操作",
                                                     "图像变换", "Format of config string are invalid."},
                                           EntryCase{"libBackMap.so", &backMap, "Nivo_BackMap", "图像操作",
                                                     "图像反投影", "Template is not exists."}));

// ---------------------------------------------------------------- ImageWarp

class ImageWarpStep : public StoreFixture
{
protected:
    // Every ImageWarpStep test runs its configs through the ImageWarp plug-in.
    StepPluginLib& stepPlugin() override
    {
        return imageWarp();
    }
    // Gray picture 1 and colour picture 2 of w x h.
    void putPictures(int w, int h, unsigned int nSeed)
    {
        // The colour seed is one higher, so the gray and colour pictures differ and a mix-up
        // between them shows.
        m_gray = texture(w, h, nSeed, 0);
        m_colour = colourTexture(w, h, nSeed + 1);
        putGray8(1, w, h, m_gray);
        putDIB(2, w, h, m_colour);
    }
    // Pictures 1 and 2 are rw x rh and their pixel (x, y) is the source's
    // pixel (fnX(x), fnY(y)).
    template <typename FnX, typename FnY>
    void expectResampled(int w, int rw, int rh, FnX fnX, FnY fnY)
    {
        // Sizes are asserted first so the loops below cannot index past the result buffers.
        ASSERT_EQ(std::make_pair(rw, rh), graySize(1));
        ASSERT_EQ(std::make_pair(rw, rh), dibSize(2));
        const Bytes g = gray8(1);
        const Bytes c = dib(2);
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x)
            {
                // fnX and fnY map a result pixel to its source pixel; the colour index uses
                // dibStride because DIB rows are padded to four bytes.
                const size_t nSrc = static_cast<size_t>(fnY(y)) * w + fnX(x);
                ASSERT_EQ(m_gray[nSrc], g[static_cast<size_t>(y) * rw + x]) << x << "," << y;
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(m_colour[static_cast<size_t>(fnY(y)) * dibStride(w) + 3 * fnX(x) + k],
                              c[static_cast<size_t>(y) * dibStride(rw) + 3 * x + k])
                        << x << "," << y;
            }
    }

    Bytes m_gray;
    Bytes m_colour;
};

// 640 x 480 at 50 % and 50 % must give 320 x 240 on both the gray picture 1 (type 1) and the
// colour picture 2 (type 0).
TEST_F(ImageWarpStep, HalfShrinkKeepsTheWholePictureAtHalfSize)
{
    const int w = 640;
    const int h = 480;
    putPictures(w, h, 3);
    ASSERT_EQ(QString(), run(warpConfig(1, 1, QStringLiteral("0,0,0.00,50,50,0,0"))));
    ASSERT_EQ(QString(), run(warpConfig(0, 2, QStringLiteral("0,0,0.00,50,50,0,0"))));
    // Every result pixel samples the source at (2x, 2y) exactly.
    expectResampled(w, 320, 240, [](int x) { return 2 * x; }, [](int y) { return 2 * y; });

    // 50 and 100: only the width halves.
    putGray8(3, w, h, m_gray);
    // Picture 3 is a fresh copy, so the half-size result in picture 1 does not feed this run.
    ASSERT_EQ(QString(), run(warpConfig(1, 3, QStringLiteral("0,0,0,50,100,0,0"))));
    EXPECT_EQ(std::make_pair(320, 480), graySize(3));
}

// One shrink value applied to the width of a 40-row picture, with the height left at 100 %.
struct ShrinkCase
{
    const char* pchShrink;
    int nWidth;
    int nExpectedWidth; // the result width (the picture's own when it stays)
};

void PrintTo(const ShrinkCase& c, std::ostream* os)
{
    *os << c.pchShrink << " on " << c.nWidth;
}

class ImageWarpShrink : public ImageWarpStep, public ::testing::WithParamInterface<ShrinkCase>
{
};

// Worked cases: "0", "abc" and "-40" all read as 1 %, so 300 becomes 3; "250" is held to 100 and
// keeps 300; "33" on 300 gives 99; "1" on 100 gives 1; "1" on 50 would be half a pixel, so the
// width stays 50.
TEST_P(ImageWarpShrink, ReadsThePercentHeldTo1To100)
{
    const ShrinkCase& c = GetParam();
    const Bytes gray = texture(c.nWidth, 40, 5, 0);
    putGray8(1, c.nWidth, 40, gray);
    ASSERT_EQ(QString(), run(warpConfig(1, 1, QStringLiteral("0,0,0,%1,100,0,0").arg(QLatin1String(c.pchShrink)))));
    EXPECT_EQ(std::make_pair(c.nExpectedWidth, 40), graySize(1));
    // Only the half-pixel case reaches this branch, and there the pixels must be untouched as well
    // as the size.
    if (c.nExpectedWidth == c.nWidth && QLatin1String(c.pchShrink) == QLatin1String("1"))
    {
        EXPECT_EQ(gray, gray8(1)); // a result under one pixel leaves the picture as it was
    }
}

INSTANTIATE_TEST_SUITE_P(WarpBackMap, ImageWarpShrink,
                         ::testing::Values(ShrinkCase{"0", 300, 3}, ShrinkCase{"250", 300, 300},
                                           ShrinkCase{"abc", 300, 3}, ShrinkCase{"-40", 300, 3},
                                           ShrinkCase{"1", 50, 50}, ShrinkCase{"1", 100, 1},
                                           ShrinkCase{"33", 300, 99}));

TEST_F(ImageWarpStep, NothingToWarpKeepsEveryPixel)
{
    // No rotation, offset or shrink: the last column and row keep their pixels
    // too (a warp would clear them).
    putPictures(31, 17, 6);
    // Copies taken before the runs, since each run writes pictures 1 and 2 in place.
    const Bytes gray = m_gray;
    const Bytes colour = m_colour;
    // An angle of 0.0005 or -0.001 counts as no rotation, and 250 % is held to 100, so each of
    // these configs is an identity transform.
    for (const char* pch : {"0,0,0.00,100,100,0,0", "0,0,0.0005,100,100,0,0", "0,0,-0.001,250,100,0,0"})
    {
        EXPECT_EQ(QString(), run(warpConfig(1, 1, QLatin1String(pch))));
        EXPECT_EQ(QString(), run(warpConfig(0, 2, QLatin1String(pch))));
        EXPECT_EQ(gray, gray8(1)) << pch;
        EXPECT_EQ(colour, dib(2)) << pch;
    }
}

// A 29 x 14 odd-sized picture, so an off-by-one in the flipped index would move the middle column
// or row.
TEST_F(ImageWarpStep, BothMirrorsTurnThePictureExactly)
{
    const int w = 29;
    const int h = 14;
    putPictures(w, h, 8);
    // Mirror flags 1,2 on the gray picture and 1,1 on the colour one must both give the double
    // mirror checked below.
    ASSERT_EQ(QString(), run(warpConfig(1, 1, QStringLiteral("0,0,0,100,100,1,2"))));
    ASSERT_EQ(QString(), run(warpConfig(0, 2, QStringLiteral("0,0,0,100,100,1,1"))));
    expectResampled(w, w, h, [&](int x) { return w - 1 - x; }, [&](int y) { return h - 1 - y; });
    // One mirror alone.
    putGray8(3, w, h, m_gray);
    // Source type 7 is expected to reach the gray picture 3 here; only the second mirror flag is
    // set, which reverses the row order.
    ASSERT_EQ(QString(), run(warpConfig(7, 3, QStringLiteral("0,0,0,100,100,0,1"))));
    const Bytes v = gray8(3);
    // Result row y must equal source row h - 1 - y byte for byte.
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(0, std::memcmp(&m_gray[static_cast<size_t>(h - 1 - y) * w], &v[static_cast<size_t>(y) * w], w));
}

TEST_F(ImageWarpStep, OffsetMovesThePictureAndClearsWhatIsUncovered)
{
    const int w = 40;
    const int h = 30;
    const Bytes gray = texture(w, h, 10, 0);
    putGray8(1, w, h, gray);
    // Offset (10, -5): result pixel (x, y) takes source (x - 10, y + 5); for example, result (10,
    // 0) takes source (0, 5), and columns 0 to 9 become 0.
    ASSERT_EQ(QString(), run(warpConfig(1, 1, QStringLiteral("10,-5,0,100,100,0,0"))));
    const Bytes g = gray8(1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int sx = x - 10;
            const int sy = y + 5;
            // A source pixel needs its right and lower neighbours.
            const bool bIn = sx >= 0 && sy >= 0 && sx <= w - 2 && sy <= h - 2;
            ASSERT_EQ(bIn ? gray[static_cast<size_t>(sy) * w + sx] : 0, g[static_cast<size_t>(y) * w + x])
                << x << "," << y;
        }
    // Far beyond the picture nothing maps.
    putGray8(2, w, h, gray);
    // A 1000-pixel shift leaves no source pixel in range, so the whole picture becomes 0.
    ASSERT_EQ(QString(), run(warpConfig(1, 2, QStringLiteral("1000,0,0,100,100,0,0"))));
    EXPECT_EQ(Bytes(gray.size(), 0), gray8(2));
}

TEST_F(ImageWarpStep, PositiveAngleTurnsClockwiseAboutTheCentre)
{
    const int w = 64;
    const int h = 48;
    // The picture starts all 0, so any bright pixel after the turn comes from the block.
    Bytes gray(static_cast<size_t>(w) * h, 0);
    // A bright block 12 pixels right of the centre (32, 24).
    for (int y = 23; y <= 25; ++y)
        for (int x = 43; x <= 45; ++x)
            gray[static_cast<size_t>(y) * w + x] = 200;
    putGray8(1, w, h, gray);
    // A 90° turn with y pointing down takes the block centre (44, 24), 12 pixels right of (32,
    // 24), to (32, 36), 12 pixels below the centre.
    ASSERT_EQ(QString(), run(warpConfig(1, 1, QStringLiteral("0,0,90.00,100,100,0,0"))));
    const Bytes g = gray8(1);
    EXPECT_GE(g[static_cast<size_t>(36) * w + 32], 150); // now below the centre
    // The block's old place must be empty after the turn.
    EXPECT_EQ(0, g[static_cast<size_t>(24) * w + 44]);
}

TEST_F(ImageWarpStep, ConfigFaultsChangeNothingAndCreateNothing)
{
    const Bytes gray = texture(20, 10, 11, 0);
    putGray8(1, 20, 10, gray);
    // Looking up id 2 creates a 0 x 0 gray picture, so one case can hit an existing but empty
    // input.
    m_pcRAZ->getParamGray8(2); // an empty picture
    // Counts the pictures now, so any case that creates one shows as a change.
    const int nCount = pictureCount();
    struct
    {
        QString strConfig;
        QString strResult;
    } cases[] = {
        {warpConfig(1, 1, QStringLiteral("0,0,10,50,50,0")), s_strErrConfig},   // six values
        {QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID>"), s_strErrConfig},
        {warpConfig(1, 9, QStringLiteral("0,0,10,50,50,0,0")), s_strErrConfig}, // no picture 9
        {warpConfig(1, -1, QStringLiteral("0,0,10,50,50,0,0")), s_strErrConfig},
        {warpConfig(1, 2, QStringLiteral("0,0,10,50,50,0,0")), s_strErrConfig}, // empty
        {warpConfig(0, 1, QStringLiteral("0,0,10,50,50,0,0")), s_strErrConfig}, // 1 is gray, not colour
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.strResult, run(c.strConfig)) << c.strConfig.toStdString();
        EXPECT_EQ(gray, gray8(1));
        EXPECT_EQ(std::make_pair(0, 0), graySize(2));
        // A refused config must leave picture 1's pixels, picture 2's size and the picture count
        // all as they were.
        EXPECT_EQ(nCount, pictureCount());
    }
    // Numbers without a sensible picture run without harm.
    for (const char* pch : {"0,0,inf,100,100,0,0", "0,0,nan,50,50,0,0", "2147483647,-2147483647,1e30,100,100,0,0"})
    {
        // Picture 3 is put back before each case, so every value runs on the original 20 x 10.
        putGray8(3, 20, 10, gray);
        EXPECT_EQ(QString(), run(warpConfig(1, 3, QLatin1String(pch)))) << pch;
        const std::pair<int, int> stSize = graySize(3);
        // The picture is either kept at 20 x 10 or halved to 10 x 5 by the 50 % case; no other
        // size is accepted.
        EXPECT_TRUE(stSize == std::make_pair(20, 10) || stSize == std::make_pair(10, 5)) << pch;
    }
    // More than seven values: the first seven count.
    EXPECT_EQ(QString(), run(warpConfig(1, 1, QStringLiteral("0,0,0,50,100,0,0,9,9"))));
    EXPECT_EQ(std::make_pair(10, 10), graySize(1));
}

TEST_F(ImageWarpStep, GpuWithoutEnvironmentIsAnErrorBeforeAnythingChanges)
{
    putPictures(40, 30, 12);
    const Bytes gray = m_gray;
    const Bytes colour = m_colour;
    // Shrink, mirror and offset configs all need the GPU, so each must fail the same way.
    for (const char* pch : {"0,0,10,50,50,0,0", "0,0,0,100,100,1,1", "3,0,0,100,100,0,0"})
    {
        const QString strGray = run(warpConfig(1, 1, QLatin1String(pch), 1));
        const QString strColour = run(warpConfig(0, 2, QLatin1String(pch), 1));
        // With no GPU the step answers with this prefix and writes nothing; even the shrink keeps
        // 40 x 30.
        EXPECT_TRUE(strGray.startsWith(QStringLiteral("GPU not available: "))) << strGray.toStdString();
        EXPECT_TRUE(strColour.startsWith(QStringLiteral("GPU not available: "))) << strColour.toStdString();
        EXPECT_EQ(gray, gray8(1));
        EXPECT_EQ(colour, dib(2));
        EXPECT_EQ(std::make_pair(40, 30), graySize(1));
        EXPECT_EQ(std::make_pair(40, 30), dibSize(2));
    }
}

TEST_F(ImageWarpStep, PreviewCoreGivesTheRunsResult)
{
    const int w = 90;
    const int h = 70;
    const Bytes colour = colourTexture(w, h, 14);
    putDIB(1, w, h, colour);
    // The preview calls readTransform, resultSize and warp directly, and the run with the same
    // transform must give the same bytes.
    WarpArithm::WarpParam st;
    ASSERT_TRUE(WarpArithm::readTransform(QStringLiteral("4,-3,12.5,70,60,1,1"), st));
    int rw = 0;
    int rh = 0;
    WarpArithm::resultSize(w, h, st, rw, rh);
    // Sizes from the percentages: 90 × 70 % gives 63, and 70 × 60 % gives 42.
    ASSERT_EQ(63, rw);
    ASSERT_EQ(42, rh);
    // Filled with 0x77, so any pixel that warp leaves unwritten shows as a difference from the
    // run's result.
    Bytes preview(static_cast<size_t>(WarpArithm::pictureBytes(rw, rh, false)), 0x77);
    ASSERT_TRUE(WarpArithm::warp(colour.data(), w, h, false, st, false, preview.data()));
    ASSERT_EQ(QString(), run(warpConfig(0, 1, QStringLiteral("4,-3,12.5,70,60,1,1"))));
    EXPECT_EQ(std::make_pair(rw, rh), dibSize(1));
    EXPECT_EQ(preview, dib(1));
    // readTransform refuses six values, as the run does for the first fault case.
    EXPECT_FALSE(WarpArithm::readTransform(QStringLiteral("1,2,3,4,5,6"), st));
}

} // namespace
