#ifndef DESIGNERTESTUTIL_H
#define DESIGNERTESTUTIL_H

#include <functional>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include "StepDataHub.h"
#include "prompt.h"

// Readable texts in the test output.
inline void PrintTo(const QString& strText, std::ostream* pcOut)
{
    *pcOut << '"' << strText.toStdString() << '"';
}

// True when the application was asked to end (QCoreApplication::quit with no
// event loop running): from then on every event loop returns at once. The
// request is taken back, so later tests can run modal windows again.
inline bool takeQuitRequest()
{
    bool bRequested = false;
    {
        QEventLoop cLoop;
        QTimer::singleShot(0, &cLoop, &QEventLoop::quit);
        bRequested = cLoop.exec() == -1;
    }
    if (bRequested)
    {
        // The application's own loop starts afresh and clears the request.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    return bRequested;
}

// Answers the prompts: records every one as "title|text", answers questions
// and file dialogs from queues (No and the empty path when they run dry).
class PromptRecorder
{
public:
    PromptRecorder()
    {
        Prompt::setAnswerer([this](const Prompt::Request& cRequest) {
            Prompt::Answer cAnswer;
            m_lstSeen.append(cRequest.strTitle + QLatin1Char('|') + cRequest.strText);
            switch (cRequest.eKind)
            {
            case Prompt::Kind::Question:
                cAnswer.eButton = m_lstYes.isEmpty() || !m_lstYes.takeFirst() ? QMessageBox::No : QMessageBox::Yes;
                break;
            case Prompt::Kind::OpenFile:
            case Prompt::Kind::SaveFile:
            case Prompt::Kind::Directory:
                cAnswer.strPath = m_lstPaths.isEmpty() ? QString() : m_lstPaths.takeFirst();
                break;
            case Prompt::Kind::Colour:
                cAnswer.cColour = m_cColour;
                break;
            case Prompt::Kind::Message:
                break;
            }
            return cAnswer;
        });
    }
    ~PromptRecorder()
    {
        Prompt::setAnswerer(Prompt::Answerer());
    }

    QStringList m_lstSeen;
    QList<bool> m_lstYes;
    QStringList m_lstPaths;
    QColor m_cColour;
};

// Hands the next modal window (not yet handled) to the action, from a timer,
// so a test can drive a dialog that exec() is showing. With a class name only
// windows of that class are taken, so drivers of nested dialogs (or of a menu
// and the dialog its entry opens) can be alive at once.
class ModalDriver : public QObject
{
public:
    explicit ModalDriver(std::function<void(QWidget*)> fnAct, const char* pchClass = nullptr)
        : m_fnAct(std::move(fnAct)), m_pchClass(pchClass)
    {
        QObject::connect(&m_cTimer, &QTimer::timeout, this, [this]() { tick(); });
        m_cTimer.start(10);
    }
    int m_nHandled = 0;

private:
    void tick()
    {
        QWidget* pcModal = QApplication::activeModalWidget();
        if (pcModal == nullptr)
            pcModal = QApplication::activePopupWidget();
        if (pcModal == nullptr || pcModal->property("lumoHandled").toBool())
            return;
        if (m_pchClass != nullptr && !pcModal->inherits(m_pchClass))
            return;
        pcModal->setProperty("lumoHandled", true);
        ++m_nHandled;
        std::function<void(QWidget*)> fnAct = m_fnAct;
        QTimer::singleShot(0, pcModal, [fnAct, pcModal]() { fnAct(pcModal); });
    }

    QTimer m_cTimer;
    std::function<void(QWidget*)> m_fnAct;
    const char* m_pchClass;
};

// A left click on a row's first cell, as a user selects (or deselects) a step.
inline void pressRow(QTableWidget* pcTable, int nRow)
{
    const QRect rc = pcTable->visualItemRect(pcTable->item(nRow, 0));
    QTest::mousePress(pcTable->viewport(), Qt::LeftButton, Qt::NoModifier, rc.center());
    QTest::mouseRelease(pcTable->viewport(), Qt::LeftButton, Qt::NoModifier, rc.center());
}

// Opens a step table's context menu as a right click does and triggers the
// entry found by its path of texts (after the menu closed, so the dialog the
// entry opens can be driven too); an empty path closes the menu. False when
// the menu did not open.
inline bool pickFromMenu(QTableWidget* pcTable, const QStringList& lstPath)
{
    QAction* pcChosen = nullptr;
    bool bOpened = false;
    {
        ModalDriver cDriver(
            [&](QWidget* pcPopup) {
                QMenu* pcMenu = qobject_cast<QMenu*>(pcPopup);
                bOpened = pcMenu != nullptr;
                for (const QString& strText : lstPath)
                {
                    QAction* pcFound = nullptr;
                    if (pcMenu != nullptr)
                        for (QAction* pcAction : pcMenu->actions())
                            if (pcAction->text() == strText)
                                pcFound = pcAction;
                    EXPECT_NE(nullptr, pcFound) << strText.toStdString();
                    pcChosen = pcFound;
                    pcMenu = pcFound != nullptr ? pcFound->menu() : nullptr;
                }
                pcPopup->close();
                // The task keeps its menu for the next right click.
                pcPopup->setProperty("lumoHandled", false);
            },
            "QMenu");
        emit pcTable->customContextMenuRequested(QPoint(5, 5));
    }
    if (pcChosen != nullptr)
        pcChosen->trigger();
    return bOpened;
}

// A step or source dialog Dlg(config, store, parent) over a store of its own.
template <class Dlg> class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        delete m_pcDlg;
        StepDataHub::deleteInstance(m_pcRAZ);
    }
    // Opens the dialog (modeless) on the config string; an earlier one goes.
    void open(const QString& strConfig)
    {
        delete m_pcDlg;
        m_pcDlg = new Dlg(strConfig, m_pcRAZ, nullptr);
        m_pcDlg->show();
    }

    StepDataHub* m_pcRAZ = nullptr;
    Dlg* m_pcDlg = nullptr;
    PromptRecorder m_cPrompts;
};

