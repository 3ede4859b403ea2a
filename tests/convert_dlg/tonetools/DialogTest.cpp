// The gray processing dialog: its form, the fields each operation shows, the
// config string read and written again (also across a zoom change), what
// it refuses with which box, the mask on the input canvas, and choices that
// change nothing.

#include "ToneToolsDialogUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>

#include "DlgTextFit.h"
#include "stepkit.h"

using namespace tonedlg;

namespace
{

// Puts three Gray8 values before each test: 5 is the 60 x 40 input, 6 a mask of the same size, and
// 7 is 30 x 20. Value 7 backs the cases that need a picture or mask of another size.
class ToneToolsDialog : public ToneDialogFixture
{
public:
    void SetUp() override
    {
        ToneDialogFixture::SetUp();
        putGray(5, 60, 40, 1);
        // The mask: 0 in the left half, 255 in the right.
        Bytes vMask(60 * 40, 255);
        // Zeroes the first 30 bytes of each 60-byte row. For y = 2 that is bytes 120..149. The
        // left half of the mask is black and the right half stays 255.
        for (int y = 0; y < 40; ++y)
            std::fill(vMask.begin() + y * 60, vMask.begin() + y * 60 + 30, 0);
        putGrayBytes(6, 60, 40, vMask);
        putGray(7, 30, 20, 3);
    }
    // Lists which of the five operation fields are visible. OperationShowsItsFields compares the
    // result with comma-joined names, and an empty string means none is shown.
    QString shownFields()
    {
        return visibleOf({"edtDarkCut", "edtBrightCut", "edtThreshold", "edtBrightRatio", "edtGamma"});
    }
};

} // namespace

// Opening with an empty config string shows the defaults: the combo entries, the field texts,
// "keep the outside" checked and the three SetUp values in the Gray8 table.
TEST_F(ToneToolsDialog, FormTextsAndStart)
{
    DlgConfig* pDlg = open(QString());
    expectWindow("灰度图像处理", QSize(1000, 700), {"Gray8"});
    EXPECT_EQ(items("cmbArithm"),
              QStringList({"反相", "阈值", "直方图拉伸", "保比例自动阈值", "最大细节自动阈值", "与遮罩相乘", "Gamma纠正"}));
    EXPECT_EQ(items("cmbScale"), QStringList({"1", "0.9", "0.8", "0.7", "0.6", "0.5", "0.4", "0.3", "0.2", "0.1"}));
    const struct
    {
        const char* pchName;
        const char* pchText;
    } aTexts[] = {{"edtDarkCut", "0.005"}, {"edtBrightCut", "0.005"}, {"edtThreshold", "128"},
                  {"edtBrightRatio", "0.5"}, {"edtGamma", "1.0"},     {"edtFillVal", "0"}};
    // Each field name is streamed into the failure message, so a wrong default names its widget.
    for (const auto& t : aTexts)
        EXPECT_EQ(text(t.pchName), QString(t.pchText)) << t.pchName;
    EXPECT_TRUE(w<QRadioButton>("rbKeepOld")->isChecked());
    EXPECT_EQ(w<QPushButton>("btnUseSrc")->text(), QString("选择"));
    EXPECT_EQ(w<QPushButton>("btnApply")->text(), QString("应  用"));
    EXPECT_EQ(w<QPushButton>("btnUseMask")->text(), QString("选择"));
    EXPECT_EQ(w<QPushButton>("btnUnuseMask")->text(), QString("删除"));
    EXPECT_EQ(w<QTableWidget>("tblROI")->columnWidth(0), 220);
    EXPECT_EQ(w<QTableWidget>("tblGray8")->rowCount(), 3);
    // This check runs only where DlgTextFit::haveFont() holds, and it expects cutTexts to report
    // nothing for the dialog.
    if (DlgTextFit::haveFont())
    {
        EXPECT_EQ(DlgTextFit::cutTexts(pDlg), QStringList());
    }
}

