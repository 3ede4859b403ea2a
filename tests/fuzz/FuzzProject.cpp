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
#include <QString>

#include "FuzzSupport.h"
#include "lumoraengine.h"

namespace
{

QString g_strInput;
QString g_strSavedA;
QString g_strSavedB;

// True when the saved text has tag-like texts in its values: a value holding
// a tag of the format may read back differently, which the format allows.
bool hasTagsInValues(const QByteArray& baSaved)
{
    static const char* const s_apchTags[] = {
        "<=TaskInfo=>", "</=TaskInfo=>", "<-TaskName->", "</-TaskName->", "<-Kernel->", "</-Kernel->",
        "<-View->", "</-View->", "<-DataSource->", "</-DataSource->", "<-TaskItem->", "</-TaskItem->",
        "<-MaxExeTimes->", "</-MaxExeTimes->", "<-ArithmID->", "</-ArithmID->", "<-OptionStr->",
        "</-OptionStr->", "<-ClassName->", "</-ClassName->", "<-ArithmName->", "</-ArithmName->",
        "<-Describe->", "</-Describe->"};
    QByteArray baRest = baSaved;
    for (const char* pchTag : s_apchTags)
        baRest.replace(pchTag, "\n");
    const QByteArray baLower = baRest.toLower();
    return baLower.contains("<-") || baLower.contains("</-") || baLower.contains("<=") || baLower.contains("</=");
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
