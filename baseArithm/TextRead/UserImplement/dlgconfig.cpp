#include "dlgconfig.h"

#include <QFile>
#include <QFileInfo>
#include <QTextEdit>

#include <cstring>
#include <vector>

#include "DlgPrompt.h"
#include "DlgText.h"
#include "StepDataHub.h"
#include "arithm.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "userimplement.h"
#include "viewform.h"

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig), m_pHolder(new Arithm(QString()))
{
    // The engine starts from the configured font when it lies in a "tessdata" folder.
    if (!strConfigString.isEmpty())
    {
        const QString strFontLib = StepKit::item(strConfigString, "FontLib");
        if (inTessdata(strFontLib))
            useFont(strFontLib);
    }

    ui->setupUi(this);
    m_pcCanvas = new Form;
    // The Gray8 table only, one canvas, no GPU option, no output group; by
    // default a refused OK keeps the dialog open.
    Options stOptions;
    stOptions.bKindItem = false;
    stOptions.bGpuOption = false;
    setUpCommon(stOptions, m_pcCanvas, nullptr);

    setUpRegionList(m_pcCanvas);
    parseConfigString();
}

DlgConfig::~DlgConfig()
{
}

bool DlgConfig::inTessdata(const QString& strFontLib)
{
    if (strFontLib.isEmpty())
        return false;
    const QString strFolder = QFileInfo(strFontLib).absolutePath();
    return strFolder.endsWith(QLatin1String("tessdata")) || strFolder.endsWith(QLatin1String("tessdata/"));
}

bool DlgConfig::useFont(const QString& strFontLib)
{
    // The run takes no engine for a font file that is not there.
    if (strFontLib.isEmpty() || !QFile::exists(strFontLib))
        return false;
    if (strFontLib != m_strEngineFont)
    {
        m_pHolder->changeFontLib(strFontLib);
        m_strEngineFont = strFontLib;
    }
    return m_pHolder->isReady();
}

void DlgConfig::parseConfigString()
{
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    const QString& s = m_strConfigString;

    parseCommonOpening();
    // Only a picture the store holds is the chosen one.
    if (findPicture(m_nSrcPicType, m_nSrcPicID) == nullptr)
        m_nSrcPicID = -1;

    ui->edtFontLIb->setText(StepKit::item(s, "FontLib"));
    m_nOutputID = StepKit::intItemOr(s, "OutputStrID", -1);
    if (m_nOutputID < 0)
        m_nOutputID = -1;
    ui->edtOutput->setText(StepKit::item(s, "OutputName"));

    restoreRegions(s);
    m_pcCanvas->update();
}

QString DlgConfig::itemsText(int nOutputID) const
{
    QString s = StepKit::tagged("SrcPicID", m_nSrcPicID) + StepKit::tagged("FontLib", ui->edtFontLIb->text()) +
                StepKit::tagged("OutputStrID", nOutputID) + StepKit::tagged("OutputName", ui->edtOutput->text());
    s += regionsItem();
    return s;
}

bool DlgConfig::createConfigString()
{
    if (!hasStore())
        return true;
    m_strConfigString.clear();
    // The checks in order; the first that fails is shown.
    const struct
    {
        bool bRefused;
        const char* pchText;
    } aChecks[] = {{m_nSrcPicID < 0, "未选中输入图像"}, {ui->edtFontLIb->text().isEmpty(), "未选择字库"}};
    for (const auto& c : aChecks)
        if (c.bRefused)
        {
            warn(QString::fromUtf8(c.pchText));
            return false;
        }
    if (!DlgText::checkSafe(this, ui->edtOutput->text()) || !DlgText::checkSafe(this, ui->edtFontLIb->text()))
        return false;

    // Every check passed: only now is a new strings value made in the store.
    if (m_nOutputID < 0)
        m_nOutputID = m_pcRAZ->getParamStrings(-1)->getID();
    m_strConfigString = itemsText(m_nOutputID);
    return true;
}

void DlgConfig::on_btnSelectFontLib_clicked()
{
    const QString strPath = DlgPrompt::getOpenFileName(this, QStringLiteral("打开字库文件"), QStringLiteral("."),
                                                       QStringLiteral("Font lib file(*.traineddata)"));
    if (strPath.isEmpty())
        return;
    if (!DlgText::checkSafe(this, strPath))
        return;
    if (!inTessdata(strPath))
    {
        warn(QStringLiteral("The last folder must be \"tessdata\""), QStringLiteral("Warning"));
        return;
    }
    ui->edtFontLIb->setText(strPath);
    useFont(strPath);
}

void DlgConfig::on_btnTest_clicked()
{
    if (!hasStore() || m_nSrcPicID < 0)
        return;
    const QString strFontLib = ui->edtFontLIb->text();
    if (strFontLib.isEmpty())
    {
        warn(QStringLiteral("未选择字库."));
        return;
    }
    ArithmParam* pcParam = nullptr;
    if (!trialInput(pcParam))
        return;

    // The picture and regions as the run reads them from the string OK writes.
    Arithm::DataInfo cDI;
    if (const char* pchErr = TextReadRun::readInput(m_pcRAZ, itemsText(m_nOutputID), cDI))
    {
        warn(QString::fromLatin1(pchErr));
        return;
    }
    if (!useFont(strFontLib))
    {
        warn(QString::fromLatin1(TextReadRun::gszErrFontLib));
        return;
    }
    std::vector<unsigned char> vCopy;
    try
    {
        vCopy.assign(cDI.m_puchData, cDI.m_puchData + static_cast<size_t>(cDI.m_nWidth) * cDI.m_nHeight);
    }
    catch (const std::bad_alloc&)
    {
        warn(QString::fromLatin1(StepKit::gszErrMemory));
        return;
    }
    cDI.m_puchData = vCopy.data();
    m_lstTestTexts = m_pHolder->doTextRead(cDI);
    ui->edtText->clear();
    for (const QString& strText : m_lstTestTexts)
        ui->edtText->append(strText);
}
