/*
 * Edits the contour-template locate step's configuration string through a dialog. The constructor
 * builds the preview canvas and embeds the template editor. It fills the Gray8 table from the data
 * hub, keeping maps between row and picture id both ways, and only then parses the incoming string
 * into the fields. Template files are loaded into AlgorithmImpl under the dialog's own template
 * id. templateIsCurrent compares that record with the fields and the file times, so a match test
 * re-reads the template only when something changed. OK writes a tagged string from the fields.
 * Cancel empties it, so getConfigString then returns an empty string.
 */
#include "dlgconfig.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>
#include <QTableWidgetItem>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "DlgPrompt.h"
#include "DlgStyle.h"
#include "StepDataHub.h"
#include "algorithmimpl.h"
#include "createtmplcanvas.h"
#include "dlgcreatetemplate.h"
#include "globalfunction.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

namespace
{

// Passes the opening and closing markers for pchTag to GlobalFunction::getBody; parseConfigString
// and the template-file readers use it to pull out the values that tagged writes.
QString body(const QString& strText, const char* pchTag)
{
    return GlobalFunction::getBody(strText, QString("<%1>").arg(pchTag), QString("</%1>").arg(pchTag));
}

// Both %1 take the tag and %2 takes the value, so tagged("Output", "7") gives
// "<Output>7</Output>".
QString tagged(const char* pchTag, const QString& strValue)
{
    return QString("<%1>%2</%1>").arg(pchTag, strValue);
}

// A field's text as a number; text that is not one gives 0.
int intOf(const QLineEdit* pcEdit)
{
    return pcEdit->text().toInt();
}

// Same rule as intOf: empty or non-numeric text reads as 0.
float floatOf(const QLineEdit* pcEdit)
{
    return pcEdit->text().toFloat();
}

// A Gray8 store picture as an 8-bit indexed picture (a null picture when it
// has no pixels).
QImage indexedOf(ParamGray8* pcGray)
{
    const int w = pcGray->getWidth(), h = pcGray->getHeight();
    const unsigned char* puchData = pcGray->getGray8();
    if (w < 1 || h < 1 || puchData == nullptr)
        return QImage();
    QImage cImage(w, h, QImage::Format_Indexed8);
    // Rows are copied one by one because QImage pads each scan line to a multiple of 4 bytes while
    // the store's rows are packed: with w = 5 a scan line holds 8 bytes but a source row only 5.
    for (int y = 0; y < h; ++y)
        std::memcpy(cImage.scanLine(y), puchData + static_cast<size_t>(y) * w, static_cast<size_t>(w));
    return cImage;
}

qint64 modified(const QString& strPath)
{
    const QFileInfo cInfo(strPath);
    // A missing file gives -1, so a picture that appears or disappears later changes the
    // TemplateSource comparison.
    return cInfo.exists() ? cInfo.lastModified().toMSecsSinceEpoch() : -1;
}

// A picture name a template file may have us delete: a plain file name.
bool plainFileName(const QString& strName)
{
    // Rejects separators and "..", so "../x.png" or "a/b.png" is never joined to the template
    // folder for deletion; only files directly inside that folder qualify.
    return !strName.isEmpty() && !strName.contains('/') && !strName.contains('\\') && !strName.contains("..") &&
           strName != ".";
}

} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcDataHub, QWidget* parent)
    : QDialog(parent), m_strConfigString(strConfigString), m_pcDataHub(pcDataHub), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    ui->tabDataType->setCurrentIndex(0);

    // The scroll area is sized to wgSrcView in resizeEvent and showEvent, not here, because the
    // layout has not given wgSrcView its final size yet.
    m_pcSrcArea = new QScrollArea(ui->wgSrcView);
    m_pcCanvasSrc = new Form();
    m_pcSrcArea->setWidget(m_pcCanvasSrc);

    // The editor runs as a sub-window inside wgTemplate, 355 pixels high; its signals feed the
    // matcher and the main-position field.
    m_pcDlgCreateTmpl = new DlgCreateTemplate(ui->wgTemplate);
    m_pcDlgCreateTmpl->setWindowFlags(Qt::SubWindow);
    m_pcDlgCreateTmpl->move(0, 0);
    m_pcDlgCreateTmpl->resize(ui->wgTemplate->width(), 355);
    m_pcDlgCreateTmpl->show();
    // A template saved in the editor is loaded into the matcher at once, and its key points are
    // sent back to the editor.
    connect(m_pcDlgCreateTmpl, &DlgCreateTemplate::SaveTemplate, this, &DlgConfig::reloadTemplate);
    connect(m_pcDlgCreateTmpl, &DlgCreateTemplate::SetNewMainCharactorPos, this,
            &DlgConfig::changeTemplateMainCharactorPos);

    if (m_pcDataHub != nullptr)
    {
        // QMap iterates in ascending key order, so table rows follow picture ids; row k maps to
        // the id and the id maps back to k.
        const QMap<int, ParamGray8*>* pMap = m_pcDataHub->requestParamGray8Map();
        ui->tblGray8->setRowCount(pMap->size());
        int k = 0;
        for (auto it = pMap->constBegin(); it != pMap->constEnd(); ++it, ++k)
        {
            ui->tblGray8->setItem(k, 0, new QTableWidgetItem(it.value()->getName()));
            ui->tblGray8->setItem(k, 1, new QTableWidgetItem(it.value()->getDescribe()));
            m_mapGray8ParamID[k] = it.key();
            m_mapGray8ParamIDR[it.key()] = k;
        }
        ui->tblGray8->resizeColumnToContents(0);
        ui->tblGray8->resizeColumnToContents(1);
    }
    ui->tblGray8->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tblGray8->setSelectionMode(QAbstractItemView::SingleSelection);

    // Must run after the table is filled, because it selects the saved source row through
    // m_mapGray8ParamIDR.
    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    // Each widget deleted here removes itself from its Qt parent, so deleting the scroll area
    // after the canvas does not delete the canvas a second time.
    delete m_pcCanvasSrc;
    delete m_pcSrcArea;
    delete m_pcDlgCreateTmpl;
    delete ui;
}

