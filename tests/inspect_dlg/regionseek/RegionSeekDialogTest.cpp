// The region dialog: the behaviour the ROI dialogs share, its form and a new
// step's output, the refusals of OK and config strings read and written
// again.

#include "RegionSeekDialogTestUtil.h"

const char* const DialogTraits::pchTitle = "查找区域";

#define ROI_DIALOG_COMMON RegionSeekCommon
#include "RoiDialogCommonTests.h"

#include <QFontDatabase>
#include <QRadioButton>

#include "DlgText.h"

using namespace roidlg;
using seekdlg::Config;

namespace
{
class RegionSeekDialog : public RoiDialogFixture<DlgConfig>
{
protected:
    QString ok()
    {
        press("btnOK");
        return m_pDlg->getConfigString();
    }
    QList<int> areaIDs() const
    {
        return m_pcRAZ->requestParamAreasMap()->keys();
    }
};
} // namespace

// A new step: the form's defaults; the first OK makes the output area list
// named after the typed name and writes its id; reopening and OK again, or
// Cancel, make no second one and keep the first.
TEST_F(RegionSeekDialog, NewStepMakesItsOutputOnce)
{
    open(QString());
    EXPECT_EQ(m_pDlg->windowTitle(), QString(DialogTraits::pchTitle));
    EXPECT_EQ(m_pDlg->size(), QSize(1000, 700));
    EXPECT_EQ(m_pDlg->minimumSize(), QSize(1000, 700));
    const QStringList lstFields = {"edtMinArea", "edtMaxArea", "edtStartY", "edtEndY", "edtMaxAreaNum", "edtOutName"};
    QStringList lstShown;
    for (const QString& s : lstFields)
        lstShown << text(s.toLatin1().constData());
    EXPECT_EQ(lstShown, QStringList({"10", "-1", "128", "255", "999", ""}));
    EXPECT_TRUE(w<QRadioButton>("rbLargeToSmall")->isChecked());

    useInput(SCENE);
    type("edtOutName", "found");
    const QString strOut = ok();
    EXPECT_FALSE(m_pDlg->isVisible());
    ASSERT_EQ(areaIDs().size(), 1);
    const int nID = areaIDs().first();
    EXPECT_EQ(m_pcRAZ->getParamAreas(nID)->getName(), QString("found"));
    Config c;
    c.nAreaID = nID;
    c.strName = "found";
    EXPECT_EQ(strOut, c.text());

    const QByteArray baStore = storeDigest(m_pcRAZ);
    open(strOut);
    EXPECT_EQ(ok(), strOut);
    open(strOut);
    press("btnCancel");
    EXPECT_EQ(m_pDlg->getConfigString(), QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// A five-digit area shows whole in its field, and so does every caption
// (among them "类型：Areas" at the panel's right edge and "小于0表示无穷"
// beside the area fields), in the boards' font and in the desktop's own,
// in which the designer shows the dialog where that font is not installed.
TEST_F(RegionSeekDialog, FiveDigitAreasAndCaptionsShowWhole)
{
    ASSERT_TRUE(DlgTextFit::haveFont());
    open(QString());
    QFont cDesktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    cDesktop.setPointSize(9);
    const QFont aFonts[] = {m_pDlg->font(), cDesktop};
    for (const QFont& cFont : aFonts)
    {
        SCOPED_TRACE(cFont.family().toStdString());
        m_pDlg->setFont(cFont);
        EXPECT_EQ(DlgTextFit::cutTexts(m_pDlg), QStringList());
        for (const char* pchField : {"edtMinArea", "edtMaxArea"})
        {
            QLineEdit* pc = w<QLineEdit>(pchField);
            for (const QString& strArea : {QString("10000"), QString("99999")})
            {
                // Not scrolled: with the cursor at the end the text still
                // starts at the field's left.
                pc->setText(strArea);
                pc->setCursorPosition(0);
                pc->repaint();
                const int nStart = pc->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
                pc->setCursorPosition(strArea.size());
                pc->repaint();
                const int nEnd = pc->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
                EXPECT_GE(nEnd - nStart, pc->fontMetrics().horizontalAdvance(strArea) - 1)
                    << pchField << " " << strArea.toStdString();
            }
        }
    }
}

// OK refuses with its box, keeps the dialog open with an empty config string
// and makes nothing in the store.
TEST_F(RegionSeekDialog, OkRefusals)
{
    struct Case
    {
        const char* pchWhat;
        int nInput;
        QString strName;
        QString strMinArea;
        QString strAsked;
    };
    const QString strUnsafe = "警告/" + DlgText::unsafeMessage();
    const Case aCases[] = {
        {"no input", -1, "areas", "10", "警告/未选中输入图像"},
        {"no output name", SCENE, "", "10", "警告/未定义输出名称"},
        {"name with <", SCENE, "a<b", "10", strUnsafe},
        {"name with >", SCENE, "a>b", "10", strUnsafe},
        {"name with [|]", SCENE, "a[|]b", "10", strUnsafe},
        {"name with [:]", SCENE, "a[:]b", "10", strUnsafe},
        {"field with a tag", SCENE, "areas", "<MaxArea>5", strUnsafe},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(QString());
        if (c.nInput >= 0)
            useInput(c.nInput);
        setText("edtOutName", c.strName);
        setText("edtMinArea", c.strMinArea);
        EXPECT_EQ(ok(), QString());
        EXPECT_TRUE(m_pDlg->isVisible());
        EXPECT_EQ(m_cPrompts.take(), QStringList({c.strAsked}));
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
}

// Config strings read into the widgets and written again by OK: the texts of
// the fields as they were typed, the sort order, the valid ROI records.
TEST_F(RegionSeekDialog, ConfigStringReadAndWrittenAgain)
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
        QString strOut; // null: the input
    };
    const Case aCases[] = {
        {"defaults", with([](Config&) {}), strSame},
        {"small to large, limits, ROIs", with([](Config& c) {
             c.nToLarge = 1;
             c.strStartY = "0";
             c.strEndY = "40";
             c.strMinArea = "1";
             c.strMaxArea = "500";
             c.strMaxNum = "2";
             c.strROIs = "10,10,40,20|150,100,80,80";
         }),
         strSame},
        {"letters kept as typed", with([](Config& c) { c.strMinArea = "abc"; }), strSame},
        {"an input the store does not hold", with([](Config& c) { c.nSrcID = 42; }), strSame},
        {"order 2 is large to small", with([](Config& c) { c.nToLarge = 2; }), with([](Config&) {})},
        {"short ROI records skipped", with([](Config& c) { c.strROIs = "1,2,3||10,10,40,20|x"; }),
         with([](Config& c) { c.strROIs = "10,10,40,20"; })},
        {"missing fields stay empty", "<SrcPicID>3</SrcPicID><AreaID>77</AreaID><AreaName>areas</AreaName>",
         with([](Config& c) {
             c.strStartY = c.strEndY = c.strMinArea = c.strMaxArea = c.strMaxNum = "";
         })},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(c.strIn);
        EXPECT_EQ(ok(), c.strOut.isNull() ? c.strIn : c.strOut);
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }

    // An input id that is not a number names none: OK refuses.
    open("<SrcPicID>x</SrcPicID><AreaID>77</AreaID><AreaName>areas</AreaName>");
    EXPECT_EQ(ok(), QString());
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选中输入图像"}));
    // An area id that is not a number: OK makes a new output.
    open("<SrcPicID>3</SrcPicID><AreaID>y</AreaID><AreaName>areas</AreaName>");
    const QString strOut = ok();
    ASSERT_EQ(areaIDs().size(), 1);
    EXPECT_TRUE(strOut.contains(QString("<AreaID>%1</AreaID>").arg(areaIDs().first())));
}
