// What the inspection dialogs over a Gray8 input, a byte mask and a ROI list
// share, driven on the dialog of this program's plug-in: the input and mask
// choices, the ROI list, the checks of OK, Cancel, the GPU option, the
// config string of a new step and its round trip, and the store left as it
// was by everything but a successful OK.

#include "MaskedRoiDialogUtil.h"

#include <QLineEdit>
#include <QTextDocument> // Qt::mightBeRichText, used by DlgTextFit.h

#include <functional>

#include "CUDA_Arithm.h"
#include "DlgText.h"
#include "DlgTextFit.h"
#include "FakeRuntime.h"
#include "GpuProbe.h"
#include "RegionTable.h"

using namespace roidlg;

namespace
{
class DUT_SHARED : public DialogFixture
{
public:
    // A rectangle dragged on the input canvas (view pixels) and "加入".
    void addROI(QPoint cFrom, QPoint cTo)
    {
        drag(dialog()->srcCanvas(), cFrom, cTo);
        press("btnAddROI");
    }
    QStringList roiRows()
    {
        QStringList lst;
        QTableWidget* pc = w<QTableWidget>("tblROI");
        for (int i = 0; i < pc->rowCount(); ++i)
            lst << pc->item(i, 0)->text();
        return lst;
    }
};
} // namespace

TEST_F(DUT_SHARED, FormOfTheStep)
{
    DlgConfig* pDlg = open(QString());
    EXPECT_EQ(pDlg->windowTitle(), QString::fromUtf8(dut::s.pchTitle));
    EXPECT_EQ(pDlg->size(), QSize(1000, 700));
    EXPECT_EQ(pDlg->minimumSize(), QSize(1000, 700));
    EXPECT_EQ(w<QPushButton>("btnUseSrc")->text(), "选择图像");
    EXPECT_EQ(w<QPushButton>("btnUseMask")->text(), "选择");
    EXPECT_EQ(w<QPushButton>("btnDelMask")->text(), "删除");
    EXPECT_EQ(w<QPushButton>("btnOK")->text(), "确  定");
    EXPECT_EQ(w<QTableWidget>("tblGray8")->rowCount(), 4);
    EXPECT_EQ(w<QTableWidget>("tblROI")->columnWidth(0), 220);
    EXPECT_TRUE(w<QLineEdit>("edtSrcPic")->isReadOnly());
    EXPECT_TRUE(w<QLineEdit>("edtMaskPic")->isReadOnly());
    EXPECT_EQ(pDlg->findChild<QWidget*>("wgDstView") != nullptr, dut::s.bGrayOutput);
    // Every caption shows whole in the boards' font.
    ASSERT_TRUE(DlgTextFit::haveFont());
    EXPECT_EQ(DlgTextFit::cutTexts(pDlg), QStringList());
}

