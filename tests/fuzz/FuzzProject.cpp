// Fuzz target: the text of a project file as the engine's embedding interface
// opens it (openTasksFile: read, decode, check, build the tasks). The tasks
// are built, never run.
//
// Checked besides crashes: a project the engine accepted and saved again is
// accepted when opened; and, when no value holds a text that looks like a tag
// of the format, saving it again gives the same text.

#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include "FuzzSupport.h"
#include "lumoraengine.h"

namespace
{

QString g_strInput;
QString g_strSavedA;
QString g_strSavedB;

// True unless the saved text is exactly the writer's layout with values that
// hold nothing like a tag of the format ("<-", "</-", "<=", "</="): a value
// holding a tag may read back differently, which the format allows.
bool hasTagsInValues(const QByteArray& baSaved)
{
    static const QString V = QStringLiteral("(?:(?!<-|</-|<=|</=)[\\s\\S])*");
    static const QString N = QStringLiteral("-?[0-9]+");
    static const QRegularExpression s_cLayout(
        QStringLiteral("\\A(?:<=TaskInfo=>\\n<-TaskName->%1</-TaskName->\\n<-Kernel->%2</-Kernel->\\n"
                       "<-View->%2</-View->\\n(?:<-DataSource->\\n%1\\n</-DataSource->\\n)?"
                       "(?:<-TaskItem->\\n<-MaxExeTimes->%2</-MaxExeTimes->\\n<-ArithmID->%1</-ArithmID->\\n"
                       "<-OptionStr->\\n%1\\n</-OptionStr->\\n<-ClassName->%1</-ClassName->\\n"
                       "<-ArithmName->%1</-ArithmName->\\n<-Describe->%1</-Describe->\\n</-TaskItem->\\n)*"
                       "\\n</=TaskInfo=>\\n)*\\z")
            .arg(V, N));
    return !s_cLayout.match(QString::fromUtf8(baSaved)).hasMatch();
}

QByteArray local8(const QString& strPath)
{
    return strPath.toLocal8Bit();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    const QString strDir = FuzzSupport::scratchFolder();
    g_strInput = strDir + QLatin1String("/input.lumo");
    g_strSavedA = strDir + QLatin1String("/saved-a.lumo");
    g_strSavedB = strDir + QLatin1String("/saved-b.lumo");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    LumoraEngine* pcEngine = LumoraEngine::getInstance();
    if (!FuzzSupport::writeFile(g_strInput, QByteArray(reinterpret_cast<const char*>(pData), static_cast<int>(nSize))))
        FuzzSupport::fail("cannot write the input file");

    QByteArray baPath = local8(g_strInput);
    const QByteArray baResult = pcEngine->openTasksFile(baPath.data());
    if (!baResult.isEmpty())
    {
        if (baResult != "invalid project file." && baResult != "open file failed.")
            FuzzSupport::fail("openTasksFile gave an unknown text");
        return 0;
    }

    QByteArray baPathA = g_strSavedA.toUtf8();
    if (QByteArray(pcEngine->saveTasksFile(baPathA.data())) != "")
        FuzzSupport::fail("an opened project could not be saved");
    const QByteArray baSavedA = FuzzSupport::readFile(g_strSavedA);

    QByteArray baPathA8 = local8(g_strSavedA);
    if (QByteArray(pcEngine->openTasksFile(baPathA8.data())) != "")
    {
        std::fprintf(stderr, "saved text:\n%s\n", baSavedA.constData());
        FuzzSupport::fail("a project the engine saved is not accepted when opened");
    }
    QByteArray baPathB = g_strSavedB.toUtf8();
    if (QByteArray(pcEngine->saveTasksFile(baPathB.data())) != "")
        FuzzSupport::fail("a reopened project could not be saved");
    const QByteArray baSavedB = FuzzSupport::readFile(g_strSavedB);
    if (baSavedA != baSavedB && !hasTagsInValues(baSavedA))
    {
        std::fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", baSavedA.constData(), baSavedB.constData());
        FuzzSupport::fail("saving, opening and saving again changed the project");
    }
    return 0;
}
