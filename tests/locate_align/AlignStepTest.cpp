// What the four alignment steps share: entry texts, the store version check,
// inputs and the <DstType> target looked up without creating, and the GPU
// flag without a usable GPU.

#include "AlignTestUtil.h"

#include <QStringList>

using namespace aligntest;

namespace {

struct EntryCase
{
    const char* pchFile;
    const char* pchID;
    const char* pchClass;
    const char* pchName;
};

const EntryCase s_aEntries[] = {
    {"GrayAlign", "Nivo_GrayAlign", "配准", "基于匹配的配准"},
    {"BinaryAlign", "Nivo_BinaryAlign", "配准", "基于二值匹配的配准"},
    {"EdgeAlign", "Nivo_EdgeAlign", "配准", "基于边界的配准"},
    {"MarkAlign", "Nivo_MarkAlign", "配准", "基于点的配准"},
};

} // namespace

TEST(AlignEntry, TextsVersionCheckAndNullStore)
{
    for (const EntryCase& c : s_aEntries)
    {
        StepPluginLib& cPlugin = plugin(c.pchFile);
        ASSERT_TRUE(cPlugin.isLoaded()) << c.pchFile << ": " << cPlugin.errorString().toStdString();
        EXPECT_EQ(cPlugin.id(), QString::fromUtf8(c.pchID));
        EXPECT_EQ(cPlugin.arithmClass(), QString::fromUtf8(c.pchClass));
        EXPECT_EQ(cPlugin.arithmName(), QString::fromUtf8(c.pchName));

        char szEmpty[] = "";
        EXPECT_STREQ(cPlugin.executeRaw(szEmpty, nullptr), "Invlid StepDataHub instance.") << c.pchFile;
        EXPECT_STREQ(cPlugin.executeRaw(nullptr, nullptr), "Invlid StepDataHub instance.") << c.pchFile;

        // A store of another build: the run never starts, nothing is created.
        StepDataHub* pcRAZ = StepDataHub::newInstance();
        QString& strVersion = const_cast<QString&>(pcRAZ->VERSION);
        const QString strOriginal = strVersion;
        strVersion = QStringLiteral("1.0.0.2");
        EXPECT_EQ(cPlugin.execute(QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>3</SrcPicID>"), pcRAZ),
                  QStringLiteral("StepDataHub version mismatch."))
            << c.pchFile;
        EXPECT_TRUE(pcRAZ->requestParamGray8Map()->isEmpty());
        strVersion = strOriginal;
        StepDataHub::deleteInstance(pcRAZ);
    }
}

namespace {

// One step with a scene it changes: the config holds everything but the
// picture items (SrcPicType, SrcPicID, DstType, DstPicType, DstPicID).
struct StepScene
{
    const char* pchStep;
    Picture (*pfnScene)(bool bColour);
    QString strConfig;
};

// 157 pixels wide: colour rows carry a padding byte.
Picture markScene(bool bColour)
{
    Picture p = blank(157, 120, bColour, 220);
    fillRect(p, 20, 30, 12, 12, 40);
    return p;
}

Picture edgeAt95(bool bColour)
{
    return edgeScene(157, 120, bColour, 95.0, 80.0, 60.0);
}

Picture textureScene(bool bColour)
{
    return texture(157, 120, bColour, 3);
}

class AlignTargetTest : public StoreFixture
{
protected:
    // The steps whose picture goes in place or into an output.
    std::vector<StepScene> scenes(bool bColour)
    {
        const Picture cTexture = textureScene(bColour);
        const QString strTmpl =
            saveTemplate(m_cDir, bColour ? QStringLiteral("t24.png") : QStringLiteral("t8.bmp"),
                         crop(cTexture, 89 - 16, 55 - 16, 32, 32));
        return {
            {"MarkAlign", &markScene,
             QStringLiteral("<ROINum>1</ROINum><ROI1>0,0,100,100</ROI1><Threshold>128</Threshold>"
                            "<BlackObj>1</BlackObj><ObjPosType>0</ObjPosType><Transform>0,0,0.000</Transform>")},
            {"EdgeAlign", &edgeAt95,
             QStringLiteral("<ROI>40,20,80,80,0.00</ROI><SegInfo>20,1</SegInfo><Threshold>30</Threshold>"
                            "<DarkToBright>0</DarkToBright><DenoiseWidth>2</DenoiseWidth>"
                            "<Transform>0,0,90.000</Transform>")},
            {"GrayAlign", &textureScene,
             QStringLiteral("<TmplFilePath>") + strTmpl +
                 QStringLiteral("</TmplFilePath><ROI2>40,20,80,80</ROI2><Transform>0,0,0.000</Transform>"
                                "<MatchParam>1,0,0</MatchParam>")},
        };
    }
};

QString pictureItems(int nSrcType, int nSrcID, const QString& strDstType, int nDstPicType, int nDstID)
{
    return QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID><DstType>%3</DstType>"
                          "<DstPicType>%4</DstPicType><DstPicID>%5</DstPicID>")
        .arg(nSrcType)
        .arg(nSrcID)
        .arg(strDstType)
        .arg(nDstPicType)
        .arg(nDstID);
}

} // namespace

