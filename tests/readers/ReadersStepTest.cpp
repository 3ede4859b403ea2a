// The three reading steps loaded from the folder beside the test program,
// on the committed pictures, with the real libdmtx, zbar and tesseract.

#include <atomic>
#include <thread>

#include <QTemporaryDir>

#include "InspectTestUtil.h"
#include "ReadersTestUtil.h"

using inspecttest::Plugin;
using inspecttest::StepFixture;
using namespace readerstest;

namespace {

// These are the exact texts the plugins return. Config and size faults give the first, missing or
// too-narrow sources mostly give the second, and font failures give the third.
const char s_szErrContent[] = "Config string contain some error.";
const char s_szErrFormat[] = "Format of config string are invalid.";
const char s_szErrFont[] = "Font library can not be loaded.";

// The .arg calls fill %1 with the type, %2 with the source, %3 with the extra items (placed before
// DstStrID) and %4 with the output id. For example, codeConfig(1, 1, 10) reads gray id 1 into
// strings id 10.
QString codeConfig(int nType, int nSrcID, int nDstID, const QString& strExtra = QString())
{
    return QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID>%3<DstStrID>%4</DstStrID>"
                          "<Timeout>3000</Timeout><DstName>code</DstName><DstDescribe>read</DstDescribe>")
        .arg(nType)
        .arg(nSrcID)
        .arg(strExtra)
        .arg(nDstID);
}

// The text a data-matrix read leaves in text zero of the output.
std::string dpm(const std::string& strContent)
{
    return "<Type>DPM</Type><Content>" + strContent + "</Content>";
}

// Bar-code results chain one Type/Content pair per symbol into a single text.
std::string pair(const char* pchType, const std::string& strContent)
{
    return std::string("<Type>") + pchType + "</Type><Content>" + strContent + "</Content>";
}

// Each fixture names the plugin it loads, so the tests below call run on that step with the
// fixture's store m_pcRAZ.
class DmCodeReadTest : public StepFixture
{
protected:
    DmCodeReadTest() : StepFixture("DmCodeRead")
    {
    }
};

class BarReadTest : public StepFixture
{
protected:
    BarReadTest() : StepFixture("BarRead")
    {
    }
};

class TextReadTest : public StepFixture
{
protected:
    TextReadTest() : StepFixture("TextRead")
    {
    }
    // The trained data is linked into a fresh temporary folder for each test. The test stops here
    // if the English data is not installed.
    void SetUp() override
    {
        StepFixture::SetUp();
        ASSERT_TRUE(m_cTemp.isValid());
        m_strFont = linkEng(m_cTemp.path() + QStringLiteral("/tessdata"));
        ASSERT_TRUE(QFile::exists(m_strFont)) << "tesseract-ocr-eng is not installed";
    }
    // The .arg calls fill %1 with the source, %2 with the font, %3 with the output id and %4 with
    // the regions, in that order.
    QString textConfig(int nSrcID, int nOutID, const QString& strROIs, const QString& strFont)
    {
        return QStringLiteral("<SrcPicID>%1</SrcPicID><FontLib>%2</FontLib><OutputStrID>%3</OutputStrID>"
                              "<OutputName>words</OutputName><ROIs>%4</ROIs>")
            .arg(nSrcID)
            .arg(strFont)
            .arg(nOutID)
            .arg(strROIs);
    }
    QTemporaryDir m_cTemp;
    QString m_strFont;
};

} // namespace

TEST_F(DmCodeReadTest, Names)
{
    EXPECT_EQ(QStringLiteral("Nivo_DmCodeRead"), plugin().id());
    EXPECT_EQ(QString::fromUtf8("条码"), plugin().arithmClass());
    EXPECT_EQ(QString::fromUtf8("DPM工业二维码"), plugin().arithmName());
}

