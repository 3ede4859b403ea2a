#ifndef STEPPLUGINLIB_H
#define STEPPLUGINLIB_H

// A step plug-in loaded from a file, for tests that call its entry points
// directly (execute and the three identity texts), and a test fixture with a
// fresh store per test that runs one such plug-in.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include "StepDataHub.h"

class StepPluginLib
{
public:
    typedef const char* (*FnText)();
    typedef const char* (*FnExecute)(char*, StepDataHub*);

    explicit StepPluginLib(const QString& strFile) : m_cLib(strFile)
    {
        if (!m_cLib.load())
            return;
        m_fnExecute = reinterpret_cast<FnExecute>(m_cLib.resolve("execute"));
        m_fnGetID = reinterpret_cast<FnText>(m_cLib.resolve("getID"));
        m_fnGetClass = reinterpret_cast<FnText>(m_cLib.resolve("getArithmClass"));
        m_fnGetName = reinterpret_cast<FnText>(m_cLib.resolve("getArithmName"));
    }

    // lib<pchName>.so of the folder, loaded once for the life of the test
    // program (the test thread's first call loads it).
    static StepPluginLib& shared(const QString& strDir, const char* pchName)
    {
        static std::map<QString, std::unique_ptr<StepPluginLib>> s_map;
        const QString strFile = strDir + QStringLiteral("/lib") + QLatin1String(pchName) + QStringLiteral(".so");
        std::unique_ptr<StepPluginLib>& pc = s_map[strFile];
        if (!pc)
            pc.reset(new StepPluginLib(strFile));
        return *pc;
    }

    bool isLoaded() const
    {
        return m_fnExecute != nullptr && m_fnGetID != nullptr && m_fnGetClass != nullptr && m_fnGetName != nullptr;
    }
    QString errorString() const
    {
        return m_cLib.errorString();
    }
    QString execute(const QString& strConfig, StepDataHub* pcRAZ)
    {
        QByteArray baConfig = strConfig.toUtf8();
        return QString::fromUtf8(m_fnExecute(baConfig.data(), pcRAZ));
    }
    const char* executeRaw(char* szConfig, StepDataHub* pcRAZ)
    {
        return m_fnExecute(szConfig, pcRAZ);
    }
    QString id()
    {
        return QString::fromUtf8(m_fnGetID());
    }
    QString arithmClass()
    {
        return QString::fromUtf8(m_fnGetClass());
    }
    QString arithmName()
    {
        return QString::fromUtf8(m_fnGetName());
    }

private:
    QLibrary m_cLib;
    FnExecute m_fnExecute = nullptr;
    FnText m_fnGetID = nullptr;
    FnText m_fnGetClass = nullptr;
    FnText m_fnGetName = nullptr;
};

// A fresh store per test, Gray8 pictures in and out, and runs of the
// fixture's plug-in.
class StepStoreFixture : public ::testing::Test
{
protected:
    typedef std::vector<unsigned char> Bytes;

    // The plug-in the fixture runs.
    virtual StepPluginLib& stepPlugin() = 0;

    void SetUp() override
    {
        ASSERT_TRUE(stepPlugin().isLoaded()) << stepPlugin().errorString().toStdString();
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    void putGray8(int nID, int nWidth, int nHeight, const Bytes& pixels)
    {
        ParamGray8* pcGray = m_pcRAZ->getParamGray8(nID);
        pcGray->resize(nWidth, nHeight);
        ASSERT_EQ(static_cast<size_t>(nWidth) * nHeight, pixels.size());
        std::memcpy(pcGray->getGray8(), pixels.data(), pixels.size());
    }
    Bytes gray8(int nID)
    {
        ParamGray8* pcGray = m_pcRAZ->requestParamGray8Map()->value(nID, nullptr);
        if (pcGray == nullptr || pcGray->getGray8() == nullptr)
            return Bytes();
        const unsigned char* p = pcGray->getGray8();
        return Bytes(p, p + static_cast<size_t>(pcGray->getWidth()) * pcGray->getHeight());
    }
    QString run(const QString& strConfig)
    {
        return stepPlugin().execute(strConfig, m_pcRAZ);
    }

    StepDataHub* m_pcRAZ = nullptr;
};

#endif
