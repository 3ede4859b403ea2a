#ifndef EDGEPROBE_DLGCONFIG_H
#define EDGEPROBE_DLGCONFIG_H

// The border step's configuration dialog: the Gray8 input and an optional
// Gray8 mask of the input's size, the ROIs drawn on the input, the operator,
// contrast, Gaussian sigma and what happens outside the ROIs, the GPU option,
// and a preview of the border picture of a copy of the input. OK closes in
// every case: without an input it leaves an empty config string, which
// leaves the step as it was.

#include <QString>

#include "GrayRoiDialog.h"

class Form;
class QImage;
class StepDataHub;
class Ui_DlgConfig;

class DlgConfig : public GrayRoiDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

    bool createConfigString() override;
    void parseConfigString() override;

    Form* srcCanvas() const
    {
        return m_pcCanvasSrc;
    }
    Form* dstCanvas() const
    {
        return m_pcCanvasDst;
    }
    int maskID() const
    {
        return m_nMaskPicID;
    }

protected:
    void showOnCanvas(QWidget* pcCanvas, const QImage& cImage) override;
    // A held mask of another size than the new input is given up.
    void inputChosen(ArithmParam* pcParam) override;

private slots:
    void on_btnUseMask_clicked();
    void on_btnUnuseMask_clicked();
    void on_btnApply_clicked();
    void on_cmbArithm_currentIndexChanged(int nIndex);

private:
    // The items as OK writes them.
    QString itemsText() const;
    // Shows the mask on the input canvas: false when its size differs from
    // the input shown (or it is empty).
    bool showMask(ParamGray8* pcMask);
    void forgetMask();

    Ui_DlgConfig* ui;
    // Kind of the input and of the mask in the config string: 0 Gray8.
    int m_nSrcTab = 0;
    int m_nMaskPicType = 0;
    int m_nMaskPicID = -1;
    int m_nMaskWidth = 0, m_nMaskHeight = 0;
    Form* m_pcCanvasSrc = nullptr;
    Form* m_pcCanvasDst = nullptr;
};

#endif
