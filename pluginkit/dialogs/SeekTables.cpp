/*
 * Keeps a pattern-recognition dialog's template and region tables in step with two parallel lists,
 * m_lstPaths for template files and m_lstROIs for rectangles, indexed by table row. Rows enter
 * through the file dialog, a canvas capture, the canvas rectangle or a restored config body, and
 * leave through delete, clear or move. Each of these updates the list and the table together so
 * that row n names entry n. The config bodies are rebuilt from the lists (templatesText,
 * regionsText), and the check methods test the lists before OK or a preview decodes the files.
 */
#include "SeekTables.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <vector>

#include "DlgPrompt.h"
#include "DlgText.h"
#include "GrayCapture.h"
#include "PictureCanvas.h"
#include "RegionTable.h"
#include "StepDataHub.h"
#include "recognition.h"
#include "stepkit.h"

namespace
{
QTableWidgetItem* fixedItem(const QString& strText)
{
    QTableWidgetItem* pcItem = new QTableWidgetItem(strText);
    // Clearing only the editable flag keeps the cell selectable, so the row can still be found by
    // selectedRow.
    pcItem->setFlags(pcItem->flags() & ~Qt::ItemIsEditable);
    return pcItem;
}

void setUpTable(QTableWidget* pcTable)
{
    // Whole-row single selection makes the first selected item's row the one acted on by delete,
    // move and click.
    pcTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    pcTable->setSelectionMode(QAbstractItemView::SingleSelection);
    pcTable->horizontalHeader()->setDefaultSectionSize(100);
    pcTable->verticalHeader()->setVisible(false);
}

// At least 2 x 2 pixels, inclusive corners.
// Appends a row whose column 0 holds the text (not editable); its number.
int appendFixedRow(QTableWidget* pcTable, const QString& strText)
{
    const int nRow = pcTable->rowCount();
    pcTable->insertRow(nRow);
    pcTable->setItem(nRow, 0, fixedItem(strText));
    return nRow;
}

bool usable(const QRect& cArea)
{
    // QRect's right and bottom are inclusive, so a difference of 1 means 2 pixels. QRect(0,0,2,2)
    // has right 1 and passes; a rectangle 1 pixel wide gives 0 and fails.
    return cArea.right() - cArea.left() >= 1 && cArea.bottom() - cArea.top() >= 1;
}
} // namespace

SeekTables::SeekTables(QTableWidget* pcTmplTable, QTableWidget* pcROITable, PictureCanvas* pcCanvas,
                       QWidget* pcDialog)
    : SeekTables(pcTmplTable, pcROITable, pcCanvas, pcDialog, Options())
{
}

SeekTables::SeekTables(QTableWidget* pcTmplTable, QTableWidget* pcROITable, PictureCanvas* pcCanvas,
                       QWidget* pcDialog, const Options& stOptions)
    : QObject(pcDialog), m_pcTmplTable(pcTmplTable), m_pcROITable(pcROITable), m_pcCanvas(pcCanvas),
      m_pcDialog(pcDialog), m_stOptions(stOptions)
{
    // Columns are only added, never removed, so a form with more columns keeps them; column 1 is
    // the identifier cell.
    if (m_pcTmplTable->columnCount() < 2)
        m_pcTmplTable->setColumnCount(2);
    setUpTable(m_pcTmplTable);
    m_pcTmplTable->setColumnWidth(0, 100);
    m_pcTmplTable->setColumnWidth(1, 50);

    if (m_pcROITable->columnCount() < 1)
        m_pcROITable->setColumnCount(1);
    setUpTable(m_pcROITable);
    // Region texts change only through the methods here, which update m_lstROIs alongside them.
    m_pcROITable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pcROITable->setColumnWidth(0, 100);
    // The clicked signal's index is not passed on; regionClicked reads the selection instead.
    connect(m_pcROITable, &QTableWidget::clicked, this, &SeekTables::regionClicked);
}

QString SeekTables::withRow(const char* pchText, int nRow)
{
    // Example: withRow("row:", 3) gives "row:3"; callers pass 0-based rows.
    return QString::fromUtf8(pchText) + QString::asprintf("%d", nRow);
}

void SeekTables::warn(const QString& strText, const QString& strTitle)
{
    DlgPrompt::about(m_pcDialog, strTitle, strText);
}

