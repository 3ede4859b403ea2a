// The gray template alignment step: the template cut at the search centre
// plus (9, -5) is brought back to the centre, in place or into an output,
// for gray and colour pictures and templates; template faults; two threads
// on one template file.

#include "AlignTestUtil.h"

#include <thread>

using namespace aligntest;

namespace {

const int s_nW = 320;
const int s_nH = 240;
// Search area (100, 60, 120, 120): centre (160, 120). The 40 x 40 template is
// cut with its centre at (169, 115).
const int s_nTmpl = 40;
const int s_nCentreX = 160;
const int s_nCentreY = 120;

QString config(bool bColour, int nDstType, const QString& strTmpl, const QString& strMatch)
{
    return QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>1</SrcPicID><DstType>%2</DstType>"
                          "<DstPicType>%1</DstPicType><DstPicID>2</DstPicID><TmplFilePath>%3</TmplFilePath>"
                          "<ROI1>149,95,40,40</ROI1><ROI2>100,60,120,120</ROI2><UseCUDA>0</UseCUDA>"
                          "<Transform>0,0,0.000</Transform><MatchParam>%4</MatchParam>")
        .arg(bColour ? 0 : 1)
        .arg(nDstType)
        .arg(strTmpl, strMatch);
}

class GrayAlignTest : public StoreFixture
{
protected:
    // Where the template lies in the picture after the run (top-left).
    void placementAfter(int nID, bool bColour, const Picture& cTmpl, int& x, int& y)
    {
        bestPlacement(get(nID, bColour), cTmpl, s_nCentreX - s_nTmpl / 2, s_nCentreY - s_nTmpl / 2, 14, x, y);
    }
};

} // namespace

TEST_F(GrayAlignTest, BringsTheTemplateToTheSearchCentre)
{
    struct Case
    {
        bool bColour;
        bool bColourTmpl; // else an 8-bit indexed file (widened for a colour picture)
        int nDstType;
        const char* pchMatch;
    };
    // Correlation: histogram comparison (mode 0) cannot tell places of one
    // texture apart.
    const Case aCases[] = {
        {false, false, 0, "1,1,0"}, {false, false, 1, "1,1,0"}, {false, false, 0, "1,0,2"},
        {true, true, 0, "1,1,0"},   {true, true, 1, "1,1,0"},   {true, true, 0, "1,2,1"},
        {true, false, 0, "1,1,0"},
    };
    for (const Case& c : aCases)
    {
        const Picture cScene = texture(s_nW, s_nH, c.bColour, 5);
        Picture cTmpl = crop(cScene, s_nCentreX + 9 - s_nTmpl / 2, s_nCentreY - 5 - s_nTmpl / 2, s_nTmpl, s_nTmpl);
        if (c.bColour && !c.bColourTmpl)
        {
            // The gray form of the colour patch, saved 8-bit indexed.
            Picture cGray = blank(s_nTmpl, s_nTmpl, false, 0);
            for (int y = 0; y < s_nTmpl; ++y)
                for (int x = 0; x < s_nTmpl; ++x)
                    cGray.at(x, y) = static_cast<unsigned char>(cTmpl.gray(x, y));
            cTmpl = cGray;
        }
        const QString strTmpl = saveTemplate(m_cDir, c.bColourTmpl ? QStringLiteral("t.png") : QStringLiteral("t.bmp"),
                                             cTmpl);
        put(1, cScene);
        put(2, blank(s_nW, s_nH, c.bColour, 0));
        const std::string strWhat = std::string(c.bColour ? "colour" : "gray") +
                                    (c.bColourTmpl ? " colour template" : " 8-bit template") + " DstType " +
                                    std::to_string(c.nDstType) + " match " + c.pchMatch;
        ASSERT_EQ(run("GrayAlign", config(c.bColour, c.nDstType, strTmpl, QLatin1String(c.pchMatch))), QString())
            << strWhat;
        const int nOut = c.nDstType == 1 ? 2 : 1;
        if (c.nDstType == 1)
        {
            EXPECT_EQ(get(1, c.bColour).px, cScene.px) << strWhat;
        }
        // Found again in the aligned picture by the test's own search.
        const Picture cPatch =
            crop(cScene, s_nCentreX + 9 - s_nTmpl / 2, s_nCentreY - 5 - s_nTmpl / 2, s_nTmpl, s_nTmpl);
        int x = 0;
        int y = 0;
        placementAfter(nOut, c.bColour, cPatch, x, y);
        EXPECT_NEAR(x + s_nTmpl / 2, s_nCentreX, 1) << strWhat;
        EXPECT_NEAR(y + s_nTmpl / 2, s_nCentreY, 1) << strWhat;
    }
}

