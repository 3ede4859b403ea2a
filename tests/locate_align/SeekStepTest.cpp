// The recognition steps BinarySeek and GraySeek through their entry points
// on a real store, with template files made by the test.

#include "SeekTestUtil.h"

#include "PictureMatch.h"
#include "ToneTools.h"
#include "imagelib/MatchTestImages.h"

#include <QRect>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace seektest;

namespace
{

const char* const kFormat = "Format of config string are invalid.";
const char* const kLoad = "Load template file failed, bad format(only 8bit supported) or file is not exists.";

// The score part "[x.xx]" of a result text, or -1.
double scoreOf(const QString& strText)
{
    const int n = strText.lastIndexOf('[');
    if (n < 0 || !strText.endsWith(']'))
        return -1;
    return strText.mid(n + 1, strText.size() - n - 2).toDouble();
}
QString idsOf(const QString& strText)
{
    return strText.left(strText.lastIndexOf('['));
}

// Gray fixture: a 320 x 240 texture, templates A and B cut from it inside
// the regions (20, 20, 80, 80) and (200, 120, 80, 80), and a template larger
// than the regions.
class GraySeekStep : public SeekFixture
{
protected:
    static constexpr int W = 320, H = 240;
    void SetUp() override
    {
        SeekFixture::SetUp();
        m_vPic = MatchTestImages::blurredTexture(W, H, 11, 2, 2);
        ASSERT_TRUE(saveIndexed8(path("a.bmp"), MatchTestImages::cropBytes(m_vPic, W, 40, 40, 40, 40), 40, 40));
        ASSERT_TRUE(saveIndexed8(path("b.bmp"), MatchTestImages::cropBytes(m_vPic, W, 220, 140, 40, 40), 40, 40));
        ASSERT_TRUE(saveIndexed8(path("big.bmp"), MatchTestImages::cropBytes(m_vPic, W, 0, 0, 100, 100), 100, 100));
        putGray8(1, W, H, m_vPic);
        storeDIB(m_pcRAZ, 2, W, H, grayToDIB(m_vPic, W, H));
    }
    QString templates() const
    {
        return path("a.bmp") + "[:]A[|]" + path("b.bmp") + "[:]B";
    }
    QString config(int nType, int nID, const QString& strTemplates, const QString& strROIs,
                   const QString& strExtra = QString()) const
    {
        return QString("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID><Output>7</Output>"
                       "<OutputName>ids</OutputName><MatchParam>2,1</MatchParam><SplitStr>,</SplitStr>"
                       "<UseCUDA>0</UseCUDA><Templates>%3</Templates><ROIs>%4</ROIs>")
                   .arg(nType)
                   .arg(nID)
                   .arg(strTemplates, strROIs) +
               strExtra;
    }
    StepPluginLib& stepPlugin() override
    {
        return graySeek();
    }

    Bytes m_vPic;
};

} // namespace

TEST(SeekPlugins, EntryTextsVersionAndStoreChecks)
{
    struct Case
    {
        StepPluginLib& lib;
        const char *pchID, *pchClass, *pchName;
    } cases[] = {
        {binarySeek(), "Nivo_BinarySeek", "模式匹配", "基于二值匹配的识别"},
        {graySeek(), "Nivo_GraySeek", "模式匹配", "基于相关性的识别"},
        {fineLocate(), "Nivo_FineLocate", "模式匹配", "精确匹配"},
    };
    struct OtherHub
    {
        const QString VERSION;
    } cOther{QStringLiteral("1.0.0.2")};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.lib.isLoaded()) << c.lib.errorString().toStdString();
        EXPECT_EQ(c.lib.id(), QString::fromUtf8(c.pchID));
        EXPECT_EQ(c.lib.arithmClass(), QString::fromUtf8(c.pchClass));
        EXPECT_EQ(c.lib.arithmName(), QString::fromUtf8(c.pchName));
        EXPECT_EQ(c.lib.execute("<Output>3</Output>", reinterpret_cast<StepDataHub*>(&cOther)),
                  QStringLiteral("StepDataHub version mismatch."))
            << c.pchID;
        EXPECT_EQ(c.lib.execute("<Output>3</Output>", nullptr), QStringLiteral("Invlid StepDataHub instance."))
            << c.pchID;
        EXPECT_STREQ(c.lib.executeRaw(nullptr, nullptr), "Invlid StepDataHub instance.");
    }
}