template <class T> T* child(QWidget* pcParent, const char* pchName)
{
    T* pc = pcParent->findChild<T*>(QLatin1String(pchName));
    EXPECT_NE(nullptr, pc) << pchName;
    return pc;
}

inline void click(QWidget* pcParent, const char* pchName)
{
    QAbstractButton* pcButton = child<QAbstractButton>(pcParent, pchName);
    if (pcButton != nullptr)
        QTest::mouseClick(pcButton, Qt::LeftButton);
}

inline void typeInto(QWidget* pcParent, const char* pchName, const QString& strText)
{
    QLineEdit* pcEdit = child<QLineEdit>(pcParent, pchName);
    if (pcEdit == nullptr)
        return;
    pcEdit->clear();
    QTest::keyClicks(pcEdit, strText);
}

// The test data source's config string: an 8 x 4 colour picture as value 1.
inline QString testSourceConfig()
{
    return QStringLiteral("<DSName>Test Source</DSName><OutputName>img</OutputName><OutputDescribe>d</OutputDescribe>"
                          "<OutputType>RGB</OutputType><OutputID>1</OutputID><Config><Mode>rgb</Mode><Width>8</Width>"
                          "<Height>4</Height></Config>");
}

// One task block of a project text.
inline QString taskBlock(const QString& strName, const QString& strSource, const QStringList& lstStepConfigs,
                         int nKernel = 0)
{
    QString strText = QStringLiteral("<=TaskInfo=>\n<-TaskName->") + strName +
                      QStringLiteral("</-TaskName->\n<-Kernel->") + QString::number(nKernel) +
                      QStringLiteral("</-Kernel->\n<-View->0</-View->\n");
    if (!strSource.isEmpty())
        strText += QStringLiteral("<-DataSource->\n") + strSource + QStringLiteral("\n</-DataSource->\n");
    int n = 0;
    for (const QString& strConfig : lstStepConfigs)
    {
        strText += QStringLiteral("<-TaskItem->\n<-MaxExeTimes->-1</-MaxExeTimes->\n<-ArithmID->Nivo_Answer"
                                  "</-ArithmID->\n<-OptionStr->\n") +
                   strConfig +
                   QStringLiteral("\n</-OptionStr->\n<-ClassName->测试</-ClassName->\n<-ArithmName->Answer"
                                  "</-ArithmName->\n<-Describe->s") +
                   QString::number(n++) + QStringLiteral("</-Describe->\n</-TaskItem->\n");
    }
    return strText + QStringLiteral("</=TaskInfo=>\n");
}

#endif
