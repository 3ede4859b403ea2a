#ifndef ROISTEPDIALOGFIXTURE_H
#define ROISTEPDIALOGFIXTURE_H

// The image steps' dialogs with a region list on a real store: a fresh store
// per test, textured Gray8 and colour pictures put into it, the dialog built
// on it and driven through its widgets, regions dragged on its input canvas,
// prompts answered and recorded, the step's run loaded from the folder beside
// the program (CONVERT_DLG_PLUGIN_DIR), and pictures as the canvases show
// them.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QImage>
#include <QString>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>
#include <ostream>
#include <vector>

#include "ConfigWindowRun.h"
#include "DlgDriver.h"
#include "DlgMouse.h"
#include "DlgPromptRecorder.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "StoreDigest.h"

inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

namespace roidlg
{

typedef std::vector<unsigned char> Bytes;

// Blobs and noise: every operation of the steps changes something.
inline Bytes texture(int w, int h, unsigned nSeed)
{
    Bytes v(static_cast<size_t>(w) * h);
    unsigned r = nSeed * 2654435761u + 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            r = r * 1103515245u + 12345u;
            const int nBlob = ((x / 7 + y / 5 + static_cast<int>(nSeed)) % 3) * 60;
            v[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(nBlob + 20 + ((r >> 16) % 70));
        }
    return v;
}

// A canvas's display picture (RGB888) as store bytes: Gray8 packed (the red
// byte), or colour in DIB rows (blue, green, red, rows padded to 4 bytes).
inline Bytes shownBytes(const QImage& c, bool bColour)
{
    Bytes v;
    if (c.isNull())
        return v;
    const int nStride = (c.width() * 3 + 3) & ~3;
    v.assign(static_cast<size_t>(bColour ? nStride : c.width()) * c.height(), 0);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
        {
            const uchar* p = c.constScanLine(y) + 3 * x;
            if (bColour)
                for (int k = 0; k < 3; ++k)
                    v[static_cast<size_t>(y) * nStride + 3 * x + k] = p[2 - k];
            else
                v[static_cast<size_t>(y) * c.width() + x] = p[0];
        }
    return v;
}

template <class Dlg>
class RoiDialogFixture : public ::testing::Test, public DlgDriver<Dlg>
{
public:
    using DlgDriver<Dlg>::press;
    using DlgDriver<Dlg>::dialog;

    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        DlgDriver<Dlg>::close();
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    Dlg* open(const QString& strConfig)
    {
        Dlg* p = DlgDriver<Dlg>::open(strConfig, m_pcRAZ);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(p));
        return p;
    }
    void putGray(int nID, int w, int h, unsigned nSeed, const QString& strName = QString())
    {
        ParamGray8* p = m_pcRAZ->getParamGray8(nID);
        p->resize(w, h);
        if (w > 0 && h > 0)
        {
            const Bytes v = texture(w, h, nSeed);
            std::memcpy(p->getGray8(), v.data(), v.size());
        }
        p->setName(strName.isEmpty() ? QString("gray%1").arg(nID) : strName);
    }
    // Gray8 bytes of w x h, values given.
    void putGrayBytes(int nID, int w, int h, const Bytes& v)
    {
        ParamGray8* p = m_pcRAZ->getParamGray8(nID);
        p->resize(w, h);
        std::memcpy(p->getGray8(), v.data(), v.size());
        p->setName(QString("gray%1").arg(nID));
    }
    // Colour: blue, green and red from three textures.
    void putColour(int nID, int w, int h, unsigned nSeed)
    {
        ParamDIB* p = m_pcRAZ->getParamDIB(nID);
        p->resize(w, h);
        const int nStride = (w * 3 + 3) & ~3;
        for (int k = 0; k < 3; ++k)
        {
            const Bytes v = texture(w, h, nSeed + k);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    p->getDIB()[y * nStride + 3 * x + k] = v[static_cast<size_t>(y) * w + x];
        }
        p->setName(QString("colour%1").arg(nID));
    }
    // The store picture's bytes (Gray8 packed, or DIB rows with the pad bytes
    // at the row ends as 0: they are no part of the picture).
    Bytes stored(int nID, bool bColour) const
    {
        if (bColour)
        {
            ParamDIB* p = m_pcRAZ->requestParamDIBMap()->value(nID, nullptr);
            if (p == nullptr || p->getDIB() == nullptr)
                return Bytes();
            const int nStride = (p->getWidth() * 3 + 3) & ~3;
            Bytes v(p->getDIB(), p->getDIB() + static_cast<size_t>(nStride) * p->getHeight());
            for (int y = 0; y < p->getHeight(); ++y)
                std::fill(v.begin() + y * nStride + p->getWidth() * 3, v.begin() + (y + 1) * nStride, 0);
            return v;
        }
        ParamGray8* p = m_pcRAZ->requestParamGray8Map()->value(nID, nullptr);
        if (p == nullptr || p->getGray8() == nullptr)
            return Bytes();
        return Bytes(p->getGray8(), p->getGray8() + static_cast<size_t>(p->getWidth()) * p->getHeight());
    }

