// The sample project of scripts/run.sh (written by scripts/sample-project.sh)
// in DeviceHost: one run reports the picture size its script step prints.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLibrary>
#include <QProcess>

#include "HostRunUtil.h"
#include "StepDataHub.h"

namespace
{

// Whether the script step beside the test gives the picture functions' results
// yet (getRGB answers with a pointer, a width and a height).
bool scriptStepHasPictures()
{
    QLibrary cLib(QCoreApplication::applicationDirPath() + "/baseArithm/libScriptStep.so");
    typedef const char* (*FnExecute)(char*, StepDataHub*);
    FnExecute fnExecute = reinterpret_cast<FnExecute>(cLib.resolve("execute"));
    if (fnExecute == nullptr)
        return false;
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    QByteArray baConfig("<LUAScript>outputMessage(select('#', getRGB(1)))</LUAScript>");
    const QByteArray baResult(fnExecute(baConfig.data(), pcRAZ));
    StepDataHub::deleteInstance(pcRAZ);
    return baResult == "<CMD>print:3</CMD>";
}

} // namespace

TEST(SampleProject, OneRunPrintsThePictureSize)
{
    if (!scriptStepHasPictures())
        GTEST_SKIP() << "the script step's getRGB is not built yet";
    HostProgram cProgram(false);
    ASSERT_TRUE(cProgram.isValid());
    ASSERT_EQ(0, QProcess::execute("bash", {QStringLiteral(LUMO_SOURCE_DIR "/scripts/sample-project.sh"),
                                            cProgram.fileData() + "."}));
    const QString strIP = testAddress(40);
    ASSERT_TRUE(cProgram.start({strIP})) << cProgram.err().constData();
    HostClient cClient;
    ASSERT_TRUE(cClient.connectTo(strIP));
    const Reply cReply = cClient.call("ExecuteLumoOnce", "sample/sample.lumo");
    EXPECT_EQ(QByteArray("ExecuteLumoOnceOK"), cReply.m_baName);
    EXPECT_EQ(QByteArray("<Msg>picture 640x480</Msg>"), cReply.m_baPayload);
    // A second run: the script step has reached its run limit.
    const Reply cAgain = cClient.call("ExecuteLumoOnce", "sample/sample.lumo");
    EXPECT_EQ(QByteArray("ExecuteLumoOnceOK"), cAgain.m_baName);
    cClient.close();
    EXPECT_EQ(0, cProgram.stop()) << cProgram.err().constData();
}
