#ifndef BINARYALIGNDIALOGTESTUTIL_H
#define BINARYALIGNDIALOGTESTUTIL_H

// A real store per test holding pictures of an L-shaped object, template
// files in a temporary folder, the dialog built on a config string and shown,
// drags on its canvases, paint read back from grab(), a hash of the whole
// store, modal windows handled from a timer, and the plug-in's run loaded
// from the folder beside the program.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

#include "CanvasShot.h"
#include "DlgPromptRecorder.h"
#include "ModalWatch.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "dlgconfig.h"
#include "stepkit.h"
#include "viewform.h"

inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

namespace bindlg
{

// The colour of a pixel of a test picture as blue, green, red.
struct Bgr
{
    int b, g, r;
};
typedef std::function<Bgr(int x, int y)> Paint;

// Gray pictures take the green value.
inline ParamGray8* storeGray8(StepDataHub* pcRAZ, int nID, int w, int h, const Paint& fn)
{
    ParamGray8* pc = pcRAZ->getParamGray8(nID);
    pc->resize(w, h);
    pc->setName(QStringLiteral("g%1").arg(nID));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pc->getGray8()[size_t(y) * w + x] = static_cast<unsigned char>(fn(x, y).g);
    return pc;
}

inline ParamDIB* storeDIB(StepDataHub* pcRAZ, int nID, int w, int h, const Paint& fn)
{
    ParamDIB* pc = pcRAZ->getParamDIB(nID);
    pc->resize(w, h);
    pc->setName(QStringLiteral("c%1").arg(nID));
    const qint64 nStride = StepKit::dibStride(w);
    std::memset(pc->getDIB(), 0, size_t(nStride * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const Bgr c = fn(x, y);
            unsigned char* p = pc->getDIB() + nStride * y + 3 * x;
            p[0] = static_cast<unsigned char>(c.b);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.r);
        }
    return pc;
}

// The L shape (object where true) in a 28 x 38 box.
inline bool inL(int x, int y)
{
    return (x >= 3 && x < 13 && y >= 3 && y < 35) || (x >= 3 && x < 25 && y >= 27 && y < 35);
}

// A picture with the L's box at (x0, y0): bright (with a little colour) on dark.
inline Paint shapeAt(int x0, int y0)
{
    return [=](int x, int y) {
        const bool b = x - x0 >= 0 && y - y0 >= 0 && x - x0 < 28 && y - y0 < 38 && inL(x - x0, y - y0);
        return b ? Bgr{200, 215, 230} : Bgr{30, 40, 50};
    };
}

// A two-valued template file (8-bit indexed, palette black, white).
inline QString saveTemplate(const QTemporaryDir& cDir, const QString& strName, int w, int h,
                            const std::function<bool(int, int)>& fnObject)
{
    QImage c(w, h, QImage::Format_Indexed8);
    c.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.scanLine(y)[x] = fnObject(x, y) ? 1 : 0;
    const QString strPath = cDir.filePath(strName);
    EXPECT_TRUE(c.save(strPath, "BMP"));
    return strPath;
}
inline QString saveLTemplate(const QTemporaryDir& cDir)
{
    return saveTemplate(cDir, QStringLiteral("l.bmp"), 28, 38, inL);
}

// Every value of the store: ids of every kind, and size, name and bytes of
// every picture.
inline QByteArray storeHash(StepDataHub* pcRAZ)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (auto it = pcRAZ->requestParamDIBMap()->begin(); it != pcRAZ->requestParamDIBMap()->end(); ++it)
    {
        ParamDIB* p = it.value();
        h.addData(QString::asprintf("dib %d %dx%d ", it.key(), p->getWidth(), p->getHeight()).toUtf8() +
                  p->getName().toUtf8());
        if (p->getDIB() != nullptr)
            h.addData(reinterpret_cast<const char*>(p->getDIB()), int(StepKit::dibStride(p->getWidth()) * p->getHeight()));
    }
    for (auto it = pcRAZ->requestParamGray8Map()->begin(); it != pcRAZ->requestParamGray8Map()->end(); ++it)
    {
        ParamGray8* p = it.value();
        h.addData(QString::asprintf("gray %d %dx%d ", it.key(), p->getWidth(), p->getHeight()).toUtf8() +
                  p->getName().toUtf8());
        if (p->getGray8() != nullptr)
            h.addData(reinterpret_cast<const char*>(p->getGray8()), p->getWidth() * p->getHeight());
    }
    const QList<int> alstOthers[] = {
        pcRAZ->requestParamGray16Map()->keys(), pcRAZ->requestParamPointsMap()->keys(),
        pcRAZ->requestParamLinesMap()->keys(),  pcRAZ->requestParamPolysMap()->keys(),
        pcRAZ->requestParamAreasMap()->keys(),  pcRAZ->requestParamStringsMap()->keys(),
        pcRAZ->requestParamLongsMap()->keys(),  pcRAZ->requestParamDoublesMap()->keys(),
        pcRAZ->requestParamBoolsMap()->keys()};
    for (const QList<int>& lst : alstOthers)
    {
        h.addData("|");
        for (int n : lst)
            h.addData(QByteArray::number(n) + " ");
    }
    return h.result();
}

