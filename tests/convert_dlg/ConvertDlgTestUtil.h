#ifndef CONVERTDLGTESTUTIL_H
#define CONVERTDLGTESTUTIL_H

// What the tests of the conversion steps' dialogs share: a fresh store per
// test with the dialog driver and the prompt recorder, and the check of a
// plug-in's configuration window run through its built library.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QScrollArea>
#include <QString>
#include <QTest>

#include <functional>
#include <ostream>

#include "ConfigWindowRun.h"
#include "DlgDriver.h"
#include "DlgPromptRecorder.h"
#include "StepDataHub.h"
#include "StoreDigest.h"

inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

namespace convertdlg
{

// A fresh store per test, the dialog driver and the prompt recorder.
template <class Dlg>
class StoreDialogFixture : public ::testing::Test, public DlgDriver<Dlg>
{
protected:
    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        DlgDriver<Dlg>::close();
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    // The dialog opened with strConfig, its zoom changed twice, then OK:
    // accepted with strConfig unchanged, without a prompt, the store as it was
    // all along.
    void expectRoundTrip(const QString& strConfig)
    {
        const QByteArray baStore = storeDigest(m_pcRAZ);
        Dlg* pDlg = this->open(strConfig, m_pcRAZ);
        this->template w<QComboBox>("cmbScale")->setCurrentIndex(5); // 0.5
        this->template w<QComboBox>("cmbScale")->setCurrentIndex(3); // 0.7
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore) << "opening";
        this->press("btnOK");
        EXPECT_EQ(pDlg->result(), QDialog::Accepted);
        EXPECT_EQ(pDlg->getConfigString(), strConfig);
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore) << "OK";
        EXPECT_TRUE(m_cPrompts.take().isEmpty());
    }

    StepDataHub* m_pcRAZ = nullptr;
    DlgPromptRecorder m_cPrompts;
};

// The plug-in's window opened through its showConfigWindow with strConfig:
// titled strTitle and kept on top; fnLook sees it; the trial button fills
// the canvas of the view widget pchView to cSize; OK hands back strConfig and
// leaves the store as it was; Cancel hands back "".
inline void checkPluginWindow(const QString& strLibrary, const QString& strConfig, StepDataHub* pcRAZ,
                              const QString& strTitle, const char* pchTrial, const char* pchView, QSize cSize,
                              const std::function<void(QDialog*)>& fnLook)
{
    const QByteArray baStore = storeDigest(pcRAZ);
    bool bDriven = false;
    const QString strOut = runPluginDialog(strLibrary, strConfig, pcRAZ, [&](QDialog* pDlg) {
        bDriven = true;
        EXPECT_EQ(pDlg->windowTitle(), strTitle);
        EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowStaysOnTopHint);
        if (fnLook)
            fnLook(pDlg);
        QTest::mouseClick(pDlg->findChild<QAbstractButton*>(QLatin1String(pchTrial)), Qt::LeftButton);
        QScrollArea* pcArea = pDlg->findChild<QWidget*>(QLatin1String(pchView))->findChild<QScrollArea*>();
        EXPECT_NE(pcArea, nullptr);
        if (pcArea != nullptr && pcArea->widget() != nullptr)
        {
            pcArea->widget()->grab();
            EXPECT_EQ(pcArea->widget()->size(), cSize);
        }
        QTest::mouseClick(pDlg->findChild<QAbstractButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    EXPECT_TRUE(bDriven);
    EXPECT_EQ(strOut, strConfig);
    EXPECT_EQ(storeDigest(pcRAZ), baStore);

    const QString strCancelled = runConfigWindow(strLibrary, strConfig, pcRAZ, "btnCancel");
    EXPECT_EQ(strCancelled, QString());
}

} // namespace convertdlg

#endif
