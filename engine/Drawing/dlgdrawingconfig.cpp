/*
 * Lets the user pick one stored value, from eight tables (RGB, Gray8, Gray16, points, lines,
 * polygons, areas, strings), together with how it is to be drawn. The result is a tagged text
 * whose tab index 0 to 7 serves as the DataType number. The constructor fills the tables and
 * per-table maps from row to ID (m_amapParamID) and from ID to row (m_amapParamIDR), then unpacks
 * an existing string through parseConfigString. The select button serializes the current tab's
 * settings and remembers the chosen row. OK wraps those settings with DataType and DataID. Cancel,
 * or a value that no longer exists, leaves the string empty.
 */
#include "dlgdrawingconfig.h"

#include "ArithmParam.h"
#include "drawing.h"
#include "StepDataHub.h"
#include "globalfunction.h"
#include "prompt.h"
#include "stepdialog.h"
#include "ui_dlgdrawingconfig.h"

namespace
{

// For example, tag("Size", "3") gives "<Size>3</Size>"; body(text, "Size") reads it back.
QString tag(const char* pchName, const QString& strValue)
{
    const QString strName = QLatin1String(pchName);
    return QLatin1Char('<') + strName + QLatin1Char('>') + strValue + QLatin1String("</") + strName + QLatin1Char('>');
}

QString num(int n)
{
    return QString::asprintf("%d", n);
}

QString body(const QString& strText, const char* pchName)
{
    const QString strName = QLatin1String(pchName);
    return GlobalFunction::getBody(strText, QLatin1Char('<') + strName + QLatin1Char('>'),
                                   QLatin1String("</") + strName + QLatin1Char('>'));
}

// Sets the combo box to the item's number when the item is a number.
void setIndex(QComboBox* pcCombo, const QString& strText)
{
    // A missing tag yields an empty string, which fails toInt, so the combo box keeps its current
    // index.
    bool bOK = false;
    const int n = strText.toInt(&bOK, 10);
    if (bOK)
        pcCombo->setCurrentIndex(n);
}

QColor buttonColour(QPushButton* pcButton)
{
    return pcButton->palette().color(QPalette::Button);
}

void setButtonColour(QPushButton* pcButton, const QColor& cColour)
{
    QPalette cPalette = pcButton->palette();
    cPalette.setColor(QPalette::Button, cColour);
    pcButton->setPalette(cPalette);
}

void setButtonColour(QPushButton* pcButton, const QString& strText)
{
    // Colours are stored as the QRgb ARGB value cast to a signed int; for example, opaque black
    // 0xFF000000 is written as -16777216, which toInt parses back.
    bool bOK = false;
    const int n = strText.toInt(&bOK, 10);
    if (bOK)
        setButtonColour(pcButton, QColor::fromRgba(static_cast<QRgb>(n)));
}

QString colourText(QPushButton* pcButton)
{
    return num(static_cast<int>(buttonColour(pcButton).rgba()));
}


} // namespace

