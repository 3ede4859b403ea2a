#ifndef EDGEGRIP_DLGCONFIG_H
#define EDGEGRIP_DLGCONFIG_H

// The configuration dialog of the border grasping step: a colour or gray
// input, the border type, the one region drawn on the canvas with its scan
// groups, the edge settings, the two outputs (points and figure) with their
// names, and a preview ("抓边") that runs the step's own grasp on the input
// and shows the points and the fitted shape on the canvas.

#include <QString>

#include "StepDialog.h"

class Form;
class StepDataHub;
class Ui_DlgConfig;

class DlgConfig : public StepDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

    // The input, the outputs switched on (their values made in the store
    // the first time), then <SegInfo>, <Threshold>, <DarkToBright>,
    // <DenoiseWidth>, <BorderType>, <ScanType> and <ROI>. A refusal
    // ("未选中输入图像", "点集名称未命名", "图形名称未命名", an unsafe
    // name or description, "未定义ROI") shows its box, makes nothing in the
    // store and leaves the config string empty.
    bool createConfigString() override;
    void parseConfigString() override;

    Form* canvasSrc() const
    {
        return m_pcCanvasSrc;
    }
    int outVertID() const
    {
        return m_nOutVertID;
    }
    int outGraphicID() const
    {
        return m_nOutGraphicID;
    }

private slots:
    void on_btnDrawROI_clicked();
    void on_btnSetROIInfo_clicked();
    void on_cmbBorderType_currentIndexChanged(int index);
    void on_btnGrasp_clicked();
    void on_cbOutputVert_toggled(bool checked);
    void on_cbOutputGraphic_toggled(bool checked);

private:
    // The items from <SegInfo> on, as OK writes them; false (nothing) when
    // the border type's region is not defined.
    bool settingItems(QString& strItems) const;
    // An output's name and description, checked: false after its box.
    bool outputNamesAccepted(bool bOn, const QString& strName, const QString& strDescribe, const char* pchUnnamed);

    Ui_DlgConfig* ui = nullptr;
    bool m_bDrawing = false;
    int m_nOutGraphicID = -1;
    int m_nOutVertID = -1;
    Form* m_pcCanvasSrc = nullptr;
};

#endif
