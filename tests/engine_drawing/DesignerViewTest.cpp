// The designer's view registration: views start at 0 x 0 until their canvas
// reports its size.

#include <gtest/gtest.h>

#include "globalfunction.h"

namespace {

// A job that passes 3 and its id to the base and draws nothing; it only fills a place in a view's
// queue.
class CountedJob : public Drawing::DrawingOpt
{
public:
    explicit CountedJob(int nID)
        : Drawing::DrawingOpt(3, nID)
    {
    }
    void draw(QImage*, StepDataHub*) override
    {
    }
};

TEST(DesignerViews, AddingLeavesTheSizeToTheCanvas)
{
    GlobalFunction* pcGF = GlobalFunction::getInstance();
    // Registering a view before its canvas has reported a size leaves width and height at 0.
    pcGF->addView(0, static_cast<QWidget*>(nullptr));
    GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(0);
    ASSERT_NE(nullptr, pcVDO);
    EXPECT_EQ(0, pcVDO->m_nViewWidth);
    EXPECT_EQ(0, pcVDO->m_nViewHeight);
    pcVDO->pushDrawingOpt(new CountedJob(1));
    pcGF->releaseViewDrawOption(0, pcVDO);

    // The second addView of view 0, after the canvas reported 320 x 240, takes that size and keeps
    // the job pushed before: m_nDOPos stays 1.
    pcGF->resizeViewCanvas(0, 320, 240);
    pcGF->addView(0, static_cast<QWidget*>(nullptr));
    pcVDO = pcGF->requestViewDrawOption(0);
    ASSERT_NE(nullptr, pcVDO);
    EXPECT_EQ(320, pcVDO->m_nViewWidth);
    EXPECT_EQ(240, pcVDO->m_nViewHeight);
    EXPECT_EQ(1, pcVDO->m_nDOPos);
    pcGF->releaseViewDrawOption(0, pcVDO);

    // View 6 lies outside 0..5, so even after addView no draw option is handed out for it.
    pcGF->addView(6, static_cast<QWidget*>(nullptr));
    EXPECT_EQ(nullptr, pcGF->requestViewDrawOption(6));
    pcGF->removeView(0);
    EXPECT_EQ(nullptr, pcGF->requestViewDrawOption(0));
}

} // namespace