// Each picture is stored as gray under id 1 and as colour under id 2. Type 1 reads the gray copy
// and type 0 the colour copy, and both must give the same single text.
TEST_F(DmCodeReadTest, EveryFixtureAsGrayAndColour)
{
    const struct
    {
        const char* pchName;
        std::string strContent;
    } aCases[] = {{"dm_ascii", "Lumora DM 2026"},
                  {"dm_utf8", "Gr\xc3\xb6\xc3\x9f" "e \xe6\xb8\xa9\xe5\xba\xa6"},
                  {"dm_rotated", "Lumora DM 2026"},
                  {"dm_colour_odd", "Lumora DM 2026"}};
    for (const auto& stCase : aCases)
    {
        const Picture stPic = loadPicture(stCase.pchName);
        ASSERT_GT(stPic.nWidth, 0) << stCase.pchName;
        putGray(m_pcRAZ, 1, stPic);
        putDIB(m_pcRAZ, 2, stPic);
        EXPECT_EQ("", run(codeConfig(1, 1, 10)).toStdString());
        EXPECT_EQ("", run(codeConfig(0, 2, 11)).toStdString());
        EXPECT_EQ(std::vector<std::string>{dpm(stCase.strContent)}, texts(m_pcRAZ, 10)) << stCase.pchName;
        EXPECT_EQ(std::vector<std::string>{dpm(stCase.strContent)}, texts(m_pcRAZ, 11)) << stCase.pchName;
    }
    // The output takes its name and description from DstName and DstDescribe.
    ParamStrings* pcOut = m_pcRAZ->requestParamStringsMap()->value(10);
    EXPECT_EQ(QStringLiteral("code"), pcOut->getName());
    EXPECT_EQ(QStringLiteral("read"), pcOut->getDescribe());
}

TEST_F(DmCodeReadTest, UnusableRegionsReadTheWholePicture)
{
    const Picture stPic = loadPicture("dm_ascii");
    putGray(m_pcRAZ, 1, stPic);
    // A width of 1, non-numeric fields, only three fields, and a region running past the picture
    // all fall back to reading the whole picture.
    const QString aROIs[] = {QStringLiteral("10,10,1,50"), QStringLiteral("a,b,c,d"), QStringLiteral("10,10,20"),
                             QStringLiteral("5,5,80,80")};
    for (const QString& strROI : aROIs)
    {
        EXPECT_EQ("", run(codeConfig(2, 1, 10, QStringLiteral("<ROI>%1</ROI>").arg(strROI))).toStdString());
        EXPECT_EQ(std::vector<std::string>{dpm("Lumora DM 2026")}, texts(m_pcRAZ, 10)) << strROI.toStdString();
    }
    // A region that misses the symbol reads nothing.
    EXPECT_EQ("", run(codeConfig(1, 1, 10, QStringLiteral("<ROI>0,0,20,20</ROI>"))).toStdString());
    // A region that misses the symbol still leaves one empty text, not an error.
    EXPECT_EQ(std::vector<std::string>{""}, texts(m_pcRAZ, 10));
}

TEST_F(DmCodeReadTest, RegionPastTheEdgeOfAColourPictureOfOddWidth)
{
    const Picture stPic = loadPicture("dm_colour_odd");
    ASSERT_EQ(1, stPic.nWidth % 2);
    putDIB(m_pcRAZ, 2, stPic);
    EXPECT_EQ("", run(codeConfig(0, 2, 10, QStringLiteral("<ROI>3,2,130,120</ROI>"))).toStdString());
    EXPECT_EQ(std::vector<std::string>{dpm("Lumora DM 2026")}, texts(m_pcRAZ, 10));
}

TEST_F(DmCodeReadTest, OnlyTextZeroChanges)
{
    putGray(m_pcRAZ, 1, loadPicture("dm_ascii"));
    ParamStrings* pcOut = m_pcRAZ->getParamStrings(10);
    pcOut->addString(QStringLiteral("zero"));
    pcOut->addString(QStringLiteral("one"));
    pcOut->addString(QStringLiteral("two"));
    EXPECT_EQ("", run(codeConfig(1, 1, 10)).toStdString());
    // Only text zero is overwritten, so the texts after it survive a run.
    EXPECT_EQ((std::vector<std::string>{dpm("Lumora DM 2026"), "one", "two"}), texts(m_pcRAZ, 10));
}