DlgDrawingConfig::DlgDrawingConfig(QString strConfigStr, StepDataHub* pcRAZ, QWidget* parent)
    : QDialog(parent), ui(new Ui::DlgDrawingConfig), m_strConfigStr(strConfigStr), m_nCurrentRow(-1),
      m_nCurrentTable(0), m_pcRAZ(pcRAZ)
{
    ui->setupUi(this);
    // Every colour button starts black, so a config string without a Color tag still serializes
    // black.
    QPushButton* apcColour[] = {ui->btnColorPoints, ui->btnColorLines, ui->btnColorPolys, ui->btnColorAreas,
                                ui->btnColorStrings};
    for (QPushButton* pcButton : apcColour)
    {
        setButtonColour(pcButton, QColor(Qt::black));
        pcButton->setFlat(true);
    }
    ui->cbDataType->setCurrentIndex(-1);
    // The type combo box only displays which table the selection came from; the code alone sets
    // it, and index -1 means nothing has been selected.
    ui->cbDataType->setEnabled(false);

    if (m_pcRAZ != nullptr)
    {
        fillParamTable(ui->tblRGB, m_pcRAZ->requestParamDIBMap(), m_amapParamID[0], &m_amapParamIDR[0]);
        fillParamTable(ui->tblGray8, m_pcRAZ->requestParamGray8Map(), m_amapParamID[1], &m_amapParamIDR[1]);
        fillParamTable(ui->tblGray16, m_pcRAZ->requestParamGray16Map(), m_amapParamID[2], &m_amapParamIDR[2]);
        fillParamTable(ui->tblPoints, m_pcRAZ->requestParamPointsMap(), m_amapParamID[3], &m_amapParamIDR[3]);
        fillParamTable(ui->tblLines, m_pcRAZ->requestParamLinesMap(), m_amapParamID[4], &m_amapParamIDR[4]);
        fillParamTable(ui->tblPolys, m_pcRAZ->requestParamPolysMap(), m_amapParamID[5], &m_amapParamIDR[5]);
        fillParamTable(ui->tblAreas, m_pcRAZ->requestParamAreasMap(), m_amapParamID[6], &m_amapParamIDR[6]);
        fillParamTable(ui->tblStrings, m_pcRAZ->requestParamStringsMap(), m_amapParamID[7], &m_amapParamIDR[7]);
    }

    if (strConfigStr.isEmpty())
        return;
    const QString strType = body(strConfigStr, "DataType");
    if (!strType.isEmpty())
    {
        bool bOK = false;
        const int nType = strType.toInt(&bOK, 10);
        // A non-numeric type falls back to table 0. A number outside 0 to 7 is still stored, and
        // parseConfigString then matches no case.
        m_nCurrentTable = bOK ? nType : 0;
        if (bOK && nType >= 0 && nType < 8)
        {
            ui->cbDataType->setCurrentIndex(nType);
            ui->tabDataType->setCurrentIndex(nType);
            const int nID = body(strConfigStr, "DataID").toInt(&bOK, 10);
            if (bOK)
            {
                m_nCurrentRow = -1;
                // When the stored ID no longer appears in that table, the row stays -1 and the
                // name fields stay empty, so OK will refuse until a new selection is made.
                if (m_amapParamIDR[nType].contains(nID))
                {
                    m_nCurrentRow = m_amapParamIDR[nType].value(nID);
                    QTableWidget* pcTable = table(nType);
                    ui->edtName->setText(pcTable->item(m_nCurrentRow, 0)->text());
                    ui->edtDescribe->setText(pcTable->item(m_nCurrentRow, 1)->text());
                    if (nType == 0)
                        pcTable->setCurrentCell(m_nCurrentRow, 0);
                }
            }
        }
    }
    // From here m_strConfigStr holds only the inner Config text, which is the form
    // parseConfigString and the select button work on.
    m_strConfigStr = body(strConfigStr, "Config");
    parseConfigString();
}

DlgDrawingConfig::~DlgDrawingConfig()
{
    delete ui;
}

QString DlgDrawingConfig::getConfigString()
{
    return m_strConfigStr;
}

QTableWidget* DlgDrawingConfig::table(int nKind)
{
    QTableWidget* apcTable[] = {ui->tblRGB,   ui->tblGray8, ui->tblGray16, ui->tblPoints,
                                ui->tblLines, ui->tblPolys, ui->tblAreas,  ui->tblStrings};
    return nKind >= 0 && nKind < 8 ? apcTable[nKind] : nullptr;
}

