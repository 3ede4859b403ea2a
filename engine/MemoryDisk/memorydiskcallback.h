#ifndef MEMORYDISKCALLBACK_H
#define MEMORYDISKCALLBACK_H

#include <QMap>
#include <QMutex>

#include "memorydisk.h"

// The data source "Memory Disk N": hands out the oldest picture waiting on
// memory disk N. Same entry points as a data-source plug-in except the name.
template <int N>
class __attribute__((visibility("default"))) MemoryDiskCallBack
{
public:
    static unsigned char* MemoryDiskRequestPicture(int nInstanceID, const char* szType, int* pnWidth, int* pnHeight);
    static void MemoryDiskReleasePicture(int nInstanceID);
    static char* MemoryDiskShowConfigDlg(char* szConfigString, bool bCallInQT);
    static void MemoryDiskSetConfig(int nInstanceID, char* szConfigString);
    static void MemoryDiskStart(int nInstanceID);
    static void MemoryDiskStop(int nInstanceID);
    static void MemoryDiskRemoveInstance(int nInstanceID);
    static char* MemoryDiskGetLastError(int nInstanceID);

    static const int s_nPos = N;
    static char s_achBlank[1];
    // Per instance id, the buffer it holds (null when none); guarded by s_cMutex.
    static QMap<int, MemoryDisk::DIB*> s_mapDIB;
    static QMap<int, MemoryDisk::Gray8*> s_mapGray8;
    static QMutex s_cMutex;
};

extern template class MemoryDiskCallBack<0>;
extern template class MemoryDiskCallBack<1>;
extern template class MemoryDiskCallBack<2>;
extern template class MemoryDiskCallBack<3>;
extern template class MemoryDiskCallBack<4>;
extern template class MemoryDiskCallBack<5>;

typedef MemoryDiskCallBack<0> MemoryDiskCallBack0;
typedef MemoryDiskCallBack<1> MemoryDiskCallBack1;
typedef MemoryDiskCallBack<2> MemoryDiskCallBack2;
typedef MemoryDiskCallBack<3> MemoryDiskCallBack3;
typedef MemoryDiskCallBack<4> MemoryDiskCallBack4;
typedef MemoryDiskCallBack<5> MemoryDiskCallBack5;

#endif
