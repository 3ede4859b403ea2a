// Step registry over a full plug-in layout beside this program (see
// CMakeLists.txt): every test runs in a process of its own, so each one sees
// the registry being created.

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <chrono>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QLibrary>
#include <QMessageBox>
#include <QMutex>
#include <QStringList>
#include <QTimer>

#include "MessageLog.h"
#include "ProgramDir.h"
#include "StepDataHub.h"
#include "arithmfactory.h"
#include "arithmmgr.h"

namespace {

// Turns a UTF-8 literal into a QString, for the category and step names written outside ASCII.
QString u8(const char* pch)
{
    return QString::fromUtf8(pch);
}

// The two category names used by the lookups below, one for the built-in steps and one for the
// test plug-ins.
const char* const kSystem = "系统";
const char* const kTest = "测试";

// The built-in step names, in the order the registry lists them.
QStringList builtInNames()
{
    return {u8("写内存盘"), u8("绘制对象"), u8("保存图像"), u8("加载图像")};
}

// Path of a file in the baseArithm folder beside the running program.
QString basePath(const char* pchFile)
{
    return programDir() + QStringLiteral("/baseArithm/") + QLatin1String(pchFile);
}

// Keeps only the messages that mention ".so", so that the comparisons count library messages only.
QStringList soWarnings(const QStringList& lstAll)
{
    QStringList lst;
    for (const QString& str : lstAll)
    {
        if (str.contains(QLatin1String(".so")))
            lst.append(str);
    }
    return lst;
}

// The loader's error text for the broken file, as a fresh loader reports it.
QString loaderError(const QString& strPath)
{
    // A fresh QLibrary on the same path fails in the same way, so its errorString is the text the
    // registry is expected to show or log.
    QLibrary cLib(strPath);
    EXPECT_FALSE(cLib.load());
    return cLib.errorString();
}

// Converts to QStringList so that EXPECT_EQ can compare with QStringList literals and print them.
QStringList toStringList(const QList<QString>& lst)
{
    return QStringList(lst);
}

} // namespace

TEST(StepRegistry, CategoriesAndNamesFollowRegistrationOrder)
{
    ArithmMgr* pcMgr = ArithmMgr::getInstance();
    // Built-ins first; baseArithm sorted ignoring case (Alpha, beta, Both, ..., lowercat, ..., Upper.SO),
    // extArithm after it; categories compare with letter case.
    EXPECT_EQ(toStringList(pcMgr->getArithmClassNames()),
              QStringList({u8(kSystem), u8(kTest), QStringLiteral("test"), QStringLiteral("Test")}));
    EXPECT_EQ(toStringList(pcMgr->getArithmNames(u8(kSystem))), builtInNames());
    EXPECT_EQ(toStringList(pcMgr->getArithmNames(u8(kTest))),
              QStringList({"Alpha", "Beta", "Both", "Counted", u8("测试步骤"), "NoId", "Null", "Shadow", "Ext"}));
    EXPECT_EQ(toStringList(pcMgr->getArithmNames(QStringLiteral("test"))), QStringList({"Lower"}));
    EXPECT_EQ(toStringList(pcMgr->getArithmNames(QStringLiteral("Test"))), QStringList({"Upper"}));
    // Category lookup counts letter case, so "TEST" matches neither "test" nor "Test".
    EXPECT_TRUE(pcMgr->getArithmNames(QStringLiteral("TEST")).isEmpty());
    EXPECT_TRUE(pcMgr->getArithmNames(QString()).isEmpty());
}

// One lookup by id: the id, whether a record is expected, and the IsExtLib value expected from it.
struct IdCase
{
    const char* pchID;
    bool bFound;
    bool bExt;
};

// Makes gtest print the parameter as the quoted id in failure messages.
void PrintTo(const IdCase& c, std::ostream* pcOut)
{
    *pcOut << '"' << c.pchID << '"';
}

class StepRegistryById : public ::testing::TestWithParam<IdCase>
{
};

