/*
 * Implements the base of the step dialogs. It finds the common widgets in the generated form by
 * name, fills the RGB and Gray8 tables from the data hub, places the source and destination
 * canvases in scroll areas, and turns the user's picks into the opening items of the config
 * string. setUpCommon must run after setupUi and before parseCommonOpening or any pick, because
 * those read the options copy, the widget pointers and the row/id maps it sets. The input and
 * output are held as a kind (0 RGB, 1 Gray8) plus a store id, and the input size is recorded so
 * the output and mask can be checked against it. okClicked calls the virtual createConfigString
 * and then closes or stays open according to Options::eOk.
 */
#include "StepDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <cstring>
#include <new>
#include <vector>

#include "ArithmParam.h"
#include "DlgPrompt.h"
#include "GpuProbe.h"
#include "PictureCanvas.h"
#include "RegionTable.h"
#include "RoiListCanvas.h"
#include "RotatedRectCanvas.h"
#include "StepDataHub.h"
#include "TemplateCache.h"
#include "stepkit.h"

namespace
{
// Width, height and pixels of a store picture of kind nKind (0 colour).
void pictureOf(ArithmParam* pcParam, int nKind, int& nWidth, int& nHeight, unsigned char*& puchPixels)
{
    // Zeroed first so callers can test width, height and pointer after a null parameter.
    nWidth = nHeight = 0;
    puchPixels = nullptr;
    if (pcParam == nullptr)
        return;
    // Kind 0 is cast to ParamDIB and any other kind to ParamGray8 with no type check, so the kind
    // passed must match the object.
    if (nKind == 0)
    {
        ParamDIB* pc = static_cast<ParamDIB*>(pcParam);
        nWidth = pc->getWidth();
        nHeight = pc->getHeight();
        puchPixels = pc->getDIB();
    }
    else
    {
        ParamGray8* pc = static_cast<ParamGray8*>(pcParam);
        nWidth = pc->getWidth();
        nHeight = pc->getHeight();
        puchPixels = pc->getGray8();
    }
}

QString kindPrefix(int nKind)
{
    return nKind == 0 ? QStringLiteral("RGB:") : QStringLiteral("Gray8:");
}

// Fills a picture table from a store map, ascending ids.
template <class T>
void fillTable(QTableWidget* pcTable, const QMap<int, T*>* pmap, QMap<int, int>& mapRowToID, QMap<int, int>& mapIDToRow)
{
    if (pcTable == nullptr || pmap == nullptr)
        return;
    // Rows follow the QMap's ascending key order, recorded both ways. For ids {3, 8}, row 0 maps
    // to 3 and row 1 maps to 8, and the reverse map gives 3→0 and 8→1.
    int nRow = 0;
    for (auto it = pmap->constBegin(); it != pmap->constEnd(); ++it, ++nRow)
    {
        mapRowToID[nRow] = it.key();
        mapIDToRow[it.key()] = nRow;
        pcTable->insertRow(nRow);
        T* pc = it.value();
        // A null map entry still gets a row with empty texts, which keeps row numbers and ids
        // aligned.
        pcTable->setItem(nRow, 0, new QTableWidgetItem(pc != nullptr ? pc->getName() : QString()));
        pcTable->setItem(nRow, 1, new QTableWidgetItem(pc != nullptr ? pc->getDescribe() : QString()));
    }
    pcTable->resizeColumnsToContents();
    pcTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    pcTable->setSelectionMode(QAbstractItemView::SingleSelection);
}
} // namespace

StepDialog::StepDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : QDialog(parent), m_strConfigString(strConfigString), m_pcRAZ(pcRAZ)
{
}

StepDialog::~StepDialog()
{
    // The ROI list before the canvas it points at.
    m_pRegions.reset();
    // Canvases first, then their scroll areas.
    delete m_pcSrcCanvasWidget;
    m_pcSrcCanvasWidget = nullptr;
    delete m_pcDstCanvasWidget;
    m_pcDstCanvasWidget = nullptr;
    delete m_pcSrcArea;
    m_pcSrcArea = nullptr;
    delete m_pcDstArea;
    m_pcDstArea = nullptr;
}

