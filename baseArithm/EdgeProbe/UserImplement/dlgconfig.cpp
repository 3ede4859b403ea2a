/*
 * The border step's configuration dialog, built on GrayRoiDialog with two Form canvases.
 * parseConfigString fills the widgets, the mask and the ROIs from the stored string. itemsText
 * writes the same tags back, and both OK (createConfigString) and the Apply preview use it. The
 * preview reads that text back through Arithm::readParams, so it runs exactly the settings OK
 * would save. The mask is tracked by id and size in members that showMask sets and forgetMask
 * clears.
 */
#include "dlgconfig.h"

#include <QImage>
#include <QStringList>
#include <QTableWidget>

#include <cmath>

#include "RegionTable.h"
#include "StepDataHub.h"
#include "arithm.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

namespace
{

// The kit's kind of a Gray8 picture.
const int s_nGray8Kind = 1;

// These are the two operators that use sigma, so the Gaussian field is shown only for them.
bool isCanny(int nIndex)
{
    return nIndex == Arithm::TYPE_CANNY || nIndex == Arithm::TYPE_CANNY_SOBEL;
}

} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : GrayRoiDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    m_pcCanvasSrc = new Form;
    m_pcCanvasDst = new Form;

    // The GPU option; OK closes whatever its check found.
    Options stOptions;
    stOptions.eOk = OkVariant::AlwaysClose;
    setUpGrayRoi(stOptions, m_pcCanvasSrc, m_pcCanvasDst);

    // This is called directly because setCurrentIndex only emits when the index changes. A stored
    // operator 0 would otherwise leave the sigma field in its designer state.
    on_cmbArithm_currentIndexChanged(0);
    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    delete ui;
}

void DlgConfig::showOnCanvas(QWidget* pcCanvas, const QImage& cImage)
{
    // Only the dialog's own canvases are Forms, so the cast below is done only for them.
    if (pcCanvas != m_pcCanvasSrc && pcCanvas != m_pcCanvasDst)
        return;
    // Form::setBackImage takes a non-const reference, so a local copy is passed.
    QImage c = cImage;
    static_cast<Form*>(pcCanvas)->setBackImage(c);
    pcCanvas->update();
}

void DlgConfig::inputChosen(ArithmParam*)
{
    m_nSrcTab = 0;
    // A held mask survives a new input only when its recorded size equals the input's size.
    if (m_nMaskPicID >= 0 && (m_nMaskWidth != m_nSrcWidth || m_nMaskHeight != m_nSrcHeight))
        forgetMask();
}

