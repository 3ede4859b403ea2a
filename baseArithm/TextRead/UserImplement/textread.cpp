// The tesseract engine of the text reading step.

#include "textread.h"

#include <memory>

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <tesseract/baseapi.h>

#include <dlfcn.h>

namespace {

// What tesseract assumes for raw pixels; set so that it does not warn on
// every picture.
const int s_nSourceDpi = 70;

// Tasks already recognise in parallel threads of their own: tesseract's
// OpenMP teams would only spin beside them (and take the processors a busy
// board lacks). Parallel regions entered from the calling thread run on that
// thread alone, unless the user limits OpenMP's threads himself
// (OMP_THREAD_LIMIT). The setting belongs to the calling thread, so it is
// made before each recognition; without an OpenMP runtime nothing is done.
void recogniseOnTheCallingThread()
{
    typedef void (*SetLevels)(int);
    static const SetLevels s_fnSetLevels = []() -> SetLevels {
        if (qEnvironmentVariableIsSet("OMP_THREAD_LIMIT"))
            return nullptr;
        void* pvLib = ::dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD);
        if (pvLib == nullptr)
            return nullptr;
        // The handle stays open: the runtime is in use as long as tesseract.
        return reinterpret_cast<SetLevels>(::dlsym(pvLib, "omp_set_max_active_levels"));
    }();
    if (s_fnSetLevels != nullptr)
        s_fnSetLevels(0);
}

} // namespace

QMutex TextRead::s_cMutex;
TextRead* TextRead::s_pcThis = nullptr;
QString TextRead::s_strFontLibFilePath;

TextRead::TextRead(const QString& strFontLibFilePath)
    : TextRead(strFontLibFilePath, false)
{
}

TextRead::TextRead(const QString& strFontLibFilePath, bool bLocked)
    : m_pcApi(new tesseract::TessBaseAPI())
{
    m_pcApi->SetPageSegMode(tesseract::PSM_AUTO);
    if (QFile::exists(strFontLibFilePath))
        m_bReady = initFrom(strFontLibFilePath);
    recordFontLib(strFontLibFilePath, bLocked);
}

TextRead::~TextRead()
{
    m_pcApi->End();
    delete m_pcApi;
}

TextRead* TextRead::newInstance(const QString& strFontLibFilePath)
{
    return new TextRead(strFontLibFilePath);
}

void TextRead::deleteInstance(TextRead* pcTextRead)
{
    delete pcTextRead;
}

QString TextRead::dataPathOf(const QString& strFontLibFilePath)
{
    QString strPath = QFileInfo(strFontLibFilePath).path();
    strPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!strPath.endsWith(QLatin1Char('/')))
        strPath += QLatin1Char('/');
    return strPath;
}

QString TextRead::languageOf(const QString& strFontLibFilePath)
{
    return QFileInfo(strFontLibFilePath).completeBaseName();
}

// Init resets the page segmentation mode: it is set again afterwards.
bool TextRead::initFrom(const QString& strFontLibFilePath)
{
    const QByteArray baDataPath = QFile::encodeName(dataPathOf(strFontLibFilePath));
    const QByteArray baLanguage = QFile::encodeName(languageOf(strFontLibFilePath));
    const int nRet = m_pcApi->Init(baDataPath.constData(), baLanguage.constData(), tesseract::OEM_DEFAULT, nullptr, 0,
                                   nullptr, nullptr, false);
    m_pcApi->SetPageSegMode(tesseract::PSM_AUTO);
    // The step gives every picture the lowest resolution the library trusts,
    // from which the library estimates one from the text size (and said so on
    // the error output at every picture, thousands of lines an hour on a
    // running task). Its messages go nowhere; its results are answers.
    m_pcApi->SetVariable("debug_file", "/dev/null");
    return nRet == 0;
}

void TextRead::changeFontLib(const QString& strFontLibFilePath)
{
    if (m_pcApi != nullptr && QFile::exists(strFontLibFilePath))
        m_bReady = initFrom(strFontLibFilePath);
    recordFontLib(strFontLibFilePath, false);
}

QString TextRead::recognize(const unsigned char* puchData, int nWidth, int nHeight, int nBytesPerLine)
{
    if (m_pcApi == nullptr || !m_bReady || puchData == nullptr || nWidth < 1 || nHeight < 1)
        return QString();
    m_pcApi->SetImage(puchData, nWidth, nHeight, 1, nBytesPerLine);
    m_pcApi->SetSourceResolution(s_nSourceDpi);
    recogniseOnTheCallingThread();
    std::unique_ptr<char[]> pText(m_pcApi->GetUTF8Text());
    m_pcApi->Clear();
    return pText != nullptr ? QString::fromUtf8(pText.get()) : QString();
}

void TextRead::recordFontLib(const QString& strFontLibFilePath, bool bLocked)
{
    if (bLocked)
    {
        s_strFontLibFilePath = strFontLibFilePath;
        return;
    }
    QMutexLocker cLock(&s_cMutex);
    s_strFontLibFilePath = strFontLibFilePath;
}

QString TextRead::lastFontLibFilePath()
{
    QMutexLocker cLock(&s_cMutex);
    return s_strFontLibFilePath;
}

TextRead* TextRead::getInstance(const QString& strFontLibFilePath)
{
    QMutexLocker cLock(&s_cMutex);
    if (s_pcThis != nullptr && s_strFontLibFilePath != strFontLibFilePath)
    {
        delete s_pcThis;
        s_pcThis = nullptr;
    }
    if (s_pcThis == nullptr)
        s_pcThis = new TextRead(strFontLibFilePath, true);
    return s_pcThis;
}

void TextRead::destroyInstance()
{
    QMutexLocker cLock(&s_cMutex);
    delete s_pcThis;
    s_pcThis = nullptr;
}