// A record that is found must carry the requested id and the expected IsExtLib value. A second
// lookup must return the same pointer, so the records are kept rather than rebuilt on each lookup.
TEST_P(StepRegistryById, LooksUpRecord)
{
    const IdCase& c = GetParam();
    Arithm* pcArithm = ArithmMgr::getInstance()->getArithm(u8(c.pchID));
    if (!c.bFound)
    {
        EXPECT_EQ(pcArithm, nullptr);
        return;
    }
    ASSERT_NE(pcArithm, nullptr);
    EXPECT_EQ(pcArithm->getID(), u8(c.pchID));
    EXPECT_EQ(pcArithm->IsExtLib(), c.bExt);
    EXPECT_EQ(ArithmMgr::getInstance()->getArithm(u8(c.pchID)), pcArithm);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, StepRegistryById,
    ::testing::Values(IdCase{"Nivo_MemoryDisk", true, false}, IdCase{"Nivo_Drawing", true, false},
                      IdCase{"Nivo_Saving", true, false}, IdCase{"Nivo_Loading", true, false},
                      IdCase{"Nivo_TestStep", true, false}, IdCase{"Nivo_Alpha", true, false},
                      IdCase{"Nivo_Upper", true, false},       // name ends in ".SO"
                      IdCase{"Nivo_Both", true, false},        // in both folders: baseArithm wins
                      IdCase{"Nivo_Ext", true, true},          // extArithm only
                      IdCase{"Nivo_Four", false, false},       // four of five entry points
                      IdCase{"Nivo_Versioned", false, false},  // "libx.so.1"
                      IdCase{"Nivo_Hidden", false, false},     // hidden file
                      IdCase{"Nivo_Sub", false, false},        // in a subfolder named "sub.so"
                      IdCase{"nivo_teststep", false, false},   // ids count letter case
                      IdCase{"Nivo_Nothing", false, false}, IdCase{"", false, false}));

TEST(StepRegistry, PluginReportingBuiltInIdDoesNotReplaceIt)
{
    ArithmMgr* pcMgr = ArithmMgr::getInstance();
    // The plug-in called Shadow reports the id Nivo_Drawing, so the lookup by name gives that id.
    EXPECT_EQ(pcMgr->getArithm(u8(kTest), QStringLiteral("Shadow")), QStringLiteral("Nivo_Drawing"));

    // The plug-in would count its call in longs 902; the built-in drawing step never does.
    Arithm* pcArithm = pcMgr->getArithm(QStringLiteral("Nivo_Drawing"));
    ASSERT_NE(pcArithm, nullptr);
    // A store made by newInstance is released with deleteInstance at the end of the test.
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    QString strConfig;
    pcArithm->execute(strConfig, pcRAZ);
    EXPECT_FALSE(pcRAZ->requestParamLongsMap()->contains(902));
    StepDataHub::deleteInstance(pcRAZ);
}

// One lookup by category and step name, with the id expected back; an empty id means no match.
struct ClassNameCase
{
    const char* pchClass;
    const char* pchName;
    const char* pchID;
};

void PrintTo(const ClassNameCase& c, std::ostream* pcOut)
{
    *pcOut << '"' << c.pchClass << "\" \"" << c.pchName << '"';
}

class StepRegistryByName : public ::testing::TestWithParam<ClassNameCase>
{
};

// A lookup with no match must return an empty id.
TEST_P(StepRegistryByName, GivesIdOfFirstMatch)
{
    const ClassNameCase& c = GetParam();
    EXPECT_EQ(ArithmMgr::getInstance()->getArithm(u8(c.pchClass), u8(c.pchName)), u8(c.pchID));
}

// A match needs the exact category: "Upper" is not found under "test", and the test step's name is
// not found under the built-in category. The steps Four and Nothing are not registered, and NoId
// has no id to return.
INSTANTIATE_TEST_SUITE_P(Names, StepRegistryByName,
                         ::testing::Values(ClassNameCase{"系统", "写内存盘", "Nivo_MemoryDisk"},
                                           ClassNameCase{"系统", "绘制对象", "Nivo_Drawing"},
                                           ClassNameCase{"系统", "保存图像", "Nivo_Saving"},
                                           ClassNameCase{"系统", "加载图像", "Nivo_Loading"},
                                           ClassNameCase{"测试", "测试步骤", "Nivo_TestStep"},
                                           ClassNameCase{"测试", "Both", "Nivo_Both"},
                                           ClassNameCase{"Test", "Upper", "Nivo_Upper"},
                                           ClassNameCase{"test", "Lower", "Nivo_Lower"},
                                           ClassNameCase{"test", "Upper", ""},
                                           ClassNameCase{"测试", "Four", ""},
                                           ClassNameCase{"测试", "NoId", ""},
                                           ClassNameCase{"测试", "Nothing", ""},
                                           ClassNameCase{"系统", "测试步骤", ""},
                                           ClassNameCase{"", "", ""}));

TEST(StepRegistry, StepWithoutIdIsListedButNotFoundById)
{
    ArithmMgr* pcMgr = ArithmMgr::getInstance();
    // The step without an id still appears in its category's list of names.
    EXPECT_TRUE(pcMgr->getArithmNames(u8(kTest)).contains(QStringLiteral("NoId")));
    // A null id and an empty id both find nothing, so the record without an id cannot be reached
    // by id.
    EXPECT_EQ(pcMgr->getArithm(QString()), nullptr);
    EXPECT_EQ(pcMgr->getArithm(QStringLiteral("")), nullptr);
}

