#ifndef COLORTOOLS_DLGCONFIG_H
#define COLORTOOLS_DLGCONFIG_H

// The colour step's configuration dialog: the colour image chosen from the
// store, the channel operations (outputs named by the user, a reference
// colour picked on the input picture) or the colour adjustment, previews of
// either on a copy of the input, and the config string. OK keeps the dialog
// open while the input is incomplete.

#include <QString>

#include <memory>

#include "StepDialog.h"
#include "userimplement.h"

class Form;
class QWidget;
class StepDataHub;
class Ui_DlgConfig;

// The chosen reference colour (0xAARRGGBB; -1 is white) and the label that
// shows it, of the one open dialog.
extern int gSelectedColor;
extern QWidget* gLblColor;
// The colour pick's callback: keeps the colour and shows it on gLblColor.
void funcGetColor(int nColor);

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
    // Output channel n's id (1 to 3), -1 while none.
    int outputID(int n) const
    {
        return n >= 1 && n <= 3 ? m_anOutID[n - 1] : -1;
    }

protected:
    void inputChosen(ArithmParam* pcParam) override;

private slots:
    void on_btnPreview_clicked();
    void on_cmbOutputType_currentIndexChanged(int nIndex);
    void on_cmbColorType_currentIndexChanged(int nIndex);
    void on_btnGetColor_clicked();
    void on_sldGammaR_sliderReleased();
    void on_sldGammaG_sliderReleased();
    void on_sldGammaB_sliderReleased();
    void on_sldWBR_sliderReleased();
    void on_sldWBG_sliderReleased();
    void on_sldWBB_sliderReleased();
    void on_tabWidget_currentChanged(int nIndex);

private:
    // The items of the current tab's operation as OK writes them, without
    // the outputs; and the closing items.
    QString operationItems() const;
    QString closingItems() const;
    // A preview's input and the settings of the current tab as OK writes
    // them and the step reads them; false (nothing to compute, any box
    // shown) without an input or when the run would refuse for the GPU.
    bool trialSettings(ArithmParam*& pcParam, ColorRun::Settings& st, bool& bUseCuda);
    // The adjustment preview of a copy of the input.
    void updateAdjustedPic();

    std::unique_ptr<Ui_DlgConfig> ui;
    Form* m_pcCanvasSrc = nullptr;
    Form* m_pcCanvasDst = nullptr;
    int m_anOutID[3] = {-1, -1, -1};
    bool m_bPicking = false;
};

#endif
