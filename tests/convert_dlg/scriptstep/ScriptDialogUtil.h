#ifndef SCRIPTDIALOGUTIL_H
#define SCRIPTDIALOGUTIL_H

// The script editor on a real store: opened with a config string, driven
// through its widgets by name, prompts answered and recorded; the texts of
// its read-outs and tables.

#include <QPlainTextEdit>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <ostream>

#include "DlgDriver.h"
#include "DlgPromptRecorder.h"
#include "ScriptLUA.h"
#include "StepDataHub.h"
#include "StoreDigest.h"
#include "UserImplement/dlgconfig.h"

inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

namespace scriptdlg
{

// The step's config string of a script.
inline QString config(const QString& strScript)
{
    return "<LUAScript>" + strScript + "</LUAScript>";
}

class ScriptDialogFixture : public ::testing::Test, public DlgDriver<DlgConfig>
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_cTemp.isValid());
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        DlgDriver::close();
        // The store goes; its script instance is not needed any more.
        ScriptLUA::destroyInstance(m_pcRAZ);
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    DlgConfig* open(const QString& strConfig)
    {
        m_pDlg = DlgDriver::open(strConfig, m_pcRAZ);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_pDlg));
        return m_pDlg;
    }
    QPlainTextEdit* edit(const char* pchName) const
    {
        return w<QPlainTextEdit>(pchName);
    }
    QString script() const
    {
        return edit("edtScript")->toPlainText();
    }
    void setScript(const QString& strScript) const
    {
        edit("edtScript")->setPlainText(strScript);
    }
    // A test run of the script.
    void testRun(const QString& strScript)
    {
        setScript(strScript);
        press("btnExecuteScript");
    }
    QString debugText() const
    {
        return edit("edtDebugMessage")->toPlainText();
    }
    // The ID column of a tab's table.
    QStringList ids(int nTab) const
    {
        QStringList lst;
        QTableWidget* pc = m_pDlg->table(nTab);
        for (int i = 0; pc != nullptr && i < pc->rowCount(); ++i)
            lst << pc->item(i, 2)->text();
        return lst;
    }

    QTemporaryDir m_cTemp;
    StepDataHub* m_pcRAZ = nullptr;
    DlgConfig* m_pDlg = nullptr;
    DlgPromptRecorder m_cPrompts;
};

} // namespace scriptdlg

#endif