void DlgConfig::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    m_pcSrcArea->setGeometry(0, 0, ui->wgSrcView->width(), ui->wgSrcView->height());
    m_pcDlgCreateTmpl->resize(ui->wgTemplate->width(), 355);
}

void DlgConfig::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    m_pcSrcArea->setGeometry(0, 0, ui->wgSrcView->width(), ui->wgSrcView->height());
    m_pcDlgCreateTmpl->resize(ui->wgTemplate->size());
}

QString DlgConfig::getConfigString()
{
    return m_strConfigString;
}

// ---- Config string ----------------------------------------------------------

bool DlgConfig::createConfigString()
{
    // Without a hub the previous string is kept; past this point a failed check leaves the string
    // empty.
    if (m_pcDataHub == nullptr)
        return false;
    m_strConfigString.clear();
    if (m_nTemplateID < 0)
    {
        DlgPrompt::about(this, "警告", "模板未加载.");
        return false;
    }
    if (!validateInput())
        return false;
    // Every check passed: only now is the result value fetched (made when the
    // store lacks it, under a new id for none) and named.
    ParamDoubles* pcOut = m_pcDataHub->getParamDoubles(m_nOutputID);
    pcOut->setName(ui->edtOutputName->text());
    m_nOutputID = pcOut->getID();
    // Stored as left, top, width, height: QRect (10,20)-(109,69) becomes "10,20,100,50", and
    // parseConfigString turns it back into the same corners.
    const QRect cROI = m_pcCanvasSrc->getROI();
    const QString strROI = QString::asprintf("%d,%d,%d,%d", cROI.left(), cROI.top(), cROI.right() - cROI.left() + 1,
                                             cROI.bottom() - cROI.top() + 1);
    // Template parameters are written in the order parseConfigString and the template file use:
    // contrast, maximum key points, minimum area, main position.
    const QStringList lstParams{ui->tbBorderContrast->text(), ui->tbMaxBorderCharacter->text(),
                                ui->tbMinBorderAreaSize->text(), ui->tbMainCharactorPos->text()};
    // Mode "0" means single target and "1" means several; the five numbers follow in the order
    // parseConfigString reads them back.
    const QStringList lstMatch{ui->rbSingleTarget->isChecked() ? "0" : "1", ui->tbMaxRotation->text(),
                               ui->tbFlexNum->text(),        ui->tbMinInitMatchRatio->text(),
                               ui->tbMinVerifyMatchRatio->text(), ui->tbMinDis->text()};
    m_strConfigString = tagged("SrcPicType", QString::number(m_nSrcPicType)) +
                        tagged("SrcPicID", QString::number(m_nSrcPicID)) +
                        tagged("Output", QString::number(m_nOutputID)) +
                        tagged("OutputName", pcOut->getName()) +
                        tagged("TemplateInfo", ui->tbTmplPath->text() + "|" + lstParams.join(",")) +
                        tagged("TemplateID", QString::number(m_nTemplateID)) +
                        tagged("UseCUDA", ui->chkUseCuda->isChecked() ? "1" : "0") + tagged("ROIs", strROI) +
                        tagged("MatchParam", lstMatch.join(","));
    return true;
}