// Input 1 holds the scene, picture 2 (same kind and size) and picture 3 (of
// another size) hold zeros; a gray picture 4 of the scene's size for the
// colour runs. Every case: the text, which picture changed, and the store
// unchanged in number.
TEST_F(AlignTargetTest, InPlaceOrIntoAnOutputOfTheSameKindNumberAndSize)
{
    const QString strFormatOrSize = QStringLiteral("Input image and output image are not same format or size.");
    struct Case
    {
        int nSrcType;
        int nSrcID;
        const char* pchDstType;
        int nDstPicType;
        int nDstID;
        bool bOK;
        int nAligned; // id of the picture that receives the aligned scene; 0 none
    };
    for (bool bColour : {false, true})
    {
        const int nKind = bColour ? 0 : 1;
        const Case aCases[] = {
            {nKind, 1, "0", 0, 0, true, 1},
            {nKind, 1, "", 0, 0, true, 1},           // missing: in place
            {nKind, 1, "x", 0, 0, true, 1},          // not a number: in place
            {nKind, 1, "1", nKind, 2, true, 2},      // into the output, input kept
            {nKind, 1, "1", nKind, 1, true, 1},      // the output is the input: in place
            {nKind, 1, "1", nKind, 3, false, 0},     // output of another size
            {nKind, 1, "1", nKind, 9, false, 0},     // no output under the id
            {nKind, 1, "1", 1 - nKind, 2, false, 0}, // output of the other kind
            {nKind, 1, "2", nKind, 2, false, 0},     // neither 0 nor 1
            {nKind, 1, "-1", nKind, 2, false, 0},
        };
        for (const StepScene& s : scenes(bColour))
            for (const Case& c : aCases)
            {
                const Picture cScene = s.pfnScene(bColour);
                put(1, cScene);
                put(2, blank(cScene.w, cScene.h, bColour, 0));
                put(3, blank(cScene.w + 1, cScene.h, bColour, 0));
                put(4, blank(cScene.w, cScene.h, !bColour, 0));
                const int nPictures = storedPictures();
                const QString strResult = run(s.pchStep, pictureItems(c.nSrcType, c.nSrcID, QLatin1String(c.pchDstType),
                                                                      c.nDstPicType, c.nDstID) +
                                                             s.strConfig);
                const std::string strWhat = std::string(s.pchStep) + (bColour ? " colour" : " gray") + " DstType " +
                                            c.pchDstType + " out " + std::to_string(c.nDstPicType) + "/" +
                                            std::to_string(c.nDstID);
                EXPECT_EQ(strResult, c.bOK ? QString() : strFormatOrSize) << strWhat;
                EXPECT_EQ(storedPictures(), nPictures) << strWhat;
                const Picture cIn = get(1, bColour);
                const Picture cOut = get(2, bColour);
                if (c.nAligned == 1)
                    EXPECT_NE(cIn.px, cScene.px) << strWhat << ": the input is aligned";
                else
                    EXPECT_EQ(cIn.px, cScene.px) << strWhat << ": the input is kept";
                if (c.nAligned == 2)
                {
                    EXPECT_NE(cOut.px, cScene.px) << strWhat << ": the output holds the aligned copy";
                    // The same as aligning the input in place.
                    put(5, cScene);
                    EXPECT_EQ(run(s.pchStep, pictureItems(c.nSrcType, 5, QStringLiteral("0"), 0, 0) + s.strConfig),
                              QString());
                    EXPECT_EQ(cOut.px, get(5, bColour).px) << strWhat;
                }
                else
                {
                    EXPECT_TRUE(allZero(cOut)) << strWhat << ": the output is untouched";
                }
            }
    }
}

// Kind numbers are compared as written: 2 and 1 both read gray, yet differ.
TEST_F(AlignTargetTest, KindNumbersAreComparedAsWritten)
{
    for (const StepScene& s : scenes(false))
    {
        const Picture cScene = s.pfnScene(false);
        put(1, cScene);
        put(2, blank(cScene.w, cScene.h, false, 0));
        EXPECT_EQ(run(s.pchStep, pictureItems(2, 1, QStringLiteral("1"), 1, 2) + s.strConfig),
                  QStringLiteral("Input image and output image are not same format or size."))
            << s.pchStep;
        EXPECT_TRUE(allZero(get(2, false))) << s.pchStep;
        EXPECT_EQ(run(s.pchStep, pictureItems(2, 1, QStringLiteral("1"), 2, 2) + s.strConfig), QString())
            << s.pchStep;
        EXPECT_FALSE(allZero(get(2, false))) << s.pchStep;
        EXPECT_EQ(get(1, false).px, cScene.px) << s.pchStep;
    }
}

