// The editor through the built plug-in's exported showConfigWindow: it runs
// modally in this program's application, and what OK or Cancel left comes
// back in the plug-in's buffer of texts that belong to no store.

#include "ScriptDialogUtil.h"

#include <QLibrary>
#include <QPushButton>

#include "ConfigWindowRun.h"

using namespace scriptdlg;

namespace
{
class ScriptPluginDialog : public ScriptDialogFixture
{
};
const QString s_strPlugin = QStringLiteral(SCRIPT_TEST_PLUGIN_DIR "/libScriptStep.so");
} // namespace

TEST_F(ScriptPluginDialog, ShowConfigWindowReturnsWhatOkWroteInTheSharedBuffer)
{
    // A script longer than a first buffer.
    const QString strScript = "x = 1\n-- " + QString(1500, 'a');
    QLibrary cLib(s_strPlugin);
    ASSERT_TRUE(cLib.load()) << cLib.errorString().toStdString();
    typedef const char* (*FnShow)(char*, StepDataHub*, bool);
    typedef const char* (*FnText)();
    const FnShow pfnShow = reinterpret_cast<FnShow>(cLib.resolve("showConfigWindow"));
    const FnText pfnGetID = reinterpret_cast<FnText>(cLib.resolve("getID"));
    ASSERT_NE(pfnShow, nullptr);
    ASSERT_NE(pfnGetID, nullptr);

    const QByteArray baStore = storeDigest(m_pcRAZ);
    bool bDriven = false;
    const char* pchResult = nullptr;
    {
        const ModalWatch cWatch("DlgConfig", [&](QWidget* pcUp) {
            bDriven = true;
            EXPECT_EQ(pcUp->windowTitle(), QString("LUA脚本编辑"));
            EXPECT_TRUE(pcUp->windowFlags() & Qt::WindowStaysOnTopHint);
            QTest::mouseClick(pcUp->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        });
        QByteArray ba = config(strScript).toUtf8();
        pchResult = pfnShow(ba.data(), m_pcRAZ, true);
    }
    EXPECT_TRUE(bDriven);
    ASSERT_NE(pchResult, nullptr);
    EXPECT_EQ(QString::fromUtf8(pchResult), config(strScript));
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    // The identity texts share that buffer.
    EXPECT_EQ(pfnGetID(), pchResult);
    EXPECT_EQ(QString::fromUtf8(pchResult), QString("Nivo_ScriptLUA"));

    const QString strCancelled = runPluginDialog(s_strPlugin, config(strScript), m_pcRAZ, [](QDialog* pDlg) {
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(strCancelled, QString());
}
