// The precise positioning step FineLocate through its entry points on a real
// store, with template and mask files made by the test.

#include "FineLocateScene.h"
#include "SeekTestUtil.h"

#include <algorithm>
#include <cmath>

using namespace seektest;

namespace
{

const char* const kFormat = "Format of config string are invalid.";
const char* const kLoad = "Load template file failed, bad format(only 8bit supported) or file is not exists.";

using namespace finescene;

std::vector<double> doubles(StepDataHub* pcRAZ, int nID)
{
    std::vector<double> v;
    ParamDoubles* pc = pcRAZ->requestParamDoublesMap()->value(nID, nullptr);
    for (int i = 0; pc != nullptr && i < pc->getDoubleNum(); ++i)
    {
        double d = 0;
        pc->getDouble(d, i);
        v.push_back(d);
    }
    return v;
}

class FineLocateStep : public SeekFixture
{
protected:
    void SetUp() override
    {
        SeekFixture::SetUp();
        putGray8(1, W, H, turnedPicture());
        ASSERT_TRUE(saveIndexed8(path("t.bmp"), templatePixels(), TW, TW));
    }
    QString config(const QString& strExtra = QString(), const char* pchFast = "0") const
    {
        return QString("<SrcPicID>1</SrcPicID><Output>6</Output><OutputName>pose</OutputName>"
                       "<TmplFilePath>%1</TmplFilePath><MatchParam>3,1,1,10.0,0.01</MatchParam><Fast>%2</Fast>")
                   .arg(path("t.bmp"), QString::fromLatin1(pchFast)) +
               strExtra;
    }
    StepPluginLib& stepPlugin() override
    {
        return fineLocate();
    }
    void expectFound(const std::vector<double>& v, const char* pchWhat)
    {
        ASSERT_GE(v.size(), 4u) << pchWhat;
        EXPECT_NEAR(v[0], kX, 0.5) << pchWhat;
        EXPECT_NEAR(v[1], kY, 0.5) << pchWhat;
        EXPECT_NEAR(v[2], kAngle, 0.1) << pchWhat;
        EXPECT_GT(v[3], 0.9) << pchWhat;
    }
};

} // namespace

TEST_F(FineLocateStep, FindsTurnedShiftedTemplateAndKeepsFurtherElements)
{
    ParamDoubles* pcOut = m_pcRAZ->getParamDoubles(6);
    for (int i = 0; i < 6; ++i)
        pcOut->addDouble(100.0 + i);
    ASSERT_EQ(run(config()), "");
    const std::vector<double> v = doubles(m_pcRAZ, 6);
    ASSERT_EQ(v.size(), 6u);
    expectFound(v, "shift search");
    EXPECT_EQ(v[4], 104.0);
    EXPECT_EQ(v[5], 105.0);
    EXPECT_EQ(pcOut->getName(), "pose");

    // Fast (only climbing from the start) on, also for an empty <Fast> and
    // without the item; a result value with one number gets three more.
    m_pcRAZ->getParamDoubles(8)->addDouble(-1.0);
    for (const QString& strConfig : {config(QString(), "1"), config(QString(), ""),
                                     config().replace("<Fast>0</Fast>", "")})
    {
        ASSERT_EQ(run(QString(strConfig).replace("<Output>6", "<Output>8")), "");
        const std::vector<double> w = doubles(m_pcRAZ, 8);
        EXPECT_EQ(w.size(), 4u);
        expectFound(w, strConfig.toUtf8().constData());
    }
}

TEST_F(FineLocateStep, MinimalConfigAndMasks)
{
    ASSERT_EQ(run(QString("<SrcPicID>1</SrcPicID><Output>9</Output><TmplFilePath>%1</TmplFilePath>")
                      .arg(path("t.bmp"))),
              "");
    expectFound(doubles(m_pcRAZ, 9), "defaults");
    EXPECT_EQ(m_pcRAZ->getParamDoubles(9)->getName(), "");

    // A mask one pixel narrower and a colour mask are left out: the result is
    // the unmasked one. A mask of the template's size that keeps the left
    // half still finds the pose.
    ASSERT_EQ(run(config()), "");
    const std::vector<double> vPlain = doubles(m_pcRAZ, 6);
    ASSERT_TRUE(saveIndexed8(path("narrow.bmp"), Bytes(static_cast<size_t>(TW - 1) * TW, 1), TW - 1, TW));
    QImage(TW, TW, QImage::Format_RGB888).save(path("colour.bmp"));
    for (const char* pchMask : {"narrow.bmp", "colour.bmp", "none.bmp"})
    {
        ASSERT_EQ(run(config("<MaskFilePath>" + path(pchMask) + "</MaskFilePath>")), "");
        EXPECT_EQ(doubles(m_pcRAZ, 6), vPlain) << pchMask;
    }
    // On a picture whose right part is cleared, a mask that keeps the
    // template's left half finds the pose with a score the unmasked search
    // does not reach.
    Bytes vCleared = turnedPicture();
    for (int v = 0; v < H; ++v)
        std::fill(vCleared.begin() + v * W + 52, vCleared.begin() + (v + 1) * W, 0);
    putGray8(2, W, H, vCleared);
    Bytes half(static_cast<size_t>(TW) * TW, 0);
    for (int y = 0; y < TW; ++y)
        std::fill_n(&half[static_cast<size_t>(y) * TW], TW / 2 - 6, 255);
    ASSERT_TRUE(saveIndexed8(path("half.bmp"), half, TW, TW));
    ASSERT_EQ(run(config().replace("<SrcPicID>1", "<SrcPicID>2")), "");
    const double dUnmasked = doubles(m_pcRAZ, 6).at(3);
    ASSERT_EQ(run(config("<MaskFilePath>" + path("half.bmp") + "</MaskFilePath>").replace("<SrcPicID>1", "<SrcPicID>2")),
              "");
    const std::vector<double> vMasked = doubles(m_pcRAZ, 6);
    EXPECT_NEAR(vMasked[0], kX, 0.5);
    EXPECT_NEAR(vMasked[1], kY, 0.5);
    EXPECT_NEAR(vMasked[2], kAngle, 0.2);
    EXPECT_GT(vMasked[3], 0.9);
    EXPECT_LT(dUnmasked, 0.8);
}