void DlgConfig::parseConfigString()
{
    if (m_strConfigString.isEmpty() || m_pcDataHub == nullptr)
        return;
    const QString& s = m_strConfigString;

    // A missing or non-numeric tag gives 0, not the default 1, and the match test runs only for
    // type 1.
    m_nSrcPicType = body(s, "SrcPicType").toInt();

    bool bOK = false;
    m_nSrcPicID = body(s, "SrcPicID").toInt(&bOK);
    if (!bOK)
        m_nSrcPicID = -1;
    // Only an id that is still in the hub's table selects a row and shows the picture; an empty
    // picture is shown without a warning.
    if (m_mapGray8ParamIDR.contains(m_nSrcPicID))
    {
        ui->tblGray8->selectRow(m_mapGray8ParamIDR.value(m_nSrcPicID));
        showSource(m_pcDataHub->requestParamGray8Map()->value(m_nSrcPicID), false);
    }

    // Opening neither makes nor renames a value: the id is kept as written
    // (absent, not a number or negative: none, and OK makes a new value), and
    // OK fetches, makes and names it.
    m_nOutputID = std::max(-1, StepKit::intItemOr(s, "Output", -1));
    ui->edtOutputName->setText(body(s, "OutputName"));

    ui->chkUseCuda->setChecked(body(s, "UseCUDA").toInt() == 1);

    const QStringList lstTmpl = StepKit::splitKeep(body(s, "TemplateInfo"), '|');
    // Exactly two parts, a path and a parameter list, are needed; anything else leaves the path
    // field and the four parameters as they were.
    if (lstTmpl.size() == 2)
    {
        // A path that no longer names a file clears the field, so validateInput will later report
        // that no template is chosen; the parameters are still read below.
        if (!lstTmpl[0].isEmpty() && QFileInfo(lstTmpl[0]).isFile())
        {
            ui->tbTmplPath->setText(lstTmpl[0]);
            if (m_pcDlgCreateTmpl->setTmpl(lstTmpl[0]))
                m_pcDlgCreateTmpl->update();
        }
        else
            ui->tbTmplPath->clear();
    }

    // Only the id is restored here and the template is not loaded, so m_bTmplLoaded stays false
    // and the first match test loads it through ExecuteTemplate under this id. A missing tag gives
    // id 0.
    m_nTemplateID = body(s, "TemplateID").toInt();

    const QStringList lstROI = body(s, "ROIs").split(',');
    if (lstROI.size() == 4)
    {
        // Right and bottom are computed in 64 bits so x + width - 1 cannot overflow int; the ROI
        // is set only when all four numbers parse and both corners fit in int.
        bool abOK[4];
        qint64 an[4];
        for (int i = 0; i < 4; ++i)
            an[i] = lstROI[i].toInt(&abOK[i]);
        const qint64 nRight = an[0] + an[2] - 1, nBottom = an[1] + an[3] - 1;
        if (abOK[0] && abOK[1] && abOK[2] && abOK[3] && nRight >= INT_MIN && nRight <= INT_MAX &&
            nBottom >= INT_MIN && nBottom <= INT_MAX)
            m_pcCanvasSrc->setROI(QRect(QPoint(int(an[0]), int(an[1])), QPoint(int(nRight), int(nBottom))));
    }

    if (lstTmpl.size() == 2)
    {
        const QStringList lstParams = lstTmpl[1].split(',');
        if (lstParams.size() == 4)
        {
            ui->tbBorderContrast->setText(lstParams[0]);
            ui->tbMaxBorderCharacter->setText(lstParams[1]);
            ui->tbMinBorderAreaSize->setText(lstParams[2]);
            ui->tbMainCharactorPos->setText(lstParams[3]);
        }
    }

    const QStringList lstMatch = StepKit::splitKeep(body(s, "MatchParam"), ',');
    if (lstMatch.size() == 6)
    {
        // Any first value other than "0" selects several targets and enables the verify ratio and
        // minimum distance fields.
        const bool bOne = lstMatch[0] == "0";
        ui->rbSingleTarget->setChecked(bOne);
        ui->rbSomeTarget->setChecked(!bOne);
        setMultiTargetFields(!bOne);
        ui->tbMaxRotation->setText(lstMatch[1]);
        ui->tbFlexNum->setText(lstMatch[2]);
        ui->tbMinInitMatchRatio->setText(lstMatch[3]);
        ui->tbMinVerifyMatchRatio->setText(lstMatch[4]);
        ui->tbMinDis->setText(lstMatch[5]);
    }
}

