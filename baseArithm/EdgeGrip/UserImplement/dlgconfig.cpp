/*
 * Drives the border grasping step's dialog. The constructor sets up the shared dialog parts around
 * a Form canvas, then loads any existing config string into the widgets and the canvas. On OK,
 * createConfigString checks both outputs' names and builds the setting items through settingItems;
 * only after that does it make output values in the store and append them. The preview button
 * reuses settingItems and Arithm::readSetup, so it grasps with the settings OK would write, then
 * copies the points and the fitted figure into the canvas buffers. The border type combo and the
 * draw button keep the canvas' type and drawing mode matched to the widgets.
 */
#include "dlgconfig.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "DlgStyle.h"
#include "DlgText.h"
#include "GpuProbe.h"
#include "ScanFields.h"
#include "StepDataHub.h"
#include "arithm.h"
#include "dsttarget.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

namespace
{

// A float field of a region; not a number, or not finite: 0.
float fieldOf(const QString& strText)
{
    // toFloatOr gives 0 for text that is not a number. The isfinite check also turns an infinite
    // or NaN result into 0, so the canvas never gets a non-finite radius or angle.
    const float f = StepKit::toFloatOr(strText, 0.0f);
    return std::isfinite(f) ? f : 0.0f;
}

// "x,y,w,h,angle" as the turned rectangle, its far corner within the int
// range.
bool lineROIOf(const QStringList& lst, Form::LineROI& stROI)
{
    // Only the first four fields go to readROIs, joined back as "x,y,w,h". An empty list means
    // they were rejected, and the caller then sets no region.
    const QList<QRect> lstRects = StepKit::readROIs(lst.mid(0, 4).join(QLatin1Char(',')));
    if (lstRects.isEmpty())
        return false;
    const QRect& r = lstRects.first();
    stROI.nLeft = r.left();
    stROI.nTop = r.top();
    // QRect::right() is left + width - 1, so a rectangle 10 wide at x 5 gives nRight 14.
    // settingItems turns this back into a width with nRight - nLeft + 1.
    stROI.nRight = r.right();
    stROI.nBottom = r.bottom();
    // The fifth field is the angle. The caller has already checked that at least five fields
    // exist.
    stROI.fAngle = fieldOf(lst.at(4));
    return true;
}

// Indexed by border type 0..2 in on_cmbBorderType_currentIndexChanged, so the order must follow
// BorderType.
const char* const gapchTypeDescribe[] = {"图形存入Lines类型", "图形存入Lines类型,表示半径,起点为圆心",
                                         "图形存入Doubles类型:中心x,中心y,2a,2b,angle"};

} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);

    // The canvas must exist before setUpCommon and parseConfigString use it. The border type slot
    // checks it for null in case it fires earlier.
    m_pcCanvasSrc = new Form;
    // Both picture tables, Gray8 first; no GPU option (the environment is
    // still set up); a refused OK keeps the dialog open with nothing.
    Options stOptions;
    stOptions.bGpuOption = false;
    stOptions.eOk = OkVariant::KeepOpenAndEmpty;
    stOptions.nStartTab = 1;
    setUpCommon(stOptions, m_pcCanvasSrc, nullptr);
    GpuProbe::probe(nullptr, nullptr);

    // Parsing comes last because it writes into both the common widgets and the canvas.
    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    // The canvas and its scroll area go with the base.
    delete ui;
}

