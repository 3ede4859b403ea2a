// The binary pattern dialog's preview ("识  别"): its text is what the step
// writes for the config string OK returns, it leaves the store as it was,
// and it shows the regions' foreground once, as the step binarises them.

#include "BinarySeekDialogTestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSet>

using namespace bstest;

namespace
{

class BinarySeekPreview : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // The same shapes, gray and in colour: a square and a bar, bright on dark.
        auto bright = [](int x, int y) {
            const bool bSquare = x >= 12 && x < 24 && y >= 12 && y < 24;
            const bool bBar = x >= 50 && x < 70 && y >= 15 && y < 20;
            const bool bDot = x >= 30 && x < 33 && y >= 40 && y < 43;
            return bSquare || bBar || bDot;
        };
        putGray8(123, 80, 60, [&](int x, int y) { return bright(x, y) ? 220 : (x + y) % 50; }, "cam");
        putDIB(200, 80, 60,
               [&](int x, int y, unsigned char* p) {
                   p[0] = bright(x, y) ? 40 : 90;             // blue
                   p[1] = bright(x, y) ? 180 : (x * 3) % 60; // green
                   p[2] = bright(x, y) ? 250 : 30;            // red
               },
               "colour");
        m_strTemplates = saveTemplate("sq.bmp", twoValued(12, 12, [](int, int) { return true; })) + "[:]S[|]" +
                         saveTemplate("bar.bmp", twoValued(20, 5, [](int, int) { return true; })) + "[:]B[|]" +
                         saveTemplate("ring.bmp", twoValued(12, 12, [](int x, int y) {
                                          return x < 2 || y < 2 || x > 9 || y > 9;
                                      })) +
                         "[:]R";
    }

    QString config(int nType, int nID, const QString& strMatch, int nMethod, const QString& strROIs)
    {
        return QString("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID><Output>9</Output>"
                       "<OutputName>res</OutputName><MatchParam>%3</MatchParam><SplitStr>-</SplitStr>"
                       "<UseCUDA>0</UseCUDA><Arithm>%4</Arithm><Templates>")
                   .arg(nType)
                   .arg(nID)
                   .arg(strMatch)
                   .arg(nMethod) +
               m_strTemplates + "</Templates><ROIs>" + strROIs + "</ROIs>";
    }

    QString m_strTemplates;
};

struct PreviewCase
{
    int nType;
    int nID;
    const char* pchMatch;
    int nMethod;
    const char* pchROIs;
};

// For each picture kind, method and setting: the preview's text equals what
// the run writes for the config string OK returns, and the preview changes
// nothing in the store.
TEST_F(BinarySeekPreview, PreviewEqualsRun)
{
    const PreviewCase aCases[] = {
        {1, 123, "0,0,128,2", 0, "8,8,20,20|45,10,30,15"},
        {1, 123, "0,0,128,0", 1, "8,8,20,20|45,10,30,15|26,36,10,10"},
        {1, 123, "1,0,100,1", 2, "8,8,20,20|45,10,30,15"},
        {1, 123, "0,1,128,2", 0, "8,8,20,20|45,10,30,15"},
        {0, 200, "0,0,128,2", 0, "8,8,20,20|45,10,30,15"},
        {0, 200, "0,0,100,0", 2, "8,8,20,20|45,10,30,15|26,36,10,10"},
        {0, 200, "1,1,90,1", 1, "8,8,20,20|45,10,30,15"},
        {1, 123, "0,0,128,2", 0, ""},
    };
    QStringList lstShown;
    for (const PreviewCase& c : aCases)
    {
        const QString s = config(c.nType, c.nID, c.pchMatch, c.nMethod, c.pchROIs);
        SCOPED_TRACE(s.toStdString());
        open(s);
        const QByteArray baBefore = storeDigest(m_pcRAZ);
        press("btnMatch");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
        const QString strShown = text("edtResult");
        press("btnOK");
        ASSERT_EQ(m_pDlg->getConfigString(), s);
        ASSERT_EQ(binarySeekPlugin().execute(m_pDlg->getConfigString(), m_pcRAZ), QString());
        EXPECT_EQ(strShown, text0(m_pcRAZ, 9));
        EXPECT_FALSE(strShown.isEmpty());
        lstShown << strShown;
    }
    // The cases give different results (the regions' winners and scores).
    EXPECT_GE(QSet<QString>(lstShown.begin(), lstShown.end()).size(), 5) << lstShown.join(" ").toStdString();
}