bool DlgConfig::validateInput()
{
    const struct
    {
        QLineEdit* pcEdit;
        const char* pchText;
    } aFields[] = {{ui->tbTmplPath, "未选择模板."},
                   {ui->edtOutputName, "未定义输出变量名称."},
                   {ui->tbBorderContrast, "未选择 边界对比 参数."},
                   {ui->tbMaxBorderCharacter, "未选择 轮廓特征点最大数 参数."},
                   {ui->tbMinBorderAreaSize, "未选择 最小边界区域大小 参数."},
                   {ui->tbMaxRotation, "未选择 最大旋转的度数 参数."},
                   {ui->tbFlexNum, "未选择 边界弹性范围 参数."},
                   {ui->tbMinInitMatchRatio, "未选择 基于轮廓的匹配率 参数."},
                   {ui->tbMinVerifyMatchRatio, "未选择 基于内容的匹配率 参数."},
                   {ui->tbMinDis, "未选择 目标间最小距离 参数."}};
    // Fields are checked in table order and only the first empty one is reported. Only emptiness
    // is checked, so non-numeric text passes and later reads as 0.
    for (const auto& f : aFields)
        if (f.pcEdit->text().isEmpty())
        {
            DlgPrompt::about(this, "警告", QString::fromUtf8(f.pchText));
            return false;
        }
    return true;
}

void DlgConfig::on_btnOK_clicked()
{
    // When building fails the dialog stays open so the user can correct the fields.
    if (!createConfigString())
        return;
    clearTemplate();
    accept();
}

void DlgConfig::on_btnCancel_clicked()
{
    // Emptied so a caller reading getConfigString after a cancel gets no configuration.
    m_strConfigString.clear();
    reject();
}

// ---- Source picture, zoom, ROI ------------------------------------------------

ParamGray8* DlgConfig::useCurrentSelectedPic(bool bUse)
{
    if (m_pcDataHub == nullptr)
        return nullptr;
    const QList<QTableWidgetItem*> lstItems = ui->tblGray8->selectedItems();
    // The selected row is mapped back to its picture id; a row without a mapping gives null.
    if (lstItems.isEmpty() || !m_mapGray8ParamID.contains(lstItems.first()->row()))
        return nullptr;
    const int nID = m_mapGray8ParamID.value(lstItems.first()->row());
    ParamGray8* pcGray = m_pcDataHub->requestParamGray8Map()->value(nID, nullptr);
    // With bUse false the picture is only looked up; with true it also becomes the source that
    // building and matching use.
    if (pcGray != nullptr && bUse)
        m_nSrcPicID = nID;
    return pcGray;
}

void DlgConfig::showSource(ParamGray8* pcGray, bool bWarnEmpty)
{
    // A null picture leaves the name field and the canvas unchanged.
    if (pcGray == nullptr)
        return;
    ui->edtSrcPic->setText("Gray8:" + pcGray->getName());
    QImage cImage = indexedOf(pcGray);
    // An empty picture keeps the previous background; the warning appears only when bWarnEmpty is
    // set, which is for the button and not for parsing.
    if (cImage.isNull())
    {
        if (bWarnEmpty)
            DlgPrompt::about(this, "警告", "图片尺寸不能为0");
    }
    else
        m_pcCanvasSrc->setBackImage(cImage);
    m_pcCanvasSrc->update();
}

void DlgConfig::on_btnUseSrc_clicked()
{
    showSource(useCurrentSelectedPic(true), true);
}

void DlgConfig::on_cmbScale_currentIndexChanged(int)
{
    bool bOK = false;
    const float fRatio = ui->cmbScale->currentText().toFloat(&bOK);
    // Non-numeric combo text leaves the current zoom unchanged.
    if (!bOK)
        return;
    m_pcCanvasSrc->setImgRatio(fRatio);
    m_pcCanvasSrc->update();
}

