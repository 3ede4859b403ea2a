// The frame as the engine meets it: the probe plug-in loaded with QLibrary.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "StepDataHub.h"

namespace {

// Signatures of the probe's exported C functions, as these tests call them.
typedef const char* (*TextFn)();
typedef const char* (*ShowFn)(char*, StepDataHub*, bool);
typedef const char* (*ExecFn)(char*, StepDataHub*);
typedef int (*IntFn)();

// Loads the probe library from KITPROBE_PATH and resolves its exports. Load and lookup failures
// are reported as non-fatal, so construction goes on with whatever resolved.
struct Probe
{
    QLibrary cLib{QStringLiteral(KITPROBE_PATH)};
    TextFn pfnGetID = nullptr;
    TextFn pfnGetArithmClass = nullptr;
    TextFn pfnGetArithmName = nullptr;
    ShowFn pfnShowConfigWindow = nullptr;
    ExecFn pfnExecute = nullptr;
    // kitProbeBuffLen is read as the current return buffer size, and kitProbeRuns as the number of
    // executes that got past the store checks.
    IntFn pfnBuffLen = nullptr;
    IntFn pfnRuns = nullptr;

    Probe()
    {
        EXPECT_TRUE(cLib.load()) << cLib.errorString().toStdString();
        pfnGetID = reinterpret_cast<TextFn>(cLib.resolve("getID"));
        pfnGetArithmClass = reinterpret_cast<TextFn>(cLib.resolve("getArithmClass"));
        pfnGetArithmName = reinterpret_cast<TextFn>(cLib.resolve("getArithmName"));
        pfnShowConfigWindow = reinterpret_cast<ShowFn>(cLib.resolve("showConfigWindow"));
        pfnExecute = reinterpret_cast<ExecFn>(cLib.resolve("execute"));
        pfnBuffLen = reinterpret_cast<IntFn>(cLib.resolve("kitProbeBuffLen"));
        pfnRuns = reinterpret_cast<IntFn>(cLib.resolve("kitProbeRuns"));
        EXPECT_TRUE(pfnGetID && pfnGetArithmClass && pfnGetArithmName && pfnShowConfigWindow && pfnExecute &&
                    pfnBuffLen && pfnRuns);
    }

    // showConfigWindow with a copy of the config text (null stays null).
    QString show(const char* pchConfig, StepDataHub* pcHub, bool bCallInQT)
    {
        // The plug-in takes a mutable char*, so it gets this copy, which lives until the result
        // has been converted.
        QByteArray baConfig(pchConfig);
        return QString::fromUtf8(pfnShowConfigWindow(pchConfig ? baConfig.data() : nullptr, pcHub, bCallInQT));
    }

