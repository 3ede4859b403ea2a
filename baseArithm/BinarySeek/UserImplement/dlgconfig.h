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

protected:
    void showOnCanvas(QWidget* pcCanvas, const QImage& cImage) override;

private:
    // The items after the input's, as OK writes them, with the output id given.
    QString itemsAfterInput(int nOutputID) const;
    // "128" / "2" when the field is not a number.
    int threshold() const;
    int acceleration() const;
    // The drawn rectangle of the input as a 24-bit picture, bytes blue,
    // green, red (null after a box).
    QImage cutCapture();

    std::unique_ptr<Ui_DlgConfig> ui;
    Form* m_pcCanvasSrc = nullptr;
    std::unique_ptr<SeekTables> m_pTables;
    int m_nOutputID = -1;
};

#endif
