// The dialog through the built plug-in's exported showConfigWindow: it runs
// modally in this program's application, and returns what OK wrote.

#include "FineLocateDialogUtil.h"

#include <QLibrary>

using namespace fltest;

namespace
{

// Loads the built plug-in, calls showConfigWindow under driveModal, and drives the dialog it
// opens. OK returns the input string with only the unit part changed; Cancel returns an empty
// string.
TEST_F(DialogFixture, ShowConfigWindowReturnsWhatOkWrote)
{
    typedef const char* (*FnShow)(char*, StepDataHub*, bool);
    QLibrary cLib(QStringLiteral(FINELOCATE_TEST_PLUGIN_DIR "/libFineLocate.so"));
    ASSERT_TRUE(cLib.load()) << cLib.errorString().toStdString();
    FnShow fnShow = reinterpret_cast<FnShow>(cLib.resolve("showConfigWindow"));
    ASSERT_NE(fnShow, nullptr);

    m_pcRAZ->getParamDoubles(9)->setName("pose");
    const QString strIn = QString("<SrcPicID>4</SrcPicID><Output>9</Output><OutputName>pose</OutputName>"
                                  "<TmplFilePath>%1</TmplFilePath><MatchParam>3,1,0,10.0,0.10</MatchParam>"
                                  "<Fast>0</Fast>")
                              .arg(m_strTmpl);
    QString strResult;
    QString strOut;
    const bool bDriven = dlgtest::driveModal(
        [&] {
            // The buffer stays alive for the whole call, since its data pointer is what the
            // plug-in reads.
            QByteArray baConfig = strIn.toUtf8();
            strOut = QString::fromUtf8(fnShow(baConfig.data(), m_pcRAZ, true));
        },
        [](QWidget* pc) { return pc->objectName() == QLatin1String("DlgConfig"); },
        [&](QWidget* pDlg) {
            DlgWidgets cW(pDlg);
            EXPECT_EQ(pDlg->windowTitle(), QString("精准匹配"));
            EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowStaysOnTopHint);
            // The preview inside the plug-in finds the scene's pose.
            cW.click("btnMatch");
            strResult = cW.textOf("edtResult");
            cW.find<QComboBox>("cmbAngleUnit")->setCurrentIndex(8);
            cW.click("btnOK");
        });
    ASSERT_TRUE(bDriven);
    EXPECT_TRUE(strResult.startsWith("x=52.")) << strResult.toStdString();
    QString strWant = strIn;
    // Choosing unit index 8 changes only the third MatchParam part.
    strWant.replace("3,1,0,10.0", "3,1,8,10.0");
    EXPECT_EQ(strOut, strWant);

    // Cancel returns nothing.
    QString strCancelled = QStringLiteral("<not run>");
    EXPECT_TRUE(dlgtest::driveModal(
        [&] {
            QByteArray baConfig = strIn.toUtf8();
            strCancelled = QString::fromUtf8(fnShow(baConfig.data(), m_pcRAZ, true));
        },
        [](QWidget* pc) { return pc->objectName() == QLatin1String("DlgConfig"); },
        [](QWidget* pDlg) { DlgWidgets(pDlg).click("btnCancel"); }));
    EXPECT_EQ(strCancelled, QString());
}

} // namespace
