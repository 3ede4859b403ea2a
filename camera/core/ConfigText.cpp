/*
 * Fills a growing per-thread char buffer with UTF-8 text; a thread_local release object, touched
 * on every call, frees that buffer when the thread ends.
 */
#include "ConfigText.h"

#include <QByteArray>

#include <cstring>

thread_local char* gszConfigString = nullptr;
thread_local int gnConfigStringLen = 0;

namespace
{

const int s_nInitialLength = 1024;

// Frees the thread's buffer when the thread ends.
struct ConfigStringRelease
{
    ~ConfigStringRelease()
    {
        delete[] gszConfigString;
        gszConfigString = nullptr;
        gnConfigStringLen = 0;
    }
};

} // namespace

char* transConfigString(QString strText)
{
    // Constructed on the thread's first call, so its destructor runs only for threads that used
    // the buffer.
    static thread_local ConfigStringRelease s_cRelease;
    (void)s_cRelease;

    if (!gszConfigString)
    {
        gszConfigString = new char[s_nInitialLength];
        gnConfigStringLen = s_nInitialLength;
    }
    const QByteArray baText = strText.toUtf8();
    const int nNeeded = baText.size() + 1;
    // Grows by half until the size is above nNeeded: e.g. 1500 UTF-8 bytes need 1501, so 1024
    // becomes 1536. The old contents are dropped, since the whole text is copied after.
    if (nNeeded >= gnConfigStringLen)
    {
        int nLength = gnConfigStringLen;
        while (nNeeded >= nLength)
            nLength = static_cast<int>(nLength * 1.5);
        delete[] gszConfigString;
        gszConfigString = new char[nLength];
        gnConfigStringLen = nLength;
    }
    std::memcpy(gszConfigString, baText.constData(), static_cast<size_t>(nNeeded));
    return gszConfigString;
}