int SeekTables::selectedRow(QTableWidget* pcTable) const
{
    const QList<QTableWidgetItem*> lst = pcTable->selectedItems();
    return lst.isEmpty() ? -1 : lst.first()->row();
}

// ---------------------------------------------------------------- templates

void SeekTables::openTemplate()
{
    const QString strPath = DlgPrompt::getOpenFileName(m_pcDialog, QStringLiteral("打开模板文件"), QStringLiteral("."),
                                                       QStringLiteral("8Bit BMP File(*.bmp)"));
    if (!strPath.isEmpty())
        addTemplateFile(strPath);
}

bool SeekTables::addTemplateFile(const QString& strPath)
{
    if (!DlgText::checkSafe(m_pcDialog, strPath))
        return false;
    // The file is decoded only to test it; the result is dropped and just the path is kept.
    if (!Nivo::Templates::decodeIndexed8(strPath))
    {
        warn(QStringLiteral("Not template file, it must be 8Bit BMP file."), QStringLiteral("Warning"));
        return false;
    }
    appendTemplate(strPath);
    return true;
}

void SeekTables::appendTemplate(const QString& strPath)
{
    appendFixedRow(m_pcTmplTable, QFileInfo(strPath).fileName());
    m_lstPaths.append(strPath);
}

void SeekTables::deleteSelectedTemplate()
{
    const int nRow = selectedRow(m_pcTmplTable);
    if (nRow < 0)
        return;
    // The guard lets a row beyond the path list be removed without touching the list.
    if (nRow < m_lstPaths.size())
        m_lstPaths.removeAt(nRow);
    m_pcTmplTable->removeRow(nRow);
}

void SeekTables::clearTemplates()
{
    // clearContents deletes the items but keeps the row count, so setRowCount(0) is also needed to
    // leave an empty table.
    m_pcTmplTable->clearContents();
    m_pcTmplTable->setRowCount(0);
    m_lstPaths.clear();
}

void SeekTables::restoreTemplates(const QString& strTemplates)
{
    clearTemplates();
    for (const StepKit::TemplateEntry& stEntry : StepKit::readTemplateList(strTemplates))
    {
        // The row number is taken before appendTemplate adds the row, so the identifier lands in
        // that new row's column 1.
        const int nRow = m_pcTmplTable->rowCount();
        appendTemplate(stEntry.strPath);
        m_pcTmplTable->setItem(nRow, 1, new QTableWidgetItem(stEntry.strID));
    }
}

QStringList SeekTables::identifiers() const
{
    QStringList lst;
    for (int nRow = 0; nRow < m_pcTmplTable->rowCount(); ++nRow)
    {
        const QTableWidgetItem* pcItem = m_pcTmplTable->item(nRow, 1);
        lst.append(pcItem != nullptr ? pcItem->text() : QString());
    }
    return lst;
}

QString SeekTables::templatesText() const
{
    const QStringList lstIDs = identifiers();
    QStringList lst;
    // Stops at the shorter list, so rows without a path and paths without a row are left out. For
    // example, path a.bmp with identifier X gives a.bmp[:]X.
    for (int nRow = 0; nRow < lstIDs.size() && nRow < m_lstPaths.size(); ++nRow)
        lst.append(m_lstPaths[nRow] + QStringLiteral("[:]") + lstIDs[nRow]);
    return lst.join(QStringLiteral("[|]"));
}

// ------------------------------------------------------------------ capture

bool SeekTables::drawnTemplateArea(QRect& cArea)
{
    cArea = m_pcCanvas->getROI();
    if (usable(cArea))
        return true;
    warn(QStringLiteral("尚未在图片中选择区域."));
    return false;
}

