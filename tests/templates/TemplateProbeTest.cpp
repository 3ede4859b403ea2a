// A plug-in carrying the template cache and the editor exports only the step
// entry points, and its cache works behind them.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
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
        // Type descriptions of the standard library's own classes are shared
        // by the whole process by design (the undefined-behaviour checks of a
        // sanitizer build refer to them); they hold no state of the plug-in.
        if (baName.startsWith("typeinfo for std::") || baName.startsWith("typeinfo name for std::"))
            continue;
        setNames.insert(baName.toStdString());
    }
    EXPECT_EQ(setNames, std::set<std::string>({"execute", "getArithmClass", "getArithmName", "getID",
                                               "showConfigWindow"}));
}

namespace
{

typedef const char* (*ExecFn)(char*, StepDataHub*);

ExecFn loadExecute(QLibrary& cLib)
{
    EXPECT_TRUE(cLib.load()) << cLib.errorString().toStdString();
    return reinterpret_cast<ExecFn>(cLib.resolve("execute"));
}

std::string run(ExecFn pfnExecute, StepDataHub* pcHub, const QString& strPath)
{
    QByteArray baConfig = ("<TmplFile>" + strPath + "</TmplFile>").toUtf8();
    return pfnExecute(baConfig.data(), pcHub);
}

void writeTemplate(const QString& strPath, int w, int h)
{
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorTable({0xff000000u, 0xffffffffu});
    img.fill(1);
    ASSERT_TRUE(img.save(strPath, "BMP"));
    QFile f(strPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 3, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
}

} // namespace

// Each plug-in has a cache of its own: a file rewritten under the same time
// still gives the first plug-in its cached record, and a second plug-in the
// new picture.
TEST(TemplateProbe, EachPlugInHasItsOwnCache)
{
    QTemporaryDir cDir;
    const QString strPath = cDir.filePath("t.bmp");
    writeTemplate(strPath, 9, 4);

    QLibrary cLib(QStringLiteral(TEMPLATEPROBE_PATH));
    QLibrary cCopy(QStringLiteral(TEMPLATEPROBE_COPY_PATH));
    const ExecFn pfnExecute = loadExecute(cLib);
    const ExecFn pfnCopy = loadExecute(cCopy);
    ASSERT_TRUE(pfnExecute && pfnCopy);
    StepDataHub* pcHub = StepDataHub::newInstance();
    EXPECT_EQ(run(pfnExecute, pcHub, strPath), "9x4");
    writeTemplate(strPath, 5, 6);
    EXPECT_EQ(run(pfnExecute, pcHub, strPath), "9x4");
    EXPECT_EQ(run(pfnCopy, pcHub, strPath), "5x6");
    EXPECT_EQ(run(pfnExecute, pcHub, cDir.filePath("none.bmp")), "no template");
    StepDataHub::deleteInstance(pcHub);
}