// Each operation shows the fields it uses; the labels and the fill value stay.
TEST_F(ToneToolsDialog, OperationShowsItsFields)
{
    open(QString());
    // Indexed by operation index. Invert (0), maximum detail (4) and multiply by mask (5) show
    // none of the five fields; stretch shows both cut fields.
    const char* const apchShown[] = {"",  "edtThreshold", "edtDarkCut,edtBrightCut", "edtBrightRatio", "",
                                      "", "edtGamma"};
    EXPECT_EQ(shownFields(), QString());
    // The loop ends on 0, so switching back to invert must hide every field again, not just start
    // with them hidden.
    for (int i : {1, 2, 3, 4, 5, 6, 0})
    {
        w<QComboBox>("cmbArithm")->setCurrentIndex(i);
        EXPECT_EQ(shownFields(), QString(apchShown[i])) << i;
        // The fill radio button and the fill value stay visible whatever operation is chosen.
        EXPECT_TRUE(w<QRadioButton>("rbSetVal")->isVisible());
        EXPECT_TRUE(w("edtFillVal")->isVisible());
    }
}

// Config strings read into the widgets and written again by OK, a zoom change
// between; the run of what OK wrote does what the run of what came in did;
// opening and OK leave the store as it was.
TEST_F(ToneToolsDialog, ConfigStringReadAndWrittenAgain)
{
    // Builds a config string from the defaults with only what fn changes, so each case states just
    // the items that differ.
    auto with = [](std::function<void(Config&)> fn) {
        Config c;
        fn(c);
        return c.text();
    };
    const QString strHead = "<SrcPicType>0</SrcPicType><SrcPicID>5</SrcPicID>";
    // An empty strOut means OK must give back strIn unchanged. A null fnCheck means no widget is
    // checked while the dialog is open.
    struct Case
    {
        const char* pchWhat;
        QString strIn;
        QString strOut;
        std::function<void(ToneToolsDialog*)> fnCheck;
    };
    const Case aCases[] = {
        {"every item, mask and regions",
         with([](Config& c) {
             c.nMaskID = 6;
             c.nType = 2;
             // The six parameters are, in order: dark cut, bright cut, threshold, bright ratio,
             // fill value and gamma. A fill of -1 goes with "keep the outside" (see the second
             // case and TypedNumbersWrittenAsFormatted).
             c.strParams = "0.010,0.020,100,0.30,-1,2.00";
             c.strROIs = "10,10,50,40|3,4,20,21";
         }),
         "", nullptr},
        {"texts restored as they stand",
         with([](Config& c) {
             c.nType = 2;
             // The fields show "0.01" and "0.02" as read, but OK writes the cut values with three
             // decimals. That is why strOut differs here.
             c.strParams = "0.01,0.02,100,0.30,-1,2.00";
         }),
         with([](Config& c) {
             c.nType = 2;
             c.strParams = "0.010,0.020,100,0.30,-1,2.00";
         }),
         [](ToneToolsDialog* f) {
             EXPECT_EQ(f->text("edtDarkCut"), QString("0.01"));
             EXPECT_EQ(f->text("edtBrightCut"), QString("0.02"));
             EXPECT_EQ(f->text("edtThreshold"), QString("100"));
             EXPECT_EQ(f->text("edtBrightRatio"), QString("0.30"));
             EXPECT_EQ(f->text("edtGamma"), QString("2.00"));
             EXPECT_TRUE(f->w<QRadioButton>("rbKeepOld")->isChecked());
         }},
        {"fill value 17", with([](Config& c) {
             c.nType = 1;
             c.strParams = "0.005,0.005,128,0.50,17,1.00";
             c.strROIs = "5,5,20,20";
         }),
         "",
         [](ToneToolsDialog* f) {
             EXPECT_TRUE(f->w<QRadioButton>("rbSetVal")->isChecked());
             EXPECT_EQ(f->text("edtFillVal"), QString("17"));
         }},
        {"fill value 300 keeps the outside",
         with([](Config& c) { c.strParams = "0.005,0.005,128,0.50,300,1.00"; }),
         with([](Config& c) { c.strParams = "0.005,0.005,128,0.50,-1,1.00"; }), nullptr},
        {"short parameter list: the run's defaults, fill 0",
         strHead + "<ArithmType>0</ArithmType><ArithmParam>1,2,3</ArithmParam><ROIs>5,5,20,20</ROIs>",
         with([](Config& c) {
             c.strParams = "0.005,0.005,128,0.50,0,1.00";
             c.strROIs = "5,5,20,20";
         }),
         [](ToneToolsDialog* f) {
             EXPECT_TRUE(f->w<QRadioButton>("rbSetVal")->isChecked());
             EXPECT_EQ(f->text("edtFillVal"), QString("0"));
             EXPECT_EQ(f->text("edtGamma"), QString("1.0"));
         }},
        {"no parameter item", strHead + "<ArithmType>6</ArithmType><ROIs>5,5,20,20</ROIs>",
         with([](Config& c) {
             c.nType = 6;
             c.strParams = "0.005,0.005,128,0.50,0,1.00";
             c.strROIs = "5,5,20,20";
         }),
         nullptr},
        {"mask id not a number", strHead + "<MaskPicType>0</MaskPicType><MaskPicID>x</MaskPicID>"
                                           "<ArithmParam>0.005,0.005,128,0.50,-1,1.00</ArithmParam>",
         Config().text(), nullptr},
        {"mask id missing", strHead + "<ArithmParam>0.005,0.005,128,0.50,-1,1.00</ArithmParam>", Config().text(),
         nullptr},
        {"GPU asked for", with([](Config& c) { c.nCuda = 1; }), "",
         [](ToneToolsDialog* f) { EXPECT_TRUE(f->w<QCheckBox>("chkUseCuda")->isChecked()); }},
        {"regions of too few fields skipped", with([](Config& c) { c.strROIs = "10,10,50,40|bad|5,5"; }),
         with([](Config& c) { c.strROIs = "10,10,50,40"; }), nullptr},
        {"input of another kind: not shown, kept", Config().text().replace("<SrcPicType>0<", "<SrcPicType>1<"),
         "", [](ToneToolsDialog* f) { EXPECT_EQ(f->text("edtSrcPic"), QString()); }},
        {"input not in the store kept", with([](Config& c) { c.nSrcID = 40; }), "",
         [](ToneToolsDialog* f) { EXPECT_EQ(f->text("edtSrcPic"), QString()); }},
        {"mask of another size kept", with([](Config& c) { c.nMaskID = 7; }), "",
         [](ToneToolsDialog* f) { EXPECT_EQ(f->text("edtMaskPic"), QString("Gray8:gray7")); }},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        const QString strOut = c.strOut.isEmpty() ? c.strIn : c.strOut;
        // The case's widget check runs inside okAfterZoom's callback, and what it returns is
        // compared with the expected string.
        EXPECT_EQ(okAfterZoom(c.strIn, [&] {
                      if (c.fnCheck)
                          c.fnCheck(this);
                  }),
                  strOut);

        // What OK wrote runs as what came in.
        expectSameRun("ToneTools", c.strIn, strOut, [this] { putGray(5, 60, 40, 1); }, {{5, false}});
    }
}

