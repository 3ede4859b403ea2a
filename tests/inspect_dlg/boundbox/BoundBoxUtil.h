#ifndef BOUNDBOXUTIL_H
#define BOUNDBOXUTIL_H

// The box dialog's tests: a store with a label picture and a result list,
// config strings of the step in the order the dialog writes them.

#include <cmath>

#include "InspectDlgFixture.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace boxdlg
{

// A config string of the step, items in the order the dialog writes them;
// an id below -1 leaves its item out, as does a null region value.
struct Config
{
    int nSrcID = 3;
    int nAreaID = 21;
    QString strName = QStringLiteral("外包框");
    QString strDstVal = QStringLiteral("-1");

    QString text() const
    {
        QString s;
        if (nSrcID >= -1)
            s += QString("<SrcPicID>%1</SrcPicID>").arg(nSrcID);
        if (nAreaID >= -1)
            s += QString("<AreaID>%1</AreaID>").arg(nAreaID);
        s += QString("<AreaName>%1</AreaName>").arg(strName);
        if (!strDstVal.isNull())
            s += QString("<DstVal>%1</DstVal>").arg(strDstVal);
        return s;
    }
};

// 80 x 60 labels on 0: a solid 10 x 4 block of 5 (columns 5 to 14, rows 3 to
// 6); a 25 x 11 rectangle of 7 turned by 30 degrees about (45, 35); a 6 x 6
// block of 2 at (18, 18) with a 9 at (20, 20); a row of 1 (columns 60 to 75,
// row 55).
inline int labels(int x, int y)
{
    if (x >= 5 && x <= 14 && y >= 3 && y <= 6)
        return 5;
    if (x == 20 && y == 20)
        return 9;
    if (x >= 18 && x < 24 && y >= 18 && y < 24)
        return 2;
    if (y == 55 && x >= 60 && x <= 75)
        return 1;
    const double a = 30.0 * 3.14159265358979 / 180.0;
    const double u = (x - 45) * std::cos(a) + (y - 35) * std::sin(a);
    const double v = -(x - 45) * std::sin(a) + (y - 35) * std::cos(a);
    if (std::fabs(u) <= 12.0 && std::fabs(v) <= 5.0)
        return 7;
    return 0;
}

class BoundBoxFixture : public inspectdlg::DialogFixture<DlgConfig>
{
public:
    void SetUp() override
    {
        DialogFixture::SetUp();
        putGray8(3, 80, 60, labels, "标签");
        putGray8(4, 0, 0, nullptr, "空");
        ParamDoubles* pc = m_pcRAZ->getParamDoubles(21);
        pc->setName("框");
        pc->addDouble(1.5);
    }
    QString runStep(const QString& strConfig)
    {
        return run("BoundBox", strConfig);
    }
    std::vector<double> doubles(int nID) const
    {
        std::vector<double> v;
        ParamDoubles* pc = m_pcRAZ->requestParamDoublesMap()->value(nID, nullptr);
        for (int i = 0; pc != nullptr && i < pc->getDoubleNum(); ++i)
        {
            double d = 0.0;
            pc->getDouble(d, i);
            v.push_back(d);
        }
        return v;
    }
};

} // namespace boxdlg

#endif
