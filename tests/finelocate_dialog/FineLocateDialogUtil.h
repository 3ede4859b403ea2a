#ifndef FINELOCATEDIALOGUTIL_H
#define FINELOCATEDIALOGUTIL_H

// A fresh store per test holding a picture in which a template lies turned,
// template and mask files in a temporary folder, the dialog built on the
// store and driven through its widgets, and a digest of the store.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <vector>

#include "DlgDriver.h"
#include "DlgPromptRecorder.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace fltest
{

typedef std::vector<unsigned char> Bytes;

// A smooth surface without repeats; the template is it on 0..78 (centre
// (39, 39)), the 101 x 101 picture holds it turned by 3.7 degrees with its
// centre at (52, 50).
constexpr int W = 101, H = 101, TW = 79;
constexpr double kX = 52, kY = 50, kAngle = 3.7;

inline double surface(double x, double y)
{
    const double v = 128 + 45 * std::sin(0.23 * x + 0.07 * y) + 35 * std::cos(0.19 * y - 0.11 * x) +
                     25 * std::sin(0.0021 * x * x + 0.0017 * y * y);
    return std::min(255.0, std::max(0.0, v));
}

inline Bytes templatePixels()
{
    Bytes t(static_cast<size_t>(TW) * TW);
    for (int y = 0; y < TW; ++y)
        for (int x = 0; x < TW; ++x)
            t[static_cast<size_t>(y) * TW + x] = static_cast<unsigned char>(std::lround(surface(x, y)));
    return t;
}

inline Bytes turnedPicture()
{
    const double a = kAngle * M_PI / 180.0;
    Bytes p(static_cast<size_t>(W) * H);
    for (int v = 0; v < H; ++v)
        for (int u = 0; u < W; ++u)
        {
            const double ox = u + 0.5 - kX, oy = v + 0.5 - kY;
            const double dx = ox * std::cos(a) + oy * std::sin(a);
            const double dy = -ox * std::sin(a) + oy * std::cos(a);
            p[static_cast<size_t>(v) * W + u] = static_cast<unsigned char>(std::lround(surface(39 + dx, 39 + dy)));
        }
    return p;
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

// Names, sizes and pixels of the pictures, names and numbers of the doubles,
// the ids of every other kind.
inline QByteArray storeDigest(StepDataHub* pcRAZ)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (auto it = pcRAZ->requestParamGray8Map()->constBegin(); it != pcRAZ->requestParamGray8Map()->constEnd(); ++it)
    {
        ParamGray8* p = it.value();
        h.addData(QByteArray::number(it.key()) + "g" + p->getName().toUtf8() + QByteArray::number(p->getWidth()) +
                  "x" + QByteArray::number(p->getHeight()));
        if (p->getGray8() != nullptr)
            h.addData(reinterpret_cast<const char*>(p->getGray8()), p->getWidth() * p->getHeight());
    }
    for (auto it = pcRAZ->requestParamDoublesMap()->constBegin(); it != pcRAZ->requestParamDoublesMap()->constEnd();
         ++it)
    {
        h.addData(QByteArray::number(it.key()) + "d" + it.value()->getName().toUtf8());
        for (int i = 0; i < it.value()->getDoubleNum(); ++i)
        {
            double d = 0;
            it.value()->getDouble(d, i);
            h.addData(QByteArray::number(d, 'g', 17) + ",");
        }
    }
    auto ids = [&h](const char* pchKind, QList<int> lst) {
        h.addData(pchKind);
        for (int n : lst)
            h.addData(QByteArray::number(n) + ",");
    };
    ids("dib", pcRAZ->requestParamDIBMap()->keys());
    ids("g16", pcRAZ->requestParamGray16Map()->keys());
    ids("pt", pcRAZ->requestParamPointsMap()->keys());
    ids("ln", pcRAZ->requestParamLinesMap()->keys());
    ids("py", pcRAZ->requestParamPolysMap()->keys());
    ids("ar", pcRAZ->requestParamAreasMap()->keys());
    ids("st", pcRAZ->requestParamStringsMap()->keys());
    ids("lo", pcRAZ->requestParamLongsMap()->keys());
    ids("bo", pcRAZ->requestParamBoolsMap()->keys());
    return h.result();
}

inline StepPluginLib& fineLocatePlugin()
{
    return StepPluginLib::shared(QStringLiteral(FINELOCATE_TEST_PLUGIN_DIR), "FineLocate");
}

class DialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_pcRAZ = StepDataHub::newInstance();
        putGray8(4, W, H, turnedPicture(), "scene");
        m_strTmpl = saveFile("t.bmp", indexed8(templatePixels(), TW, TW));
    }
    void TearDown() override
    {
        m_cDrv.close();
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    QString path(const QString& strName) const
    {
        return m_cDir.filePath(strName);
    }
    QString saveFile(const QString& strName, const QImage& cImage)
    {
        const QString s = path(strName);
        EXPECT_TRUE(cImage.save(s, "BMP")) << s.toStdString();
        return s;
    }
    void putGray8(int nID, int w, int h, const Bytes& px, const QString& strName)
    {
        ParamGray8* p = m_pcRAZ->getParamGray8(nID);
        p->resize(w, h);
        if (!px.empty())
            std::memcpy(p->getGray8(), px.data(), px.size());
        p->setName(strName);
    }
    std::vector<double> doubles(int nID) const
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

    DlgConfig* open(const QString& strConfig)
    {
        DlgConfig* p = m_cDrv.open(strConfig, m_pcRAZ);
        QApplication::processEvents();
        return p;
    }
    void useInput(int nID)
    {
        QTableWidget* pc = m_cDrv.w<QTableWidget>("tblGray8");
        pc->selectRow(m_cDrv.dialog()->gray8RowToID().key(nID, -1));
        m_cDrv.press("btnUseSrc");
    }
    // The template through "打开模板" (its file dialog answered).
    void openTemplate(const QString& strPath)
    {
        m_cPrompts.answerPath(strPath);
        m_cDrv.press("btnBrowser");
    }
    // Input, template and name as a user sets them.
    void fillIn()
    {
        useInput(4);
        openTemplate(m_strTmpl);
        m_cDrv.setText("edtOutputName", "pose");
        m_cPrompts.take();
    }
    void choose(const char* pchCombo, int nIndex)
    {
        m_cDrv.w<QComboBox>(pchCombo)->setCurrentIndex(nIndex);
    }
    // A drag of the mouse on a canvas, view pixels, left button held.
    static void drag(QWidget* pcCanvas, QPoint cFrom, QPoint cTo)
    {
        QTest::mousePress(pcCanvas, Qt::LeftButton, Qt::NoModifier, cFrom);
        QMouseEvent cMove(QEvent::MouseMove, cTo, pcCanvas->mapToGlobal(cTo), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(pcCanvas, &cMove);
        QTest::mouseRelease(pcCanvas, Qt::LeftButton, Qt::NoModifier, cTo);
    }
    // The canvas as it paints itself once.
    static QImage grabbed(QWidget* pcCanvas)
    {
        return pcCanvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir m_cDir;
    StepDataHub* m_pcRAZ = nullptr;
    QString m_strTmpl;
    DlgPromptRecorder m_cPrompts;
    DlgDriver<DlgConfig> m_cDrv;
};

} // namespace fltest

#endif
