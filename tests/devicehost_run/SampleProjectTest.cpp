// The sample project of scripts/run.sh (written by scripts/sample-project.sh
// through scripts/file-area.sh)
// in DeviceHost: one run reports the picture size its script step prints.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLibrary>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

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

// The file area run.sh prepares: made when missing, and a user's edits of the
// sample project, AutoRun.txt and opt.xml survive the next start.
TEST(SampleProject, PreparingTheFileAreaAgainKeepsWhatIsThere)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QString strBin = cDir.path();
    const QString strScript = QStringLiteral(LUMO_SOURCE_DIR "/scripts/file-area.sh");
    ASSERT_EQ(0, QProcess::execute("bash", {strScript, strBin}));
    const QString strSample = strBin + "/FileData/sample/sample.lumo";
    const QString strAutoRun = strBin + "/FileData/AutoRun.txt";
    const QString strOpt = strBin + "/opt.xml";
    auto read = [](const QString& strPath) {
        QFile f(strPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_TRUE(read(strSample).contains("<-ArithmID->Nivo_ScriptLUA</-ArithmID->"));
    EXPECT_EQ(QByteArray("sample/sample.lumo"), read(strAutoRun));
    EXPECT_EQ(QByteArray("<PixFmt>1</PixFmt><ROI>640,480</ROI>"), read(strOpt));
    EXPECT_TRUE(QFileInfo(strBin + "/FileData/sample/shots").isDir());

    auto write = [](const QString& strPath, const QByteArray& ba) {
        QFile f(strPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ba);
    };
    write(strSample, "a user's own project");
    write(strAutoRun, "other/project.lumo");
    write(strOpt, "<PixFmt>0</PixFmt>");
    ASSERT_EQ(0, QProcess::execute("bash", {strScript, strBin}));
    EXPECT_EQ(QByteArray("a user's own project"), read(strSample));
    EXPECT_EQ(QByteArray("other/project.lumo"), read(strAutoRun));
    EXPECT_EQ(QByteArray("<PixFmt>0</PixFmt>"), read(strOpt));
}