// Numbers typed into the fields are written as the format rounds them; the
// threshold is truncated.
TEST_F(ToneToolsDialog, TypedNumbersWrittenAsFormatted)
{
    open(Config().text());
    // Selects the threshold operation, which is the nType 1 expected in the written string.
    w<QComboBox>("cmbArithm")->setCurrentIndex(1);
    DlgWidgets cWidgets(dialog());
    // Worked numbers for the typed fields: 0.0004 becomes 0.000 (three decimals), 99.99 becomes 99
    // (truncated), 0.127 becomes 0.13 (two decimals) and "abc" becomes 0.00. A typed fill of 300
    // is written as 300, unlike 300 read from a config string.
    cWidgets.type("edtDarkCut", "0.0004");
    cWidgets.type("edtThreshold", "99.99");
    cWidgets.type("edtGamma", "0.127");
    cWidgets.type("edtBrightRatio", "abc");
    // The "set value" radio button is pressed before the fill is typed. Without it the fill would
    // stay at the keep-the-outside -1.
    press("rbSetVal");
    cWidgets.type("edtFillVal", "300");
    Config c;
    c.nType = 1;
    c.strParams = "0.000,0.005,99,0.00,300,0.13";
    EXPECT_EQ(ok(), c.text());
}

// Regions drawn at a zoom keep their picture pixels; one of the same size
// elsewhere is a new region, the very same one is refused.
TEST_F(ToneToolsDialog, RegionsDrawnAtAZoom)
{
    // Regions are written as x,y,width,height in picture pixels, with both drag ends counted. At
    // 0.5, view 5,5..14,9 becomes picture 10,10..28,18. That gives width 28-10+1 = 19 and height
    // 18-10+1 = 9.
    DlgConfig* pDlg = open(Config().text());
    // Index 5 of cmbScale is "0.5", so one view pixel covers two picture pixels.
    zoom(5); // 0.5
    addROI(pDlg->srcCanvas(), {5, 5}, {14, 9});    // picture 10,10 .. 28,18
    addROI(pDlg->srcCanvas(), {15, 10}, {24, 14}); // same size elsewhere
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    // Dragging the second rectangle again gives the warning box, and the table keeps 2 rows.
    addROI(pDlg->srcCanvas(), {15, 10}, {24, 14});
    EXPECT_EQ(m_cPrompts.take(), QStringList({"Warning/Current ROI in right view have existed."}));
    EXPECT_EQ(w<QTableWidget>("tblROI")->rowCount(), 2);
    // Going back to zoom 1 before OK must leave the stored picture coordinates as they were.
    zoom(0);
    Config c;
    c.strROIs = "10,10,19,9|30,20,19,9";
    EXPECT_EQ(ok(), c.text());
}

