// The dialog through the built plug-in's exported showConfigWindow: it runs
// modally in this program's application, and what it returns is what OK or
// Cancel left.

#include "EdgeAlignDialogUtil.h"
#include "ConfigWindowRun.h"

#include <functional>

#include <QPushButton>
#include <QScrollArea>

using namespace edgetest;

namespace
{

class EdgeAlignPluginDialogTest : public StoreFixture
{
protected:
    // Runs showConfigWindow with the config string; fnDrive gets the modal
    // dialog once it is shown (and must close it).
    QString show(const QString& strConfig, std::function<void(QDialog*)> fnDrive)
    {
        return runPluginDialog(QStringLiteral(ALIGN_TEST_PLUGIN_DIR "/libEdgeAlign.so"), strConfig, m_pcRAZ, fnDrive);
    }
};

} // namespace

TEST_F(EdgeAlignPluginDialogTest, ShowConfigWindowReturnsWhatOkWrote)
{
    put(1, edgeScene(320, 240, false, 95.0, 160.0, 120.0));
    Config cIn;
    cIn.strSeg = "12,2";
    cIn.strThreshold = "40";
    cIn.strTransform = "3,4,88.000";
    const QByteArray baStore = storeDigest(m_pcRAZ);
    bool bDriven = false;
    const QString strOut = show(cIn.text(), [&](QDialog* pDlg) {
        bDriven = true;
        EXPECT_EQ(pDlg->windowTitle(), QString("基于边界的配准"));
        EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowStaysOnTopHint);
        // A trial inside the plug-in fills the result canvas.
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnMatch"), Qt::LeftButton);
        QScrollArea* pcArea = pDlg->findChild<QWidget*>("wgDstView")->findChild<QScrollArea*>();
        EXPECT_NE(pcArea, nullptr);
        if (pcArea != nullptr && pcArea->widget() != nullptr)
        {
            // Painting sizes the canvas to its picture.
            pcArea->widget()->grab();
            EXPECT_EQ(pcArea->widget()->size(), QSize(320, 240));
        }
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_TRUE(bDriven);
    EXPECT_EQ(strOut, cIn.text());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);

    // Cancel: nothing.
    EXPECT_EQ(show(cIn.text(),
                   [](QDialog* pDlg) {
                       QTest::mouseClick(pDlg->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
                   }),
              QString());
}