void DlgDrawingConfig::parseConfigString()
{
    const QString& s = m_strConfigStr;
    switch (m_nCurrentTable)
    {
    case 0:
        setIndex(ui->cbScaleModeRGB, body(s, "Scale"));
        setIndex(ui->cbPosRGB, body(s, "Pos"));
        break;
    case 1:
    case 2:
    {
        const bool bGray8 = m_nCurrentTable == 1;
        setIndex(bGray8 ? ui->cbScaleModeGray8 : ui->cbScaleModeGray16, body(s, "Scale"));
        setIndex(bGray8 ? ui->cbPosGray8 : ui->cbPosGray16, body(s, "Pos"));
        const QString strMode = body(s, "DrawMode");
        bool bOK = false;
        const int nVal = body(strMode, "Val").toInt(&bOK, 10);
        // Val picks the radio button: 0 normal, 1 lapped, 2 mask; any other value leaves the
        // buttons as the form set them.
        if (bOK && nVal == 0)
            (bGray8 ? ui->rbDrawModeNormalGray8 : ui->rbDrawModeNormalGray16)->setChecked(true);
        else if (bOK && nVal == 1)
            (bGray8 ? ui->rbDrawModeLappedGray8 : ui->rbDrawModeLappedGray16)->setChecked(true);
        else if (bOK && nVal == 2)
            (bGray8 ? ui->rbDrawModeMaskGray8 : ui->rbDrawModeMaskGray16)->setChecked(true);
        setIndex(bGray8 ? ui->cbLappedTypeGray8 : ui->cbLappedTypeGray16, body(strMode, "Lapped"));
        // Mask is "value,colour". Splitting an empty string still gives one empty element, so
        // at(0) is always valid and merely fails to parse.
        const QStringList lstMask = body(strMode, "Mask").split(QLatin1Char(','));
        setIndex(bGray8 ? ui->cbMaskValGray8 : ui->cbMaskValGray16, lstMask.at(0));
        if (lstMask.size() > 1)
            setIndex(bGray8 ? ui->cbMaskColorGray8 : ui->cbMaskColorGray16, lstMask.at(1));
        break;
    }
    case 3:
        setIndex(ui->cbSizePoints, body(s, "Size"));
        setButtonColour(ui->btnColorPoints, body(s, "Color"));
        break;
    case 4:
        setIndex(ui->cbSizeLines, body(s, "Size"));
        setIndex(ui->cbDspLengthLines, body(s, "DspLen"));
        setButtonColour(ui->btnColorLines, body(s, "Color"));
        break;
    case 5:
        setIndex(ui->cbSizePolys, body(s, "BorderSize"));
        setButtonColour(ui->btnColorPolys, body(s, "BorderColor"));
        setIndex(ui->cbDspAreaPolys, body(s, "DspArea"));
        break;
    case 6:
        setIndex(ui->cbDspAreaAreas, body(s, "DspArea"));
        setButtonColour(ui->btnColorAreas, body(s, "Color"));
        break;
    case 7:
    {
        setButtonColour(ui->btnColorStrings, body(s, "Color"));
        // Pos is "x,y" and is applied only when both parts are present.
        const QStringList lstPos = body(s, "Pos").split(QLatin1Char(','));
        if (lstPos.size() >= 2)
        {
            ui->edtPosX->setText(lstPos.at(0));
            ui->edtPosY->setText(lstPos.at(1));
        }
        ui->edtFontSize->setText(body(s, "FontSize"));
        break;
    }
    default:
        break;
    }
}

void DlgDrawingConfig::on_btnSelectElement_clicked()
{
    // The name, description and type are cleared first; they are filled again only if a row turns
    // out to be selected below.
    m_strConfigStr.clear();
    ui->edtName->clear();
    ui->edtDescribe->clear();
    ui->cbDataType->setCurrentIndex(-1);
    const int t = ui->tabDataType->currentIndex();
    QString& s = m_strConfigStr;
    switch (t)
    {
    case 0:
        s = tag("Scale", num(ui->cbScaleModeRGB->currentIndex())) + tag("Pos", num(ui->cbPosRGB->currentIndex()));
        break;
    case 1:
    case 2:
    {
        const bool bGray8 = t == 1;
        s = tag("Scale", num((bGray8 ? ui->cbScaleModeGray8 : ui->cbScaleModeGray16)->currentIndex())) +
            tag("Pos", num((bGray8 ? ui->cbPosGray8 : ui->cbPosGray16)->currentIndex()));
        QString strMode;
        // Normal and lapped are tested first, so the mask form is written whenever neither of
        // those is checked.
        if ((bGray8 ? ui->rbDrawModeNormalGray8 : ui->rbDrawModeNormalGray16)->isChecked())
            strMode = tag("Val", num(0));
        else if ((bGray8 ? ui->rbDrawModeLappedGray8 : ui->rbDrawModeLappedGray16)->isChecked())
            strMode = tag("Lapped", num((bGray8 ? ui->cbLappedTypeGray8 : ui->cbLappedTypeGray16)->currentIndex())) +
                      tag("Val", num(1));
        else
            strMode = tag("Mask", num((bGray8 ? ui->cbMaskValGray8 : ui->cbMaskValGray16)->currentIndex()) +
                                      QLatin1Char(',') +
                                      num((bGray8 ? ui->cbMaskColorGray8 : ui->cbMaskColorGray16)->currentIndex())) +
                      tag("Val", num(2));
        s += tag("DrawMode", strMode);
        break;
    }
    case 3:
        s = tag("Size", num(ui->cbSizePoints->currentIndex())) + tag("Color", colourText(ui->btnColorPoints));
        break;
    case 4:
        s = tag("Size", num(ui->cbSizeLines->currentIndex())) +
            tag("DspLen", num(ui->cbDspLengthLines->currentIndex())) + tag("Color", colourText(ui->btnColorLines));
        break;
    case 5:
        s = tag("BorderSize", num(ui->cbSizePolys->currentIndex())) +
            tag("BorderColor", colourText(ui->btnColorPolys)) + tag("DspArea", num(ui->cbDspAreaPolys->currentIndex()));
        break;
    case 6:
        s = tag("DspArea", num(ui->cbDspAreaAreas->currentIndex())) + tag("Color", colourText(ui->btnColorAreas));
        break;
    case 7:
    {
        // A non-numeric size reads as 0; anything at or below 4 becomes 5, and the field is
        // corrected so the user sees the stored value.
        int nFont = ui->edtFontSize->text().toInt();
        if (nFont <= 4)
            nFont = 5;
        ui->edtFontSize->setText(num(nFont));
        s = tag("Color", colourText(ui->btnColorStrings)) +
            tag("Pos", num(ui->edtPosX->text().toInt()) + QLatin1Char(',') + num(ui->edtPosY->text().toInt())) +
            tag("FontSize", num(nFont));
        break;
    }
    default:
        break;
    }
    QTableWidget* pcTable = table(t);
    const QList<QTableWidgetItem*> lstSelected = pcTable != nullptr ? pcTable->selectedItems() : QList<QTableWidgetItem*>();
    // Without a selected row the settings just built are dropped and the type stays -1, so OK will
    // refuse.
    if (lstSelected.isEmpty())
    {
        m_nCurrentRow = -1;
        m_strConfigStr.clear();
        return;
    }
    // The table is committed only here, so switching tabs without selecting a row keeps the
    // previous table for OK.
    m_nCurrentTable = t;
    m_nCurrentRow = lstSelected.first()->row();
    ui->edtName->setText(pcTable->item(m_nCurrentRow, 0)->text());
    ui->edtDescribe->setText(pcTable->item(m_nCurrentRow, 1)->text());
    ui->cbDataType->setCurrentIndex(t);
}

