/*
 * Builds the region search dialog on GrayRoiDialog, with a single input canvas. itemsText is the
 * one writer of the items, used both by OK and by the preview. createConfigString checks the
 * input, the name and the field texts before making the output area list, at most once.
 * on_btnApply_clicked reads the same items back through readSettings and runs RegionSeeks on a
 * copy of the input.
 */
#include "dlgconfig.h"

#include <QImage>
#include <QTableWidget>

#include <vector>

#include "DlgText.h"
#include "RegionTable.h"
#include "StepDataHub.h"
#include "arithm.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : GrayRoiDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    // There is no result canvas, so setUpGrayRoi gets nullptr for it.
    m_pcCanvasSrc = new Form;

    // One canvas, no GPU option; a refused OK keeps the dialog open.
    Options stOptions;
    stOptions.bGpuOption = false;
    stOptions.eOk = OkVariant::KeepOpenOnFault;
    setUpGrayRoi(stOptions, m_pcCanvasSrc, nullptr);

    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    delete ui;
}

void DlgConfig::showOnCanvas(QWidget* pcCanvas, const QImage& cImage)
{
    // Only the input canvas shows pictures; other targets are ignored.
    if (pcCanvas != m_pcCanvasSrc)
        return;
    // The copy is needed because setBackImage takes a non-const reference.
    QImage c = cImage;
    m_pcCanvasSrc->setBackImage(c);
    m_pcCanvasSrc->update();
}

void DlgConfig::parseConfigString()
{
    // Without a store nothing is parsed, not even the input.
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    const QString& s = m_strConfigString;

    // Ids that are not numbers name nothing; one the store does not hold is
    // kept.
    restoreInput(StepKit::intItemOr(s, "SrcPicID", -1));
    // Any negative id becomes -1, meaning the output list is not made yet.
    m_nAreaID = StepKit::intItemOr(s, "AreaID", -1);
    if (m_nAreaID < 0)
        m_nAreaID = -1;

    // The fields take the stored texts unchecked.
    ui->edtOutName->setText(StepKit::item(s, "AreaName"));
    ui->edtStartY->setText(StepKit::item(s, "StartY"));
    ui->edtEndY->setText(StepKit::item(s, "EndY"));
    ui->edtMinArea->setText(StepKit::item(s, "MinArea"));
    ui->edtMaxArea->setText(StepKit::item(s, "MaxArea"));
    ui->edtMaxAreaNum->setText(StepKit::item(s, "MaxAreaNum"));
    if (StepKit::intItemOr(s, "ToLarge", 0) == 1)
        ui->rbSmallToLarge->setChecked(true);
    else
        ui->rbLargeToSmall->setChecked(true);

    regions()->restore(StepKit::item(s, "ROIs"));
    m_pcCanvasSrc->update();
}

QString DlgConfig::itemsText(int nAreaID) const
{
    QString s = StepKit::tagged("SrcPicID", m_nSrcPicID) + StepKit::tagged("AreaID", nAreaID) +
                StepKit::tagged("AreaName", ui->edtOutName->text()) + StepKit::tagged("StartY", ui->edtStartY->text()) +
                StepKit::tagged("EndY", ui->edtEndY->text()) + StepKit::tagged("MinArea", ui->edtMinArea->text()) +
                StepKit::tagged("MaxArea", ui->edtMaxArea->text()) +
                StepKit::tagged("MaxAreaNum", ui->edtMaxAreaNum->text()) +
                StepKit::tagged("ToLarge", ui->rbSmallToLarge->isChecked() ? 1 : 0);
    // Without regions the ROIs item is left out, and the search then covers the whole picture.
    if (regions()->count() > 0)
        s += StepKit::tagged("ROIs", regions()->roisText());
    return s;
}

bool DlgConfig::createConfigString()
{
    if (!hasStore())
        return false;
    // The string is cleared first, so every refusal below leaves it empty.
    m_strConfigString.clear();
    if (m_nSrcPicID < 0)
    {
        warn(QStringLiteral("未选中输入图像"));
        return false;
    }
    const QString strName = ui->edtOutName->text();
    if (strName.isEmpty())
    {
        warn(QStringLiteral("未定义输出名称"));
        return false;
    }
    // The fields go into the config string as typed.
    for (const QString& strText : {strName, ui->edtStartY->text(), ui->edtEndY->text(), ui->edtMinArea->text(),
                                   ui->edtMaxArea->text(), ui->edtMaxAreaNum->text()})
        if (!DlgText::checkSafe(this, strText))
            return false;

    // Every check passed: only now is the output made, once.
    if (m_nAreaID < 0)
    {
        // The list got with -1 gives its id to m_nAreaID, so later OKs reuse it and never make a
        // second list.
        ParamAreas* pcOut = m_pcRAZ->getParamAreas(-1);
        pcOut->setName(strName);
        m_nAreaID = pcOut->getID();
    }
    m_strConfigString = itemsText(m_nAreaID);
    return true;
}

void DlgConfig::on_btnApply_clicked()
{
    if (!hasStore() || m_nSrcPicID < 0)
        return;
    ParamGray8* pcInput = previewInput();
    if (pcInput == nullptr)
        return;
    const int w = pcInput->getWidth(), h = pcInput->getHeight();

    // The search of the config string OK would write, on a copy of the input.
    std::vector<unsigned char> vCopy(pcInput->getGray8(), pcInput->getGray8() + static_cast<size_t>(w) * h);
    // The settings pass through the item text, so a non-number field acts as 0 here just as in the
    // run.
    Arithm::DataInfo cDI = Arithm::readSettings(itemsText(m_nAreaID));
    cDI.m_puchData = vCopy.data();
    cDI.m_nWidth = w;
    cDI.m_nHeight = h;
    // The new areas replace the previous preview's.
    m_pcCanvasSrc->setAreaInfo(Arithm::RegionSeeks(cDI));
    m_pcCanvasSrc->update();
}