// "选择" without a selected row changes nothing, neither the input nor the mask.
TEST_F(ToneToolsDialog, ChoiceWithoutARowChangesNothing)
{
    // At open with an empty config string, neither an input nor a mask is chosen, so both ids are
    // -1.
    open(QString());
    press("btnUseSrc");
    press("btnUseMask");
    EXPECT_EQ(dialog()->srcPicID(), -1);
    EXPECT_EQ(dialog()->maskPicID(), -1);
    useInput(5);
    useMask(6);
    ASSERT_EQ(dialog()->maskPicID(), 6);
    // With no row selected, both buttons must keep the earlier choice and show no box.
    w<QTableWidget>("tblGray8")->clearSelection();
    press("btnUseSrc");
    press("btnUseMask");
    EXPECT_EQ(dialog()->srcPicID(), 5);
    EXPECT_EQ(dialog()->maskPicID(), 6);
    EXPECT_EQ(text("edtMaskPic"), QString("Gray8:gray6"));
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    Config c;
    c.nMaskID = 6;
    // The written string carries the kept mask 6 and the default input 5.
    EXPECT_EQ(ok(), c.text());
}

// The mask darkens the input canvas where it is 0; "删除" takes it away.
TEST_F(ToneToolsDialog, MaskShownBlackOnTheInput)
{
    // At zoom 1 a canvas pixel is the picture pixel at the same place. Point 10,10 lies in the
    // black half of mask 6, and point 40,10 lies in the half that is 255.
    DlgConfig* pDlg = open(QString());
    useInput(5);
    useMask(6);
    const QImage cMasked = pDlg->srcCanvas()->grab().toImage();
    const Bytes vInput = stored(5, false);
    EXPECT_EQ(cMasked.pixel(10, 10) & 0xFFFFFF, 0u);
    // Input bytes are row-major with width 60, so pixel 40,10 is byte 640. A gray value v shows as
    // v in each of R, G and B; for example, 0x40 becomes 0x404040. The 0xFFFFFF mask drops alpha.
    const int v = vInput[10 * 60 + 40];
    EXPECT_EQ(cMasked.pixel(40, 10) & 0xFFFFFF, QRgb(v * 0x010101));
    press("btnUnuseMask");
    EXPECT_EQ(dialog()->maskPicID(), -1);
    EXPECT_EQ(text("edtMaskPic"), QString());
    const QImage cPlain = pDlg->srcCanvas()->grab().toImage();
    EXPECT_EQ(cPlain.pixel(10, 10) & 0xFFFFFF, QRgb(vInput[10 * 60 + 10] * 0x010101));
}

