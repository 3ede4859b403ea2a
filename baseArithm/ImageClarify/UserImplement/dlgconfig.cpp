#include "dlgconfig.h"

#include <algorithm>

#include <QImage>
#include <QLineEdit>

#include "ArithmParam.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "userimplement.h"
#include "viewform.h"

namespace
{

const int s_nGray8Tab = 1;
const int s_nParams = 7;

// Fields of <ArithmParam>: radius, sigma, tolerance, alpha, enhancement rate,
// lambda, iterations.
enum Field
{
    RADIUS,
    SIGMA,
    TOLERANCE,
    ALPHA,
    RATE,
    LAMBDA,
    ITERATIONS
};

// Per operation (cmbArithm order): the fields shown and the texts written
// into them when the operation is chosen (null: left as it is).
struct Operation
{
    const char* apchTexts[s_nParams];
};
const Operation s_astOperations[] = {
    {{"5", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {{nullptr, "1", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {{"5", nullptr, "5", nullptr, nullptr, nullptr, nullptr}},
    {{"5", "1.5", nullptr, nullptr, nullptr, nullptr, "5"}},
    {{nullptr, nullptr, nullptr, "1", "3", "1", "10"}},
    {{"5", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
};
const int s_nOperations = int(sizeof(s_astOperations) / sizeof(s_astOperations[0]));

// The parameters the run takes when <ArithmParam> is short: shown as such.
const char s_szShortParam[] = "1.0";

} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : RegionListDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    QLineEdit* apc[s_nParams] = {ui->edtRadius, ui->edtSigma,  ui->edtErr,     ui->edtAlpha,
                                 ui->edtEnhanceRatio, ui->edtLemda, ui->edtItrTimes};
    std::copy(apc, apc + s_nParams, m_apcParams);

    m_pcCanvasSrc = new Form;
    m_pcCanvasDst = new Form;
    // Both picture tables and the GPU option, no output group, the Gray8 page
    // first; OK closes whatever it found.
    Options stOptions;
    stOptions.eOk = OkVariant::AlwaysClose;
    stOptions.nStartTab = s_nGray8Tab;
    setUpCommon(stOptions, m_pcCanvasSrc, m_pcCanvasDst);

    setUpRegionList(m_pcCanvasSrc);

    on_cmbArithm_currentIndexChanged(0);
    parseConfigString();
}

DlgConfig::~DlgConfig() = default;

void DlgConfig::parseConfigString()
{
    if (m_strConfigString.isEmpty() || !parseCommonOpening())
        return;
    const QString& s = m_strConfigString;

    // Checked also when the box is disabled: the GPU asked for stays asked for.
    if (StepKit::intItemOr(s, "UseCUDA", 0) == 1)
        ui->chkUseCuda->setChecked(true);
    ui->cmbArithm->setCurrentIndex(StepKit::intItemOr(s, "ArithmType", 0));

    // A short list: the run takes 1.0 for every parameter, shown as such.
    const QStringList lst = StepKit::splitKeep(StepKit::item(s, "ArithmParam"), QLatin1Char(','));
    for (int i = 0; i < s_nParams; ++i)
        m_apcParams[i]->setText(lst.size() >= s_nParams ? lst.at(i) : QLatin1String(s_szShortParam));

    restoreRegions(s);
}

QString DlgConfig::composedConfig() const
{
    double adParam[s_nParams];
    for (int i = 0; i < s_nParams; ++i)
        adParam[i] = double(StepKit::toFloatOr(m_apcParams[i]->text(), 0.0f) + 0.00001f);
    QString s = StepKit::tagged("SrcPicType", m_nSrcPicType) + StepKit::tagged("SrcPicID", m_nSrcPicID) +
                StepKit::tagged("UseCUDA", ui->chkUseCuda->isChecked() ? 1 : 0) +
                StepKit::tagged("ArithmType", ui->cmbArithm->currentIndex()) +
                QString::asprintf("<ArithmParam>%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f</ArithmParam>", adParam[0],
                                  adParam[1], adParam[2], adParam[3], adParam[4], adParam[5], adParam[6]);
    return s + regionsItem();
}

void DlgConfig::on_cmbArithm_currentIndexChanged(int nIndex)
{
    if (nIndex < 0 || nIndex >= s_nOperations)
        return;
    const Operation& st = s_astOperations[nIndex];
    for (int i = 0; i < s_nParams; ++i)
    {
        m_apcParams[i]->setVisible(st.apchTexts[i] != nullptr);
        if (st.apchTexts[i] != nullptr)
            m_apcParams[i]->setText(QLatin1String(st.apchTexts[i]));
    }
}

void DlgConfig::on_btnApply_clicked()
{
    if (!hasStore() || m_nSrcPicID < 0)
        return;
    ArithmParam* pcInput = nullptr;
    if (!trialInput(pcInput))
    {
        m_pcCanvasDst->update();
        return;
    }
    int nWidth = 0, nHeight = 0;
    unsigned char* puch = nullptr;
    StepKit::findPicture(m_pcRAZ, m_nSrcPicType, m_nSrcPicID, 0, puch, nWidth, nHeight);
    m_nSrcWidth = nWidth;
    m_nSrcHeight = nHeight;
    // What the run refuses is refused here with its text.
    if (nWidth < 2 || nHeight < 2)
    {
        warn(QString::fromLatin1(StepKit::gszErrConfigFormat));
        return;
    }

    // The config string OK would write, run by the step's code on a copy.
    const QString strConfig = composedConfig();
    if (trialRefusedForGpu(ClarifyStep::asksGpu(strConfig)))
        return;
    const bool bGray = m_nSrcPicType != 0;
    showTrial(pcInput, [&](unsigned char* puchCopy, int w, int h) {
        return ClarifyStep::processPicture(strConfig, puchCopy, w, h, bGray);
    });
}