void DlgConfig::setMultiTargetFields(bool bOn)
{
    // These two values are used only by the several-target search, so they are disabled in
    // single-target mode.
    ui->tbMinVerifyMatchRatio->setEnabled(bOn);
    ui->tbMinDis->setEnabled(bOn);
}

void DlgConfig::on_rbSingleTarget_clicked()
{
    if (ui->rbSingleTarget->isChecked())
        setMultiTargetFields(false);
}

void DlgConfig::on_rbSomeTarget_clicked()
{
    if (ui->rbSomeTarget->isChecked())
        setMultiTargetFields(true);
}

void DlgConfig::on_btnDrawROI_clicked()
{
    // Each click toggles ROI drawing; the button's active mark follows the flag.
    m_bDrawROI = !m_bDrawROI;
    DlgStyle::markActive(ui->btnDrawROI, m_bDrawROI);
    m_pcCanvasSrc->setDrawROI(m_bDrawROI);
}

void DlgConfig::on_btnDelROI_clicked()
{
    m_pcCanvasSrc->delROI();
    m_pcCanvasSrc->update();
}

// ---- Template ---------------------------------------------------------------

void DlgConfig::on_btnBuildTmpl_clicked()
{
    if (m_pcDataHub == nullptr)
        return;
    // Uses the source committed with the Use button, not the current table selection; without one
    // nothing happens.
    ParamGray8* pcGray = m_pcDataHub->requestParamGray8Map()->value(m_nSrcPicID, nullptr);
    if (pcGray == nullptr)
        return;
    QImage cImage = indexedOf(pcGray);
    m_pcDlgCreateTmpl->setBackImage(cImage);
    // The editor gets only three parameters, contrast, maximum key points and minimum area, and
    // its main position is reset to 0.
    m_pcDlgCreateTmpl->SetParam(ui->tbBorderContrast->text() + "," + ui->tbMaxBorderCharacter->text() + "," +
                                ui->tbMinBorderAreaSize->text());
    m_pcDlgCreateTmpl->SetMainPos(0);
    m_pcDlgCreateTmpl->update();
}

void DlgConfig::on_btnChooseTmpl_clicked()
{
    const QString strPath = DlgPrompt::getOpenFileName(this, "打开模板文件", ".", "TMPL File(*.tmpl)");
    if (strPath.isEmpty())
        return;
    // bFileParams true: the file's own four parameters overwrite the fields before the template is
    // loaded.
    LoadTemplate(strPath, true);
    if (m_pcDlgCreateTmpl->setTmpl(strPath))
        m_pcDlgCreateTmpl->update();
}

void DlgConfig::reloadTemplate(QString strPath)
{
    // Only a null path is ignored; an empty but non-null path goes on and fails inside
    // LoadTemplate.
    if (strPath.isNull())
        return;
    // bFileParams false keeps the numbers typed in the dialog instead of the file's.
    LoadTemplate(strPath, false);
    if (m_nTemplateID < 0)
        return;
    // The buffer holds what the template has, however large the typed maximum.
    const AlgorithmImpl::TmplInfoPtr pRecord = AlgorithmImpl::record(m_nTemplateID);
    // Example: typed maximum 50 and 30 key points in the template give 30 points and a buffer of
    // 60 ints; an unknown record gives 0 and an empty buffer.
    const int nWanted = std::min(intOf(ui->tbMaxBorderCharacter), pRecord ? pRecord->m_nKeyPointNum : 0);
    std::vector<int> vPoints(static_cast<size_t>(2 * std::max(nWanted, 0)));
    const int nGot = nWanted < 1 ? 0 : AlgorithmImpl::getCharactors(m_nTemplateID, vPoints.data(), nWanted);
    m_pcDlgCreateTmpl->SetMainPos(intOf(ui->tbMainCharactorPos));
    m_pcDlgCreateTmpl->SetCharactors(vPoints.data(), nGot);
}

void DlgConfig::ExecuteTemplate()
{
    // Re-reads whatever path the field holds; with no template id nothing is loaded.
    if (m_nTemplateID >= 0)
        reloadTemplate(ui->tbTmplPath->text());
}

void DlgConfig::on_btnExecuteTmpl_clicked()
{
    ExecuteTemplate();
}