TEST_F(DmCodeReadTest, TinyPicturesAndRegionsNeverReachTheDecoder)
{
    // libdmtx would end the process on an input whose larger side is 2 or less.
    putGray(m_pcRAZ, 1, Picture{2, 2, Bytes(4, 255), Bytes()});
    // Tiny inputs end with success and an empty text rather than an error.
    EXPECT_EQ("", run(codeConfig(1, 1, 10)).toStdString());
    EXPECT_EQ(std::vector<std::string>{""}, texts(m_pcRAZ, 10));
    putGray(m_pcRAZ, 2, loadPicture("dm_ascii"));
    EXPECT_EQ("", run(codeConfig(1, 2, 11, QStringLiteral("<ROI>40,40,2,2</ROI>"))).toStdString());
    EXPECT_EQ(std::vector<std::string>{""}, texts(m_pcRAZ, 11));
    // A 3 x 2 region also gives an empty text here.
    EXPECT_EQ("", run(codeConfig(1, 2, 12, QStringLiteral("<ROI>40,40,3,2</ROI>"))).toStdString());
    EXPECT_EQ(std::vector<std::string>{""}, texts(m_pcRAZ, 12));
}

TEST_F(DmCodeReadTest, EmptyTimeoutStillRuns)
{
    putGray(m_pcRAZ, 1, loadPicture("dm_ascii"));
    // An empty Timeout item does not stop the read; the step still leaves one text.
    EXPECT_EQ("", run(QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><DstStrID>10</DstStrID>"
                                     "<Timeout></Timeout>"))
                      .toStdString());
    EXPECT_EQ(1u, texts(m_pcRAZ, 10).size());
}

