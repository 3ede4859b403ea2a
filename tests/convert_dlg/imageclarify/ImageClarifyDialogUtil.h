#ifndef IMAGECLARIFYDIALOGUTIL_H
#define IMAGECLARIFYDIALOGUTIL_H

// The denoise and enhance dialog on a real store: config strings of the step
// in the order the dialog writes them, and the fixture with the dialog's
// canvases.

#include <QString>
#include <QTabWidget>
#include <QTableWidget>

#include "RoiStepDialogFixture.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace clarifydlg
{

using namespace roidlg;

// A config string of the step, items in the order the dialog writes them.
struct Config
{
    int nSrcType = 1;
    int nSrcID = 5;
    int nCuda = 0;
    int nType = 0;
    QString strParams = QStringLiteral("5.0,0.0,0.0,0.0,0.0,0.0,0.0");
    QString strROIs; // the <ROIs> item's text; none when empty

    QString text() const
    {
        QString s = QString("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID><UseCUDA>%3</UseCUDA>"
                            "<ArithmType>%4</ArithmType><ArithmParam>%5</ArithmParam>")
                        .arg(nSrcType)
                        .arg(nSrcID)
                        .arg(nCuda)
                        .arg(nType)
                        .arg(strParams);
        if (!strROIs.isEmpty())
            s += "<ROIs>" + strROIs + "</ROIs>";
        return s;
    }
};

// The seven parameter fields in the order of <ArithmParam>.
const char* const g_apchFields[] = {"edtRadius", "edtSigma", "edtErr", "edtAlpha",
                                    "edtEnhanceRatio", "edtLemda", "edtItrTimes"};

class ClarifyDialogFixture : public RoiDialogFixture<DlgConfig>
{
public:
    QString runClarify(const QString& strConfig)
    {
        return run("ImageClarify", strConfig);
    }
    Bytes preview(bool bColour) const
    {
        return shownBytes(dialog()->dstCanvas()->backImage(), bColour);
    }
    // "选择图像" on the picture's row of a tab (0 RGB, 1 Gray8).
    void choose(int nTab, int nID)
    {
        useInput(nTab, nID);
    }
    void setField(const char* pchName, const QString& strText)
    {
        DlgWidgets(dialog()).type(pchName, strText);
    }
    // The texts of the seven fields, joined by ",".
    QString fieldTexts()
    {
        QStringList lst;
        for (const char* pch : g_apchFields)
            lst << text(pch);
        return lst.join(',');
    }
};

} // namespace clarifydlg

#endif
