// The text reading dialog: what it restores and writes back, its refusals
// with their exact texts, the region list, and a store that opening, the
// choices and Cancel leave as it was.

#include "TextReadDialogUtil.h"

#include <QLineEdit>
#include <QTabWidget>

#include <functional>

using namespace textdlg;

namespace
{
// Adds nothing to TextDialogFixture; each test below uses the fixture's open, press, pressOK,
// chooseGray, addRegion, zoom and storeDigest helpers on its own store.
class TextReadDialog : public TextDialogFixture
{
};
} // namespace

TEST_F(TextReadDialog, OpensAsConfiguredAndWritesTheSameBackAfterAZoomChange)
{
    putText(1, "text_bands");
    m_pcRAZ->getParamStrings(10)->setName("words");
    Config c;
    c.strFont = m_strFont;
    // Three regions as x,y,w,h joined by '|', the last with a negative x; they are listed in this
    // order and OK writes the same string back.
    c.strROIs = "10,20,30,40|5,5,8,8|-3,7,9,11";
    // Taken before opening, so the final check covers opening, both zoom changes and OK with an
    // output id the store already holds.
    const QByteArray baStore = storeDigest(m_pcRAZ);

    open(c.text());
    EXPECT_EQ(m_pDlg->windowTitle(), QString("图像反投影"));
    EXPECT_EQ(m_pDlg->size(), QSize(1000, 700));
    EXPECT_EQ(text("edtSrcPic"), QString("Gray8:page"));
    EXPECT_EQ(text("edtFontLIb"), m_strFont);
    EXPECT_EQ(text("edtOutput"), QString("words"));
    EXPECT_EQ(m_pDlg->engineFont(), m_strFont);
    // The canvas holds the whole source picture at the picture's own size.
    EXPECT_EQ(m_pDlg->srcCanvas()->backImage().size(), QSize(420, 240));
    EXPECT_EQ(roiRows(), QStringList({"10,20,30,40", "5,5,8,8", "-3,7,9,11"}));

    // Regions keep their picture pixels through any zoom.
    zoom("0.5");
    // After two changes in a row, the canvas still holds exactly the configured rectangles.
    zoom("0.7");
    EXPECT_EQ(m_pDlg->srcCanvas()->getROIs(),
              QList<QRect>({QRect(10, 20, 30, 40), QRect(5, 5, 8, 8), QRect(-3, 7, 9, 11)}));
    EXPECT_EQ(pressOK(), c.text());
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

TEST_F(TextReadDialog, TheFirstOkMakesTheOutputAndLaterOnesReuseIt)
{
    putText(1, "text_lines");
    Config c;
    c.strFont = m_strFont;
    // An output id of -1 makes the first OK create a new string value in the store, so the map
    // then holds exactly one entry.
    c.nOutID = -1;
    open(c.text());
    EXPECT_EQ(m_pDlg->outputID(), -1);
    const QString strFirst = pressOK();
    ASSERT_FALSE(strFirst.isEmpty());
    ASSERT_EQ(m_pcRAZ->requestParamStringsMap()->size(), 1);
    // With one entry, its key is the id OK wrote into the config string.
    const int nOut = m_pcRAZ->requestParamStringsMap()->firstKey();
    c.nOutID = nOut;
    // No regions: no <ROIs> item.
    EXPECT_EQ(strFirst, c.text());

    const QByteArray baStore = storeDigest(m_pcRAZ);
    // Reopened on what OK wrote, the output id now exists, so OK reuses it and neither the string
    // nor the store changes.
    open(strFirst);
    EXPECT_EQ(pressOK(), strFirst);
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

TEST_F(TextReadDialog, ASourceIdTheStoreDoesNotHoldIsNoChoice)
{
    putText(1, "text_lines");
    // Ids that are absent, not numbers, or name no picture read as no choice.
    for (const QString& strID : {QString("7"), QString("abc"), QString(""), QString("-4")})
    {
        SCOPED_TRACE(strID.toStdString());
        // Only the source id varies; the font is valid and the output id "x" is unreadable. "7" is
        // a number, but no picture sits at that id, since only id 1 holds one.
        const QString strConfig = "<SrcPicID>" + strID + "</SrcPicID><FontLib>" + m_strFont +
                                  "</FontLib><OutputStrID>x</OutputStrID><OutputName>n</OutputName>";
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(strConfig);
        EXPECT_EQ(text("edtSrcPic"), QString());
        EXPECT_EQ(m_pDlg->srcPicID(), -1);
        EXPECT_EQ(m_pDlg->outputID(), -1);
        EXPECT_EQ(pressOK(), QString());
        EXPECT_TRUE(m_pDlg->isVisible());
        EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选中输入图像"}));
        // With no source, the test button refuses without any prompt.
        press("btnTest");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
}

TEST_F(TextReadDialog, RefusalsKeepTheDialogOpenWithTheirTexts)
{
    putText(1, "text_lines");
    // An empty picture at id 2, used to reach the size-zero refusal.
    putGray(m_pcRAZ, 2, Picture());
    m_pcRAZ->getParamGray8(2)->setName("empty");
    QDir().mkpath(m_cTemp.path() + "/fonts");
    // A copy of the font in a folder named "fonts" rather than "tessdata", so choosing it breaks
    // the rule on the last folder's name.
    const QString strOutside = m_cTemp.path() + "/fonts/eng.traineddata";
    QFile::copy(m_strFont, strOutside);

    // Each case has a name for the trace, its actions on a freshly opened dialog, the exact
    // prompts it raises in order, and the font line expected after it.
    struct Case
    {
        const char* pchName;
        std::function<void(TextReadDialog*)> fnAct;
        QStringList lstPrompts;
        QString strFontAfter; // the font line afterwards
    };
    const QString strFont = m_strFont;
    // The two missing-font texts differ: OK's has no full stop, while the test's ends in one.
    const std::vector<Case> vCases = {
        {"OK without a font", [](TextReadDialog* t) { t->press("btnOK"); }, {"警告/未选择字库"}, QString()},
        {"test without a font", [](TextReadDialog* t) { t->press("btnTest"); }, {"警告/未选择字库."}, QString()},
        {"font outside a tessdata folder",
         [&](TextReadDialog* t) {
             t->m_cPrompts.answerPath(strOutside);
             t->press("btnSelectFontLib");
         },
         {gszFontAsked, "Warning/The last folder must be \"tessdata\""}, QString()},
        {"font path with a separator",
         [&](TextReadDialog* t) {
             // "[|]" in the path is refused as unsafe, like ">" and "[:]" in the output names
             // below.
             t->m_cPrompts.answerPath(t->m_cTemp.path() + "/a[|]b/tessdata/eng.traineddata");
             t->press("btnSelectFontLib");
         },
         {gszFontAsked, gszUnsafe}, QString()},
        {"font dialog cancelled", [](TextReadDialog* t) { t->press("btnSelectFontLib"); }, {gszFontAsked}, QString()},
        {"unsafe output name",
         [&](TextReadDialog* t) {
             t->m_cPrompts.answerPath(strFont);
             t->press("btnSelectFontLib");
             t->setText("edtOutput", "a>b");
             t->press("btnOK");
         },
         {gszFontAsked, gszUnsafe}, strFont},
        {"output name with [:]",
         [&](TextReadDialog* t) {
             t->m_cPrompts.answerPath(strFont);
             t->press("btnSelectFontLib");
             t->setText("edtOutput", "x[:]y");
             t->press("btnOK");
         },
         {gszFontAsked, gszUnsafe}, strFont},
        {"empty picture chosen",
         [](TextReadDialog* t) {
             // Choosing the empty picture warns at once; the test then stops at the missing font.
             t->chooseGray(2);
             t->press("btnTest");
         },
         {"警告/图片尺寸不能为0", "警告/未选择字库."}, QString()},
        {"test on an empty picture",
         [&](TextReadDialog* t) {
             t->chooseGray(2);
             t->m_cPrompts.answerPath(strFont);
             t->press("btnSelectFontLib");
             // With a font chosen, the test reaches the picture check and repeats the size-zero
             // warning.
             t->press("btnTest");
         },
         {"警告/图片尺寸不能为0", gszFontAsked, "警告/图片尺寸不能为0"}, strFont},
    };
    // Every case starts from an open on no config with picture 1 chosen. Afterwards the dialog
    // must still be visible, with no config string and an unchanged store.
    for (const Case& c : vCases)
    {
        SCOPED_TRACE(c.pchName);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(QString());
        chooseGray(1);
        EXPECT_EQ(text("edtSrcPic"), QString("Gray8:page"));
        c.fnAct(this);
        EXPECT_EQ(m_cPrompts.take(), c.lstPrompts);
        EXPECT_EQ(text("edtFontLIb"), c.strFontAfter);
        EXPECT_TRUE(m_pDlg->isVisible());
        EXPECT_EQ(m_pDlg->getConfigString(), QString());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
}

TEST_F(TextReadDialog, ARegionIsADuplicateOnlyAtTheSamePlaceAndSize)
{
    putText(1, "text_bands");
    open(QString());
    chooseGray(1);
    // At zoom 1, both end points are inclusive: 39-10+1 = 30 wide and 49-10+1 = 40 high, giving
    // "10,10,30,40".
    addRegion(QPoint(10, 10), QPoint(39, 49));
    // The same size elsewhere is another region.
    addRegion(QPoint(100, 100), QPoint(129, 139));
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    // The same place and size again is refused with the duplicate warning.
    addRegion(QPoint(100, 100), QPoint(129, 139));
    EXPECT_EQ(m_cPrompts.take(), QStringList({"Warning/Current ROI in right view have existed."}));
    // Narrower than 2 pixels, or dragged leftward: not added, no box.
    addRegion(QPoint(200, 10), QPoint(200, 60));
    addRegion(QPoint(260, 10), QPoint(220, 60));
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    // (300,0) to (319,9) gives 20 by 10, confirming the inclusive end point.
    addRegion(QPoint(300, 0), QPoint(319, 9));
    EXPECT_EQ(roiRows(), QStringList({"10,10,30,40", "100,100,30,40", "300,0,20,10"}));

    // Deleting the second row: the third region becomes the second.
    w<QTableWidget>("tblROI")->selectRow(1);
    // Selecting table row 1 makes region 1 the canvas's active region, which btnDeleteROI removes.
    EXPECT_EQ(m_pDlg->srcCanvas()->activeROI(), 1);
    press("btnDeleteROI");
    EXPECT_EQ(roiRows(), QStringList({"10,10,30,40", "300,0,20,10"}));
    EXPECT_EQ(m_pDlg->srcCanvas()->getROIs(), QList<QRect>({QRect(10, 10, 30, 40), QRect(300, 0, 20, 10)}));
}

TEST_F(TextReadDialog, RegionsDrawnAtAZoomAreInPicturePixels)
{
    putText(1, "text_bands");
    open(QString());
    chooseGray(1);
    zoom("0.5");
    // At 0.5, view points double: the start becomes 10,10 and the end 48,28, so the size is
    // 48-10+1 = 39 by 28-10+1 = 19.
    addRegion(QPoint(5, 5), QPoint(24, 14));
    zoom("1");
    // The same drag at zoom 1 is taken as is: 5,5,20,10.
    addRegion(QPoint(5, 5), QPoint(24, 14));
    EXPECT_EQ(roiRows(), QStringList({"10,10,39,19", "5,5,20,10"}));
}

TEST_F(TextReadDialog, CancelLeavesTheStoreAndGivesNothing)
{
    putText(1, "text_lines");
    Config c;
    c.strFont = m_strFont;
    c.nOutID = -1;
    // Digest taken before opening; a chosen picture, a region and a test run followed by Cancel
    // must leave the store as it was.
    const QByteArray baStore = storeDigest(m_pcRAZ);
    open(c.text());
    chooseGray(1);
    addRegion(QPoint(0, 0), QPoint(100, 40));
    press("btnTest");
    press("btnCancel");
    EXPECT_EQ(m_pDlg->result(), int(QDialog::Rejected));
    EXPECT_EQ(m_pDlg->getConfigString(), QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}