// The faults both code readers share: the output id, the source and the size.
TEST(CodeReaderFaults, OutputIdSourceAndSize)
{
    // Each plugin gets its own store, created here and deleted at the end of the loop.
    for (const char* pchPlugin : {"DmCodeRead", "BarRead"})
    {
        SCOPED_TRACE(pchPlugin);
        Plugin& cPlugin = Plugin::get(pchPlugin);
        ASSERT_TRUE(cPlugin.isLoaded()) << cPlugin.errorString().toStdString();
        StepDataHub* pcRAZ = StepDataHub::newInstance();
        putGray(pcRAZ, 1, loadPicture("qr"));
        // The picture is stored as both gray and colour under id 1, so either source type finds
        // it.
        putDIB(pcRAZ, 1, loadPicture("qr"));

        // No output id, or a negative one: an error and nothing created.
        EXPECT_EQ(s_szErrContent,
                  cPlugin.execute(QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID>"), pcRAZ)
                      .toStdString());
        EXPECT_EQ(s_szErrContent, cPlugin.execute(codeConfig(1, 1, -1), pcRAZ).toStdString());
        // Replacing the output id 0 with "x" makes it non-numeric.
        EXPECT_EQ(s_szErrContent, cPlugin.execute(codeConfig(1, 1, 0).replace("<DstStrID>0", "<DstStrID>x"), pcRAZ)
                                      .toStdString());
        // None of the three refusals above created an output.
        EXPECT_TRUE(pcRAZ->requestParamStringsMap()->isEmpty());

        // A source type or id that is not a number, a missing source (gray or
        // colour), a picture narrower than 2 pixels: the error, and neither
        // the output nor the source is created.
        putGray(pcRAZ, 2, Picture{1, 100, Bytes(100, 255), Bytes()});
        EXPECT_EQ(s_szErrContent,
                  cPlugin.execute(QStringLiteral("<SrcPicType>q</SrcPicType><SrcPicID>1</SrcPicID>"
                                                 "<DstStrID>10</DstStrID><DstName>n</DstName>"),
                                  pcRAZ)
                      .toStdString());
        // Id 7 exists neither as gray nor as colour; id 2 exists but is only one pixel wide.
        EXPECT_EQ(s_szErrFormat, cPlugin.execute(codeConfig(1, 7, 11), pcRAZ).toStdString());
        EXPECT_EQ(s_szErrFormat, cPlugin.execute(codeConfig(0, 7, 12), pcRAZ).toStdString());
        EXPECT_EQ(s_szErrFormat, cPlugin.execute(codeConfig(1, 2, 13), pcRAZ).toStdString());
        EXPECT_FALSE(pcRAZ->requestParamGray8Map()->contains(7));
        EXPECT_FALSE(pcRAZ->requestParamDIBMap()->contains(7));
        EXPECT_TRUE(pcRAZ->requestParamStringsMap()->isEmpty());

        // An output that exists keeps its name, description and texts.
        ParamStrings* pcKept = pcRAZ->getParamStrings(11);
        pcKept->setName(QStringLiteral("kept"));
        pcKept->addString(QStringLiteral("old"));
        EXPECT_EQ(s_szErrFormat, cPlugin.execute(codeConfig(1, 7, 11), pcRAZ).toStdString());
        EXPECT_EQ(QStringLiteral("kept"), pcKept->getName());
        // The description stays empty; the failed run did not apply "read" from the config.
        EXPECT_EQ(QString(), pcKept->getDescribe());
        EXPECT_EQ(std::vector<std::string>{"old"}, texts(pcRAZ, 11));

        // A region beyond 256 MiB (or beyond the integer range) allocates nothing.
        for (const char* pchROI : {"0,0,40000,40000", "0,0,2147483647,2147483647"})
        {
            const QString strROI = QStringLiteral("<ROI>%1</ROI>").arg(QLatin1String(pchROI));
            // Size refusals give the content error, not the format error that a missing source
            // gives.
            EXPECT_EQ(s_szErrContent, cPlugin.execute(codeConfig(1, 1, 14, strROI), pcRAZ).toStdString());
            EXPECT_EQ(s_szErrContent, cPlugin.execute(codeConfig(0, 1, 14, strROI), pcRAZ).toStdString());
        }
        StepDataHub::deleteInstance(pcRAZ);
    }
}

TEST_F(BarReadTest, Names)
{
    EXPECT_EQ(QStringLiteral("Nivo_BarRead"), plugin().id());
    EXPECT_EQ(QString::fromUtf8("条码"), plugin().arithmClass());
    EXPECT_EQ(QString::fromUtf8("普通一维/二维条码"), plugin().arithmName());
}

TEST_F(BarReadTest, EveryFixtureAsGrayAndColour)
{
    const struct
    {
        const char* pchName;
        std::string strResult;
    } aCases[] = {{"ean13", pair("EAN-13", "5901234123457")},
                  {"code128", pair("CODE-128", "LUMORA-128")},
                  {"code39", pair("CODE-39", "CODE39")},
                  {"qr", pair("QR-Code", "https://lumora.example/qr")},
                  {"two_codes", pair("QR-Code", "https://lumora.example/qr") + pair("EAN-13", "5901234123457")},
                  // The zero byte is left out; the pair after it stays.
                  {"zero_byte", pair("EAN-13", "5901234123457") + pair("CODE-128", "ABCD")}};
    for (const auto& stCase : aCases)
    {
        const Picture stPic = loadPicture(stCase.pchName);
        ASSERT_GT(stPic.nWidth, 0) << stCase.pchName;
        putGray(m_pcRAZ, 1, stPic);
        putDIB(m_pcRAZ, 2, stPic);
        EXPECT_EQ("", run(codeConfig(3, 1, 10)).toStdString());
        EXPECT_EQ("", run(codeConfig(0, 2, 11)).toStdString());
        EXPECT_EQ(std::vector<std::string>{stCase.strResult}, texts(m_pcRAZ, 10)) << stCase.pchName;
        EXPECT_EQ(std::vector<std::string>{stCase.strResult}, texts(m_pcRAZ, 11)) << stCase.pchName;
    }
}

TEST_F(BarReadTest, NoCodeGivesTheEmptyText)
{
    putGray(m_pcRAZ, 1, Picture{64, 48, Bytes(64 * 48, 255), Bytes()});
    EXPECT_EQ("", run(codeConfig(1, 1, 10)).toStdString());
    EXPECT_EQ(std::vector<std::string>{""}, texts(m_pcRAZ, 10));
}

TEST_F(BarReadTest, TooSmallRegionOnWidth301ReadsTheWholePicture)
{
    const Picture stQR = loadPicture("qr");
    Picture stPic{301, 240, Bytes(301 * 240, 255), Bytes()};
    // Each QR row is copied so the code lands at column 60, row 20 of the 301-wide white picture.
    // The destination offset is (y + 20) x 301 + 60.
    for (int y = 0; y < stQR.nHeight; ++y)
        std::memcpy(&stPic.gray[static_cast<size_t>(y + 20) * 301 + 60], &stQR.gray[static_cast<size_t>(y) * stQR.nWidth],
                    stQR.nWidth);
    putGray(m_pcRAZ, 1, stPic);
    // A 1 x 1 region is too small, so the whole picture is read and the QR is found.
    EXPECT_EQ("", run(codeConfig(1, 1, 10, QStringLiteral("<ROI>5,5,1,1</ROI>"))).toStdString());
    EXPECT_EQ(std::vector<std::string>{pair("QR-Code", "https://lumora.example/qr")}, texts(m_pcRAZ, 10));
    // A region around the code reads it; one beside it reads nothing.
    EXPECT_EQ("", run(codeConfig(1, 1, 11, QStringLiteral("<ROI>40,0,240,240</ROI>"))).toStdString());
    EXPECT_EQ(std::vector<std::string>{pair("QR-Code", "https://lumora.example/qr")}, texts(m_pcRAZ, 11));
    // Columns 0 to 49 lie left of column 60, where the code starts, so nothing is read and one
    // empty text is left.
    EXPECT_EQ("", run(codeConfig(1, 1, 12, QStringLiteral("<ROI>0,0,50,240</ROI>"))).toStdString());
    EXPECT_EQ(std::vector<std::string>{""}, texts(m_pcRAZ, 12));
}

TEST_F(TextReadTest, Names)
{
    EXPECT_EQ(QStringLiteral("Nivo_TextRead"), plugin().id());
    EXPECT_EQ(QStringLiteral("TextRead"), plugin().arithmClass());
    EXPECT_EQ(QString::fromUtf8("文字识别[Max 20 Instance]"), plugin().arithmName());
}

TEST_F(TextReadTest, ReadsEveryLine)
{
    putGray(m_pcRAZ, 1, loadPicture("text_lines"));
    EXPECT_EQ("", run(textConfig(1, 10, QString(), m_strFont)).toStdString());
    const std::vector<std::string> v = texts(m_pcRAZ, 10);
    ASSERT_EQ(1u, v.size());
    // An rfind at position 0 tests whether the text starts with "<TEXT>".
    ASSERT_EQ(0u, v[0].rfind("<TEXT>", 0));
    // This strips the 6-character opening tag and the 7-character closing tag.
    const std::string strText = v[0].substr(6, v[0].size() - 6 - 7);
    EXPECT_EQ("LUMORA READS TEXT\nLine two 2026", chopBreaks(strText));
    EXPECT_EQ(QStringLiteral("words"), m_pcRAZ->requestParamStringsMap()->value(10)->getName());
}

TEST_F(TextReadTest, ThreeBandsWithABlankMiddleGiveTwoItems)
{
    putGray(m_pcRAZ, 1, loadPicture("text_bands"));
    ParamStrings* pcOut = m_pcRAZ->getParamStrings(10);
    pcOut->addString(QStringLiteral("old"));
    pcOut->addString(QStringLiteral("kept"));
    // The fourth region, "1,2,3", has three fields. The blank middle band adds no item, so text
    // zero holds two TEXT items. "old" is replaced while "kept" stays as text one.
    EXPECT_EQ("", run(textConfig(1, 10, QStringLiteral("0,0,420,80|0,80,420,80|0,160,420,80|1,2,3"), m_strFont))
                      .toStdString());
    const std::vector<std::string> v = texts(m_pcRAZ, 10);
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ("kept", v[1]);
    const std::string& s = v[0];
    // Searching from 1 skips the opening tag at 0 to find the second item. The next search proves
    // there is no third.
    const size_t nSecond = s.find("<TEXT>", 1);
    ASSERT_NE(std::string::npos, nSecond) << s;
    EXPECT_EQ(std::string::npos, s.find("<TEXT>", nSecond + 1)) << s;
    EXPECT_EQ("FIRST BAND", chopBreaks(s.substr(6, s.find("</TEXT>") - 6)));
    EXPECT_EQ("THIRD BAND", chopBreaks(s.substr(nSecond + 6, s.rfind("</TEXT>") - nSecond - 6)));
}

TEST_F(TextReadTest, NarrowRegionsAreSkipped)
{
    putGray(m_pcRAZ, 1, loadPicture("text_bands"));
    // The 1-wide and 1-tall regions are skipped, so only the first band is read.
    EXPECT_EQ("", run(textConfig(1, 10, QStringLiteral("0,0,420,80|0,80,1,80|0,160,420,1"), m_strFont))
                      .toStdString());
    const std::vector<std::string> v = texts(m_pcRAZ, 10);
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ("<TEXT>FIRST BAND", chopBreaks(v[0].substr(0, v[0].find("</TEXT>"))));
    EXPECT_EQ(v[0].find("<TEXT>", 1), std::string::npos);
}

TEST_F(TextReadTest, SourceAndOutputFaults)
{
    // A source of 1 x 100: the error, and no output is created.
    putGray(m_pcRAZ, 1, Picture{1, 100, Bytes(100, 255), Bytes()});
    // A one-pixel-wide source is refused before the output is created.
    EXPECT_EQ(s_szErrFormat, run(textConfig(1, 10, QString(), m_strFont)).toStdString());
    EXPECT_FALSE(m_pcRAZ->requestParamStringsMap()->contains(10));
    // A missing source: neither it nor the output is created; an output that
    // exists keeps its name.
    m_pcRAZ->getParamStrings(11)->setName(QStringLiteral("kept"));
    // Source 9 does not exist; the failed run must neither create it nor rename output 11.
    EXPECT_EQ(s_szErrFormat, run(textConfig(9, 11, QString(), m_strFont)).toStdString());
    EXPECT_FALSE(m_pcRAZ->requestParamGray8Map()->contains(9));
    EXPECT_EQ(QStringLiteral("kept"), m_pcRAZ->requestParamStringsMap()->value(11)->getName());
    // A missing, non-numeric or negative output id: nothing created.
    const int nStrings = m_pcRAZ->requestParamStringsMap()->size();
    putGray(m_pcRAZ, 2, loadPicture("text_lines"));
    for (const char* pchOut : {"", "x", "-1"})
    {
        // An empty pchOut leaves out the OutputStrID item entirely; "x" and "-1" put in a
        // non-numeric and a negative id.
        const QString strConfig = QStringLiteral("<SrcPicID>2</SrcPicID><FontLib>%1</FontLib>%2").arg(m_strFont)
                                      .arg(*pchOut ? QStringLiteral("<OutputStrID>%1</OutputStrID>").arg(pchOut)
                                                   : QString());
        EXPECT_EQ(s_szErrFormat, run(strConfig).toStdString()) << pchOut;
    }
    EXPECT_EQ(nStrings, m_pcRAZ->requestParamStringsMap()->size());
    // A region too large for its buffer.
    EXPECT_EQ(s_szErrFormat, run(textConfig(2, 12, QStringLiteral("0,0,40000,40000"), m_strFont)).toStdString());
    EXPECT_TRUE(texts(m_pcRAZ, 12).empty());
}

TEST_F(TextReadTest, FontMissingThenInstalled)
{
    putGray(m_pcRAZ, 1, loadPicture("text_lines"));
    // An empty FontLib and a path whose file does not yet exist both fail with the font error.
    EXPECT_EQ(s_szErrFont, run(textConfig(1, 10, QString(), QString())).toStdString());
    const QString strLater = m_cTemp.path() + QStringLiteral("/later/tessdata/eng.traineddata");
    EXPECT_EQ(s_szErrFont, run(textConfig(1, 10, QString(), strLater)).toStdString());
    // A run without its font creates no output.
    EXPECT_FALSE(m_pcRAZ->requestParamStringsMap()->contains(10));
    // A file that is no trained data fails to initialise.
    QDir().mkpath(m_cTemp.path() + QStringLiteral("/bad/tessdata"));
    QFile cBad(m_cTemp.path() + QStringLiteral("/bad/tessdata/eng.traineddata"));
    ASSERT_TRUE(cBad.open(QIODevice::WriteOnly));
    cBad.write("not trained data");
    cBad.close();
    // A file with the right name but invalid contents also fails, and the output stays empty.
    EXPECT_EQ(s_szErrFont, run(textConfig(1, 10, QString(), cBad.fileName())).toStdString());
    EXPECT_TRUE(texts(m_pcRAZ, 10).empty());
    // The font appears: the next run reads.
    linkEng(m_cTemp.path() + QStringLiteral("/later/tessdata"));
    // The same path that failed before now reads. So a failed font load does not stop a later run
    // from loading it.
    EXPECT_EQ("", run(textConfig(1, 10, QString(), strLater)).toStdString());
    ASSERT_EQ(1u, texts(m_pcRAZ, 10).size());
    EXPECT_NE(std::string::npos, texts(m_pcRAZ, 10)[0].find("LUMORA READS TEXT"));
}

TEST_F(TextReadTest, FontUnderAFolderWithNonAsciiCharacters)
{
    // The folder name mixes CJK, a space and umlauts; the font must still load from it.
    const QString strFont = linkEng(m_cTemp.path() + QString::fromUtf8("/字库 Größe/tessdata"));
    ASSERT_TRUE(QFile::exists(strFont));
    putGray(m_pcRAZ, 1, loadPicture("text_lines"));
    EXPECT_EQ("", run(textConfig(1, 10, QString(), strFont)).toStdString());
    ASSERT_EQ(1u, texts(m_pcRAZ, 10).size());
    EXPECT_NE(std::string::npos, texts(m_pcRAZ, 10)[0].find("LUMORA READS TEXT"));
}

// Four tasks with their own stores read while a fifth churns the cache past
// its 20 engines: every result right, no engine freed while in use.
TEST_F(TextReadTest, ThreadsReadWhileTheCacheChurns)
{
    const Picture stPic = loadPicture("text_bands");
    const QString strConfig = textConfig(1, 10, QStringLiteral("0,0,420,80"), m_strFont);
    Plugin& cPlugin = plugin();
    std::atomic<bool> bStop(false);
    std::atomic<int> nWrong(0);
    // The churn thread cycles through 24 font folders, more than the cache's 20 engines, on a 16 x
    // 16 white picture. Any non-empty return counts as wrong.
    std::thread cChurn([&]() {
        StepDataHub* pcRAZ = StepDataHub::newInstance();
        putGray(pcRAZ, 1, Picture{16, 16, Bytes(256, 255), Bytes()});
        int n = 0;
        while (!bStop.load())
        {
            const QString strFont = linkEng(m_cTemp.path() + QStringLiteral("/churn%1/tessdata").arg(n++ % 24));
            if (cPlugin.execute(textConfig(1, 10, QString(), strFont), pcRAZ) != QString())
                ++nWrong;
        }
        StepDataHub::deleteInstance(pcRAZ);
    });
    std::vector<std::thread> vReaders;
    for (int t = 0; t < 4; ++t)
        vReaders.emplace_back([&]() {
            StepDataHub* pcRAZ = StepDataHub::newInstance();
            putGray(pcRAZ, 1, stPic);
            for (int i = 0; i < 50; ++i)
            {
                const QString strRet = cPlugin.execute(strConfig, pcRAZ);
                const std::vector<std::string> v = texts(pcRAZ, 10);
                if (!strRet.isEmpty() || v.size() != 1 || chopBreaks(v[0].substr(0, v[0].find("</TEXT>"))) !=
                                                              "<TEXT>FIRST BAND")
                    ++nWrong;
            }
            StepDataHub::deleteInstance(pcRAZ);
        });
    for (std::thread& c : vReaders)
        c.join();
    // The churn is stopped only after all readers have joined, so it runs during every read.
    bStop = true;
    cChurn.join();
    EXPECT_EQ(0, nWrong.load());
}
