// Start-up of the two programs: the address argument, the file area, failure
// to listen, the auto-run project and the end on SIGTERM.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include "HostRunUtil.h"

namespace
{

QByteArray u8(const char* pchText)
{
    return QByteArray(pchText);
}

// A project whose one task prints strText on every cycle.
QByteArray printingProject(const QString& strText)
{
    return taskBlock(QStringLiteral("p"), testSourceConfig(), printStep(QStringLiteral("s"), strText)).toUtf8();
}

// Stops what runs and gives the report of a run of a project without steps,
// which carries the messages left in the queues.
QByteArray leftMessages(HostClient& cClient, HostProgram& cProgram)
{
    if (!cProgram.writeFile(QStringLiteral("FileData/empty.lumo"),
                            taskBlock(QStringLiteral("e"), testSourceConfig(), QString()).toUtf8()))
        return "write failed";
    const Reply cStop = cClient.call("StopLumo");
    if (cStop.m_baName != "StopLumoOK")
        return "StopLumo: " + cStop.m_baName;
    const Reply cReply = cClient.call("ExecuteLumoOnce", "empty.lumo");
    return cReply.m_baName + ":" + cReply.m_baPayload;
}

} // namespace

TEST(DeviceHostProgram, ListensOnTheAddressOfItsArgument)
{
    HostProgram cProgram(false);
    ASSERT_TRUE(cProgram.isValid());
    // Only the auto-run program reads this file.
    ASSERT_TRUE(cProgram.writeFile(QStringLiteral("FileData/AutoRun.txt"), "p.lumo"));
    ASSERT_TRUE(cProgram.writeFile(QStringLiteral("FileData/p.lumo"), printingProject(QStringLiteral("x"))));
    ASSERT_TRUE(cProgram.start({QStringLiteral("127.0.0.1")})) << cProgram.out().constData()
                                                               << cProgram.err().constData();
    EXPECT_TRUE(cProgram.out().startsWith("IP[127.0.0.1] Port[9090]\n")) << cProgram.out().constData();

    HostClient cClient;
    ASSERT_TRUE(cClient.connectTo(QStringLiteral("127.0.0.1")));
    const Reply cReply = cClient.call("CheckConnection");
    EXPECT_EQ(u8("CheckConnectionOK"), cReply.m_baName);
    EXPECT_TRUE(cReply.m_baPayload.isEmpty());

    const Reply cBase = cClient.call("GetBasePath");
    EXPECT_EQ(QFileInfo(cProgram.fileData()).canonicalFilePath() + QLatin1Char('/'),
              QString::fromUtf8(cBase.m_baPayload));
    EXPECT_TRUE(QFileInfo(cProgram.dir() + QStringLiteral("/FileData")).isDir());
    cClient.close();

    EXPECT_EQ(0, cProgram.stop());
    EXPECT_FALSE(cProgram.err().contains("AutoRun")) << cProgram.err().constData();
}

TEST(DeviceHostProgram, EndsWithAFailureWhenItCannotListen)
{
    const QString strBusy = testAddress(1);
    // Another run of this test may hold the address for a moment.
    QTcpServer cHolder;
    for (int i = 0; i < 40 && !cHolder.listen(QHostAddress(strBusy), 9090); ++i)
        QThread::msleep(500);
    ASSERT_TRUE(cHolder.isListening()) << cHolder.errorString().toStdString();

    for (const QString& strIP : {strBusy, QStringLiteral("no.such.address")})
    {
        HostProgram cProgram(false);
        ASSERT_TRUE(cProgram.isValid());
        EXPECT_FALSE(cProgram.start({strIP}, false));
        EXPECT_NE(0, cProgram.waitForExit(30000)) << strIP.toStdString();
        const QByteArray baIP = strIP.toLatin1();
        EXPECT_EQ("IP[" + baIP + "] Port[9090]\nstart server failed, please reassure ip[" + baIP + "] is valid.",
                  cProgram.out());
    }
}

TEST(DeviceHostProgram, AutoRunStartsTheNamedProject)
{
    HostProgram cProgram(true);
    ASSERT_TRUE(cProgram.isValid());
    // Blanks and a line break after the path are not part of it.
    ASSERT_TRUE(cProgram.writeFile(QStringLiteral("FileData/AutoRun.txt"), "line/run.lumo \r\n"));
    ASSERT_TRUE(cProgram.writeFile(QStringLiteral("FileData/line/run.lumo"), printingProject(QStringLiteral("auto"))));
    // A step library that cannot be loaded is reported in the log: nothing
    // waits for a message box to be closed.
    ASSERT_TRUE(cProgram.writeFile(QStringLiteral("baseArithm/libBroken.so"), "not a library"));
    const QString strIP = testAddress(2);
    ASSERT_TRUE(cProgram.start({strIP})) << cProgram.err().constData();

    HostClient cClient;
    ASSERT_TRUE(cClient.connectTo(strIP));
    QThread::msleep(300);
    const QByteArray baLeft = leftMessages(cClient, cProgram);
    EXPECT_TRUE(baLeft.startsWith("ExecuteLumoOnceOK:<Msg>auto</Msg>")) << baLeft.constData();
    EXPECT_TRUE(cProgram.err().contains("AutoRun: " + cProgram.fileData().toUtf8() + "line/run.lumo"))
        << cProgram.err().constData();
    EXPECT_TRUE(cProgram.err().contains("libBroken.so")) << cProgram.err().constData();

    // Started again, so that the program ends with running tasks.
    EXPECT_EQ(u8("ExecuteLumoOK"), cClient.call("ExecuteLumo", "line/run.lumo").m_baName);
    cClient.close();
    EXPECT_EQ(0, cProgram.stop());
}

TEST(DeviceHostProgram, AutoRunLogsWhatItCannotStart)
{
    const struct
    {
        const char* pchAutoRun;     // null: no AutoRun.txt
        const char* pchLog;
    } astCases[] = {
        {nullptr, "AutoRun: No task assigned."},
        {"missing.lumo\n", "File is not exists."},
        {"../outside.lumo", "outside the file area"},
    };
    int nIndex = 3;
    for (const auto& stCase : astCases)
    {
        HostProgram cProgram(true);
        ASSERT_TRUE(cProgram.isValid());
        ASSERT_TRUE(QDir().mkpath(cProgram.fileData()));
        ASSERT_TRUE(cProgram.writeFile(QStringLiteral("outside.lumo"), printingProject(QStringLiteral("out"))));
        if (stCase.pchAutoRun != nullptr)
        {
            ASSERT_TRUE(cProgram.writeFile(QStringLiteral("FileData/AutoRun.txt"), stCase.pchAutoRun));
        }
        const QString strIP = testAddress(nIndex++);
        ASSERT_TRUE(cProgram.start({strIP})) << cProgram.err().constData();

        // It serves all the same.
        HostClient cClient;
        ASSERT_TRUE(cClient.connectTo(strIP));
        EXPECT_EQ(u8("CheckConnectionOK"), cClient.call("CheckConnection").m_baName);
        const QByteArray baLeft = leftMessages(cClient, cProgram);
        EXPECT_EQ(u8("ExecuteLumoOnceOK:"), baLeft);
        EXPECT_TRUE(cProgram.err().contains(stCase.pchLog)) << cProgram.err().constData();
        cClient.close();
        EXPECT_EQ(0, cProgram.stop());
    }
}
