#ifndef DLGDRIVER_H
#define DLGDRIVER_H

// Drives a step dialog in a test as a user would: widgets found by object
// name (a missing one fails the test), text typed into line edits, buttons
// clicked with the mouse.
//
// DlgWidgets works on any widget tree; DlgDriver<Dlg> also builds the dialog
// with a config string over a store and shows it (the previous one goes
// first).

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QString>
#include <QTest>
#include <QWidget>

#include "ConfigWindowRun.h"
#include "DlgMouse.h"

class StepDataHub;

class DlgWidgets
{
public:
    explicit DlgWidgets(QWidget* pcRoot = nullptr) : m_pcRoot(pcRoot)
    {
    }
    void setRoot(QWidget* pcRoot)
    {
        m_pcRoot = pcRoot;
    }

    template <class W = QLineEdit>
    W* find(const char* pchName) const
    {
        W* p = m_pcRoot != nullptr ? m_pcRoot->findChild<W*>(QLatin1String(pchName)) : nullptr;
        EXPECT_NE(p, nullptr) << pchName;
        return p;
    }
    QString textOf(const char* pchName) const
    {
        QLineEdit* p = find(pchName);
        return p != nullptr ? p->text() : QString();
    }
    // Replaces the field's text by typing it.
    void type(const char* pchName, const QString& strText) const
    {
        QLineEdit* p = find(pchName);
        if (p == nullptr)
            return;
        p->clear();
        QTest::keyClicks(p, strText);
    }
    // Sets the field's text at once.
    void setText(const char* pchName, const QString& strText) const
    {
        QLineEdit* p = find(pchName);
        if (p != nullptr)
            p->setText(strText);
    }
    void click(const char* pchName) const
    {
        QAbstractButton* p = find<QAbstractButton>(pchName);
        if (p != nullptr)
            QTest::mouseClick(p, Qt::LeftButton);
    }

private:
    QWidget* m_pcRoot;
};

template <class Dlg>
class DlgDriver
{
public:
    // A new dialog (the previous one goes first), shown.
    Dlg* open(const QString& strConfig, StepDataHub* pcRAZ)
    {
        m_pDlg.reset();
        m_pDlg.reset(new Dlg(strConfig, pcRAZ, nullptr));
        m_pDlg->show();
        m_cWidgets.setRoot(m_pDlg.get());
        return m_pDlg.get();
    }
    void close()
    {
        m_cWidgets.setRoot(nullptr);
        m_pDlg.reset();
    }
    Dlg* dialog() const
    {
        return m_pDlg.get();
    }
    template <class W = QLineEdit>
    W* w(const char* pchName) const
    {
        return m_cWidgets.template find<W>(pchName);
    }
    QString text(const char* pchName) const
    {
        return m_cWidgets.textOf(pchName);
    }
    void setText(const char* pchName, const QString& strText) const
    {
        m_cWidgets.setText(pchName, strText);
    }
    void press(const char* pchName) const
    {
        m_cWidgets.click(pchName);
    }
    // "选择图像" on the row of the store id in the table of a tab (0 RGB, 1 Gray8).
    void useInput(int nTab, int nID) const
    {
        w<QTabWidget>("tabDataType")->setCurrentIndex(nTab);
        const QMap<int, int>& map = nTab == 0 ? m_pDlg->dibRowToID() : m_pDlg->gray8RowToID();
        w<QTableWidget>(nTab == 0 ? "tblRGB" : "tblGray8")->selectRow(map.key(nID, -1));
        press("btnUseSrc");
    }

private:
    std::unique_ptr<Dlg> m_pDlg;
    DlgWidgets m_cWidgets;
};

#endif
