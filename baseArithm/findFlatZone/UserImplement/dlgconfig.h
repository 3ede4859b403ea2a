#ifndef FINDFLATZONE_DLGCONFIG_H
#define FINDFLATZONE_DLGCONFIG_H

// The smooth-area step's configuration dialog: the source Gray8 picture, the
// result picture's name and description, the smoothness level and the
// minimum area, and a preview of the marked areas on the result canvas (the
// step's own marking on the chosen picture; the store is only read). OK
// creates the result picture the first time and names it on every OK.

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
    int resultPicID() const
    {
        return m_nResultPicID;
    }

private slots:
    void on_btnApply_clicked();

private:
    // The output name is given and, with the description, safe in a config
    // string; false after the box.
    bool outputNamed();
    // The <ArithmParam> text as OK writes it: "level,minimum area".
    QString paramText() const;

    Ui_DlgConfig* ui;
    int m_nResultPicID = -1;
    Form* m_pcCanvasSrc = nullptr;
    Form* m_pcCanvasDst = nullptr;
};

#endif
