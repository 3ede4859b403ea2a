// The dialog's recognition test with real tesseract: it reads what the step's
// run reads for the config string OK returns, with an engine of the dialog's
// own (the step's engine cache stays untouched), and leaves the store as it
// was.

#include "TextReadDialogUtil.h"

#include <QTextEdit>

#include "enginecache.h"

using namespace textdlg;

namespace
{
class TextReadRecognition : public TextDialogFixture
{
protected:
    StepPluginLib& plugin()
    {
        return StepPluginLib::shared(TEXTREAD_TEST_PLUGIN_DIR, "TextRead");
    }
    // The step's run on the config string: the texts of its result.
    QList<QString> runTexts(const QString& strConfig, int nOut)
    {
        EXPECT_EQ(plugin().execute(strConfig, m_pcRAZ), QString());
        const std::vector<std::string> v = texts(m_pcRAZ, nOut);
        EXPECT_EQ(v.size(), 1u);
        return v.empty() ? QList<QString>() : items(QString::fromStdString(v[0]));
    }
};
} // namespace

TEST_F(TextReadRecognition, TheTestReadsWhatTheRunReadsForTheStringOkWrites)
{
    ASSERT_TRUE(plugin().isLoaded()) << plugin().errorString().toStdString();
    putText(1, "text_bands");
    open(QString());
    chooseGray(1);
    m_cPrompts.answerPath(m_strFont);
    press("btnSelectFontLib");
    setText("edtOutput", "words");
    // Three bands drawn at half size, the middle one blank.
    zoom("0.5");
    addRegion(QPoint(0, 0), QPoint(209, 39));
    addRegion(QPoint(0, 40), QPoint(209, 79));
    addRegion(QPoint(0, 80), QPoint(209, 119));
    zoom("0.8");
    EXPECT_EQ(roiRows(), QStringList({"0,0,419,79", "0,80,419,79", "0,160,419,79"}));

    const QStringList lstKeys = cachedEngineKeys();
    const QByteArray baStore = storeDigest(m_pcRAZ);
    press("btnTest");
    EXPECT_EQ(m_cPrompts.take(), QStringList({gszFontAsked}));
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    EXPECT_EQ(cachedEngineKeys(), lstKeys);
    const QList<QString> lstTest = m_pDlg->testTexts();
    ASSERT_EQ(lstTest.size(), 2);
    EXPECT_EQ(chopBreaks(lstTest[0].toStdString()), "FIRST BAND");
    EXPECT_EQ(chopBreaks(lstTest[1].toStdString()), "THIRD BAND");
    EXPECT_TRUE(w<QTextEdit>("edtText")->toPlainText().contains("THIRD BAND"));

    const QString strConfig = pressOK();
    ASSERT_FALSE(strConfig.isEmpty());
    EXPECT_EQ(runTexts(strConfig, m_pDlg->outputID()), lstTest);
}

TEST_F(TextReadRecognition, WithoutRegionsTheWholePictureIsRead)
{
    ASSERT_TRUE(plugin().isLoaded()) << plugin().errorString().toStdString();
    putText(1, "text_lines");
    Config c;
    c.strFont = m_strFont;
    open(c.text());
    press("btnTest");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    ASSERT_EQ(m_pDlg->testTexts().size(), 1);
    EXPECT_EQ(chopBreaks(m_pDlg->testTexts()[0].toStdString()), "LUMORA READS TEXT\nLine two 2026");
    EXPECT_EQ(runTexts(pressOK(), 10), m_pDlg->testTexts());
}

TEST_F(TextReadRecognition, AFontTheRunCannotLoadIsReportedAsTheRunReportsIt)
{
    ASSERT_TRUE(plugin().isLoaded()) << plugin().errorString().toStdString();
    putText(1, "text_lines");
    // A configured font that is not there, and one that is no trained data.
    QDir().mkpath(m_cTemp.path() + "/bad/tessdata");
    QFile cBad(m_cTemp.path() + "/bad/tessdata/xx.traineddata");
    ASSERT_TRUE(cBad.open(QIODevice::WriteOnly));
    cBad.write("not trained data");
    cBad.close();
    for (const QString& strFont : {m_cTemp.path() + "/none/tessdata/eng.traineddata", cBad.fileName()})
    {
        SCOPED_TRACE(strFont.toStdString());
        Config c;
        c.strFont = strFont;
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(c.text());
        press("btnTest");
        EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/Font library can not be loaded."}));
        EXPECT_EQ(m_pDlg->testTexts(), QList<QString>());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        EXPECT_EQ(plugin().execute(c.text(), m_pcRAZ), QString("Font library can not be loaded."));
    }
}

TEST_F(TextReadRecognition, APictureTheRunRefusesIsRefusedWithTheRunsText)
{
    putGray(m_pcRAZ, 1, Picture{1, 100, Bytes(100, 255), Bytes()});
    Config c;
    c.strFont = m_strFont;
    const QByteArray baStore = storeDigest(m_pcRAZ);
    open(c.text());
    press("btnTest");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/Format of config string are invalid."}));
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}