// A missing or empty input is a config error, and the store does not grow:
// not even for the id -1 of an empty config string.
TEST_F(AlignTargetTest, MissingOrEmptyInputsAreFormatErrorsAndCreateNothing)
{
    m_pcRAZ->getParamGray8(6); // 0 x 0
    m_pcRAZ->getParamDIB(6);
    for (const char* pchStep : {"GrayAlign", "BinaryAlign", "EdgeAlign", "MarkAlign"})
        for (const QString& strConfig :
             {QString(), QStringLiteral("<SrcPicType>0</SrcPicType><SrcPicID>7</SrcPicID>"),
              QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>7</SrcPicID>"),
              QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>-1</SrcPicID>"),
              QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>6</SrcPicID>"),
              QStringLiteral("<SrcPicType>0</SrcPicType><SrcPicID>6</SrcPicID>")})
        {
            EXPECT_EQ(run(pchStep, strConfig), QStringLiteral("Format of config string are invalid."))
                << pchStep << " " << strConfig.toStdString();
            EXPECT_EQ(storedPictures(), 2) << pchStep;
        }
}

// <UseCUDA>1 without a usable GPU: the GPU error text before anything is
// copied or warped, for every call that takes the flag; the one-mark gray
// call has no GPU form and runs.
TEST_F(AlignTargetTest, GpuFlagWithoutAGpuLeavesEverythingUntouched)
{
    for (bool bColour : {false, true})
    {
        const int nKind = bColour ? 0 : 1;
        std::vector<StepScene> lst = scenes(bColour);
        // Two marks, and the binary template step (in place only).
        Picture cMarks = blank(160, 120, bColour, 220);
        fillRect(cMarks, 20, 20, 10, 10, 40);
        fillRect(cMarks, 110, 30, 10, 10, 40);
        Picture cBinary = blank(160, 120, bColour, 30);
        fillRect(cBinary, 70, 40, 20, 30, 220);
        Picture cBinTmpl = blank(24, 34, false, 0);
        fillRect(cBinTmpl, 2, 2, 20, 30, 1);
        const QString strBinTmpl = saveTemplate(m_cDir, QStringLiteral("b.bmp"), cBinTmpl, true);
        for (const StepScene& s : lst)
            for (bool bOut : {false, true})
            {
                const Picture cScene = s.pfnScene(bColour);
                put(1, cScene);
                put(2, blank(cScene.w, cScene.h, bColour, 7));
                const QString strConfig = pictureItems(nKind, 1, bOut ? QStringLiteral("1") : QStringLiteral("0"),
                                                       nKind, 2) +
                                          s.strConfig + QStringLiteral("<UseCUDA>1</UseCUDA>");
                const QString strResult = run(s.pchStep, strConfig);
                const bool bRuns = !bColour && QLatin1String(s.pchStep) == QLatin1String("MarkAlign");
                const std::string strWhat = std::string(s.pchStep) + (bColour ? " colour" : " gray");
                if (bRuns)
                {
                    EXPECT_EQ(strResult, QString()) << strWhat;
                    EXPECT_NE(get(bOut ? 2 : 1, bColour).px, cScene.px) << strWhat;
                    continue;
                }
                EXPECT_TRUE(strResult.startsWith(QStringLiteral("GPU not available"))) << strWhat << ": "
                                                                                       << strResult.toStdString();
                EXPECT_EQ(get(1, bColour).px, cScene.px) << strWhat;
                EXPECT_EQ(get(2, bColour).px, blank(cScene.w, cScene.h, bColour, 7).px) << strWhat;
            }
        put(1, cMarks);
        EXPECT_TRUE(run("MarkAlign", pictureItems(nKind, 1, QStringLiteral("0"), 0, 0) +
                                         QStringLiteral("<ROINum>2</ROINum><ROI1>0,0,60,60</ROI1>"
                                                        "<ROI2>90,0,60,60</ROI2><Threshold>128</Threshold>"
                                                        "<BlackObj>1</BlackObj>"
                                                        "<UseCUDA>1</UseCUDA>"))
                        .startsWith(QStringLiteral("GPU not available")));
        EXPECT_EQ(get(1, bColour).px, cMarks.px);
        put(1, cBinary);
        EXPECT_TRUE(run("BinaryAlign", pictureItems(nKind, 1, QStringLiteral("0"), 0, 0) +
                                           QStringLiteral("<TmplFilePath>") + strBinTmpl +
                                           QStringLiteral("</TmplFilePath><ROI>40,30,90,70</ROI><UseCUDA>1</UseCUDA>"))
                        .startsWith(QStringLiteral("GPU not available")));
        EXPECT_EQ(get(1, bColour).px, cBinary.px);
        // Any value but 1 is no request.
        EXPECT_EQ(run("BinaryAlign", pictureItems(nKind, 1, QStringLiteral("0"), 0, 0) +
                                         QStringLiteral("<TmplFilePath>") + strBinTmpl +
                                         QStringLiteral("</TmplFilePath><ROI>40,30,90,70</ROI><UseCUDA>2</UseCUDA>")),
                  QString());
        EXPECT_NE(get(1, bColour).px, cBinary.px);
    }
}
