#ifndef EDGEGRIPDIALOGUTIL_H
#define EDGEGRIPDIALOGUTIL_H

// The border grasping dialog on a real store: pictures with borders to
// grasp, the dialog opened with a config string and driven through its
// widgets, clicks on its canvas, prompts answered and recorded, config
// strings in the order the dialog writes them, and the step's outputs as
// the run of the built plug-in leaves them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

#include <QString>
#include <QTest>

#include "DlgDriver.h"
#include "DlgPromptRecorder.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "StoreDigest.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

namespace gripdlg
{

const QString s_strPluginDir = QStringLiteral(EDGEGRIP_TEST_PLUGIN_DIR);

// A config string of the step, items in the order the dialog writes them;
// an output whose name is null is left out.
struct Config
{
    int nSrcType = 1;
    int nSrcID = 1;
    QString strVertName = QStringLiteral("pts");
    QString strVertDescribe = QStringLiteral("edge points");
    int nVertID = 20;
    QString strGraphicName = QStringLiteral("fig");
    QString strGraphicDescribe = QStringLiteral("fitted");
    int nGraphicID = 21;
    QString strSeg = QStringLiteral("20,1");
    QString strThreshold = QStringLiteral("30");
    int nPolarity = 0;
    QString strDenoise = QStringLiteral("3");
    int nType = 0;
    int nScanType = 0;
    QString strROI = QStringLiteral("20,20,160,110,0.00");

    QString text() const
    {
        QString s = QString("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID>").arg(nSrcType).arg(nSrcID);
        if (!strVertName.isNull())
            s += QString("<OutVertName>%1</OutVertName><OutVertDescribe>%2</OutVertDescribe><OutVertID>%3</OutVertID>")
                     .arg(strVertName, strVertDescribe)
                     .arg(nVertID);
        if (!strGraphicName.isNull())
            s += QString("<OutGraphicName>%1</OutGraphicName><OutGraphicDescribe>%2</OutGraphicDescribe>"
                         "<OutGraphicID>%3</OutGraphicID>")
                     .arg(strGraphicName, strGraphicDescribe)
                     .arg(nGraphicID);
        return s + QString("<SegInfo>%1</SegInfo><Threshold>%2</Threshold><DarkToBright>%3</DarkToBright>"
                           "<DenoiseWidth>%4</DenoiseWidth><BorderType>%5</BorderType><ScanType>%6</ScanType>"
                           "<ROI>%7</ROI>")
                       .arg(strSeg, strThreshold)
                       .arg(nPolarity)
                       .arg(strDenoise)
                       .arg(nType)
                       .arg(nScanType)
                       .arg(strROI);
    }
};

// A gray level at each picture position.
typedef std::function<int(int, int)> Scene;

// Dark left of x = 100, bright right of it.
inline int stepAt100(int x, int)
{
    return x < 100 ? 40 : 200;
}
// A bright disc of radius 50 about (100, 100).
inline int discAt100(int x, int y)
{
    return (x - 100) * (x - 100) + (y - 100) * (y - 100) <= 2500 ? 210 : 30;
}
// A bright ellipse about (120, 100), semi-axes 70 along x and 40 along y.
inline int ellipseAt120(int x, int y)
{
    const double u = (x - 120) / 70.0, v = (y - 100) / 40.0;
    return u * u + v * v <= 1.0 ? 220 : 20;
}

class DialogFixture : public ::testing::Test, public DlgDriver<DlgConfig>
{
protected:
    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        DlgDriver::close();
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    // A w x h picture of the scene under nID: Gray8, or a DIB of that gray.
    void putScene(int nID, int w, int h, bool bColour, const Scene& fnScene, const QString& strName = QString())
    {
        if (bColour)
        {
            ParamDIB* pc = m_pcRAZ->getParamDIB(nID);
            pc->resize(w, h);
            const int nStride = (3 * w + 3) & ~3;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    std::memset(pc->getDIB() + y * nStride + 3 * x, fnScene(x, y), 3);
            pc->setName(strName);
            return;
        }
        ParamGray8* pc = m_pcRAZ->getParamGray8(nID);
        pc->resize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pc->getGray8()[y * w + x] = static_cast<unsigned char>(fnScene(x, y));
        pc->setName(strName);
    }

    DlgConfig* open(const QString& strConfig)
    {
        m_pDlg = DlgDriver::open(strConfig, m_pcRAZ);
        return m_pDlg;
    }
    Form* canvas() const
    {
        return m_pDlg->canvasSrc();
    }
    // Left clicks on the canvas (view pixels), the mouse moving to each
    // first; drawing is switched on first and off after.
    void clickRegion(const std::vector<QPoint>& vPoints)
    {
        if (!canvas()->drawingROI())
            press("btnDrawROI");
        for (QPoint p : vPoints)
        {
            QTest::mouseMove(canvas(), p);
            QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, p);
        }
        press("btnDrawROI");
    }
    // OK; the config string it leaves.
    QString ok()
    {
        press("btnOK");
        return m_pDlg->getConfigString();
    }
    // The step's run of the built plug-in on the fixture's store.
    QString run(const QString& strConfig)
    {
        return StepPluginLib::shared(s_strPluginDir, "EdgeGrip").execute(strConfig, m_pcRAZ);
    }

    std::vector<QPoint> storedPoints(int nID)
    {
        std::vector<QPoint> v;
        ParamPoints* pc = m_pcRAZ->requestParamPointsMap()->value(nID, nullptr);
        for (int i = 0; pc != nullptr && i < pc->getPointNum(); ++i)
        {
            ParamPoints::Point p;
            pc->getPoint(p, i);
            v.push_back(QPoint(p.x, p.y));
        }
        return v;
    }
    std::vector<int> storedLine(int nID)
    {
        ParamLines* pc = m_pcRAZ->requestParamLinesMap()->value(nID, nullptr);
        if (pc == nullptr || pc->getLineNum() < 1)
            return {};
        ParamLines::Line l;
        pc->getLine(l, 0);
        return {l.sx, l.sy, l.ex, l.ey};
    }
    std::vector<double> storedDoubles(int nID)
    {
        std::vector<double> v;
        ParamDoubles* pc = m_pcRAZ->requestParamDoublesMap()->value(nID, nullptr);
        for (int i = 0; pc != nullptr && i < pc->getDoubleNum(); ++i)
        {
            double d = 0;
            pc->getDouble(d, i);
            v.push_back(d);
        }
        return v;
    }

    StepDataHub* m_pcRAZ = nullptr;
    DlgPromptRecorder m_cPrompts;
    DlgConfig* m_pDlg = nullptr;
};

} // namespace gripdlg

#endif
