#ifndef REGIONSEEK_DLGCONFIG_H
#define REGIONSEEK_DLGCONFIG_H

// The region step's configuration dialog: the Gray8 input, the name of the
// output area list, the ROIs drawn on the input, the gray range, the size
// bounds, the most areas and the sort order, and a preview of the areas found
// drawn over the input. The first successful OK makes the output area list;
// a refused OK keeps the dialog open.

#include <QString>

#include "GrayRoiDialog.h"

class Form;
class StepDataHub;
class Ui_DlgConfig;

class DlgConfig : public GrayRoiDialog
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
    int areaID() const
    {
        return m_nAreaID;
    }

protected:
    void showOnCanvas(QWidget* pcCanvas, const QImage& cImage) override;

private slots:
    void on_btnApply_clicked();

private:
    // The items as OK writes them, with the area id given.
    QString itemsText(int nAreaID) const;

    Ui_DlgConfig* ui;
    int m_nAreaID = -1;
    Form* m_pcCanvasSrc = nullptr;
};

#endif
