// The test step plug-in through the registry, with real stores: the task
// runner tests rely on exactly this behaviour.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include <QString>
#include <QStringList>

#include "StepDataHub.h"
#include "arithmmgr.h"

namespace {

// Finds the test plug-in's step through the registry by id; the result is null if it is not
// registered.
Arithm* testStep()
{
    return ArithmMgr::getInstance()->getArithm(QStringLiteral("Nivo_TestStep"));
}

// Reads all strings stored under one id, or gives an empty list if the id has no entry. The map is
// checked first, so that reading does not go through the getter for an id that is missing.
QStringList strings(StepDataHub* pcRAZ, int nID)
{
    QStringList lst;
    if (!pcRAZ->requestParamStringsMap()->contains(nID))
        return lst;
    ParamStrings* pcStrings = pcRAZ->getParamStrings(nID);
    for (int i = 0; i < pcStrings->getStringNum(); ++i)
    {
        // The buffer has room for three UTF-8 bytes per unit that getStringLen counts, plus one.
        // getString returns the number of bytes actually written; a two-character name, for
        // example, gets a 7-byte buffer.
        QByteArray ba(pcStrings->getStringLen(i) * 3 + 1, '\0');
        const int nLen = pcStrings->getString(ba.data(), ba.size(), i);
        lst.append(QString::fromUtf8(ba.constData(), nLen));
    }
    return lst;
}

// Reads all longs stored under one id, checking the map first in the same way as strings does.
std::vector<long> longs(StepDataHub* pcRAZ, int nID)
{
    std::vector<long> vec;
    if (!pcRAZ->requestParamLongsMap()->contains(nID))
        return vec;
    ParamLongs* pcLongs = pcRAZ->getParamLongs(nID);
    for (int i = 0; i < pcLongs->getLongNum(); ++i)
    {
        long n = 0;
        pcLongs->getLong(n, i);
        vec.push_back(n);
    }
    return vec;
}

// Each test gets its own store, made in SetUp and released in TearDown.
class TestStepPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pcStep = testStep();
        ASSERT_NE(m_pcStep, nullptr);
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        StepDataHub::deleteInstance(m_pcRAZ);
    }
    // Takes the config by value, because execute takes a non-const reference.
    QString run(QString strConfig)
    {
        return m_pcStep->execute(strConfig, m_pcRAZ);
    }

    Arithm* m_pcStep = nullptr;
    StepDataHub* m_pcRAZ = nullptr;
};

} // namespace

TEST_F(TestStepPlugin, LogsCallsAndReturnsResult)
{
    // The expected output shows that the step returns the text inside its Result tag, including
    // the tags nested in it.
    QString strFirst = QString::fromUtf8("<Name>第一</Name><Result><CMD>print:a</CMD></Result>");
    const QString strFirstCopy = strFirst;
    EXPECT_EQ(m_pcStep->execute(strFirst, m_pcRAZ), QStringLiteral("<CMD>print:a</CMD>"));
    // execute must leave the caller's config string unchanged.
    EXPECT_EQ(strFirst, strFirstCopy);
    const QString strSecond = QStringLiteral("<NAME>second</name>");
    // The name tags here differ in letter case, and the name is still found, so the step reads tag
    // names without regard to case.
    EXPECT_EQ(run(strSecond), QString());
    EXPECT_EQ(run(QString()), QString());

    // Id 900 collects one name per call and id 903 one whole config per call; the empty config
    // adds empty entries.
    EXPECT_EQ(strings(m_pcRAZ, 900), QStringList({QString::fromUtf8("第一"), "second", ""}));
    EXPECT_EQ(strings(m_pcRAZ, 903), QStringList({strFirstCopy, strSecond, ""}));
    // Id 902 holds one element that counts the calls, here 3. Id 901 is only written when Affinity
    // is set.
    EXPECT_EQ(longs(m_pcRAZ, 902), std::vector<long>({3}));
    EXPECT_TRUE(longs(m_pcRAZ, 901).empty());
}

TEST_F(TestStepPlugin, CountsInExistingFirstElement)
{
    m_pcRAZ->getParamLongs(902)->addLong(5);
    m_pcRAZ->getParamLongs(902)->addLong(7);
    run(QString());
    // The count goes into the first element, which already existed: 5 becomes 6, and the second
    // element, 7, stays as it was.
    EXPECT_EQ(longs(m_pcRAZ, 902), std::vector<long>({6, 7}));
}

TEST_F(TestStepPlugin, SucceedsBeforeFromCall)
{
    const QString strConfig = QStringLiteral("<FromCall>3</FromCall><Result>late</Result>");
    QStringList lstResults;
    for (int i = 0; i < 4; ++i)
        lstResults.append(run(strConfig));
    // FromCall 3 gives an empty result on calls 1 and 2 and the configured result from call 3
    // onward.
    EXPECT_EQ(lstResults, QStringList({"", "", "late", "late"}));
}

