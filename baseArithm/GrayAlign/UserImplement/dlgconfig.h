#ifndef GRAYALIGN_DLGCONFIG_H
#define GRAYALIGN_DLGCONFIG_H

// The gray alignment step's configuration dialog: input and output choice,
// the template cut out of the input with the mouse (saved as an image file
// when the mouse is released), the search area, the transform and match
// settings, and a trial alignment of a copy of the input shown on the result
// canvas. OK always closes (an empty config string after a refused check
// leaves the step as it was).

#include <QString>

#include "StepDialog.h"

class Form;
class QImage;
class QPushButton;
class QRect;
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
    Form* dstCanvas() const
    {
        return m_pcCanvasDst;
    }

protected:
    void showOnCanvas(QWidget* pcCanvas, const QImage& cImage) override;

private slots:
    void on_btnDrawROITmpl_clicked();
    void on_btnDrawROI_clicked();
    void on_btnMatch_clicked();

private:
    // The items from <TmplFilePath> to <MatchParam> as OK writes them.
    QString alignItems() const;
    // Switches drawing of rectangle nWhich (1 template, 2 search area) on or
    // off, the other off first.
    void toggleDraw(int nWhich);

    Ui_DlgConfig* ui;
    bool m_bDrawROITmpl = false;
    bool m_bDrawROI = false;
    Form* m_pcCanvasSrc = nullptr;
    Form* m_pcCanvasDst = nullptr;
};

#endif
