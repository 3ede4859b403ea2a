#ifndef BINARYALIGN_DLGCONFIG_H
#define BINARYALIGN_DLGCONFIG_H

// The binary alignment step's configuration dialog: input choice, the
// template region and the search region drawn on the input canvas, the
// template file (opened, or made with the binary template editor from the
// picture), the binarisation and alignment settings, and a trial alignment
// of a copy of the input shown on the result canvas with its score. A
// refused OK keeps the dialog open; a successful one clears the template
// cache.

#include <QString>

#include "StepDialog.h"

class Form;
class StepDataHub;
class Ui_DlgConfig;
namespace StepKit {
struct StorePicture;
}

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
    // The template file the config string will name.
    QString templatePath() const
    {
        return m_strTmplPath;
    }

protected:
    void showOnCanvas(QWidget* pcCanvas, const QImage& cImage) override;

private slots:
    void on_btnDrawTmplROI_clicked();
    void on_btnDrawROI_clicked();
    void on_btnOpenTmpl_clicked();
    void on_btnMakeTmpl_clicked();
    void on_btnMatch_clicked();

private:
    // The eight items as OK writes them from the widgets (no checks).
    QString composeConfig() const;
    // Switches drawing of rectangle nWhich (1 template, 2 search) on or off.
    void toggleDraw(int nWhich);
    // The picture handed to the template editor: the template region, or
    // the whole input without one, as 24-bit blue, green, red.
    QImage templateSource(const StepKit::StorePicture& stInput) const;

    Ui_DlgConfig* ui;
    bool m_bDrawTmplROI = false;
    bool m_bDrawROI = false;
    QString m_strTmplPath;
    Form* m_pcCanvasSrc = nullptr;
    Form* m_pcCanvasDst = nullptr;
};

#endif