void DlgConfig::parseConfigString()
{
    // With no string or no store, every widget keeps its default.
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    const QString& s = m_strConfigString;

    // Ids that are missing or not numbers name nothing.
    m_nSrcWidth = m_nSrcHeight = m_nMaskWidth = m_nMaskHeight = 0;
    m_nSrcTab = StepKit::intItemOr(s, "SrcPicType", 0);
    const int nSrcID = StepKit::intItemOr(s, "SrcPicID", -1);
    m_nMaskPicType = StepKit::intItemOr(s, "MaskPicType", 0);
    m_nMaskPicID = StepKit::intItemOr(s, "MaskPicID", -1);
    // Every negative mask id is normalised to -1, meaning no mask.
    if (m_nMaskPicID < 0)
        m_nMaskPicID = -1;

    // Only the Gray8 tab (0) restores an input by id. Any other kind restores none, but the id is
    // still kept below.
    restoreInput(m_nSrcTab == 0 ? nSrcID : -1);
    m_nSrcPicID = nSrcID < 0 ? -1 : nSrcID;

    ui->edtMaskPic->clear();
    if (m_nMaskPicType == 0)
    {
        if (ParamGray8* pcMask = StepKit::findGray8(m_pcRAZ, m_nMaskPicID))
        {
            // This is a reverse lookup from the mask id to its table row. It gives -1 when the
            // mask is not listed, which leaves the selection alone.
            const int nRow = gray8RowToID().key(m_nMaskPicID, -1);
            if (nRow >= 0)
                ui->tblGray8->setCurrentCell(nRow, 0);
            ui->edtMaskPic->setText(QStringLiteral("Gray8:") + pcMask->getName());
            showMask(pcMask);
        }
    }

    // Checked also when the box is disabled: the GPU asked for stays asked for.
    if (StepKit::intItemOr(s, "UseCUDA", 0) == 1)
        ui->chkUseCuda->setChecked(true);
    // A number outside the list leaves no operator current.
    ui->cmbArithm->setCurrentIndex(StepKit::intItemOr(s, "ArithmType", 0));

    // What the run uses: fewer than three parts are 20, 0.5 and the fill 0.
    QStringList lstParts = StepKit::splitKeep(StepKit::item(s, "ArithmParam"), QLatin1Char(','));
    // This matches readParams: a short list replaces all three parts, not only the missing ones.
    if (lstParts.size() < 3)
        lstParts = QStringList({QStringLiteral("20"), QStringLiteral("0.5"), QStringLiteral("0")});
    ui->edtContrast->setText(lstParts.at(0));
    ui->edtGaussian->setText(lstParts.at(1));
    const int nFill = StepKit::toIntOr(lstParts.at(2), 0);
    // A fill outside 0..255, including the -1 that itemsText writes for "keep", selects keeping
    // the old pixels. The fill edit then keeps its previous text.
    if (nFill < 0 || nFill > 255)
        ui->rbKeepOld->setChecked(true);
    else
    {
        ui->edtFillVal->setText(lstParts.at(2));
        ui->rbSetVal->setChecked(true);
    }

    regions()->restore(StepKit::item(s, "ROIs"));
    m_pcCanvasSrc->update();
}

bool DlgConfig::showMask(ParamGray8* pcMask)
{
    QImage cMask = imageOf(pcMask, s_nGray8Kind);
    // A mask is refused when it is a null image, differs from the source size, or is rejected by
    // the canvas. Its size is recorded only on success.
    if (cMask.isNull() || pcMask->getWidth() != m_nSrcWidth || pcMask->getHeight() != m_nSrcHeight ||
        !m_pcCanvasSrc->setMaskImage(cMask))
        return false;
    m_nMaskWidth = pcMask->getWidth();
    m_nMaskHeight = pcMask->getHeight();
    return true;
}

void DlgConfig::forgetMask()
{
    ui->edtMaskPic->clear();
    m_nMaskWidth = m_nMaskHeight = 0;
    m_nMaskPicID = -1;
    m_pcCanvasSrc->removeMaskImage();
    m_pcCanvasSrc->update();
}

QString DlgConfig::itemsText() const
{
    // Texts that are not numbers count as 0.
    const float fSigma = StepKit::toFloatOr(ui->edtGaussian->text(), 0.0f);
    // -1 stands for "keep the old pixels": findBorder leaves pixels alone for any fill outside
    // 0..255.
    const int nFill = ui->rbSetVal->isChecked() ? StepKit::toIntOr(ui->edtFillVal->text(), 0) : -1;
    QString s = QString::asprintf("<SrcPicType>%d</SrcPicType><SrcPicID>%d</SrcPicID>", m_nSrcTab, m_nSrcPicID);
    s += QString::asprintf("<MaskPicType>%d</MaskPicType><MaskPicID>%d</MaskPicID>", m_nMaskPicType, m_nMaskPicID);
    s += QString::asprintf("<UseCUDA>%d</UseCUDA><ArithmType>%d</ArithmType>", ui->chkUseCuda->isChecked() ? 1 : 0,
                           ui->cmbArithm->currentIndex());
    // Sigma is written with three decimals, so "1.25" becomes "1.250". A non-numeric contrast is
    // written as 0.
    s += QString::asprintf("<ArithmParam>%d,%.3f,%d</ArithmParam>", StepKit::toIntOr(ui->edtContrast->text(), 0),
                           std::isfinite(fSigma) ? double(fSigma) : 0.0, nFill);
    // When no regions exist, the tag is left out, and reading it back gives an empty list, meaning
    // the whole picture.
    if (regions()->count() > 0)
        s += StepKit::tagged("ROIs", regions()->roisText());
    return s;
}

