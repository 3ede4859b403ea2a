#ifndef TONETOOLS_DLGCONFIG_H
#define TONETOOLS_DLGCONFIG_H

// The gray processing step's configuration dialog: the Gray8 input and an
// optional Gray8 mask of its size, the operation and its parameters, the
// regions drawn on the input view with the value for the pixels outside them,
// a preview of the operation on a copy of the input, and the config string.
// OK always closes (an empty config string without an input leaves the step
// as it was).

#include <QString>

#include <memory>

#include "RegionListDialog.h"

class Form;
class StepDataHub;
class Ui_DlgConfig;

class DlgConfig : public RegionListDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

    void parseConfigString() override;
    QString composedConfig() const override;

    Form* srcCanvas() const
    {
        return m_pcCanvasSrc;
    }
    Form* dstCanvas() const
    {
        return m_pcCanvasDst;
    }
    int maskPicID() const
    {
        return m_nMaskPicID;
    }

private slots:
    void on_btnApply_clicked();
    void on_cmbArithm_currentIndexChanged(int nIndex);
    void on_btnUseMask_clicked();
    void on_btnUnuseMask_clicked();

private:
    // The <ArithmParam> item from the parameter widgets.
    QString paramItem() const;
    // The parameter widgets from an <ArithmParam> text.
    void restoreParams(const QString& strParams);
    // The recorded mask given to the input canvas (when its size fits).
    void showMask();
    void dropMask();

    std::unique_ptr<Ui_DlgConfig> ui;
    // <SrcPicType> as the config string holds it (0, Gray8, for a chosen input).
    int m_nSrcConfigType = 0;
    int m_nMaskWidth = 0, m_nMaskHeight = 0;
    int m_nMaskPicType = 0, m_nMaskPicID = -1;
    Form* m_pcCanvasSrc = nullptr;
    Form* m_pcCanvasDst = nullptr;
};

#endif