bool SeekTables::captureGray(StepDataHub* pcRAZ, int nSrcPicType, int nSrcPicID)
{
    QRect cArea;
    if (!drawnTemplateArea(cArea))
        return false;
    ArithmParam* pcInput = nullptr;
    // Kind 0 is looked up as a colour DIB; any other kind is looked up as 8-bit gray.
    if (nSrcPicType == 0)
        pcInput = StepKit::findDIB(pcRAZ, nSrcPicID);
    else
        pcInput = StepKit::findGray8(pcRAZ, nSrcPicID);
    if (pcInput == nullptr)
    {
        warn(QStringLiteral("尚未选中输入图片"));
        return false;
    }

    std::vector<unsigned char> vAligned;
    // vAligned receives the cut gray pixels, which saveGray later writes using the area's width
    // and height.
    if (!GrayCapture::cutGray(pcInput, nSrcPicType, cArea, vAligned))
    {
        warn(QStringLiteral("图片尺寸不能为0"));
        return false;
    }

    QString strPath = DlgPrompt::getSaveFileName(m_pcDialog, QStringLiteral("保存模板文件"), QStringLiteral("."),
                                                 QStringLiteral("BMP File(*.bmp)"));
    // An empty path means the save dialog was cancelled: false, with no box.
    if (strPath.isEmpty())
        return false;
    // Example: "tmpl" becomes "tmpl.bmp", while "TMPL.BMP" stays as it is.
    if (m_stOptions.bAppendBmpSuffix && !strPath.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        strPath += QLatin1String(".bmp");
    // checkSafe runs after the suffix is added, so the full saved name is the one tested.
    if (!DlgText::checkSafe(m_pcDialog, strPath))
        return false;

    if (!GrayCapture::saveGray(vAligned, cArea.width(), cArea.height(), strPath))
        return false;
    appendTemplate(strPath);
    return true;
}

// ------------------------------------------------------------------ regions

bool SeekTables::addRegion()
{
    const QRect cArea = m_pcCanvas->getROI();
    // A rectangle that is too small returns false with no box, unlike drawnTemplateArea, which
    // shows one.
    if (!usable(cArea))
        return false;
    if (RegionTable::isDuplicate(m_lstROIs, cArea))
    {
        warn(QStringLiteral("Current ROI in right view have existed."), QStringLiteral("Warning"));
        return false;
    }
    m_lstROIs.append(cArea);
    appendFixedRow(m_pcROITable, RegionTable::rowText(cArea));
    return true;
}

void SeekTables::deleteSelectedRegion()
{
    const int nRow = selectedRow(m_pcROITable);
    if (nRow < 0)
        return;
    if (nRow < m_lstROIs.size())
        m_lstROIs.removeAt(nRow);
    m_pcROITable->removeRow(nRow);
}

void SeekTables::moveRegionUp()
{
    const int nRow = selectedRow(m_pcROITable);
    // Row 0 has nothing above it, and a row past m_lstROIs has no rectangle to swap.
    if (nRow <= 0 || nRow >= m_lstROIs.size())
        return;
    m_lstROIs.swapItemsAt(nRow - 1, nRow);
    QTableWidgetItem* pcAbove = m_pcROITable->item(nRow - 1, 0);
    QTableWidgetItem* pcThis = m_pcROITable->item(nRow, 0);
    // The texts are copied first because setItem deletes the item it replaces.
    const QString strAbove = pcAbove != nullptr ? pcAbove->text() : QString();
    const QString strThis = pcThis != nullptr ? pcThis->text() : QString();
    m_pcROITable->setItem(nRow - 1, 0, fixedItem(strThis));
    m_pcROITable->setItem(nRow, 0, fixedItem(strAbove));
    // Making the moved row current keeps the selection on the moved region for a further move.
    m_pcROITable->setCurrentCell(nRow - 1, 0);
}

void SeekTables::restoreRegions(const QString& strROIs)
{
    clearRegions();
    for (const QString& strPart : StepKit::splitKeep(strROIs, QLatin1Char('|')))
    {
        const QStringList lstFields = StepKit::splitKeep(strPart, QLatin1Char(','));
        // Entries with fewer than four fields are skipped without a box; fields past the fourth
        // are ignored.
        if (lstFields.size() < 4)
            continue;
        const int x = StepKit::toIntOr(lstFields[0], 0);
        const int y = StepKit::toIntOr(lstFields[1], 0);
        const int w = StepKit::toIntOr(lstFields[2], 0);
        const int h = StepKit::toIntOr(lstFields[3], 0);
        // Example: "10,20,30,40" becomes (10,20)-(39,59), a 30 by 40 rectangle, while the row
        // shows the entry's text as written.
        m_lstROIs.append(QRect(QPoint(x, y), QPoint(x + w - 1, y + h - 1)));
        appendFixedRow(m_pcROITable, strPart);
    }
}

void SeekTables::clearRegions()
{
    m_pcROITable->clearContents();
    m_pcROITable->setRowCount(0);
    m_lstROIs.clear();
}

QString SeekTables::regionsText() const
{
    QStringList lst;
    // Rebuilt from the rectangles, not the row texts, so a restored entry with extra fields is
    // written back as four numbers.
    for (const QRect& r : m_lstROIs)
        lst.append(RegionTable::rowText(r));
    return lst.join(QLatin1Char('|'));
}

void SeekTables::regionClicked()
{
    const int nRow = selectedRow(m_pcROITable);
    // With nothing selected, or a row beyond the list, the canvas is left as it is.
    if (nRow < 0 || nRow >= m_lstROIs.size())
        return;
    m_pcCanvas->setROI(m_lstROIs[nRow]);
    m_pcCanvas->update();
}

// ------------------------------------------------------------------- checks

bool SeekTables::checkTemplateRows()
{
    const int nRows = m_pcTmplTable->rowCount();
    if (nRows == 0)
    {
        warn(QStringLiteral("没有需要识别的模板."));
        return false;
    }
    // Row and path counts must match before the per-row checks index m_lstPaths by row.
    if (nRows != m_lstPaths.size())
    {
        warn(QStringLiteral("模板列表和实际数量不符."));
        return false;
    }
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        const QTableWidgetItem* pcItem = m_pcTmplTable->item(nRow, 1);
        // Null is the normal state of a new row whose identifier has not yet been typed.
        if (pcItem == nullptr || pcItem->text().isEmpty())
        {
            warn(withRow("未定义模板标识符, 行位置:", nRow));
            return false;
        }
        if (!DlgText::checkSafe(m_pcDialog, pcItem->text()))
            return false;
        if (!QFileInfo(m_lstPaths[nRow]).isFile())
        {
            warn(withRow("模板文件不存在, 位置:", nRow));
            return false;
        }
        if (!DlgText::checkSafe(m_pcDialog, m_lstPaths[nRow]))
            return false;
    }
    return true;
}