// Without a GUI application (none, or a core one) the broken library of
// baseArithm is logged with the loader's text; extArithm stays silent; the
// file after it still loads and no application object is made.
class StepRegistryBrokenLog : public ::testing::TestWithParam<bool>
{
};

// The parameter decides whether a QCoreApplication exists while the registry is created.
TEST_P(StepRegistryBrokenLog, LogsBaseFailureOnly)
{
    const bool bCoreApp = GetParam();
    // QCoreApplication keeps references to argc and argv, so they are static and outlive the
    // application object.
    static int s_nArgc = 1;
    static char s_achArg0[] = "EngineRegistryTest";
    static char* s_apchArgv[] = {s_achArg0, nullptr};
    QCoreApplication* pcApp = bCoreApp ? new QCoreApplication(s_nArgc, s_apchArgv) : nullptr;

    QStringList lstWarnings;
    {
        MessageLog cLog;
        // Each test runs in its own process, so this call creates the factory and loads both
        // plug-in folders. The warnings are read while cLog is still alive.
        ArithmFactory::getInstance();
        lstWarnings = soWarnings(cLog.warnings());
    }
    // Loading the plug-ins must not create an application object of its own.
    EXPECT_EQ(QCoreApplication::instance(), pcApp);
    // Exactly one library message is expected, for the broken library in baseArithm, and its text
    // must equal the loader's own error.
    EXPECT_EQ(lstWarnings, QStringList({loaderError(basePath("Aa_broken.so"))}));
    EXPECT_TRUE(lstWarnings.value(0).contains(QLatin1String("Aa_broken.so")));
    // A step from baseArithm and one from extArithm both still load after the failure.
    EXPECT_NE(ArithmMgr::getInstance()->getArithm(QStringLiteral("Nivo_Alpha")), nullptr);
    EXPECT_NE(ArithmMgr::getInstance()->getArithm(QStringLiteral("Nivo_Ext")), nullptr);
    delete pcApp;
}

INSTANTIATE_TEST_SUITE_P(AppKinds, StepRegistryBrokenLog, ::testing::Values(false, true));

// With a GUI application the broken library of baseArithm is shown in one
// "Warning" box (four-of-five and extArithm show none), and not logged.
TEST(StepRegistry, BrokenBaseLibraryShowsWarningBoxInGuiApp)
{
    static int s_nArgc = 1;
    static char s_achArg0[] = "EngineRegistryTest";
    static char* s_apchArgv[] = {s_achArg0, nullptr};
    // With a QApplication, the broken library is expected to be reported in a message box rather
    // than in the log.
    QApplication cApp(s_nArgc, s_apchArgv);

    QStringList lstTitles;
    QStringList lstTexts;
    QTimer cTimer;
    cTimer.setInterval(20);
    // A modal box runs its own event loop, so the timer still fires inside it. Each visible box is
    // recorded and accepted, which lets loading continue.
    QObject::connect(&cTimer, &QTimer::timeout, [&]() {
        for (QWidget* pcWidget : QApplication::topLevelWidgets())
        {
            QMessageBox* pcBox = qobject_cast<QMessageBox*>(pcWidget);
            if (pcBox != nullptr && pcBox->isVisible())
            {
                lstTitles.append(pcBox->windowTitle());
                lstTexts.append(pcBox->text());
                pcBox->accept();
            }
        }
    });
    cTimer.start();

    QStringList lstWarnings;
    {
        MessageLog cLog;
        ArithmFactory::getInstance();
        lstWarnings = soWarnings(cLog.warnings());
    }
    // The timer is stopped before the checks, so no box shown later is recorded.
    cTimer.stop();

    // Only one box is expected: the library with four of five entry points and the broken file in
    // extArithm show none.
    EXPECT_EQ(lstTitles, QStringList({QStringLiteral("Warning")}));
    EXPECT_EQ(lstTexts, QStringList({loaderError(basePath("Aa_broken.so"))}));
    EXPECT_TRUE(lstWarnings.isEmpty()) << lstWarnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_NE(ArithmMgr::getInstance()->getArithm(QStringLiteral("Nivo_Alpha")), nullptr);
}

