#ifndef BACKMAPDIALOGTESTUTIL_H
#define BACKMAPDIALOGTESTUTIL_H

// A fresh store per test, pictures put into it, template files in a temporary
// folder, the dialog built on the store and driven through its widgets, and
// a digest of everything the store holds.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

#include "DlgPromptRecorder.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "StoreDigest.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace bmtest
{

typedef std::vector<unsigned char> Bytes;

// A picture with blobs and a little noise, so that correlation has
// something to find.
inline Bytes texture(int w, int h, unsigned nSeed)
{
    Bytes v(static_cast<size_t>(w) * h);
    unsigned r = nSeed * 2654435761u + 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            r = r * 1103515245u + 12345u;
            const int nBlob = ((x / 9 + y / 7 + static_cast<int>(nSeed)) % 3) * 70;
            v[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(nBlob + 30 + ((r >> 16) % 40));
        }
    return v;
}

inline Bytes crop(const Bytes& src, int w, int x0, int y0, int cw, int ch)
{
    Bytes v(static_cast<size_t>(cw) * ch);
    for (int y = 0; y < ch; ++y)
        std::memcpy(&v[static_cast<size_t>(y) * cw], &src[static_cast<size_t>(y0 + y) * w + x0],
                    static_cast<size_t>(cw));
    return v;
}

inline QImage indexed8(const Bytes& px, int w, int h)
{
    QImage c(w, h, QImage::Format_Indexed8);
    QVector<QRgb> v(256);
    for (int i = 0; i < 256; ++i)
        v[i] = qRgb(i, i, i);
    c.setColorTable(v);
    for (int y = 0; y < h; ++y)
        std::memcpy(c.scanLine(y), &px[static_cast<size_t>(y) * w], static_cast<size_t>(w));
    return c;
}

// The index bytes of an 8-bit picture, rows packed.
inline Bytes indexBytes(const QImage& c)
{
    Bytes v;
    for (int y = 0; y < c.height(); ++y)
        v.insert(v.end(), c.constScanLine(y), c.constScanLine(y) + c.width());
    return v;
}

inline StepPluginLib& backMapPlugin()
{
    return StepPluginLib::shared(QStringLiteral(BACKMAP_TEST_PLUGIN_DIR), "BackMap");
}

class DialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        m_pDlg.reset();
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    QString path(const QString& strName) const
    {
        return m_cDir.filePath(strName);
    }
    void putGray8(int nID, int w, int h, const Bytes& px, const QString& strName)
    {
        ParamGray8* p = m_pcRAZ->getParamGray8(nID);
        p->resize(w, h);
        if (!px.empty())
            std::memcpy(p->getGray8(), px.data(), px.size());
        p->setName(strName);
    }
    // A colour picture: blue, green, red drawn from three gray textures.
    void putDIB(int nID, int w, int h, unsigned nSeed, const QString& strName)
    {
        ParamDIB* p = m_pcRAZ->getParamDIB(nID);
        p->resize(w, h);
        const Bytes b = texture(w, h, nSeed), g = texture(w, h, nSeed + 1), r = texture(w, h, nSeed + 2);
        const int nStride = (w * 3 + 3) & ~3;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                unsigned char* q = p->getDIB() + y * nStride + 3 * x;
                const size_t i = static_cast<size_t>(y) * w + x;
                q[0] = b[i];
                q[1] = g[i];
                q[2] = r[i];
            }
        p->setName(strName);
    }
    Bytes gray8(int nID)
    {
        ParamGray8* p = m_pcRAZ->requestParamGray8Map()->value(nID, nullptr);
        if (p == nullptr || p->getGray8() == nullptr)
            return Bytes();
        return Bytes(p->getGray8(), p->getGray8() + static_cast<size_t>(p->getWidth()) * p->getHeight());
    }
    // An 8-bit indexed BMP template file.
    QString saveTemplate(const QString& strName, const Bytes& px, int w, int h)
    {
        const QString s = path(strName);
        EXPECT_TRUE(indexed8(px, w, h).save(s, "BMP")) << s.toStdString();
        return s;
    }

    void open(const QString& strConfig)
    {
        m_pDlg.reset();
        m_pDlg.reset(new DlgConfig(strConfig, m_pcRAZ, nullptr));
        m_pDlg->show();
        QApplication::processEvents();
    }
    template <class W = QLineEdit>
    W* w(const char* pchName)
    {
        W* p = m_pDlg->findChild<W*>(QLatin1String(pchName));
        EXPECT_NE(p, nullptr) << pchName;
        return p;
    }
    QString text(const char* pchName)
    {
        return w(pchName)->text();
    }
    void press(const char* pchName)
    {
        QTest::mouseClick(w<QAbstractButton>(pchName), Qt::LeftButton);
    }
    void choose(const char* pchCombo, int nIndex)
    {
        w<QComboBox>(pchCombo)->setCurrentIndex(nIndex);
    }
    // Selects the row of the store id in the table of a tab (0 RGB, 1 Gray8).
    void selectPicture(int nTab, int nID)
    {
        m_pDlg->findChild<QTabWidget*>("tabDataType")->setCurrentIndex(nTab);
        const QMap<int, int>& map = nTab == 0 ? m_pDlg->dibRowToID() : m_pDlg->gray8RowToID();
        QTableWidget* pc = w<QTableWidget>(nTab == 0 ? "tblRGB" : "tblGray8");
        pc->selectRow(map.key(nID, -1));
    }
    void useInput(int nTab, int nID)
    {
        selectPicture(nTab, nID);
        press("btnUseSrc");
    }
    // A drag of the mouse on a canvas, view pixels, left button held (not
    // from (0, 0): QTest presses there at the widget's centre).
    static void drag(QWidget* pcCanvas, QPoint cFrom, QPoint cTo)
    {
        QTest::mousePress(pcCanvas, Qt::LeftButton, Qt::NoModifier, cFrom);
        QMouseEvent cMove(QEvent::MouseMove, cTo, pcCanvas->mapToGlobal(cTo), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(pcCanvas, &cMove);
        QTest::mouseRelease(pcCanvas, Qt::LeftButton, Qt::NoModifier, cTo);
    }
    // The canvas as it paints itself (it takes the picture's size when it
    // first paints).
    static QImage grabbed(QWidget* pcCanvas)
    {
        pcCanvas->grab();
        return pcCanvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The gray values a canvas shows (its display copy's red bytes).
    static Bytes shown(Form* pcCanvas)
    {
        const QImage& c = pcCanvas->backImage();
        Bytes v;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                v.push_back(c.constScanLine(y)[3 * x]);
        return v;
    }

    QTemporaryDir m_cDir;
    StepDataHub* m_pcRAZ = nullptr;
    DlgPromptRecorder m_cPrompts;
    std::unique_ptr<DlgConfig> m_pDlg;
};

} // namespace bmtest

#endif
