// A test-only step plug-in that carries the template file cache and the
// binary template editor, as libBinaryAlign does: its dialog opens the editor,
// its run asks the cache for <TmplFile> and answers with the template's size.
#include <QString>

#include "DlgCreateTemplate.h"
#include "TemplateCache.h"
#include "globalfunction.h"
#include "stepframe.h"

namespace
{

class DlgConfig : public DlgCreateTemplate
{
public:
    DlgConfig(QString strConfigString, StepDataHub*, QWidget* parent)
        : DlgCreateTemplate(parent), m_strConfigString(strConfigString)
    {
    }
    QString getConfigString() { return result() == Accepted ? getTemplatePath() : QString(); }

private:
    QString m_strConfigString;
};

} // namespace

const char* executeArithm(char* szConfigString, StepDataHub* pcDataHub)
{
    if (pcDataHub == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strPath = GlobalFunction::getBody(QString::fromUtf8(szConfigString), "<TmplFile>", "</TmplFile>");
    const Nivo::Templates::TemplateInfo st = Nivo::Templates::requestTemplateInfo(strPath);
    if (!st.m_bValid)
        return transResultStr("no template");
    return transResultStr(QString("%1x%2").arg(st.m_nWidth).arg(st.m_nHeight));
}

LUMORA_STEP_PLUGIN("Nivo_TemplateProbe", "测试工具", "模板探针", DlgConfig)
