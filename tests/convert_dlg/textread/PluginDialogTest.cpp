// The dialog through the built plug-in's exported showConfigWindow: it runs
// modally in this program's application, and what it returns is what OK or
// Cancel left.

#include "TextReadDialogUtil.h"

#include <QPushButton>
#include <QScrollArea>

#include "ConfigWindowRun.h"

using namespace textdlg;

namespace
{
// Adds nothing to TextDialogFixture; it supplies the store, the font and the config text.
class TextReadPluginDialog : public TextDialogFixture
{
};
// TEXTREAD_TEST_PLUGIN_DIR comes from the build, so the test loads the plug-in that was built with
// it.
const QString s_strPlugin = QStringLiteral(TEXTREAD_TEST_PLUGIN_DIR "/libTextRead.so");
} // namespace

TEST_F(TextReadPluginDialog, ShowConfigWindowReturnsWhatOkWrote)
{
    putText(1, "text_lines");
    Config c;
    c.strFont = m_strFont;
    c.strROIs = "0,0,300,60";
    const QByteArray baStore = storeDigest(m_pcRAZ);
    bool bDriven = false;
    // runPluginDialog hands the config string and store to the plug-in's showConfigWindow and
    // calls the lambda with the dialog; bDriven proves the lambda ran.
    const QString strOut = runPluginDialog(s_strPlugin, c.text(), m_pcRAZ, [&](QDialog* pDlg) {
        bDriven = true;
        EXPECT_EQ(pDlg->windowTitle(), QString("图像反投影"));
        EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(pDlg->minimumSize(), QSize(1000, 700));
        // Only the width may grow; the height is fixed at 700.
        EXPECT_EQ(pDlg->maximumSize(), QSize(9999, 700));
        QScrollArea* pcArea = pDlg->findChild<QWidget*>("wgSrcView")->findChild<QScrollArea*>();
        ASSERT_NE(pcArea, nullptr);
        ASSERT_NE(pcArea->widget(), nullptr);
        pcArea->widget()->grab();
        EXPECT_EQ(pcArea->widget()->size(), QSize(520, 120));
        // Pressing OK with nothing changed ends the modal run, so the string returned must equal
        // the input.
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_TRUE(bDriven);
    EXPECT_EQ(strOut, c.text());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);

    // Cancel makes showConfigWindow return an empty string.
    const QString strCancelled = runPluginDialog(s_strPlugin, c.text(), m_pcRAZ, [](QDialog* pDlg) {
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(strCancelled, QString());
}