    const char* run(const QByteArray& baConfig, StepDataHub* pcHub)
    {
        // execute also takes a mutable char*, so it gets this copy.
        QByteArray ba(baConfig);
        return pfnExecute(ba.data(), pcHub);
    }
};

// Waits in the application's thread for the probe dialog to be shown, then
// hands it to the action once. Armed before the dialog opens; without an
// application yet, armed as soon as one is created.
std::function<void(QDialog*)> s_fnDialogAction;

// Visible top-level dialogs whose object name marks them as the probe's.
QList<QDialog*> visibleProbeDialogs()
{
    QList<QDialog*> lstDialogs;
    for (QWidget* pcWidget : QApplication::topLevelWidgets())
    {
        QDialog* pcDlg = qobject_cast<QDialog*>(pcWidget);
        if (pcDlg != nullptr && pcDlg->objectName() == QLatin1String("KitProbeDlg") && pcDlg->isVisible())
            lstDialogs.append(pcDlg);
    }
    return lstDialogs;
}

// Runs in the event loop every 10 ms until a probe dialog is visible and an action is armed. The
// action is swapped out before it runs, so it runs once and may arm the next action itself.
void pollDialog()
{
    const QList<QDialog*> lstDialogs = visibleProbeDialogs();
    if (lstDialogs.isEmpty() || !s_fnDialogAction)
    {
        QTimer::singleShot(10, &pollDialog);
        return;
    }
    std::function<void(QDialog*)> fnAction;
    fnAction.swap(s_fnDialogAction);
    fnAction(lstDialogs.first());
}

void armPoll()
{
    QTimer::singleShot(10, &pollDialog);
}

// qAddPreRoutine runs armPoll when the next QCoreApplication is constructed, which is how polling
// starts inside an application the frame creates itself.
void whenDialogShown(std::function<void(QDialog*)> fnAction)
{
    s_fnDialogAction = std::move(fnAction);
    if (QCoreApplication::instance() != nullptr)
        armPoll();
    else
        qAddPreRoutine(&armPoll);
}

// ASSERT_NE in a void helper returns only from the helper; the test goes on with a recorded
// failure.
void click(QDialog* pcDlg, const char* pchButton)
{
    QPushButton* pcButton = pcDlg->findChild<QPushButton*>(QLatin1String(pchButton));
    ASSERT_NE(pcButton, nullptr) << pchButton;
    pcButton->click();
}

// Looks for a line edit of that name first, then for a label.
QString textOf(QDialog* pcDlg, const char* pchWidget)
{
    if (QLineEdit* pcEdit = pcDlg->findChild<QLineEdit*>(QLatin1String(pchWidget)))
        return pcEdit->text();
    if (QLabel* pcLabel = pcDlg->findChild<QLabel*>(QLatin1String(pchWidget)))
        return pcLabel->text();
    ADD_FAILURE() << "no widget " << pchWidget;
    return QString();
}

void setValue(QDialog* pcDlg, const QString& strValue)
{
    QLineEdit* pcEdit = pcDlg->findChild<QLineEdit*>(QLatin1String("edtValue"));
    ASSERT_NE(pcEdit, nullptr);
    pcEdit->setText(strValue);
}

// Owns one StepDataHub from newInstance for its own lifetime.
class Store
{
public:
    Store() : m_pcHub(StepDataHub::newInstance()) {}
    ~Store()
    {
        StepDataHub::deleteInstance(m_pcHub);
    }
    StepDataHub* get() const
    {
        return m_pcHub;
    }
    int strings() const
    {
        // Number of entries in the request string map; execute adds one when it runs.
        return m_pcHub->requestParamStringsMap()->size();
    }

private:
    StepDataHub* m_pcHub;
};

// Tests that show dialogs inside the caller's Qt application.
class ProbeInQt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QApplication takes argc by reference, so argc and argv live in static storage rather
        // than in this call.
        m_pcApp = new QApplication(s_nArgc, s_apszArgv);
    }
    void TearDown() override
    {
        // Deleting the application leaves none behind, which the ProbeOwnApplication tests
        // require.
        delete m_pcApp;
    }

    Probe m_cProbe;
    Store m_cStore;

private:
    static int s_nArgc;
    static char s_szArg0[];
    static char* s_apszArgv[];
    QApplication* m_pcApp = nullptr;
};

int ProbeInQt::s_nArgc = 1;
char ProbeInQt::s_szArg0[] = "PluginKitTest";
char* ProbeInQt::s_apszArgv[] = {s_szArg0, nullptr};

} // namespace

TEST(ProbePlugin, NameTextsShareTheReturnBuffer)
{
    Probe cProbe;
    const char* pchID = cProbe.pfnGetID();
    EXPECT_STREQ(pchID, "Nivo_KitProbe");
    const char* pchClass = cProbe.pfnGetArithmClass();
    EXPECT_STREQ(pchClass, "测试工具");
    const char* pchName = cProbe.pfnGetArithmName();
    EXPECT_STREQ(pchName, "框架探针");
    // All three return the same buffer, so each text is checked before the next call.
    EXPECT_EQ(pchID, pchClass);
    EXPECT_EQ(pchClass, pchName);
}

