#ifndef DLGDRIVER_H
#define DLGDRIVER_H

// Drives a dialog in a test as a user would: widgets found by object name
// (a missing one fails the test), text typed into line edits, buttons
// clicked with the mouse.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

class DlgDriver
{
public:
    explicit DlgDriver(QWidget* pcRoot = nullptr) : m_pcRoot(pcRoot)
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
    void click(const char* pchName) const
    {
        QAbstractButton* p = find<QAbstractButton>(pchName);
        if (p != nullptr)
            QTest::mouseClick(p, Qt::LeftButton);
    }

private:
    QWidget* m_pcRoot;
};

#endif
