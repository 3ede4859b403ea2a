#ifndef STEPDIALOG_H
#define STEPDIALOG_H

#include <QApplication>
#include <QMap>
#include <QString>
#include <QTableWidget>
#include <QThread>

class StepDataHub;

// Runs a built-in step's configuration dialog Dlg(config, store, no parent)
// and returns its config string when exec() gave 1, else the empty text.
// Only on the application thread of a widget application, and one at a
// time per step (bOpen is the step's own flag).
template <class Dlg> QString runStepDialog(bool& bOpen, const char* szConfigStr, StepDataHub* pcRAZ)
{
    QApplication* pcApp = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (pcApp == nullptr || QThread::currentThread() != pcApp->thread() || bOpen)
        return QString();
    bOpen = true;
    QString strResult;
    {
        Dlg cDlg(QString::fromUtf8(szConfigStr != nullptr ? szConfigStr : ""), pcRAZ, nullptr);
        if (cDlg.exec() == 1)
            strResult = cDlg.getConfigString();
    }
    bOpen = false;
    return strResult;
}

// Lists the values of one kind in a dialog's table, in ascending id order:
// name and description, one row each; records row to id (and id to row).
// Whole rows, one at a time.
template <class T>
void fillParamTable(QTableWidget* pcTable, const QMap<int, T*>* pMap, QMap<int, int>& mapRowID,
                    QMap<int, int>* pmapIDRow = nullptr)
{
    if (pMap != nullptr)
    {
        int nRow = 0;
        for (auto it = pMap->constBegin(); it != pMap->constEnd(); ++it)
        {
            if (it.value() == nullptr)
                continue;
            pcTable->insertRow(nRow);
            pcTable->setItem(nRow, 0, new QTableWidgetItem(it.value()->getName()));
            pcTable->setItem(nRow, 1, new QTableWidgetItem(it.value()->getDescribe()));
            mapRowID.insert(nRow, it.key());
            if (pmapIDRow != nullptr)
                pmapIDRow->insert(it.key(), nRow);
            ++nRow;
        }
    }
    pcTable->resizeColumnToContents(0);
    pcTable->resizeColumnToContents(1);
    pcTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    pcTable->setSelectionMode(QAbstractItemView::SingleSelection);
}

#endif
