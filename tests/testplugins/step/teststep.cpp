// Step plug-in for the tests. One source, several libraries: the compile
// definitions below choose the id, category and name and a few faults.
//   TS_ID, TS_CLASS, TS_NAME   texts of getID, getArithmClass, getArithmName
//   TS_NO_SHOWCONFIG           showConfigWindow is not exported
//   TS_COUNT_GETID             exports testGetIdCalls(): calls of getID so far
//   TS_NULL_TEXTS              showConfigWindow and execute return null
//   TS_NULL_ID                 getID returns null
//   TS_ANSWER_FROM_ENV         showConfigWindow answers the text of the
//                              environment variable LUMO_TESTSTEP_ANSWER and
//                              appends the config it got to strings 904
//
// execute(config, store):
//   <Name>      appended to strings 900 (call log)
//   whole config appended to strings 903
//   longs 902 element 0 counts the calls (n after the increment)
//   <Affinity>1 appends to longs 901 the CPU count of the calling thread's
//               affinity set and its lowest CPU
//   <SleepMs>N  sleeps N ms
//   <FromCall>N returns "" while n < N
//   <Result>    the returned text (empty when missing)

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include <QString>

#include "StepDataHub.h"

#ifndef TS_ID
#define TS_ID "Nivo_TestStep"
#endif
#ifndef TS_CLASS
#define TS_CLASS "测试"
#endif
#ifndef TS_NAME
#define TS_NAME "测试步骤"
#endif

#define TS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char* const s_pchVersion = "1.0.0.1";
char s_achEmpty[1] = {0};
char s_achClass[] = TS_CLASS;
char s_achName[] = TS_NAME;
std::atomic<int> s_nGetIdCalls(0);

// Value of the first item <tag>..</tag>, tags searched from the start of the
// text with letter case ignored; false when missing or the end tag comes first.
bool findItem(const QString& strText, const QString& strTag, QString& strValue)
{
    const QString strStart = QLatin1Char('<') + strTag + QLatin1Char('>');
    const QString strEnd = QLatin1String("</") + strTag + QLatin1Char('>');
    const int s = strText.indexOf(strStart, 0, Qt::CaseInsensitive);
    const int e = strText.indexOf(strEnd, 0, Qt::CaseInsensitive);
    if (s < 0 || s >= e)
        return false;
    strValue = strText.mid(s + strStart.length(), e - s - strStart.length());
    return true;
}

QString item(const QString& strText, const char* pchTag)
{
    QString strValue;
    findItem(strText, QLatin1String(pchTag), strValue);
    return strValue;
}

// Per-thread return buffer: starts at 1024 bytes, grows by half while the text does not fit.
[[maybe_unused]] char* returnText(const QString& strText)
{
    thread_local std::vector<char> s_vecBuff(1024);
    const QByteArray ba = strText.toUtf8();
    size_t nSize = s_vecBuff.size();
    while (nSize < static_cast<size_t>(ba.size()) + 1)
        nSize += nSize / 2;
    if (nSize != s_vecBuff.size())
        s_vecBuff.resize(nSize);
    std::memcpy(s_vecBuff.data(), ba.constData(), ba.size());
    s_vecBuff[ba.size()] = 0;
    return s_vecBuff.data();
}

} // namespace

TS_EXPORT const char* getID()
{
    s_nGetIdCalls.fetch_add(1);
#ifdef TS_NULL_ID
    return nullptr;
#else
    return TS_ID;
#endif
}

TS_EXPORT char* getArithmClass()
{
    return s_achClass;
}

TS_EXPORT char* getArithmName()
{
    return s_achName;
}

#ifdef TS_COUNT_GETID
TS_EXPORT int testGetIdCalls()
{
    return s_nGetIdCalls.load();
}
#endif

#ifndef TS_NO_SHOWCONFIG
TS_EXPORT char* showConfigWindow(char* szConfig, StepDataHub* pcRAZ, bool)
{
#if !defined(TS_ANSWER_FROM_ENV)
    (void)szConfig;
    (void)pcRAZ;
#endif
#if defined(TS_NULL_TEXTS)
    return nullptr;
#elif defined(TS_ANSWER_FROM_ENV)
    thread_local std::vector<char> t_vecAnswer;
    const char* pchAnswer = std::getenv("LUMO_TESTSTEP_ANSWER");
    const std::string strAnswer = pchAnswer != nullptr ? pchAnswer : "";
    if (pcRAZ != nullptr)
        pcRAZ->getParamStrings(904)->addString(QString::fromUtf8(szConfig != nullptr ? szConfig : ""));
    t_vecAnswer.assign(strAnswer.begin(), strAnswer.end());
    t_vecAnswer.push_back('\0');
    return t_vecAnswer.data();
#else
    return s_achEmpty;
#endif
}
#endif

TS_EXPORT char* execute(char* szConfigString, StepDataHub* pcRAZ)
{
    static char s_achMismatch[] = "StepDataHub version mismatch.";
    static char s_achInvalid[] = "Invlid StepDataHub instance.";
    if (pcRAZ == nullptr)
        return s_achInvalid;
    if (pcRAZ->VERSION.compare(QLatin1String(s_pchVersion), Qt::CaseInsensitive) != 0)
        return s_achMismatch;

    const QString strConfig = QString::fromUtf8(szConfigString);
    pcRAZ->getParamStrings(900)->addString(item(strConfig, "Name"));
    pcRAZ->getParamStrings(903)->addString(strConfig);

    ParamLongs* pcCalls = pcRAZ->getParamLongs(902);
    if (pcCalls->getLongNum() == 0)
        pcCalls->addLong(0);
    long n = 0;
    pcCalls->getLong(n, 0);
    ++n;
    pcCalls->setLong(n, 0);

    if (item(strConfig, "Affinity").trimmed() == QLatin1String("1"))
    {
        cpu_set_t cSet;
        CPU_ZERO(&cSet);
        long nCount = 0;
        long nLowest = -1;
        if (pthread_getaffinity_np(pthread_self(), sizeof(cSet), &cSet) == 0)
        {
            nCount = CPU_COUNT(&cSet);
            for (int i = 0; i < CPU_SETSIZE; ++i)
            {
                if (CPU_ISSET(i, &cSet))
                {
                    nLowest = i;
                    break;
                }
            }
        }
        ParamLongs* pcAffinity = pcRAZ->getParamLongs(901);
        pcAffinity->addLong(nCount);
        pcAffinity->addLong(nLowest);
    }

    QString strValue;
    if (findItem(strConfig, QStringLiteral("SleepMs"), strValue))
    {
        const int nMs = strValue.trimmed().toInt();
        if (nMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
    }

    if (findItem(strConfig, QStringLiteral("FromCall"), strValue) && n < strValue.trimmed().toLong())
        return s_achEmpty;

#ifdef TS_NULL_TEXTS
    return nullptr;
#else
    return returnText(item(strConfig, "Result"));
#endif
}
