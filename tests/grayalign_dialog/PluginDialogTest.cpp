// The dialog through the built plug-in's exported showConfigWindow: it runs
// modally in this program's application, and what it returns is what OK or
// Cancel left.

#include "GrayAlignDialogUtil.h"
#include "ConfigWindowRun.h"

#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>

using namespace graydlg;

namespace
{
// The store and the temporary folder of the step's tests.
class GrayAlignPluginDialog : public StoreFixture
{
};
const QString s_strPlugin = QStringLiteral(ALIGN_TEST_PLUGIN_DIR "/libGrayAlign.so");
} // namespace

TEST_F(GrayAlignPluginDialog, ShowConfigWindowReturnsWhatOkWrote)
{
    put(1, texture(200, 160, false, 7));
    Config cIn;
    cIn.nSrcID = 1;
    cIn.strTmpl = saveTemplate(m_cDir, "g.bmp", crop(get(1, false), 100, 70, 40, 40));
    cIn.strShift = "2,-1,1.500";
    cIn.strMatch = "1,2,0";
    const QByteArray baStore = storeDigest(m_pcRAZ);
    bool bDriven = false;
    const QString strOut = runPluginDialog(s_strPlugin, cIn.text(), m_pcRAZ, [&](QDialog* pDlg) {
        bDriven = true;
        EXPECT_EQ(pDlg->windowTitle(), QString("基于匹配的配准"));
        EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(pDlg->findChild<QComboBox*>("cmbAccDeg")->currentIndex(), 2);
        // A trial inside the plug-in fills the result canvas.
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnMatch"), Qt::LeftButton);
        QScrollArea* pcArea = pDlg->findChild<QWidget*>("wgDstView")->findChild<QScrollArea*>();
        EXPECT_NE(pcArea, nullptr);
        if (pcArea != nullptr && pcArea->widget() != nullptr)
        {
            pcArea->widget()->grab();
            EXPECT_EQ(pcArea->widget()->size(), QSize(200, 160));
        }
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_TRUE(bDriven);
    EXPECT_EQ(strOut, cIn.text());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);

    const QString strCancelled = runPluginDialog(s_strPlugin, cIn.text(), m_pcRAZ, [](QDialog* pDlg) {
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(strCancelled, QString());
}