// The input and mask choices, each from a fresh dialog: what the fields show,
// the ids recorded, the boxes asked; the store is never touched.
TEST_F(DUT_SHARED, InputAndMaskChoices)
{
    const QString strSizeBox = "警告/遮罩图片的尺寸必须和输入图片的尺寸相同";
    const struct Case
    {
        const char* pchWhat;
        std::function<void(DUT_SHARED*)> fnAct;
        QString strSrc, strMask;
        int nSrcID, nMaskID;
        QStringList lstAsked;
    } aCases[] = {
        {"选择图像 with no row", [](DUT_SHARED* p) { p->press("btnUseSrc"); }, "", "", -1, -1, {}},
        {"an empty picture", [](DUT_SHARED* p) { p->useInput(s_nEmpty); }, "Gray8:empty", "", s_nEmpty, -1,
         {"警告/图片尺寸不能为0"}},
        {"the input", [](DUT_SHARED* p) { p->useInput(s_nInput); }, "Gray8:input", "", s_nInput, -1, {}},
        {"a mask of the input's size",
         [](DUT_SHARED* p) {
             p->useInput(s_nInput);
             p->useMask(s_nMask);
         },
         "Gray8:input", "Gray8:mask", s_nInput, s_nMask, {}},
        {"a mask of another size",
         [](DUT_SHARED* p) {
             p->useInput(s_nInput);
             p->useMask(s_nOther);
         },
         "Gray8:input", "", s_nInput, -1, {strSizeBox}},
        {"another size after a good one keeps the good one",
         [](DUT_SHARED* p) {
             p->useInput(s_nInput);
             p->useMask(s_nMask);
             p->useMask(s_nOther);
         },
         "Gray8:input", "Gray8:mask", s_nInput, s_nMask, {strSizeBox}},
        {"an empty mask", [](DUT_SHARED* p) { p->useMask(s_nEmpty); }, "", "", -1, -1,
         {"警告/图片尺寸不能为0"}},
        {"删除",
         [](DUT_SHARED* p) {
             p->useInput(s_nInput);
             p->useMask(s_nMask);
             p->press("btnDelMask");
         },
         "Gray8:input", "", s_nInput, -1, {}},
    };
    const QByteArray baStore = storeDigest(m_pcRAZ);
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open(QString());
        c.fnAct(this);
        EXPECT_EQ(text("edtSrcPic"), c.strSrc);
        EXPECT_EQ(text("edtMaskPic"), c.strMask);
        EXPECT_EQ(dialog()->srcPicID(), c.nSrcID);
        EXPECT_EQ(dialog()->maskPicID(), c.nMaskID);
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
    }
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// The chosen mask shows red where it is 0 on the input view; 删除 takes the
// red away again.
TEST_F(DUT_SHARED, MaskShownRedOnTheInput)
{
    open(QString());
    useInput(s_nInput);
    useMask(s_nMask);
    QImage c = canvasShot(dialog()->srcCanvas());
    ASSERT_EQ(c.size(), QSize(s_nW, s_nH));
    EXPECT_EQ(c.pixel(5, 40), qRgb(255, 0, 0));
    EXPECT_EQ(c.pixel(50, 60), qRgb(200, 200, 200));
    press("btnDelMask");
    c = canvasShot(dialog()->srcCanvas());
    EXPECT_EQ(c.pixel(5, 40), qRgb(200, 200, 200));
}