void StepDialog::setUpCommon(const Options& stOptions, QWidget* pcSrcCanvas, QWidget* pcDstCanvas)
{
    m_stOptions = stOptions;
    // Without the kind item the dialog is Gray8 only: the RGB table is dropped and the input kind
    // is fixed at 1. createCommonOpening then writes no <SrcPicType>.
    if (!m_stOptions.bKindItem)
    {
        m_stOptions.bRgbTable = false;
        m_nSrcPicType = 1;
    }

    m_pcTabs = findChild<QTabWidget*>(QStringLiteral("tabDataType"));
    m_pcTblRGB = findChild<QTableWidget*>(QStringLiteral("tblRGB"));
    m_pcTblGray8 = findChild<QTableWidget*>(QStringLiteral("tblGray8"));
    m_pcEdtSrc = findChild<QLineEdit*>(QStringLiteral("edtSrcPic"));
    m_pcEdtDst = findChild<QLineEdit*>(QStringLiteral("edtDstPic"));
    m_pcCmbScale = findChild<QComboBox*>(QStringLiteral("cmbScale"));
    m_pcChkCuda = findChild<QCheckBox*>(QStringLiteral("chkUseCuda"));
    m_pcLblCudaNum = findChild<QLabel*>(QStringLiteral("lblCudaKerNum"));
    m_pcRbOverwrite = findChild<QRadioButton*>(QStringLiteral("rbOverwrite"));
    m_pcRbSelect = findChild<QRadioButton*>(QStringLiteral("rbSelect"));
    m_pcLblNewDst = findChild<QWidget*>(QStringLiteral("lblNewDst"));
    m_pcBtnUseDst = findChild<QWidget*>(QStringLiteral("btnUseDst"));
    if (m_stOptions.bByteMask)
        m_pcEdtMask = findChild<QLineEdit*>(QStringLiteral("edtMaskPic"));
    // Looked up and then cleared, so every RGB branch below sees null and skips that table.
    if (!m_stOptions.bRgbTable)
        m_pcTblRGB = nullptr;

    // Overwrite is the default: the output choice is hidden.
    if (m_stOptions.bOutputGroup)
    {
        if (m_pcLblNewDst != nullptr)
            m_pcLblNewDst->hide();
        if (m_pcEdtDst != nullptr)
            m_pcEdtDst->hide();
        if (m_pcBtnUseDst != nullptr)
            m_pcBtnUseDst->hide();
    }

    // Runs the GPU probe only when the option asks for it; it receives the checkbox and label,
    // which may be null.
    if (m_stOptions.bGpuOption)
        GpuProbe::probe(m_pcChkCuda, m_pcLblCudaNum);

    // Canvases, each in a scroll area inside its holder.
    struct Place
    {
        QWidget* pcCanvas;
        const char* pchHolder;
        QScrollArea** ppcArea;
        QWidget** ppcCanvasWidget;
    } aPlaces[] = {{pcSrcCanvas, "wgSrcView", &m_pcSrcArea, &m_pcSrcCanvasWidget},
                   {pcDstCanvas, "wgDstView", &m_pcDstArea, &m_pcDstCanvasWidget}};
    // The source canvas goes into wgSrcView and the destination canvas into wgDstView. A null
    // canvas is skipped and its pointers stay null. Without its holder, an area is parented to the
    // dialog, and resizeEvent and showEvent then leave that area's geometry alone.
    for (const Place& p : aPlaces)
    {
        if (p.pcCanvas == nullptr)
            continue;
        *p.ppcCanvasWidget = p.pcCanvas;
        QWidget* pcHolder = findChild<QWidget*>(QLatin1String(p.pchHolder));
        QScrollArea* pcArea = new QScrollArea(pcHolder != nullptr ? pcHolder : this);
        *p.ppcArea = pcArea;
        p.pcCanvas->setParent(pcArea);
        // The canvas is placed at the area's origin. The area itself takes the holder's full size
        // here and again on each resize and show.
        p.pcCanvas->setGeometry(0, 0, 1, 1);
        pcArea->setWidget(p.pcCanvas);
        if (pcHolder != nullptr)
            pcArea->setGeometry(0, 0, pcHolder->width(), pcHolder->height());
    }
    // The destination canvas only displays a picture, so drawing on it is switched off.
    if (PictureCanvas* pc = qobject_cast<PictureCanvas*>(pcDstCanvas))
        pc->disableDrawing(true);

    // Without a hub, both tables stay empty and their maps stay empty, so every pick returns null.
    if (m_pcRAZ != nullptr)
    {
        if (m_pcTblRGB != nullptr)
            fillTable(m_pcTblRGB, m_pcRAZ->requestParamDIBMap(), m_mapDIBParamID, m_mapDIBParamIDR);
        if (m_pcTblGray8 != nullptr)
            fillTable(m_pcTblGray8, m_pcRAZ->requestParamGray8Map(), m_mapGray8ParamID, m_mapGray8ParamIDR);
    }
    // Applies to both tables even when they are empty: read-only cells, whole-row selection, one
    // row at a time.
    for (QTableWidget* pcTable : {m_pcTblRGB, m_pcTblGray8})
        if (pcTable != nullptr)
        {
            pcTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
            pcTable->setSelectionBehavior(QAbstractItemView::SelectRows);
            pcTable->setSelectionMode(QAbstractItemView::SingleSelection);
        }

    // A start tab out of range, including the -1 case, leaves the form's current tab unchanged.
    if (m_pcTabs != nullptr && m_stOptions.nStartTab >= 0 && m_stOptions.nStartTab < m_pcTabs->count())
        m_pcTabs->setCurrentIndex(m_stOptions.nStartTab);

    // The common widgets' signals, for the widgets the form has.
    const struct
    {
        const char* pchName;
        void (StepDialog::*pfnSlot)();
    } aButtons[] = {{"btnUseSrc", &StepDialog::useSrcClicked}, {"btnUseDst", &StepDialog::useDstClicked},
                    {"rbOverwrite", &StepDialog::overwriteClicked}, {"rbSelect", &StepDialog::selectClicked},
                    {"btnOK", &StepDialog::okClicked},         {"btnCancel", &StepDialog::cancelClicked}};
    // Buttons missing from the form are skipped, so each dialog connects only the ones it has.
    for (const auto& b : aButtons)
        if (QAbstractButton* pc = findChild<QAbstractButton*>(QLatin1String(b.pchName)))
            connect(pc, &QAbstractButton::clicked, this, b.pfnSlot);
    if (m_pcCmbScale != nullptr)
        connect(m_pcCmbScale, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &StepDialog::scaleChanged);
    // The mask buttons are connected only for dialogs with the byte-mask option.
    if (m_stOptions.bByteMask)
    {
        if (QAbstractButton* pc = findChild<QAbstractButton*>(QStringLiteral("btnUseMask")))
            connect(pc, &QAbstractButton::clicked, this, &StepDialog::maskUseClicked);
        if (QAbstractButton* pc = findChild<QAbstractButton*>(QStringLiteral("btnDelMask")))
            connect(pc, &QAbstractButton::clicked, this, &StepDialog::maskDelClicked);
    }
}

