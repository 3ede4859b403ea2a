// Dispatch to the command groups, the lock and the plugged-in groups.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ClientServer.h"
#include "CommandGroup.h"
#include "CommandParser.h"
#include "TestServer.h"

namespace
{
// The exact payload a locked server sends with "Locked". The lock test also checks its length: 32
// bytes.
const QByteArray s_baLockedText = "Send \"Unlock\" command to unlock.";

// Each test gets a new server rooted in the FileData folder of its own temporary directory, and
// one client already connected to it. A port of 0 means the server did not start listening.
class DispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_pcServer.reset(new TestServer(m_cDir.path() + "/FileData/"));
        ASSERT_NE(m_pcServer->port(), 0);
        ASSERT_TRUE(m_cClient.connectTo(m_pcServer->port()));
    }
    void TearDown() override
    {
        // The client disconnects first, so its connection ends while the server it talks to still
        // exists.
        m_cClient.disconnect();
        m_pcServer.reset();
    }

    QTemporaryDir m_cDir;
    std::unique_ptr<TestServer> m_pcServer;
    TestClient m_cClient;
};

// Answers one name with the payload it got, as a plugged-in group does.
class EchoGroup : public CommandGroup
{
public:
    // The one command name this group answers. Any other name is left alone.
    explicit EchoGroup(const char* pchName) : m_strName(QLatin1String(pchName)) {}
    // Returns 0 for every name but its own. On a match it replies with the name plus "OK", echoes
    // the payload bytes and length it was given, and returns 1.
    int parserCommand(CommandParser*, QString& strName, char* pchData, int nLength,
                      ClientServer* pcConnection) override
    {
        if (strName != m_strName)
        {
            return 0;
        }
        pcConnection->sendCommand(strName + QStringLiteral("OK"), pchData, nLength);
        return 1;
    }
    QString m_strName;
};
}

TEST_F(DispatchTest, BaseCommands)
{
    struct Case
    {
        QByteArray baName;
        QByteArray baReply;
    };
    // Names must match exactly: different case, a trailing space and an empty name are all
    // unknown. Unlock succeeds twice in a row, the second time with no lock held. Every reply has
    // an empty payload, although each call sends "ignored".
    const Case acCases[] = {
        {"CheckConnection", "CheckConnectionOK"},
        {"checkconnection", "InvalidCommand"},
        {"CheckConnection ", "InvalidCommand"},
        {"Lock", "LockOK"},
        {"Unlock", "UnlockOK"},
        {"Unlock", "UnlockOK"},
        {"", "InvalidCommand"},
        {"NoSuchCommand", "InvalidCommand"},
    };
    for (const Case& cCase : acCases)
    {
        Reply cReply = m_cClient.call(cCase.baName, "ignored");
        EXPECT_EQ(cReply.baName, cCase.baReply) << cCase.baName.constData();
        EXPECT_TRUE(cReply.baPayload.isEmpty());
    }
}

