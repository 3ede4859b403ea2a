#ifndef SINGLEREGIONDIALOGFIXTURE_H
#define SINGLEREGIONDIALOGFIXTURE_H

// A single-region dialog (the DlgConfig of the plug-in this program is built
// with) on a real store per test: opened on a config string and shown,
// driven through its widgets by name, a region dragged on its canvas, the
// zoom chosen, OK pressed, prompts answered and recorded.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPoint>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <ostream>

#include "CanvasShot.h"
#include "ConfigWindowRun.h"
#include "DlgDriver.h"
#include "DlgPromptRecorder.h"
#include "DlgText.h"
#include "PictureCanvas.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "StoreDigest.h"
#include "UserImplement/dlgconfig.h"

inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

namespace singleregion
{

const QString gstrWarn = QStringLiteral("警告/");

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

    DlgConfig* openDlg(const QString& strConfig)
    {
        DlgConfig* pDlg = DlgDriver::open(strConfig, m_pcRAZ);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pDlg));
        return pDlg;
    }
    PictureCanvas* canvas() const
    {
        return dialog()->regionCanvas();
    }
    // A drag on the canvas (view pixels) with drawing switched on, then off.
    void drawRegion(QPoint cFrom, QPoint cTo)
    {
        press("btnDrawROI");
        drag(canvas(), cFrom, cTo);
        press("btnDrawROI");
    }
    void zoom(const char* pchRatio)
    {
        QComboBox* pc = w<QComboBox>("cmbScale");
        pc->setCurrentIndex(pc->findText(QLatin1String(pchRatio)));
    }
    // OK; the config string it leaves (the dialog closes only when it is not empty).
    QString ok()
    {
        press("btnOK");
        const QString str = dialog()->getConfigString();
        EXPECT_EQ(dialog()->isVisible(), str.isEmpty()) << str.toStdString();
        return str;
    }
    // Each config string, opened and zoomed, comes back unchanged from OK,
    // and the store stays as it was.
    void expectRoundTrips(std::initializer_list<QString> lstConfigs)
    {
        for (const QString& strConfig : lstConfigs)
            for (const char* pchZoom : {"1", "0.3", "0.7"})
            {
                const QByteArray baStore = storeDigest(m_pcRAZ);
                openDlg(strConfig);
                zoom(pchZoom);
                EXPECT_EQ(ok(), strConfig) << pchZoom;
                EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
            }
        EXPECT_TRUE(m_cPrompts.take().isEmpty());
    }
    // Opened on strConfig, "选择图像" on the "RGB" page without a selected row
    // changes nothing: the source shown stays strShown and OK writes the
    // config string unchanged.
    void expectChoiceWithoutRowChangesNothing(const QString& strConfig, const QString& strShown)
    {
        openDlg(strConfig);
        w<QTabWidget>("tabDataType")->setCurrentIndex(0);
        w<QTableWidget>("tblRGB")->clearSelection();
        press("btnUseSrc");
        EXPECT_EQ(text("edtSrcPic"), strShown);
        EXPECT_EQ(ok(), strConfig);
    }
    // A source id that is absent, not a number or negative names nothing: OK
    // refuses for want of an input.
    void expectUnreadableSourceIds(const QString& strPattern)
    {
        for (const QString& strID : {QStringLiteral("x"), QString(), QStringLiteral("-1")})
        {
            openDlg(strPattern.arg(strID));
            EXPECT_EQ(text("edtSrcPic"), QString());
            EXPECT_EQ(ok(), QString());
            EXPECT_EQ(m_cPrompts.take(), QStringList{gstrWarn + QStringLiteral("未选中输入图像")});
        }
    }
    // An output id that is absent, not a number or negative names nothing:
    // OK makes one more value (fnCount counts them) and never writes id 0.
    void expectUnreadableOutputIds(const QString& strPattern, const char* pchTag,
                                   const std::function<int()>& fnCount)
    {
        for (const QString& strID : {QStringLiteral("x"), QString(), QStringLiteral("-4")})
        {
            openDlg(strPattern.arg(strID));
            const int nBefore = fnCount();
            const QString strOut = ok();
            EXPECT_FALSE(strOut.contains(QStringLiteral("<%1>0<").arg(QLatin1String(pchTag)))) << strOut.toStdString();
            EXPECT_EQ(fnCount(), nBefore + 1);
        }
    }

    StepDataHub* m_pcRAZ = nullptr;
    DlgPromptRecorder m_cPrompts;
};

} // namespace singleregion

#endif
