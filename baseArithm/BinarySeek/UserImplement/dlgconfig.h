#ifndef BINARYSEEK_DLGCONFIG_H
#define BINARYSEEK_DLGCONFIG_H

// The binary pattern step's configuration dialog: the input picture, the name
// of the strings value that receives the result, the template files with
// their identifiers (opened, or made from the input with the template
// editor), the regions drawn on the input, the binarisation and comparison
// settings, the separator, a preview of the result text with the regions'
// foreground shown once, and the config string.

#include <QString>

#include <memory>

#include "SeekStepDialog.h"

class Form;
class StepDataHub;
class Ui_DlgConfig;

class DlgConfig : public SeekStepDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

    void parseConfigString() override;

    Form* srcCanvas() const
    {
        return m_pcCanvasSrc;
    }

private slots:
    void on_btnMakeTmpl_clicked();
    void on_btnMatch_clicked();

protected:
    void showOnCanvas(QWidget* pcCanvas, const QImage& cImage) override;
    QString itemsAfterInput(int nOutputID) const override;

private:
    // "128" / "2" when the field is not a number.
    int threshold() const;
    int acceleration() const;
    // The drawn rectangle of the input as a 24-bit picture, bytes blue,
    // green, red (null after a box).
    QImage cutCapture();

    std::unique_ptr<Ui_DlgConfig> ui;
    Form* m_pcCanvasSrc = nullptr;
};

#endif
