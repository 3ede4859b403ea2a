#ifndef CODEREADERDIALOGFIXTURE_H
#define CODEREADERDIALOGFIXTURE_H

// A code reader's configuration dialog (the one of the plug-in this program
// is built with) on a real store per test: opened on a config string and
// shown, driven through its widgets by name, a region dragged on its canvas,
// prompts answered and recorded, its Test result read back, and the
// plug-in's run loaded from the folder beside the program.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTextEdit>

#include <ostream>
#include <string>
#include <vector>

#include "CanvasShot.h"
#include "ConfigWindowRun.h"
#include "DlgDriver.h"
#include "DlgPromptRecorder.h"
#include "DlgStyle.h"
#include "DlgText.h"
#include "ReadersTestUtil.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "StoreDigest.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

namespace readerdlg
{

using namespace readerstest;

const QString gstrWarn = QStringLiteral("警告/");

inline QString plugInFile()
{
    return QStringLiteral(READER_PLUGIN_DIR "/lib" READER_PLUGIN ".so");
}

class ReaderDialogFixture : public ::testing::Test, public DlgDriver<DlgConfig>
{
protected:
    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        DlgDriver::close();
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    DlgConfig* openDlg(const QString& strConfig)
    {
        DlgConfig* pDlg = DlgDriver::open(strConfig, m_pcRAZ);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pDlg));
        return pDlg;
    }
    Form* canvas() const
    {
        return dialog()->canvas();
    }
    // A drag on the canvas (view pixels) with drawing switched on, then off.
    void drawRegion(QPoint cFrom, QPoint cTo)
    {
        press("btnDrawROI");
        drag(canvas(), cFrom, cTo);
        press("btnDrawROI");
    }
    void zoom(const char* pchRatio)
    {
        QComboBox* pc = w<QComboBox>("cmbScale");
        pc->setCurrentIndex(pc->findText(QLatin1String(pchRatio)));
    }
    // OK; the config string it leaves (the dialog closes only when it is not empty).
    QString ok()
    {
        press("btnOK");
        const QString str = dialog()->getConfigString();
        EXPECT_EQ(dialog()->isVisible(), str.isEmpty()) << str.toStdString();
        return str;
    }
    QString test()
    {
        press("btnTest");
        return w<QTextEdit>("edtResult")->toPlainText();
    }
    // The plug-in's run on a config string: its result and text 0 of the output.
    std::string execute(const QString& strConfig, int nDstID)
    {
        StepPluginLib& cLib = StepPluginLib::shared(QStringLiteral(READER_PLUGIN_DIR), READER_PLUGIN);
        EXPECT_TRUE(cLib.isLoaded()) << cLib.errorString().toStdString();
        const QString strResult = cLib.execute(strConfig, m_pcRAZ);
        if (!strResult.isEmpty())
            return strResult.toStdString();
        const std::vector<std::string> v = texts(m_pcRAZ, nDstID);
        return v.empty() ? std::string("(no text)") : v.front();
    }
    // A committed picture under nID as gray or colour, named after it.
    void put(int nID, const char* pchName, bool bColour)
    {
        const Picture stPic = loadPicture(pchName);
        ASSERT_GT(stPic.nWidth, 0) << pchName;
        if (bColour)
        {
            putDIB(m_pcRAZ, nID, stPic);
            m_pcRAZ->getParamDIB(nID)->setName(QLatin1String(pchName));
        }
        else
        {
            putGray(m_pcRAZ, nID, stPic);
            m_pcRAZ->getParamGray8(nID)->setName(QLatin1String(pchName));
        }
    }

    StepDataHub* m_pcRAZ = nullptr;
    DlgPromptRecorder m_cPrompts;
};

} // namespace readerdlg

#endif
