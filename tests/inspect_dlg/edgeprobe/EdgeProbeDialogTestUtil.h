#ifndef EDGEPROBEDIALOGTESTUTIL_H
#define EDGEPROBEDIALOGTESTUTIL_H

// The border dialog's tests: its config strings in the order the dialog
// writes them, and the traits of the shared ROI dialog tests.

#include <QString>

#include "UserImplement/dlgconfig.h"
#include "viewform.h"
#include "RoiDialogTestUtil.h"

namespace probedlg
{

const QString s_strPluginDir = QStringLiteral(PROBE_TEST_PLUGIN_DIR);

// A config string of the step, items in the order the dialog writes them.
struct Config
{
    int nSrcID = roidlg::SCENE;
    int nMaskID = -1;
    int nCuda = 0;
    int nType = 0;
    QString strParam = QStringLiteral("20,0.500,-1");
    QString strROIs;

    QString text() const
    {
        QString s = QString("<SrcPicType>0</SrcPicType><SrcPicID>%1</SrcPicID><MaskPicType>0</MaskPicType>"
                            "<MaskPicID>%2</MaskPicID><UseCUDA>%3</UseCUDA><ArithmType>%4</ArithmType>"
                            "<ArithmParam>%5</ArithmParam>")
                        .arg(nSrcID)
                        .arg(nMaskID)
                        .arg(nCuda)
                        .arg(nType)
                        .arg(strParam);
        if (!strROIs.isEmpty())
            s += "<ROIs>" + strROIs + "</ROIs>";
        return s;
    }
};

} // namespace probedlg

struct DialogTraits
{
    static const char* const pchTitle;
    static const bool bOkAlwaysCloses = true;
    static void completeForOk(roidlg::RoiDialogFixture<DlgConfig>&)
    {
    }
    static QString config(int nSrcID, const QString& strROIs)
    {
        probedlg::Config c;
        c.nSrcID = nSrcID;
        c.strROIs = strROIs;
        return c.text();
    }
};

#endif