bool DlgConfig::TemplateSource::operator==(const TemplateSource& st) const
{
    // Equal only when the path and all three file times match, so touching the template file or
    // either picture counts as a change.
    return strPath == st.strPath && std::equal(anTimes, anTimes + 3, st.anTimes);
}

DlgConfig::TemplateSource DlgConfig::sourceOf(const QString& strPath)
{
    TemplateSource st;
    st.strPath = strPath;
    st.anTimes[0] = modified(strPath);
    ContourTemplateFile stFile;
    // When the template file cannot be read, the two picture times stay -1.
    if (readContourTemplateFile(strPath, stFile))
    {
        st.anTimes[1] = modified(stFile.strMask);
        st.anTimes[2] = modified(stFile.strMaskSource);
    }
    return st;
}

bool DlgConfig::templateIsCurrent() const
{
    // The record's m_pSource is compared by pointer, not by value. A load under this id by
    // anything other than this dialog's last LoadTemplate therefore fails the check even for the
    // same files.
    if (!m_bTmplLoaded || !m_pTmplSource || m_nTemplateID < 0)
        return false;
    const AlgorithmImpl::TmplInfoPtr pRecord = AlgorithmImpl::record(m_nTemplateID);
    return pRecord && pRecord->m_bLoaded && pRecord->m_pSource == m_pTmplSource &&
           pRecord->m_nContrast == intOf(ui->tbBorderContrast) &&
           pRecord->m_nMaxKeyPoints == intOf(ui->tbMaxBorderCharacter) &&
           pRecord->m_nMinArea == intOf(ui->tbMinBorderAreaSize) && *m_pTmplSource == sourceOf(ui->tbTmplPath->text());
}

void DlgConfig::LoadTemplate(QString strPath, bool bFileParams)
{
    // Cleared first so a failed load leaves the template marked as not loaded.
    m_bTmplLoaded = false;
    // The id is generated once per dialog and reused, so each later load replaces the same record
    // in the matcher.
    if (m_nTemplateID < 0)
        m_nTemplateID = AlgorithmImpl::genTemplateID();
    // Cleared before reading; on failure the field stays empty, which validateInput then reports.
    // A successful load writes the path back last.
    ui->tbTmplPath->clear();
    const PicInfoPtr pInfo = getTemplatePicInfo(strPath, bFileParams);
    if (!pInfo)
    {
        DlgPrompt::warning(this, "警告", "读取模板数据失败.", QMessageBox::Ok);
        return;
    }
    // Read only after getTemplatePicInfo, because with bFileParams it writes the file's parameters
    // into these fields.
    const int nContrast = intOf(ui->tbBorderContrast), nMaxKeys = intOf(ui->tbMaxBorderCharacter),
              nMinArea = intOf(ui->tbMinBorderAreaSize), nMainPos = intOf(ui->tbMainCharactorPos);
    m_bTmplLoaded = true;
    // The same shared object goes into the matcher record and stays here; templateIsCurrent relies
    // on that pointer being identical.
    m_pTmplSource = std::make_shared<const TemplateSource>(sourceOf(strPath));
    AlgorithmImpl::loadTemplate(m_nTemplateID, pInfo->m_puchData, pInfo->m_puchMask, pInfo->m_nWidth,
                                pInfo->m_nHeight, nContrast, nMaxKeys, nMinArea, m_pTmplSource);
    AlgorithmImpl::setMainCharactorPos(m_nTemplateID, nMainPos);
    ui->tbTmplPath->setText(strPath);
}

PicInfoPtr DlgConfig::getTemplatePicInfo(QString strPath, bool bFileParams)
{
    ContourTemplateFile stFile;
    if (!readContourTemplateFile(strPath, stFile))
        return PicInfoPtr();
    // The drawing offsets are updated even when the pictures turn out to be missing below.
    getTmplPosFromStr(body(stFile.strText, "DrawInfo"));
    const QStringList lstParams = body(stFile.strText, "ExecuteParam").split(',');
    if (bFileParams && lstParams.size() == 4)
    {
        ui->tbBorderContrast->setText(lstParams[0]);
        ui->tbMaxBorderCharacter->setText(lstParams[1]);
        ui->tbMinBorderAreaSize->setText(lstParams[2]);
        ui->tbMainCharactorPos->setText(lstParams[3]);
    }
    // Both pictures must exist as files; otherwise a null pointer makes LoadTemplate show its
    // warning.
    if (!QFileInfo(stFile.strMaskSource).isFile() || !QFileInfo(stFile.strMask).isFile())
        return PicInfoPtr();
    return templateFromPictures(QImage(stFile.strMaskSource), QImage(stFile.strMask));
}