TEST_F(TestStepPlugin, LongResultIsReturnedWhole)
{
    const QString strLong(5000, QLatin1Char('x'));
    EXPECT_EQ(run(QStringLiteral("<Result>") + strLong + QStringLiteral("</Result>")), strLong);
    // A short result after a long one must come back without anything left over from the long one.
    EXPECT_EQ(run(QStringLiteral("<Result>short</Result>")), QStringLiteral("short"));
}

TEST_F(TestStepPlugin, SleepsAsConfigured)
{
    const auto tStart = std::chrono::steady_clock::now();
    run(QStringLiteral("<SleepMs>200</SleepMs>"));
    EXPECT_GE(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(200));
}

TEST_F(TestStepPlugin, ReportsAffinityOfCallingThread)
{
    cpu_set_t cSet;
    CPU_ZERO(&cSet);
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof(cSet), &cSet), 0);
    int nLowest = -1;
    int nHighest = -1;
    // Finds the lowest and highest CPU the calling thread may run on.
    for (int i = 0; i < CPU_SETSIZE; ++i)
    {
        if (CPU_ISSET(i, &cSet))
        {
            if (nLowest < 0)
                nLowest = i;
            nHighest = i;
        }
    }
    run(QStringLiteral("<Affinity>1</Affinity>"));
    // Each call with Affinity appends the number of allowed CPUs and the lowest of them. With CPUs
    // 0 to 7 allowed, this gives {8, 0}.
    EXPECT_EQ(longs(m_pcRAZ, 901), std::vector<long>({CPU_COUNT(&cSet), nLowest}));

    // A thread bound to one CPU reports that CPU.
    std::thread cThread([&]() {
        cpu_set_t cOne;
        CPU_ZERO(&cOne);
        CPU_SET(nHighest, &cOne);
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof(cOne), &cOne), 0);
        run(QStringLiteral("<Affinity>1</Affinity>"));
    });
    cThread.join();
    // The thread limited to one CPU then appends 1 and that CPU, giving {8, 0, 1, 7} in the
    // example above.
    EXPECT_EQ(longs(m_pcRAZ, 901), std::vector<long>({CPU_COUNT(&cSet), nLowest, 1, nHighest}));
}

TEST_F(TestStepPlugin, RefusesOtherStoreVersion)
{
    // Only the first member, the version text, may be read before the check.
    struct OtherHub
    {
        const QString VERSION;
    } cOther{QStringLiteral("0.9.0.1")};
    QString strConfig = QStringLiteral("<Result>r</Result>");
    // The fake store is cast to StepDataHub; the step must reject it with the version message
    // before reading anything else.
    EXPECT_EQ(m_pcStep->execute(strConfig, reinterpret_cast<StepDataHub*>(&cOther)),
              QStringLiteral("StepDataHub version mismatch."));
}

TEST_F(TestStepPlugin, ConfigWindowReturnsEmptyText)
{
    EXPECT_EQ(m_pcStep->showConfigWindow(QStringLiteral("<Name>a</Name>"), m_pcRAZ), QString());
}

TEST(TestStepPluginThreads, ConcurrentExecutesKeepTheirOwnResults)
{
    Arithm* pcStep = testStep();
    ASSERT_NE(pcStep, nullptr);
    const int nThreads = 8;
    const int nCalls = 300;
    std::atomic<int> nFaults(0);
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < nThreads; ++t)
    {
        // Each thread has its own store, and its results differ in length and letter: thread 0
        // expects 100 "a" characters, thread 7 expects 2200 "h" characters, each followed by the
        // call's index.
        vecThreads.emplace_back([&, t]() {
            StepDataHub* pcRAZ = StepDataHub::newInstance();
            for (int i = 0; i < nCalls; ++i)
            {
                // Sizes differ per thread, so a shared buffer would mix texts.
                const QString strExpected = QString(100 + t * 300, QLatin1Char('a' + t)) + QString::number(i);
                QString strConfig = QStringLiteral("<Result>") + strExpected + QStringLiteral("</Result>");
                if (pcStep->execute(strConfig, pcRAZ) != strExpected)
                    nFaults.fetch_add(1);
            }
            // The store of each thread must count exactly its own 300 calls.
            if (longs(pcRAZ, 902) != std::vector<long>({nCalls}))
                nFaults.fetch_add(1);
            StepDataHub::deleteInstance(pcRAZ);
        });
    }
    for (std::thread& cThread : vecThreads)
        cThread.join();
    EXPECT_EQ(nFaults.load(), 0);
}

TEST(StepRecord, NullResultsReadAsEmptyText)
{
    // This plug-in's step is expected to return null results, which must read as empty text.
    Arithm* pcNull = ArithmMgr::getInstance()->getArithm(QStringLiteral("Nivo_Null"));
    ASSERT_NE(pcNull, nullptr);
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    QString strConfig = QStringLiteral("<Result>r</Result>");
    EXPECT_TRUE(pcNull->execute(strConfig, pcRAZ).isEmpty());
    EXPECT_TRUE(pcNull->showConfigWindow(strConfig, pcRAZ).isEmpty());
    StepDataHub::deleteInstance(pcRAZ);
}
