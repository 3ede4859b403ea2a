#ifndef COLORTOOLSDIALOGUTIL_H
#define COLORTOOLSDIALOGUTIL_H

// The colour step's dialog on a real store: opened with a config string,
// driven through its widgets by name, clicks on its input canvas, prompts
// answered and recorded; colour pictures; the plug-in's run loaded from the
// build.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>

#include <cstring>
#include <vector>

#include "../ConvertDlgTestUtil.h"
#include "DlgTestTools.h"
#include "StepPluginLib.h"
#include "StoreDigest.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace colourdlg
{
typedef std::vector<unsigned char> Bytes;

inline StepPluginLib& plugin()
{
    return StepPluginLib::shared(QStringLiteral(COLORTOOLS_TEST_PLUGIN_DIR), "ColorTools");
}

inline int dibStride(int w)
{
    return (w * 3 + 3) & ~3;
}

// A colour picture of w x h under nID: a varied pattern (padding bytes 0),
// with a pure red pixel at (nRedX, nRedY) when it lies inside.
inline ParamDIB* putDIB(StepDataHub* pcRAZ, int nID, int w, int h, const QString& strName, int nRedX = -1,
                        int nRedY = -1)
{
    ParamDIB* pc = pcRAZ->getParamDIB(nID);
    pc->resize(w, h);
    pc->setName(strName);
    unsigned char* p = pc->getDIB();
    if (p == nullptr)
        return pc;
    std::memset(p, 0, static_cast<size_t>(dibStride(w)) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            p[y * dibStride(w) + x] = static_cast<unsigned char>((x * 7 + y * 13 + (x * y) % 11) & 0xFF);
    if (nRedX >= 0 && nRedX < w && nRedY >= 0 && nRedY < h)
    {
        unsigned char* q = p + nRedY * dibStride(w) + 3 * nRedX;
        q[0] = 0;   // blue
        q[1] = 0;   // green
        q[2] = 255; // red
    }
    return pc;
}

inline Bytes gray8Bytes(StepDataHub* pcRAZ, int nID)
{
    ParamGray8* p = pcRAZ->requestParamGray8Map()->value(nID, nullptr);
    if (p == nullptr || p->getGray8() == nullptr)
        return Bytes();
    return Bytes(p->getGray8(), p->getGray8() + static_cast<size_t>(p->getWidth()) * p->getHeight());
}

// The colour picture as shown (red, green, blue per pixel, rows packed).
inline Bytes dibShown(StepDataHub* pcRAZ, int nID)
{
    ParamDIB* p = pcRAZ->requestParamDIBMap()->value(nID, nullptr);
    Bytes v;
    if (p == nullptr || p->getDIB() == nullptr)
        return v;
    for (int y = 0; y < p->getHeight(); ++y)
        for (int x = 0; x < p->getWidth(); ++x)
            for (int k = 2; k >= 0; --k)
                v.push_back(p->getDIB()[y * dibStride(p->getWidth()) + 3 * x + k]);
    return v;
}

// What a canvas holds (RGB888, rows packed); a gray result has its value in
// all three bytes, and gray() takes the first.
inline Bytes canvasBytes(Form* pcCanvas)
{
    const QImage& c = pcCanvas->backImage();
    Bytes v;
    for (int y = 0; y < c.height(); ++y)
        v.insert(v.end(), c.constScanLine(y), c.constScanLine(y) + 3 * c.width());
    return v;
}
inline Bytes gray(const Bytes& vRGB)
{
    Bytes v;
    for (size_t i = 0; i < vRGB.size(); i += 3)
        v.push_back(vRGB[i]);
    return v;
}

class ColorToolsDialog : public convertdlg::StoreDialogFixture<DlgConfig>
{
protected:
    void putGray(int nID, const QString& strName, const QString& strDescribe = QString())
    {
        ParamGray8* p = m_pcRAZ->getParamGray8(nID);
        p->setName(strName);
        p->setDescribe(strDescribe);
    }
    void channel(int n, const QString& strName, const QString& strDescribe = QString())
    {
        const QByteArray baN = QByteArray::number(n);
        w<QCheckBox>(("chkCH" + baN).constData())->setChecked(true);
        setText(("edtName" + baN).constData(), strName);
        setText(("edtDescribe" + baN).constData(), strDescribe);
    }
    void tab(int nIndex)
    {
        w<QTabWidget>("tabWidget")->setCurrentIndex(nIndex);
    }
};

} // namespace colourdlg

#endif