void DlgConfig::getTmplPosFromStr(QString strText)
{
    // With no usable shape the minimum stays 100000, giving offsets of 99998.
    long long nMinX = 100000, nMinY = 100000;
    for (const QString& strPart : StepKit::splitKeep(strText, '|'))
    {
        if (strPart.isEmpty())
            continue;
        CreateTmplCanvas::GraphicInfo stInfo;
        stInfo.fromStr(strPart);
        if (stInfo.id == -1)
            continue;
        // Points alternate x and y; an odd trailing value is ignored. Example: points (30,40) and
        // (10,70) give minimum (10,40) and offset (8,38).
        for (int i = 0; i + 1 < stInfo.points.size(); i += 2)
        {
            nMinX = std::min<long long>(nMinX, stInfo.points[i]);
            nMinY = std::min<long long>(nMinY, stInfo.points[i + 1]);
        }
    }
    // Computed in 64 bits so subtracting 2 cannot go below INT_MIN before the cast.
    m_nTmplOffX = static_cast<int>(std::max<long long>(nMinX - 2, INT_MIN));
    m_nTmplOffY = static_cast<int>(std::max<long long>(nMinY - 2, INT_MIN));
}

bool DlgConfig::DelTemplate(QString strPath)
{
    ContourTemplateFile stFile;
    if (!readContourTemplateFile(strPath, stFile))
        return false;
    const QString astrNames[3] = {stFile.strSourceName, stFile.strMaskSourceName, stFile.strMaskName};
    for (const QString& strName : astrNames)
    {
        // Each name is joined to the template's folder; a name failing plainFileName is left
        // alone.
        const QString strFile = stFile.strFolder + "/" + strName;
        if (plainFileName(strName) && QFileInfo(strFile).isFile())
            QFile::remove(strFile);
    }
    // Returns true even if a removal fails, because the results of QFile::remove are not checked.
    if (QFileInfo::exists(strPath))
        QFile::remove(strPath);
    return true;
}

