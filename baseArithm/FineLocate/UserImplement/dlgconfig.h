#ifndef FINELOCATE_DLGCONFIG_H
#define FINELOCATE_DLGCONFIG_H

// The precise positioning step's configuration dialog: the Gray8 input, the
// name of the doubles value that takes x, y, angle and score, the template
// (opened or cut out of the input) and its mask (opened or drawn in the mask
// editor), the five match parameters and fast matching, a preview of the
// pose on the input view, and the config string.

#include <QImage>
#include <QString>

#include <memory>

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

    bool createConfigString() override;
    void parseConfigString() override;

    Form* srcCanvas() const
    {
        return m_pcCanvasSrc;
    }
    int outputID() const
    {
        return m_nOutputID;
    }

private slots:
    void on_btnBrowser_clicked();
    void on_btnMakeTmpl_clicked();
    void on_btnBrowserMask_clicked();
    void on_btnMakeMask_clicked();
    void on_btnMatch_clicked();
    void on_btnShowTmpl_clicked();
    void on_btnHideTmpl_clicked();

private:
    // The items OK writes after the input's, with the result value's id and
    // name and the mask path given (an empty one writes no mask item).
    QString itemsText(int nOutputID, const QString& strOutputName, const QString& strMaskPath) const;
    // "%d,%d,%d,%.1f,%.2f" from the widgets, the angles within their limits.
    QString matchParamText() const;
    double maxAngle() const;
    double anglePrecision() const;
    // The picture file loaded as the run takes it: "模板图像不存在." for an
    // empty picture, "模板图像不是8位灰度图像." for another format (box
    // shown, false).
    bool loadTemplate(const QString& strPath, QImage& cImage);

    std::unique_ptr<Ui_DlgConfig> ui;
    int m_nOutputID = -1;
    Form* m_pcCanvasSrc = nullptr;
};

#endif
