#ifndef BACKMAP_DLGCONFIG_H
#define BACKMAP_DLGCONFIG_H

// The back-projection step's configuration dialog: the input picture, an
// optional Gray8 mask, the name of the Gray8 map, the template (opened from a
// file or cut out of the input), the regions drawn on the input view, the
// kind and acceleration level, a preview of the map, and the config string.

#include <QString>

#include <memory>
#include <vector>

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

    // Takes the file as the template when it is an 8-bit indexed picture of
    // positive size; a missing file empties the template silently.
    void openTemplate(QString strPath);

    Form* srcCanvas() const
    {
        return m_pcCanvasSrc;
    }
    Form* dstCanvas() const
    {
        return m_pcCanvasDst;
    }
    QString templatePath() const
    {
        return m_strTmplPath;
    }
    int maskID() const
    {
        return m_nMaskPicID;
    }
    int outputID() const
    {
        return m_nOutputID;
    }

private slots:
    void on_btnBrowserTmpl_clicked();
    void on_btnMakeTmpl_clicked();
    void on_btnUseMask_clicked();
    void on_btnDelMask_clicked();
    void on_btnApply_clicked();
    void on_cmbArithm_currentIndexChanged(int nIndex);

private:
    // The items after the input's, as OK writes them, with the output id given.
    QString itemsAfterInput(int nDstID) const;
    // The template cut out of the input at the rectangle being drawn: Gray8
    // rows padded to 4 bytes (empty after a box).
    bool cutTemplate(const QRect& cRect, std::vector<unsigned char>& vAligned);
    void clearResult();

    std::unique_ptr<Ui_DlgConfig> ui;
    QString m_strTmplPath;
    int m_nMaskPicID = -1;
    int m_nOutputID = -1;
    Form* m_pcCanvasSrc = nullptr;
    Form* m_pcCanvasDst = nullptr;
};

#endif