// The dialog's default match values (stored angle step 0, precision 0.10),
// fast off and on, find the printed plate at every turn of the table: a stored
// step below 1 searches with 1-degree trials, so it gives what a stored 1
// gives. Stored steps 1 to 3 keep their meaning (step 2 refines down to 2/9
// degree).
TEST_F(FineLocateStep, DefaultMatchValuesFindEveryTurn)
{
    const double dX = 102, dY = 99; // two and one pixel off the search's start
    ASSERT_TRUE(saveIndexed8(path("plate.bmp"), plate::templatePixels(), plate::TW, plate::TW));
    const struct
    {
        int nStep;
        double dAngleTolerance;
    } steps[] = {{0, 0.1}, {1, 0.1}, {2, 0.12}, {3, 0.1}};
    for (double dTurn : {-8.0, -3.65, -1.0, 0.0, 1.0, 3.65, 8.0})
    {
        putGray8(1, plate::W, plate::H, plate::turnedPicture(dTurn, dX, dY));
        for (const char* pchFast : {"0", "1"})
        {
            std::vector<double> vStepZero;
            for (const auto& s : steps)
            {
                const QString strConfig = config(QString(), pchFast)
                                              .replace(path("t.bmp"), path("plate.bmp"))
                                              .replace("3,1,1,10.0,0.01", QString("3,1,%1,10.0,0.10").arg(s.nStep));
                SCOPED_TRACE(strConfig.toStdString() + " turned " + std::to_string(dTurn));
                ASSERT_EQ(run(strConfig), "");
                const std::vector<double> v = doubles(m_pcRAZ, 6);
                ASSERT_EQ(v.size(), 4u);
                EXPECT_NEAR(v[0], dX, 1.0);
                EXPECT_NEAR(v[1], dY, 1.0);
                EXPECT_NEAR(v[2], dTurn, s.dAngleTolerance);
                EXPECT_GT(v[3], 0.9);
                if (s.nStep == 0)
                    vStepZero = v;
                else if (s.nStep == 1)
                    EXPECT_EQ(v, vStepZero);
            }
        }
    }
}

// A template file rewritten after a run is read again; the new one is larger
// than the picture, which gives the start pose (the picture's centre, angle
// 0) with score 0.
TEST_F(FineLocateStep, ReplacedTemplateIsSeenAndOversizeGivesStartPose)
{
    ASSERT_EQ(run(config()), "");
    expectFound(doubles(m_pcRAZ, 6), "first file");
    ASSERT_TRUE(saveIndexed8(path("t.bmp"), Bytes(static_cast<size_t>(W + 1) * 20, 90), W + 1, 20));
    ASSERT_TRUE(shiftFileTime(path("t.bmp"), -100));
    ASSERT_EQ(run(config()), "");
    EXPECT_EQ(doubles(m_pcRAZ, 6), std::vector<double>({50.0, 50.0, 0.0, 0.0}));
}

TEST_F(FineLocateStep, FaultsChangeNothing)
{
    m_pcRAZ->getParamGray8(4); // without pixels
    ParamDoubles* pcOut = m_pcRAZ->getParamDoubles(6);
    pcOut->addDouble(7.0);
    pcOut->setName("kept");
    QImage(TW, TW, QImage::Format_RGB888).save(path("colour.bmp"));
    struct Case
    {
        QString strConfig;
        const char* pchError;
    } cases[] = {
        {config().replace("<SrcPicID>1", "<SrcPicID>77"), kFormat},
        {config().replace("<SrcPicID>1", "<SrcPicID>4"), kFormat},
        {config().replace("<SrcPicID>1", "<SrcPicID>x"), kFormat},
        {config().replace("<SrcPicID>1</SrcPicID>", ""), kFormat},
        {config().replace("<Output>6", "<Output>-1"), kFormat},
        {config().replace(path("t.bmp"), path("gone.bmp")), kLoad},
        {config().replace(path("t.bmp"), path("colour.bmp")), kLoad},
        {config().replace(path("t.bmp"), ""), kLoad},
    };
    const StoreCounts stBefore = storeCounts(m_pcRAZ);
    for (const Case& c : cases)
    {
        EXPECT_EQ(run(c.strConfig), QString::fromUtf8(c.pchError)) << c.strConfig.toStdString();
        EXPECT_TRUE(storeCounts(m_pcRAZ) == stBefore) << c.strConfig.toStdString();
        EXPECT_EQ(doubles(m_pcRAZ, 6), std::vector<double>({7.0}));
        EXPECT_EQ(pcOut->getName(), "kept");
    }
}
