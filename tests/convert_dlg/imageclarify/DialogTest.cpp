// The denoise and enhance dialog: its form, the fields and texts each
// operation shows, the config string read and written again (also across a
// zoom change), what it refuses with which box, and choices that change
// nothing.

#include "ImageClarifyDialogUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include "DlgTextFit.h"
#include "stepkit.h"

using namespace clarifydlg;

namespace
{

class ImageClarifyDialog : public ClarifyDialogFixture
{
public:
    void SetUp() override
    {
        ClarifyDialogFixture::SetUp();
        putInputs();
    }
    void putInputs()
    {
        putGray(5, 50, 40, 1);
        putColour(3, 37, 30, 2);
    }
    QString shownFields()
    {
        return visibleOf({"edtRadius", "edtSigma", "edtErr", "edtAlpha", "edtEnhanceRatio", "edtLemda", "edtItrTimes"});
    }
};

} // namespace

TEST_F(ImageClarifyDialog, FormTextsAndStart)
{
    DlgConfig* pDlg = open(QString());
    expectWindow("图像增强/去噪", QSize(1000, 740), {"RGB", "Gray8"});
    QTabWidget* pcTabs = w<QTabWidget>("tabDataType");
    EXPECT_EQ(pcTabs->currentIndex(), 1);
    EXPECT_EQ(pcTabs->maximumSize(), QSize(280, 240));
    EXPECT_EQ(items("cmbArithm"), QStringList({"中值滤波(去噪)", "高斯模糊(去噪)", "画面清洁(非模糊去噪)", "LR滤波(增强)",
                                               "WLS滤波(增强)", "快速模糊(去噪)"}));
    EXPECT_EQ(w<QPushButton>("btnUseSrc")->text(), QString("选择图像"));
    const QString strTip = "<html><head/><body><p>在该区域范围内查找最佳匹配进行配准</p></body></html>";
    EXPECT_EQ(w<QPushButton>("btnAddROI")->toolTip(), strTip);
    EXPECT_EQ(w<QPushButton>("btnDeleteROI")->toolTip(), strTip);
    EXPECT_EQ(pDlg->findChild<QLineEdit*>("edtMaskPic"), nullptr);
    EXPECT_EQ(w<QTableWidget>("tblROI")->columnWidth(0), 220);
    EXPECT_EQ(w<QTableWidget>("tblGray8")->rowCount(), 1);
    EXPECT_EQ(w<QTableWidget>("tblRGB")->rowCount(), 1);
    EXPECT_EQ(shownFields(), QString("edtRadius"));
    EXPECT_EQ(fieldTexts(), QString("5,,,,,,"));
    if (DlgTextFit::haveFont())
    {
        EXPECT_EQ(DlgTextFit::cutTexts(pDlg), QStringList());
    }
}

// Choosing an operation shows its fields and writes its texts into some.
TEST_F(ImageClarifyDialog, OperationShowsFieldsAndWritesItsTexts)
{
    open(QString());
    const struct
    {
        int nIndex;
        const char* pchShown;
        const char* pchTexts;
    } aCases[] = {
        {1, "edtSigma", "7,1,7,7,7,7,7"},
        {2, "edtRadius,edtErr", "5,7,5,7,7,7,7"},
        {3, "edtRadius,edtSigma,edtItrTimes", "5,1.5,7,7,7,7,5"},
        {4, "edtAlpha,edtEnhanceRatio,edtLemda,edtItrTimes", "7,7,7,1,3,1,10"},
        {5, "edtRadius", "5,7,7,7,7,7,7"},
        {0, "edtRadius", "5,7,7,7,7,7,7"},
    };
    for (const auto& c : aCases)
    {
        for (const char* pch : g_apchFields)
            setText(pch, "7");
        w<QComboBox>("cmbArithm")->setCurrentIndex(c.nIndex);
        EXPECT_EQ(shownFields(), QString(c.pchShown)) << c.nIndex;
        EXPECT_EQ(fieldTexts(), QString(c.pchTexts)) << c.nIndex;
    }
}