void DlgDrawingConfig::on_btnOK_clicked()
{
    if (ui->cbDataType->currentIndex() < 0 || ui->edtName->text().isEmpty())
    {
        Prompt::message(this, QStringLiteral("警告"), QStringLiteral("未选中绘制对象."), true);
        return;
    }
    int nID = -1;
    // m_amapParamID maps the remembered row back to the value's ID; a row of -1 or an ID below 1
    // counts as a missing value.
    if (m_nCurrentTable >= 0 && m_nCurrentTable < 8)
        nID = m_amapParamID[m_nCurrentTable].value(m_nCurrentRow, -1);
    if (nID < 1)
    {
        Prompt::message(this, QStringLiteral("警告"), QStringLiteral("所选择的数据对象不存在!"), true);
        // Here the dialog still closes with accept, but the caller receives an empty string, the
        // same as on cancel.
        m_strConfigStr.clear();
        accept();
        return;
    }
    // For example, points with ID 7, size index 2 and black colour give
    // "<DataType>3</DataType><DataID>7</DataID><Config><Size>2</Size><Color>-16777216</Color></Config>".
    m_strConfigStr = tag("DataType", num(ui->cbDataType->currentIndex())) + tag("DataID", num(nID)) +
                     tag("Config", m_strConfigStr);
    accept();
}

void DlgDrawingConfig::on_btnCancel_clicked()
{
    m_strConfigStr.clear();
    reject();
}

void DlgDrawingConfig::pickColour(QPushButton* pcButton)
{
    // The colour picker always opens on white rather than on the button's current colour.
    const QColor cColour = Prompt::colour(QColor(Qt::white), this);
    // A cancelled colour dialog leaves the button as it was.
    if (cColour.isValid())
        setButtonColour(pcButton, cColour);
}

void DlgDrawingConfig::on_btnColorPoints_clicked()
{
    pickColour(ui->btnColorPoints);
}

void DlgDrawingConfig::on_btnColorLines_clicked()
{
    pickColour(ui->btnColorLines);
}

void DlgDrawingConfig::on_btnColorPolys_clicked()
{
    pickColour(ui->btnColorPolys);
}

void DlgDrawingConfig::on_btnColorAreas_clicked()
{
    pickColour(ui->btnColorAreas);
}

void DlgDrawingConfig::on_btnColorStrings_clicked()
{
    pickColour(ui->btnColorStrings);
}

char* Drawing::showConfigWindow(char* szConfigStr, StepDataHub* pcRAZ, bool bCallInQT)
{
    Q_UNUSED(bCallInQT);
    // An empty result, from cancel or a missing value, returns this static empty buffer; any other
    // result is handed to transConfigStr.
    static char s_achNone[1] = {'\0'};
    static bool s_bOpen = false;
    // s_bOpen is kept across calls and handed to runStepDialog together with the caller's text and
    // store.
    QString strResult = runStepDialog<DlgDrawingConfig>(s_bOpen, szConfigStr, pcRAZ);
    if (strResult.isEmpty())
        return s_achNone;
    return transConfigStr(strResult);
}