namespace
{
// Maps the current tab to a picture kind. Gray8-only: no tabs or tab 0 gives 1, and any other tab
// gives -1. With the RGB table and no tabs: 0 if the RGB table has a selection, otherwise 1. With
// tabs, 0 and 1 give their own index and anything else gives -1, so tab 1 gives Gray8.
int tabKind(const QTabWidget* pcTabs, bool bRgbTable, const QTableWidget* pcRGB)
{
    if (!bRgbTable)
    {
        if (pcTabs == nullptr)
            return 1;
        return pcTabs->currentIndex() == 0 ? 1 : -1;
    }
    if (pcTabs == nullptr)
        return (pcRGB != nullptr && !pcRGB->selectedItems().isEmpty()) ? 0 : 1;
    const int k = pcTabs->currentIndex();
    return (k == 0 || k == 1) ? k : -1;
}
} // namespace

ArithmParam* StepDialog::selectedPicture(int& nKind) const
{
    nKind = tabKind(m_pcTabs, m_stOptions.bRgbTable, m_pcTblRGB);
    if (m_pcRAZ == nullptr || nKind < 0)
        return nullptr;
    QTableWidget* pcTable = nKind == 0 ? m_pcTblRGB : m_pcTblGray8;
    if (pcTable == nullptr)
        return nullptr;
    const QList<QTableWidgetItem*> lst = pcTable->selectedItems();
    if (lst.isEmpty())
        return nullptr;
    const int nRow = lst.first()->row();
    if (nRow < 0)
        return nullptr;
    // The row is turned into an id through the current kind's map; an unmapped row falls back to
    // id 0.
    const int nID = (nKind == 0 ? m_mapDIBParamID : m_mapGray8ParamID).value(nRow, 0);
    return findPicture(nKind, nID);
}