// ROIs drawn on the input view: one with the same place and size as a listed
// one is refused, one of the same size elsewhere is added; rectangles dragged
// leftward or upward or 1 pixel high add nothing and ask nothing.
TEST_F(DUT_SHARED, RoiListRules)
{
    open(config(s_nInput, -1, -1, "out", 0, 0, dut::s.pchDefaultParams));
    const QString strDuplicate = "Warning/Current ROI in right view have existed.";
    const struct Case
    {
        const char* pchWhat;
        QPoint cFrom, cTo;
        QStringList lstRows, lstAsked;
    } aCases[] = {
        {"first", {0, 0}, {9, 19}, {"0,0,10,20"}, {}},
        {"same place and size", {0, 0}, {9, 19}, {"0,0,10,20"}, {strDuplicate}},
        {"same size elsewhere", {50, 50}, {59, 69}, {"0,0,10,20", "50,50,10,20"}, {}},
        {"taller elsewhere", {30, 10}, {39, 30}, {"0,0,10,20", "50,50,10,20", "30,10,10,21"}, {}},
        {"leftward", {60, 10}, {40, 30}, {"0,0,10,20", "50,50,10,20", "30,10,10,21"}, {}},
        {"upward", {40, 30}, {60, 10}, {"0,0,10,20", "50,50,10,20", "30,10,10,21"}, {}},
        {"1 pixel high", {10, 60}, {40, 60}, {"0,0,10,20", "50,50,10,20", "30,10,10,21"}, {}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        addROI(c.cFrom, c.cTo);
        EXPECT_EQ(roiRows(), c.lstRows);
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
    }
    // Deleting the selected row takes the same ROI off the canvas.
    w<QTableWidget>("tblROI")->selectRow(1);
    press("btnDeleteROI");
    EXPECT_EQ(roiRows(), QStringList({"0,0,10,20", "30,10,10,21"}));
    EXPECT_EQ(dialog()->srcCanvas()->getROIs(), QList<QRect>({QRect(0, 0, 10, 20), QRect(30, 10, 10, 21)}));
}

// Dragged past the right and lower edges at zoom 1, the corner of the crack
// dialog stops at the picture's last pixel; the evenness dialog lets it go.
TEST_F(DUT_SHARED, DraggedCornerAtTheEdge)
{
    open(config(s_nInput, -1, -1, "out", 0, 0, dut::s.pchDefaultParams));
    drag(dialog()->srcCanvas(), {90, 70}, {150, 120});
    const QRect r = dialog()->srcCanvas()->getCurrentROI();
    EXPECT_EQ(r.topLeft(), QPoint(90, 70));
    EXPECT_EQ(r.bottomRight(), dut::s.bClampsCorner ? QPoint(99, 79) : QPoint(150, 120));
}

// OK's checks in order, each with its box: the dialog stays open with an
// empty config string and the store as it was; Cancel returns nothing.
TEST_F(DUT_SHARED, OkRefusalsAndCancel)
{
    const QString strUnnamed = "警告/" + QString::fromUtf8(dut::s.pchUnnamed);
    const struct Case
    {
        const char* pchWhat;
        bool bInput;
        QString strName;
        QString strAsked;
    } aCases[] = {
        {"no input, no name", false, "", "警告/未选中输入图像"},
        {"no input", false, "out", "警告/未选中输入图像"},
        {"no name", true, "", strUnnamed},
        {"a name with <", true, "a<b", "警告/" + DlgText::unsafeMessage()},
        {"a name with [|]", true, "a[|]b", "警告/" + DlgText::unsafeMessage()},
        {"a name with >", true, "x>", "警告/" + DlgText::unsafeMessage()},
        {"a name with [:]", true, "[:]x", "警告/" + DlgText::unsafeMessage()},
    };
    const QByteArray baStore = storeDigest(m_pcRAZ);
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open("<DstName>old</DstName>");
        if (c.bInput)
            useInput(s_nInput);
        setText(dut::s.pchNameField, c.strName);
        bool bClosed = true;
        EXPECT_EQ(ok(&bClosed), QString());
        EXPECT_FALSE(bClosed);
        EXPECT_EQ(m_cPrompts.take(), QStringList(c.strAsked));
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        press("btnCancel");
        EXPECT_FALSE(dialog()->isVisible());
        EXPECT_EQ(dialog()->getConfigString(), QString());
    }
}

