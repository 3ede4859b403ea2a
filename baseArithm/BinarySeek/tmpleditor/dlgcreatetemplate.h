#ifndef BINARYSEEK_DLGCREATETEMPLATE_H
#define BINARYSEEK_DLGCREATETEMPLATE_H

// The binary pattern step's template editor: a cut-out of the input made
// two-valued by a threshold, areas removed or filled by clicking, saved as a
// BMP file. After an accepted exec() the opening dialog reads
// getTemplatePath(): the last file written, kept when a later save is
// cancelled or fails (empty when none was written).

#include <QDialog>
#include <QString>

#include <memory>

class CreateTmplCanvas;
class QScrollArea;
class Ui_DlgCreateTemplate;

class DlgCreateTemplate : public QDialog
{
    Q_OBJECT

public:
    explicit DlgCreateTemplate(QWidget* parent = nullptr);
    ~DlgCreateTemplate() override;

    // A 24-bit picture, bytes blue, green, red; repaints.
    void setBackImage(QImage& image);
    QString getTemplatePath() const
    {
        return m_strTmplPath;
    }
    bool isSaved() const
    {
        return m_bSaved;
    }
    CreateTmplCanvas* canvas() const
    {
        return m_pcCanvas;
    }

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private slots:
    void on_btnDeleteArea_clicked();
    void on_btnAddArea_clicked();
    void on_btnCreateTmpl_clicked();
    void on_btnSaveTmpl_clicked();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    // Switches one area mode, the other off when this one goes on.
    void toggleMode(bool& bMode, bool& bOther);
    void fitView();

    std::unique_ptr<Ui_DlgCreateTemplate> ui;
    QScrollArea* m_pcScrollArea = nullptr;
    CreateTmplCanvas* m_pcCanvas = nullptr;
    QString m_strTmplPath;
    bool m_bSaved = false;
    bool m_bDeleteArea = false;
    bool m_bAddArea = false;
};

#endif
