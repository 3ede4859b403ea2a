// The transform dialog offscreen on a real store: the form, the config string
// round trip, the trial transform against what the step's run writes for the
// config string OK returns, the store left as it was, and the plug-in's
// configuration window. Prompts are answered by the recorder.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument> // Qt::mightBeRichText, used by DlgTextFit.h
#include <QTimer>

#include "DlgDriver.h"
#include "DlgPromptRecorder.h"
#include "DlgTextFit.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace
{

typedef std::vector<unsigned char> Bytes;

StepPluginLib& imageWarp()
{
    return StepPluginLib::shared(QStringLiteral(IMAGEWARP_TEST_PLUGIN_DIR), "ImageWarp");
}

int dibStride(int w)
{
    return (3 * w + 3) & ~3;
}

// Smooth but uneven pixels (so that blends and mirrors show), pad bytes too.
Bytes picture(size_t nBytes, unsigned int nSeed)
{
    std::mt19937 cRng(nSeed);
    Bytes v(nBytes);
    int nLevel = 128;
    for (auto& b : v)
    {
        nLevel = qBound(0, nLevel + static_cast<int>(cRng() % 41) - 20, 255);
        b = static_cast<unsigned char>(nLevel);
    }
    return v;
}

template <class Map>
void writeValues(QDataStream& s, const Map* pcMap, bool bGray)
{
    s << pcMap->size();
    for (auto it = pcMap->cbegin(); it != pcMap->cend(); ++it)
    {
        auto* pc = it.value();
        const int w = pc->getWidth();
        const int h = pc->getHeight();
        s << it.key() << pc->getID() << w << h << pc->getName() << pc->getDescribe();
        const unsigned char* p = nullptr;
        if constexpr (std::is_same<decltype(pc), ParamGray8*>::value)
            p = pc->getGray8();
        else
            p = pc->getDIB();
        if (p != nullptr)
            s.writeRawData(reinterpret_cast<const char*>(p), (bGray ? w : dibStride(w)) * h);
    }
}

// Everything of the store's picture values (ids, sizes, names, pixels) and
// how many values of every other kind it holds.
QByteArray storeState(StepDataHub* pcRAZ)
{
    QByteArray a;
    QDataStream s(&a, QIODevice::WriteOnly);
    writeValues(s, pcRAZ->requestParamDIBMap(), false);
    writeValues(s, pcRAZ->requestParamGray8Map(), true);
    s << pcRAZ->requestParamGray16Map()->size() << pcRAZ->requestParamPointsMap()->size()
      << pcRAZ->requestParamLinesMap()->size() << pcRAZ->requestParamPolysMap()->size()
      << pcRAZ->requestParamAreasMap()->size() << pcRAZ->requestParamStringsMap()->size()
      << pcRAZ->requestParamLongsMap()->size() << pcRAZ->requestParamDoublesMap()->size()
      << pcRAZ->requestParamBoolsMap()->size();
    return a;
}

// The canvas as it shows: its first paint sizes it to the zoomed picture.
QImage shown(QWidget* pcCanvas)
{
    pcCanvas->grab();
    return pcCanvas->grab().toImage();
}

QString config(int nType, int nID, int nCuda, const QString& strTransform)
{
    return QString("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID><UseCUDA>%3</UseCUDA>"
                   "<Transform>%4</Transform>")
        .arg(nType)
        .arg(nID)
        .arg(nCuda)
        .arg(strTransform);
}

class WarpDialogTest : public StepStoreFixture
{
protected:
    StepPluginLib& stepPlugin() override
    {
        return imageWarp();
    }
    void TearDown() override
    {
        m_pDlg.reset();
        StepStoreFixture::TearDown();
    }
    // A colour picture under nID (DIB bytes), named.
    Bytes putColour(int nID, int w, int h, const QString& strName, unsigned int nSeed = 1)
    {
        ParamDIB* pc = m_pcRAZ->getParamDIB(nID);
        pc->resize(w, h);
        const Bytes v = picture(static_cast<size_t>(dibStride(w)) * h, nSeed);
        std::memcpy(pc->getDIB(), v.data(), v.size());
        pc->setName(strName);
        return v;
    }
    Bytes putGray(int nID, int w, int h, const QString& strName, unsigned int nSeed = 2)
    {
        const Bytes v = picture(static_cast<size_t>(w) * h, nSeed);
        putGray8(nID, w, h, v);
        m_pcRAZ->getParamGray8(nID)->setName(strName);
        return v;
    }
    void open(const QString& strConfig)
    {
        m_pDlg.reset();
        m_pDlg.reset(new DlgConfig(strConfig, m_pcRAZ, nullptr));
        m_cDrive.setRoot(m_pDlg.get());
        m_pDlg->show();
    }
    template <class W = QLineEdit>
    W* w(const char* pchName)
    {
        return m_cDrive.find<W>(pchName);
    }
    // OK; the dialog closes whatever the checks found.
    QString pressOK()
    {
        m_cDrive.click("btnOK");
        EXPECT_EQ(m_pDlg->result(), int(QDialog::Accepted));
        EXPECT_FALSE(m_pDlg->isVisible());
        return m_pDlg->getConfigString();
    }
    // The result canvas shows the stored picture (colour as red, green, blue).
    void expectResultCanvasShows(int nType, int nID)
    {
        const QImage& c = m_pDlg->dstCanvas()->backImage();
        int w = 0;
        int h = 0;
        const unsigned char* p = nullptr;
        if (nType == 0)
        {
            ParamDIB* pc = m_pcRAZ->requestParamDIBMap()->value(nID);
            w = pc->getWidth();
            h = pc->getHeight();
            p = pc->getDIB();
        }
        else
        {
            ParamGray8* pc = m_pcRAZ->requestParamGray8Map()->value(nID);
            w = pc->getWidth();
            h = pc->getHeight();
            p = pc->getGray8();
        }
        ASSERT_EQ(c.size(), QSize(w, h));
        ASSERT_EQ(c.format(), QImage::Format_RGB888);
        int nWrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const uchar* q = c.constScanLine(y) + 3 * x;
                const uchar* s = nType == 0 ? p + y * dibStride(w) + 3 * x : p + y * w + x;
                const bool bSame = nType == 0 ? q[0] == s[2] && q[1] == s[1] && q[2] == s[0]
                                              : q[0] == s[0] && q[1] == s[0] && q[2] == s[0];
                if (!bSame && nWrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(nWrong, 0);
    }

    DlgPromptRecorder m_cPrompts;
    DlgWidgets m_cDrive;
    std::unique_ptr<DlgConfig> m_pDlg;
};

} // namespace

TEST_F(WarpDialogTest, FormShowsItsControlsWholeAndCanvasesOnlyPictures)
{
    ASSERT_TRUE(DlgTextFit::haveFont());
    putColour(3, 40, 30, "cam");
    open(QString());
    EXPECT_EQ(m_pDlg->windowTitle(), QString("图像变换"));
    EXPECT_EQ(m_pDlg->size(), QSize(1000, 600));
    EXPECT_EQ(m_pDlg->minimumSize(), QSize(1000, 600));
    EXPECT_EQ(w<QTabWidget>("tabDataType")->maximumSize(), QSize(280, 260));
    EXPECT_EQ(w<QTabWidget>("tabDataType")->currentIndex(), 0);
    EXPECT_EQ(w<QTabWidget>("tabDataType")->tabText(0), QString("RGB"));
    EXPECT_EQ(w<QTableWidget>("tblRGB")->rowCount(), 1);
    EXPECT_EQ(w<QPushButton>("btnTranform")->text(), QString("变  换"));
    EXPECT_EQ(w<QCheckBox>("chkUseCuda")->text(), QString("使用CUDA加速  CUDA核心数:"));
    EXPECT_FALSE(w<QCheckBox>("chkUseCuda")->isChecked());
    EXPECT_EQ(w<QLabel>("label_8")->font().pointSize(), 12);
    EXPECT_EQ(w<QLabel>("label_10")->font().pointSize(), 12);
    EXPECT_EQ(w<QLabel>("label_8")->text(), QString("%"));
    const struct
    {
        const char* pchName;
        const char* pchText;
    } aFields[] = {{"edtAngle", "0"},     {"edtOffX", "0"},      {"edtOffY", "0"},
                   {"edtScaleH", "100"},  {"edtScaleV", "100"},  {"edtSrcPic", ""}};
    for (const auto& f : aFields)
        EXPECT_EQ(m_cDrive.textOf(f.pchName), QString::fromUtf8(f.pchText)) << f.pchName;
    EXPECT_FALSE(w<QCheckBox>("chkFlipH")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("chkFlipV")->isChecked());

    // Both canvases sit in scroll areas of their holders and only show pictures.
    const struct
    {
        Form* pcCanvas;
        const char* pchHolder;
    } aCanvases[] = {{m_pDlg->srcCanvas(), "wgSrcView"}, {m_pDlg->dstCanvas(), "wgDstView"}};
    for (const auto& c : aCanvases)
    {
        ASSERT_NE(c.pcCanvas, nullptr);
        QScrollArea* pcArea = qobject_cast<QScrollArea*>(c.pcCanvas->parentWidget()->parentWidget());
        ASSERT_NE(pcArea, nullptr) << c.pchHolder;
        EXPECT_EQ(pcArea->parentWidget(), w<QWidget>(c.pchHolder));
        EXPECT_TRUE(c.pcCanvas->drawingDisabled());
        EXPECT_EQ(c.pcCanvas->getRectNum(), 0);
    }

    // A drag over the input canvas draws nothing on it.
    w<QTableWidget>("tblRGB")->selectRow(0);
    m_cDrive.click("btnUseSrc");
    EXPECT_EQ(m_cDrive.textOf("edtSrcPic"), QString("RGB:cam"));
    Form* pcSrc = m_pDlg->srcCanvas();
    const QImage cBefore = shown(pcSrc);
    QTest::mousePress(pcSrc, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QMouseEvent cMove(QEvent::MouseMove, QPointF(30, 20), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pcSrc, &cMove);
    QTest::mouseRelease(pcSrc, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    EXPECT_EQ(shown(pcSrc), cBefore);
    EXPECT_EQ(cBefore.size(), QSize(40, 30));
    EXPECT_EQ(m_cPrompts.take(), QStringList());

    EXPECT_EQ(DlgTextFit::cutTexts(m_pDlg.get()), QStringList());
}

// Opened on a config string over a store holding its picture, OK writes the
// items back in the step's format; nothing is added to the store.
TEST_F(WarpDialogTest, ConfigStringRoundTrip)
{
    putColour(3, 40, 30, "cam");
    putGray(5, 30, 20, "gray");
    const struct
    {
        const char* pchCase;
        int nType;
        int nID;
        int nCuda;
        const char* pchTransform;
        const char* apchFields[5]; // edtOffX, edtOffY, edtAngle, edtScaleH, edtScaleV
        bool bFlipH;
        bool bFlipV;
        const char* pchWritten;
    } aCases[] = {
        {"all items", 0, 3, 0, "5,-3,12.5,50,80,1,0", {"5", "-3", "12.5", "50", "80"}, true, false,
         "5,-3,12.50,50,80,1,0"},
        {"gray, mirror 2 counts as set", 1, 5, 0, "0,7,-0.004,100,100,0,2", {"0", "7", "-0.004", "100", "100"},
         false, true, "0,7,-0.00,100,100,0,1"},
        {"six values: start values", 0, 3, 0, "5,-3,12.5,50,80,1", {"0", "0", "0", "100", "100"}, false, false,
         "0,0,0.00,100,100,0,0"},
        {"more than seven: the first seven", 1, 5, 0, "1,2,3,4,5,1,1,9", {"1", "2", "3", "4", "5"}, true, true,
         "1,2,3.00,4,5,1,1"},
        {"angle not a number", 0, 3, 0, "1,2,abc,100,100,0,0", {"1", "2", "abc", "100", "100"}, false, false,
         "1,2,0.00,100,100,0,0"},
        {"offsets and shrinks not integers", 0, 3, 0, "1.5,x,0,,99.9,y,0", {"1.5", "x", "0", "", "99.9"}, false,
         false, "0,0,0.00,0,0,0,0"},
        {"shrinks kept as typed", 1, 5, 0, "0,0,0,0,250,0,0", {"0", "0", "0", "0", "250"}, false, false,
         "0,0,0.00,0,250,0,0"},
        // Whatever the GPU probe found, a config asking for the GPU keeps asking.
        {"GPU asked for", 0, 3, 1, "0,0,90,100,100,0,0", {"0", "0", "90", "100", "100"}, false, false,
         "0,0,90.00,100,100,0,0"},
    };
    const QByteArray baStore = storeState(m_pcRAZ);
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pchCase);
        open(config(c.nType, c.nID, c.nCuda, c.pchTransform));
        EXPECT_EQ(m_cDrive.textOf("edtSrcPic"), c.nType == 0 ? QString("RGB:cam") : QString("Gray8:gray"));
        EXPECT_EQ(w<QTabWidget>("tabDataType")->currentIndex(), c.nType);
        const char* apchNames[5] = {"edtOffX", "edtOffY", "edtAngle", "edtScaleH", "edtScaleV"};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(m_cDrive.textOf(apchNames[i]), QString::fromUtf8(c.apchFields[i])) << apchNames[i];
        EXPECT_EQ(w<QCheckBox>("chkFlipH")->isChecked(), c.bFlipH);
        EXPECT_EQ(w<QCheckBox>("chkFlipV")->isChecked(), c.bFlipV);
        EXPECT_EQ(w<QCheckBox>("chkUseCuda")->isChecked(), c.nCuda == 1);
        EXPECT_EQ(pressOK(), config(c.nType, c.nID, c.nCuda, c.pchWritten));
        EXPECT_EQ(m_cPrompts.take(), QStringList());
    }
    EXPECT_EQ(storeState(m_pcRAZ), baStore);
}

// OK without an input closes with nothing (the step keeps its configuration);
// Cancel returns nothing; a trial without an input does nothing at all.
TEST_F(WarpDialogTest, WithoutInputOkClosesWithNothing)
{
    putColour(3, 40, 30, "cam");
    open(config(0, 3, 0, "1,1,0,100,100,0,0"));
    m_cDrive.click("btnCancel");
    EXPECT_EQ(m_pDlg->result(), int(QDialog::Rejected));
    EXPECT_EQ(m_pDlg->getConfigString(), QString());

    open(QString());
    m_cDrive.type("edtScaleH", "0");
    m_cDrive.click("btnTranform");
    EXPECT_EQ(m_cDrive.textOf("edtScaleH"), QString("0"));
    EXPECT_TRUE(m_pDlg->dstCanvas()->backImage().isNull() || m_pDlg->dstCanvas()->backImage().size().isEmpty());
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(pressOK(), QString());
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选中输入图像"}));
}

// The trial shows the picture the step will make: a 640 x 480 colour picture
// shrunk to half is the whole picture at 320 x 240, drawn on the result canvas.
TEST_F(WarpDialogTest, TrialShrinksTheWholePicture)
{
    const Bytes v = putColour(3, 640, 480, "cam");
    open(QString());
    w<QTableWidget>("tblRGB")->selectRow(0);
    m_cDrive.click("btnUseSrc");
    m_cDrive.type("edtScaleH", "50");
    m_cDrive.type("edtScaleV", "50");
    const QByteArray baStore = storeState(m_pcRAZ);
    m_cDrive.click("btnTranform");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(storeState(m_pcRAZ), baStore);

    Form* pcDst = m_pDlg->dstCanvas();
    ASSERT_EQ(pcDst->backImage().size(), QSize(320, 240));
    const QImage cShown = shown(pcDst);
    ASSERT_EQ(cShown.size(), QSize(320, 240));
    int nWrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
        {
            // Each result pixel is the input pixel at twice its place.
            const unsigned char* s = &v[static_cast<size_t>(2 * y) * dibStride(640) + 6 * x];
            if (cShown.pixel(x, y) != qRgb(s[2], s[1], s[0]) && nWrong++ < 3)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(nWrong, 0);

    // The zoom applies to the result canvas too.
    w<QComboBox>("cmbScale")->setCurrentText("0.5");
    EXPECT_EQ(shown(pcDst).size(), QSize(160, 120));
}

// The trial's picture is what the step's run writes for the config string OK
// returns, computed on the processor also with the GPU box checked; the store
// stays byte for byte as it was.
TEST_F(WarpDialogTest, TrialEqualsTheRunOfTheWrittenConfig)
{
    const struct
    {
        const char* pchCase;
        int nType;
        int nWidth;
        int nHeight;
        int nCuda;
        const char* pchTransform;
    } aCases[] = {
        {"colour turned, shifted, mirrored", 0, 64, 48, 0, "3,-2,17.25,100,100,1,0"},
        {"gray turned, shrunk, both mirrors", 1, 61, 47, 0, "-4,5,-30.5,70,60,1,1"},
        {"colour shrunk, mirrored upside down", 0, 50, 41, 0, "0,0,0,50,75,0,1"},
        {"gray mirror only", 1, 40, 30, 0, "0,0,0,100,100,1,0"},
        {"angle as written (two decimals)", 0, 64, 48, 0, "0,0,12.345,100,100,0,0"},
        {"shrinks out of range", 1, 60, 40, 0, "2,2,5,0,250,0,0"},
        {"result 0 wide: the picture stays", 1, 50, 40, 0, "3,0,10,1,100,1,0"},
        {"angle without a finite value", 1, 40, 30, 0, "1,1,inf,90,100,0,0"},
        {"GPU box checked", 0, 64, 48, 1, "2,2,45,80,90,0,1"},
        {"GPU box checked, gray", 1, 64, 48, 1, "-6,1,-8,100,55,1,0"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pchCase);
        m_pDlg.reset();
        StepDataHub::deleteInstance(m_pcRAZ);
        m_pcRAZ = StepDataHub::newInstance();
        const int nID = c.nType == 0 ? 3 : 5;
        if (c.nType == 0)
        {
            putColour(3, c.nWidth, c.nHeight, "cam");
            putGray(5, 20, 10, "other");
        }
        else
        {
            putColour(3, 20, 10, "other");
            putGray(5, c.nWidth, c.nHeight, "gray");
        }
        open(config(c.nType, nID, c.nCuda, c.pchTransform));
        const QByteArray baStore = storeState(m_pcRAZ);
        m_cDrive.click("btnTranform");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeState(m_pcRAZ), baStore);

        QString strWritten = pressOK();
        ASSERT_TRUE(strWritten.contains(QString("<UseCUDA>%1</UseCUDA>").arg(c.nCuda)));
        // The run without the GPU: the trial never uses it.
        strWritten.replace("<UseCUDA>1</UseCUDA>", "<UseCUDA>0</UseCUDA>");
        ASSERT_EQ(run(strWritten), QString());
        expectResultCanvasShows(c.nType, nID);
    }
}

// The trial writes the shrinks the step will use back into the fields, and OK
// then writes those.
TEST_F(WarpDialogTest, TrialShowsTheShrinksTheStepUses)
{
    putGray(5, 60, 40, "gray");
    const struct
    {
        const char* pchH;
        const char* pchV;
        const char* pchShownH;
        const char* pchShownV;
    } aCases[] = {{"0", "250", "1", "100"}, {"abc", "-7", "1", "1"}, {"1", "100", "1", "100"}, {"37", "101", "37", "100"}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pchH);
        open(config(1, 5, 0, "0,0,0,100,100,0,0"));
        m_cDrive.type("edtScaleH", c.pchH);
        m_cDrive.type("edtScaleV", c.pchV);
        m_cDrive.click("btnTranform");
        EXPECT_EQ(m_cDrive.textOf("edtScaleH"), QString(c.pchShownH));
        EXPECT_EQ(m_cDrive.textOf("edtScaleV"), QString(c.pchShownV));
        EXPECT_EQ(pressOK(), config(1, 5, 0, QString("0,0,0.00,%1,%2,0,0").arg(c.pchShownH, c.pchShownV)));
    }
    EXPECT_EQ(m_cPrompts.take(), QStringList());
}

