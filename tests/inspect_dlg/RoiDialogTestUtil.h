#ifndef ROIDIALOGTESTUTIL_H
#define ROIDIALOGTESTUTIL_H

// The Gray8 ROI dialogs of the inspection steps on a real store: a fresh
// store per test with a scene of white squares on a dark ramp, an empty
// picture and a picture of another size; the dialog built on it, driven
// through its widgets by name, rectangles dragged on its input canvas and
// prompts answered and recorded.
//
// A program includes this after defining its DlgConfig (the plug-in's
// dialog header) and a struct DialogTraits (see RoiDialogCommonTests.h).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <ostream>
#include <vector>

#include "ConfigWindowRun.h"
#include "DlgDriver.h"
#include "DlgMouse.h"
#include "DlgPromptRecorder.h"
#include "DlgTestTools.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "StoreDigest.h"

inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

namespace roidlg
{

using dlgtest::Bytes;

const int W = 200, H = 150;
// Store ids of the fixture's pictures.
const int SCENE = 3, EMPTY = 5, SMALL = 7, MASK = 9;

// A dark ramp (gray 10..59 from left to right) with white squares: 10 x 10
// at (20, 20), 20 x 20 at (60, 40), 30 x 30 at (120, 80), 5 x 5 at (170, 20).
inline Bytes scene()
{
    Bytes px(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            px[static_cast<size_t>(y) * W + x] = static_cast<unsigned char>(10 + x / 4);
    const int aSquares[][3] = {{20, 20, 10}, {60, 40, 20}, {120, 80, 30}, {170, 20, 5}};
    for (const auto& s : aSquares)
        for (int y = s[1]; y < s[1] + s[2]; ++y)
            for (int x = s[0]; x < s[0] + s[2]; ++x)
                px[static_cast<size_t>(y) * W + x] = 230;
    return px;
}

// A mask of the scene's size: the left half set.
inline Bytes leftHalf()
{
    Bytes px(static_cast<size_t>(W) * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W / 2; ++x)
            px[static_cast<size_t>(y) * W + x] = 1;
    return px;
}

inline Bytes gray8Of(StepDataHub* pcRAZ, int nID)
{
    ParamGray8* p = pcRAZ->requestParamGray8Map()->value(nID, nullptr);
    if (p == nullptr || p->getGray8() == nullptr)
        return Bytes();
    return Bytes(p->getGray8(), p->getGray8() + static_cast<size_t>(p->getWidth()) * p->getHeight());
}

// The dialog of a built plug-in through its showConfigWindow, with the title
// given: fnLook looks at it, then "应  用" and "确  定" are pressed; what it
// returns. The same config string cancelled must return nothing.
inline QString okThroughPlugin(const QString& strLib, const QString& strConfig, StepDataHub* pcRAZ,
                               const char* pchTitle, const std::function<void(QDialog*)>& fnLook = nullptr)
{
    const QString strOut = runPluginDialog(strLib, strConfig, pcRAZ, [&](QDialog* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), QString(pchTitle));
        if (fnLook)
            fnLook(pDlg);
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnApply"), Qt::LeftButton);
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(runPluginDialog(strLib, strConfig, pcRAZ,
                              [](QDialog* pDlg) {
                                  QTest::mouseClick(pDlg->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
                              }),
              QString());
    return strOut;
}

template <class Dlg>
class RoiDialogFixture : public ::testing::Test, public DlgDriver<Dlg>
{
protected:
    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
        dlgtest::putGray8(m_pcRAZ, SCENE, W, H, scene(), QStringLiteral("scene"));
        m_pcRAZ->getParamGray8(EMPTY)->setName(QStringLiteral("empty"));
        dlgtest::putGray8(m_pcRAZ, SMALL, 60, 40, Bytes(60 * 40, 128), QStringLiteral("small"));
        dlgtest::putGray8(m_pcRAZ, MASK, W, H, leftHalf(), QStringLiteral("mask"));
    }
    void TearDown() override
    {
        DlgDriver<Dlg>::close();
        m_pDlg = nullptr;
        StepDataHub::deleteInstance(m_pcRAZ);
    }

public:
    Dlg* open(const QString& strConfig)
    {
        m_pDlg = DlgDriver<Dlg>::open(strConfig, m_pcRAZ);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_pDlg));
        return m_pDlg;
    }
    // The row of a store id selected in the Gray8 table (-1: none).
    void selectRow(int nID)
    {
        QTableWidget* pc = this->template w<QTableWidget>("tblGray8");
        pc->clearSelection();
        if (nID >= 0)
            pc->selectRow(m_pDlg->gray8RowToID().key(nID, -1));
    }
    // "选择" / "选择图像" on the row of a store id.
    void useInput(int nID)
    {
        selectRow(nID);
        this->press("btnUseSrc");
    }
    // Replaces a field's text by typing it.
    void type(const char* pchName, const QString& strText)
    {
        QLineEdit* pc = this->template w<QLineEdit>(pchName);
        pc->clear();
        QTest::keyClicks(pc, strText);
    }
    // A rectangle dragged on the input canvas (view pixels) and "加入".
    void addROI(QPoint cFrom, QPoint cTo)
    {
        drag(m_pDlg->srcCanvas(), cFrom, cTo);
        this->press("btnAddROI");
    }
    void zoom(const char* pchItem)
    {
        QComboBox* pc = this->template w<QComboBox>("cmbScale");
        pc->setCurrentIndex(pc->findText(QLatin1String(pchItem)));
    }
    QStringList roiRows()
    {
        QStringList lst;
        QTableWidget* pc = this->template w<QTableWidget>("tblROI");
        for (int i = 0; i < pc->rowCount(); ++i)
            lst << (pc->item(i, 0) != nullptr ? pc->item(i, 0)->text() : QString());
        return lst;
    }

    StepDataHub* m_pcRAZ = nullptr;
    Dlg* m_pDlg = nullptr;
    DlgPromptRecorder m_cPrompts;
};

} // namespace roidlg

#endif