TEST_F(GraySeekStep, TwoRegionsGrayAndColour)
{
    for (int nType : {1, 0, 2})
    {
        const int nID = nType == 0 ? 2 : 1;
        ASSERT_EQ(run(config(nType, nID, templates(), "20,20,80,80|200,120,80,80")), "");
        const QString s = string0(m_pcRAZ, 7);
        EXPECT_EQ(idsOf(s), "A,B") << s.toStdString() << " type " << nType;
        EXPECT_GE(scoreOf(s), 0.95) << s.toStdString();
        // Listed the other way round the winners follow their templates.
        ASSERT_EQ(run(config(nType, nID, path("b.bmp") + "[:]B[|]" + path("a.bmp") + "[:]A",
                             "200,120,80,80|20,20,80,80|200,120,80,80")),
                  "");
        EXPECT_EQ(idsOf(string0(m_pcRAZ, 7)), "B,A,B");
    }
    EXPECT_EQ(m_pcRAZ->getParamStrings(7)->getName(), "ids");
}

TEST_F(GraySeekStep, TiesOversizeNoRegionAndSeparator)
{
    // The same file twice: the first entry wins the tie.
    ASSERT_EQ(run(config(1, 1, path("a.bmp") + "[:]X[|]" + path("a.bmp") + "[:]Y", "20,20,80,80")), "");
    EXPECT_EQ(idsOf(string0(m_pcRAZ, 7)), "X");
    // A template larger than every region scores 0 and names the regions.
    ASSERT_EQ(run(config(1, 1, path("big.bmp") + "[:]Big", "20,20,80,80|200,120,80,80")), "");
    EXPECT_EQ(string0(m_pcRAZ, 7), "Big,Big[0.00]");
    // No region: the score part alone.
    ASSERT_EQ(run(config(1, 1, templates(), "")), "");
    EXPECT_EQ(string0(m_pcRAZ, 7), "[1.00]");
    ASSERT_EQ(run(config(1, 1, "", "1,2,3")), "");
    EXPECT_EQ(string0(m_pcRAZ, 7), "[1.00]");
    // An empty separator and a skipped template entry.
    ASSERT_EQ(run(config(1, 1, "junk[|]" + templates(), "20,20,80,80|200,120,80,80")
                      .replace("<SplitStr>,</SplitStr>", "<SplitStr></SplitStr>")),
              "");
    EXPECT_EQ(idsOf(string0(m_pcRAZ, 7)), "AB");
}

TEST_F(GraySeekStep, ElementZeroReplacedOthersKept)
{
    ParamStrings* pc = m_pcRAZ->getParamStrings(7);
    pc->addString("old0");
    pc->addString("old1");
    pc->addString("old2");
    ASSERT_EQ(run(config(1, 1, templates(), "")), "");
    ASSERT_EQ(pc->getStringNum(), 3);
    EXPECT_EQ(string0(m_pcRAZ, 7), "[1.00]");
    char buf[16] = {};
    pc->getString(buf, sizeof buf, 2);
    EXPECT_STREQ(buf, "old2");
}

TEST_F(GraySeekStep, GpuFlagGivesTheProcessorResult)
{
    ASSERT_EQ(run(config(1, 1, templates(), "20,20,80,80|200,120,80,80")), "");
    const QString strCpu = string0(m_pcRAZ, 7);
    ASSERT_EQ(run(config(1, 1, templates(), "20,20,80,80|200,120,80,80").replace("<UseCUDA>0", "<UseCUDA>1")), "");
    EXPECT_EQ(string0(m_pcRAZ, 7), strCpu);
}