void DlgConfig::parseConfigString()
{
    // An empty string, or an opening the common parser refuses, leaves every widget at its
    // default.
    if (m_strConfigString.isEmpty() || !parseCommonOpening())
        return;
    const QString& s = m_strConfigString;

    // An output is on with a valid id (a number, 0 or more).
    const struct
    {
        const char* pchID;
        const char* pchName;
        const char* pchDescribe;
        int* pnID;
        QCheckBox* pcOn;
        QLineEdit* pcName;
        QLineEdit* pcDescribe;
    } aOutputs[] = {{"OutVertID", "OutVertName", "OutVertDescribe", &m_nOutVertID, ui->cbOutputVert,
                     ui->edtDstVertName, ui->edtDstVertDescribe},
                    {"OutGraphicID", "OutGraphicName", "OutGraphicDescribe", &m_nOutGraphicID, ui->cbOutputGraphic,
                     ui->edtDstGraphicName, ui->edtDstGraphicDescribe}};
    // An output keeps its id only when idItem accepts it. Otherwise the id goes back to -1, so
    // createConfigString makes a new store value, and the output's box is unchecked. Name and
    // description are loaded only for an accepted id.
    for (const auto& o : aOutputs)
    {
        int nID = -1;
        if (!StepKit::idItem(s, o.pchID, nID))
        {
            *o.pnID = -1;
            o.pcOn->setChecked(false);
            continue;
        }
        *o.pnID = nID;
        o.pcName->setText(StepKit::item(s, o.pchName));
        o.pcDescribe->setText(StepKit::item(s, o.pchDescribe));
    }

    // A border type the step does not know reads as the line.
    int nType = StepKit::intItemOr(s, "BorderType", 0);
    if (nType < 0 || nType > 2)
        nType = 0;
    ui->cmbBorderType->setCurrentIndex(nType);

    // The split fields decide the region: a line needs five, a circle or ellipse needs six. A
    // shorter list leaves the canvas region unset.
    const QStringList lstROI = StepKit::splitKeep(StepKit::item(s, "ROI"), QLatin1Char(','));
    if (nType == 0 && lstROI.size() >= 5)
    {
        Form::LineROI stROI;
        if (lineROIOf(lstROI, stROI))
            m_pcCanvasSrc->setLineROI(stROI);
    }
    else if (nType != 0 && lstROI.size() >= 6)
    {
        Form::CircleROI stROI;
        // The centre is read as integers and the rest as floats, matching the
        // "%d,%d,%.2f,%.2f,%.2f,%.2f" that settingItems writes.
        stROI.nCenterX = StepKit::toIntOr(lstROI.at(0), 0);
        stROI.nCenterY = StepKit::toIntOr(lstROI.at(1), 0);
        stROI.fStartRadius = fieldOf(lstROI.at(2));
        stROI.fEndRadius = fieldOf(lstROI.at(3));
        stROI.fStartAngle = fieldOf(lstROI.at(4));
        stROI.fEndAngle = fieldOf(lstROI.at(5));
        m_pcCanvasSrc->setCircleROI(stROI);
    }

    // Any negative scan type acts as the first, any positive one as the last.
    ui->cmbScanType->setCurrentIndex(qBound(-1, StepKit::intItemOr(s, "ScanType", 0), 1) + 1);

    ScanFields::read(this, m_pcCanvasSrc, s);
}

bool DlgConfig::outputNamesAccepted(bool bOn, const QString& strName, const QString& strDescribe,
                                    const char* pchUnnamed)
{
    // An output that is off needs no name, so its fields are not checked.
    if (!bOn)
        return true;
    if (strName.isEmpty())
    {
        warn(QString::fromUtf8(pchUnnamed));
        return false;
    }
    // checkSafe is given the dialog, and a false from it comes after its own box. Both name and
    // description must pass.
    return DlgText::checkSafe(this, strName) && DlgText::checkSafe(this, strDescribe);
}

