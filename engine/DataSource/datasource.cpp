/*
 * Keeps a registry of picture-source kinds. These are the plug-in libraries in the program's
 * DataSource folder that export all nine required functions, plus six built-in memory disks. Each
 * kind is a DataSourceInfo of function pointers, keyed by name. An instance copies those pointers
 * and gets a process-wide ID that is passed to every plug-in call. Instances are made from a
 * tagged config string or through a dialog. execute requests a picture of the instance's type,
 * copies it into the StepDataHub output of its ID, and releases the plug-in's buffer whenever the
 * request was made.
 */
#include "datasource.h"

#include <QApplication>
#include <QThread>

#include "dlgdatasource.h"

#include <climits>
#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutexLocker>

#include "ProgramDir.h"
#include "StepDataHub.h"
#include "globalfunction.h"
#include "memorydiskcallback.h"

// IDs start at 1, grow with each instance of any kind and are never reused.
std::atomic<int> DataSource::BaseID(1);
std::atomic<DataSource*> DataSource::s_pcThis(nullptr);
QMutex DataSource::s_cMutexForThis;

namespace
{
// Bytes of a picture from a kind, or -1 when its sizes are unusable.
qint64 pictureBytes(bool bColour, int nWidth, int nHeight)
{
    // Zero or negative sizes give -1, so execute copies nothing.
    if (nWidth < 1 || nHeight < 1)
        return -1;
    // Colour rows are 3 bytes a pixel rounded up to 4, e.g. width 5 gives (15 + 3) & ~3 = 16
    // bytes; gray rows are not padded, so width 5 gives 5 bytes.
    const qint64 nRow = bColour ? ((static_cast<qint64>(nWidth) * 3 + 3) & ~qint64(3)) : nWidth;
    const qint64 nBytes = nRow * nHeight;
    // Example: colour 30000 x 30000 gives 90000 x 30000 = 2.7e9 bytes, above INT_MAX, so -1.
    return nBytes > INT_MAX ? -1 : nBytes;
}

template <class T>
DataSource::DataSourceInfo* memoryDiskInfo()
{
    // The kind is built from the static functions of the callback class T.
    return new DataSource::DataSourceInfo(&T::MemoryDiskRequestPicture, &T::MemoryDiskReleasePicture,
                                          &T::MemoryDiskShowConfigDlg, &T::MemoryDiskSetConfig,
                                          &T::MemoryDiskStart, &T::MemoryDiskStop,
                                          &T::MemoryDiskRemoveInstance, &T::MemoryDiskGetLastError);
}
} // namespace

// ---------------------------------------------------------------- registry

DataSource* DataSource::getInstance()
{
    // Double-checked creation: the acquire load sees a fully built object, and the second check
    // under the mutex keeps two threads from both creating one.
    DataSource* pcThis = s_pcThis.load(std::memory_order_acquire);
    if (pcThis != nullptr)
        return pcThis;
    QMutexLocker cLock(&s_cMutexForThis);
    pcThis = s_pcThis.load(std::memory_order_relaxed);
    if (pcThis == nullptr)
    {
        pcThis = new DataSource();
        s_pcThis.store(pcThis, std::memory_order_release);
    }
    return pcThis;
}

DataSource::DataSource()
{
    initDataSources();
}

DataSource::~DataSource()
{
    // Never destroyed while the process runs: kinds and libraries stay.
}