ArithmParam* StepDialog::findPicture(int nKind, int nID) const
{
    if (m_pcRAZ == nullptr || nID < 0)
        return nullptr;
    if (nKind == 0)
        return StepKit::findDIB(m_pcRAZ, nID);
    return StepKit::findGray8(m_pcRAZ, nID);
}

QImage StepDialog::imageOf(ArithmParam* pcParam, int nKind)
{
    int w = 0, h = 0;
    unsigned char* puch = nullptr;
    pictureOf(pcParam, nKind, w, h, puch);
    if (w <= 0 || h <= 0 || puch == nullptr)
        return QImage();
    if (nKind == 0)
    {
        QImage cImage(w, h, QImage::Format_RGB888);
        if (cImage.isNull())
            return QImage();
        // DIB rows are padded to StepKit::dibStride, so rows are copied one by one at 3 bytes per
        // pixel. Width 5, for example, copies 15 bytes from each stride-sized row.
        const qint64 nStride = StepKit::dibStride(w);
        for (int y = 0; y < h; ++y)
            std::memcpy(cImage.scanLine(y), puch + nStride * y, static_cast<size_t>(w) * 3);
        return cImage;
    }
    QImage cImage(w, h, QImage::Format_Indexed8);
    if (cImage.isNull())
        return QImage();
    // Gray8 rows are packed, so row y starts at w * y in the source.
    for (int y = 0; y < h; ++y)
        std::memcpy(cImage.scanLine(y), puch + static_cast<qint64>(w) * y, static_cast<size_t>(w));
    return cImage;
}

void StepDialog::showInput(ArithmParam* pcParam)
{
    const QImage cImage = imageOf(pcParam, m_nSrcPicType);
    if (!cImage.isNull() && m_pcSrcCanvasWidget != nullptr)
        showOnCanvas(m_pcSrcCanvasWidget, cImage);
}

void StepDialog::showOnCanvas(QWidget* pcCanvas, const QImage& cImage)
{
    if (pcCanvas == nullptr)
        return;
    QImage c = cImage;
    // Only the RGB888 images that imageOf makes are treated as colour.
    const bool bColour = c.format() == QImage::Format_RGB888;
    // Dispatches on the three canvas types; any other widget gets only the repaint.
    if (PictureCanvas* pc = qobject_cast<PictureCanvas*>(pcCanvas))
        pc->setBackImage(c, bColour);
    else if (RoiListCanvas* pc = qobject_cast<RoiListCanvas*>(pcCanvas))
        pc->setBackImage(c, bColour);
    else if (RotatedRectCanvas* pc = qobject_cast<RotatedRectCanvas*>(pcCanvas))
        pc->setBackImage(c);
    pcCanvas->update();
}

void StepDialog::warn(const QString& strText, const QString& strTitle)
{
    DlgPrompt::about(this, strTitle, strText);
}

bool StepDialog::parseCommonOpening()
{
    if (m_pcRAZ == nullptr)
        return false;
    const QString& s = m_strConfigString;
    // With the kind item, a SrcPicType of 0 or a missing item gives RGB and any other value gives
    // Gray8. Without it the kind is 1. A missing SrcPicID gives -1, which finds no picture.
    const int nKind = m_stOptions.bKindItem ? (StepKit::intItemOr(s, "SrcPicType", 0) == 0 ? 0 : 1) : 1;
    restoreInput(nKind, StepKit::intItemOr(s, "SrcPicID", -1));

    if (m_stOptions.bOutputGroup)
    {
        // DstType 0 chooses overwrite and 1 chooses an existing picture. Any other or missing
        // value leaves the radio buttons as the form set them.
        const int nDstType = StepKit::intItemOr(s, "DstType", -1);
        if (nDstType == 0)
        {
            if (m_pcRbOverwrite != nullptr)
                m_pcRbOverwrite->setChecked(true);
            overwriteClicked();
        }
        else if (nDstType == 1)
        {
            if (m_pcRbSelect != nullptr)
                m_pcRbSelect->setChecked(true);
            selectClicked();
            // As for the input, 0 means RGB and any other value Gray8. The name is shown only
            // while that picture still exists in the store.
            m_nDstPicType = StepKit::intItemOr(s, "DstPicType", 0) == 0 ? 0 : 1;
            m_nDstPicID = StepKit::intItemOr(s, "DstPicID", -1);
            ArithmParam* pcDst = findPicture(m_nDstPicType, m_nDstPicID);
            if (pcDst != nullptr && m_pcEdtDst != nullptr)
                m_pcEdtDst->setText(kindPrefix(m_nDstPicType) + pcDst->getName());
        }
    }
    return true;
}

