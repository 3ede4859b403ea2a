// The editor's tools: the function menu of the script function set, and
// script text files saved (through a file that replaces the old one only
// when all of it was written) and loaded.

#include "ScriptDialogUtil.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace scriptdlg;

namespace
{
class ScriptTools : public ScriptDialogFixture
{
protected:
    QByteArray readFile(const QString& strPath)
    {
        QFile c(strPath);
        return c.open(QIODevice::ReadOnly) ? c.readAll() : QByteArray("<unreadable>");
    }
    void writeFile(const QString& strPath, const QByteArray& ba)
    {
        QFile c(strPath);
        ASSERT_TRUE(c.open(QIODevice::WriteOnly));
        c.write(ba);
    }
    // The entry of the function named in the submenu of the class.
    static QAction* entry(QMenu* pcMenu, const QString& strClass, const QString& strName)
    {
        for (QAction* pcClass : pcMenu->actions())
            if (pcClass->text() == strClass && pcClass->menu() != nullptr)
                for (QAction* pc : pcClass->menu()->actions())
                    if (pc->text() == strName)
                        return pc;
        return nullptr;
    }
};
const char* const s_pchSaveAsked = "保存文件/.|文本(*.txt)";
const char* const s_pchLoadAsked = "打开文件/.|文本(*.txt)";
} // namespace

TEST_F(ScriptTools, TheFunctionMenuListsThirteenClassesOfNinetyTwoFunctions)
{
    open(config("x = 1"));
    QMenu* pcMenu = m_pDlg->functionMenu();
    ASSERT_NE(pcMenu, nullptr);
    EXPECT_EQ(pcMenu->parent(), w<QPushButton>("btnAddFunc"));
    const QStringList lstClasses = {"图像获取", "图像局部操作", "图像操作", "数据设置", "数据查询",
                                    "新建数据集", "删除数据集", "添加数据项", "系统",   "TCP通讯",
                                    "COM通讯",  "信号量",     "共享变量"};
    const QList<int> lstCounts = {3, 6, 13, 11, 17, 8, 8, 8, 5, 5, 4, 2, 2};
    QStringList lstSeen;
    QList<int> lstSeenCounts;
    QStringList lstNames;
    for (QAction* pc : pcMenu->actions())
    {
        ASSERT_NE(pc->menu(), nullptr);
        lstSeen << pc->text();
        lstSeenCounts << pc->menu()->actions().size();
        for (QAction* pcEntry : pc->menu()->actions())
            lstNames << pcEntry->text();
    }
    EXPECT_EQ(lstSeen, lstClasses);
    EXPECT_EQ(lstSeenCounts, lstCounts);
    ASSERT_EQ(lstNames.size(), 92);
    for (int i = 0; i < 92; ++i)
        EXPECT_EQ(lstNames[i], ScriptLUA::getFunctionName(i)) << i;
    EXPECT_EQ(lstNames.mid(0, 3), QStringList({"getRGB", "getGray8", "getGray16"}));
    EXPECT_EQ(lstNames.mid(90), QStringList({"getShareValue", "setShareValue"}));
    // The same menu every time.
    EXPECT_EQ(m_pDlg->functionMenu(), pcMenu);

    // An entry appends its help line as the new last line, wherever the cursor is.
    edit("edtScript")->moveCursor(QTextCursor::Start);
    entry(pcMenu, "系统", "sleep")->trigger();
    entry(pcMenu, "图像获取", "getRGB")->trigger();
    EXPECT_EQ(script(), QString("x = 1\nsleep(nMicroSeconds)\nDIB,w,h = getRGB(nID)"));
}