// The offset and the angle place the found template: its centre lands on the
// search centre plus the offset (a turn about that point keeps it there).
TEST_F(GrayAlignTest, OffsetMovesTheTarget)
{
    const Picture cScene = texture(s_nW, s_nH, false, 6);
    const Picture cTmpl =
        crop(cScene, s_nCentreX + 9 - s_nTmpl / 2, s_nCentreY - 5 - s_nTmpl / 2, s_nTmpl, s_nTmpl);
    const QString strTmpl = saveTemplate(m_cDir, QStringLiteral("t.bmp"), cTmpl);
    put(1, cScene);
    QString strConfig = config(false, 0, strTmpl, QStringLiteral("1,1,0"));
    strConfig.replace(QStringLiteral("<Transform>0,0,0.000</Transform>"),
                      QStringLiteral("<Transform>-6,4,0.000</Transform>"));
    ASSERT_EQ(run("GrayAlign", strConfig), QString());
    int x = 0;
    int y = 0;
    bestPlacement(get(1, false), cTmpl, s_nCentreX - 6 - s_nTmpl / 2, s_nCentreY + 4 - s_nTmpl / 2, 8, x, y);
    EXPECT_NEAR(x + s_nTmpl / 2, s_nCentreX - 6, 1);
    EXPECT_NEAR(y + s_nTmpl / 2, s_nCentreY + 4, 1);
}

// A search area one pixel larger than the template: both placements in each
// direction are searched, the last one too, and the found one is brought to
// the search centre plus the offset (5, -4). The correlation puts the centre
// of an odd size one pixel past the middle pixel: an odd template's top-left
// lies tw/2 + 1 before its found centre.
TEST_F(GrayAlignTest, SearchAreaOnePixelLargerThanTheTemplate)
{
    const Picture cScene = texture(s_nW, s_nH, false, 10);
    const int nX = 100;
    const int nY = 60;
    struct Case
    {
        int tw, th;
        const char* pchMatch;
    };
    for (const Case& c : {Case{40, 40, "1,0,0"}, Case{40, 40, "1,1,0"}, Case{41, 33, "1,0,0"}})
        for (int nAt : {0, 1})
        {
            const Picture cTmpl = crop(cScene, nX + nAt, nY + nAt, c.tw, c.th);
            const QString strTmpl = saveTemplate(m_cDir, QStringLiteral("t%1at%2.bmp").arg(c.tw).arg(nAt), cTmpl);
            put(1, cScene);
            QString strConfig = config(false, 0, strTmpl, QLatin1String(c.pchMatch));
            strConfig.replace(QStringLiteral("100,60,120,120"),
                              QStringLiteral("%1,%2,%3,%4").arg(nX).arg(nY).arg(c.tw + 1).arg(c.th + 1));
            strConfig.replace(QStringLiteral("<Transform>0,0"), QStringLiteral("<Transform>5,-4"));
            const std::string strWhat = std::to_string(c.tw) + " x " + std::to_string(c.th) + " at +" +
                                        std::to_string(nAt) + " match " + c.pchMatch;
            ASSERT_EQ(run("GrayAlign", strConfig), QString()) << strWhat;
            const int nWantX = nX + (c.tw + 1) / 2 + 5 - c.tw / 2 - c.tw % 2;
            const int nWantY = nY + (c.th + 1) / 2 - 4 - c.th / 2 - c.th % 2;
            int x = 0;
            int y = 0;
            bestPlacement(get(1, false), cTmpl, nWantX, nWantY, 8, x, y);
            EXPECT_EQ(x, nWantX) << strWhat;
            EXPECT_EQ(y, nWantY) << strWhat;
        }
}

