// Test data source. Config: <Mode>rgb|gray|none|failstart</Mode><Width>W</Width><Height>H</Height>
// (defaults rgb, 8, 4). Mode failstart serves rgb pictures but its start
// fails: getLastError then says "Test source start failed.". Request f of an instance (f counts from 1) serves, in
// the asked format, "RGB": B (x+f)&255, G (y+f)&255, R f&255, row padding 0;
// "Gray8": (x+y+f)&255. Mode none serves nothing. The settings dialog answers
// the config it is given, or the text of LUMO_TESTSOURCE_ANSWER when that is set.

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#ifndef TEST_SOURCE_NAME
// A compile definition can override the name, so one source file can build several sources.
#define TEST_SOURCE_NAME "Test Source"
#endif

// Entry points are exported with C names and default visibility.
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// State of one instance; operator[] in the entry points creates it with these defaults on first
// use.
struct Instance
{
    std::string m_strMode = "rgb";
    int m_nWidth = 8;
    int m_nHeight = 4;
    // Counts every request, including those that serve nothing.
    int m_nFrame = 0;
    bool m_bStartFailed = false;
    // Owns the last picture served; the pointer handed out stays valid until the next request of
    // the same instance or its removal.
    std::vector<unsigned char> m_vecPicture;
};

// The log has its own mutex, and requestPicture logs before taking g_cMutex.
std::mutex g_cLogMutex;
std::string g_strLog;

std::mutex g_cMutex;
std::map<int, Instance> g_mapInstance;

// Writable arrays, because the entry points return char*.
char g_achName[] = TEST_SOURCE_NAME;
char g_achBlank[1] = {'\0'};

void logCall(const std::string& strEntry)
{
    std::lock_guard<std::mutex> cLock(g_cLogMutex);
    g_strLog += strEntry;
    g_strLog += ';';
}

// Uses the first start tag and the first end tag, e.g. "<Width>12</Width>" gives "12"; a missing
// tag or an end tag before the start gives "".
std::string body(const std::string& strText, const std::string& strTag)
{
    const std::string strStart = "<" + strTag + ">";
    const std::string strEnd = "</" + strTag + ">";
    const size_t nStart = strText.find(strStart);
    const size_t nEnd = strText.find(strEnd);
    if (nStart == std::string::npos || nEnd == std::string::npos || nEnd <= nStart)
        return std::string();
    return strText.substr(nStart + strStart.size(), nEnd - nStart - strStart.size());
}

int toSize(const std::string& strText, int nDefault)
{
    if (strText.empty())
        return nDefault;
    char* pchEnd = nullptr;
    const long nValue = strtol(strText.c_str(), &pchEnd, 10);
    // The whole text must be a number from 0 to 100000: "12px", "-1" or "200000" give the default.
    if (*pchEnd != '\0' || nValue < 0 || nValue > 100000)
        return nDefault;
    return static_cast<int>(nValue);
}
} // namespace

TEST_EXPORT char* getDataSourceName()
{
    return g_achName;
}

TEST_EXPORT unsigned char* requestPicture(int nInstance, const char* szType, int* pnWidth, int* pnHeight)
{
    const std::string strType = szType != nullptr ? szType : "";
    logCall("request(" + std::to_string(nInstance) + "," + strType + ")");
    std::lock_guard<std::mutex> cLock(g_cMutex);
    Instance& cInst = g_mapInstance[nInstance];
    // The counter goes up before anything else, so the first request gets f = 1 and a request in
    // mode none still counts.
    const int f = ++cInst.m_nFrame;
    if (cInst.m_strMode == "none")
        return nullptr;
    const int nWidth = cInst.m_nWidth;
    const int nHeight = cInst.m_nHeight;
    if (strType == "RGB")
    {
        // Rows are rounded up to a multiple of 4 bytes: a width of 5 gives 15 + 3 = 18, masked
        // down to 16.
        const int nRow = (nWidth * 3 + 3) & ~3;
        // The padding stays 0 from assign; the extra byte keeps data() valid when width or height
        // is 0.
        cInst.m_vecPicture.assign(static_cast<size_t>(nRow) * nHeight + 1, 0);
        for (int y = 0; y < nHeight; ++y)
        {
            unsigned char* puchRow = cInst.m_vecPicture.data() + static_cast<size_t>(y) * nRow;
            for (int x = 0; x < nWidth; ++x)
            {
                puchRow[3 * x] = static_cast<unsigned char>((x + f) & 255);
                puchRow[3 * x + 1] = static_cast<unsigned char>((y + f) & 255);
                puchRow[3 * x + 2] = static_cast<unsigned char>(f & 255);
            }
        }
    }
    else if (strType == "Gray8")
    {
        cInst.m_vecPicture.assign(static_cast<size_t>(nWidth) * nHeight + 1, 0);
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                cInst.m_vecPicture[static_cast<size_t>(y) * nWidth + x] = static_cast<unsigned char>((x + y + f) & 255);
    }
    else
    {
        // Only "RGB" and "Gray8" are served; the format follows szType, not the mode.
        return nullptr;
    }
    *pnWidth = nWidth;
    *pnHeight = nHeight;
    // The vector is only replaced by the next request of the same instance.
    return cInst.m_vecPicture.data();
}

