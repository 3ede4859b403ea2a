#ifndef EDGEALIGNDIALOGUTIL_H
#define EDGEALIGNDIALOGUTIL_H

// The border alignment dialog on a real store: opened with a config string,
// driven through its widgets by name, prompts answered and recorded; config
// strings of the step, and a fingerprint of everything the store holds.

#include <QString>

#include "AlignTestUtil.h"
#include "DlgDriver.h"
#include "DlgPromptRecorder.h"
#include "StoreDigest.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace edgetest
{

using namespace aligntest;

// A config string of the step, items in the order the dialog writes them.
struct Config
{
    int nSrcType = 1;
    int nSrcID = 1;
    QString strDst = QStringLiteral("<DstType>0</DstType>");
    QString strROI = QStringLiteral("100,40,120,160,0.00");
    QString strCuda = QStringLiteral("0");
    QString strSeg = QStringLiteral("20,1");
    QString strThreshold = QStringLiteral("30");
    QString strPolarity = QStringLiteral("0");
    QString strDenoise = QStringLiteral("3");
    QString strTransform = QStringLiteral("0,0,0.000");

    static QString output(int nType, int nID)
    {
        return QString("<DstType>1</DstType><DstPicType>%1</DstPicType><DstPicID>%2</DstPicID>").arg(nType).arg(nID);
    }
    QString text() const
    {
        return QString("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID>").arg(nSrcType).arg(nSrcID) + strDst +
               QString("<ROI>%1</ROI><UseCUDA>%2</UseCUDA><SegInfo>%3</SegInfo><Threshold>%4</Threshold>"
                       "<DarkToBright>%5</DarkToBright><DenoiseWidth>%6</DenoiseWidth><Transform>%7</Transform>")
                   .arg(strROI, strCuda, strSeg, strThreshold, strPolarity, strDenoise, strTransform);
    }
};

class DialogFixture : public StoreFixture, public DlgDriver<DlgConfig>
{
protected:
    void TearDown() override
    {
        DlgDriver::close();
        StoreFixture::TearDown();
    }

    void open(const QString& strConfig)
    {
        m_pDlg = DlgDriver::open(strConfig, m_pcRAZ);
    }
    void putNamed(int nID, const Picture& p, const QString& strName)
    {
        put(nID, p);
        if (p.colour)
            m_pcRAZ->requestParamDIBMap()->value(nID)->setName(strName);
        else
            m_pcRAZ->requestParamGray8Map()->value(nID)->setName(strName);
    }
    // Three clicks on the input canvas (view pixels), the mouse moving to
    // each before it is pressed; drawing is switched on first and off after.
    void drawRectangle(QPoint a, QPoint b, QPoint c)
    {
        Form* pc = m_pDlg->canvasSrc();
        if (!pc->drawingROI())
            press("btnDrawROI");
        for (QPoint p : {a, b, c})
        {
            QTest::mouseMove(pc, p);
            QTest::mouseClick(pc, Qt::LeftButton, Qt::NoModifier, p);
        }
        press("btnDrawROI");
    }
    // OK; the config string it leaves.
    QString ok()
    {
        press("btnOK");
        return m_pDlg->getConfigString();
    }

    DlgPromptRecorder m_cPrompts;
    DlgConfig* m_pDlg = nullptr; // the dialog open
};

} // namespace edgetest

#endif