// A template that cannot be loaded is an error; one that does not fit the
// search area (or no search area at all) leaves the picture as it was.
TEST_F(GrayAlignTest, TemplateFaults)
{
    const Picture cScene = texture(s_nW, s_nH, false, 7);
    put(1, cScene);
    put(2, blank(s_nW, s_nH, false, 0));
    const QString strMissing = m_cDir.filePath(QStringLiteral("none.bmp"));
    EXPECT_EQ(run("GrayAlign", config(false, 1, strMissing, QStringLiteral("1,1,0"))),
              QStringLiteral("Load template file failed."));
    EXPECT_TRUE(allZero(get(2, false)));

    // 120 x 40: as wide as the search area.
    const QString strWide = saveTemplate(m_cDir, QStringLiteral("wide.bmp"), crop(cScene, 100, 100, 120, 40));
    // With an output the output holds the copy of the input.
    EXPECT_EQ(run("GrayAlign", config(false, 1, strWide, QStringLiteral("1,1,0"))), QString());
    EXPECT_EQ(get(2, false).px, cScene.px);
    EXPECT_EQ(get(1, false).px, cScene.px);

    const QString strTmpl = saveTemplate(m_cDir, QStringLiteral("t.bmp"), crop(cScene, 149, 95, 40, 40));
    QString strNoArea = config(false, 0, strTmpl, QStringLiteral("1,1,0"));
    strNoArea.remove(QStringLiteral("<ROI2>100,60,120,120</ROI2>"));
    EXPECT_EQ(run("GrayAlign", strNoArea), QString());
    EXPECT_EQ(get(1, false).px, cScene.px);
    // A search area past the library's region limit is refused before any work.
    QString strHuge = config(false, 0, strTmpl, QStringLiteral("1,1,0"));
    strHuge.replace(QStringLiteral("100,60,120,120"), QStringLiteral("0,0,100000,100000"));
    EXPECT_EQ(run("GrayAlign", strHuge), QStringLiteral("Format of config string are invalid."));
    EXPECT_EQ(get(1, false).px, cScene.px);
}

// Two tasks run the step at once on one template file, gray and colour: the
// cache hands both the same records and every run aligns alike.
TEST_F(GrayAlignTest, TwoThreadsOnOneTemplateFile)
{
    const Picture cGray = texture(s_nW, s_nH, false, 8);
    const Picture cColour = texture(s_nW, s_nH, true, 8);
    // One file used at depth 8 and 24.
    const QString strTmpl = saveTemplate(m_cDir, QStringLiteral("shared.png"),
                                         crop(cColour, s_nCentreX + 9 - 20, s_nCentreY - 5 - 20, 40, 40));
    // The single-threaded results.
    put(1, cGray);
    put(3, cColour);
    ASSERT_EQ(run("GrayAlign", config(false, 0, strTmpl, QStringLiteral("1,1,0"))), QString());
    ASSERT_EQ(run("GrayAlign", config(true, 0, strTmpl, QStringLiteral("1,1,0")).replace(
                                   QStringLiteral("<SrcPicID>1</SrcPicID>"), QStringLiteral("<SrcPicID>3</SrcPicID>"))),
              QString());
    const Bytes vGray = get(1, false).px;
    const Bytes vColour = get(3, true).px;

    auto worker = [&](bool bColour, bool* pbSame) {
        StepDataHub* pcRAZ = StepDataHub::newInstance();
        const Picture& cScene = bColour ? cColour : cGray;
        *pbSame = true;
        for (int n = 0; n < 6; ++n)
        {
            unsigned char* puch = storePixels(pcRAZ, 1, s_nW, s_nH, bColour);
            std::memcpy(puch, cScene.px.data(), cScene.px.size());
            const QString strResult =
                plugin("GrayAlign").execute(config(bColour, 0, strTmpl, QStringLiteral("1,1,0")), pcRAZ);
            const Bytes& vWant = bColour ? vColour : vGray;
            *pbSame = *pbSame && strResult.isEmpty() && std::memcmp(puch, vWant.data(), vWant.size()) == 0;
        }
        StepDataHub::deleteInstance(pcRAZ);
    };
    bool abSame[4] = {false, false, false, false};
    std::thread t0(worker, false, &abSame[0]);
    std::thread t1(worker, true, &abSame[1]);
    std::thread t2(worker, false, &abSame[2]);
    std::thread t3(worker, true, &abSame[3]);
    t0.join();
    t1.join();
    t2.join();
    t3.join();
    for (bool b : abSame)
        EXPECT_TRUE(b);
}

