#ifndef SHAPELOCATE_DLGCONFIG_H
#define SHAPELOCATE_DLGCONFIG_H

// The contour-template step's configuration dialog: source picture, search
// rectangle on the preview canvas, the template editor embedded above it,
// template and match parameters, a match test, and the config string.

#include <QDialog>
#include <QMap>
#include <QString>

#include <memory>

#include "UserImplement.h"

class QScrollArea;
class Form;
class DlgCreateTemplate;
class ParamGray8;
class StepDataHub;
class Ui_DlgConfig;

class DlgConfig : public QDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcDataHub, QWidget* parent);
    ~DlgConfig() override;

    QString getConfigString();
    bool createConfigString();
    void parseConfigString();
    bool validateInput();
    ParamGray8* useCurrentSelectedPic(bool bUse);

    // Reads the template file into the matcher under the dialog's template
    // id; bFileParams: the file's parameters replace the dialog's first.
    void LoadTemplate(QString strPath, bool bFileParams);
    PicInfoPtr getTemplatePicInfo(QString strPath, bool bFileParams);
    void getTmplPosFromStr(QString strText);
    void ExecuteTemplate();
    // Deletes the template file and its pictures (only pictures named by a
    // plain file name, in the file's folder); false when it cannot be read.
    bool DelTemplate(QString strPath);

    Form* canvas() const
    {
        return m_pcCanvasSrc;
    }
    DlgCreateTemplate* templateEditor() const
    {
        return m_pcDlgCreateTmpl;
    }
    int templateID() const
    {
        return m_nTemplateID;
    }
    bool templateLoaded() const
    {
        return m_bTmplLoaded;
    }
    int srcPicID() const
    {
        return m_nSrcPicID;
    }
    int outputID() const
    {
        return m_nOutputID;
    }
    QPoint templateOffset() const
    {
        return QPoint(m_nTmplOffX, m_nTmplOffY);
    }

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private slots:
    void on_btnUseSrc_clicked();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_cmbScale_currentIndexChanged(int nIndex);
    void on_rbSingleTarget_clicked();
    void on_rbSomeTarget_clicked();
    void on_btnDrawROI_clicked();
    void on_btnDelROI_clicked();
    void on_btnBuildTmpl_clicked();
    void on_btnChooseTmpl_clicked();
    void on_btnDelTmpl_clicked();
    void on_btnExecuteTmpl_clicked();
    void on_btnMatch_clicked();
    void on_tbMainCharactorPos_textChanged(const QString& strText);
    void reloadTemplate(QString strPath);
    void changeTemplateMainCharactorPos(int nPos);

private:
    // What a prepared template was made from: the file, its pictures' times.
    struct TemplateSource
    {
        QString strPath;
        qint64 anTimes[3] = {-1, -1, -1};
        bool operator==(const TemplateSource& st) const;
    };
    static TemplateSource sourceOf(const QString& strPath);
    // The matcher holds what the dialog loaded, from the same files, with
    // the numbers the dialog's fields hold now.
    bool templateIsCurrent() const;
    void showSource(ParamGray8* pcGray, bool bWarnEmpty);
    void setMultiTargetFields(bool bOn);

    QString m_strConfigString;
    StepDataHub* m_pcDataHub;
    Ui_DlgConfig* ui;
    QMap<int, int> m_mapGray8ParamID;
    QMap<int, int> m_mapGray8ParamIDR;
    int m_nSrcPicType = 1;
    int m_nSrcPicID = -1;
    int m_nOutputID = -1;
    bool m_bTmplLoaded = false;
    int m_nTmplOffX = 0;
    int m_nTmplOffY = 0;
    int m_nTemplateID = -1;
    QScrollArea* m_pcSrcArea;
    Form* m_pcCanvasSrc;
    DlgCreateTemplate* m_pcDlgCreateTmpl;
    bool m_bDrawROI = false;
    std::shared_ptr<const TemplateSource> m_pTmplSource;
};

#endif
