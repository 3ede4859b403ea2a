#ifndef DLGDRIVER_H
#define DLGDRIVER_H

// Drives a step dialog in a test as a user would: the dialog is built with a
// config string over a store and shown; its widgets are found by object name
// (a missing one fails the test), fields are read and typed into, buttons
// pressed with the mouse.

#include <gtest/gtest.h>

#include <memory>

#include <QAbstractButton>
#include <QLineEdit>
#include <QString>
#include <QTest>

class StepDataHub;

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
        return m_pDlg.get();
    }
    void close()
    {
        m_pDlg.reset();
    }
    Dlg* dialog() const
    {
        return m_pDlg.get();
    }
    template <class W = QLineEdit>
    W* w(const char* pchName) const
    {
        W* p = m_pDlg->template findChild<W*>(pchName);
        EXPECT_NE(p, nullptr) << pchName;
        return p;
    }
    QString text(const char* pchName) const
    {
        return w(pchName)->text();
    }
    void setText(const char* pchName, const QString& strText) const
    {
        w(pchName)->setText(strText);
    }
    void press(const char* pchName) const
    {
        QTest::mouseClick(w<QAbstractButton>(pchName), Qt::LeftButton);
    }

private:
    std::unique_ptr<Dlg> m_pDlg;
};

#endif