// A colour template is compared in the picture's byte order: the patch and a
// copy of it with red and blue exchanged both lie in the search area, and
// only the true one is brought to the centre.
TEST_F(GrayAlignTest, ColourTemplateInThePicturesByteOrder)
{
    Picture cScene = texture(s_nW, s_nH, true, 9);
    for (int y = 0; y < s_nH; ++y)
        for (int x = 0; x < s_nW; ++x)
            cScene.at(x, y, 1) = 128; // green flat: the gray comes from red and blue
    const int nX0 = s_nCentreX + 9 - s_nTmpl / 2;
    const int nY0 = s_nCentreY - 5 - s_nTmpl / 2;
    const Picture cTmpl = crop(cScene, nX0, nY0, s_nTmpl, s_nTmpl);
    // The exchanged copy at the centre plus (-35, 25).
    for (int y = 0; y < s_nTmpl; ++y)
        for (int x = 0; x < s_nTmpl; ++x)
        {
            unsigned char* p = &cScene.at(s_nCentreX - 35 - s_nTmpl / 2 + x, s_nCentreY + 25 - s_nTmpl / 2 + y);
            p[0] = cTmpl.at(x, y, 2);
            p[1] = cTmpl.at(x, y, 1);
            p[2] = cTmpl.at(x, y, 0);
        }
    ASSERT_EQ(crop(cScene, nX0, nY0, s_nTmpl, s_nTmpl).px, cTmpl.px);
    put(1, cScene);
    const QString strTmpl = saveTemplate(m_cDir, QStringLiteral("rb.png"), cTmpl);
    ASSERT_EQ(run("GrayAlign", config(true, 0, strTmpl, QStringLiteral("1,0,0"))), QString());
    int x = 0;
    int y = 0;
    placementAfter(1, true, cTmpl, x, y);
    EXPECT_EQ(x + s_nTmpl / 2, s_nCentreX);
    EXPECT_EQ(y + s_nTmpl / 2, s_nCentreY);

    // The exchanged file finds the exchanged copy: the two are told apart.
    Picture cSwapped = cTmpl;
    for (int yy = 0; yy < s_nTmpl; ++yy)
        for (int xx = 0; xx < s_nTmpl; ++xx)
            std::swap(cSwapped.at(xx, yy, 0), cSwapped.at(xx, yy, 2));
    put(1, cScene);
    const QString strSwapped = saveTemplate(m_cDir, QStringLiteral("br.png"), cSwapped);
    ASSERT_EQ(run("GrayAlign", config(true, 0, strSwapped, QStringLiteral("1,0,0"))), QString());
    placementAfter(1, true, cSwapped, x, y);
    EXPECT_EQ(x + s_nTmpl / 2, s_nCentreX);
    EXPECT_EQ(y + s_nTmpl / 2, s_nCentreY);
}