TEST(ProbePlugin, ExecuteRunsOnlyOnTheStoreVersionItIsBuiltFor)
{
    struct
    {
        const char* pchVersion;
        bool bRuns;
    } cases[] = {
        {"1.0.0.1", true}, {"1.0.0.2", false}, {"", false}, {"1.0.0.1 ", false}, {"1.0.0.10", false}, {"1.0.0", false},
    };
    Probe cProbe;
    for (const auto& c : cases)
    {
        Store cStore;
        // The store is built with "1.0.0.1"; a store of another build is simulated.
        QString& strVersion = const_cast<QString&>(cStore.get()->VERSION);
        const QString strOriginal = strVersion;
        strVersion = QString::fromLatin1(c.pchVersion);
        const int nRuns = cProbe.pfnRuns();
        const char* pchResult = cProbe.run("<Value>1</Value>", cStore.get());
        // Only an exact match runs: a trailing space, an extra digit or a missing part is refused.
        if (c.bRuns)
        {
            EXPECT_STREQ(pchResult, "") << c.pchVersion;
            EXPECT_EQ(cProbe.pfnRuns(), nRuns + 1);
            EXPECT_EQ(cStore.strings(), 1);
        }
        else
        {
            EXPECT_STREQ(pchResult, "StepDataHub version mismatch.") << c.pchVersion;
            EXPECT_EQ(cProbe.pfnRuns(), nRuns);
            // A refused run leaves the run count and the store's strings as they were.
            EXPECT_EQ(cStore.strings(), 0);
        }
        strVersion = strOriginal;
    }
}

TEST(ProbePlugin, ExecuteAnswersANullStoreWithoutRunning)
{
    Probe cProbe;
    const char* pchResult = cProbe.run("<Result>x</Result>", nullptr);
    EXPECT_STREQ(pchResult, "Invlid StepDataHub instance.");
    EXPECT_EQ(cProbe.pfnRuns(), 0);
}

TEST(ProbePlugin, ExecuteReturnsTheRunsTextUnchanged)
{
    Probe cProbe;
    Store cStore;
    // The body of the Result tag comes back as it is; with no tag, the result is empty.
    EXPECT_STREQ(cProbe.run("<Result>skip:2</Result>", cStore.get()), "skip:2");
    EXPECT_STREQ(cProbe.run("<Result>打印</Result>", cStore.get()), "打印");
    EXPECT_STREQ(cProbe.run("", cStore.get()), "");
    // Three runs leave one string, so they write the same entry.
    EXPECT_EQ(cStore.strings(), 1);
}

TEST(ProbePlugin, ConcurrentExecutesKeepTheirOwnTexts)
{
    Probe cProbe;
    std::atomic<int> nBad(0);
    // Each thread has its own store and a text of its own length and letter.
    auto worker = [&](char ch, int nLen) {
        Store cStore;
        const QByteArray baExpected(nLen, ch);
        const QByteArray baConfig = "<Result>" + baExpected + "</Result>";
        for (int i = 0; i < 200; ++i)
        {
            // Reading the result only after the sleep shows whether another thread's run overwrote
            // it.
            const char* pch = cProbe.run(baConfig, cStore.get());
            // A slow caller: the other thread runs meanwhile.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (QByteArray(pch) != baExpected)
                ++nBad;
        }
    };
    std::thread cFirst(worker, 'a', 3000);
    std::thread cSecond(worker, 'b', 7000);
    worker('c', 1500);
    cFirst.join();
    cSecond.join();
    EXPECT_EQ(nBad.load(), 0);
    // 3 threads x 200 runs.
    EXPECT_EQ(cProbe.pfnRuns(), 600);
}