bool DlgConfig::createConfigString()
{
    // Without a store, OK succeeds and leaves the string as it was.
    if (!hasStore())
        return true;
    // The string is cleared first, so a refusal leaves it empty, and an empty string leaves the
    // step unchanged.
    m_strConfigString.clear();
    if (m_nSrcPicID < 0)
    {
        warn(QStringLiteral("未选中输入图像"));
        return false;
    }
    m_strConfigString = itemsText();
    return true;
}

void DlgConfig::on_btnUseMask_clicked()
{
    int nKind = 0;
    ArithmParam* pcParam = selectedPicture(nKind);
    if (pcParam == nullptr)
        return;
    ParamGray8* pcMask = static_cast<ParamGray8*>(pcParam);
    // An empty picture also drops any mask held before.
    if (pcMask->getWidth() < 1 || pcMask->getHeight() < 1 || pcMask->getGray8() == nullptr)
    {
        // An empty picture is no mask.
        forgetMask();
        warn(QStringLiteral("图片尺寸不能为0"));
        return;
    }
    if (!showMask(pcMask))
    {
        forgetMask();
        warn(QStringLiteral("遮罩图片尺寸和源图像尺寸必须相同, 格式必须为8位."));
        return;
    }
    // The mask's kind and id are recorded only after it has been shown.
    m_nMaskPicType = 0;
    m_nMaskPicID = pcMask->getID();
    ui->edtMaskPic->setText(QStringLiteral("Gray8:") + pcMask->getName());
    m_pcCanvasSrc->update();
}

void DlgConfig::on_btnUnuseMask_clicked()
{
    forgetMask();
}

void DlgConfig::on_cmbArithm_currentIndexChanged(int nIndex)
{
    // A cleared combo reports -1, and any index outside the list keeps the current visibility of
    // the sigma field.
    if (nIndex < 0 || nIndex > Arithm::TYPE_CANNY_SOBEL)
        return;
    ui->edtGaussian->setVisible(isCanny(nIndex));
}

void DlgConfig::on_btnApply_clicked()
{
    if (!hasStore() || m_nSrcPicID < 0 || m_nSrcTab != 0)
    {
        warn(QStringLiteral("图片尺寸不能为0"));
        return;
    }
    ParamGray8* pcInput = previewInput();
    if (pcInput == nullptr)
        return;

    // The run of the config string OK would write, on a copy of the input.
    const QString strConfig = itemsText();
    StepKit::GpuGate cGpu(strConfig);
    const Arithm::Params stParams = Arithm::readParams(strConfig);
    bool bDone = true;
    // alignedCopy hands the lambda a packed copy of the input and returns a null image when that
    // fails. The lambda's result is passed out through bDone.
    QImage cResult = alignedCopy(pcInput, [&](unsigned char* puch, int w, int h) {
        Arithm::DataInfo cDI;
        cDI.m_puchData = puch;
        // The mask is looked up the way the run looks it up, by config and size, so a mask of the
        // wrong size is left out.
        cDI.m_puchMask = StepKit::findMask(m_pcRAZ, strConfig, w, h);
        cDI.m_nWidth = w;
        cDI.m_nHeight = h;
        cDI.m_lstROIs = stParams.lstROIs;
        bDone = Arithm::findBorder(cDI, stParams.nType, stParams.nContrast, stParams.fSigma,
                                   stParams.nFillValOutROI, cGpu.requested());
    });
    if (cResult.isNull())
        return;
    // When the work memory could not be had, the destination canvas keeps its previous picture.
    if (!bDone)
    {
        warn(QString::fromLatin1(StepKit::gszErrMemory));
        return;
    }
    m_pcCanvasDst->setBackImage(cResult);
    m_pcCanvasDst->update();
}
