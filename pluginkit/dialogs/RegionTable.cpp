/*
 * Keeps the table's rows and the canvas's ROI list in step by position. addCurrent appends the
 * rectangle being drawn to both, and deleteSelected removes the same index from both. restore
 * rebuilds both from a "<ROIs>" body, and roisText writes the canvas's list back. The canvas list
 * is what rois(), roisText and count read; only count falls back to the table when there is no
 * canvas. Selecting a row makes the ROI with that index the canvas's active one, so any change
 * that lets the two orders drift breaks highlighting and deletion.
 */
#include "RegionTable.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>
#include <QTableWidgetItem>

#include "DlgPrompt.h"
#include "RoiListCanvas.h"
#include "stepkit.h"

namespace
{
QTableWidgetItem* fixedItem(const QString& strText)
{
    QTableWidgetItem* pcItem = new QTableWidgetItem(strText);
    pcItem->setFlags(pcItem->flags() & ~Qt::ItemIsEditable);
    return pcItem;
}

int toIntOrZero(const QString& strText)
{
    return StepKit::toIntOr(strText, 0);
}
} // namespace

RegionTable::RegionTable(QTableWidget* pcTable, RoiListCanvas* pcCanvas, QWidget* pcDialog)
    : QObject(pcDialog), m_pcTable(pcTable), m_pcCanvas(pcCanvas), m_pcDialog(pcDialog)
{
    if (m_pcTable != nullptr)
    {
        // setItem always writes column 0, so at least one column must exist before any row is
        // added.
        if (m_pcTable->columnCount() < 1)
            m_pcTable->setColumnCount(1);
        m_pcTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_pcTable->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_pcTable->setSelectionMode(QAbstractItemView::SingleSelection);
        m_pcTable->setColumnWidth(0, 220);
        connect(m_pcTable, &QTableWidget::itemSelectionChanged, this, &RegionTable::selectionChanged);
    }
}

bool RegionTable::isDuplicate(const QList<QRect>& lstROIs, const QRect& cROI)
{
    for (const QRect& r : lstROIs)
        if (r.x() == cROI.x() && r.y() == cROI.y() && r.width() == cROI.width() && r.height() == cROI.height())
            return true;
    return false;
}

QString RegionTable::rowText(const QRect& cROI)
{
    return QString::asprintf("%d,%d,%d,%d", cROI.x(), cROI.y(), cROI.width(), cROI.height());
}

bool RegionTable::addCurrent()
{
    if (m_pcCanvas == nullptr)
        return false;
    const QRect r = m_pcCanvas->getCurrentROI();
    // At least 2 x 2, dragged rightward and downward.
    if (r.right() - r.left() < 1 || r.bottom() - r.top() < 1)
        return false;
    if (isDuplicate(m_pcCanvas->getROIs(), r))
    {
        DlgPrompt::about(m_pcDialog, QStringLiteral("Warning"), QStringLiteral("Current ROI in right view have existed."));
        return false;
    }
    m_pcCanvas->addROI(r);
    // Emptying the drawn rectangle right after adding it makes a second 加入 without a new drag fail
    // the size check instead of reaching the duplicate box.
    m_pcCanvas->delCurROI();
    if (m_pcTable != nullptr)
    {
        const int nRow = m_pcTable->rowCount();
        m_pcTable->insertRow(nRow);
        m_pcTable->setItem(nRow, 0, fixedItem(rowText(r)));
    }
    m_pcCanvas->update();
    return true;
}

void RegionTable::deleteSelected()
{
    if (m_pcTable == nullptr)
        return;
    const QList<QTableWidgetItem*> lst = m_pcTable->selectedItems();
    if (lst.isEmpty())
        return;
    // Selection is single and by whole rows in a one-column table, so the first selected item's
    // row is the selected row.
    const int nRow = lst.first()->row();
    if (nRow < 0)
        return;
    // The ROI goes before the row: removing the row can move the selection, and selectionChanged
    // then sets the active index against the already shortened list.
    if (m_pcCanvas != nullptr)
        m_pcCanvas->delROI(nRow);
    m_pcTable->removeRow(nRow);
    if (m_pcCanvas != nullptr)
        m_pcCanvas->update();
}

void RegionTable::clear()
{
    if (m_pcTable != nullptr)
    {
        m_pcTable->clearContents();
        // clearContents keeps the now empty rows, so the row count must be set to 0 as well.
        m_pcTable->setRowCount(0);
    }
    if (m_pcCanvas != nullptr)
        m_pcCanvas->clearROIs();
}

void RegionTable::addRestored(const QRect& cROI, const QString& strText)
{
    if (m_pcCanvas != nullptr)
        m_pcCanvas->addROI(QRect(QPoint(cROI.x(), cROI.y()),
                                 QPoint(cROI.x() + cROI.width() - 1, cROI.y() + cROI.height() - 1)));
    if (m_pcTable != nullptr)
    {
        const int nRow = m_pcTable->rowCount();
        m_pcTable->insertRow(nRow);
        m_pcTable->setItem(nRow, 0, fixedItem(strText));
    }
}

void RegionTable::restore(const QString& strROIs)
{
    clear();
    // Example: "1,2,3,4||5,6,7,8" gives three parts; the empty middle one has a single field and
    // is skipped below.
    const QStringList lstParts = StepKit::splitKeep(strROIs, QLatin1Char('|'));
    for (const QString& strPart : lstParts)
    {
        const QStringList lstFields = StepKit::splitKeep(strPart, QLatin1Char(','));
        if (lstFields.size() < 4)
            continue;
        addRestored(QRect(toIntOrZero(lstFields[0]), toIntOrZero(lstFields[1]), toIntOrZero(lstFields[2]),
                          toIntOrZero(lstFields[3])),
                    strPart);
    }
    // addRestored does not repaint, so the whole restored list is painted once here.
    if (m_pcCanvas != nullptr)
        m_pcCanvas->update();
}

QString RegionTable::roisText() const
{
    QStringList lst;
    for (const QRect& r : rois())
        lst << rowText(r);
    return lst.join('|');
}

QList<QRect> RegionTable::rois() const
{
    return m_pcCanvas != nullptr ? m_pcCanvas->getROIs() : QList<QRect>();
}

int RegionTable::count() const
{
    return m_pcCanvas != nullptr ? m_pcCanvas->getROIs().size() : (m_pcTable != nullptr ? m_pcTable->rowCount() : 0);
}

void RegionTable::selectionChanged()
{
    if (m_pcTable == nullptr || m_pcCanvas == nullptr)
        return;
    const QList<QTableWidgetItem*> lst = m_pcTable->selectedItems();
    if (lst.isEmpty())
        return;
    // The row index is passed unchecked; it equals the ROI index only while both lists stay in
    // step.
    m_pcCanvas->setActiveROI(lst.first()->row());
    m_pcCanvas->update();
}

#include "moc_RegionTable.cpp"
