#ifndef EDGEALIGN_DLGCONFIG_H
#define EDGEALIGN_DLGCONFIG_H

// The configuration dialog of the border alignment step: input and output
// pictures, the turned rectangle drawn on the input canvas with its scan
// groups, the edge and alignment settings, and a trial that runs the step's
// own reader and core on a copy of the input and shows the result on the
// second canvas and the edge points it found on the first.

#include <QRect>
#include <QString>

#include "StepDialog.h"

class Form;
class StepDataHub;

namespace Ui
{
class DlgConfig;
}

class DlgConfig : public StepDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

    // The config string of the widgets: the input, the output choice, then
    // <ROI>, <UseCUDA>, <SegInfo>, <Threshold>, <DarkToBright>,
    // <DenoiseWidth> and <Transform>. A refusal ("未选中输入图像",
    // "未选中输出图像", "未定义ROI") shows its box and leaves it empty.
    bool createConfigString() override;
    void parseConfigString() override;

    Form* canvasSrc() const
    {
        return m_pcCanvasSrc;
    }
    Form* canvasDst() const
    {
        return m_pcCanvasDst;
    }

private slots:
    void on_btnDrawROI_clicked();
    void on_btnSetROIInfo_clicked();
    void on_btnMatch_clicked();

private:
    // The items from <ROI> on, as OK writes them, for the rectangle given.
    QString settingItems(const QRect& cROI) const;
    // <DenoiseWidth>: the field as a number (0 when not one), at least 1,
    // then at most half the rectangle's width.
    int denoiseWidth(const QRect& cROI) const;
    // <Threshold>: the field as a number, 30 when not one.
    int threshold() const;
    int polarity() const;
    void repaintCanvases();

    Ui::DlgConfig* ui = nullptr;
    bool m_bDrawROI = false;
    Form* m_pcCanvasSrc = nullptr;
    Form* m_pcCanvasDst = nullptr;
};

#endif
