#include "stepframe.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <new>

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QVector>

#include "StepDataHub.h"

char* gpchConfigStr = new char[1024]();
int gnBuffLen = 1024;
std::atomic<bool> gDisplayed(false);

const char gszBlank[1] = {0};
const char gszErrVerMsg[] = "StepDataHub version mismatch.";
const char gszErrArithmDataHubMsg[] = "Invlid StepDataHub instance.";
const char StepFrame::gszStoreVersion[] = "1.0.0.1";

namespace {

// A text in the return buffer stays put this long for any other thread than
// the one it was handed to: the engine calls getID from task threads while
// the designer fills the buffer with config strings, and each caller copies
// its text right after the call returns.
const qint64 s_nHandOverMs = 2000;

struct HandOut
{
    Qt::HANDLE hThread;
    qint64 nTime;
};

struct Retired
{
    char* pchBuff;
    qint64 nTime;
};

// Lock and bookkeeping of the return buffer. Never destroyed, so a late
// caller during process exit still finds it.
struct ReturnBuffer
{
    QMutex cMutex;
    QVector<HandOut> vecHandOut; // threads handed the current buffer lately
    QVector<Retired> vecRetired; // replaced buffers other threads may still read
};

ReturnBuffer& returnBuffer()
{
    static ReturnBuffer* s_pcBuffer = new ReturnBuffer;
    return *s_pcBuffer;
}

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Size for a text of nLen bytes: grows by half from nSize while nLen >= size.
int grownSize(int nSize, int nLen)
{
    qint64 n = nSize > 0 ? nSize : 1024;
    while (nLen >= n)
        n = static_cast<qint64>(static_cast<double>(n) * 1.5);
    return n > INT_MAX ? nLen + 1 : static_cast<int>(n);
}

// Per-thread buffer of execute's texts.
struct ResultBuffer
{
    char* pchBuff = nullptr;
    int nLen = 0;
    ~ResultBuffer()
    {
        delete[] pchBuff;
    }
};

thread_local ResultBuffer t_stResult;

// Arguments of an application the frame creates itself; QApplication keeps
// references to them for its whole life.
int s_nAppArgc = 1;
char s_szAppArg0[1] = {0};
char* s_apszAppArgv[2] = {s_szAppArg0, nullptr};

QString runInOwnApplication(const QString& strConfig, StepDataHub* pcDataHub, StepFrame::DlgFactory pfnCreate,
                            StepFrame::DlgResult pfnResult)
{
    s_nAppArgc = 1;
    s_apszAppArgv[0] = s_szAppArg0;
    s_apszAppArgv[1] = nullptr;
    QString strResult;
    QApplication cApp(s_nAppArgc, s_apszAppArgv);
    {
        QPointer<QDialog> pcDlg = pfnCreate(strConfig, pcDataHub);
        pcDlg->setWindowFlags(pcDlg->windowFlags() | Qt::WindowStaysOnTopHint);
        QObject::connect(pcDlg.data(), &QDialog::finished, &cApp, [&cApp]() { cApp.quit(); });
        pcDlg->show();
        if (pcDlg && pcDlg->isVisible())
            cApp.exec();
        if (pcDlg)
        {
            strResult = pfnResult(pcDlg.data());
            delete pcDlg.data();
        }
    }
    return strResult;
}

QString runInCallerApplication(const QString& strConfig, StepDataHub* pcDataHub, StepFrame::DlgFactory pfnCreate,
                               StepFrame::DlgResult pfnResult)
{
    QString strResult;
    QPointer<QDialog> pcDlg = pfnCreate(strConfig, pcDataHub);
    pcDlg->setWindowFlags(pcDlg->windowFlags() | Qt::WindowStaysOnTopHint);
    pcDlg->exec();
    if (pcDlg)
    {
        strResult = pfnResult(pcDlg.data());
        delete pcDlg.data();
    }
    return strResult;
}

} // namespace

