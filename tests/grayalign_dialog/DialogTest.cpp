// The gray alignment dialog: its form, the template captured with the mouse
// and saved in the input's values, the config string written in the step's
// order and read back, and the draw buttons.

#include "GrayAlignDialogUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "DlgText.h"
#include "DlgTextFit.h"
#include "stepkit.h"

using namespace graydlg;

namespace
{

class GrayAlignDialog : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        put(5, texture(200, 160, false, 3));
        put(6, texture(200, 160, true, 4));
        put(7, blank(200, 160, true, 0));
    }
    QStringList items(const char* pchCombo)
    {
        QStringList lst;
        QComboBox* pc = w<QComboBox>(pchCombo);
        for (int i = 0; i < pc->count(); ++i)
            lst << pc->itemText(i);
        return lst;
    }
};

} // namespace

// The form as the step's users know it, every caption shown whole (also the
// output widgets of select mode).
TEST_F(GrayAlignDialog, FormAndTextsWhole)
{
    ASSERT_TRUE(DlgTextFit::haveFont());
    DlgConfig* pDlg = open(QString());
    EXPECT_EQ(pDlg->windowTitle(), QString("基于匹配的配准"));
    EXPECT_EQ(pDlg->size(), QSize(1000, 700));
    EXPECT_EQ(pDlg->minimumSize(), QSize(1000, 700));
    QTabWidget* pcTabs = w<QTabWidget>("tabDataType");
    EXPECT_EQ(pcTabs->maximumSize(), QSize(280, 260));
    EXPECT_EQ(pcTabs->tabText(pcTabs->currentIndex()), QString("Gray8"));
    EXPECT_EQ(items("cmbMatchType"), QStringList({"直方图", "相关性"}));
    EXPECT_EQ(items("cmbAccDeg"), QStringList({"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(items("cmbErrDeg"), items("cmbAccDeg"));
    EXPECT_EQ(w<QComboBox>("cmbMatchType")->currentIndex(), 1);
    EXPECT_EQ(w<QComboBox>("cmbAccDeg")->currentIndex(), 3);
    EXPECT_EQ(w<QComboBox>("cmbErrDeg")->currentIndex(), 1);
    EXPECT_EQ(w<QPushButton>("btnDrawROI")->toolTip(),
              QString("<html><head/><body><p>在该区域范围内查找最佳匹配进行配准</p></body></html>"));
    EXPECT_FALSE(w<QWidget>("btnUseDst")->isVisible());

    EXPECT_EQ(DlgTextFit::cutTexts(pDlg), QStringList());
    press("rbSelect");
    EXPECT_TRUE(w<QWidget>("btnUseDst")->isVisible());
    EXPECT_EQ(DlgTextFit::cutTexts(pDlg), QStringList());
}

// Releasing the mouse after drawing the template area saves the picture
// pixels the dragged view pixels show, in the input's values: 8-bit indexed
// with 256 grays for gray, 24-bit colour for colour; pixels past the picture
// are 0. At zoom 0.5 each view pixel shows two picture pixels, so a drag over
// 40 view pixels cuts 80; at zoom 2 two view pixels show one. A refused,
// cancelled or failed save leaves no path.
TEST_F(GrayAlignDialog, TemplateCapturedOnRelease)
{
    struct Case
    {
        const char* pchWhat;
        int nKind;       // 1 gray id 5, 0 colour id 6
        float fZoom;     // a cmbScale item, else set on the canvas
        QPoint cFrom, cTo;
        QString strName; // the answer of the save dialog
        QRect cPicture;  // the template's area in picture pixels
        QStringList lstAfterSave;
        bool bSaved;
    };
    const QStringList lstSaved = {"消息/保存成功."};
    const Case aCases[] = {
        {"gray, zoom 0.5", 1, 0.5f, {20, 10}, {59, 49}, "t.bmp", QRect(40, 20, 80, 80), lstSaved, true},
        {"colour, zoom 0.5", 0, 0.5f, {20, 10}, {59, 49}, "t.png", QRect(40, 20, 80, 80), lstSaved, true},
        {"gray, zoom 2", 1, 2.0f, {20, 10}, {59, 49}, "z2.bmp", QRect(10, 5, 20, 20), lstSaved, true},
        {"colour, zoom 2", 0, 2.0f, {21, 11}, {58, 48}, "z2.bmp", QRect(10, 5, 20, 20), lstSaved, true},
        {"gray, zoom 0.3", 1, 0.3f, {20, 10}, {59, 49}, "z3.bmp", QRect(QPoint(66, 33), QPoint(198, 165)), lstSaved,
         true},
        // A PNG keeps the palette, so it reads back as a gray template.
        {"gray PNG", 1, 1.0f, {30, 20}, {69, 59}, "g.png", QRect(QPoint(30, 20), QPoint(69, 59)), lstSaved, true},
        {"gray past the corner", 1, 1.0f, {180, 150}, {209, 169}, "edge.bmp",
         QRect(QPoint(180, 150), QPoint(209, 169)), lstSaved, true},
        {"colour past the corner", 0, 1.0f, {190, 140}, {214, 165}, "edge.bmp",
         QRect(QPoint(190, 140), QPoint(214, 165)), lstSaved, true},
        {"gray past the corner, zoom 0.5", 1, 0.5f, {90, 70}, {104, 84}, "edge.bmp",
         QRect(QPoint(180, 140), QPoint(209, 169)), lstSaved, true},
        {"unknown suffix", 1, 1.0f, {10, 10}, {40, 40}, "t.xyz", QRect(), {"消息/保存失败."}, false},
        {"unsafe path", 1, 1.0f, {10, 10}, {40, 40}, "a[|]b.bmp", QRect(), {"警告/" + DlgText::unsafeMessage()},
         false},
        {"cancelled", 1, 1.0f, {10, 10}, {40, 40}, "", QRect(), {}, false},
        {"dragged up and left", 1, 1.0f, {40, 40}, {10, 10}, "up.bmp", QRect(), {"消息/保存失败."}, false},
        {"dragged up and left, zoom 0.5", 1, 0.5f, {40, 40}, {10, 10}, "up.bmp", QRect(), {"消息/保存失败."}, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        const QString strPath = c.strName.isEmpty() ? QString() : path(c.strName.toUtf8().constData());
        Config cIn;
        cIn.nSrcType = c.nKind;
        cIn.nSrcID = c.nKind == 1 ? 5 : 6;
        open(cIn.text());
        zoomTo(m_pDlg, m_pDlg->srcCanvas(), c.fZoom);
        m_cPrompts.answerPath(strPath);
        drawRect(1, c.cFrom, c.cTo);
        EXPECT_EQ(m_cPrompts.take(), QStringList(gszSaveAsked) + c.lstAfterSave);
        EXPECT_EQ(m_pDlg->srcCanvas()->getTemplateFilePath(), c.bSaved ? strPath : QString());
        if (!c.bSaved)
        {
            EXPECT_FALSE(!strPath.isEmpty() && QFileInfo::exists(strPath));
            continue;
        }
        const QImage cFile(strPath);
        ASSERT_FALSE(cFile.isNull());
        EXPECT_EQ(cFile.size(), c.cPicture.size());
        EXPECT_EQ(cFile.format() == QImage::Format_Indexed8, c.nKind == 1);
        const Picture cInput = get(c.nKind == 1 ? 5 : 6, c.nKind == 0);
        int nWrong = 0;
        for (int y = 0; y < cFile.height(); ++y)
            for (int x = 0; x < cFile.width(); ++x)
            {
                const int xs = c.cPicture.left() + x;
                const int ys = c.cPicture.top() + y;
                const bool bInside = xs < cInput.w && ys < cInput.h;
                if (c.nKind == 1)
                {
                    const int v = cFile.pixelIndex(x, y);
                    const QRgb uEntry = cFile.pixel(x, y) & 0xFFFFFF;
                    nWrong += v != (bInside ? cInput.at(xs, ys) : 0) || uEntry != QRgb(v * 0x010101);
                }
                else
                {
                    const QRgb v = cFile.pixel(x, y);
                    nWrong += bInside ? v != qRgb(cInput.at(xs, ys, 2), cInput.at(xs, ys, 1), cInput.at(xs, ys, 0))
                                      : v != qRgb(0, 0, 0);
                }
            }
        EXPECT_EQ(nWrong, 0);
        // What OK writes is the captured area.
        drawRect(2, {2, 2}, {99, 79});
        const QRect& r = c.cPicture;
        EXPECT_TRUE(ok().contains(QString("<TmplFilePath>%1</TmplFilePath><ROI1>%2,%3,%4,%5</ROI1>")
                                      .arg(strPath)
                                      .arg(r.left())
                                      .arg(r.top())
                                      .arg(r.width())
                                      .arg(r.height())));
    }
}

// Default controls, a captured template and a search area on Gray8 id 5 in
// place: every item in the step's order.
TEST_F(GrayAlignDialog, DefaultOkWritesTheItemsInOrder)
{
    open(QString());
    QTableWidget* pcGray = w<QTableWidget>("tblGray8");
    pcGray->selectRow(0);
    press("btnUseSrc");
    const QString strPath = path("tmpl.bmp");
    m_cPrompts.answerPath(strPath);
    drawRect(1, {100, 70}, {139, 109});
    drawRect(2, {40, 30}, {159, 129});
    const QByteArray baStore = storeDigest(m_pcRAZ);
    EXPECT_EQ(ok(), "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType><TmplFilePath>" + strPath +
                        "</TmplFilePath><ROI1>100,70,40,40</ROI1><ROI2>40,30,120,100</ROI2><UseCUDA>0</UseCUDA>"
                        "<Transform>0,0,0.000</Transform><MatchParam>1,3,1</MatchParam>");
    EXPECT_EQ(m_cPrompts.take(), QStringList({gszSaveAsked, "消息/保存成功."}));
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// Config strings read into the widgets and written again by OK; refused
// ones close empty with their box. Opening and OK leave the store as it was.
TEST_F(GrayAlignDialog, ConfigStringReadAndWrittenAgain)
{
    auto with = [](std::function<void(Config&)> fn) {
        Config c;
        c.strTmpl = "/tmp/t.bmp";
        fn(c);
        return c.text();
    };
    struct Case
    {
        const char* pchWhat;
        QString strIn;
        QString strOut;
        QStringList lstAsked;
    };
    const Case aCases[] = {
        {"gray in place", with([](Config&) {}), with([](Config&) {}), {}},
        {"settings", with([](Config& c) {
             c.strShift = "3,-4,12.500";
             c.strMatch = "0,5,2";
         }),
         with([](Config& c) {
             c.strShift = "3,-4,12.500";
             c.strMatch = "0,5,2";
         }),
         {}},
        {"colour into an output", with([](Config& c) {
             c.nSrcType = 0;
             c.nSrcID = 6;
             c.strDst = Config::output(0, 7);
         }),
         with([](Config& c) {
             c.nSrcType = 0;
             c.nSrcID = 6;
             c.strDst = Config::output(0, 7);
         }),
         {}},
        // The GPU asked for stays asked for, usable or not.
        {"GPU", with([](Config& c) { c.strCuda = "1"; }), with([](Config& c) { c.strCuda = "1"; }), {}},
        // Texts that are not numbers: 0; a mode past the items: none current.
        {"shift texts", with([](Config& c) { c.strShift = "+3,x,1e1"; }),
         with([](Config& c) { c.strShift = "3,0,10.000"; }), {}},
        {"mode past the items", with([](Config& c) { c.strMatch = "7,2,0"; }),
         with([](Config& c) { c.strMatch = "-1,2,0"; }), {}},
        // Short lists leave the defaults.
        {"short lists", with([](Config& c) {
             c.strShift = "5,6";
             c.strMatch = "0,0";
         }),
         with([](Config&) {}), {}},
        {"no template area", with([](Config& c) { c.strROI1 = "1,2,3"; }), "", {"警告/未截取模板"}},
        {"template area one pixel wide", with([](Config& c) { c.strROI1 = "10,10,1,30"; }), "",
         {"警告/未截取模板"}},
        {"search area one pixel high", with([](Config& c) { c.strROI2 = "10,10,30,1"; }), "", {"警告/未定义ROI"}},
        {"unsafe path", with([](Config& c) { c.strTmpl = "/tmp/a[:]b.bmp"; }), "",
         {"警告/" + DlgText::unsafeMessage()}},
        {"no input", with([](Config&) {}).remove("<SrcPicID>5</SrcPicID>"), "", {"警告/未选中输入图像"}},
        {"no output", with([](Config& c) { c.strDst = Config::output(1, -1); }), "", {"警告/未选中输出图像"}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(c.strIn);
        EXPECT_EQ(w<QCheckBox>("chkUseCuda")->isChecked(), c.strIn.contains("<UseCUDA>1"));
        EXPECT_EQ(ok(), c.strOut);
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
}

// The draw buttons switch each other off; rectangles keep their picture
// pixels through a zoom change and are painted red (template) and green
// (search area).
TEST_F(GrayAlignDialog, DrawButtonsAndZoom)
{
    open(Config().text());
    QPushButton* pcTmpl = w<QPushButton>("btnDrawROITmpl");
    QPushButton* pcSearch = w<QPushButton>("btnDrawROI");
    press("btnDrawROITmpl");
    EXPECT_FALSE(pcTmpl->styleSheet().isEmpty());
    press("btnDrawROI");
    EXPECT_TRUE(pcTmpl->styleSheet().isEmpty());
    EXPECT_FALSE(pcSearch->styleSheet().isEmpty());
    Form* pc = m_pDlg->srcCanvas();
    drag(pc, {20, 20}, {120, 100});
    EXPECT_EQ(m_cPrompts.take(), QStringList()); // only the template area saves
    EXPECT_EQ(pc->getROI2(), QRect(QPoint(20, 20), QPoint(120, 100)));
    press("btnDrawROI");
    EXPECT_TRUE(pcSearch->styleSheet().isEmpty());

    w<QComboBox>("cmbScale")->setCurrentIndex(9); // "0.1"
    w<QComboBox>("cmbScale")->setCurrentIndex(0);
    EXPECT_EQ(pc->getROI2(), QRect(QPoint(20, 20), QPoint(120, 100)));
    pc->grab();
    const QImage cShot = pc->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(cShot.pixel(70, 20), qRgb(0, 255, 0));
    EXPECT_EQ(cShot.pixel(120, 70), qRgb(255, 0, 0)); // ROI1 100,70,40,40: top edge
}

// The input and output choice by the selected row: accepted choices are
// recorded and shown, refused ones leave what was recorded.
TEST_F(GrayAlignDialog, ChoiceOfTheSelectedRow)
{
    put(8, texture(120, 90, false, 9));
    Config cIn;
    cIn.nSrcID = -1;
    open(cIn.text());
    QTableWidget* pcGray = w<QTableWidget>("tblGray8");
    QTableWidget* pcRGB = w<QTableWidget>("tblRGB");
    QTabWidget* pcTabs = w<QTabWidget>("tabDataType");
    // No row selected: nothing.
    EXPECT_EQ(m_pDlg->useCurrentSelectedPic(true), nullptr);
    EXPECT_EQ(m_pDlg->srcPicID(), -1);

    pcGray->selectRow(0); // id 5
    ArithmParam* pcInput = m_pDlg->useCurrentSelectedPic(true);
    ASSERT_NE(pcInput, nullptr);
    EXPECT_EQ(pcInput->getID(), 5);
    EXPECT_EQ(m_pDlg->srcPicType(), 1);
    EXPECT_EQ(m_pDlg->srcPicID(), 5);
    EXPECT_EQ(text("edtSrcPic"), "Gray8:" + pcInput->getName());

    struct Case
    {
        const char* pchWhat;
        int nTab, nRow;
        int nAcceptedID; // -1: refused
        QStringList lstAsked;
    };
    const Case aCases[] = {
        {"colour output for a gray input", 0, 1, -1, {"警告/输入和输出图像的格式必须相同."}},
        {"gray output of another size", 1, 1, -1, {"警告/输入和输出图像的尺寸必须相同."}},
        {"the input itself", 1, 0, 5, {}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        pcTabs->setCurrentIndex(c.nTab);
        (c.nTab == 0 ? pcRGB : pcGray)->selectRow(c.nRow);
        ArithmParam* pc = m_pDlg->useCurrentSelectedPic(false);
        EXPECT_EQ(pc != nullptr ? pc->getID() : -1, c.nAcceptedID);
        EXPECT_EQ(m_pDlg->dstPicID(), c.nAcceptedID);
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
    }
    press("rbSelect");
    EXPECT_TRUE(ok().contains("<DstType>1</DstType><DstPicType>1</DstPicType><DstPicID>5</DstPicID>"));
}

namespace
{
// The dialog counting the template cache clears of its OK.
class CountingDlg : public DlgConfig
{
public:
    using DlgConfig::DlgConfig;
    int m_nClears = 0;

protected:
    void clearTemplateOnOk() override
    {
        ++m_nClears;
    }
};
} // namespace

// OK always closes; only an OK whose checks passed clears the template
// cache. A GPU box that cannot be used stays as the config string set it.
TEST_F(GrayAlignDialog, OkClosesAndClearsTheCacheWhenAccepted)
{
    const bool bGpu = StepKit::GpuGate::forRequest(true).usable();
    Config cGood;
    cGood.strCuda = "1";
    Config cRefused = cGood;
    cRefused.strROI2 = "0,0,0,0";
    struct Case
    {
        const char* pchWhat;
        QString strIn;
        QString strOut;
        int nClears;
    };
    const Case aCases[] = {{"accepted", cGood.text(), cGood.text(), 1}, {"refused", cRefused.text(), "", 0}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        CountingDlg cDlg(c.strIn, m_pcRAZ, nullptr);
        cDlg.show();
        QCheckBox* pcCuda = cDlg.findChild<QCheckBox*>("chkUseCuda");
        EXPECT_EQ(pcCuda->isEnabled(), bGpu);
        EXPECT_TRUE(pcCuda->isChecked());
        QTest::mouseClick(cDlg.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        EXPECT_FALSE(cDlg.isVisible());
        EXPECT_EQ(cDlg.getConfigString(), c.strOut);
        EXPECT_EQ(cDlg.m_nClears, c.nClears);
        m_cPrompts.take();
    }
}
