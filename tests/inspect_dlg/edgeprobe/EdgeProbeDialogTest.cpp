// The border dialog: the behaviour the ROI dialogs share, its form and a new
// step's config string, config strings read and written again, the mask
// choice and the GPU option.

#include "EdgeProbeDialogTestUtil.h"

const char* const DialogTraits::pchTitle = "边界侦测";

#define ROI_DIALOG_COMMON EdgeProbeCommon
#include "RoiDialogCommonTests.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include "CUDA_Arithm.h"
#include "CanvasShot.h"
#include "FakeRuntime.h"
#include "GpuProbeOver.h"

using namespace roidlg;
using probedlg::Config;

namespace
{
class EdgeProbeDialog : public RoiDialogFixture<DlgConfig>
{
protected:
    // OK, which always closes; the config string it leaves.
    QString ok()
    {
        press("btnOK");
        EXPECT_FALSE(m_pDlg->isVisible());
        return m_pDlg->getConfigString();
    }
};
} // namespace

// A new step: the form's defaults, and OK on a chosen input writes them.
TEST_F(EdgeProbeDialog, NewStepWritesTheDefaults)
{
    const QByteArray baStore = storeDigest(m_pcRAZ);
    open(QString());
    EXPECT_EQ(m_pDlg->windowTitle(), QString(DialogTraits::pchTitle));
    EXPECT_EQ(m_pDlg->size(), QSize(1000, 700));
    EXPECT_EQ(m_pDlg->minimumSize(), QSize(1000, 700));
    EXPECT_EQ(w<QComboBox>("cmbArithm")->currentText(), QString("一般算子"));
    EXPECT_EQ(text("edtContrast"), QString("20"));
    EXPECT_EQ(text("edtGaussian"), QString("0.5"));
    EXPECT_FALSE(w<QLineEdit>("edtGaussian")->isVisible());
    EXPECT_TRUE(w<QRadioButton>("rbKeepOld")->isChecked());
    EXPECT_EQ(text("edtFillVal"), QString("0"));
    useInput(SCENE);
    EXPECT_EQ(ok(), Config().text());
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// The Gaussian sigma is shown for the Canny operators only, and written for
// every operator.
TEST_F(EdgeProbeDialog, SigmaShownForCannyOnly)
{
    open(QString());
    useInput(SCENE);
    for (int i : {2, 0, 3, 1})
    {
        w<QComboBox>("cmbArithm")->setCurrentIndex(i);
        EXPECT_EQ(w<QLineEdit>("edtGaussian")->isVisible(), i >= 2) << i;
    }
    setText("edtGaussian", "1.25");
    Config c;
    c.nType = 1;
    c.strParam = "20,1.250,-1";
    EXPECT_EQ(ok(), c.text());
}

// Config strings read into the widgets and written again by OK. Ids that are
// missing or not numbers name nothing; an <ArithmParam> of fewer than three
// parts shows what the run uses, so OK keeps the step's behaviour.
TEST_F(EdgeProbeDialog, ConfigStringReadAndWrittenAgain)
{
    auto with = [](std::function<void(Config&)> fn) {
        Config c;
        fn(c);
        return c.text();
    };
    const QString strSame;
    struct Case
    {
        const char* pchWhat;
        QString strIn;
        QString strOut; // empty: the input
        QStringList lstAsked;
    };
    const Case aCases[] = {
        {"defaults", with([](Config&) {}), strSame, {}},
        {"mask", with([](Config& c) { c.nMaskID = MASK; }), strSame, {}},
        {"Canny with a fill value", with([](Config& c) {
             c.nType = 2;
             c.strParam = "0,1.500,128";
         }),
         strSame, {}},
        {"Canny on Sobel, ROIs", with([](Config& c) {
             c.nType = 3;
             c.strParam = "35,0.000,0";
             c.strROIs = "10,10,40,20|0,0,200,150";
         }),
         strSame, {}},
        {"GPU asked for without a GPU stays asked for", with([](Config& c) { c.nCuda = 1; }), strSame, {}},
        {"fill value 300 is kept as it is", with([](Config& c) { c.strParam = "20,0.500,300"; }),
         with([](Config&) {}), {}},
        {"operator outside the list", with([](Config& c) { c.nType = 7; }), with([](Config& c) { c.nType = -1; }),
         {}},
        {"two parameters: what the run uses", with([](Config& c) { c.strParam = "30,1.5"; }),
         with([](Config& c) { c.strParam = "20,0.500,0"; }), {}},
        {"no parameters: what the run uses",
         "<SrcPicType>0</SrcPicType><SrcPicID>3</SrcPicID><MaskPicType>0</MaskPicType><MaskPicID>-1</MaskPicID>"
         "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType>",
         with([](Config& c) { c.strParam = "20,0.500,0"; }), {}},
        {"no mask id: no mask", "<SrcPicType>0</SrcPicType><SrcPicID>3</SrcPicID><ArithmParam>20,0.500,-1</ArithmParam>",
         with([](Config&) {}), {}},
        {"mask id not a number: no mask",
         "<SrcPicID>3</SrcPicID><MaskPicID>x</MaskPicID><ArithmParam>20,0.500,-1</ArithmParam>",
         with([](Config&) {}), {}},
        {"letters read as 0", with([](Config& c) { c.strParam = "a,b,c"; }),
         with([](Config& c) { c.strParam = "0,0.000,0"; }), {}},
        {"input id not a number: refused", "<SrcPicID>x</SrcPicID><MaskPicID>9</MaskPicID>", "",
         {"警告/未选中输入图像"}},
        {"no input id: refused", "<MaskPicID>9</MaskPicID>", "", {"警告/未选中输入图像"}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(c.strIn);
        EXPECT_EQ(ok(), c.strOut.isNull() ? c.strIn : c.strOut);
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
}

// The widgets a config string sets.
TEST_F(EdgeProbeDialog, ConfigStringShownInTheWidgets)
{
    Config c;
    c.nMaskID = MASK;
    c.nType = 2;
    c.strParam = "25,1.500,7";
    c.strROIs = "10,10,40,20";
    open(c.text());
    EXPECT_EQ(text("edtSrcPic"), QString("Gray8:scene"));
    EXPECT_EQ(text("edtMaskPic"), QString("Gray8:mask"));
    // Input and mask configured: the mask's row is current.
    EXPECT_EQ(w<QTableWidget>("tblGray8")->currentRow(), m_pDlg->gray8RowToID().key(MASK));
    EXPECT_EQ(w<QComboBox>("cmbArithm")->currentIndex(), 2);
    EXPECT_TRUE(w<QLineEdit>("edtGaussian")->isVisible());
    EXPECT_EQ(text("edtContrast"), QString("25"));
    EXPECT_EQ(text("edtGaussian"), QString("1.500"));
    EXPECT_TRUE(w<QRadioButton>("rbSetVal")->isChecked());
    EXPECT_EQ(text("edtFillVal"), QString("7"));
    EXPECT_EQ(roiRows(), QStringList({"10,10,40,20"}));

    // Fewer parts: the run's 20, 0.5 and the fill value 0.
    c.strParam = "30";
    open(c.text());
    EXPECT_EQ(text("edtContrast"), QString("20"));
    EXPECT_EQ(text("edtGaussian"), QString("0.5"));
    EXPECT_TRUE(w<QRadioButton>("rbSetVal")->isChecked());
    EXPECT_EQ(text("edtFillVal"), QString("0"));
}

// The mask: one of the input's size is taken and shown black where 0; one of
// another size or an empty one is refused with its box and leaves no mask;
// "删除" forgets it.
TEST_F(EdgeProbeDialog, MaskChoice)
{
    struct Case
    {
        const char* pchWhat;
        int nRow;
        QStringList lstAsked;
        QString strShown;
        int nMaskID;
    };
    const Case aCases[] = {
        {"no row", -1, {}, "", -1},
        {"mask of the input's size", MASK, {}, "Gray8:mask", MASK},
        {"another size", SMALL, {"警告/遮罩图片尺寸和源图像尺寸必须相同, 格式必须为8位."}, "", -1},
        {"empty picture", EMPTY, {"警告/图片尺寸不能为0"}, "", -1},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        Config cIn;
        open(cIn.text());
        selectRow(c.nRow);
        press("btnUseMask");
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_EQ(text("edtMaskPic"), c.strShown);
        EXPECT_EQ(m_pDlg->maskID(), c.nMaskID);
        const QImage cShot = canvasShot(m_pDlg->srcCanvas());
        // The scene's ramp at (150, 100) is black under the mask's 0.
        EXPECT_EQ(qGray(cShot.pixel(150, 100)) == 0, c.nMaskID >= 0);
        EXPECT_EQ(qGray(cShot.pixel(50, 100)), 10 + 50 / 4);
        Config cOut;
        cOut.nMaskID = c.nMaskID;
        EXPECT_EQ(ok(), cOut.text());
    }

    // A refused mask after a taken one leaves none; "删除" likewise.
    for (const char* pchThen : {"another size", "删除"})
    {
        SCOPED_TRACE(pchThen);
        open(Config().text());
        selectRow(MASK);
        press("btnUseMask");
        ASSERT_EQ(m_pDlg->maskID(), MASK);
        if (QString(pchThen) == "删除")
            press("btnUnuseMask");
        else
        {
            selectRow(SMALL);
            press("btnUseMask");
        }
        EXPECT_EQ(text("edtMaskPic"), QString());
        EXPECT_EQ(m_pDlg->maskID(), -1);
        EXPECT_FALSE(m_pDlg->srcCanvas()->hasMask());
        EXPECT_NE(qGray(canvasShot(m_pDlg->srcCanvas()).pixel(150, 100)), 0);
        EXPECT_EQ(ok(), Config().text());
    }

    // An input of another size than the mask gives the mask up.
    Config cMasked;
    cMasked.nMaskID = MASK;
    open(cMasked.text());
    useInput(SMALL);
    EXPECT_EQ(m_pDlg->maskID(), -1);
    Config cSmall;
    cSmall.nSrcID = SMALL;
    EXPECT_EQ(ok(), cSmall.text());
}


// With a usable GPU the label shows its core count and the box can be
// checked; without one the box is disabled, keeps a configured 1 and OK
// writes it again.
TEST_F(EdgeProbeDialog, GpuOption)
{
    resetFakeDevice();
    g_sFake.m_sInfo.m_nMultiProcessorCount = 1; // one multiprocessor of capability 3.0
    CUDA_Arithm cEnv(fakeRuntime());
    {
        GpuProbeOver cOver(&cEnv);
        open(Config().text());
        EXPECT_EQ(w<QLabel>("lblCudaKerNum")->text(), QString("192"));
        EXPECT_TRUE(w<QCheckBox>("chkUseCuda")->isEnabled());
        press("chkUseCuda");
        Config c;
        c.nCuda = 1;
        EXPECT_EQ(ok(), c.text());
    }
    cEnv.destroyEnv();

    if (CUDA_Arithm::getInstance()->IsUseCUDA())
        GTEST_SKIP() << "a usable GPU environment";
    Config c;
    c.nCuda = 1;
    open(c.text());
    EXPECT_FALSE(w<QCheckBox>("chkUseCuda")->isEnabled());
    EXPECT_TRUE(w<QCheckBox>("chkUseCuda")->isChecked());
    EXPECT_EQ(w<QLabel>("lblCudaKerNum")->text(), QString());
    EXPECT_EQ(ok(), c.text());
}
