#ifndef GRAYROIDIALOG_H
#define GRAYROIDIALOG_H

// The base of the step dialogs that take one Gray8 input and a list of ROIs
// drawn on the input canvas: the Gray8 table only (kind 1 of StepDialog), the
// ROI list tblROI tied to the input canvas (RegionTable), its buttons
// btnAddROI and btnDeleteROI connected here, and the input restored by id and
// looked up for a preview without creating anything.

#include <memory>

#include "StepDialog.h"

class ParamGray8;
class RoiListCanvas;

class GrayRoiDialog : public StepDialog
{
    Q_OBJECT

public:
    GrayRoiDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~GrayRoiDialog() override;

protected:
    // setUpCommon with the Gray8 table only (stOptions.bRgbTable is ignored),
    // then the ROI list over tblROI and pcSrcCanvas.
    void setUpGrayRoi(Options stOptions, RoiListCanvas* pcSrcCanvas, QWidget* pcDstCanvas);
    // The input of a config string by its id (below 0: none): the row made
    // current, "Gray8:" and the name shown, the size noted and the picture
    // shown when the store holds it; the id is kept also when it does not.
    void restoreInput(int nSrcID);
    // The recorded input for a preview, looked up without creating: null,
    // after the box "警告" / "图片尺寸不能为0", when there is none, the store
    // no longer holds it or it has no pixels. Notes its size.
    ParamGray8* previewInput();
};

#endif