const char* transConfigStr(const QString& strConfigStr)
{
    const QByteArray baText = strConfigStr.toUtf8();
    const int nLen = baText.size();
    ReturnBuffer& stBuffer = returnBuffer();
    QMutexLocker cLocker(&stBuffer.cMutex);
    const qint64 nNow = nowMs();
    const Qt::HANDLE hSelf = QThread::currentThreadId();

    for (int i = stBuffer.vecHandOut.size() - 1; i >= 0; --i)
    {
        if (nNow - stBuffer.vecHandOut[i].nTime >= s_nHandOverMs)
            stBuffer.vecHandOut.remove(i);
    }

    // The same text again is not rewritten, so a caller still reading it is not disturbed.
    const bool bSame = nLen < gnBuffLen && gpchConfigStr[nLen] == 0 &&
                       std::memcmp(gpchConfigStr, baText.constData(), static_cast<size_t>(nLen)) == 0;
    if (!bSame)
    {
        bool bShared = false;
        for (const HandOut& stHandOut : stBuffer.vecHandOut)
            bShared = bShared || stHandOut.hThread != hSelf;

        const int nSize = grownSize(gnBuffLen, nLen);
        if (nSize > gnBuffLen || bShared)
        {
            char* pchNew = new (std::nothrow) char[static_cast<size_t>(nSize)];
            if (pchNew == nullptr)
                return gszBlank;
            if (bShared)
                stBuffer.vecRetired.append(Retired{gpchConfigStr, nNow});
            else
                delete[] gpchConfigStr;
            gpchConfigStr = pchNew;
            gnBuffLen = nSize;
            stBuffer.vecHandOut.clear();
        }
        std::memcpy(gpchConfigStr, baText.constData(), static_cast<size_t>(nLen));
        gpchConfigStr[nLen] = 0;
    }

    bool bKnown = false;
    for (HandOut& stHandOut : stBuffer.vecHandOut)
    {
        if (stHandOut.hThread == hSelf)
        {
            stHandOut.nTime = nNow;
            bKnown = true;
        }
    }
    if (!bKnown)
        stBuffer.vecHandOut.append(HandOut{hSelf, nNow});

    for (int i = stBuffer.vecRetired.size() - 1; i >= 0; --i)
    {
        if (nNow - stBuffer.vecRetired[i].nTime >= s_nHandOverMs)
        {
            delete[] stBuffer.vecRetired[i].pchBuff;
            stBuffer.vecRetired.remove(i);
        }
    }
    return gpchConfigStr;
}

const char* transResultStr(const QString& strResult)
{
    if (strResult.isEmpty())
        return gszBlank;
    const QByteArray baText = strResult.toUtf8();
    const int nLen = baText.size();
    ResultBuffer& stBuffer = t_stResult;
    if (stBuffer.pchBuff == nullptr || nLen >= stBuffer.nLen)
    {
        const int nSize = grownSize(stBuffer.nLen, nLen);
        char* pchNew = new (std::nothrow) char[static_cast<size_t>(nSize)];
        if (pchNew == nullptr)
            return gszBlank;
        delete[] stBuffer.pchBuff;
        stBuffer.pchBuff = pchNew;
        stBuffer.nLen = nSize;
    }
    std::memcpy(stBuffer.pchBuff, baText.constData(), static_cast<size_t>(nLen));
    stBuffer.pchBuff[nLen] = 0;
    return stBuffer.pchBuff;
}

namespace {
const char* s_pchStepName = "";
}

const char* StepFrame::stepName()
{
    return s_pchStepName;
}

bool StepFrame::setStepName(const char* pchUtf8)
{
    s_pchStepName = pchUtf8 != nullptr ? pchUtf8 : "";
    return true;
}

namespace {
StepFrame::TextKeeper s_pfnTextKeeper = nullptr;

const char* keepText(const QString& strText)
{
    if (s_pfnTextKeeper == nullptr)
        return transConfigStr(strText);
    QString strCopy = strText;
    return s_pfnTextKeeper(strCopy, nullptr);
}
} // namespace

bool StepFrame::setTextKeeper(TextKeeper pfnKeep)
{
    s_pfnTextKeeper = pfnKeep;
    return true;
}

const char* StepFrame::nameText(const char* pchUtf8)
{
    return keepText(QString::fromUtf8(pchUtf8));
}

const char* StepFrame::execute(char* szConfigString, StepDataHub* pcDataHub, RunFunction pfnRun)
{
    if (pcDataHub == nullptr)
        return gszErrArithmDataHubMsg;
    if (pcDataHub->VERSION.compare(QLatin1String(gszStoreVersion), Qt::CaseInsensitive) != 0)
        return gszErrVerMsg;
    return pfnRun(szConfigString, pcDataHub);
}

const char* StepFrame::showConfigWindow(char* szConfigString, StepDataHub* pcDataHub, bool bCallInQT,
                                        DlgFactory pfnCreate, DlgResult pfnResult)
{
    if (gDisplayed.exchange(true))
        return gszBlank;

    const QString strConfig = szConfigString == nullptr ? QString() : QString::fromUtf8(szConfigString);
    QString strResult;
    // The process's application decides, not bCallInQT: a second QApplication
    // cannot be made, and without one no dialog can. A thread other than the
    // application's cannot show widgets: it gets the empty text.
    Q_UNUSED(bCallInQT);
    QCoreApplication* pcApp = QCoreApplication::instance();
    if (pcApp == nullptr)
        strResult = runInOwnApplication(strConfig, pcDataHub, pfnCreate, pfnResult);
    else if (qobject_cast<QApplication*>(pcApp) != nullptr && pcApp->thread() == QThread::currentThread())
        strResult = runInCallerApplication(strConfig, pcDataHub, pfnCreate, pfnResult);

    const char* pchResult = keepText(strResult);
    gDisplayed.store(false);
    return pchResult;
}

int StepFrame::returnBufferSize()
{
    ReturnBuffer& stBuffer = returnBuffer();
    QMutexLocker cLocker(&stBuffer.cMutex);
    return gnBuffLen;
}
