#ifndef TONETOOLSDIALOGUTIL_H
#define TONETOOLSDIALOGUTIL_H

// The gray processing dialog on a real store: config strings of the step in
// the order the dialog writes them, and the fixture with the dialog's
// canvases.

#include <QString>
#include <QTableWidget>

#include "RoiStepDialogFixture.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace tonedlg
{

using namespace roidlg;

// A config string of the step, items in the order the dialog writes them.
struct Config
{
    int nSrcID = 5;
    int nMaskID = -1;
    int nCuda = 0;
    int nType = 0;
    QString strParams = QStringLiteral("0.005,0.005,128,0.50,-1,1.00");
    QString strROIs; // the <ROIs> item's text; none when empty

    QString text() const
    {
        QString s = QString("<SrcPicType>0</SrcPicType><SrcPicID>%1</SrcPicID><MaskPicType>0</MaskPicType>"
                            "<MaskPicID>%2</MaskPicID><UseCUDA>%3</UseCUDA><ArithmType>%4</ArithmType>"
                            "<ArithmParam>%5</ArithmParam>")
                        .arg(nSrcID)
                        .arg(nMaskID)
                        .arg(nCuda)
                        .arg(nType)
                        .arg(strParams);
        if (!strROIs.isEmpty())
            s += "<ROIs>" + strROIs + "</ROIs>";
        return s;
    }
};

class ToneDialogFixture : public RoiDialogFixture<DlgConfig>
{
public:
    QString runTone(const QString& strConfig)
    {
        return run("ToneTools", strConfig);
    }
    // Selects the row of the Gray8 picture (no row for an id not listed).
    void selectGray(int nID)
    {
        QTableWidget* pc = w<QTableWidget>("tblGray8");
        pc->clearSelection();
        const int nRow = dialog()->gray8RowToID().key(nID, -1);
        if (nRow >= 0)
            pc->selectRow(nRow);
    }
    void useInput(int nID)
    {
        selectGray(nID);
        press("btnUseSrc");
    }
    void useMask(int nID)
    {
        selectGray(nID);
        press("btnUseMask");
    }
    Bytes preview() const
    {
        return shownBytes(dialog()->dstCanvas()->backImage(), false);
    }
};

} // namespace tonedlg

#endif
