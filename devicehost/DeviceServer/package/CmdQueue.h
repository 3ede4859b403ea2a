#ifndef CMDQUEUE_H
#define CMDQUEUE_H

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

// The mailbox: texts that one remote party leaves for another under a
// number, fetched oldest first. Holds at most s_nMaxEntries texts and
// s_nMaxChars characters in all (a package may carry 100 MB).
class CmdQueue
{
public:
    struct QStringInfo
    {
        QString str;
        int timeout;        // ms; 0 or less: never expires
        qint64 stored_time; // ms on the monotonic clock when added (timeout > 0)
    };

    static constexpr int s_nMaxEntries = 1000;
    static constexpr qint64 s_nMaxChars = qint64(32) * 1024 * 1024;

    static CmdQueue* getInstance();

    // False when the mailbox is full, or the text would overfill it (after
    // dropping expired texts): the text is not stored.
    bool pushString(QString& strText, int nNumber, int nTimeoutMs);
    // The oldest text of the number that has not expired, removed; expired
    // texts of the number are dropped. Empty when there is none.
    QString popString(int nNumber);

    int getCount();
    void clear();

private:
    CmdQueue();
    static bool IsExpired(const QStringInfo& cInfo, qint64 nNow);
    void dropExpiredLocked(qint64 nNow);
    bool hasRoomLocked(const QString& strText) const;

    QMutex m_cMutexForMap;
    QMap<int, QList<QStringInfo>> m_mapList;
    int m_nCount;
    qint64 m_nChars;

    static QMutex s_cMutex;
    static CmdQueue* s_pcThis;
};

#endif