bool DlgConfig::createConfigString()
{
    // Without a store the config string stays as it was.
    if (!hasStore())
        return true;
    // createCommonOpening requires bRefused, but only its return value is used here.
    bool bRefused = false;
    if (!createCommonOpening(bRefused))
        return false;
    const bool bVert = ui->cbOutputVert->isChecked();
    const bool bGraphic = ui->cbOutputGraphic->isChecked();
    const QString strVertName = ui->edtDstVertName->text();
    const QString strVertDescribe = ui->edtDstVertDescribe->text();
    const QString strGraphicName = ui->edtDstGraphicName->text();
    const QString strGraphicDescribe = ui->edtDstGraphicDescribe->text();
    QString strItems;
    // The checks stop at the first refusal, so the user sees one box at a time: the points name,
    // then the figure name, then the region.
    bool bAccepted = outputNamesAccepted(bVert, strVertName, strVertDescribe, "点集名称未命名") &&
                     outputNamesAccepted(bGraphic, strGraphicName, strGraphicDescribe, "图形名称未命名");
    if (bAccepted && !settingItems(strItems))
    {
        warn(QString::fromUtf8("未定义ROI"));
        bAccepted = false;
    }
    if (!bAccepted)
    {
        // On refusal no store value has been made yet, because ids are created only below, and the
        // cleared string holds nothing partial.
        m_strConfigString.clear();
        return false;
    }

    // Every check passed: the outputs' values are made now (once; later OKs
    // reuse them). The figure is reserved as a lines value whatever the
    // type; the run replaces it by the kind the type needs.
    QString s = m_strConfigString;
    if (bVert)
    {
        // getParamPoints(-1) makes a new points value. Its id is kept in the member, so the next
        // OK finds it non-negative.
        if (m_nOutVertID < 0)
            m_nOutVertID = m_pcRAZ->getParamPoints(-1)->getID();
        s += StepKit::tagged("OutVertName", strVertName) + StepKit::tagged("OutVertDescribe", strVertDescribe) +
             StepKit::tagged("OutVertID", m_nOutVertID);
    }
    if (bGraphic)
    {
        if (m_nOutGraphicID < 0)
            m_nOutGraphicID = m_pcRAZ->getParamLines(-1)->getID();
        s += StepKit::tagged("OutGraphicName", strGraphicName) +
             StepKit::tagged("OutGraphicDescribe", strGraphicDescribe) +
             StepKit::tagged("OutGraphicID", m_nOutGraphicID);
    }
    // The setting items follow the outputs: opening, then outputs, then settings.
    m_strConfigString = s + strItems;
    return true;
}

bool DlgConfig::settingItems(QString& strItems) const
{
    const int nType = ui->cmbBorderType->currentIndex();
    // Everything is built in a local string and handed out only on success, so a false return
    // leaves strItems untouched.
    QString s = QString::asprintf("<SegInfo>%d,%d</SegInfo>", m_pcCanvasSrc->getGroupNum(),
                                  m_pcCanvasSrc->getDetectLineNumPerGroup());
    s += QString::asprintf("<Threshold>%d</Threshold>", ScanFields::threshold(this));
    s += QString::asprintf("<DarkToBright>%d</DarkToBright>", ScanFields::polarity(this));
    s += QString::asprintf("<DenoiseWidth>%d</DenoiseWidth>", StepKit::toIntOr(ui->edtDenoiseWidth->text(), 0));
    s += QString::asprintf("<BorderType>%d</BorderType>", nType);
    // Combo index 0..2 is written as -1..1, which is the inverse of the mapping in
    // parseConfigString.
    s += QString::asprintf("<ScanType>%d</ScanType>", ui->cmbScanType->currentIndex() - 1);
    if (nType == 0)
    {
        const Form::LineROI r = m_pcCanvasSrc->getLineROI();
        // Refuses a region whose right edge lies left of its left edge, or whose bottom lies above
        // its top.
        if (r.nRight < r.nLeft || r.nBottom < r.nTop)
            return false;
        // Inclusive edges become width and height, e.g. left 5, right 14 gives width 10. The angle
        // keeps two decimals.
        s += QString::asprintf("<ROI>%d,%d,%d,%d,%.2f</ROI>", r.nLeft, r.nTop, r.nRight - r.nLeft + 1,
                               r.nBottom - r.nTop + 1, static_cast<double>(r.fAngle));
    }
    else if (nType == 1 || nType == 2)
    {
        const Form::CircleROI c = m_pcCanvasSrc->getCircleROI();
        // Written as !(r > 0) so that NaN radii are refused along with zero and negative ones.
        if (!(c.fStartRadius > 0) || !(c.fEndRadius > 0))
            return false;
        s += QString::asprintf("<ROI>%d,%d,%.2f,%.2f,%.2f,%.2f</ROI>", c.nCenterX, c.nCenterY,
                               static_cast<double>(c.fStartRadius), static_cast<double>(c.fEndRadius),
                               static_cast<double>(c.fStartAngle), static_cast<double>(c.fEndAngle));
    }
    else
        return false;
    strItems = s;
    return true;
}

void DlgConfig::on_btnDrawROI_clicked()
{
    // Each click toggles one flag, and the button's look, the canvas' mouse handling and the type
    // combo all follow it.
    m_bDrawing = !m_bDrawing;
    DlgStyle::markActive(ui->btnDrawROI, m_bDrawing);
    m_pcCanvasSrc->setDrawingROI(m_bDrawing);
    // The border type stays while the region is being drawn.
    ui->cmbBorderType->setEnabled(!m_bDrawing);
}

