#ifndef MARKALIGNDIALOGTESTUTIL_H
#define MARKALIGNDIALOGTESTUTIL_H

// A real store per test with gray and colour pictures of marks, the dialog
// built on a config string and shown, mouse drags on its canvases, paint
// read back from grab(), a fingerprint of the whole store, and the plug-in's
// run loaded from the folder beside the program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QString>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <ostream>
#include <memory>
#include <vector>

#include "CanvasShot.h"
#include "DlgPromptRecorder.h"
#include "ModalWatch.h"
#include "StoreDigest.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "dlgconfig.h"
#include "viewform.h"

// Failures print texts as texts.
inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

namespace markdlg
{

inline int dibRow(int w)
{
    return (3 * w + 3) & ~3;
}

// A gray level per pixel, painted into a store picture of either kind.
typedef std::function<int(int x, int y)> Shade;

// Background nBack with filled squares (x, y, side, level).
struct Square
{
    int x, y, side, level;
};
inline Shade squares(int nBack, std::vector<Square> vSquares)
{
    return [=](int x, int y) {
        for (const Square& s : vSquares)
            if (x >= s.x && x < s.x + s.side && y >= s.y && y < s.y + s.side)
                return s.level;
        return nBack;
    };
}

inline ParamGray8* putGray8(StepDataHub* pcRAZ, int nID, int w, int h, const Shade& fnShade)
{
    ParamGray8* pc = pcRAZ->getParamGray8(nID);
    pc->resize(w, h);
    pc->setName(QStringLiteral("gray%1").arg(nID));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pc->getGray8()[y * w + x] = static_cast<unsigned char>(fnShade(x, y));
    return pc;
}

// Colour: the channels differ a little (blue, green, red) so a swap shows.
inline ParamDIB* putDIB(StepDataHub* pcRAZ, int nID, int w, int h, const Shade& fnShade)
{
    ParamDIB* pc = pcRAZ->getParamDIB(nID);
    pc->resize(w, h);
    pc->setName(QStringLiteral("colour%1").arg(nID));
    std::memset(pc->getDIB(), 0, static_cast<size_t>(dibRow(w)) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int v = fnShade(x, y);
            unsigned char* p = pc->getDIB() + y * dibRow(w) + 3 * x;
            p[0] = static_cast<unsigned char>(qMax(0, v - 6));
            p[1] = static_cast<unsigned char>(v);
            p[2] = static_cast<unsigned char>(qMin(255, v + 6));
        }
    return pc;
}

// Every id of every kind with the bytes, size and name of each picture.
inline QByteArray fingerprint(StepDataHub* pcRAZ)
{
    return storeDigest(pcRAZ);
}

// A fresh store and the prompt recorder for each test.
class DialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    // The dialog on a config string, shown.
    std::unique_ptr<DlgConfig> open(const QString& strConfig)
    {
        std::unique_ptr<DlgConfig> p(new DlgConfig(strConfig, m_pcRAZ, nullptr));
        p->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(p.get()));
        return p;
    }

    template <class T>
    static T* child(QWidget* pcDlg, const char* pchName)
    {
        T* p = pcDlg->findChild<T*>(QLatin1String(pchName));
        EXPECT_NE(p, nullptr) << pchName;
        return p;
    }
    static void click(QWidget* pcDlg, const char* pchButton)
    {
        QTest::mouseClick(child<QAbstractButton>(pcDlg, pchButton), Qt::LeftButton);
    }
    // OK; the dialog closes whatever the checks found.
    static QString pressOK(DlgConfig* pcDlg)
    {
        click(pcDlg, "btnOK");
        EXPECT_FALSE(pcDlg->isVisible());
        return pcDlg->getConfigString();
    }
    static void type(QWidget* pcDlg, const char* pchEdit, const QString& strText)
    {
        QLineEdit* pc = child<QLineEdit>(pcDlg, pchEdit);
        pc->selectAll();
        QTest::keyClick(pc, Qt::Key_Delete);
        QTest::keyClicks(pc, strText);
    }
    static void chooseItem(QWidget* pcDlg, const char* pchCombo, int nIndex)
    {
        child<QComboBox>(pcDlg, pchCombo)->setCurrentIndex(nIndex);
    }

    // The plug-in's run.
    static QString run(const QString& strConfig, StepDataHub* pcRAZ)
    {
        StepPluginLib& lib = StepPluginLib::shared(QStringLiteral(MARKALIGN_TEST_PLUGIN_DIR), "MarkAlign");
        EXPECT_TRUE(lib.isLoaded()) << lib.errorString().toStdString();
        return lib.execute(strConfig, pcRAZ);
    }

    StepDataHub* m_pcRAZ = nullptr;
    DlgPromptRecorder m_cPrompts;
};

// What the canvas paints (after a first paint has sized it to the picture).
inline QImage shot(QWidget* pcCanvas)
{
    return canvasShot(pcCanvas);
}

inline bool isRed(const QImage& c, int x, int y)
{
    return isOutlineRed(c, x, y);
}
inline bool isGreen(const QImage& c, int x, int y)
{
    return isOutlineGreen(c, x, y);
}

// A store picture as the canvases show it (RGB888: gray in all three
// channels, colour with red and blue exchanged back).
inline QImage shownAs(StepDataHub* pcRAZ, bool bColour, int nID)
{
    if (bColour)
    {
        ParamDIB* p = pcRAZ->requestParamDIBMap()->value(nID);
        QImage c(p->getWidth(), p->getHeight(), QImage::Format_RGB888);
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
            {
                const unsigned char* s = p->getDIB() + y * dibRow(c.width()) + 3 * x;
                uchar* d = c.scanLine(y) + 3 * x;
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        return c;
    }
    ParamGray8* p = pcRAZ->requestParamGray8Map()->value(nID);
    QImage c(p->getWidth(), p->getHeight(), QImage::Format_RGB888);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            std::memset(c.scanLine(y) + 3 * x, p->getGray8()[y * c.width() + x], 3);
    return c;
}

} // namespace markdlg

#endif