bool SeekTables::checkRegions()
{
    for (int i = 0; i < m_lstROIs.size(); ++i)
    {
        if (!usable(m_lstROIs[i]))
        {
            warn(withRow("非法ROI, 行位置:", i));
            return false;
        }
    }
    return true;
}

Nivo::Templates::PicInfoPtr SeekTables::decodeTemplate(int nRow, QString& strRefusal) const
{
    // QList::value gives an empty path for a row past the list, so the image loads as null.
    const QImage cImage(m_lstPaths.value(nRow));
    Nivo::Templates::PicInfoPtr pRecord = Nivo::Templates::recordFromIndexed8(cImage);
    if (pRecord)
        return pRecord;
    // The refusal text is chosen after decoding fails: an image that is not Indexed8 gets the
    // format message, and an Indexed8 one gets the size message.
    if (cImage.format() != QImage::Format_Indexed8)
        strRefusal = withRow("模板图像必须为8位BMP, 行位置:", nRow);
    else
        strRefusal = withRow("模板图像尺寸为0, 行位置:", nRow);
    // pRecord is null here, which tells the caller to use strRefusal.
    return pRecord;
}

bool SeekTables::checkTemplateImages()
{
    // Stops at the first file that does not decode, whereas previewTemplates reports each one and
    // goes on.
    for (int nRow = 0; nRow < m_lstPaths.size(); ++nRow)
    {
        QString strRefusal;
        if (!decodeTemplate(nRow, strRefusal))
        {
            warn(strRefusal);
            return false;
        }
    }
    return true;
}

QList<Nivo::Templates::PicInfoPtr> SeekTables::previewTemplates()
{
    QList<Nivo::Templates::PicInfoPtr> lst;
    for (int nRow = 0; nRow < m_lstPaths.size(); ++nRow)
    {
        QString strRefusal;
        Nivo::Templates::PicInfoPtr pRecord = decodeTemplate(nRow, strRefusal);
        if (!pRecord)
            warn(strRefusal);
        // Null entries are kept so that entry n still matches row n and its identifier.
        lst.append(pRecord);
    }
    return lst;
}

#include "moc_SeekTables.cpp"