// Without regions the preview shows the score alone, as the step writes it.
TEST_F(BinarySeekPreview, NoRegionsShowsOne)
{
    open(config(1, 123, "0,0,128,2", 0, ""));
    press("btnMatch");
    EXPECT_EQ(text("edtResult"), QString("[1.00]"));
}

// A template the preview cannot read is reported and skipped; its row keeps
// its place and never wins.
TEST_F(BinarySeekPreview, UnreadableTemplateSkipped)
{
    QImage cColour(12, 12, QImage::Format_RGB888);
    cColour.fill(Qt::white);
    QString s = config(1, 123, "0,0,128,2", 0, "8,8,20,20");
    s.replace("[:]S[|]", "[:]S[|]" + saveTemplate("colour.bmp", cColour) + "[:]X[|]");
    open(s);
    press("btnMatch");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/模板图像必须为8位BMP, 行位置:1"}));
    EXPECT_FALSE(text("edtResult").startsWith("X"));
}

// The preview's checks: input, templates, regions, the input in the store
// (looked up without making it).
TEST_F(BinarySeekPreview, PreviewRefusals)
{
    open(QString());
    press("btnMatch");
    QString s = config(1, 123, "0,0,128,2", 0, "8,8,1,20");
    open(s);
    press("btnMatch");
    s.replace("<SrcPicID>123</SrcPicID>", "<SrcPicID>77</SrcPicID>");
    open(s);
    m_pDlg->findChild<QTabWidget*>("tabDataType")->setCurrentIndex(1);
    const QByteArray baBefore = storeDigest(m_pcRAZ);
    press("btnMatch");
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选择输入图像.", "警告/非法ROI, 行位置:0", "警告/输入图像不存在."}));
}

// On a colour picture whose red and blue differ, the overlay marks red what
// the step counts as foreground: red 200 (gray 59) above 40, blue 200 (gray
// 22) not. It is drawn once: the next paint shows the picture.
TEST_F(BinarySeekPreview, OverlayMarksTheStepsForeground)
{
    putDIB(300, 40, 30,
           [](int x, int, unsigned char* p) {
               p[0] = x < 20 ? 0 : 200; // blue
               p[1] = 0;
               p[2] = x < 20 ? 200 : 0; // red
           },
           "rb");
    QString s = config(0, 300, "0,0,40,0", 0, "2,2,36,26");
    open(s);
    Form* pc = m_pDlg->srcCanvas();
    pc->grab();
    press("btnMatch");
    EXPECT_TRUE(pc->overlayPending());
    const QImage cOnce = pc->grab().toImage();
    const QImage cNext = pc->grab().toImage();
    EXPECT_EQ(cOnce.pixel(10, 10) & 0xffffff, 0xff0000u);
    EXPECT_EQ(cOnce.pixel(30, 10) & 0xffffff, 0x0000c8u);
    EXPECT_EQ(cNext.pixel(10, 10) & 0xffffff, 0xc80000u);
    EXPECT_FALSE(pc->overlayPending());

    // The same on the step's side: a template of the red half's shape is
    // found whole in the region's foreground (containment 1.00).
    const QString strHalf =
        saveTemplate("half.bmp", twoValued(36, 26, [](int x, int) { return x < 18; })) + "[:]H";
    s.replace(m_strTemplates, strHalf).replace("<Arithm>0</Arithm>", "<Arithm>1</Arithm>");
    open(s);
    pc = m_pDlg->srcCanvas();
    press("btnMatch");
    EXPECT_EQ(text("edtResult"), QString("H[1.00]"));
    // Zoom 0.5: the overlay is drawn at the zoomed place.
    w<QComboBox>("cmbScale")->setCurrentIndex(5);
    press("btnMatch");
    const QImage cHalf = pc->grab().toImage();
    EXPECT_EQ(cHalf.pixel(5, 5) & 0xffffff, 0xff0000u);
    EXPECT_EQ(cHalf.pixel(15, 5) & 0xffffff, 0x0000c8u);

    // A gray picture's own values are binarised: 129 is above 128, 128 not.
    putGray8(301, 20, 10, [](int x, int) { return x < 10 ? 129 : 128; }, "g");
    open(config(1, 301, "0,0,128,0", 0, "0,0,20,10"));
    pc = m_pDlg->srcCanvas();
    press("btnMatch");
    const QImage cGray = pc->grab().toImage();
    EXPECT_EQ(cGray.pixel(5, 5) & 0xffffff, 0xff0000u);
    EXPECT_EQ(cGray.pixel(15, 5) & 0xffffff, 0x808080u);
}

} // namespace
