#ifndef GRAYALIGNDIALOGUTIL_H
#define GRAYALIGNDIALOGUTIL_H

// The gray alignment dialog on a real store: opened with a config string,
// driven through its widgets by name, rectangles dragged on its input
// canvas, prompts answered and recorded; config strings of the step in the
// order the dialog writes them; pictures as the canvases show them.

#include <QImage>
#include <QString>
#include <QTest>

#include <ostream>

#include "AlignTestUtil.h"
#include "DlgMouse.h"
#include "DlgDriver.h"
#include "DlgPromptRecorder.h"
#include "StoreDigest.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

namespace graydlg
{

using namespace aligntest;

const char* const gszSaveAsked = "保存模板文件/.|BMP File(*.bmp);;JPEG File(*.jpg);;PNG File(*.png)";

// A config string of the step, items in the order the dialog writes them.
struct Config
{
    int nSrcType = 1;
    int nSrcID = 5;
    QString strDst = QStringLiteral("<DstType>0</DstType>");
    QString strTmpl;
    QString strROI1 = QStringLiteral("100,70,40,40");
    QString strROI2 = QStringLiteral("40,30,120,100");
    QString strCuda = QStringLiteral("0");
    QString strShift = QStringLiteral("0,0,0.000");
    QString strMatch = QStringLiteral("1,3,1");

    static QString output(int nType, int nID)
    {
        return QString("<DstType>1</DstType><DstPicType>%1</DstPicType><DstPicID>%2</DstPicID>").arg(nType).arg(nID);
    }
    QString text() const
    {
        return QString("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID>").arg(nSrcType).arg(nSrcID) + strDst +
               QString("<TmplFilePath>%1</TmplFilePath><ROI1>%2</ROI1><ROI2>%3</ROI2><UseCUDA>%4</UseCUDA>"
                       "<Transform>%5</Transform><MatchParam>%6</MatchParam>")
                   .arg(strTmpl, strROI1, strROI2, strCuda, strShift, strMatch);
    }
};

// A picture as a canvas shows it: RGB888, red, green, blue (gray three times).
inline QImage shown(const Picture& p)
{
    QImage c(p.w, p.h, QImage::Format_RGB888);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            for (int k = 0; k < 3; ++k)
                c.scanLine(y)[3 * x + k] = p.colour ? p.at(x, y, 2 - k) : p.at(x, y);
    return c;
}

class DialogFixture : public StoreFixture, public DlgDriver<DlgConfig>
{
protected:
    void TearDown() override
    {
        DlgDriver::close();
        StoreFixture::TearDown();
    }

    DlgConfig* open(const QString& strConfig)
    {
        m_pDlg = DlgDriver::open(strConfig, m_pcRAZ);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_pDlg));
        return m_pDlg;
    }
    // A rectangle dragged on the input canvas (view pixels) with its draw
    // button (1 template, 2 search area) on; the button is switched off after.
    void drawRect(int nWhich, QPoint cFrom, QPoint cTo)
    {
        const char* pchButton = nWhich == 1 ? "btnDrawROITmpl" : "btnDrawROI";
        Form* pc = m_pDlg->srcCanvas();
        press(pchButton);
        drag(pc, cFrom, cTo);
        press(pchButton);
    }
    // OK, which always closes; the config string it leaves.
    QString ok()
    {
        press("btnOK");
        EXPECT_FALSE(m_pDlg->isVisible());
        return m_pDlg->getConfigString();
    }
    QString path(const char* pchName) const
    {
        return m_cDir.filePath(QLatin1String(pchName));
    }

    DlgPromptRecorder m_cPrompts;
    DlgConfig* m_pDlg = nullptr;
};

} // namespace graydlg

#endif