// Config strings read into the widgets and written again by OK, a zoom change
// between; opening and OK leave the store as it was; where the text was the
// dialog's own, the run of what OK wrote does what the run of what came in did.
TEST_F(ImageClarifyDialog, ConfigStringReadAndWrittenAgain)
{
    auto with = [](std::function<void(Config&)> fn) {
        Config c;
        fn(c);
        return c.text();
    };
    const QString strHead = "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID>";
    const QString strOnes = "1.0,1.0,1.0,1.0,1.0,1.0,1.0";
    struct Case
    {
        const char* pchWhat;
        QString strIn;
        QString strOut;
        bool bSameRun;
        std::function<void(ImageClarifyDialog*)> fnCheck;
    };
    const Case aCases[] = {
        {"gray, regions", with([](Config& c) {
             c.nType = 3;
             c.strParams = "3.0,1.5,0.0,0.0,0.0,0.0,4.0";
             c.strROIs = "10,10,30,20|5,5,20,20";
         }),
         "", true,
         [](ImageClarifyDialog* f) { EXPECT_EQ(f->fieldTexts(), QString("3.0,1.5,0.0,0.0,0.0,0.0,4.0")); }},
        {"colour", with([](Config& c) {
             c.nSrcType = 0;
             c.nSrcID = 3;
             c.nType = 5;
             c.strParams = "2.0,0.0,0.0,0.0,0.0,0.0,0.0";
             c.strROIs = "1,2,20,20";
         }),
         "", true,
         [](ImageClarifyDialog* f) {
             EXPECT_EQ(f->w<QTabWidget>("tabDataType")->currentIndex(), 0);
             EXPECT_EQ(f->text("edtSrcPic"), QString("RGB:colour3"));
         }},
        {"short parameter list: 1.0 everywhere, as the run takes it",
         strHead + "<UseCUDA>0</UseCUDA><ArithmType>3</ArithmType><ArithmParam>2,3</ArithmParam>",
         with([&](Config& c) {
             c.nType = 3;
             c.strParams = strOnes;
         }),
         true, [&](ImageClarifyDialog* f) { EXPECT_EQ(f->fieldTexts(), strOnes); }},
        {"no parameter item", strHead + "<ArithmType>3</ArithmType><ROIs>4,4,20,20</ROIs>", with([&](Config& c) {
             c.nType = 3;
             c.strParams = strOnes;
             c.strROIs = "4,4,20,20";
         }),
         true, nullptr},
        {"texts restored as they stand, radius 2.96",
         with([](Config& c) { c.strParams = "2.96,1,0,0,0,0,0"; }),
         with([](Config& c) { c.strParams = "3.0,1.0,0.0,0.0,0.0,0.0,0.0"; }), false,
         [](ImageClarifyDialog* f) { EXPECT_EQ(f->fieldTexts(), QString("2.96,1,0,0,0,0,0")); }},
        {"GPU asked for", with([](Config& c) { c.nCuda = 1; }), "", true,
         [](ImageClarifyDialog* f) { EXPECT_TRUE(f->w<QCheckBox>("chkUseCuda")->isChecked()); }},
        {"regions of too few fields skipped", with([](Config& c) { c.strROIs = "10,10,30,20|bad|5,5"; }),
         with([](Config& c) { c.strROIs = "10,10,30,20"; }), true, nullptr},
        {"input not in the store kept", with([](Config& c) { c.nSrcID = 40; }), "", true,
         [](ImageClarifyDialog* f) { EXPECT_EQ(f->text("edtSrcPic"), QString()); }},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        const QString strOut = c.strOut.isEmpty() ? c.strIn : c.strOut;
        EXPECT_EQ(okAfterZoom(c.strIn, [&] {
                      if (c.fnCheck)
                          c.fnCheck(this);
                  }),
                  strOut);
        if (!c.bSameRun)
            continue;
        expectSameRun("ImageClarify", c.strIn, strOut, [this] { putInputs(); }, {{5, false}, {3, true}});
    }
}