TEST_F(ProbeInQt, DialogResultFollowsHowItWasClosed)
{
    struct
    {
        const char* pchConfig;
        const char* pchShownValue;
        std::function<void(QDialog*)> fnClose;
        const char* pchResult;
    } cases[] = {
        {"<Value>abc</Value>", "abc",
         [](QDialog* pcDlg) {
             setValue(pcDlg, QString::fromUtf8("新值"));
             click(pcDlg, "btnOK");
         },
         "<Value>新值</Value>"},
        {"<Value>abc</Value>", "abc", [](QDialog* pcDlg) { click(pcDlg, "btnCancel"); }, ""},
        // Closed otherwise: the config string as it came in.
        {"<VALUE>abc</value><Other>1</Other>", "abc",
         [](QDialog* pcDlg) {
             setValue(pcDlg, "changed");
             pcDlg->close();
         },
         "<VALUE>abc</value><Other>1</Other>"},
        {nullptr, "", [](QDialog* pcDlg) { click(pcDlg, "btnOK"); }, "<Value></Value>"},
    };
    for (const auto& c : cases)
    {
        const QString strConfig = QString::fromUtf8(c.pchConfig);
        bool bShown = false;
        // The action runs on this thread inside the dialog's event loop while show is blocked, so
        // the references to c, bShown and strConfig stay valid.
        whenDialogShown([&](QDialog* pcDlg) {
            bShown = true;
            EXPECT_TRUE(pcDlg->windowFlags() & Qt::WindowStaysOnTopHint);
            EXPECT_EQ(QApplication::activeModalWidget(), pcDlg);
            EXPECT_EQ(textOf(pcDlg, "lblConfig"), strConfig);
            // The edit shows the body of the Value tag, found without regard to case.
            EXPECT_EQ(textOf(pcDlg, "edtValue"), QString::fromUtf8(c.pchShownValue));
            EXPECT_EQ(textOf(pcDlg, "lblStore"), "1.0.0.1");
            c.fnClose(pcDlg);
        });
        // OK composes a new Value tag from the edit, and Cancel gives the empty text. Closing any
        // other way returns the config as it came, even though the edit was changed.
        EXPECT_EQ(m_cProbe.show(c.pchConfig, m_cStore.get(), true), QString::fromUtf8(c.pchResult));
        EXPECT_TRUE(bShown);
        EXPECT_TRUE(visibleProbeDialogs().isEmpty());
    }
}

TEST_F(ProbeInQt, SecondDialogWhileOneIsOpenGetsTheEmptyTextAtOnce)
{
    QString strNested = "unset";
    QString strFromThread = "unset";
    qint64 nNestedMs = -1;
    int nDialogs = 0;
    whenDialogShown([&](QDialog* pcDlg) {
        const auto tStart = std::chrono::steady_clock::now();
        // Called on the same thread while the first dialog is open: it must return at once,
        // without a second dialog.
        strNested = m_cProbe.show("<Value>other</Value>", m_cStore.get(), true);
        nNestedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart)
                        .count();
        // From another thread, the call also returns the empty text.
        std::thread cOther([&]() { strFromThread = m_cProbe.show("<Value>t</Value>", m_cStore.get(), true); });
        cOther.join();
        nDialogs = visibleProbeDialogs().size();
        EXPECT_EQ(textOf(pcDlg, "edtValue"), "first");
        click(pcDlg, "btnOK");
    });
    // The first dialog still returns its own value after the nested calls.
    EXPECT_EQ(m_cProbe.show("<Value>first</Value>", m_cStore.get(), true), "<Value>first</Value>");
    EXPECT_EQ(strNested, "");
    EXPECT_EQ(strFromThread, "");
    EXPECT_GE(nNestedMs, 0);
    EXPECT_LT(nNestedMs, 500);
    EXPECT_EQ(nDialogs, 1);

    // Closed: the next call shows a dialog again.
    whenDialogShown([](QDialog* pcDlg) { click(pcDlg, "btnOK"); });
    EXPECT_EQ(m_cProbe.show("<Value>again</Value>", m_cStore.get(), true), "<Value>again</Value>");
}

TEST_F(ProbeInQt, CallOutsideTheApplicationThreadShowsNothing)
{
    QString strResult = "unset";
    // No action is armed: a call off the application's thread must return without showing a
    // dialog.
    std::thread cOther([&]() { strResult = m_cProbe.show("<Value>x</Value>", m_cStore.get(), true); });
    cOther.join();
    EXPECT_EQ(strResult, "");
    EXPECT_TRUE(visibleProbeDialogs().isEmpty());
}

TEST_F(ProbeInQt, OwnApplicationRequestedInsideOneUsesTheCallersApplication)
{
    whenDialogShown([](QDialog* pcDlg) {
        setValue(pcDlg, "inside");
        click(pcDlg, "btnOK");
    });
    // bCallInQT is false while an application exists, and the frame still uses that application
    // instead of creating one.
    EXPECT_EQ(m_cProbe.show("", m_cStore.get(), false), "<Value>inside</Value>");
}

