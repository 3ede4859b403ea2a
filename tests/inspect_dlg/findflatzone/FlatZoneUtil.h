#ifndef FLATZONEUTIL_H
#define FLATZONEUTIL_H

// The smooth-area dialog's tests: a store with a picture of flat and rough
// parts, config strings of the step in the order the dialog writes them.

#include "InspectDlgFixture.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace flatdlg
{

// A config string of the step, items in the order the dialog writes them;
// an id below -1 leaves its item out.
struct Config
{
    int nSrcID = 3;
    QString strName = QStringLiteral("平滑区");
    QString strDescribe = QStringLiteral("光滑区域");
    int nResultID = 20;
    QString strParam = QStringLiteral("3,100");

    QString text() const
    {
        QString s;
        if (nSrcID >= -1)
            s += QString("<SrcPicID>%1</SrcPicID>").arg(nSrcID);
        s += QString("<OutputName>%1</OutputName><OutputDescribe>%2</OutputDescribe>").arg(strName, strDescribe);
        if (nResultID >= -1)
            s += QString("<ResultPicID>%1</ResultPicID>").arg(nResultID);
        return s + QString("<ArithmParam>%1</ArithmParam>").arg(strParam);
    }
};

// Left half flat (40), right half rough (steps of 20 between neighbours)
// holding a flat 6 x 6 patch of 200 at (40, 10) and a flat 12 x 12 one of 120
// at (46, 30).
inline int flatAndRough(int x, int y)
{
    if (x < 32)
        return 40;
    if (x >= 40 && x < 46 && y >= 10 && y < 16)
        return 200;
    if (x >= 46 && x < 58 && y >= 30 && y < 42)
        return 120;
    return ((x * 3 + y * 5) % 7) * 20;
}

class FlatZoneFixture : public inspectdlg::DialogFixture<DlgConfig>
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        putGray8(0, 20, 10, [](int, int) { return 9; }, "零号");
        putGray8(3, 64, 48, flatAndRough, "平面");
        putGray8(4, 0, 0, nullptr, "空");
        putGray8(20, 64, 48, [](int, int) { return 0; }, "结果");
    }
    QString runStep(const QString& strConfig)
    {
        return run("findFlatZone", strConfig);
    }
};

} // namespace flatdlg

#endif
