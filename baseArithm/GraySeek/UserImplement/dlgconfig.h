#ifndef GRAYSEEK_DLGCONFIG_H
#define GRAYSEEK_DLGCONFIG_H

// The gray pattern step's configuration dialog: the input picture, the name
// of the strings value that receives the result, the template files with
// their identifiers and the regions drawn on the input view (SeekTables), the
// acceleration and tolerance of the correlation search, the separator, a
// template capture from the input, a preview of the recognition text, and
// the config string.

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
    QString itemsAfterInput(int nOutputID) const override;

private:
    std::unique_ptr<Ui_DlgConfig> ui;
    Form* m_pcCanvasSrc = nullptr;
};

#endif
