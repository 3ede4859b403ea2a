#ifndef TASKITEM_H
#define TASKITEM_H

#include <QString>

// One step of a task. Plain value, copied member by member.
class TaskItem
{
public:
    // Run limit marking an end-of-task step: runs once when the task ends.
    static constexpr int END_OF_TASK = 999999999;

    // Negative: every cycle; N >= 0: while m_nExeTimes < N; END_OF_TASK: at the end only.
    int m_nMaxExeTimes = -1;
    // Runs since the count was last reset.
    int m_nExeTimes = 0;
    QString m_strArithmID;
    QString m_strOptionStr;
    QString m_strClassName;
    QString m_strArithmName;
    QString m_strDescribe;
};

#endif