void StepDialog::restoreInput(int nKind, int nID)
{
    // Kind and id are stored before the lookup, so a picture no longer in the store still keeps
    // its id for the next OK.
    m_nSrcPicType = nKind;
    m_nSrcPicID = nID;
    const QMap<int, int>& mapIDToRow = m_nSrcPicType == 0 ? m_mapDIBParamIDR : m_mapGray8ParamIDR;
    ArithmParam* pc = findPicture(m_nSrcPicType, m_nSrcPicID);
    if (pc == nullptr)
        return;
    // A picture that has no table row is still named and shown; only the tab and row selection are
    // skipped.
    if (mapIDToRow.contains(m_nSrcPicID))
    {
        // The tab of the kind (Gray8 only: its one tab), the row current.
        if (m_pcTabs != nullptr)
            m_pcTabs->setCurrentIndex(m_stOptions.bRgbTable ? m_nSrcPicType : 0);
        QTableWidget* pcTable = m_nSrcPicType == 0 ? m_pcTblRGB : m_pcTblGray8;
        if (pcTable != nullptr)
            pcTable->setCurrentCell(mapIDToRow.value(m_nSrcPicID), 0);
    }
    if (m_pcEdtSrc != nullptr)
        m_pcEdtSrc->setText(kindPrefix(m_nSrcPicType) + pc->getName());
    unsigned char* puch = nullptr;
    // Records the input size that chooseOutput and maskUseClicked compare against.
    pictureOf(pc, m_nSrcPicType, m_nSrcWidth, m_nSrcHeight, puch);
    showInput(pc);
}

bool StepDialog::createCommonOpening(bool& bRefused)
{
    bRefused = false;
    if (m_pcRAZ == nullptr)
        return false;
    // Cleared first, so every refusal leaves an empty string. bRefused separates a refusal with a
    // box shown from the silent false of a missing hub.
    m_strConfigString.clear();
    if (m_nSrcPicID < 0)
    {
        warn(QStringLiteral("未选中输入图像"));
        bRefused = true;
        return false;
    }
    QString s = QString::asprintf("<SrcPicID>%d</SrcPicID>", m_nSrcPicID);
    if (m_stOptions.bKindItem)
        s = QString::asprintf("<SrcPicType>%d</SrcPicType>", m_nSrcPicType) + s;
    if (m_stOptions.bOutputGroup)
    {
        // A missing select button counts as overwrite, which writes <DstType>0</DstType>.
        const bool bSelect = m_pcRbSelect != nullptr && m_pcRbSelect->isChecked();
        if (!bSelect)
            s += QStringLiteral("<DstType>0</DstType>");
        else if (m_nDstPicID < 0)
        {
            warn(QStringLiteral("未选中输出图像"));
            bRefused = true;
            return false;
        }
        else
            s += QString::asprintf("<DstType>1</DstType><DstPicType>%d</DstPicType><DstPicID>%d</DstPicID>",
                                   m_nDstPicType, m_nDstPicID);
    }
    m_strConfigString = s;
    return true;
}

bool StepDialog::trialInput(ArithmParam*& pcParam)
{
    // pcParam is set even on failure, so the caller receives null when the picture is gone.
    pcParam = findPicture(m_nSrcPicType, m_nSrcPicID);
    if (pcParam == nullptr)
    {
        warn(QStringLiteral("图像不存在."));
        return false;
    }
    int w = 0, h = 0;
    unsigned char* puch = nullptr;
    pictureOf(pcParam, m_nSrcPicType, w, h, puch);
    // A picture in the store that has no pixels or no size is refused with its own box.
    if (w <= 0 || h <= 0 || puch == nullptr)
    {
        warn(QStringLiteral("图片尺寸不能为0"));
        return false;
    }
    return true;
}

