#ifndef DATASOURCE_H
#define DATASOURCE_H

#include <atomic>

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

class QLibrary;
class StepDataHub;

// Entry points of a data-source plug-in, found by name.
typedef char* (*fnGetDataSourceName)();
typedef unsigned char* (*fnRequestPicture)(int nInstanceID, const char* szType, int* pnWidth, int* pnHeight);
typedef void (*fnReleasePicture)(int nInstanceID);
typedef char* (*fnShowConfigDlg)(char* szConfigString, bool bCallInQT);
typedef void (*fnSetConfig)(int nInstanceID, char* szConfigString);
typedef void (*fnStart)(int nInstanceID);
typedef void (*fnStop)(int nInstanceID);
typedef void (*fnRemoveInstance)(int nInstanceID);
typedef char* (*fnGetLastError)(int nInstanceID);

// Registry of the kinds of data source: the plug-ins found in the folder
// DataSource beside the program, then the six memory-disk sources.
class __attribute__((visibility("default"))) DataSource
{
public:
    typedef ::fnGetDataSourceName fnGetDataSourceName;
    typedef ::fnRequestPicture fnRequestPicture;
    typedef ::fnReleasePicture fnReleasePicture;
    typedef ::fnShowConfigDlg fnShowConfigDlg;
    typedef ::fnSetConfig fnSetConfig;
    typedef ::fnStart fnStart;
    typedef ::fnStop fnStop;
    typedef ::fnRemoveInstance fnRemoveInstance;
    typedef ::fnGetLastError fnGetLastError;

    class DataSourceInstance;

    // One kind of data source (the name is the key of the registry's map).
    class __attribute__((visibility("default"))) DataSourceInfo
    {
    public:
        DataSourceInfo(fnRequestPicture fnRequest, fnReleasePicture fnRelease, fnShowConfigDlg fnShowDlg,
                       fnSetConfig fnSetCfg, fnStart fnStartSource, fnStop fnStopSource,
                       fnRemoveInstance fnRemove, fnGetLastError fnLastError);

        // A new instance with the next instance id; the kind gets setConfig first.
        DataSourceInstance* newInstance(QString strConfigStr, StepDataHub* pcRAZ);
        // The kind's own dialog; returns the new text (empty when cancelled).
        QString showConfigWindow(QString strConfigString);

        fnRequestPicture m_fnRequestPicture;
        fnReleasePicture m_fnReleasePicture;
        fnShowConfigDlg m_fnShowConfigDlg;
        fnSetConfig m_fnSetConfig;
        fnStart m_fnStart;
        fnStop m_fnStop;
        fnRemoveInstance m_fnRemoveInstance;
        fnGetLastError m_fnGetLastError;
    };

    // The data source of one task, owned by the task.
    class __attribute__((visibility("default"))) DataSourceInstance
    {
    public:
        ~DataSourceInstance();

        void setNameAndDescribe(QString strName, QString strDescribe);
        void setDataType(QString strType);
        QString getDataType();
        void setDataID(int nID);
        int getDataID();
        void setStepDataHub(StepDataHub* pcRAZ);
        QString getConfigString();
        int getInstanceID();

        // Stores the kind's configuration text and hands it to the kind.
        void setConfigString(QString strConfigStr);
        // The kind's dialog on the stored text; its result becomes the text.
        void showConfigWindow();
        void start();
        void stop();
        QString getLastError();
        // Copies one picture of the kind into the store; true when one came.
        bool execute();

    private:
        DataSourceInstance(const DataSourceInfo& cInfo, StepDataHub* pcRAZ);
        DataSourceInstance(const DataSourceInstance&) = delete;
        DataSourceInstance& operator=(const DataSourceInstance&) = delete;

        int m_nInstanceID;
        QString m_strName;
        QString m_strDescribe;
        fnRequestPicture m_fnRequestPicture;
        fnReleasePicture m_fnReleasePicture;
        fnShowConfigDlg m_fnShowConfigDlg;
        fnSetConfig m_fnSetConfig;
        fnStart m_fnStart;
        fnStop m_fnStop;
        fnRemoveInstance m_fnRemoveInstance;
        fnGetLastError m_fnGetLastError;
        StepDataHub* m_pcRAZ;
        QString m_strConfigStr;
        QString m_strDataType;
        int m_nDataID;

        friend class DataSourceInfo;
    };

    static DataSource* getInstance();

    // The instance a data-source config string describes; null when no kind
    // has its name.
    DataSourceInstance* createDataSourceFromConfigString(StepDataHub* pcRAZ, QString strConfigStr);
    // The data-source dialog; on confirmation strConfigStr takes the new
    // config string and the new instance is returned (the caller owns it).
    DataSourceInstance* newDataSource(StepDataHub* pcRAZ, QString& strConfigStr);

    // The kinds by name (read only after creation).
    QMap<QString, DataSourceInfo*>* getDataSourceInfoMap();

    // Next instance id; ids count from 1 and are never reused.
    static std::atomic<int> BaseID;

private:
    DataSource();
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    void initDataSources();

    QMap<QString, DataSourceInfo*> m_mapDataSourceInfo;
    QList<QLibrary*> m_lstArithmLib;

    static std::atomic<DataSource*> s_pcThis;
    static QMutex s_cMutexForThis;
};

#endif