void DataSource::initDataSources()
{
    // Files are taken in name order ignoring case, so when two libraries report the same kind
    // name, the later file replaces the earlier one.
    const QDir cDir(programDir() + "/DataSource/");
    const QFileInfoList lstFiles =
        cDir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& cFile : lstFiles)
    {
        // Only files ending in ".so", in any letter case, are tried.
        if (!cFile.fileName().endsWith(QLatin1String(".so"), Qt::CaseInsensitive))
            continue;
        QLibrary* pcLib = new QLibrary(cFile.absoluteFilePath());
        // A library that fails to load is skipped without a message.
        if (!pcLib->load())
        {
            delete pcLib;
            continue;
        }
        fnGetDataSourceName fnName = reinterpret_cast<fnGetDataSourceName>(pcLib->resolve("getDataSourceName"));
        fnRequestPicture fnRequest = reinterpret_cast<fnRequestPicture>(pcLib->resolve("requestPicture"));
        fnReleasePicture fnRelease = reinterpret_cast<fnReleasePicture>(pcLib->resolve("releasePicture"));
        fnShowConfigDlg fnShowDlg = reinterpret_cast<fnShowConfigDlg>(pcLib->resolve("showConfigDlg"));
        fnSetConfig fnSetCfg = reinterpret_cast<fnSetConfig>(pcLib->resolve("setConfig"));
        fnStart fnStartSource = reinterpret_cast<fnStart>(pcLib->resolve("start"));
        fnStop fnStopSource = reinterpret_cast<fnStop>(pcLib->resolve("stop"));
        fnRemoveInstance fnRemove = reinterpret_cast<fnRemoveInstance>(pcLib->resolve("removeInstance"));
        fnGetLastError fnLastError = reinterpret_cast<fnGetLastError>(pcLib->resolve("getLastError"));
        if (fnName == nullptr || fnRequest == nullptr || fnRelease == nullptr || fnShowDlg == nullptr ||
            fnSetCfg == nullptr || fnStartSource == nullptr || fnStopSource == nullptr || fnRemove == nullptr ||
            fnLastError == nullptr)
        {
            // Not registered; deleting the loader leaves the library loaded.
            delete pcLib;
            continue;
        }
        const char* szName = fnName();
        // The kind name is read as local 8-bit text, and a null name registers under an empty key.
        const QString strName = QString::fromLocal8Bit(szName != nullptr ? szName : "");
        DataSourceInfo* pcInfo = new DataSourceInfo(fnRequest, fnRelease, fnShowDlg, fnSetCfg, fnStartSource,
                                                    fnStopSource, fnRemove, fnLastError);
        // An earlier kind of the same name is deleted and replaced; its library stays loaded in
        // m_lstArithmLib.
        delete m_mapDataSourceInfo.value(strName, nullptr);
        m_mapDataSourceInfo.insert(strName, pcInfo);
        m_lstArithmLib.append(pcLib);
    }

    // The built-in kinds come last, so their names always mean the disks.
    DataSourceInfo* apcDisk[6] = {
        memoryDiskInfo<MemoryDiskCallBack0>(), memoryDiskInfo<MemoryDiskCallBack1>(),
        memoryDiskInfo<MemoryDiskCallBack2>(), memoryDiskInfo<MemoryDiskCallBack3>(),
        memoryDiskInfo<MemoryDiskCallBack4>(), memoryDiskInfo<MemoryDiskCallBack5>()};
    // The built-in names "Memory Disk 0" to "Memory Disk 5" replace any plug-in kind of the same
    // name.
    for (int i = 0; i < 6; ++i)
    {
        const QString strName = QString("Memory Disk %1").arg(i);
        delete m_mapDataSourceInfo.value(strName, nullptr);
        m_mapDataSourceInfo.insert(strName, apcDisk[i]);
    }
}

QMap<QString, DataSource::DataSourceInfo*>* DataSource::getDataSourceInfoMap()
{
    return &m_mapDataSourceInfo;
}

DataSource::DataSourceInstance* DataSource::createDataSourceFromConfigString(StepDataHub* pcRAZ,
                                                                             QString strConfigStr)
{
    const QString strDSName = GlobalFunction::getBody(strConfigStr, "<DSName>", "</DSName>");
    const QString strName = GlobalFunction::getBody(strConfigStr, "<OutputName>", "</OutputName>");
    const QString strDescribe = GlobalFunction::getBody(strConfigStr, "<OutputDescribe>", "</OutputDescribe>");
    const QString strType = GlobalFunction::getBody(strConfigStr, "<OutputType>", "</OutputType>");
    const QString strID = GlobalFunction::getBody(strConfigStr, "<OutputID>", "</OutputID>");
    const QString strConfig = GlobalFunction::getBody(strConfigStr, "<Config>", "</Config>");

    // An unknown kind name gives no instance.
    DataSourceInfo* pcInfo = m_mapDataSourceInfo.value(strDSName, nullptr);
    if (pcInfo == nullptr)
        return nullptr;
    DataSourceInstance* pcInstance = pcInfo->newInstance(strConfig, pcRAZ);
    // The name and description are set even when the ID below is unusable.
    pcInstance->setNameAndDescribe(strName, strDescribe);

    bool bOK = false;
    const int nID = strID.toInt(&bOK, 10);
    // An ID that is not a number or is at most 0 (e.g. "<OutputID>0</OutputID>") leaves the
    // instance without an ID or type, so execute returns false for it.
    if (bOK && nID > 0)
    {
        pcInstance->setDataID(nID);
        pcInstance->setDataType(strType);
        if (pcRAZ != nullptr)
        {
            // The output exists in the store before the first picture.
            ArithmParam* pcParam = nullptr;
            // Only these three types create an output; any other type is recorded but creates
            // none.
            if (strType == QLatin1String("RGB"))
                pcParam = pcRAZ->getParamDIB(nID);
            else if (strType == QLatin1String("Gray8"))
                pcParam = pcRAZ->getParamGray8(nID);
            else if (strType == QLatin1String("Gray16"))
                pcParam = pcRAZ->getParamGray16(nID);
            if (pcParam != nullptr)
            {
                pcParam->setName(strName);
                pcParam->setDescribe(strDescribe);
            }
        }
    }
    return pcInstance;
}

