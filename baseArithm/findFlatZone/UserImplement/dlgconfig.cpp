#include "dlgconfig.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QStringList>

#include <cstring>
#include <new>
#include <vector>

#include "ArithmParam.h"
#include "DlgText.h"
#include "StepDataHub.h"
#include "arithm.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    m_pcCanvasSrc = new Form(nullptr, false);
    m_pcCanvasDst = new Form(nullptr, true);

    // A Gray8 input named by its id alone, two canvases, no GPU option, no
    // output group; a refused OK keeps the dialog open.
    Options stOptions;
    stOptions.bKindItem = false;
    stOptions.bGpuOption = false;
    setUpCommon(stOptions, m_pcCanvasSrc, m_pcCanvasDst);

    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    delete ui;
}

void DlgConfig::parseConfigString()
{
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    m_nSrcWidth = 0;
    m_nSrcHeight = 0;
    // The input (an id that is missing or no number is none), shown.
    parseCommonOpening();
    const QString& s = m_strConfigString;

    m_nResultPicID = StepKit::intItemOr(s, "ResultPicID", -1);
    ui->edtOutputName->setText(StepKit::item(s, "OutputName"));
    ui->edtOutputDescribe->setText(StepKit::item(s, "OutputDescribe"));

    const QStringList lstFields = StepKit::splitKeep(StepKit::item(s, "ArithmParam"), QLatin1Char(','));
    if (lstFields.size() >= 2)
    {
        ui->cmbSmoothDeg->setCurrentIndex(StepKit::toIntOr(lstFields.at(0), 0) - 1);
        ui->edtMinArea->setText(lstFields.at(1));
    }
    m_pcCanvasSrc->update();
}

QString DlgConfig::paramText() const
{
    return Arithm::paramText(ui->cmbSmoothDeg->currentIndex() + 1, StepKit::toIntOr(ui->edtMinArea->text(), 0));
}

bool DlgConfig::outputNamed()
{
    const QString strName = ui->edtOutputName->text();
    if (strName.isEmpty())
    {
        warn(QStringLiteral("未定义输出图像名称"));
        return false;
    }
    return DlgText::checkSafe(this, strName) && DlgText::checkSafe(this, ui->edtOutputDescribe->text());
}

bool DlgConfig::createConfigString()
{
    // Without a store the dialog stays open without a word.
    bool bRefused = false;
    if (!createCommonOpening(bRefused))
        return false;
    if (!outputNamed())
    {
        m_strConfigString.clear();
        return false;
    }

    // Every check passed: the result picture is made the first time (empty;
    // the run sizes it) and named on every OK. The source is never the
    // result (the run refuses that): a result id naming it is none.
    const QString strName = ui->edtOutputName->text();
    const QString strDescribe = ui->edtOutputDescribe->text();
    if (m_nResultPicID < 0 || m_nResultPicID == m_nSrcPicID)
        m_nResultPicID = m_pcRAZ->getParamGray8(-1)->getID();
    ParamGray8* pcResult = m_pcRAZ->getParamGray8(m_nResultPicID);
    pcResult->setName(strName);
    pcResult->setDescribe(strDescribe);

    m_strConfigString += StepKit::tagged("OutputName", strName) + StepKit::tagged("OutputDescribe", strDescribe) +
                         StepKit::tagged("ResultPicID", m_nResultPicID) + StepKit::tagged("ArithmParam", paramText());
    return true;
}

void DlgConfig::on_btnApply_clicked()
{
    if (!hasStore() || m_nSrcPicID < 0)
    {
        warn(QStringLiteral("图片尺寸不能为0"));
        return;
    }
    ArithmParam* pcParam = nullptr;
    if (!trialInput(pcParam))
        return;
    ParamGray8* pcSrc = static_cast<ParamGray8*>(pcParam);
    const int nWidth = pcSrc->getWidth();
    const int nHeight = pcSrc->getHeight();
    m_nSrcWidth = nWidth;
    m_nSrcHeight = nHeight;
    // A picture the run refuses is refused here with the run's text.
    if (nWidth < 2 || nHeight < 2 || nWidth > StepKit::gnMaxShortSide || nHeight > StepKit::gnMaxShortSide)
    {
        warn(QString::fromLatin1(StepKit::gszErrConfigFormat));
        return;
    }

    // The level and area read from the item OK writes, as the run reads them.
    int nLevel = 0;
    int nMinArea = 0;
    Arithm::readParam(StepKit::tagged("ArithmParam", paramText()), nLevel, nMinArea);

    const size_t nCount = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    std::vector<unsigned char> vResult;
    QImage cResult(nWidth, nHeight, QImage::Format_Indexed8);
    try
    {
        vResult.resize(nCount);
    }
    catch (const std::bad_alloc&)
    {
        vResult.clear();
    }
    if (vResult.empty() || cResult.isNull() ||
        !Arithm::markFlatZones(pcSrc->getGray8(), vResult.data(), nWidth, nHeight, nLevel, nMinArea))
    {
        warn(QString::fromLatin1(StepKit::gszErrMemory));
        return;
    }
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(cResult.scanLine(y), vResult.data() + static_cast<size_t>(y) * static_cast<size_t>(nWidth),
                    static_cast<size_t>(nWidth));
    showOnCanvas(m_pcCanvasDst, cResult);
}