void DlgConfig::on_btnSetROIInfo_clicked()
{
    ScanFields::applyCounts(this, m_pcCanvasSrc);
}

void DlgConfig::on_cmbBorderType_currentIndexChanged(int index)
{
    // The slot may run while the canvas pointer is still null.
    if (m_pcCanvasSrc == nullptr)
        return;
    m_pcCanvasSrc->setBorderType(index);
    // An index of -1 still reaches the canvas but leaves the labels as they were.
    if (index >= 0 && index <= 2)
    {
        ui->lblBorderTypeDescribe1->setText(QString::fromUtf8(gapchTypeDescribe[index]));
        ui->lblBorderTypeDescribe2->setText(QString::fromUtf8("插值点存入Points类型"));
    }
    m_pcCanvasSrc->update();
}

void DlgConfig::on_cbOutputVert_toggled(bool checked)
{
    ui->edtDstVertName->setEnabled(checked);
    ui->edtDstVertDescribe->setEnabled(checked);
}

void DlgConfig::on_cbOutputGraphic_toggled(bool checked)
{
    ui->edtDstGraphicName->setEnabled(checked);
    ui->edtDstGraphicDescribe->setEnabled(checked);
}

void DlgConfig::on_btnGrasp_clicked()
{
    // The input as recorded, looked up without creating anything.
    const StepKit::StorePicture stInput = StepKit::findPicture(m_pcRAZ, m_nSrcPicType, m_nSrcPicID);
    // Without a store, a recorded input id or pixels behind it, the slot returns before
    // repainting.
    if (!hasStore() || m_nSrcPicID < 0 || !stInput.hasPixels())
        return;

    // The settings as OK writes them, read as the run reads them.
    QString strItems;
    // When the region is undefined no grasp runs, but the canvas is still repainted below with its
    // old contents.
    if (settingItems(strItems))
    {
        Arithm::GraspSetup stSetup;
        Arithm::GraspResult stResult;
        const char* pchError = nullptr;
        if (!Arithm::readSetup(strItems, stSetup))
            pchError = StepKit::gszErrConfigString;
        else
        {
            // On a copy of the picture: the store stays as it is.
            const std::vector<unsigned char> vPixels(stInput.pixels(), stInput.pixels() + stInput.bytes());
            pchError = Arithm::grasp(vPixels.data(), stInput.width(), stInput.height(), stInput.isColour(), stSetup,
                                     stResult);
        }
        if (pchError != nullptr)
            warn(QString::fromLatin1(pchError));
        else
        {
            float* pfBuff = m_pcCanvasSrc->getVertsBuff();
            // Only the smaller of the two pair counts is copied, e.g. 30 result pairs into a
            // 20-pair buffer copies 20.
            const int nPairs = std::min(m_pcCanvasSrc->pointPairs(), stResult.nPairs);
            std::copy(stResult.pPoints.get(), stResult.pPoints.get() + 2 * static_cast<qint64>(nPairs), pfBuff);
            // The rest of the buffer gets -1, a negative x that paintSmallPoints skips.
            std::fill(pfBuff + 2 * static_cast<qint64>(nPairs),
                      pfBuff + 2 * static_cast<qint64>(m_pcCanvasSrc->pointPairs()), -1.0f);
            // A line not fitted paints nothing; circle and ellipse of size 0
            // neither.
            const bool bLine = stSetup.nType == Arithm::BORDER_LINE && stResult.bFitted;
            // Any -1 coordinate makes paintLineROI skip the fitted line.
            float* pfLine = m_pcCanvasSrc->getLineInfo();
            for (int i = 0; i < 4; ++i)
                pfLine[i] = bLine ? stResult.afLine[i] : -1.0f;
            // Copied as they are; zero sizes fail the size checks in paintCircleROI.
            std::copy(stResult.afCircle, stResult.afCircle + 3, m_pcCanvasSrc->getCircleInfo());
            std::copy(stResult.afEllipse, stResult.afEllipse + 5, m_pcCanvasSrc->getEllipseInfo());
        }
    }
    m_pcCanvasSrc->update();
}
