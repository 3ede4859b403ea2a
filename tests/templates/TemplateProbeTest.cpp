// A plug-in carrying the template cache and the editor exports only the step
// entry points, and its cache works behind them.
#include <gtest/gtest.h>

#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>

#include <set>

#include "StepDataHub.h"

TEST(TemplateProbe, ExportsOnlyTheFiveEntryPoints)
{
    QProcess cNm;
    cNm.start("nm", {"-DC", "--defined-only", QStringLiteral(TEMPLATEPROBE_PATH)});
    ASSERT_TRUE(cNm.waitForFinished(30000));
    ASSERT_EQ(cNm.exitCode(), 0) << cNm.readAllStandardError().toStdString();
    std::set<std::string> setNames;
    for (const QByteArray& baLine : cNm.readAllStandardOutput().split('\n'))
    {
        // "address type name"; the linker's own markers (_init, _edata...) are no code of ours.
        const QList<QByteArray> vParts = baLine.trimmed().split(' ');
        if (vParts.size() < 3)
            continue;
        const QByteArray baName = baLine.mid(baLine.indexOf(' ', baLine.indexOf(' ') + 1) + 1);
        if (baName == "_init" || baName == "_fini" || baName == "_edata" || baName == "_end" ||
            baName == "__bss_start")
            continue;
        setNames.insert(baName.toStdString());
    }
    EXPECT_EQ(setNames, std::set<std::string>({"execute", "getArithmClass", "getArithmName", "getID",
                                               "showConfigWindow"}));
}

TEST(TemplateProbe, RunReadsTheTemplateThroughItsCache)
{
    QTemporaryDir cDir;
    const QString strPath = cDir.filePath("t.bmp");
    QImage img(9, 4, QImage::Format_Indexed8);
    img.setColorTable({0xff000000u, 0xffffffffu});
    img.fill(1);
    ASSERT_TRUE(img.save(strPath, "BMP"));

    QLibrary cLib(QStringLiteral(TEMPLATEPROBE_PATH));
    ASSERT_TRUE(cLib.load()) << cLib.errorString().toStdString();
    typedef const char* (*ExecFn)(char*, StepDataHub*);
    const auto pfnExecute = reinterpret_cast<ExecFn>(cLib.resolve("execute"));
    ASSERT_NE(pfnExecute, nullptr);
    StepDataHub* pcHub = StepDataHub::newInstance();
    QByteArray baConfig = ("<TmplFile>" + strPath + "</TmplFile>").toUtf8();
    EXPECT_STREQ(pfnExecute(baConfig.data(), pcHub), "9x4");
    QByteArray baMissing = ("<TmplFile>" + cDir.filePath("none.bmp") + "</TmplFile>").toUtf8();
    EXPECT_STREQ(pfnExecute(baMissing.data(), pcHub), "no template");
    StepDataHub::deleteInstance(pcHub);
}