// A new step writes the radius and 0.0 elsewhere; choosing WLS writes its
// texts and keeps the others; a typed radius of 2.96 is written as 3.0.
TEST_F(ImageClarifyDialog, TypedAndDefaultTextsWritten)
{
    struct Case
    {
        const char* pchWhat;
        std::function<void(ImageClarifyDialog*)> fnEdit;
        int nType;
        const char* pchParams;
    };
    const Case aCases[] = {
        {"new step", nullptr, 0, "5.0,0.0,0.0,0.0,0.0,0.0,0.0"},
        {"WLS chosen", [](ImageClarifyDialog* f) { f->w<QComboBox>("cmbArithm")->setCurrentIndex(4); }, 4,
         "5.0,0.0,0.0,1.0,3.0,1.0,10.0"},
        {"radius 2.96, text that is no number", [](ImageClarifyDialog* f) {
             f->setField("edtRadius", "2.96");
             f->setField("edtSigma", "abc");
         },
         0, "3.0,0.0,0.0,0.0,0.0,0.0,0.0"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open(QString());
        choose(1, 5);
        if (c.fnEdit)
            c.fnEdit(this);
        Config cOut;
        cOut.nType = c.nType;
        cOut.strParams = c.pchParams;
        EXPECT_EQ(ok(), cOut.text());
    }
}

// Regions drawn at a zoom keep their picture pixels; one of the same size
// elsewhere is a new region, the very same one is refused.
TEST_F(ImageClarifyDialog, RegionsDrawnAtAZoom)
{
    DlgConfig* pDlg = open(Config().text());
    zoom(5); // 0.5
    addROI(pDlg->srcCanvas(), {5, 5}, {14, 9});
    addROI(pDlg->srcCanvas(), {15, 10}, {24, 14});
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    addROI(pDlg->srcCanvas(), {15, 10}, {24, 14});
    EXPECT_EQ(m_cPrompts.take(), QStringList({"Warning/Current ROI in right view have existed."}));
    w<QTableWidget>("tblROI")->selectRow(0);
    press("btnDeleteROI");
    addROI(pDlg->srcCanvas(), {1, 1}, {4, 4});
    zoom(0);
    Config c;
    c.strROIs = "30,20,19,9|2,2,7,7";
    EXPECT_EQ(ok(), c.text());
}

// "选择图像" without a selected row changes nothing.
TEST_F(ImageClarifyDialog, ChoiceWithoutARowChangesNothing)
{
    open(Config().text());
    w<QTabWidget>("tabDataType")->setCurrentIndex(0);
    w<QTableWidget>("tblRGB")->clearSelection();
    press("btnUseSrc");
    EXPECT_EQ(dialog()->srcPicType(), 1);
    EXPECT_EQ(dialog()->srcPicID(), 5);
    EXPECT_EQ(text("edtSrcPic"), QString("Gray8:gray5"));
    EXPECT_EQ(m_cPrompts.take(), QStringList());
}

// What is refused, with the exact box; the store stays as it was and no
// preview is shown.
TEST_F(ImageClarifyDialog, RefusalsAndTheirBoxes)
{
    m_pcRAZ->getParamGray8(9)->setName("empty");
    putGray(8, 1, 40, 4);
    const StepKit::GpuGate cGate = StepKit::GpuGate::forRequest(true);
    Config cGpu;
    cGpu.nCuda = 1;
    cGpu.nType = 1;
    cGpu.strParams = "1.0,1.0,1.0,1.0,1.0,1.0,1.0";
    struct Case
    {
        const char* pchWhat;
        QString strConfig;
        std::function<void(ImageClarifyDialog*)> fnDo;
        QStringList lstAsked;
        bool bNeedsNoGpu;
    };
    const Case aCases[] = {
        {"Apply without an input", QString(), [](ImageClarifyDialog* f) { f->press("btnApply"); }, {}, false},
        {"Apply, input gone", Config().text(),
         [](ImageClarifyDialog* f) {
             f->m_pcRAZ->removeParamGray8(5);
             f->press("btnApply");
         },
         {"警告/图像不存在."}, false},
        {"Apply on a 1 x 40 input", QString(),
         [](ImageClarifyDialog* f) {
             f->choose(1, 8);
             f->press("btnApply");
         },
         {"警告/Format of config string are invalid."}, false},
        {"empty input chosen", QString(), [](ImageClarifyDialog* f) { f->choose(1, 9); }, {"警告/图片尺寸不能为0"},
         false},
        {"Gaussian with the GPU and none usable", cGpu.text(), [](ImageClarifyDialog* f) { f->press("btnApply"); },
         {"警告/" + cGate.errorText()}, true},
        {"WLS with the GPU, colour", cGpu.text().replace("<ArithmType>1<", "<ArithmType>4<"),
         [](ImageClarifyDialog* f) {
             f->choose(0, 3);
             f->press("btnApply");
         },
         {"警告/" + cGate.errorText()}, true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        if (c.bNeedsNoGpu && cGate.usable())
            continue; // a usable GPU computes these
        putInputs();
        open(c.strConfig);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        c.fnDo(this);
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_TRUE(dialog()->dstCanvas()->backImage().isNull());
        // (Except where the case itself took the input away.)
        if (QString(c.pchWhat) != "Apply, input gone")
        {
            EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        }
    }
}

// The GPU box asked for by the config stays checked even when it is
// disabled, and OK writes it; the median has no GPU form and previews.
TEST_F(ImageClarifyDialog, GpuAskedForStaysAskedFor)
{
    Config c;
    c.nCuda = 1;
    open(c.text());
    EXPECT_TRUE(w<QCheckBox>("chkUseCuda")->isChecked());
    EXPECT_EQ(w<QCheckBox>("chkUseCuda")->isEnabled(), StepKit::GpuGate::forRequest(true).usable());
    press("btnApply");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_FALSE(dialog()->dstCanvas()->backImage().isNull());
    EXPECT_EQ(ok(), c.text());
}

// OK without an input: the box, then the dialog closes with an empty text;
// Cancel gives an empty text too; without a store OK leaves the text.
TEST_F(ImageClarifyDialog, OkWithoutAnInputCancelAndNoStore)
{
    open("<SrcPicType>x</SrcPicType><SrcPicID>x</SrcPicID><ArithmType>2</ArithmType>");
    EXPECT_EQ(dialog()->srcPicID(), -1);
    EXPECT_EQ(ok(), QString());
    EXPECT_EQ(dialog()->result(), QDialog::Accepted);
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选中输入图像"}));

    open(Config().text());
    press("btnCancel");
    EXPECT_EQ(dialog()->getConfigString(), QString());
    EXPECT_EQ(dialog()->result(), QDialog::Rejected);

    DlgConfig cDlg(Config().text(), nullptr, nullptr);
    cDlg.show();
    EXPECT_EQ(cDlg.findChild<QTableWidget*>("tblGray8")->rowCount(), 0);
    QTest::mouseClick(cDlg.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    EXPECT_EQ(cDlg.getConfigString(), Config().text());
}