// Every refused config string leaves the store as it was: nothing created,
// the output neither named nor written.
TEST_F(GraySeekStep, FaultsChangeNothing)
{
    m_pcRAZ->getParamGray8(4); // an empty picture
    ParamStrings* pcOut = m_pcRAZ->getParamStrings(7);
    pcOut->addString("before");
    pcOut->setName("name");
    QImage(10, 10, QImage::Format_RGB888).save(path("colour.bmp"));
    const QString strROIs = "20,20,80,80";
    struct Case
    {
        QString strConfig;
        const char* pchError;
    } cases[] = {
        {config(1, 99, templates(), strROIs), kFormat},       // no such input
        {config(1, 4, templates(), strROIs), kFormat},        // input without pixels
        {config(0, 1, templates(), strROIs), kFormat},        // no colour picture under 1
        {config(1, 1, templates(), strROIs).replace("<SrcPicID>1", "<SrcPicID>x"), kFormat},
        {config(1, 1, templates(), strROIs).replace("<Output>7", "<Output>-1"), kFormat},
        {config(1, 1, templates(), "20,20,0,80"), kFormat},   // region under 1 pixel
        {config(1, 1, templates(), "20,20,80,80|5,5,4,-3"), kFormat},
        {config(1, 1, "", strROIs), kFormat},                 // regions without templates
        {config(1, 1, "junk[|][|]", strROIs), kFormat},
        {config(1, 1, templates() + "[|]" + path("none.bmp") + "[:]N", strROIs), kLoad},
        {config(1, 1, path("colour.bmp") + "[:]C[|]" + templates(), strROIs), kLoad},
        {config(1, 1, templates(), "0,0,100000,100000"), "Not enough memory."},
        // Each region fits, together they cover more than 8192 x 8192.
        {config(1, 1, templates(), QString("0,0,2048,2048|").repeated(16) + "0,0,2048,2048"), "Not enough memory."},
    };
    const StoreCounts stBefore = storeCounts(m_pcRAZ);
    for (const Case& c : cases)
    {
        EXPECT_EQ(run(c.strConfig), QString::fromUtf8(c.pchError)) << c.strConfig.toStdString();
        EXPECT_TRUE(storeCounts(m_pcRAZ) == stBefore) << c.strConfig.toStdString();
        EXPECT_EQ(string0(m_pcRAZ, 7), "before");
        EXPECT_EQ(pcOut->getName(), "name");
    }
}

TEST_F(GraySeekStep, OutputCreatedOnFirstUse)
{
    ASSERT_EQ(run(config(1, 1, templates(), "20,20,80,80").replace("<Output>7", "<Output>31")), "");
    EXPECT_EQ(idsOf(string0(m_pcRAZ, 31)), "A");
    ASSERT_EQ(run(config(1, 1, templates(), "20,20,80,80").replace("<Output>7</Output>", "")), "");
    EXPECT_EQ(idsOf(string0(m_pcRAZ, 0)), "A");
}

// The dialog's workflow: a template captured from a rectangle (on a colour
// picture from its gray form), and that rectangle (or it grown by one pixel
// on either side) as the region. Every placement of the template in the
// region is searched, the last ones too, for even and odd sizes, at every
// acceleration that reaches the template.
TEST_F(GraySeekStep, RegionOfTheTemplatesOwnSizeOrOnePixelLarger)
{
    Bytes vGrayOfColour(m_vPic.size());
    Nivo::ToneTools::DIB2Gray(grayToDIB(m_vPic, W, H).data(), vGrayOfColour.data(), W, H, false);
    const QRect aCuts[] = {QRect(30, 50, 64, 48), QRect(170, 20, 63, 47), QRect(250, 200, 8, 8),
                           QRect(101, 141, 9, 9)};
    for (const QRect& cut : aCuts)
        for (int nType : {1, 0})
        {
            const QByteArray baFile =
                QString("t%1x%2type%3.bmp").arg(cut.width()).arg(cut.height()).arg(nType).toUtf8();
            ASSERT_TRUE(saveIndexed8(path(baFile.constData()),
                                     MatchTestImages::cropBytes(nType == 1 ? m_vPic : vGrayOfColour, W, cut.x(),
                                                                cut.y(), cut.width(), cut.height()),
                                     cut.width(), cut.height()));
            // B, from elsewhere, scores below 1 where it fits.
            const QString strTemplates = path(baFile.constData()) + "[:]A[|]" + path("b.bmp") + "[:]B";
            for (const QRect& r : {cut, cut.adjusted(0, 0, 1, 1), cut.adjusted(-1, -1, 0, 0)})
            {
                const QString strROI = QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
                for (const char* pchMatch : {"3,1", "2,1", "0,0"})
                {
                    ASSERT_EQ(run(config(nType, nType == 1 ? 1 : 2, strTemplates, strROI)
                                      .replace("<MatchParam>2,1", QString("<MatchParam>") + pchMatch)),
                              "");
                    EXPECT_EQ(string0(m_pcRAZ, 7).toStdString(), "A[1.00]")
                        << "region " << strROI.toStdString() << " match " << pchMatch << " type " << nType;
                }
            }
        }
    // Two templates captured with their two rectangles as the regions.
    for (const char* pchMatch : {"3,1", "2,1"})
    {
        ASSERT_EQ(run(config(1, 1, templates(), "40,40,40,40|220,140,40,40")
                          .replace("<MatchParam>2,1", QString("<MatchParam>") + pchMatch)),
                  "");
        EXPECT_EQ(string0(m_pcRAZ, 7).toStdString(), "A,B[1.00]") << pchMatch;
    }
}

