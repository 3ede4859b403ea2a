#ifndef TASKINFO_H
#define TASKINFO_H

#include <pthread.h>

#include <atomic>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QString>

#include "datasource.h"
#include "taskitem.h"

class QAction;
class QMenu;
class QTableWidgetItem;
class StepDataHub;
class TaskMgr;

// Host callback for error and print messages.
typedef void (*FnHaveMessage)(QString);

// One task: its steps, its own store, its data source, its thread binding and
// its view. A started task runs its cycles in a detached worker thread; its
// end report comes back to the owner thread through threadFinished.
class TaskInfo : public QObject
{
    Q_OBJECT

public:
    TaskInfo(QString strName, FnHaveMessage fnHaveErrorMessage);
    ~TaskInfo() override;

    QString getName();
    // The steps in execution order; valid while the task lives and its list is not edited.
    const QList<TaskItem>* getTaskItem();
    bool IsRunning();

    // Designer widgets; the task does not own them. Null ones are skipped.
    void addRunTaskButton(QObject* pcRunTask);
    void addViewSelectCombo(QObject* pcViewSelect);
    void addThreadSelectCombo(QObject* pcThreadSelect);
    void addSelectDataSourceButton(QObject* pcDataSource);
    void addTaskFlowListWidget(QObject* pcTaskFlow);

    // Starts the worker thread; returns at once.
    void startTask();
    // Asks the worker to end and returns when it has left the task.
    void stopTask();
    // One run and the end-of-task steps on the caller's thread.
    void runTaskOnce();

    // Connects the attached widgets to the task; disconnectEvents undoes it.
    void connectEvents();
    void disconnectEvents();
    // Fills the attached step table with one row per step.
    void showStepRows();

#ifndef LUMO_DESIGNER_BUILD
    // Embedding interface only (defined beside it). Configures step
    // nArithmPos on the caller's thread after running the steps before it;
    // problems go to the error callback. Always returns the empty text.
    QString showConfigWindow(int nArithmPos);
    // The data-source dialog; a confirmed choice replaces the data source.
    void selectDataSource();
#endif

    // True when the text holds a tag of the project file (any letter case):
    // stored in a task it would restructure the project when read back.
    static bool holdsProjectTag(const QString& strText);

    // The task's lines in the project text, and reading them back.
    QString toString();
    void fromString(QString strText);

signals:
    // Sent by the worker as it ends; nRunNo tells which start the report belongs to.
    void threadFinished(QString strMsg, bool bOK, uint nRunNo);

public slots:
    void RunClicked();
    void threadFinishedArrived(QString strMsg, bool bOK, uint nRunNo);
    void showContextmenu(QPoint cPos);
    void addArithm(QAction* pcAction);
    void delArithm();
    void modifyOption();
    void runHere();
    void TaskFlowTblCellChanged(int nRow, int nColumn);
    void TableItemClicked(QTableWidgetItem* pcItem);
    void ViewSelected(int nIndex);
    void ThreadSelected(int nIndex);
    void DataSourceClicked();

private:
    void insertArithm(int nPos, QAction* pcAction);
    // Adds the menu entry's step at nPos (-1: at the end) after its dialog.
    void addStepAt(int nPos, QAction* pcAction);
    // Row of the selected step; -1 (after the warning strNone) when none.
    int selectedRow(const QString& strNone);
    void prepareForRemoveArithm(TaskItem cItem);
    // Cleans the store and runs what lies in front of step nPos (-1: all).
    void fillStoreFor(int nPos);
    // Opens a step's dialog; the empty text on cancel or a refused answer.
    QString askStepConfig(const TaskItem& cItem);
    void insertTableRow(int nRow, const TaskItem& cItem);
    void runDataSourceDialog();
    void warn(const QString& strText);
    bool runOnce(QString& strMsg, bool bInitExeTimes, int nPos, int nTimeOut);
    bool runEndSteps(QString& strMsg, bool bWorkerForm);
    bool finishRun(bool bResult, bool bInitExeTimes);
    void initTaskItemExeTimes();
    void setMssageCallBack(FnHaveMessage fnHaveErrorMessage);
    void setPrintCallBack(FnHaveMessage fnHavePrintMessage);
    static void* threadTaskFunc(void* pvTask);
    // Starts the data source, if any; false with its error when it failed.
    bool startDataSource(QString& strMsg);

    // Waits until no worker uses the task any more; a running one is asked to end.
    void waitForWorker();
    void showRunState(bool bRunning);
    void appendTableRow(const TaskItem& cItem);
    void writeStepTime(int nRow, qint64 nMs);
    void printMessage(const QString& strText);

    QString m_strName;
    QObject* m_pcRunTask;
    QObject* m_pcViewSelect;
    QObject* m_pcThreadSelect;
    QObject* m_pcDataSource;
    QObject* m_pcTaskFlow;
    QList<TaskItem> m_lstArithm;
    StepDataHub* m_pcRAZ;
    DataSource::DataSourceInstance* m_pcDS;
    QString m_strDataSourceConfigString;
    int m_nWhichKernel;
    int m_nWhichView;
    std::atomic<bool> m_bRunning;
    std::atomic<bool> m_bExit;
    std::atomic<bool> m_bExited;
    FnHaveMessage m_fnHaveErrorMessage;
    FnHaveMessage m_fnHavePrintMessage;
    pthread_t m_hThread;
    // Number of the latest start; a report of an earlier start resets nothing.
    uint m_nRunNo;
    QMenu* m_pcMenu;
    QMap<QAction*, TaskItem> m_mapArithm;
    QTableWidgetItem* m_pcLastSelectedItem;

    friend class TaskMgr;
    friend class TaskInfoTestAccess;
};

#endif