// A trial on an input the store no longer holds, or on an empty one, says so,
// creates nothing, and the result canvas keeps its picture.
TEST_F(WarpDialogTest, TrialOnMissingOrEmptyInputChangesNothing)
{
    putColour(3, 40, 30, "cam");
    open(config(0, 3, 0, "0,0,0,50,50,0,0"));
    m_cDrive.click("btnTranform");
    ASSERT_EQ(m_pDlg->dstCanvas()->backImage().size(), QSize(20, 15));

    ASSERT_TRUE(m_pcRAZ->removeParamDIB(3));
    m_cDrive.type("edtScaleH", "0");
    const QByteArray baStore = storeState(m_pcRAZ);
    m_cDrive.click("btnTranform");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图像不存在."}));
    EXPECT_EQ(storeState(m_pcRAZ), baStore);
    EXPECT_TRUE(m_pcRAZ->requestParamDIBMap()->isEmpty());
    EXPECT_EQ(m_pDlg->dstCanvas()->backImage().size(), QSize(20, 15));
    EXPECT_EQ(m_cDrive.textOf("edtScaleH"), QString("1"));

    // Opened on an id the store never held: nothing is created either.
    open(config(0, 9, 0, "0,0,0,100,100,0,0"));
    EXPECT_EQ(m_cDrive.textOf("edtSrcPic"), QString());
    m_cDrive.click("btnTranform");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图像不存在."}));
    EXPECT_EQ(storeState(m_pcRAZ), baStore);

    // An empty picture (as a step may leave one).
    m_pcRAZ->getParamGray8(6)->setName("empty");
    open(config(1, 6, 0, "0,0,0,100,300,0,0"));
    EXPECT_EQ(m_cDrive.textOf("edtSrcPic"), QString("Gray8:empty"));
    const QByteArray baEmpty = storeState(m_pcRAZ);
    m_cDrive.click("btnTranform");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图片尺寸不能为0"}));
    EXPECT_EQ(storeState(m_pcRAZ), baEmpty);
    EXPECT_EQ(m_cDrive.textOf("edtScaleV"), QString("100"));
    EXPECT_TRUE(m_pDlg->dstCanvas()->backImage().size().isEmpty());
}

