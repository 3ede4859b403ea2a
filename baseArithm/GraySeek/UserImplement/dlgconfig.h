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

#include "StepDialog.h"

class Form;
class SeekTables;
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
    SeekTables* tables() const
    {
        return m_pTables.get();
    }
    // Store id of the strings value that receives the result (-1: none yet).
    int outputID() const
    {
        return m_nOutputID;
    }

private slots:
    void on_btnAddTmpl_clicked();
    void on_btnMakeTmpl_clicked();
    void on_btnDelTmpl_clicked();
    void on_btnClearTmpl_clicked();
    void on_btnAddROI_clicked();
    void on_btnDeleteROI_clicked();
    void on_btnMoveUpROI_clicked();
    void on_btnMatch_clicked();

private:
    // The items after the input's, as OK writes them, with the output id given.
    QString itemsAfterInput(int nOutputID) const;

    std::unique_ptr<Ui_DlgConfig> ui;
    int m_nOutputID = -1;
    Form* m_pcCanvasSrc = nullptr;
    std::unique_ptr<SeekTables> m_pTables;
};

#endif