TEST_F(DispatchTest, LockHoldsForEveryConnectionUntilUnlock)
{
    TestClient cOther;
    ASSERT_TRUE(cOther.connectTo(m_pcServer->port()));
    // The lock is taken on one connection, and the checks below run on the other, so the lock
    // holds for every connection and not only the one that took it.
    ASSERT_EQ(m_cClient.call("Lock").baName, QByteArray("LockOK"));

    // Every name gets "Locked" here: a file command, an unknown name, "PleaseAddYourCommand"
    // (which otherwise gives no reply) and a project command. CheckConnection alone still works.
    for (const QByteArray& baName : {QByteArray("GetBasePath"), QByteArray("NoSuchCommand"),
                                     QByteArray("PleaseAddYourCommand"), QByteArray("ExecuteLumo")})
    {
        Reply cReply = cOther.call(baName);
        EXPECT_EQ(cReply.baName, QByteArray("Locked")) << baName.constData();
        EXPECT_EQ(cReply.baPayload, s_baLockedText);
        EXPECT_EQ(cReply.baPayload.size(), 32);
    }
    EXPECT_EQ(cOther.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    EXPECT_TRUE(m_pcServer->parser()->IsLocked());

    // The mailbox is served while locked.
    ASSERT_TRUE(cOther.send(TestClient::package("ExtCmd_Add 1 0", "locked mail")));
    // "ExtCmd_Add" sends no reply. Replies on a connection come in order, so this answer shows
    // that the add before it has been handled before the other connection asks for the mail.
    ASSERT_EQ(cOther.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    // Mail stored under 1 by one connection is fetched by the other, with the text as payload.
    Reply cMail = m_cClient.call("ExtCmd_Get 1");
    EXPECT_EQ(cMail.baName, QByteArray("ExtCmd_Response"));
    EXPECT_EQ(cMail.baPayload, QByteArray("locked mail"));

    // Unlock is accepted from a connection other than the one that locked.
    EXPECT_EQ(cOther.call("Unlock").baName, QByteArray("UnlockOK"));
    Reply cBase = m_cClient.call("GetBasePath");
    // GetBasePath answers with its own name, not with an "OK" suffix.
    EXPECT_EQ(cBase.baName, QByteArray("GetBasePath"));
    EXPECT_TRUE(cBase.baPayload.endsWith("FileData/"));
    cOther.disconnect();
}

TEST_F(DispatchTest, CommandsWithoutReply)
{
    // None of these answers; the CheckConnection behind them is the first reply.
    QByteArray baBytes = TestClient::package("PleaseAddYourCommand") + TestClient::package("ExtCmd_Response", "x")
                         + TestClient::package("ExtCmd_Get") + TestClient::package("ExtCmd_Add 5", "no time-out")
                         + TestClient::package("ExtCmd_Other 5 0") + TestClient::package("CheckConnection");
    // All six packages go out in a single write. None of the first five may answer, so the first
    // reply read must belong to CheckConnection, and silentFor then shows that no late reply
    // follows.
    ASSERT_TRUE(m_cClient.send(baBytes));
    Reply cReply;
    ASSERT_TRUE(m_cClient.readReply(&cReply));
    EXPECT_EQ(cReply.baName, QByteArray("CheckConnectionOK"));
    EXPECT_TRUE(m_cClient.silentFor(200));
    // "ExtCmd_Add" without a time-out part stored nothing.
    EXPECT_TRUE(m_cClient.call("ExtCmd_Get 5").baPayload.isEmpty());
}

TEST_F(DispatchTest, GroupsArePluggedInTheirOrder)
{
    // The camera group comes before file access, the project group after it:
    // a camera group that claims "GetBasePath" wins, a project group that
    // claims it never sees it.
    EchoGroup cCamera("GetBasePath");
    EchoGroup cProject("SnapImageMain");
    EchoGroup cLateProject("GetDirList");
    // Only the camera and project slots are filled here. "GetBasePath" is claimed by the camera
    // group and "SnapImageMain" by the project group.
    m_pcServer->parser()->setCommandGroup(CommandParser::GroupMainCCD, &cCamera);
    m_pcServer->parser()->setCommandGroup(CommandParser::GroupLumora, &cProject);

    // The reply name with "OK" and the echoed payload show that the camera group, not file access,
    // answered.
    Reply cReply = m_cClient.call("GetBasePath", "p");
    EXPECT_EQ(cReply.baName, QByteArray("GetBasePathOK"));
    EXPECT_EQ(cReply.baPayload, QByteArray("p"));
    cReply = m_cClient.call("SnapImageMain", "a|5");
    EXPECT_EQ(cReply.baName, QByteArray("SnapImageMainOK"));
    EXPECT_EQ(cReply.baPayload, QByteArray("a|5"));

    m_pcServer->parser()->setCommandGroup(CommandParser::GroupLumora, &cLateProject);
    // File access answers "GetDirList" with its plain name. The echo group would have added "OK",
    // so the project group never saw the command.
    EXPECT_EQ(m_cClient.call("GetDirList").baName, QByteArray("GetDirList"));

    ASSERT_EQ(m_cClient.call("Lock").baName, QByteArray("LockOK"));
    // The lock also blocks commands of plugged-in groups.
    EXPECT_EQ(m_cClient.call("SnapImageMain").baName, QByteArray("Locked"));
    ASSERT_EQ(m_cClient.call("Unlock").baName, QByteArray("UnlockOK"));

    // The echo groups live on this test's stack, so they are unplugged before the test ends. After
    // that, nothing answers "SnapImageMain".
    m_pcServer->parser()->setCommandGroup(CommandParser::GroupMainCCD, nullptr);
    m_pcServer->parser()->setCommandGroup(CommandParser::GroupLumora, nullptr);
    EXPECT_EQ(m_cClient.call("SnapImageMain").baName, QByteArray("InvalidCommand"));
}