    // A rectangle dragged on the canvas (view pixels) and "加入".
    void addROI(QWidget* pcCanvas, QPoint cFrom, QPoint cTo)
    {
        drag(pcCanvas, cFrom, cTo);
        press("btnAddROI");
    }
    void zoom(int nItem)
    {
        this->template w<QComboBox>("cmbScale")->setCurrentIndex(nItem);
    }
    // The items of a combo box.
    QStringList items(const char* pchCombo)
    {
        QStringList lst;
        QComboBox* pc = this->template w<QComboBox>(pchCombo);
        for (int i = 0; pc != nullptr && i < pc->count(); ++i)
            lst << pc->itemText(i);
        return lst;
    }
    // The visible ones among the named widgets, joined by ",".
    QString visibleOf(std::initializer_list<const char*> lstNames)
    {
        QStringList lst;
        for (const char* pch : lstNames)
            if (this->template w<QWidget>(pch)->isVisible())
                lst << pch;
        return lst.join(',');
    }
    // The dialog's title, size, minimum size and tab titles.
    void expectWindow(const QString& strTitle, QSize cSize, const QStringList& lstTabs)
    {
        EXPECT_EQ(dialog()->windowTitle(), strTitle);
        EXPECT_EQ(dialog()->size(), cSize);
        EXPECT_EQ(dialog()->minimumSize(), cSize);
        QTabWidget* pcTabs = this->template w<QTabWidget>("tabDataType");
        QStringList lst;
        for (int i = 0; pcTabs != nullptr && i < pcTabs->count(); ++i)
            lst << pcTabs->tabText(i);
        EXPECT_EQ(lst, lstTabs);
    }

    // The plug-in's configuration window through its showConfigWindow, as the
    // designer opens it: titled and kept on top, fnLook sees it, Apply fills
    // the result canvas at the picture's size, OK returns the config string
    // it came with and leaves the store as it was; Cancel returns nothing.
    void expectConfigWindow(const char* pchPlugin, const QString& strConfig, const QString& strTitle,
                            QSize cPicture, const std::function<void(QDialog*)>& fnLook)
    {
        const QString strPlugin =
            QStringLiteral(CONVERT_DLG_PLUGIN_DIR "/lib") + QLatin1String(pchPlugin) + QStringLiteral(".so");
        const QByteArray baStore = storeDigest(m_pcRAZ);
        bool bDriven = false;
        const QString strOut = runPluginDialog(strPlugin, strConfig, m_pcRAZ, [&](QDialog* pDlg) {
            bDriven = true;
            EXPECT_EQ(pDlg->windowTitle(), strTitle);
            EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowStaysOnTopHint);
            fnLook(pDlg);
            QTest::mouseClick(pDlg->findChild<QPushButton*>("btnApply"), Qt::LeftButton);
            QScrollArea* pcArea = pDlg->findChild<QWidget*>("wgDstView")->findChild<QScrollArea*>();
            EXPECT_NE(pcArea, nullptr);
            if (pcArea != nullptr && pcArea->widget() != nullptr)
            {
                pcArea->widget()->grab();
                EXPECT_EQ(pcArea->widget()->size(), cPicture);
            }
            QTest::mouseClick(pDlg->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        });
        EXPECT_TRUE(bDriven);
        EXPECT_EQ(strOut, strConfig);
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);

        const QString strCancelled = runPluginDialog(strPlugin, strConfig, m_pcRAZ, [](QDialog* pDlg) {
            QTest::mouseClick(pDlg->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        });
        EXPECT_EQ(strCancelled, QString());
    }

    // A config string read by a new dialog (fnLook sees it), the zoom changed
    // twice, and what OK writes; no box is asked and the store stays as it was.
    QString okAfterZoom(const QString& strIn, const std::function<void()>& fnLook)
    {
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(strIn);
        if (fnLook)
            fnLook();
        zoom(5);
        zoom(2);
        const QString strOut = ok();
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        return strOut;
    }

    // The run of strOut does to the pictures (id, colour) what the run of
    // strIn did, with the same result text; fnPut puts the pictures anew
    // before each run and after.
    void expectSameRun(const char* pchPlugin, const QString& strIn, const QString& strOut,
                       const std::function<void()>& fnPut, std::initializer_list<std::pair<int, bool>> lstPictures)
    {
        fnPut();
        const QString strRunIn = run(pchPlugin, strIn);
        std::vector<Bytes> vIn;
        for (const auto& p : lstPictures)
            vIn.push_back(stored(p.first, p.second));
        fnPut();
        EXPECT_EQ(run(pchPlugin, strOut), strRunIn);
        size_t i = 0;
        for (const auto& p : lstPictures)
            EXPECT_TRUE(stored(p.first, p.second) == vIn[i++]) << "picture " << p.first;
        fnPut();
    }

    // OK, which always closes; the config string it leaves.
    QString ok()
    {
        press("btnOK");
        EXPECT_FALSE(dialog()->isVisible());
        return dialog()->getConfigString();
    }
    // The step's run from the built plug-in.
    QString run(const char* pchPlugin, const QString& strConfig)
    {
        StepPluginLib& cLib = StepPluginLib::shared(QStringLiteral(CONVERT_DLG_PLUGIN_DIR), pchPlugin);
        EXPECT_TRUE(cLib.isLoaded()) << cLib.errorString().toStdString();
        return cLib.isLoaded() ? cLib.execute(strConfig, m_pcRAZ) : QStringLiteral("not loaded");
    }

    DlgPromptRecorder m_cPrompts;
    StepDataHub* m_pcRAZ = nullptr;
};

} // namespace roidlg

#endif
