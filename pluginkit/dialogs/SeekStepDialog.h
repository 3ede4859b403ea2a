#ifndef SEEKSTEPDIALOG_H
#define SEEKSTEPDIALOG_H

// The base of the pattern-recognition dialogs: StepDialog with the template
// and region tables (SeekTables over tblTmpl and tblROI), the name of the
// strings value that receives the result (edtOutputName), the separator
// (edtSplit) and the preview's result field (edtResult), found by object
// name. The derived dialog adds its own parameters (itemsAfterInput) and its
// capture, and runs its step's recognition in its preview.
//
// Opening creates nothing: <Output> missing or not a number reads as -1 and
// the strings value is fetched and named only by OK, which makes it when the
// store lacks it (a new one under an automatic id for an <Output> below 0).
// The table buttons' slots (添加, 删除, 清空, 加入, 删除, 上移) are
// connected by name by the derived form's setupUi.

#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "StepDialog.h"
#include "TemplateCache.h"
#include "recognition.h"

class PictureCanvas;
class QLineEdit;
class SeekTables;

class SeekStepDialog : public StepDialog
{
    Q_OBJECT

public:
    SeekStepDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~SeekStepDialog() override;

    // OK's checks, each with its box: "未选择输入图像.", "未定义输出字符串名称.",
    // an unsafe name or separator, the tables' checks (SeekTables). Then the
    // strings value of <Output> is fetched, made when the store lacks it (a
    // new one under an automatic id for an <Output> below 0), and named. The
    // config string is <SrcPicType>, <SrcPicID> and
    // itemsAfterInput. False, the config string empty, after a refusal; true
    // without a store (the config string untouched).
    bool createConfigString() override;

    SeekTables* tables() const
    {
        return m_pTables.get();
    }
    int outputID() const
    {
        return m_nOutputID;
    }

protected:
    // After setupUi and setUpCommon: the tables over the form's tblTmpl and
    // tblROI and the canvas, and the name, separator and result fields.
    void setUpTables(PictureCanvas* pcCanvas);
    // The common items: <Output>, <OutputName>, <Templates>, <ROIs>,
    // <SplitStr>, <UseCUDA>.
    void parseSeekItems();
    // The step's items after <SrcPicID> as OK writes them, with this output id.
    virtual QString itemsAfterInput(int nOutputID) const = 0;
    // The config string OK would write now, without making a strings value.
    QString previewConfig() const;
    // The preview's checks in order, each with its box: "未选择输入图像.", the
    // template rows, "输入图像不存在." (looked up without creating),
    // "图片尺寸不能为0", the regions, an unsafe separator. Then a copy of the
    // input's pixels (vCopy) as the picture, and the templates decoded for
    // the preview (unreadable ones reported and null). False after a box.
    bool previewInput(StepKit::SeekPicture& stPicture, std::vector<unsigned char>& vCopy,
                      QList<Nivo::Templates::PicInfoPtr>& lstTemplates);
    // edtResult shows the result text as the run writes it for the config
    // string (identifiers and separator read from it).
    void showResult(const QString& strConfig, const StepKit::SeekOutcome& stOutcome);

protected slots:
    void on_btnAddTmpl_clicked();
    void on_btnDelTmpl_clicked();
    void on_btnClearTmpl_clicked();
    void on_btnAddROI_clicked();
    void on_btnDeleteROI_clicked();
    void on_btnMoveUpROI_clicked();

private:
    std::unique_ptr<SeekTables> m_pTables;
    int m_nOutputID = -1;
    QLineEdit* m_pcEdtName = nullptr;
    QLineEdit* m_pcEdtSplit = nullptr;
    QLineEdit* m_pcEdtResult = nullptr;
};

#endif
