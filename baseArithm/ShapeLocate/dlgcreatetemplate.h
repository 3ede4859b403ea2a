#ifndef SHAPELOCATE_DLGCREATETEMPLATE_H
#define SHAPELOCATE_DLGCREATETEMPLATE_H

// The contour template editor: mode buttons, zoom and saving around the
// editor canvas. The configuration dialog shows it embedded and hears of a
// saved template (SaveTemplate) and of a new main key point
// (SetNewMainCharactorPos).

#include <QDialog>
#include <QString>

class QScrollArea;
class CreateTmplCanvas;
class Ui_DlgCreateTemplate;

class DlgCreateTemplate : public QDialog
{
    Q_OBJECT

public:
    explicit DlgCreateTemplate(QWidget* parent = nullptr);
    ~DlgCreateTemplate() override;

    // Copies the picture into the canvas (its areas go) and repaints.
    void setBackImage(QImage& cImage);
    // Reads a template file into the canvas; on failure says so.
    bool setTmpl(QString strPath);
    void SetParam(QString strParam);
    void SetMainPos(int nPos);
    void SetCharactors(int* pnPoints, int nNum);

    CreateTmplCanvas* canvas() const
    {
        return m_pcCanvas;
    }
    bool isSaved() const
    {
        return m_bSaved;
    }
    QString templatePath() const
    {
        return m_strTmplPath;
    }

signals:
    void SaveTemplate(QString strPath);
    void SetNewMainCharactorPos(int nPos);

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private slots:
    void on_btnSaveTmpl_clicked();
    void on_btnAddArea_clicked();
    void on_btnAddInverseArea_clicked();
    void on_btnSelectArea_clicked();
    void on_btnDeleteArea_clicked();
    void on_cmbScale_currentIndexChanged(int nIndex);
    void on_btnSetMainCharactorPos_clicked();
    void GetNewMainCharactorPos(int nPos);

private:
    // Turns one of the three drawing modes; when it comes on the other two go off.
    void toggleDrawMode(bool& bMode);
    void refreshButtons();
    void fitScrollArea();

    Ui_DlgCreateTemplate* m_pcUi;
    bool m_bSaved = false;
    QString m_strTmplPath;
    QScrollArea* m_pcScrollArea;
    CreateTmplCanvas* m_pcCanvas;
    bool m_bSelectArea = false;
    bool m_bChangeMainPos = false;
    bool m_bAddArea = false;
    bool m_bInverseArea = false;
    int m_nMainPos = 0;
};

#endif