bool StepDialog::trialRefusedForGpu(bool bUseGpu)
{
    if (!bUseGpu)
        return false;
    // Returns true, after showing the gate's error text, only when GPU use was asked for and the
    // gate cannot compute.
    const StepKit::GpuGate cGate = StepKit::GpuGate::forRequest(true);
    if (cGate.canCompute())
        return false;
    warn(cGate.errorText());
    return true;
}

QImage StepDialog::alignedCopy(ArithmParam* pcParam, const std::function<void(unsigned char*, int, int)>& fnAlign)
{
    try
    {
        // For colour, imageOf already returns a separate copy, so fnAlign works on it in place.
        // For Gray8, the pixels are first copied into a vector so fnAlign never writes to the
        // store's picture; the result is then built row by row.
        if (m_nSrcPicType == 0)
        {
            QImage cResult = imageOf(pcParam, 0);
            // A null image, whether from an empty picture or a failed allocation, is reported with
            // the same memory error.
            if (cResult.isNull())
                throw std::bad_alloc();
            fnAlign(cResult.bits(), cResult.width(), cResult.height());
            return cResult;
        }
        int w = 0, h = 0;
        unsigned char* puch = nullptr;
        pictureOf(pcParam, 1, w, h, puch);
        if (puch == nullptr)
            throw std::bad_alloc();
        std::vector<unsigned char> vPixels(puch, puch + static_cast<size_t>(w) * static_cast<size_t>(h));
        fnAlign(vPixels.data(), w, h);
        QImage cResult(w, h, QImage::Format_Indexed8);
        if (cResult.isNull())
            throw std::bad_alloc();
        for (int y = 0; y < h; ++y)
            std::memcpy(cResult.scanLine(y), vPixels.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w));
        return cResult;
    }
    catch (const std::bad_alloc&)
    {
        warn(QString::fromLatin1(StepKit::gszErrMemory));
        return QImage();
    }
}

void StepDialog::applyZoom(float fRatio)
{
    // Each canvas type has its own setImgRatio, so the same dispatch as showOnCanvas is needed;
    // missing canvases are skipped.
    for (QWidget* pcCanvas : {m_pcSrcCanvasWidget, m_pcDstCanvasWidget})
    {
        if (pcCanvas == nullptr)
            continue;
        if (PictureCanvas* pc = qobject_cast<PictureCanvas*>(pcCanvas))
            pc->setImgRatio(fRatio);
        else if (RoiListCanvas* pc = qobject_cast<RoiListCanvas*>(pcCanvas))
            pc->setImgRatio(fRatio);
        else if (RotatedRectCanvas* pc = qobject_cast<RotatedRectCanvas*>(pcCanvas))
            pc->setImgRatio(fRatio);
        pcCanvas->update();
    }
}

void StepDialog::inputChosen(ArithmParam*)
{
}

void StepDialog::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    // Areas placed in a holder follow its size; an area parented to the dialog is not resized
    // here.
    for (QScrollArea* pcArea : {m_pcSrcArea, m_pcDstArea})
        if (pcArea != nullptr && pcArea->parentWidget() != nullptr && pcArea->parentWidget() != this)
            pcArea->setGeometry(0, 0, pcArea->parentWidget()->width(), pcArea->parentWidget()->height());
}

void StepDialog::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    for (QScrollArea* pcArea : {m_pcSrcArea, m_pcDstArea})
        if (pcArea != nullptr && pcArea->parentWidget() != nullptr && pcArea->parentWidget() != this)
            pcArea->setGeometry(0, 0, pcArea->parentWidget()->width(), pcArea->parentWidget()->height());
}

ArithmParam* StepDialog::useCurrentSelectedPic(bool bForInput)
{
    if (bForInput)
        return chooseInput();
    // Without the output group, an output pick returns null and changes nothing.
    return m_stOptions.bOutputGroup ? chooseOutput() : nullptr;
}

void StepDialog::useSrcClicked()
{
    chooseInput();
}

void StepDialog::useDstClicked()
{
    chooseOutput();
}

