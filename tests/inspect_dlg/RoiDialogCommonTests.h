#ifndef ROIDIALOGCOMMONTESTS_H
#define ROIDIALOGCOMMONTESTS_H

// What the Gray8 ROI dialogs of the inspection steps share, run over the
// dialog of the program that includes this: choosing the input, the ROI list
// and its duplicate rule, Cancel, a config string read and written again
// across a zoom change, and opening and previews that leave the store as it
// was.
//
// The program defines before including ROI_DIALOG_COMMON, the name of the
// tests' suite (one per program), and:
//   struct DialogTraits
//   {
//       static const char* const pchTitle;
//       // OK closes also when its check refused (an empty config string).
//       static const bool bOkAlwaysCloses;
//       // Fills what OK needs besides the input (an output name).
//       static void completeForOk(roidlg::RoiDialogFixture<DlgConfig>& f);
//       // A config string of the input nSrcID with the ROI item body
//       // strROIs (empty: none), written back unchanged by OK.
//       static QString config(int nSrcID, const QString& strROIs);
//   };

#include <QLineEdit>
#include <QScrollArea>

#include "DlgTextFit.h"
#include "RoiDialogTestUtil.h"

// Not in an unnamed namespace: the tests below, defined in this header,
// derive from it.
class ROI_DIALOG_COMMON : public roidlg::RoiDialogFixture<DlgConfig>
{
protected:
    // OK as the dialog's user presses it; the config string it leaves.
    QString ok()
    {
        press("btnOK");
        return m_pDlg->getConfigString();
    }
};

// The form as the step's users know it: its title and size, every caption
// shown whole.
TEST_F(ROI_DIALOG_COMMON, FormAndTextsWhole)
{
    ASSERT_TRUE(DlgTextFit::haveFont());
    open(QString());
    EXPECT_EQ(m_pDlg->windowTitle(), QString(DialogTraits::pchTitle));
    EXPECT_EQ(m_pDlg->size(), QSize(1000, 700));
    EXPECT_EQ(m_pDlg->minimumSize(), QSize(1000, 700));
    EXPECT_EQ(w<QTableWidget>("tblROI")->columnWidth(0), 220);
    EXPECT_EQ(w<QPushButton>("btnAddROI")->toolTip(),
              QString("<html><head/><body><p>在该区域范围内查找最佳匹配进行配准</p></body></html>"));
    EXPECT_EQ(DlgTextFit::cutTexts(m_pDlg), QStringList());
}