void DlgConfig::on_btnDelTmpl_clicked()
{
    const QString strPath = ui->tbTmplPath->text();
    if (strPath.isEmpty())
        return;
    // Only Yes deletes; No and Cancel both leave the template untouched.
    if (DlgPrompt::question(this, tr("Please Makesure"), tr("Delete This Template?"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    if (!DelTemplate(strPath))
        return;
    m_bTmplLoaded = false;
    // Forgetting the id makes the next load generate a new one; the matcher's record for the old
    // id is not touched here.
    m_nTemplateID = -1;
    m_pTmplSource.reset();
    ui->tbTmplPath->clear();
    DlgPrompt::about(this, "about", "Delete This Template Success!");
}

void DlgConfig::changeTemplateMainCharactorPos(int nPos)
{
    // Setting the text fires on_tbMainCharactorPos_textChanged, which passes the position on to
    // the matcher.
    ui->tbMainCharactorPos->setText(QString::number(nPos));
}

void DlgConfig::on_tbMainCharactorPos_textChanged(const QString& strText)
{
    // Non-numeric text sends position 0.
    if (m_nTemplateID >= 0)
        AlgorithmImpl::setMainCharactorPos(m_nTemplateID, strText.toInt());
}

// ---- Match test ---------------------------------------------------------------

void DlgConfig::on_btnMatch_clicked()
{
    // Cleared first so a run that stops early shows no boxes from an earlier run.
    m_pcCanvasSrc->setBounds(QList<Form::BoundInfo>());
    if (m_nSrcPicType != 1 || m_pcDataHub == nullptr)
        return;
    ParamGray8* pcGray = m_pcDataHub->requestParamGray8Map()->value(m_nSrcPicID, nullptr);
    if (pcGray == nullptr)
    {
        DlgPrompt::about(this, "警告", "输入图像不存在.");
        return;
    }
    if (!validateInput())
        return;
    if (ui->tbTmplPath->text().isEmpty())
        return;
    // A template changed on disk, reloaded by a run, or prepared with other
    // numbers than the fields hold now is read again.
    if (!templateIsCurrent())
        m_bTmplLoaded = false;
    // Reloads from the path field with the dialog's current numbers through ExecuteTemplate.
    if (!m_bTmplLoaded)
        ExecuteTemplate();
    if (m_nTemplateID >= 0)
        AlgorithmImpl::setMainCharactorPos(m_nTemplateID, intOf(ui->tbMainCharactorPos));

    const bool bUseGpu = ui->chkUseCuda->isChecked();
    const StepKit::GpuGate cGpu = StepKit::GpuGate::forRequest(bUseGpu);
    if (!cGpu.canCompute())
    {
        DlgPrompt::about(this, "警告", cGpu.errorText());
        m_pcCanvasSrc->update();
        return;
    }

    const int W = pcGray->getWidth(), H = pcGray->getHeight();
    QRect cROI = m_pcCanvasSrc->getROI();
    // An ROI narrower than two pixels across in either direction, including a deleted one, means
    // the whole picture is searched.
    if (cROI.right() - cROI.left() < 1 || cROI.bottom() - cROI.top() < 1)
        cROI = QRect(QPoint(0, 0), QPoint(W - 1, H - 1));
    const float fMaxRotation = floatOf(ui->tbMaxRotation);
    const int nFlex = intOf(ui->tbFlexNum);
    const float fMinInit = floatOf(ui->tbMinInitMatchRatio), fMinVerify = floatOf(ui->tbMinVerifyMatchRatio);
    const int nMinDis = intOf(ui->tbMinDis);
    // The matcher takes the min and absolute difference of the first two and last two entries, so
    // this order still gives the right window.
    int anArea[4] = {cROI.bottom(), cROI.top(), cROI.left(), cROI.right()};
    // The matcher reports positions relative to the picture centre: with W = 640, cx = 319.5.
    const float cx = (W - 1) / 2.0f, cy = (H - 1) / 2.0f;

    int nCropX = 0, nCropY = 0, nCropW = 0, nCropH = 0, nTmplW = 0, nTmplH = 0;
    AlgorithmImpl::getTemplateInfo(m_nTemplateID, nCropX, nCropY, nCropW, nCropH, nTmplW, nTmplH);
    // The title shows the template's centre in its own picture, drawing offset plus half the
    // template picture size less one, together with that picture's width and height.
    ui->grpBoxTmpl->setTitle("模板(中心:" +
                             QString::asprintf("%.1f,%.1f", m_nTmplOffX + (nTmplW - 1) * 0.5,
                                               m_nTmplOffY + (nTmplH - 1) * 0.5) +
                             "  宽高:" + QString::asprintf("%d,%d)", nTmplW, nTmplH));

    QList<Form::BoundInfo> lstBounds;
    QStringList lstTexts;
    // Converts a result to absolute coordinates, boxed at the crop size, and adds
    // "confidence,x,y,angle" to the result text.
    auto found = [&](float fConf, float x, float y, float fAngle) {
        Form::BoundInfo b;
        b.x = x + cx;
        b.y = y + cy;
        b.angle = fAngle;
        b.width = static_cast<float>(nCropW);
        b.height = static_cast<float>(nCropH);
        lstBounds << b;
        lstTexts << QString::asprintf("%.3f,%.1f,%.1f,%.2f", fConf, b.x, b.y, fAngle);
    };
    if (ui->rbSingleTarget->isChecked())
    {
        float fAngle = 0, x = 0, y = 0;
        const float fConf = AlgorithmImpl::countMatchGray8(m_nTemplateID, pcGray->getGray8(), W, H, fMaxRotation,
                                                           fMinInit, &fAngle, &x, &y, nFlex, anArea, bUseGpu);
        // Single-target mode always adds a box, even when the confidence is 0.
        found(fConf, x, y, fAngle);
    }
    else
    {
        // Arrays of 100 match the maximum count passed below, so the matcher never writes past
        // them.
        float afAngles[100], afX[100], afY[100], afConf[100];
        const int n = AlgorithmImpl::countMatchGray8Ext(m_nTemplateID, pcGray->getGray8(), W, H, nMinDis,
                                                        fMaxRotation, fMinInit, fMinVerify, afAngles, afX, afY,
                                                        afConf, 100, nFlex, anArea, bUseGpu);
        for (int i = 0; i < n; ++i)
            found(afConf[i], afX[i], afY[i], afAngles[i]);
    }
    ui->edtResult->setText(lstTexts.join(";"));
    m_pcCanvasSrc->setBounds(lstBounds);
    m_pcCanvasSrc->update();
}
