/*
 * Helpers shared by the data-source tests. A Store is a smart pointer that returns its StepDataHub
 * through StepDataHub::deleteInstance instead of plain delete. dsConfig builds a data-source
 * config string, and elapsedMS is a millisecond stopwatch. drainDisks empties the memory disks.
 */
#ifndef SOURCETESTUTIL_H
#define SOURCETESTUTIL_H

#include <chrono>
#include <memory>

#include <QString>

#include "StepDataHub.h"
#include "datasource.h"
#include "memorydisk.h"

// A store that frees itself.
struct StoreDeleter
{
    void operator()(StepDataHub* pcRAZ) const
    {
        StepDataHub::deleteInstance(pcRAZ);
    }
};
// When a Store goes out of scope, unique_ptr calls StoreDeleter. Each hub from newInstance
// therefore goes back through deleteInstance.
typedef std::unique_ptr<StepDataHub, StoreDeleter> Store;

inline Store newStore()
{
    return Store(StepDataHub::newInstance());
}

typedef std::unique_ptr<DataSource::DataSourceInstance> SourcePtr;

// A data-source config string in the written order.
inline QString dsConfig(const QString& strDSName, const QString& strType, const QString& strID,
                        const QString& strConfig = QString(), const QString& strName = "Cam",
                        const QString& strDescribe = "Camera picture")
{
    // The tags always come in a fixed order: DSName, OutputName, OutputDescribe, OutputType,
    // OutputID, Config. For example, dsConfig("S", "RGB", "1") gives
    // "<DSName>S</DSName><OutputName>Cam</OutputName><OutputDescribe>Camera
    // picture</OutputDescribe><OutputType>RGB</OutputType><OutputID>1</OutputID><Config></Config>".
    return "<DSName>" + strDSName + "</DSName><OutputName>" + strName + "</OutputName><OutputDescribe>" +
           strDescribe + "</OutputDescribe><OutputType>" + strType + "</OutputType><OutputID>" + strID +
           "</OutputID><Config>" + strConfig + "</Config>";
}

inline long long elapsedMS(std::chrono::steady_clock::time_point tStart)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
}

// Hands back every picture waiting on the disks, so each test starts empty.
inline void drainDisks()
{
    // Drains disks 0 to 5. On each disk, every prepared DIB picture and then every prepared Gray8
    // picture is requested and released at once, until its prepared count reaches zero.
    for (int i = 0; i < 6; ++i)
    {
        MemoryDisk* pcDisk = MemoryDisk::getInstance(i);
        while (pcDisk->getDIBPreparedNum() > 0)
            pcDisk->releaseDIB(pcDisk->requestDIB());
        while (pcDisk->getGray8PreparedNum() > 0)
            pcDisk->releaseGray8(pcDisk->requestGray8());
    }
}

#endif