// A template against another region of its size (here overlapping its own
// place, shifted by (2, 1)) scores its correlation at the one placement.
TEST_F(GraySeekStep, RegionOfTheTemplatesSizeElsewhereScoresItsCorrelation)
{
    const Bytes vTmpl = MatchTestImages::cropBytes(m_vPic, W, 30, 50, 64, 48);
    ASSERT_TRUE(saveIndexed8(path("t.bmp"), vTmpl, 64, 48));
    const Bytes vRegion = MatchTestImages::cropBytes(m_vPic, W, 32, 51, 64, 48);
    const float fCorrelation = Nivo::PictureMatch::getRelativeCoefficient(vRegion.data(), 64, 48, vTmpl.data(), 64, 48,
                                                                          32, 24, 1, nullptr, 0.0f);
    ASSERT_GT(fCorrelation, 0.1f);
    ASSERT_LT(fCorrelation, 0.9f);
    const QString strWant =
        QString::asprintf("A[%.2f]", static_cast<double>(static_cast<int>(fCorrelation * 255) / 255.0f));
    ASSERT_EQ(run(config(1, 1, path("t.bmp") + "[:]A", "32,51,64,48").replace("<MatchParam>2,1", "<MatchParam>2,0")),
              "");
    EXPECT_EQ(string0(m_pcRAZ, 7).toStdString(), strWant.toStdString());
}

namespace
{

// Binary fixture: a 160 x 80 picture of 0 with, in the region (0, 0, 40, 40),
// a 20 x 20 square of 200 and, in the region (80, 20, 40, 40), an 8 x 8
// square. Templates 24 x 24 (0 background, 1 object): P an 8 x 8 square, B
// all object, S a 20 x 20 square, each centred.
class BinarySeekStep : public SeekFixture
{
protected:
    static constexpr int W = 160, H = 80;
    void SetUp() override
    {
        SeekFixture::SetUp();
        Bytes pic(static_cast<size_t>(W) * H, 0);
        fillSquare(pic, W, 10, 10, 20, 200);
        fillSquare(pic, W, 96, 36, 8, 200);
        putGray8(1, W, H, pic);
        storeDIB(m_pcRAZ, 2, W, H, grayToDIB(pic, W, H));
        ASSERT_TRUE(saveIndexed8(path("p.bmp"), square24(8), 24, 24));
        ASSERT_TRUE(saveIndexed8(path("b.bmp"), square24(24), 24, 24));
        ASSERT_TRUE(saveIndexed8(path("s.bmp"), square24(20), 24, 24));
        ASSERT_TRUE(saveIndexed8(path("big.bmp"), Bytes(50 * 50, 1), 50, 50));
    }
    static void fillSquare(Bytes& pic, int w, int x0, int y0, int n, unsigned char v)
    {
        for (int y = y0; y < y0 + n; ++y)
            for (int x = x0; x < x0 + n; ++x)
                pic[static_cast<size_t>(y) * w + x] = v;
    }
    static Bytes square24(int n)
    {
        Bytes t(24 * 24, 0);
        fillSquare(t, 24, (24 - n) / 2, (24 - n) / 2, n, 1);
        return t;
    }
    QString config(int nType, int nID, int nMethod, const QString& strTemplates) const
    {
        return QString("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID><Output>5</Output>"
                       "<OutputName>bin</OutputName><MatchParam>0,0,128,1</MatchParam><SplitStr>-</SplitStr>"
                       "<UseCUDA>0</UseCUDA><Arithm>%3</Arithm><Templates>%4</Templates>"
                       "<ROIs>0,0,40,40|80,20,40,40</ROIs>")
            .arg(nType)
            .arg(nID)
            .arg(nMethod)
            .arg(strTemplates);
    }
    QString templates() const
    {
        return path("p.bmp") + "[:]P[|]" + path("b.bmp") + "[:]B[|]" + path("s.bmp") + "[:]S";
    }
    StepPluginLib& stepPlugin() override
    {
        return binarySeek();
    }
};

} // namespace

// Overlap picks the square of the right size; "the region contains the
// template" is met by the small square everywhere (earliest of the ties);
// "the template contains the region" by the full template first.
TEST_F(BinarySeekStep, ThreeMethodsTwoRegionsGrayAndColour)
{
    struct Case
    {
        int nMethod;
        const char* pchResult;
    } cases[] = {{0, "S-P[1.00]"}, {1, "P-P[1.00]"}, {2, "B-P[1.00]"}, {7, "B-P[1.00]"}};
    for (int nType : {1, 0})
        for (const Case& c : cases)
        {
            ASSERT_EQ(run(config(nType, nType == 0 ? 2 : 1, c.nMethod, templates())), "");
            EXPECT_EQ(string0(m_pcRAZ, 5), QString::fromUtf8(c.pchResult))
                << "method " << c.nMethod << " type " << nType;
        }
    EXPECT_EQ(m_pcRAZ->getParamStrings(5)->getName(), "bin");
}

