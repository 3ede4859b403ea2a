#ifndef LABELOPSDIALOGUTIL_H
#define LABELOPSDIALOGUTIL_H

// The label operations dialog on a real store: opened with a config string,
// driven through its widgets by name, clicks on its canvas, prompts answered
// and recorded; label pictures; the plug-in's run loaded from the build.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTableWidget>

#include <vector>

#include "CanvasShot.h"
#include "../ConvertDlgTestUtil.h"
#include "DlgTestTools.h"
#include "StepPluginLib.h"
#include "StoreDigest.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace labeldlg
{
typedef std::vector<unsigned char> Bytes;

const char* const gszWarning = "警告";

inline StepPluginLib& plugin()
{
    return StepPluginLib::shared(QStringLiteral(LABELOPS_TEST_PLUGIN_DIR), "LabelOps");
}

// A label picture of w x h: background 0, a block of 1s, a block of 2s
// touching it, a hole of 0s in the 1s, and single pixels of 3 and 4.
inline Bytes labels(int w, int h)
{
    Bytes v(static_cast<size_t>(w) * h, 0);
    auto at = [&](int x, int y) -> unsigned char& { return v[static_cast<size_t>(y) * w + x]; };
    for (int y = 3; y < h - 3; ++y)
        for (int x = 3; x < w / 2; ++x)
            at(x, y) = 1;
    for (int y = 6; y < h - 6; ++y)
        for (int x = w / 2; x < w - 4; ++x)
            at(x, y) = 2;
    for (int y = 8; y < 10; ++y)
        for (int x = 6; x < 8; ++x)
            at(x, y) = 0;
    at(1, 1) = 3;
    at(w - 2, h - 2) = 4;
    return v;
}

// The label bytes the canvas holds now (what it was last shown).
inline Bytes shownLabels(Form* pcCanvas)
{
    const QSize c = pcCanvas->backImage().size();
    Bytes v;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            v.push_back(static_cast<unsigned char>(pcCanvas->labelAt(QPoint(x, y))));
    return v;
}

inline Bytes storeBytes(StepDataHub* pcRAZ, int nID)
{
    ParamGray8* p = pcRAZ->requestParamGray8Map()->value(nID, nullptr);
    if (p == nullptr || p->getGray8() == nullptr)
        return Bytes();
    return Bytes(p->getGray8(), p->getGray8() + static_cast<size_t>(p->getWidth()) * p->getHeight());
}

class LabelOpsDialog : public convertdlg::StoreDialogFixture<DlgConfig>
{
protected:
    void put(int nID, int w, int h, const Bytes& px, const QString& strName = QStringLiteral("labels"))
    {
        dlgtest::putGray8(m_pcRAZ, nID, w, h, px, strName);
    }
    // "选择图像" on the row of the store id.
    void useInput(int nID)
    {
        w<QTableWidget>("tblGray8")->selectRow(dialog()->gray8RowToID().key(nID, -1));
        press("btnUseSrc");
    }
    Form* canvas()
    {
        return dialog()->canvas();
    }
    void chooseOperation(int nIndex)
    {
        w<QComboBox>("cmbArithm")->setCurrentIndex(nIndex);
    }
};

} // namespace labeldlg

#endif