TEST_F(ProbeInQt, ConfigStringsGrowTheReturnBuffer)
{
    // The composed text is the value plus 15 bytes of tags.
    struct
    {
        int nValueBytes;
        int nBuffLen;
    } cases[] = {{1008, 1024}, {1009, 1536}, {1985, 2304}, {3, 2304}};
    for (const auto& c : cases)
    {
        // With the 15 tag bytes, 1008 gives 1023 bytes and fits 1024 with the terminator. 1009
        // gives 1024 and grows the buffer to 1536, 1985 gives 2000 and 2304, and 3 leaves 2304.
        const QString strValue(c.nValueBytes, QLatin1Char('v'));
        whenDialogShown([&](QDialog* pcDlg) {
            setValue(pcDlg, strValue);
            click(pcDlg, "btnOK");
        });
        const QString strResult = m_cProbe.show(nullptr, m_cStore.get(), true);
        EXPECT_EQ(strResult, "<Value>" + strValue + "</Value>");
        EXPECT_EQ(m_cProbe.pfnBuffLen(), c.nBuffLen) << c.nValueBytes;
    }
}

TEST_F(ProbeInQt, GetIDFromATaskThreadAndConfigStringsKeepTheirTexts)
{
    std::atomic<bool> bStop(false);
    std::atomic<int> nCalls(0);
    std::atomic<int> nBadIDs(0);
    // Keeps calling getID from a task thread and reads each result 1 ms late, while this thread
    // grows the buffer with config texts of 1000 to 3400 characters.
    std::thread cTask([&]() {
        while (!bStop.load())
        {
            const char* pch = m_cProbe.pfnGetID();
            // Copies a little late, as a busy task thread might.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::string(pch) != "Nivo_KitProbe")
                ++nBadIDs;
            ++nCalls;
        }
    });
    int nBadConfigs = 0;
    for (int i = 0; i < 25; ++i)
    {
        const QString strValue(1000 + 100 * i, QLatin1Char('a' + i % 26));
        whenDialogShown([&](QDialog* pcDlg) {
            setValue(pcDlg, strValue);
            click(pcDlg, "btnOK");
        });
        QByteArray baConfig("<Value>x</Value>");
        // Called directly, so the result pointer, not a copy, is read 2 ms later.
        const char* pch = m_cProbe.pfnShowConfigWindow(baConfig.data(), m_cStore.get(), true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (QString::fromUtf8(pch) != "<Value>" + strValue + "</Value>")
            ++nBadConfigs;
    }
    bStop = true;
    cTask.join();
    // More than 25 calls show that the task thread really ran alongside the dialogs.
    EXPECT_GT(nCalls.load(), 25);
    EXPECT_EQ(nBadIDs.load(), 0);
    EXPECT_EQ(nBadConfigs, 0);
}

// Without an application in the process the frame runs one of its own; the
// caller's flag does not matter (true without an application cannot exec).
class ProbeOwnApplication : public ::testing::TestWithParam<bool>
{
};

TEST_P(ProbeOwnApplication, RunsTheDialogInAnApplicationOfItsOwn)
{
    // The frame creates an application only when none exists, so none may be left over from
    // earlier tests.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    Probe cProbe;
    Store cStore;
    bool bShown = false;
    // Armed through qAddPreRoutine, since no application exists yet.
    whenDialogShown([&](QDialog* pcDlg) {
        bShown = true;
        EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
        EXPECT_TRUE(pcDlg->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(textOf(pcDlg, "edtValue"), "own");
        EXPECT_EQ(textOf(pcDlg, "lblStore"), "1.0.0.1");
        setValue(pcDlg, "done");
        click(pcDlg, "btnOK");
    });
    EXPECT_EQ(cProbe.show("<Value>own</Value>", cStore.get(), GetParam()), "<Value>done</Value>");
    EXPECT_TRUE(bShown);
    // The application was the frame's and is gone again.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST_P(ProbeOwnApplication, CancelInAnApplicationOfItsOwnGivesTheEmptyText)
{
    Probe cProbe;
    whenDialogShown([](QDialog* pcDlg) { click(pcDlg, "btnCancel"); });
    // A null store still opens the dialog, and Cancel gives the empty text.
    EXPECT_EQ(cProbe.show("<Value>own</Value>", nullptr, GetParam()), "");
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(CallInQt, ProbeOwnApplication, ::testing::Values(false, true));