TEST(StepRegistry, GetIdIsCalledOnceAtRegistration)
{
    ArithmFactory::getInstance();
    ArithmMgr* pcMgr = ArithmMgr::getInstance();

    // Same file, so the same loaded instance as the registry's.
    QLibrary cLib(basePath("Counted.so"));
    ASSERT_TRUE(cLib.load()) << cLib.errorString().toStdString();
    // testGetIdCalls is a counter exported by the plug-in for this test; it reports how often the
    // plug-in's id function ran.
    typedef int (*fnCalls)();
    fnCalls pfnCalls = reinterpret_cast<fnCalls>(cLib.resolve("testGetIdCalls"));
    ASSERT_NE(pfnCalls, nullptr);
    // Registration already called it once.
    EXPECT_EQ(pfnCalls(), 1);

    StepDataHub* pcRAZ = StepDataHub::newInstance();
    // 100 rounds of lookups by id and by name, runs of the step and failing lookups must not call
    // it again. This shows the registry stores the id once and reads it from there afterwards.
    for (int i = 0; i < 100; ++i)
    {
        Arithm* pcArithm = pcMgr->getArithm(QStringLiteral("Nivo_Counted"));
        ASSERT_NE(pcArithm, nullptr);
        EXPECT_EQ(pcArithm->getID(), QStringLiteral("Nivo_Counted"));
        // The test step returns the text inside its Result tag, here "r".
        QString strConfig = QStringLiteral("<Result>r</Result>");
        EXPECT_EQ(pcArithm->execute(strConfig, pcRAZ), QStringLiteral("r"));
        EXPECT_EQ(pcMgr->getArithm(u8(kTest), QStringLiteral("Counted")), QStringLiteral("Nivo_Counted"));
        pcMgr->getArithm(QStringLiteral("Nivo_Nothing"));
    }
    StepDataHub::deleteInstance(pcRAZ);
    EXPECT_EQ(pfnCalls(), 1);
}

TEST(StepRegistry, ConcurrentLookupsById)
{
    // The first lookups race with the registry's creation too.
    const QStringList lstIDs = {"Nivo_MemoryDisk", "Nivo_Drawing", "Nivo_TestStep", "Nivo_Both", "Nivo_Ext",
                                "Nivo_Counted",    "Nivo_Nothing", "",              "Nivo_Four", "Nivo_Upper"};
    const int nThreads = 8;
    const int nRounds = 3000;
    // All threads wait on bGo, so their first lookups start together.
    std::atomic<bool> bGo(false);
    std::atomic<int> nFaults(0);
    // vecSeen[t][slot] holds the pointer that thread t saw in round 0. Every later round must see
    // the same pointer.
    std::vector<std::vector<Arithm*>> vecSeen(nThreads, std::vector<Arithm*>(lstIDs.size(), nullptr));
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < nThreads; ++t)
    {
        vecThreads.emplace_back([&, t]() {
            while (!bGo.load())
                std::this_thread::yield();
            for (int r = 0; r < nRounds; ++r)
            {
                for (int k = 0; k < lstIDs.size(); ++k)
                {
                    // Each thread starts at a different id. For example, thread 3 at step 8 uses
                    // slot (8 + 3) % 10 = 1, which is "Nivo_Drawing".
                    const QString strID = lstIDs.at((k + t) % lstIDs.size());
                    const int nSlot = (k + t) % lstIDs.size();
                    Arithm* pcArithm = ArithmMgr::getInstance()->getArithm(strID);
                    if (r == 0)
                        vecSeen[t][nSlot] = pcArithm;
                    else if (vecSeen[t][nSlot] != pcArithm)
                        nFaults.fetch_add(1);
                    // A record returned under the wrong id also counts as a fault.
                    if (pcArithm != nullptr && pcArithm->getID() != strID)
                        nFaults.fetch_add(1);
                }
                // Every 100 rounds the test category must still list its 9 names while other
                // threads run lookups.
                if (r % 100 == 0 && ArithmMgr::getInstance()->getArithmNames(u8(kTest)).size() != 9)
                    nFaults.fetch_add(1);
            }
        });
    }
    bGo.store(true);
    for (std::thread& cThread : vecThreads)
        cThread.join();

    EXPECT_EQ(nFaults.load(), 0);
    // After the threads have joined, every thread must have recorded the same pointer as a fresh
    // lookup, or null for the ids that have no record.
    for (int k = 0; k < lstIDs.size(); ++k)
    {
        Arithm* pcExpected = ArithmMgr::getInstance()->getArithm(lstIDs.at(k));
        for (int t = 0; t < nThreads; ++t)
            EXPECT_EQ(vecSeen[t][k], pcExpected) << lstIDs.at(k).toStdString();
    }
    EXPECT_NE(ArithmMgr::getInstance()->getArithm(QStringLiteral("Nivo_TestStep")), nullptr);
    EXPECT_EQ(ArithmMgr::getInstance()->getArithm(QStringLiteral("Nivo_Four")), nullptr);
}