// The plug-in's configuration window is this dialog: opened on the config
// string, a trial and OK hand the edited config string back.
TEST_F(WarpDialogTest, ConfigWindowOfThePlugin)
{
    QLibrary cLib(QStringLiteral(IMAGEWARP_TEST_PLUGIN_DIR "/libImageWarp.so"));
    typedef const char* (*FnShow)(char*, StepDataHub*, bool);
    const FnShow pfnShow = reinterpret_cast<FnShow>(cLib.resolve("showConfigWindow"));
    ASSERT_NE(pfnShow, nullptr);
    putColour(3, 64, 48, "cam");
    const QByteArray baStore = storeState(m_pcRAZ);

    QString strTitle;
    QSize cResult;
    QStringList lstBoxes;
    QTimer cTimer;
    QObject::connect(&cTimer, &QTimer::timeout, [&] {
        QWidget* pcModal = QApplication::activeModalWidget();
        if (QMessageBox* pcBox = qobject_cast<QMessageBox*>(pcModal))
        {
            // The plug-in's own prompts are not the recorder's: never leave one open.
            lstBoxes << pcBox->text();
            pcBox->accept();
            return;
        }
        if (pcModal == nullptr || pcModal->objectName() != "DlgConfig")
            return;
        cTimer.stop();
        strTitle = pcModal->windowTitle();
        QLineEdit* pcAngle = pcModal->findChild<QLineEdit*>("edtAngle");
        pcAngle->clear();
        QTest::keyClicks(pcAngle, "30");
        QTest::mouseClick(pcModal->findChild<QPushButton*>("btnTranform"), Qt::LeftButton);
        if (QWidget* pcHolder = pcModal->findChild<QWidget*>("wgDstView"))
            if (QScrollArea* pcArea = pcHolder->findChild<QScrollArea*>())
                if (pcArea->widget() != nullptr)
                {
                    pcArea->widget()->grab();
                    cResult = pcArea->widget()->size();
                }
        QTest::mouseClick(pcModal->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    cTimer.start(10);
    QByteArray ba = config(0, 3, 0, "4,0,0,50,100,1,0").toUtf8();
    const QString strResult = QString::fromUtf8(pfnShow(ba.data(), m_pcRAZ, true));
    cTimer.stop();
    EXPECT_EQ(strTitle, QString("图像变换"));
    EXPECT_EQ(lstBoxes, QStringList());
    EXPECT_EQ(cResult, QSize(32, 48));
    EXPECT_EQ(strResult, config(0, 3, 0, "4,0,30.00,50,100,1,0"));
    EXPECT_EQ(storeState(m_pcRAZ), baStore);
}
