// The ROI table tied to a ROI-list canvas: adding the drawn rectangle, the
// duplicate rule, deleting, restoring and writing the list.

#include "KitTestUtil.h"

#include "DlgPromptRecorder.h"
#include "RegionTable.h"

using namespace kittest;

namespace
{
// Each test builds a one-column tblROI table and a 200x150 ROI-list canvas with every pixel 80
// under a plain parent widget, and ties the two together with a RegionTable.
class RegionTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pcTable = new QTableWidget(0, 1, &m_cDialog);
        m_pcTable->setObjectName("tblROI");
        m_pcCanvas = new RoiListCanvas(&m_cDialog);
        std::vector<unsigned char> vGray(200 * 150, 80);
        m_pcCanvas->setBackImage(vGray.data(), 200, 150);
        // Built after the table and canvas exist; the table's column width and its selection and
        // edit rules checked in TableSettings are not set anywhere else in this fixture.
        m_pRegions.reset(new RegionTable(m_pcTable, m_pcCanvas, &m_cDialog));
        m_cDialog.show();
    }
    void TearDown() override
    {
        // Released first, while the table and canvas it points to are still alive under m_cDialog.
        m_pRegions.reset();
    }
    // Draws a rectangle on the canvas and presses "加入".
    bool add(const QPoint& cFrom, const QPoint& cTo)
    {
        drag(m_pcCanvas, cFrom, cTo);
        return m_pRegions->addCurrent();
    }
    QStringList rows() const
    {
        QStringList lst;
        for (int r = 0; r < m_pcTable->rowCount(); ++r)
            lst << m_pcTable->item(r, 0)->text();
        return lst;
    }

    // Declared first, so it is destroyed last, after every widget that could raise a prompt.
    DlgPromptRecorder m_cPrompts;
    QWidget m_cDialog;
    QTableWidget* m_pcTable = nullptr;
    RoiListCanvas* m_pcCanvas = nullptr;
    std::unique_ptr<RegionTable> m_pRegions;
};
} // namespace

