#ifndef SEEKTABLES_H
#define SEEKTABLES_H

// The template and region tables of the pattern-recognition dialogs (binary
// and gray pattern matching), tied to the dialog's two tables, its
// one-rectangle input canvas and the dialog itself (parent of every box).
//
// Template table (tblTmpl): two columns, "模板文件名" and "标识符"; column 0
// holds the file name of the path (not editable), column 1 the identifier
// (editable). A row added by "添加" or "截取" has no identifier cell until
// the user types one; a row restored from a config string has one. The path
// list follows the rows by position.
//
// Region table (tblROI): one column "ROI", rows "x,y,w,h" (not editable); the
// region list (picture pixels, inclusive corners) follows the rows by
// position. The duplicate rule is RegionTable's: a rectangle with the same x,
// y, width and height as a listed one is refused with "Warning" / "Current
// ROI in right view have existed."; one of equal size elsewhere is added.
// A click on a row puts its region on the canvas (connected here: the dialog
// needs no slot for it).
//
// Both tables: whole rows, one at a time, no row header, column widths 100
// and 50 (templates) and 100 (regions).
//
// Checks, each showing its box ("警告" unless said otherwise) and answering
// false at the first failure; numbers are 0-based rows:
//   checkTemplateRows: "没有需要识别的模板."; "模板列表和实际数量不符.";
//     then per row "未定义模板标识符, 行位置:%d", an unsafe identifier
//     (DlgText::checkSafe), "模板文件不存在, 位置:%d", an unsafe path.
//   checkRegions: "非法ROI, 行位置:%d" for a region narrower or lower than 2.
//   checkTemplateImages (OK): "模板图像必须为8位BMP, 行位置:%d",
//     "模板图像尺寸为0, 行位置:%d".
// OK runs checkTemplateRows, checkRegions, checkTemplateImages after its own
// input and name checks; a preview runs checkTemplateRows, its input lookup,
// checkRegions, then previewTemplates (which reports and skips bad files).
//
// Template files are decoded as the runs decode them, outside the template
// cache (as Nivo::Templates::decodeIndexed8 decodes them), so a preview never
// fills the cache.
// Nothing here creates a store value.

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include "TemplateCache.h"

class PictureCanvas;
class QTableWidget;
class QWidget;
class StepDataHub;

class SeekTables : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // "截取" saves under a name ending in ".bmp": a name without that
        // suffix (letter case ignored) gets ".bmp" appended.
        bool bAppendBmpSuffix = true;
    };

    // pcCanvas draws one normalised rectangle (PictureCanvas::getROI /
    // setROI, picture pixels). Sets up both tables (widths, selection,
    // headers) and connects the region table's row click.
    SeekTables(QTableWidget* pcTmplTable, QTableWidget* pcROITable, PictureCanvas* pcCanvas, QWidget* pcDialog,
               const Options& stOptions);
    SeekTables(QTableWidget* pcTmplTable, QTableWidget* pcROITable, PictureCanvas* pcCanvas, QWidget* pcDialog);

    // ---- templates ----
    // "添加": the open-file dialog ("打开模板文件", ".", "8Bit BMP File(*.bmp)");
    // the chosen file is added by addTemplateFile. Cancelled: nothing.
    void openTemplate();
    // A file that decodes as an 8-bit indexed picture of positive size (and
    // whose path is safe) becomes a new row without identifier; otherwise
    // "Warning" / "Not template file, it must be 8Bit BMP file.". True when added.
    bool addTemplateFile(const QString& strPath);
    // Appends a row for the path (no identifier cell) and the path to the list.
    void appendTemplate(const QString& strPath);
    // "删除": the row of the first selected cell and its path; nothing selected: nothing.
    void deleteSelectedTemplate();
    // "清空": empties the template table and the path list (regions stay).
    void clearTemplates();
    // Restores the template table from a "<Templates>" body, entries taken as
    // the runs take them (StepKit::readTemplateList); identifiers in column 1.
    void restoreTemplates(const QString& strTemplates);
    // The "<Templates>" body: per row its path, "[:]" and the identifier
    // cell's text, rows joined by "[|]".
    QString templatesText() const;
    QStringList templatePaths() const
    {
        return m_lstPaths;
    }
    // The identifier cell's text of each row ("" without a cell).
    QStringList identifiers() const;

    // ---- capture ----
    // The canvas rectangle when at least 2 x 2 picture pixels; otherwise
    // "尚未在图片中选择区域." and false.
    bool drawnTemplateArea(QRect& cArea);
    // "截取" into a gray template file: the drawn rectangle of the input
    // (kind 0 colour, else gray; looked up without creating: "尚未选中输入图片"
    // when the store has none, "图片尺寸不能为0" when it has no pixels) is cut
    // out (centre (x1 + w/2, y1 + h/2), angle 0, processor), turned gray and
    // saved through the save-file dialog ("保存模板文件", ".", "BMP File(*.bmp)")
    // as an 8-bit indexed picture with 256 opaque grays (suffix rule per
    // Options; an unsafe name refused). A saved file becomes a new row. True
    // when a row was added; a cancelled dialog or failed save shows nothing.
    bool captureGray(StepDataHub* pcRAZ, int nSrcPicType, int nSrcPicID);

    // ---- regions ----
    // "加入": the canvas rectangle when at least 2 x 2; a duplicate gets the
    // box. The canvas keeps its rectangle. True when added.
    bool addRegion();
    // "删除": the row of the first selected cell and its region.
    void deleteSelectedRegion();
    // "上移": the first selected cell's row r with 0 < r < count changes place
    // with row r - 1 (rectangles and texts); row r - 1 becomes current.
    void moveRegionUp();
    // Restores the regions from a "<ROIs>" body: entries split at "|", each
    // with at least four fields (not a number reads as 0) becomes the region
    // (x, y)-(x + w - 1, y + h - 1) with its text as written.
    void restoreRegions(const QString& strROIs);
    void clearRegions();
    // The "<ROIs>" body: "%d,%d,%d,%d" (x1, y1, width, height) joined by "|".
    QString regionsText() const;
    QList<QRect> regions() const
    {
        return m_lstROIs;
    }

    // ---- checks (see above) ----
    bool checkTemplateRows();
    bool checkRegions();
    bool checkTemplateImages();
    // Each row's template decoded (null where reported and skipped), in row order.
    QList<Nivo::Templates::PicInfoPtr> previewTemplates();

    // "%d" of the row appended to a text.
    static QString withRow(const char* pchText, int nRow);

public slots:
    // The first selected region row's rectangle onto the canvas; repaints.
    void regionClicked();

private:
    // Decodes one template file; the box text when it is refused.
    Nivo::Templates::PicInfoPtr decodeTemplate(int nRow, QString& strRefusal) const;
    void warn(const QString& strText, const QString& strTitle = QString::fromUtf8("警告"));
    int selectedRow(QTableWidget* pcTable) const;

    QTableWidget* m_pcTmplTable;
    QTableWidget* m_pcROITable;
    PictureCanvas* m_pcCanvas;
    QWidget* m_pcDialog;
    Options m_stOptions;
    QStringList m_lstPaths;
    QList<QRect> m_lstROIs;
};

#endif