DataSource::DataSourceInstance* DataSource::newDataSource(StepDataHub* pcRAZ, QString& strConfigStr)
{
    // The dialog needs a widget application and its thread; a second one
    // while one is open is refused.
    static bool s_bDialogOpen = false;
    // The cast gives null when the application is not a widget application or none exists.
    QApplication* pcApp = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The static flag is only touched on the application's thread, which this check enforces.
    if (pcRAZ == nullptr || pcApp == nullptr || QThread::currentThread() != pcApp->thread() || s_bDialogOpen)
        return nullptr;
    s_bDialogOpen = true;
    DataSourceInstance* pcInstance = nullptr;
    {
        DlgDataSource cDlg(&m_mapDataSourceInfo, pcRAZ, strConfigStr, nullptr);
        if (cDlg.exec() == QDialog::Accepted)
        {
            pcInstance = cDlg.getDataSourceInstance();
            // The caller's config string changes only when the dialog produced an instance; a
            // cancel leaves it as it was.
            if (pcInstance != nullptr)
                strConfigStr = cDlg.getConfigString();
        }
    }
    s_bDialogOpen = false;
    return pcInstance;
}

// ---------------------------------------------------------------- kind

DataSource::DataSourceInfo::DataSourceInfo(fnRequestPicture fnRequest, fnReleasePicture fnRelease,
                                           fnShowConfigDlg fnShowDlg, fnSetConfig fnSetCfg, fnStart fnStartSource,
                                           fnStop fnStopSource, fnRemoveInstance fnRemove,
                                           fnGetLastError fnLastError)
    : m_fnRequestPicture(fnRequest), m_fnReleasePicture(fnRelease), m_fnShowConfigDlg(fnShowDlg),
      m_fnSetConfig(fnSetCfg), m_fnStart(fnStartSource), m_fnStop(fnStopSource), m_fnRemoveInstance(fnRemove),
      m_fnGetLastError(fnLastError)
{
}

DataSource::DataSourceInstance* DataSource::DataSourceInfo::newInstance(QString strConfigStr, StepDataHub* pcRAZ)
{
    // The instance copies the function pointers, so it does not refer back to this kind after
    // creation.
    DataSourceInstance* pcInstance = new DataSourceInstance(*this, pcRAZ);
    // The config reaches the plug-in at once through setConfigString.
    pcInstance->setConfigString(strConfigStr);
    return pcInstance;
}

QString DataSource::DataSourceInfo::showConfigWindow(QString strConfigString)
{
    if (m_fnShowConfigDlg == nullptr)
        return QString();
    QByteArray baConfig = strConfigString.toUtf8();
    const char* szResult = m_fnShowConfigDlg(baConfig.data(), true);
    // A null answer from the plug-in gives an empty text.
    return QString::fromUtf8(szResult != nullptr ? szResult : "");
}

// ---------------------------------------------------------------- instance

DataSource::DataSourceInstance::DataSourceInstance(const DataSourceInfo& cInfo, StepDataHub* pcRAZ)
    : m_nInstanceID(BaseID.fetch_add(1)), m_fnRequestPicture(cInfo.m_fnRequestPicture),
      m_fnReleasePicture(cInfo.m_fnReleasePicture), m_fnShowConfigDlg(cInfo.m_fnShowConfigDlg),
      m_fnSetConfig(cInfo.m_fnSetConfig), m_fnStart(cInfo.m_fnStart), m_fnStop(cInfo.m_fnStop),
      m_fnRemoveInstance(cInfo.m_fnRemoveInstance), m_fnGetLastError(cInfo.m_fnGetLastError), m_pcRAZ(pcRAZ),
      m_nDataID(0)
{
}

DataSource::DataSourceInstance::~DataSourceInstance()
{
    // Tells the plug-in to drop whatever it keeps for this instance ID.
    if (m_fnRemoveInstance != nullptr)
        m_fnRemoveInstance(m_nInstanceID);
}

void DataSource::DataSourceInstance::setNameAndDescribe(QString strName, QString strDescribe)
{
    m_strName = strName;
    m_strDescribe = strDescribe;
}

void DataSource::DataSourceInstance::setDataType(QString strType)
{
    m_strDataType = strType;
}

QString DataSource::DataSourceInstance::getDataType()
{
    return m_strDataType;
}

