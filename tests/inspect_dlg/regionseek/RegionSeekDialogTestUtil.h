#ifndef REGIONSEEKDIALOGTESTUTIL_H
#define REGIONSEEKDIALOGTESTUTIL_H

// The region dialog's tests: its config strings in the order the dialog
// writes them, and the traits of the shared ROI dialog tests.

#include <QString>

#include "UserImplement/dlgconfig.h"
#include "viewform.h"
#include "RoiDialogTestUtil.h"

namespace seekdlg
{

const QString s_strPluginDir = QStringLiteral(SEEK_TEST_PLUGIN_DIR);
// The id of an output made before (the configs of the tests).
const int AREAS = 77;

// A config string of the step, items in the order the dialog writes them.
struct Config
{
    int nSrcID = roidlg::SCENE;
    int nAreaID = AREAS;
    QString strName = QStringLiteral("areas");
    QString strStartY = QStringLiteral("128");
    QString strEndY = QStringLiteral("255");
    QString strMinArea = QStringLiteral("10");
    QString strMaxArea = QStringLiteral("-1");
    QString strMaxNum = QStringLiteral("999");
    int nToLarge = 0;
    QString strROIs;

    QString text() const
    {
        QString s = QString("<SrcPicID>%1</SrcPicID><AreaID>%2</AreaID><AreaName>%3</AreaName><StartY>%4</StartY>"
                            "<EndY>%5</EndY><MinArea>%6</MinArea><MaxArea>%7</MaxArea><MaxAreaNum>%8</MaxAreaNum>"
                            "<ToLarge>%9</ToLarge>")
                        .arg(nSrcID)
                        .arg(nAreaID)
                        .arg(strName, strStartY, strEndY, strMinArea, strMaxArea, strMaxNum)
                        .arg(nToLarge);
        if (!strROIs.isEmpty())
            s += "<ROIs>" + strROIs + "</ROIs>";
        return s;
    }
};

} // namespace seekdlg

struct DialogTraits
{
    static const char* const pchTitle;
    static const bool bOkAlwaysCloses = false;
    static void completeForOk(roidlg::RoiDialogFixture<DlgConfig>& f)
    {
        f.setText("edtOutName", QStringLiteral("areas"));
    }
    static QString config(int nSrcID, const QString& strROIs)
    {
        seekdlg::Config c;
        c.nSrcID = nSrcID;
        c.strROIs = strROIs;
        return c.text();
    }
};

#endif
