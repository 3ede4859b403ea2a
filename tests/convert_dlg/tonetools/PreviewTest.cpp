// The gray processing dialog's preview: what the result canvas shows is what
// the step's run writes for the config string OK returns, and the store stays
// as it was; and the dialog through the built plug-in's showConfigWindow.

#include "ToneToolsDialogUtil.h"

#include <QComboBox>
#include <QDialog>

#include <functional>


using namespace tonedlg;

namespace
{

// Puts value 5 as input and value 6 as a mask that is black on columns 20..39. Its helpers type
// into fields and choose a fill value.
class ToneToolsPreview : public ToneDialogFixture
{
public:
    void SetUp() override
    {
        ToneDialogFixture::SetUp();
        putInputs();
    }
    void putInputs()
    {
        putGray(5, 60, 40, 1);
        // The mask: 0 on a band of columns 20..39, 255 elsewhere.
        Bytes vMask(60 * 40, 255);
        // For each row, bytes y*60+20 through y*60+39 are zeroed. Row 1 covers bytes 80..99.
        for (int y = 0; y < 40; ++y)
            std::fill(vMask.begin() + y * 60 + 20, vMask.begin() + y * 60 + 40, 0);
        putGrayBytes(6, 60, 40, vMask);
    }
    void setField(const char* pchName, const QString& strText)
    {
        DlgWidgets(dialog()).type(pchName, strText);
    }
    // The "set value" radio button comes first. The fill field only counts once that choice is
    // made.
    void fill(const QString& strValue)
    {
        press("rbSetVal");
        setField("edtFillVal", strValue);
    }
};

} // namespace

// Each case opens a config string, zooms to 0.6 and edits fields, then presses Apply. The preview
// must match what running OK's string writes into value 5, and neither Apply nor OK may change the
// store.
TEST_F(ToneToolsPreview, PreviewIsWhatTheRunWrites)
{
    struct Case
    {
        const char* pchWhat;
        int nType;
        int nMask;
        QString strROIs;
        std::function<void(ToneToolsPreview*)> fnEdit;
    };
    const Case aCases[] = {
        {"invert, whole picture", 0, -1, "", nullptr},
        {"invert, regions, fill 0", 0, -1, "5,5,20,10|40,20,30,30", [](ToneToolsPreview* f) { f->fill("0"); }},
        {"threshold typed 99.99, mask", 1, 6, "", [](ToneToolsPreview* f) { f->setField("edtThreshold", "99.99"); }},
        {"stretch, dark cut 0.0004, overlapping regions kept", 2, -1, "2,2,30,20|10,10,30,25",
         [](ToneToolsPreview* f) {
             f->setField("edtDarkCut", "0.0004");
             f->setField("edtBrightCut", "0.05");
         }},
        {"ratio 0.3, mask and a region past the edge, fill 40", 3, 6, "45,30,30,20",
         [](ToneToolsPreview* f) {
             f->setField("edtBrightRatio", "0.3");
             f->fill("40");
         }},
        {"maximum detail, regions", 4, -1, "0,0,30,20|30,20,30,20", nullptr},
        {"multiply by the mask, fill 30", 5, 6, "10,5,40,30", [](ToneToolsPreview* f) { f->fill("30"); }},
        {"multiply without a mask: nothing", 5, -1, "10,5,40,30", [](ToneToolsPreview* f) { f->fill("30"); }},
        {"gamma 2 with regions and a fill value", 6, 6, "10,5,40,30",
         [](ToneToolsPreview* f) {
             f->setField("edtGamma", "2");
             f->fill("9");
         }},
        {"gamma 0 (the run's smallest)", 6, -1, "", [](ToneToolsPreview* f) { f->setField("edtGamma", "0"); }},
        {"fill text 300 keeps the outside", 0, -1, "5,5,20,10", [](ToneToolsPreview* f) { f->fill("300"); }},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        // The run at the end of each case writes its result into value 5. The inputs are therefore
        // put again before the next case.
        putInputs();
        Config cIn;
        cIn.nType = c.nType;
        cIn.nMaskID = c.nMask;
        cIn.strROIs = c.strROIs;
        open(cIn.text());
        // Index 4 of cmbScale is "0.6". The preview bytes must not depend on the zoom.
        zoom(4);
        if (c.fnEdit)
            c.fnEdit(this);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        const Bytes vInput = stored(5, false);
        press("btnApply");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        const Bytes vPreview = preview();
        // vInput only fixes the expected size. The preview must hold one byte per input pixel.
        ASSERT_EQ(vPreview.size(), vInput.size());

        const QString strConfig = ok();
        ASSERT_FALSE(strConfig.isEmpty());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        ASSERT_EQ(runTone(strConfig), QString());
        // After the run, value 5 holds the step's output, which must equal the preview byte for
        // byte.
        EXPECT_TRUE(stored(5, false) == vPreview);
    }
}

// The result canvas paints the preview at the zoom.
TEST_F(ToneToolsPreview, ResultCanvasPaintsThePreview)
{
    // Zoom index 0 is "1", so the shot is 60 x 40 pixels. The default operation is invert.
    DlgConfig* pDlg = open(Config().text());
    zoom(0);
    press("btnApply");
    pDlg->dstCanvas()->grab(); // the first paint sizes the canvas to the picture
    const QImage cShot = pDlg->dstCanvas()->grab().toImage();
    ASSERT_EQ(cShot.size(), QSize(60, 40));
    const Bytes vInput = stored(5, false);
    // Inverting maps byte v to 255 - v. An input of 200 shows as 55, which is 0x373737 without
    // alpha.
    EXPECT_EQ(cShot.pixel(7, 3) & 0xFFFFFF, QRgb((255 - vInput[3 * 60 + 7]) * 0x010101));
}

// The built plug-in opens the dialog for the config string. The dialog must then show the
// threshold operation it carries (nType 1).
TEST_F(ToneToolsPreview, ShowConfigWindowReturnsWhatOkWrote)
{
    Config cIn;
    cIn.nMaskID = 6;
    cIn.nType = 1;
    cIn.strParams = "0.005,0.005,100,0.50,12,1.00";
    cIn.strROIs = "5,5,30,20";
    expectConfigWindow("ToneTools", cIn.text(), "灰度图像处理", QSize(60, 40), [](QDialog* pDlg) {
        EXPECT_EQ(pDlg->findChild<QComboBox*>("cmbArithm")->currentIndex(), 1);
    });
}
