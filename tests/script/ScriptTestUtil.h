#ifndef SCRIPTTESTUTIL_H
#define SCRIPTTESTUTIL_H

// The script step loaded from the folder beside the test program
// (baseArithm/libScriptStep.so), and a fixture with a fresh store per test
// that runs scripts in it.

#include <gtest/gtest.h>

#include <ostream>

#include <QCoreApplication>
#include <QString>

#include "StepPluginLib.h"

// Texts in test messages as text.
inline void PrintTo(const QString& strText, std::ostream* pcOut)
{
    *pcOut << '"' << strText.toStdString() << '"';
}

class ScriptStepLib : public StepPluginLib
{
public:
    typedef int (*FnBufferSize)(void*);
    typedef int (*FnBufferCount)();

    // The copy beside the running test program.
    static QString besideProgram()
    {
        return QCoreApplication::applicationDirPath() + "/baseArithm/libScriptStep.so";
    }
    static ScriptStepLib& instance()
    {
        static ScriptStepLib* s_pcLib = new ScriptStepLib(besideProgram());
        return *s_pcLib;
    }

    explicit ScriptStepLib(const QString& strFile) : StepPluginLib(strFile), m_cLib(strFile)
    {
        if (m_cLib.load())
        {
            m_fnBufferSize = reinterpret_cast<FnBufferSize>(m_cLib.resolve("scriptReturnBufferSize"));
            m_fnBufferCount = reinterpret_cast<FnBufferCount>(m_cLib.resolve("scriptReturnBufferCount"));
        }
    }

    // The script as the step's config string.
    static QString config(const QString& strScript)
    {
        return "<LUAScript>" + strScript + "</LUAScript>";
    }
    QString runScript(const QString& strScript, StepDataHub* pcRAZ)
    {
        return execute(config(strScript), pcRAZ);
    }
    // Size of a store's return buffer (null: the identity texts' buffer).
    int bufferSize(void* pvKey)
    {
        return m_fnBufferSize != nullptr ? m_fnBufferSize(pvKey) : -1;
    }
    int bufferCount()
    {
        return m_fnBufferCount != nullptr ? m_fnBufferCount() : -1;
    }

private:
    QLibrary m_cLib;
    FnBufferSize m_fnBufferSize = nullptr;
    FnBufferCount m_fnBufferCount = nullptr;
};

// A fresh store per test; run() executes a script in it through the plug-in.
class ScriptFixture : public StepStoreFixture
{
protected:
    StepPluginLib& stepPlugin() override
    {
        return ScriptStepLib::instance();
    }
    ScriptStepLib& lib()
    {
        return ScriptStepLib::instance();
    }
    QString runScript(const QString& strScript)
    {
        return lib().runScript(strScript, m_pcRAZ);
    }
};

// In a test program with ScriptFixture: a QCoreApplication so
// applicationDirPath is known (use LUMO_SCRIPT_TEST_MAIN once per program).
#define LUMO_SCRIPT_TEST_MAIN                                                                                          \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication cApp(argc, argv);                                                                             \
        ::testing::InitGoogleTest(&argc, argv);                                                                        \
        return RUN_ALL_TESTS();                                                                                        \
    }

#endif
