#ifndef REGIONTABLE_H
#define REGIONTABLE_H

// The ROI list of a step dialog: the table tblROI (one column, rows
// "x,y,w,h", not editable, whole rows one at a time, column 0 220 wide) tied
// to a RoiListCanvas. Rows and the canvas's ROIs correspond by position.
//
// One duplicate rule for every dialog: a rectangle with the same x, y, width
// and height as a listed ROI is refused with "Warning" / "Current ROI in right
// view have existed."; one of the same size elsewhere is added.

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class QTableWidget;
class QWidget;
class RoiListCanvas;

class RegionTable : public QObject
{
    Q_OBJECT

public:
    // pcDialog is the parent of the boxes. Connects the table's selection to
    // the canvas's active ROI.
    RegionTable(QTableWidget* pcTable, RoiListCanvas* pcCanvas, QWidget* pcDialog);

    // "加入": the rectangle being drawn (picture pixels) when it is at least
    // 2 x 2 and dragged right and down; refused duplicates get the box.
    // Added: the canvas gets it, the drawn rectangle is discarded, a row
    // "%d,%d,%d,%d" (x, y, w, h) is appended, the canvas repaints. True when
    // added.
    bool addCurrent();
    // "删除": removes the selected row and its ROI; repaints.
    void deleteSelected();
    // Empties the table and the canvas's list.
    void clear();
    // A row restored from a config string: the canvas gets the rectangle
    // (x, y)-(x + w - 1, y + h - 1), the row shows strText as written.
    void addRestored(const QRect& cROI, const QString& strText);
    // Restores the list from a "<ROIs>" body: parts split at "|" (empty parts
    // kept), each split at ","; parts with at least 4 fields (integers, 0 when
    // not a number) become rows showing the part's text as written.
    void restore(const QString& strROIs);
    // The ROIs as the "<ROIs>" body: "%d,%d,%d,%d" joined by "|" (empty when
    // none).
    QString roisText() const;
    QList<QRect> rois() const;
    int count() const;

    // The rule above: same x, y, width and height.
    static bool isDuplicate(const QList<QRect>& lstROIs, const QRect& cROI);
    static QString rowText(const QRect& cROI);

private slots:
    void selectionChanged();

private:
    QTableWidget* m_pcTable;
    RoiListCanvas* m_pcCanvas;
    QWidget* m_pcDialog;
};

#endif
