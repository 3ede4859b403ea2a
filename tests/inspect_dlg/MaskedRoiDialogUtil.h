#ifndef MASKEDROIDIALOGUTIL_H
#define MASKEDROIDIALOGUTIL_H

// The inspection dialogs over a Gray8 input, a byte mask and a ROI list, on a
// real store: opened with a config string, driven through their widgets,
// prompts answered and recorded, the plug-in's run loaded from the folder
// beside the program. The plug-in under test is described by its own
// DialogUnderTest.h (dut::).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTest>

#include <ostream>

#include "CanvasShot.h"
#include "DialogUnderTest.h"
#include "DlgDriver.h"
#include "DlgPromptRecorder.h"
#include "DlgTestTools.h"
#include "RoiListCanvas.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "StoreDigest.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}
inline void PrintTo(const QStringList& lst, std::ostream* pOut)
{
    *pOut << '{' << lst.join(QStringLiteral("\", \"")).toStdString() << '}';
}

namespace roidlg
{

using dlgtest::Bytes;

// Pictures of the store: 1 the input (100 x 80), 2 a mask of its size, 3 a
// picture of another size, 4 an empty one.
const int s_nInput = 1, s_nMask = 2, s_nOther = 3, s_nEmpty = 4;
const int s_nW = 100, s_nH = 80;

// A bright ground (200) with a dark diagonal scratch and a dark bar
// (value 30), or the same inverted.
inline Bytes scratched(bool bWhite)
{
    Bytes px(static_cast<size_t>(s_nW) * s_nH, 200);
    for (int x = 10; x < 90; ++x)
    {
        const int y = 10 + (x - 10) * 60 / 80;
        px[static_cast<size_t>(y) * s_nW + x] = 30;
        px[static_cast<size_t>(y + 1) * s_nW + x] = 30;
    }
    for (int y = 5; y < 75; ++y)
        px[static_cast<size_t>(y) * s_nW + 70] = 30;
    if (bWhite)
        for (unsigned char& v : px)
            v = static_cast<unsigned char>(230 - v);
    return px;
}

// 0 on the left quarter, 1 elsewhere.
inline Bytes maskBytes()
{
    Bytes px(static_cast<size_t>(s_nW) * s_nH, 1);
    for (int y = 0; y < s_nH; ++y)
        for (int x = 0; x < s_nW / 4; ++x)
            px[static_cast<size_t>(y) * s_nW + x] = 0;
    return px;
}

// What a canvas shows, one byte a pixel: its red channel (held), or 1 where
// it is red and 0 elsewhere (redOf).
inline Bytes held(const RoiListCanvas* pc)
{
    const QImage& c = pc->backImage();
    Bytes v;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            v.push_back(c.constScanLine(y)[3 * x]);
    return v;
}
inline Bytes redOf(const RoiListCanvas* pc)
{
    const QImage& c = pc->backImage();
    Bytes v;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
        {
            const uchar* p = c.constScanLine(y) + 3 * x;
            v.push_back(p[0] == 255 && p[1] == 0 && p[2] == 0 ? 1 : 0);
        }
    return v;
}

// A config string in the order the dialogs write it.
inline QString config(int nSrc, int nMask, int nOut, const QString& strName, int nCuda, int nArithm,
                      const QString& strParams, const QString& strROIs = QString())
{
    QString s = QString("<SrcPicID>%1</SrcPicID><MaskPicID>%2</MaskPicID><%3>%4</%3><DstName>%5</DstName>"
                        "<UseCUDA>%6</UseCUDA><ArithmType>%7</ArithmType>")
                    .arg(nSrc)
                    .arg(nMask)
                    .arg(QLatin1String(dut::s.pchOutputTag))
                    .arg(nOut)
                    .arg(strName)
                    .arg(nCuda)
                    .arg(nArithm);
    if (!strParams.isNull())
        s += "<Params>" + strParams + "</Params>";
    if (!strROIs.isEmpty())
        s += "<ROIs>" + strROIs + "</ROIs>";
    return s;
}

class DialogFixture : public ::testing::Test, public DlgDriver<DlgConfig>
{
protected:
    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
        dlgtest::putGray8(m_pcRAZ, s_nInput, s_nW, s_nH, scratched(false), "input");
        dlgtest::putGray8(m_pcRAZ, s_nMask, s_nW, s_nH, maskBytes(), "mask");
        dlgtest::putGray8(m_pcRAZ, s_nOther, 50, 40, Bytes(50 * 40, 9), "other");
        dlgtest::putGray8(m_pcRAZ, s_nEmpty, 0, 0, Bytes(), "empty");
    }
    void TearDown() override
    {
        DlgDriver::close();
        StepDataHub::deleteInstance(m_pcRAZ);
    }

public:
    DlgConfig* open(const QString& strConfig)
    {
        DlgConfig* pDlg = DlgDriver::open(strConfig, m_pcRAZ);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pDlg));
        return pDlg;
    }
    void selectRow(int nID)
    {
        w<QTableWidget>("tblGray8")->selectRow(dialog()->gray8RowToID().key(nID, -1));
    }
    void useInput(int nID)
    {
        selectRow(nID);
        press("btnUseSrc");
    }
    void useMask(int nID)
    {
        selectRow(nID);
        press("btnUseMask");
    }
    // OK: the config string it leaves and whether the dialog closed.
    QString ok(bool* pbClosed = nullptr)
    {
        press("btnOK");
        if (pbClosed != nullptr)
            *pbClosed = !dialog()->isVisible();
        return dialog()->getConfigString();
    }
    void zoom(const char* pchItem)
    {
        QComboBox* pc = w<QComboBox>("cmbScale");
        pc->setCurrentIndex(pc->findText(QLatin1String(pchItem)));
    }
    QString run(const QString& strConfig)
    {
        return plugin().execute(strConfig, m_pcRAZ);
    }
    static StepPluginLib& plugin()
    {
        return StepPluginLib::shared(QStringLiteral(DIALOG_TEST_PLUGIN_DIR), dut::s.pchPlugin);
    }
    QString pluginFile() const
    {
        return QStringLiteral(DIALOG_TEST_PLUGIN_DIR "/lib") + QLatin1String(dut::s.pchPlugin) +
               QStringLiteral(".so");
    }

    StepDataHub* m_pcRAZ = nullptr;
    DlgPromptRecorder m_cPrompts;
};

} // namespace roidlg

#endif
