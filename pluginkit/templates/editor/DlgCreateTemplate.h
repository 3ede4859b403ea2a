#ifndef DLGCREATETEMPLATE_H
#define DLGCREATETEMPLATE_H

// The binary template editor's dialog: shape, threshold and fill tools over
// CreateTmplCanvas, generation, saving as a BMP file, and OK / Cancel. The
// opening dialog reads getTemplatePath() after an accepted exec(): the last
// file saved, kept when a later save is cancelled or fails.

#include <QDialog>
#include <QString>

#include "TmplEditorOptions.h"

class QScrollArea;
class CreateTmplCanvas;
class Ui_DlgCreateTemplate;

class DlgCreateTemplate : public QDialog
{
    Q_OBJECT

public:
    explicit DlgCreateTemplate(QWidget* parent = nullptr,
                               const TmplEditorOptions& stOptions = TmplEditorOptions::binaryTemplate());
    ~DlgCreateTemplate() override;

    void setBackImage(QImage& image);
    QString getTemplatePath() const { return m_strTmplPath; }
    bool isSaved() const { return m_bSaved; }
    CreateTmplCanvas* canvas() const { return m_pcCanvas; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_btnDrawRect_clicked();
    void on_btnDrawCircle_clicked();
    void on_btnDrawPoly_clicked();
    void on_btnDeleteArea_clicked();
    void on_btnAddArea_clicked();
    void on_btnUseThreshold_clicked();
    void on_btnCreateTmpl_clicked();
    void on_btnSaveTmpl_clicked();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    void refreshBtnState();
    void fitScrollArea();
    // Turns a shape flag on or off (nKind 1, 2 or 3).
    void toggleShape(bool& bFlag, int nKind);
    // Turns a fill flag on or off.
    void toggleFill(bool& bFlag);
    void clearModes();

    Ui_DlgCreateTemplate* m_pcUi;
    TmplEditorOptions m_stOptions;
    bool m_bRect = false;
    bool m_bCircle = false;
    bool m_bPoly = false;
    bool m_bDelete = false;
    bool m_bAdd = false;
    bool m_bThreshold = false;
    bool m_bSaved = false;
    QString m_strTmplPath;
    QScrollArea* m_pcScrollArea;
    CreateTmplCanvas* m_pcCanvas;
};

#endif
