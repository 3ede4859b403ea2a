#ifndef MEMORYDISK_H
#define MEMORYDISK_H

#include <QList>
#include <QMutex>
#include <QString>

class QSemaphore;
class StepDataHub;

// One of six process-wide hand-over points for pictures between tasks, with
// a colour (DIB) and a gray (Gray8) pool of six buffers each. The built-in
// step "Nivo_MemoryDisk" that fills the disks is made of the static members
// at the end.
class __attribute__((visibility("default"))) MemoryDisk
{
public:
    // One colour buffer, DIB layout (rows padded to 4 bytes).
    class __attribute__((visibility("default"))) DIB
    {
    public:
        DIB();
        ~DIB();
        unsigned char* getDIB();
        int getWidth();
        int getHeight();

        unsigned char* m_puchDIB;
        int m_nBuffLen;
        int m_nWidth;
        int m_nHeight;

    private:
        DIB(const DIB&) = delete;
        DIB& operator=(const DIB&) = delete;
    };

    // One gray buffer, Gray8 layout (rows packed).
    class __attribute__((visibility("default"))) Gray8
    {
    public:
        Gray8();
        ~Gray8();
        unsigned char* getGray8();
        int getWidth();
        int getHeight();

        unsigned char* m_puchGray8;
        int m_nBuffLen;
        int m_nWidth;
        int m_nHeight;

    private:
        Gray8(const Gray8&) = delete;
        Gray8& operator=(const Gray8&) = delete;
    };

    MemoryDisk();
    ~MemoryDisk();

    // Disk nPos, clamped into 0..5.
    static MemoryDisk* getInstance(int nPos);

    int getDIBBuffNum();
    int getGray8BuffNum();
    int getDIBIdleNum();
    int getGray8IdleNum();
    int getDIBPreparedNum();
    int getGray8PreparedNum();
    int getDIBProcessingNum();
    int getGray8ProcessingNum();

    // Copy one picture in; false when no buffer became free within 1000 ms.
    bool addDIB(unsigned char* puchDIB, int nWidth, int nHeight);
    bool addGray8(unsigned char* puchGray8, int nWidth, int nHeight);
    // The oldest waiting picture, null when none came within 1000 ms; hand it
    // back exactly once with the matching release.
    DIB* requestDIB();
    Gray8* requestGray8();
    void releaseDIB(DIB* pcDIB);
    void releaseGray8(Gray8* pcGray8);

    // The built-in step.
    static const char* getID();
    static QString getName();
    static QString getClass();
    static char* showConfigWindow(char* szConfigStr, StepDataHub* pcRAZ, bool bCallInQT);
    static char* execute(char* szConfigStr, StepDataHub* pcRAZ);
    // Capacity of the calling thread's text buffer (1024 until a longer text).
    static int getTextBuffLen();

    static MemoryDisk s_acMemDisk[6];
    static const char* s_ID;

private:
    MemoryDisk(const MemoryDisk&) = delete;
    MemoryDisk& operator=(const MemoryDisk&) = delete;

    // Copies the text as UTF-8 into the calling thread's text buffer.
    static char* transConfigStr(QString& strConfigStr);

    int m_nDIBDestBuffNum;
    int m_nGray8DestBuffNum;
    int m_nDIBProcessingNum;
    int m_nGray8ProcessingNum;
    QSemaphore* m_pcDIBIdleSemaphore;
    QSemaphore* m_pcGray8IdleSemaphore;
    QSemaphore* m_pcDIBPreparedSemaphore;
    QSemaphore* m_pcGray8PreparedSemaphore;
    QMutex m_cMutexForDIBIdle;
    QMutex m_cMutexForDIBPrepared;
    QMutex m_cMutexForDIBProcessing;
    QMutex m_cMutexForGray8Idle;
    QMutex m_cMutexForGray8Prepared;
    QMutex m_cMutexForGray8Processing;
    QList<DIB*> m_lstDIBIdle;
    QList<Gray8*> m_lstGray8Idle;
    QList<DIB*> m_lstDIBPrepared;
    QList<Gray8*> m_lstGray8Prepared;
};

#endif
