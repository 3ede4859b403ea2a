#ifndef REGIONLISTDIALOG_H
#define REGIONLISTDIALOG_H

// A step dialog whose step works on regions of its input: the region list
// (tblROI with btnAddROI and btnDeleteROI, a RegionTable) drawn on the input
// canvas, a preview of the step's run on a copy of the input shown on the
// result canvas, and OK writing the config string the plug-in composes for
// the recorded choices after the common opening.

#include <QString>

#include <functional>
#include <memory>

#include "StepDialog.h"

class ArithmParam;
class RoiListCanvas;

class RegionListDialog : public StepDialog
{
    Q_OBJECT

public:
    RegionListDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~RegionListDialog() override;

    // The common opening (its refusals), then composedConfig().
    bool createConfigString() override;
    // The config string OK writes for the recorded choices, checks aside: the
    // preview runs it too.
    virtual QString composedConfig() const = 0;

protected:
    // The preview: fnRun (the step's run: its result text, empty on success)
    // on a copy of the input (alignedCopy) and the copy on the result canvas;
    // a text of the run in a box "警告" instead, nothing shown.
    void showTrial(ArithmParam* pcInput, const std::function<const char*(unsigned char*, int, int)>& fnRun);
};

#endif