void DataSource::DataSourceInstance::setDataID(int nID)
{
    m_nDataID = nID;
}

int DataSource::DataSourceInstance::getDataID()
{
    return m_nDataID;
}

void DataSource::DataSourceInstance::setStepDataHub(StepDataHub* pcRAZ)
{
    m_pcRAZ = pcRAZ;
}

QString DataSource::DataSourceInstance::getConfigString()
{
    return m_strConfigStr;
}

int DataSource::DataSourceInstance::getInstanceID()
{
    return m_nInstanceID;
}

void DataSource::DataSourceInstance::setConfigString(QString strConfigStr)
{
    m_strConfigStr = strConfigStr;
    // The string is stored even when the kind has no setter.
    if (m_fnSetConfig != nullptr)
    {
        // The byte array keeps the UTF-8 text alive for the duration of the call.
        QByteArray baConfig = strConfigStr.toUtf8();
        m_fnSetConfig(m_nInstanceID, baConfig.data());
    }
}

void DataSource::DataSourceInstance::showConfigWindow()
{
    if (m_fnShowConfigDlg == nullptr)
        return;
    QByteArray baConfig = m_strConfigStr.toUtf8();
    const char* szResult = m_fnShowConfigDlg(baConfig.data(), true);
    // The dialog's answer is stored and passed to the plug-in; a null answer is stored as an empty
    // config.
    setConfigString(QString::fromUtf8(szResult != nullptr ? szResult : ""));
}

void DataSource::DataSourceInstance::start()
{
    if (m_fnStart != nullptr)
        m_fnStart(m_nInstanceID);
}

void DataSource::DataSourceInstance::stop()
{
    if (m_fnStop != nullptr)
        m_fnStop(m_nInstanceID);
}

QString DataSource::DataSourceInstance::getLastError()
{
    if (m_fnGetLastError == nullptr)
        return QString();
    const char* szError = m_fnGetLastError(m_nInstanceID);
    return QString::fromUtf8(szError != nullptr ? szError : "");
}

bool DataSource::DataSourceInstance::execute()
{
    // Without an ID there is no output to fill, so nothing is requested.
    if (m_fnRequestPicture == nullptr || m_fnReleasePicture == nullptr || m_pcRAZ == nullptr || m_nDataID <= 0)
        return false;

    int nWidth = 0;
    int nHeight = 0;
    bool bCopied = false;
    if (m_strDataType == QLatin1String("RGB"))
    {
        // Name and description are written to the output on every run, so later changes reach the
        // store.
        ParamDIB* pcDIB = m_pcRAZ->getParamDIB(m_nDataID);
        pcDIB->setName(m_strName);
        pcDIB->setDescribe(m_strDescribe);
        // The returned bytes are read only until releasePicture below.
        const unsigned char* puchPicture = m_fnRequestPicture(m_nInstanceID, "RGB", &nWidth, &nHeight);
        const qint64 nBytes = pictureBytes(true, nWidth, nHeight);
        // A null picture or unusable size gives false, but the buffer is still released.
        if (puchPicture != nullptr && nBytes > 0)
        {
            // The output is resized only when the size changed.
            if (pcDIB->getWidth() != nWidth || pcDIB->getHeight() != nHeight)
                pcDIB->resize(nWidth, nHeight);
            // Example: 640 x 480 colour copies 1920 x 480 = 921600 bytes.
            memcpy(pcDIB->getDIB(), puchPicture, static_cast<size_t>(nBytes));
            bCopied = true;
        }
        // Every request is paired with a release, whether or not anything was copied.
        m_fnReleasePicture(m_nInstanceID);
        return bCopied;
    }
    if (m_strDataType == QLatin1String("Gray8"))
    {
        ParamGray8* pcGray8 = m_pcRAZ->getParamGray8(m_nDataID);
        pcGray8->setName(m_strName);
        pcGray8->setDescribe(m_strDescribe);
        const unsigned char* puchPicture = m_fnRequestPicture(m_nInstanceID, "Gray8", &nWidth, &nHeight);
        const qint64 nBytes = pictureBytes(false, nWidth, nHeight);
        if (puchPicture != nullptr && nBytes > 0)
        {
            if (pcGray8->getWidth() != nWidth || pcGray8->getHeight() != nHeight)
                pcGray8->resize(nWidth, nHeight);
            memcpy(pcGray8->getGray8(), puchPicture, static_cast<size_t>(nBytes));
            bCopied = true;
        }
        m_fnReleasePicture(m_nInstanceID);
        return bCopied;
    }
    // Any other type, including Gray16, is never requested and gives false.
    return false;
}
