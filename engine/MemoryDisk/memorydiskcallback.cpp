/*
 * Implements the data source for memory disk N, once for each disk 0..5. RequestPicture takes the
 * oldest waiting picture of the chosen kind from disk N and files it under the caller's instance
 * id. It hands back any buffer that id still held. ReleasePicture and RemoveInstance return held
 * buffers to the disk. The per-N maps are guarded by s_cMutex, and every call into the disk is
 * made outside that lock, since a request can wait up to 1000 ms.
 */
#include "memorydiskcallback.h"

#include <cstring>

#include <QMutexLocker>

template <int N>
char MemoryDiskCallBack<N>::s_achBlank[1] = {'\0'};
template <int N>
QMap<int, MemoryDisk::DIB*> MemoryDiskCallBack<N>::s_mapDIB;
template <int N>
QMap<int, MemoryDisk::Gray8*> MemoryDiskCallBack<N>::s_mapGray8;
template <int N>
QMutex MemoryDiskCallBack<N>::s_cMutex;

template <int N>
unsigned char* MemoryDiskCallBack<N>::MemoryDiskRequestPicture(int nInstanceID, const char* szType, int* pnWidth,
                                                                int* pnHeight)
{
    if (szType == nullptr)
        return nullptr;
    MemoryDisk* pcDisk = MemoryDisk::getInstance(s_nPos);
    // This is a prefix comparison, so any type text beginning with RGB, such as RGB24, takes the
    // colour path.
    if (strncmp(szType, "RGB", 3) == 0)
    {
        // The wait for a picture holds no lock.
        MemoryDisk::DIB* pcBuff = pcDisk->requestDIB();
        if (pcBuff == nullptr)
            return nullptr;
        MemoryDisk::DIB* pcOld = nullptr;
        {
            QMutexLocker cLock(&s_cMutex);
            // The old entry is read and the new one stored under one lock, so the swap is atomic
            // for concurrent calls with the same id.
            pcOld = s_mapDIB.value(nInstanceID, nullptr);
            s_mapDIB.insert(nInstanceID, pcBuff);
        }
        // A buffer the instance never handed back goes back to the disk.
        if (pcOld != nullptr)
            pcDisk->releaseDIB(pcOld);
        if (pnWidth != nullptr)
            *pnWidth = pcBuff->getWidth();
        if (pnHeight != nullptr)
            *pnHeight = pcBuff->getHeight();
        // The bytes stay the caller's until the same id requests again, releases, or is removed.
        return pcBuff->getDIB();
    }
    if (strncmp(szType, "Gray8", 5) == 0)
    {
        MemoryDisk::Gray8* pcBuff = pcDisk->requestGray8();
        if (pcBuff == nullptr)
            return nullptr;
        MemoryDisk::Gray8* pcOld = nullptr;
        {
            QMutexLocker cLock(&s_cMutex);
            pcOld = s_mapGray8.value(nInstanceID, nullptr);
            s_mapGray8.insert(nInstanceID, pcBuff);
        }
        if (pcOld != nullptr)
            pcDisk->releaseGray8(pcOld);
        if (pnWidth != nullptr)
            *pnWidth = pcBuff->getWidth();
        if (pnHeight != nullptr)
            *pnHeight = pcBuff->getHeight();
        return pcBuff->getGray8();
    }
    // Unknown kinds return null without touching the disk.
    return nullptr;
}

template <int N>
void MemoryDiskCallBack<N>::MemoryDiskReleasePicture(int nInstanceID)
{
    MemoryDisk::DIB* pcDIB = nullptr;
    MemoryDisk::Gray8* pcGray8 = nullptr;
    {
        QMutexLocker cLock(&s_cMutex);
        auto itDIB = s_mapDIB.find(nInstanceID);
        if (itDIB != s_mapDIB.end())
        {
            pcDIB = itDIB.value();
            // The entry is emptied, not erased, so a second release for the same id finds null and
            // hands back nothing.
            itDIB.value() = nullptr;
        }
        auto itGray8 = s_mapGray8.find(nInstanceID);
        if (itGray8 != s_mapGray8.end())
        {
            pcGray8 = itGray8.value();
            itGray8.value() = nullptr;
        }
    }
    MemoryDisk* pcDisk = MemoryDisk::getInstance(s_nPos);
    if (pcDIB != nullptr)
        pcDisk->releaseDIB(pcDIB);
    if (pcGray8 != nullptr)
        pcDisk->releaseGray8(pcGray8);
}

template <int N>
char* MemoryDiskCallBack<N>::MemoryDiskShowConfigDlg(char* szConfigString, bool bCallInQT)
{
    Q_UNUSED(szConfigString);
    Q_UNUSED(bCallInQT);
    return s_achBlank;
}

template <int N>
void MemoryDiskCallBack<N>::MemoryDiskSetConfig(int nInstanceID, char* szConfigString)
{
    Q_UNUSED(nInstanceID);
    Q_UNUSED(szConfigString);
}

template <int N>
void MemoryDiskCallBack<N>::MemoryDiskStart(int nInstanceID)
{
    Q_UNUSED(nInstanceID);
}

template <int N>
void MemoryDiskCallBack<N>::MemoryDiskStop(int nInstanceID)
{
    Q_UNUSED(nInstanceID);
}

template <int N>
void MemoryDiskCallBack<N>::MemoryDiskRemoveInstance(int nInstanceID)
{
    // Hands back whatever the instance still holds, so no buffer is lost.
    MemoryDiskReleasePicture(nInstanceID);
    // The buffers are released first; then the entries are erased so the maps do not grow with
    // removed ids.
    QMutexLocker cLock(&s_cMutex);
    s_mapDIB.remove(nInstanceID);
    s_mapGray8.remove(nInstanceID);
}

template <int N>
char* MemoryDiskCallBack<N>::MemoryDiskGetLastError(int nInstanceID)
{
    Q_UNUSED(nInstanceID);
    return s_achBlank;
}

// There is one instantiation per disk, matching the extern declarations so the statics exist once.
template class MemoryDiskCallBack<0>;
template class MemoryDiskCallBack<1>;
template class MemoryDiskCallBack<2>;
template class MemoryDiskCallBack<3>;
template class MemoryDiskCallBack<4>;
template class MemoryDiskCallBack<5>;
