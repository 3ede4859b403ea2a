// The dialog through the built plug-in's exported showConfigWindow: it runs
// modally in this program's application, previews inside the plug-in, and
// returns what OK or Cancel left.

#include "EdgeGripDialogUtil.h"

#include "ConfigWindowRun.h"

#include <QPushButton>

using namespace gripdlg;

namespace
{
class EdgeGripPluginDialog : public DialogFixture
{
};
} // namespace

TEST_F(EdgeGripPluginDialog, ShowConfigWindowReturnsWhatOkWrote)
{
    putScene(1, 240, 200, false, stepAt100);
    Config c;
    c.strROI = "10,20,100,30,15.00";
    c.strSeg = "8,2";
    const QString strLibrary = s_strPluginDir + "/libEdgeGrip.so";
    const QByteArray baStore = storeDigest(m_pcRAZ);
    bool bDriven = false;
    const QString strOut = runPluginDialog(strLibrary, c.text(), m_pcRAZ, [&](QDialog* pDlg) {
        bDriven = true;
        EXPECT_EQ(pDlg->windowTitle(), QString("边界抓取"));
        EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowStaysOnTopHint);
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnGrasp"), Qt::LeftButton);
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_TRUE(bDriven);
    EXPECT_EQ(strOut, c.text());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);

    const QString strCancelled = runConfigWindow(strLibrary, c.text(), m_pcRAZ, "btnCancel");
    EXPECT_EQ(strCancelled, QString());
}