ArithmParam* StepDialog::chooseInput()
{
    int nKind = 0;
    ArithmParam* pc = selectedPicture(nKind);
    if (pc == nullptr)
        return nullptr;
    // The kind comes from the current tab, so switching tabs changes which table the pick is read
    // from.
    m_nSrcPicType = nKind;
    m_nSrcPicID = pc->getID();
    if (m_pcEdtSrc != nullptr)
        m_pcEdtSrc->setText(kindPrefix(nKind) + pc->getName());
    unsigned char* puch = nullptr;
    pictureOf(pc, nKind, m_nSrcWidth, m_nSrcHeight, puch);
    const QImage cImage = imageOf(pc, nKind);
    // An empty picture still becomes the input, but a box is shown instead of the picture.
    if (!cImage.isNull() && m_pcSrcCanvasWidget != nullptr)
        showOnCanvas(m_pcSrcCanvasWidget, cImage);
    else if (cImage.isNull())
        warn(QStringLiteral("图片尺寸不能为0"));
    if (m_pcSrcCanvasWidget != nullptr)
        m_pcSrcCanvasWidget->update();
    // Hook for subclasses after each successful pick; the base version does nothing.
    inputChosen(pc);
    return pc;
}

ArithmParam* StepDialog::chooseOutput()
{
    int nKind = 0;
    ArithmParam* pc = selectedPicture(nKind);
    if (pc == nullptr)
        return nullptr;
    // The output must match the input's kind and the size recorded at the input pick. A 640x480
    // input, for example, rejects a 640x400 picture.
    if (nKind != m_nSrcPicType)
    {
        warn(QStringLiteral("输入和输出图像的格式必须相同."));
        return nullptr;
    }
    int w = 0, h = 0;
    unsigned char* puch = nullptr;
    pictureOf(pc, nKind, w, h, puch);
    if (w != m_nSrcWidth || h != m_nSrcHeight)
    {
        warn(QStringLiteral("输入和输出图像的尺寸必须相同."));
        return nullptr;
    }
    m_nDstPicType = nKind;
    m_nDstPicID = pc->getID();
    if (m_pcEdtDst != nullptr)
        m_pcEdtDst->setText(kindPrefix(nKind) + pc->getName());
    return pc;
}

void StepDialog::overwriteClicked()
{
    for (QWidget* pc : {m_pcLblNewDst, static_cast<QWidget*>(m_pcEdtDst), m_pcBtnUseDst})
        if (pc != nullptr)
            pc->hide();
}

void StepDialog::selectClicked()
{
    for (QWidget* pc : {m_pcLblNewDst, static_cast<QWidget*>(m_pcEdtDst), m_pcBtnUseDst})
        if (pc != nullptr)
            pc->show();
}

void StepDialog::scaleChanged(int nIndex)
{
    if (m_pcCmbScale == nullptr || nIndex < 0)
        return;
    bool bOK = false;
    // The scale item's text is the ratio itself: an item "0.5" zooms to half size, and text that
    // is not a number is ignored.
    const float fRatio = m_pcCmbScale->itemText(nIndex).toFloat(&bOK);
    if (bOK)
        applyZoom(fRatio);
}

void StepDialog::okClicked()
{
    const bool bOK = createConfigString();
    // AlwaysClose closes in every case, with an empty string on failure. KeepOpenAndEmpty stays
    // open on failure and empties the string. KeepOpenOnFault, and any other value, stays open and
    // keeps what createConfigString left. In the last two cases the template is cleared and the
    // dialog accepted only on success.
    switch (m_stOptions.eOk)
    {
    case OkVariant::AlwaysClose:
        if (!bOK)
            m_strConfigString.clear();
        else if (m_stOptions.bClearTemplate)
            clearTemplateOnOk();
        accept();
        return;
    case OkVariant::KeepOpenAndEmpty:
        if (!bOK)
        {
            m_strConfigString.clear();
            return;
        }
        break;
    case OkVariant::KeepOpenOnFault:
    default:
        if (!bOK)
            return;
        break;
    }
    if (m_stOptions.bClearTemplate)
        clearTemplateOnOk();
    accept();
}

void StepDialog::clearTemplateOnOk()
{
    Nivo::Templates::clearTemplate();
}

void StepDialog::parseMaskItem()
{
    // Read even when the form has no mask edit, so maskPixels can still use the id. A missing item
    // gives -1.
    m_nMaskPicID = StepKit::intItemOr(m_strConfigString, "MaskPicID", -1);
    if (m_pcEdtMask == nullptr)
        return;
    m_pcEdtMask->clear();
    // A mask id that is no longer in the store leaves the edit empty.
    if (ParamGray8* pc = m_nMaskPicID >= 0 ? StepKit::findGray8(m_pcRAZ, m_nMaskPicID) : nullptr)
        m_pcEdtMask->setText(kindPrefix(1) + pc->getName());
}