// What is refused, with the exact box; the store stays as it was and no
// preview is shown.
TEST_F(ToneToolsDialog, RefusalsAndTheirBoxes)
{
    // Value 9 gets a name but no picture is put. The cases expect the zero-size box when it is
    // chosen as input or mask.
    m_pcRAZ->getParamGray8(9)->setName("empty");
    // Value 8 is a 1 x 40 picture. Applying on it gives the invalid config string box.
    putGray(8, 1, 40, 4);
    const QString strSize = "警告/遮罩图片尺寸和源图像尺寸必须相同, 格式必须为8位.";
    struct Case
    {
        const char* pchWhat;
        QString strConfig;
        std::function<void(ToneToolsDialog*)> fnDo;
        QStringList lstAsked;
        int nMaskAfter;
    };
    const Case aCases[] = {
        {"Apply without an input", QString(), [](ToneToolsDialog* f) { f->press("btnApply"); },
         {"警告/图片尺寸不能为0"}, -1},
        {"Apply, input gone", Config().text(),
         [](ToneToolsDialog* f) {
             f->m_pcRAZ->removeParamGray8(5);
             f->press("btnApply");
         },
         {"警告/图像不存在."}, -1},
        {"Apply on a 1 x 40 input", QString(),
         [](ToneToolsDialog* f) {
             f->useInput(8);
             f->press("btnApply");
         },
         {"警告/Format of config string are invalid."}, -1},
        {"Apply on an input of another kind", Config().text().replace("<SrcPicType>0<", "<SrcPicType>1<"),
         [](ToneToolsDialog* f) { f->press("btnApply"); }, {"警告/Format of config string are invalid."}, -1},
        {"empty input chosen", QString(), [](ToneToolsDialog* f) { f->useInput(9); }, {"警告/图片尺寸不能为0"}, -1},
        {"mask of another size", Config().text(), [](ToneToolsDialog* f) { f->useMask(7); }, {strSize}, -1},
        {"mask of another size after a good one", Config().text(),
         [](ToneToolsDialog* f) {
             f->useMask(6);
             f->useMask(7);
         },
         {strSize}, -1},
        {"mask before an input", QString(), [](ToneToolsDialog* f) { f->useMask(6); }, {strSize}, -1},
        {"empty mask", Config().text(), [](ToneToolsDialog* f) { f->useMask(9); }, {"警告/图片尺寸不能为0"}, -1},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        // Each case opens the dialog anew with its own config string.
        open(c.strConfig);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        c.fnDo(this);
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_EQ(dialog()->maskPicID(), c.nMaskAfter);
        // No preview means the result canvas has no back image, or one of width 0.
        EXPECT_TRUE(dialog()->dstCanvas()->backImage().isNull() || dialog()->dstCanvas()->backImage().width() == 0);
        // (Except where the case itself took the input away.)
        if (QString(c.pchWhat) != "Apply, input gone")
        {
            EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        }
        // Value 5 is put again after each case, because one case removes it.
        putGray(5, 60, 40, 1);
    }
}

// OK without an input: the box, then the dialog closes with an empty text;
// Cancel gives an empty text too.
TEST_F(ToneToolsDialog, OkWithoutAnInputAndCancel)
{
    // OK with input -1 shows the box, yet the dialog still ends accepted, with an empty config
    // string.
    open(Config().text().replace("<SrcPicID>5<", "<SrcPicID>-1<"));
    EXPECT_EQ(ok(), QString());
    EXPECT_EQ(dialog()->result(), QDialog::Accepted);
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选中输入图像"}));

    open(Config().text());
    press("btnCancel");
    EXPECT_EQ(dialog()->getConfigString(), QString());
    EXPECT_EQ(dialog()->result(), QDialog::Rejected);
}

// Without a store the dialog lists nothing and OK leaves the text it had.
TEST_F(ToneToolsDialog, WithoutAStore)
{
    // The dialog is built on a null store. Its Gray8 table stays empty, and OK keeps the config
    // string it was given.
    DlgConfig cDlg(Config().text(), nullptr, nullptr);
    cDlg.show();
    EXPECT_EQ(cDlg.findChild<QTableWidget*>("tblGray8")->rowCount(), 0);
    QTest::mouseClick(cDlg.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    EXPECT_EQ(cDlg.getConfigString(), Config().text());
    EXPECT_EQ(m_cPrompts.take(), QStringList());
}