// "选择图像" takes the selected row: nothing without a row, the box for an
// empty picture (whose id is still the input), the picture on the canvas
// otherwise.
TEST_F(ROI_DIALOG_COMMON, InputChosenFromTheSelectedRow)
{
    using namespace roidlg;
    struct Case
    {
        const char* pchWhat;
        int nRow; // store id of the selected row, -1 none
        QStringList lstAsked;
        QString strShown;
        QSize cCanvas;
        bool bChosen;
    };
    const Case aCases[] = {
        {"no row", -1, {}, "", QSize(1, 1), false},
        {"empty picture", EMPTY, {"警告/图片尺寸不能为0"}, "Gray8:empty", QSize(1, 1), true},
        {"scene", SCENE, {}, "Gray8:scene", QSize(W, H), true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open(QString());
        useInput(c.nRow);
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_EQ(text("edtSrcPic"), c.strShown);
        m_pDlg->srcCanvas()->grab();
        EXPECT_EQ(m_pDlg->srcCanvas()->size(), c.cCanvas);
        EXPECT_EQ(m_pDlg->srcPicID(), c.bChosen ? c.nRow : -1);
        // OK without an input refuses it.
        if (!c.bChosen)
        {
            EXPECT_EQ(ok(), QString());
            EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选中输入图像"}));
            EXPECT_EQ(m_pDlg->isVisible(), !DialogTraits::bOkAlwaysCloses);
        }
    }
}

// "加入" adds the rectangle drawn right and down, at least 2 x 2 picture
// pixels; one with the same position and size as a listed ROI is refused,
// one of the same size elsewhere is added.
TEST_F(ROI_DIALOG_COMMON, RoiAddedOnlyWhenDrawnAndNew)
{
    struct Case
    {
        const char* pchWhat;
        QPoint cFrom, cTo;
        QStringList lstAsked;
        QStringList lstRows;
    };
    const QString strFirst = "10,10,40,20";
    const Case aCases[] = {
        {"same place and size", {10, 10}, {49, 29}, {"Warning/Current ROI in right view have existed."}, {strFirst}},
        {"same size elsewhere", {50, 50}, {89, 69}, {}, {strFirst, "50,50,40,20"}},
        {"other size at the same place", {10, 10}, {50, 29}, {}, {strFirst, "10,10,41,20"}},
        {"dragged leftward", {89, 50}, {50, 69}, {}, {strFirst}},
        {"dragged upward", {50, 69}, {89, 50}, {}, {strFirst}},
        {"one pixel high", {50, 50}, {89, 50}, {}, {strFirst}},
        {"one pixel wide", {50, 50}, {50, 69}, {}, {strFirst}},
        {"two by two", {50, 50}, {51, 51}, {}, {strFirst, "50,50,2,2"}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open(QString());
        useInput(roidlg::SCENE);
        addROI({10, 10}, {49, 29});
        ASSERT_EQ(roiRows(), QStringList({strFirst}));
        m_cPrompts.take();
        addROI(c.cFrom, c.cTo);
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_EQ(roiRows(), c.lstRows);
        EXPECT_EQ(m_pDlg->srcCanvas()->getROIs().size(), c.lstRows.size());
    }
}

// "删除" removes the selected row and the same ROI of the canvas.
TEST_F(ROI_DIALOG_COMMON, DeletedRowLeavesTheCanvasToo)
{
    open(DialogTraits::config(roidlg::SCENE, "10,10,40,20|50,50,40,20|100,60,31,17"));
    w<QTableWidget>("tblROI")->selectRow(1);
    press("btnDeleteROI");
    EXPECT_EQ(roiRows(), QStringList({"10,10,40,20", "100,60,31,17"}));
    EXPECT_EQ(m_pDlg->srcCanvas()->getROIs(),
              QList<QRect>({QRect(10, 10, 40, 20), QRect(100, 60, 31, 17)}));
}

// Cancel after changes returns nothing and leaves the store as it was.
TEST_F(ROI_DIALOG_COMMON, CancelReturnsNothing)
{
    const QByteArray baStore = storeDigest(m_pcRAZ);
    open(DialogTraits::config(roidlg::SCENE, "10,10,40,20"));
    useInput(roidlg::SMALL);
    addROI({5, 5}, {30, 30});
    DialogTraits::completeForOk(*this);
    press("btnCancel");
    EXPECT_FALSE(m_pDlg->isVisible());
    EXPECT_EQ(m_pDlg->getConfigString(), QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// A config string read into the widgets is written back unchanged by OK, the
// ROIs included, also after a zoom change in between.
TEST_F(ROI_DIALOG_COMMON, ConfigStringBackEqualAcrossZoom)
{
    for (const char* pchZoom : {"1", "0.5", "0.3"})
    {
        SCOPED_TRACE(pchZoom);
        const QString strIn = DialogTraits::config(roidlg::SCENE, "10,10,40,20|101,63,31,17|0,0,200,150");
        open(strIn);
        zoom(pchZoom);
        m_pDlg->srcCanvas()->grab();
        EXPECT_EQ(ok(), strIn);
        EXPECT_FALSE(m_pDlg->isVisible());
        EXPECT_EQ(m_cPrompts.take(), QStringList());
    }
}

// A ROI drawn at a zoom is held in picture pixels: zooming back keeps it.
TEST_F(ROI_DIALOG_COMMON, RoiDrawnAtAZoomIsInPicturePixels)
{
    open(QString());
    useInput(roidlg::SCENE);
    zoom("0.5");
    m_pDlg->srcCanvas()->grab();
    EXPECT_EQ(m_pDlg->srcCanvas()->size(), QSize(roidlg::W / 2, roidlg::H / 2));
    addROI({10, 10}, {29, 19});
    zoom("1");
    EXPECT_EQ(roiRows(), QStringList({"20,20,39,19"}));
    EXPECT_EQ(m_pDlg->srcCanvas()->getROIs(), QList<QRect>({QRect(20, 20, 39, 19)}));
}

// Opening and previews look pictures up and create nothing: a configured
// input the store no longer holds keeps its id, shows nothing, and its
// preview is refused; an empty one likewise.
TEST_F(ROI_DIALOG_COMMON, OpeningAndPreviewCreateNothing)
{
    for (int nID : {42, roidlg::EMPTY})
    {
        SCOPED_TRACE(nID);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        const QString strIn = DialogTraits::config(nID, "");
        open(strIn);
        EXPECT_EQ(text("edtSrcPic"), nID == 42 ? QString() : QString("Gray8:empty"));
        press("btnApply");
        EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图片尺寸不能为0"}));
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        // The id stays chosen and is written again.
        EXPECT_EQ(ok(), strIn);
    }
}

// Without a store the tables stay empty, the buttons do nothing and OK
// leaves the config string it was given (the dialog that always closes
// closes with it; the other stays open).
TEST_F(ROI_DIALOG_COMMON, WithoutAStoreTheConfigStringStays)
{
    const QString strIn = DialogTraits::config(roidlg::SCENE, "10,10,40,20");
    m_pDlg = DlgDriver<DlgConfig>::open(strIn, nullptr);
    EXPECT_EQ(w<QTableWidget>("tblGray8")->rowCount(), 0);
    EXPECT_EQ(w<QTableWidget>("tblROI")->rowCount(), 0);
    press("btnUseSrc");
    press("btnApply");
    press("btnOK");
    EXPECT_EQ(m_pDlg->getConfigString(), strIn);
    EXPECT_EQ(m_pDlg->isVisible(), !DialogTraits::bOkAlwaysCloses);
}

#endif