TEST_EXPORT void releasePicture(int nInstance)
{
    // Only logs; the picture is kept until the next request.
    logCall("release(" + std::to_string(nInstance) + ")");
}

TEST_EXPORT char* showConfigDlg(char* szConfig, bool bCallInQt)
{
    (void)bCallInQt;
    const char* pchAnswer = std::getenv("LUMO_TESTSOURCE_ANSWER");
    if (pchAnswer != nullptr)
    {
        // A thread-local copy, so the returned pointer stays valid on this thread until its next
        // call.
        thread_local std::string t_strAnswer;
        t_strAnswer = pchAnswer;
        return &t_strAnswer[0];
    }
    // Otherwise the given pointer itself is returned, or an empty text when it is null.
    return szConfig != nullptr ? szConfig : g_achBlank;
}

TEST_EXPORT void setConfig(int nInstance, char* szConfig)
{
    logCall("setConfig(" + std::to_string(nInstance) + ")");
    const std::string strConfig = szConfig != nullptr ? szConfig : "";
    std::lock_guard<std::mutex> cLock(g_cMutex);
    Instance& cInst = g_mapInstance[nInstance];
    const std::string strMode = body(strConfig, "Mode");
    // Any other mode, or none given, means rgb; the frame count is kept.
    cInst.m_strMode = (strMode == "gray" || strMode == "none" || strMode == "failstart") ? strMode : "rgb";
    cInst.m_nWidth = toSize(body(strConfig, "Width"), 8);
    cInst.m_nHeight = toSize(body(strConfig, "Height"), 4);
}

TEST_EXPORT void start(int nInstance)
{
    logCall("start(" + std::to_string(nInstance) + ")");
    std::lock_guard<std::mutex> cLock(g_cMutex);
    Instance& cInst = g_mapInstance[nInstance];
    // Only failstart sets the flag, and a later start in another mode clears it again.
    cInst.m_bStartFailed = cInst.m_strMode == "failstart";
}

TEST_EXPORT void stop(int nInstance)
{
    // Only logs.
    logCall("stop(" + std::to_string(nInstance) + ")");
}

TEST_EXPORT void removeInstance(int nInstance)
{
    logCall("remove(" + std::to_string(nInstance) + ")");
    std::lock_guard<std::mutex> cLock(g_cMutex);
    // A later call for this number starts again from the defaults, with the frame count back at 0.
    g_mapInstance.erase(nInstance);
}

#ifndef TEST_SOURCE_NO_LAST_ERROR
TEST_EXPORT char* getLastError(int nInstance)
{
    static char s_achStartFailed[] = "Test source start failed.";
    std::lock_guard<std::mutex> cLock(g_cMutex);
    // find() rather than operator[], so asking about an unknown instance creates nothing and gives
    // an empty text.
    auto it = g_mapInstance.find(nInstance);
    return it != g_mapInstance.end() && it->second.m_bStartFailed ? s_achStartFailed : g_achBlank;
}
#endif

// The calls so far, e.g. "setConfig(1);start(1);request(1,RGB);release(1);".
TEST_EXPORT const char* testSourceLog()
{
    // A thread-local copy, so the pointer survives other threads logging until this thread calls
    // again.
    thread_local std::string t_strCopy;
    std::lock_guard<std::mutex> cLock(g_cLogMutex);
    t_strCopy = g_strLog;
    return t_strCopy.c_str();
}

TEST_EXPORT void testSourceResetLog()
{
    std::lock_guard<std::mutex> cLock(g_cLogMutex);
    // Clears the record of calls.
    g_strLog.clear();
}