// A new step: the parameters' defaults, no mask, no ROIs; the first OK makes
// the output value under a new id, which the config string keeps. Opened
// again, Cancel keeps that value and OK reuses it.
TEST_F(DUT_SHARED, NewStepDefaultsAndItsOutput)
{
    const QList<int> lstBefore = dut::outputIDs(m_pcRAZ);
    open(QString());
    useInput(s_nInput);
    setText(dut::s.pchNameField, "结果");
    bool bClosed = false;
    const QString strOut = ok(&bClosed);
    EXPECT_TRUE(bClosed);
    QList<int> lstNew = dut::outputIDs(m_pcRAZ);
    for (int n : lstBefore)
        lstNew.removeOne(n);
    ASSERT_EQ(lstNew.size(), 1);
    EXPECT_EQ(strOut, config(s_nInput, -1, lstNew[0], "结果", 0, 0, dut::s.pchDefaultParams));
    EXPECT_EQ(dialog()->outputID(), lstNew[0]);

    const QByteArray baStore = storeDigest(m_pcRAZ);
    open(strOut);
    press("btnCancel");
    EXPECT_EQ(dialog()->getConfigString(), QString());
    open(strOut);
    EXPECT_EQ(ok(), strOut);
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// Config strings read into the widgets and written again by OK, a zoom
// change in between: ROIs come back in the picture pixels they were given,
// at any zoom. Opening names values the store lacks without making them.
TEST_F(DUT_SHARED, ConfigStringRoundTrip)
{
    const QString strParams = dut::s.pchDefaultParams;
    const struct Case
    {
        const char* pchWhat;
        QString strIn;
        const char* pchZoom;
    } aCases[] = {
        {"defaults", config(s_nInput, -1, 40, "out", 0, 0, strParams), "1"},
        {"mask and ROIs at 0.5", config(s_nInput, s_nMask, 40, "名", 0, 0, strParams, "10,10,20,10|30,20,15,15"),
         "0.5"},
        {"ROIs at 0.3", config(s_nInput, s_nMask, 40, "n", 0, 0, strParams, "1,1,3,3|7,9,11,13|0,0,100,80"), "0.3"},
        {"another algorithm", config(s_nInput, -1, 40, "out", 0, -1, QString(), "5,5,20,20"), "0.7"},
        {"values the store lacks", config(71, 72, 73, "x", 0, 0, strParams), "0.9"},
    };
    const QByteArray baStore = storeDigest(m_pcRAZ);
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open(c.strIn);
        zoom(c.pchZoom);
        EXPECT_EQ(ok(), c.strIn);
        EXPECT_EQ(m_cPrompts.take(), QStringList());
    }
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// A config string of another algorithm opens with none current; OK writes
// -1 and no parameters. ROI records with fewer than four fields are dropped,
// the others shown as written.
TEST_F(DUT_SHARED, HandWrittenItems)
{
    open(config(s_nInput, -1, 40, "out", 0, 3, "1,2", "1,2,3|4,5,6,7,8|x,9,9,9"));
    EXPECT_EQ(w<QComboBox>("cmbArithm")->currentIndex(), -1);
    QStringList lstRows;
    for (int i = 0; i < w<QTableWidget>("tblROI")->rowCount(); ++i)
        lstRows << w<QTableWidget>("tblROI")->item(i, 0)->text();
    EXPECT_EQ(lstRows, QStringList({"4,5,6,7,8", "x,9,9,9"}));
    EXPECT_EQ(ok(), config(s_nInput, -1, 40, "out", 0, -1, QString(), "4,5,6,7|0,9,9,9"));
}

// The GPU option: over an environment on the fake runtime the label shows
// the core count and the box is usable; without a usable GPU the box is
// disabled, keeps a checked state read from the config and OK writes it.
TEST_F(DUT_SHARED, GpuOption)
{
    resetFakeDevice();
    g_sFake.m_sInfo.m_nMultiProcessorCount = 1;
    CUDA_Arithm cEnv(fakeRuntime());
    GpuProbe::setEnvironment(&cEnv);
    open(QString());
    GpuProbe::setEnvironment(nullptr);
    EXPECT_EQ(w<QLabel>("lblCudaKerNum")->text(), "192");
    EXPECT_TRUE(w<QCheckBox>("chkUseCuda")->isEnabled());
    cEnv.destroyEnv();

    if (CUDA_Arithm::getInstance()->IsUseCUDA())
        GTEST_SKIP() << "a usable GPU environment";
    const QString strIn = config(s_nInput, -1, 40, "out", 1, 0, dut::s.pchDefaultParams);
    open(strIn);
    EXPECT_EQ(w<QLabel>("lblCudaKerNum")->text(), "");
    EXPECT_FALSE(w<QCheckBox>("chkUseCuda")->isEnabled());
    EXPECT_TRUE(w<QCheckBox>("chkUseCuda")->isChecked());
    EXPECT_EQ(ok(), strIn);
}