TEST_F(RegionTableTest, TableSettings)
{
    EXPECT_EQ(m_pcTable->columnWidth(0), 220);
    EXPECT_EQ(m_pcTable->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(m_pcTable->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(m_pcTable->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(RegionTableTest, DuplicateRuleSameXYWidthAndHeight)
{
    ASSERT_TRUE(add(QPoint(0, 0), QPoint(9, 19)));
    // The drag from (0,0) to (9,19) covers 10 by 20 pixels, shown as x,y,width,height.
    EXPECT_EQ(rows(), QStringList({"0,0,10,20"}));
    EXPECT_EQ(m_pcCanvas->getCurrentROI().width(), 0); // the drawn rectangle is discarded
    EXPECT_FALSE(m_pcTable->item(0, 0)->flags() & Qt::ItemIsEditable);
    // The same place and size: refused with the box.
    EXPECT_FALSE(add(QPoint(0, 0), QPoint(9, 19)));
    EXPECT_EQ(m_cPrompts.take(), QStringList({"Warning/Current ROI in right view have existed."}));
    // The same size elsewhere, and another size at the same place: added.
    EXPECT_TRUE(add(QPoint(50, 50), QPoint(59, 69)));
    // Ending at (9,20) makes the height 21, so this is a different size at the same place and not
    // a duplicate.
    EXPECT_TRUE(add(QPoint(0, 0), QPoint(9, 20)));
    EXPECT_TRUE(m_cPrompts.take().isEmpty());
    EXPECT_EQ(rows(), QStringList({"0,0,10,20", "50,50,10,20", "0,0,10,21"}));
    EXPECT_EQ(m_pRegions->count(), 3);
    EXPECT_EQ(m_pRegions->roisText(), "0,0,10,20|50,50,10,20|0,0,10,21");
    // isDuplicate compares x, y, width and height, so moving x by one makes the rectangle
    // distinct.
    EXPECT_TRUE(RegionTable::isDuplicate(m_pRegions->rois(), QRect(50, 50, 10, 20)));
    EXPECT_FALSE(RegionTable::isDuplicate(m_pRegions->rois(), QRect(51, 50, 10, 20)));
}

TEST_F(RegionTableTest, TooSmallOrBackwardRectanglesAddNothing)
{
    // Zero width, zero height, and drags running left or up add nothing and raise no warning. A
    // 2x2 drag from (10,10) to (11,11) is accepted.
    struct Case
    {
        QPoint from, to;
    } aCases[] = {{{10, 10}, {10, 30}}, {{10, 10}, {30, 10}}, {{30, 10}, {10, 30}}, {{10, 30}, {30, 10}}};
    for (const Case& c : aCases)
        EXPECT_FALSE(add(c.from, c.to));
    EXPECT_EQ(m_pcTable->rowCount(), 0);
    EXPECT_TRUE(m_cPrompts.m_lstSeen.isEmpty());
    EXPECT_TRUE(add(QPoint(10, 10), QPoint(11, 11))); // 2 x 2
}

TEST_F(RegionTableTest, DeleteKeepsOrderAndSelectionSetsTheActiveROI)
{
    ASSERT_TRUE(add(QPoint(0, 0), QPoint(9, 9)));
    ASSERT_TRUE(add(QPoint(20, 0), QPoint(29, 9)));
    ASSERT_TRUE(add(QPoint(40, 0), QPoint(49, 9)));
    // Selecting a row makes the rectangle with that row's index the canvas's active ROI.
    m_pcTable->selectRow(2);
    EXPECT_EQ(m_pcCanvas->activeROI(), 2);
    m_pcTable->selectRow(1);
    EXPECT_EQ(m_pcCanvas->activeROI(), 1);
    // Deleting row 1 removes the middle entry from both the table and the canvas, and the rest
    // keep their order.
    m_pRegions->deleteSelected();
    EXPECT_EQ(rows(), QStringList({"0,0,10,10", "40,0,10,10"}));
    EXPECT_EQ(m_pcCanvas->getROIs(),
              QList<QRect>({QRect(QPoint(0, 0), QPoint(9, 9)), QRect(QPoint(40, 0), QPoint(49, 9))}));
    // Without a selection nothing is deleted.
    m_pcTable->clearSelection();
    m_pRegions->deleteSelected();
    EXPECT_EQ(m_pRegions->count(), 2);
}

TEST_F(RegionTableTest, RestoreShowsTheConfigTextAsWritten)
{
    ASSERT_TRUE(add(QPoint(0, 0), QPoint(9, 9)));
    // Restore replaces the entry added before. Each text's first four comma fields become the
    // rectangle: extra fields are shown but dropped from roisText, a field that is not a number
    // reads as 0, and an empty entry or one with three fields is skipped.
    m_pRegions->restore("5,6,7,8,extra|x,1,2,3||1,2,3|30,40,10,10");
    EXPECT_EQ(rows(), QStringList({"5,6,7,8,extra", "x,1,2,3", "30,40,10,10"}));
    EXPECT_EQ(m_pRegions->rois(), QList<QRect>({QRect(5, 6, 7, 8), QRect(0, 1, 2, 3), QRect(30, 40, 10, 10)}));
    EXPECT_EQ(m_pRegions->roisText(), "5,6,7,8|0,1,2,3|30,40,10,10");
    // An empty text leaves no entries and no rows.
    m_pRegions->restore("");
    EXPECT_EQ(m_pRegions->count(), 0);
    EXPECT_EQ(m_pcTable->rowCount(), 0);
    EXPECT_EQ(m_pRegions->roisText(), "");
    // addRestored shows the given text exactly as written, spaces included, beside the rectangle
    // it was given.
    m_pRegions->addRestored(QRect(1, 2, 3, 4), "1, 2, 3, 4");
    EXPECT_EQ(rows(), QStringList({"1, 2, 3, 4"}));
    m_pRegions->clear();
    EXPECT_EQ(m_pRegions->count(), 0);
    EXPECT_EQ(m_pcTable->rowCount(), 0);
}
