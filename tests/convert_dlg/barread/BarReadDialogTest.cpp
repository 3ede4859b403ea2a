// The bar-code step's dialog: what it restores and writes (no time-out), its
// refusals, its Test against the step's run, and what it leaves in the store.

#include "CodeReaderDialogFixture.h"

#include <QLineEdit>

using namespace readerdlg;

namespace
{

// Builds the text the result box shows for one decoded code; several codes are expected as these
// pieces joined in the order they are read, with no separator.
std::string pair(const char* pchType, const std::string& strContent)
{
    return std::string("<Type>") + pchType + "</Type><Content>" + strContent + "</Content>";
}

// Items come in the order OK writes them, so the result can be compared whole. A null strROI
// leaves out the <ROI> item; an empty but non-null one would write <ROI></ROI>. Example: config(0,
// 2, QString(), 11, "n", "d") gives
// <SrcPicType>0</SrcPicType><SrcPicID>2</SrcPicID><DstStrID>11</DstStrID><DstName>n</DstName><DstDescribe>d</DstDescribe>.
QString config(int nType, int nSrcID, const QString& strROI, int nDstID, const QString& strName,
               const QString& strDescribe)
{
    return QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID>").arg(nType).arg(nSrcID) +
           (strROI.isNull() ? QString() : QStringLiteral("<ROI>%1</ROI>").arg(strROI)) +
           QStringLiteral("<DstStrID>%1</DstStrID><DstName>%2</DstName><DstDescribe>%3</DstDescribe>")
               .arg(nDstID)
               .arg(strName, strDescribe);
}

class BarReadDialog : public ReaderDialogFixture
{
};

} // namespace

TEST_F(BarReadDialog, HasNoTimeOut)
{
    // An empty config string opens the dialog as for a new step.
    openDlg(QString());
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("添加图像"));
    // The step has no time-out edit, but it does have the result box that Test fills.
    EXPECT_EQ(dialog()->findChild<QLineEdit*>(QStringLiteral("edtTimeOut")), nullptr);
    EXPECT_NE(dialog()->findChild<QTextEdit*>(QStringLiteral("edtResult")), nullptr);
}

// What OK writes is what was restored, also after a zoom change; a config
// string of the Data Matrix step loses its <Timeout> and keeps the rest.
TEST_F(BarReadDialog, RoundTripsAndDropsTheTimeOut)
{
    // The pictures are put in before the dialogs open, so a source id in a config string names a
    // real picture.
    put(1, "qr", false);
    put(2, "ean13", true);
    const QString aConfigs[3] = {config(1, 1, QStringLiteral("20,20,99,79"), 10, QStringLiteral("codes"), QString()),
                                config(0, 2, QString(), 11, QStringLiteral("条码"), QStringLiteral("d")),
                                config(1, 1, QStringLiteral("1,2,3,4"), 12, QStringLiteral("n"), QStringLiteral("d"))};
    expectRoundTrips({aConfigs[0], aConfigs[1], aConfigs[2]});
    QString strWithTimeout = config(1, 1, QStringLiteral("5,6,70,80"), 10, QStringLiteral("n"), QStringLiteral("d"));
    // The <Timeout> item goes just before <DstName>; OK is expected to write the same string
    // without it.
    strWithTimeout.insert(strWithTimeout.indexOf(QStringLiteral("<DstName>")), QStringLiteral("<Timeout>500</Timeout>"));
    openDlg(strWithTimeout);
    EXPECT_EQ(ok(), config(1, 1, QStringLiteral("5,6,70,80"), 10, QStringLiteral("n"), QStringLiteral("d")));
}

TEST_F(BarReadDialog, RefusalsTable)
{
    put(1, "qr", false);
    const struct
    {
        bool bSource;
        QString strName;
        QString strDescribe;
        QString strSeen;
    } aCases[] = {
        {true, QString(), QString(), QStringLiteral("未输入目标字符串名称.")},
        {false, QStringLiteral("n"), QString(), QStringLiteral("未选中输入图像")},
        {true, QStringLiteral("[:]"), QString(), DlgText::unsafeMessage()},
        {true, QStringLiteral("n"), QStringLiteral("<b>"), DlgText::unsafeMessage()},
    };
    // The store digest is taken again for each case, so each refusal is checked against the store
    // as it was just before that case.
    for (const auto& stCase : aCases)
    {
        const QByteArray baStore = storeDigest(m_pcRAZ);
        openDlg(QString());
        if (stCase.bSource)
            useInput(1, 1);
        setText("edtDstName", stCase.strName);
        setText("edtDstDescribe", stCase.strDescribe);
        // A refused OK writes an empty config string and raises exactly one warning prompt, whose
        // text ends with the case's message.
        EXPECT_EQ(ok(), QString());
        EXPECT_EQ(m_cPrompts.take(), QStringList{gstrWarn + stCase.strSeen});
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
    // Test refuses an unsafe text the same way and shows nothing.
    openDlg(config(1, 1, QString(), 10, QStringLiteral("a>"), QString()));
    EXPECT_EQ(test(), QString());
    EXPECT_EQ(m_cPrompts.take(), QStringList{gstrWarn + DlgText::unsafeMessage()});
}

// Test reads as the step reads the string OK then returns, and writes nothing.
TEST_F(BarReadDialog, TestReadsAsTheStepDoes)
{
    put(1, "two_codes", false);
    put(2, "qr", true);
    put(3, "zero_byte", false);
    // The first two fields are the source type and id put into the config string; the last case
    // sets the two further fields and expects an empty result.
    const TestCase aCases[] = {
        {1, 1, {}, {}, pair("QR-Code", "https://lumora.example/qr") + pair("EAN-13", "5901234123457")},
        {0, 2, {}, {}, pair("QR-Code", "https://lumora.example/qr")},
        {1, 3, {}, {}, pair("EAN-13", "5901234123457") + pair("CODE-128", "ABCD")},
        {1, 1, {0, 0}, {20, 20}, ""},
    };
    for (const auto& stCase : aCases)
        expectTestAsStep(config(stCase.nType, stCase.nID, QString(), 10, QStringLiteral("codes"), QString()), stCase);
}

TEST_F(BarReadDialog, ShowConfigWindowReturnsWhatOkWrote)
{
    put(1, "two_codes", false);
    const QString strConfig = config(1, 1, QString(), 10, QStringLiteral("codes"), QStringLiteral("all"));
    const QByteArray baStore = storeDigest(m_pcRAZ);
    // The callback drives the window that showConfigWindow opens; pressing Test must fill the
    // result box with both codes before OK is pressed.
    const QString strOut = runPluginDialog(plugInFile(), strConfig, m_pcRAZ, [](QDialog* pDlg) {
        EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowStaysOnTopHint);
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnTest"), Qt::LeftButton);
        EXPECT_EQ(pDlg->findChild<QTextEdit*>("edtResult")->toPlainText().toStdString(),
                  pair("QR-Code", "https://lumora.example/qr") + pair("EAN-13", "5901234123457"));
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(strOut, strConfig);
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    // Pressing Cancel hands back an empty string, even though the window was opened with a config
    // string.
    EXPECT_EQ(runConfigWindow(plugInFile(), strConfig, m_pcRAZ, "btnCancel"), QString());
}