TEST_F(BinarySeekStep, MatchParamSettingsReachTheComparison)
{
    // Inverted, the background is the object: the squares no longer fit
    // whole.
    ASSERT_EQ(run(config(1, 1, 0, templates()).replace("0,0,128,1", "1,0,128,1")), "");
    const QString s = string0(m_pcRAZ, 5);
    EXPECT_NE(idsOf(s), "S-P") << s.toStdString();
    EXPECT_LT(scoreOf(s), 0.9) << s.toStdString();
    // A threshold above every value leaves no object: every score is 0.
    ASSERT_EQ(run(config(1, 1, 0, templates()).replace("0,0,128,1", "0,0,250,1")), "");
    EXPECT_EQ(string0(m_pcRAZ, 5), "P-P[0.00]");
}

TEST_F(BinarySeekStep, OversizeTemplateAndFaults)
{
    // A template larger than the region is laid on it once: the overlap of
    // the 50 x 50 object with the 8 x 8 square, 64 / 2500.
    ASSERT_EQ(run(config(1, 1, 0, path("big.bmp") + "[:]G")), "");
    EXPECT_EQ(string0(m_pcRAZ, 5), "G-G[0.03]");

    const StoreCounts stBefore = storeCounts(m_pcRAZ);
    EXPECT_EQ(run(config(1, 44, 0, templates())), QString::fromUtf8(kFormat));
    EXPECT_EQ(run(config(1, 1, 0, templates() + "[|]" + path("gone.bmp") + "[:]Z")), QString::fromUtf8(kLoad));
    EXPECT_EQ(run(config(1, 1, 0, templates()).replace("40,40|", "40,0|")), QString::fromUtf8(kFormat));
    EXPECT_TRUE(storeCounts(m_pcRAZ) == stBefore);
    EXPECT_EQ(string0(m_pcRAZ, 5), "G-G[0.03]");
}

// Two tasks run the step at once on one template file while the file is
// rewritten (same pictures, new times), so the cache drops and decodes its
// records under the runs: every run keeps the result of a quiet run.
TEST_F(GraySeekStep, TwoThreadsShareOneTemplateFile)
{
    const QString strConfig = config(1, 1, templates(), "20,20,80,80|200,120,80,80");
    ASSERT_EQ(run(strConfig), "");
    const QString strExpected = string0(m_pcRAZ, 7);
    const Bytes vA = MatchTestImages::cropBytes(m_vPic, W, 40, 40, 40, 40);
    std::atomic<int> nBad{0};
    std::atomic<bool> bStop{false};
    auto task = [&](int nType) {
        StepDataHub* pcStore = StepDataHub::newInstance();
        if (nType == 1)
            storeGray8(pcStore, 1, W, H, m_vPic);
        else
            storeDIB(pcStore, 1, W, H, grayToDIB(m_vPic, W, H));
        QString strOwn = QString(strConfig).replace("<SrcPicType>1", QString("<SrcPicType>%1").arg(nType));
        for (int i = 0; i < 30; ++i)
        {
            QByteArray ba = strOwn.toUtf8();
            if (QString::fromUtf8(graySeek().executeRaw(ba.data(), pcStore)) != "" ||
                idsOf(string0(pcStore, 7)) != idsOf(strExpected))
            {
                if (nBad++ == 0)
                    ADD_FAILURE() << string0(pcStore, 7).toStdString();
            }
        }
        StepDataHub::deleteInstance(pcStore);
    };
    std::thread t1(task, 1), t2(task, 0);
    std::thread tWriter([&] {
        for (int i = 0; i < 20 && !bStop; ++i)
        {
            // Written beside and renamed over, as a whole.
            saveIndexed8(path("a.new.bmp"), vA, 40, 40);
            shiftFileTime(path("a.new.bmp"), i % 2 == 0 ? -50 - i : 50 + i);
            std::rename(path("a.new.bmp").toLocal8Bit().constData(), path("a.bmp").toLocal8Bit().constData());
        }
    });
    t1.join();
    t2.join();
    bStop = true;
    tWriter.join();
    EXPECT_EQ(nBad.load(), 0);
}
