#ifndef MASKEDROIDIALOG_H
#define MASKEDROIDIALOG_H

// The base of the inspection steps' dialogs over a Gray8 input with a byte
// mask, a ROI list and one named output value: the form has tblGray8,
// edtSrcPic / btnUseSrc, edtMaskPic / btnUseMask / btnDelMask, the name field
// of the output, chkUseCuda / lblCudaKerNum, cmbArithm with its parameter
// pages tabParam, tblROI / btnAddROI / btnDeleteROI, cmbScale, btnOK and
// btnCancel.
//
// The config string, items in this order: <SrcPicID>, <MaskPicID>, the
// output's id item, <DstName>, <UseCUDA>, <ArithmType> (the index of
// cmbArithm), the plug-in's <Params> (only at index 0), <ROIs> (only with at
// least one). OK refuses a missing input ("未选中输入图像"), an empty name
// (the plug-in's text) and a name that would cut the config string
// (DlgText); only a successful OK creates the output value, once.

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "StepDialog.h"

class ParamGray8;
class QLineEdit;
class RoiListCanvas;

class MaskedRoiDialog : public StepDialog
{
    Q_OBJECT

public:
    MaskedRoiDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~MaskedRoiDialog() override;

    bool createConfigString() override;
    // The opening items, the plug-in's parameters (parseParams, only at
    // <ArithmType> 0 with enough fields) and the ROIs; nothing without a
    // store or with an empty config string.
    void parseConfigString() override;

    // The input canvas and (two-canvas dialogs) the result canvas.
    RoiListCanvas* srcCanvas() const;
    RoiListCanvas* dstCanvas() const;
    int outputID() const
    {
        return m_nOutputID;
    }

protected:
    struct Output
    {
        const char* pchIDTag = "DstPicID";
        QLineEdit* pcEdtName = nullptr;
        QString strUnnamed;                      // the box of an empty name
        std::function<int(StepDataHub*)> fnCreate; // a new output value in the store: its id
        int nParamCount;                         // fields of <Params>
    };

    // After setupUi: the common set-up (the Gray8 table only, no kind item,
    // the byte mask, the GPU option, a refused OK keeps the dialog open), the
    // ROI list on tblROI with its buttons, and cmbArithm's index 0 showing the
    // first page of tabParam.
    void setUpMaskedRoi(const Output& stOutput, RoiListCanvas* pcSrcCanvas, QWidget* pcDstCanvas);

    // The plug-in's "<Params>...</Params>"; asked only at cmbArithm index 0.
    virtual QString paramsItem() const = 0;
    // The fields of <Params> into the plug-in's controls; called with at
    // least nParamCount fields (Output) when <ArithmType> is 0.
    virtual void parseParams(const QStringList& lstParams) = 0;
    // The whole config string OK would write with the output id as it is (no
    // value made for it): what a preview runs.
    QString previewConfig() const;

    // The preview's input, looked up without creating: false when there is
    // no store or no input (silently) or it is missing or empty (its box).
    bool previewInput(ParamGray8*& pcSrc);
    // The threshold over the whole input, red on the input canvas until the
    // next picture or mask (StepKit::stretchedMono with the chosen mask).
    void showThreshold(ParamGray8* pcSrc, int nThreshold, bool bUpToThreshold, bool bInvert);

    // A field read as the run reads it (not a number: 0), held to lo..hi and
    // written back ("%d" / "%.2f"; a ratio that is not a number becomes lo).
    static int clampedInt(QLineEdit* pcField, int nLow, int nHigh);
    static float clampedRatio(QLineEdit* pcField, float fLow, float fHigh);

    // Gray pictures go to a RoiListCanvas as bytes, so the byte mask and the
    // red marks can lie over them.
    void showOnCanvas(QWidget* pcCanvas, const QImage& cImage) override;

private slots:
    void arithmChanged(int nIndex);

private:
    QString itemsAfterInput(int nOutputID) const;

    Output m_stOutput;
    int m_nOutputID = -1;
};

#endif