// A store picture as the canvases show it: RGB888 (red first), gray in all
// three bytes.
inline QImage asShown(StepDataHub* pcRAZ, bool bColour, int nID)
{
    if (bColour)
    {
        ParamDIB* p = pcRAZ->requestParamDIBMap()->value(nID);
        QImage c(p->getWidth(), p->getHeight(), QImage::Format_RGB888);
        for (int y = 0; y < c.height(); ++y)
        {
            const unsigned char* s = p->getDIB() + StepKit::dibStride(c.width()) * y;
            for (int x = 0; x < c.width(); ++x)
            {
                c.scanLine(y)[3 * x] = s[3 * x + 2];
                c.scanLine(y)[3 * x + 1] = s[3 * x + 1];
                c.scanLine(y)[3 * x + 2] = s[3 * x];
            }
        }
        return c;
    }
    ParamGray8* p = pcRAZ->requestParamGray8Map()->value(nID);
    QImage c(p->getWidth(), p->getHeight(), QImage::Format_RGB888);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            std::memset(c.scanLine(y) + 3 * x, p->getGray8()[size_t(y) * c.width() + x], 3);
    return c;
}

inline bool pureRed(const QImage& c, int x, int y)
{
    return c.pixel(x, y) == qRgb(255, 0, 0);
}

class BinDialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
        ASSERT_TRUE(m_cDir.isValid());
    }
    void TearDown() override
    {
        StepDataHub::deleteInstance(m_pcRAZ);
    }
    void freshStore()
    {
        StepDataHub::deleteInstance(m_pcRAZ);
        m_pcRAZ = StepDataHub::newInstance();
    }

    std::unique_ptr<DlgConfig> open(const QString& strConfig)
    {
        std::unique_ptr<DlgConfig> p(new DlgConfig(strConfig, m_pcRAZ, nullptr));
        p->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(p.get()));
        return p;
    }

    template <class T = QLineEdit>
    static T* at(QWidget* pcDlg, const char* pchName)
    {
        T* p = pcDlg->findChild<T*>(QLatin1String(pchName));
        EXPECT_NE(p, nullptr) << pchName;
        return p;
    }
    static void press(QWidget* pcDlg, const char* pchButton)
    {
        QTest::mouseClick(at<QAbstractButton>(pcDlg, pchButton), Qt::LeftButton);
    }
    static void typeInto(QWidget* pcDlg, const char* pchEdit, const QString& strText)
    {
        QLineEdit* pc = at(pcDlg, pchEdit);
        pc->selectAll();
        QTest::keyClick(pc, Qt::Key_Delete);
        QTest::keyClicks(pc, strText);
    }
    // OK: the config string when it closed, "" (and still open) when refused.
    static QString pressOK(DlgConfig* pcDlg)
    {
        press(pcDlg, "btnOK");
        if (pcDlg->isVisible())
        {
            EXPECT_EQ(pcDlg->getConfigString(), QString());
            return QString();
        }
        return pcDlg->getConfigString();
    }

    static QString run(const QString& strConfig, StepDataHub* pcRAZ)
    {
        StepPluginLib& lib = StepPluginLib::shared(QStringLiteral(BINARYALIGN_TEST_PLUGIN_DIR), "BinaryAlign");
        EXPECT_TRUE(lib.isLoaded()) << lib.errorString().toStdString();
        return lib.execute(strConfig, pcRAZ);
    }

    StepDataHub* m_pcRAZ = nullptr;
    QTemporaryDir m_cDir;
    DlgPromptRecorder m_cPrompts;
};

} // namespace bindlg

#endif