TEST_F(ScriptTools, TheButtonShowsTheMenuAtItsCentre)
{
    open(QString());
    QPushButton* pcButton = w<QPushButton>("btnAddFunc");
    bool bShown = false;
    QRect cAt;
    QTimer cTimer;
    int nTicks = 0;
    QObject::connect(&cTimer, &QTimer::timeout, [&] {
        QMenu* pcMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (pcMenu == nullptr)
        {
            if (++nTicks > 400)
                cTimer.stop();
            return;
        }
        cTimer.stop();
        bShown = true;
        cAt = pcMenu->geometry();
        entry(pcMenu, "共享变量", "getShareValue")->trigger();
        pcMenu->close();
    });
    cTimer.start(10);
    press("btnAddFunc");
    cTimer.stop();
    ASSERT_TRUE(bShown);
    EXPECT_EQ(script(), ScriptLUA::getFunctionDescribe(90));
    const QPoint cCentre = pcButton->mapToGlobal(QPoint(pcButton->width() / 2, pcButton->height() / 2));
    // The menu opens at the centre (the screen's lower edge may lift it).
    EXPECT_EQ(cAt.left(), cCentre.x());
    EXPECT_LE(cAt.top(), cCentre.y());
}

TEST_F(ScriptTools, SaveWritesTheScriptAsUtf8AndReplacesTheOldFile)
{
    const QString strPath = m_cTemp.path() + "/script.txt";
    writeFile(strPath, "old text that is longer than the new one");
    open(config(QString::fromUtf8("s = \"中\"\nx = 1")));
    m_cPrompts.answerPath(strPath);
    press("btnSaveToFile");
    EXPECT_EQ(m_cPrompts.take(), QStringList({s_pchSaveAsked}));
    EXPECT_EQ(readFile(strPath), QByteArray("s = \"\xe4\xb8\xad\"\nx = 1"));

    // An empty script makes an empty file; a cancelled dialog writes nothing.
    setScript(QString());
    m_cPrompts.answerPath(m_cTemp.path() + "/empty.txt");
    press("btnSaveToFile");
    EXPECT_TRUE(QFile::exists(m_cTemp.path() + "/empty.txt"));
    EXPECT_EQ(readFile(m_cTemp.path() + "/empty.txt"), QByteArray());
    press("btnSaveToFile");
    EXPECT_EQ(m_cPrompts.take(), QStringList({s_pchSaveAsked, s_pchSaveAsked}));
    EXPECT_EQ(QDir(m_cTemp.path()).entryList(QDir::Files), QStringList({"empty.txt", "script.txt"}));
}

TEST_F(ScriptTools, ASaveThatFailsSaysSoAndLeavesTheOldFile)
{
    // The folder of the new file is a regular file: no one can open a file
    // there (a failed write or commit after the open says "保存文件失败.").
    const QString strOld = m_cTemp.path() + "/old.txt";
    writeFile(strOld, "old script");
    open(config("x = 1"));
    m_cPrompts.answerPath(strOld + "/new.txt");
    press("btnSaveToFile");
    EXPECT_EQ(m_cPrompts.take(), QStringList({s_pchSaveAsked, "警告/打开文件失败."}));
    EXPECT_EQ(m_cPrompts.m_vAsked.back().pParent, nullptr);
    EXPECT_EQ(readFile(strOld), QByteArray("old script"));
    EXPECT_EQ(QDir(m_cTemp.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"old.txt"}));
    EXPECT_TRUE(m_pDlg->isVisible());
}

TEST_F(ScriptTools, LoadAppendsTheFileUpToItsFirstNulByte)
{
    const QString strPath = m_cTemp.path() + "/part.txt";
    writeFile(strPath, QByteArray("y = 2\n-- \xe4\xb8\xad", 12) + QByteArray(1, '\0') + QByteArray("z = 3"));
    open(config("x = 1"));
    m_cPrompts.answerPath(strPath);
    press("btnLoadFromFile");
    m_cPrompts.answerPath(strPath);
    press("btnLoadFromFile");
    const QString strPart = QString::fromUtf8("y = 2\n-- 中");
    EXPECT_EQ(script(), "x = 1\n" + strPart + "\n" + strPart);
    // A cancelled dialog and a file that is not there change nothing, silently.
    press("btnLoadFromFile");
    m_cPrompts.answerPath(m_cTemp.path() + "/none.txt");
    press("btnLoadFromFile");
    EXPECT_EQ(script(), "x = 1\n" + strPart + "\n" + strPart);
    EXPECT_EQ(m_cPrompts.take(), QStringList({s_pchLoadAsked, s_pchLoadAsked, s_pchLoadAsked, s_pchLoadAsked}));
}