unsigned char* StepDialog::maskPixels(int nWidth, int nHeight) const
{
    ParamGray8* pc = m_nMaskPicID >= 0 ? StepKit::findGray8(m_pcRAZ, m_nMaskPicID) : nullptr;
    // Returns null when the mask is gone or its size differs from the size asked for, so a stale
    // mask yields no pixels.
    if (pc == nullptr || pc->getWidth() != nWidth || pc->getHeight() != nHeight)
        return nullptr;
    return pc->getGray8();
}

void StepDialog::maskUseClicked()
{
    int nKind = 0;
    ArithmParam* pcParam = selectedPicture(nKind);
    // Only a Gray8 pick can become the mask; an RGB pick or no selection is ignored without a box.
    if (pcParam == nullptr || nKind != 1)
        return;
    ParamGray8* pcMask = static_cast<ParamGray8*>(pcParam);
    if (pcMask->getGray8() == nullptr || pcMask->getWidth() <= 0 || pcMask->getHeight() <= 0)
    {
        warn(QStringLiteral("图片尺寸不能为0"));
        return;
    }
    if (pcMask->getWidth() != m_nSrcWidth || pcMask->getHeight() != m_nSrcHeight)
    {
        warn(QStringLiteral("遮罩图片的尺寸必须和输入图片的尺寸相同"));
        return;
    }
    m_nMaskPicID = pcMask->getID();
    if (m_pcEdtMask != nullptr)
        m_pcEdtMask->setText(kindPrefix(1) + pcMask->getName());
    // Only a RoiListCanvas shows a mask overlay; other source canvases just keep the id.
    if (RoiListCanvas* pc = qobject_cast<RoiListCanvas*>(m_pcSrcCanvasWidget))
    {
        pc->setMaskImage(pcMask->getGray8(), pcMask->getWidth(), pcMask->getHeight());
        pc->update();
    }
}

void StepDialog::maskDelClicked()
{
    m_nMaskPicID = -1;
    if (m_pcEdtMask != nullptr)
        m_pcEdtMask->clear();
    if (RoiListCanvas* pc = qobject_cast<RoiListCanvas*>(m_pcSrcCanvasWidget))
    {
        pc->removeMaskImage();
        pc->update();
    }
}

void StepDialog::cancelClicked()
{
    // Cleared before reject, so the string reads as empty after a cancel.
    m_strConfigString.clear();
    reject();
}

#include "moc_StepDialog.cpp"

void StepDialog::setUpRegionList(RoiListCanvas* pcCanvas)
{
    // Replaces any earlier region table. Its buttons are connected with the table as context
    // object, so Qt drops those connections when the table is destroyed.
    m_pRegions.reset(new RegionTable(findChild<QTableWidget*>(QStringLiteral("tblROI")), pcCanvas, this));
    RegionTable* pcRegions = m_pRegions.get();
    if (QAbstractButton* pc = findChild<QAbstractButton*>(QStringLiteral("btnAddROI")))
        connect(pc, &QAbstractButton::clicked, pcRegions, [pcRegions] { pcRegions->addCurrent(); });
    if (QAbstractButton* pc = findChild<QAbstractButton*>(QStringLiteral("btnDeleteROI")))
        connect(pc, &QAbstractButton::clicked, pcRegions, [pcRegions] { pcRegions->deleteSelected(); });
}

QString StepDialog::regionsItem() const
{
    // With no table or no rows, the result is an empty string and no <ROIs> item is written.
    if (!m_pRegions || m_pRegions->count() == 0)
        return QString();
    return QStringLiteral("<ROIs>") + m_pRegions->roisText() + QStringLiteral("</ROIs>");
}

void StepDialog::restoreRegions(const QString& strConfig)
{
    // Without a region table, the <ROIs> item is ignored; the source canvas is repainted in either
    // case.
    if (m_pRegions)
        m_pRegions->restore(StepKit::item(strConfig, "ROIs"));
    if (m_pcSrcCanvasWidget != nullptr)
        m_pcSrcCanvasWidget->update();
}
