// The saving step capturing a view: the queued drawing jobs are drawn into a
// picture of the view's canvas size and consumed.

#include <QFileInfo>
#include <QTemporaryDir>

#include "SaveLoadUtil.h"
#include "drawing.h"
#include "globalfunction.h"

namespace {

QString saveViewCfg(const QString& strFolder, int nWnd)
{
    return "<BasePath>" + strFolder +
           "</BasePath><StringID>view</StringID><IsStringID>0</IsStringID><Separator>-</Separator>"
           "<Identity>2</Identity><Format>2</Format><Exg>0</Exg>" +
           QString("<Wnd>%1</Wnd>").arg(nWnd);
}

void runDrawing(StepDataHub* pcRAZ, const QString& strConfig)
{
    QByteArray baConfig = strConfig.toUtf8();
    EXPECT_STREQ("", Drawing::execute(baConfig.data(), pcRAZ));
}

int queued(int nView)
{
    GlobalFunction* pcGF = GlobalFunction::getInstance();
    GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(nView);
    if (pcVDO == nullptr)
        return -1;
    const int n = pcVDO->m_nDOPos;
    pcGF->releaseViewDrawOption(nView, pcVDO);
    return n;
}

class ViewCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        GlobalFunction::getInstance()->addView(1, 40, 30);
        GlobalFunction::getInstance()->addView(2, 40, 30);
        // The drawing task's pictures: red colour 4 x 4, gray 4 x 4 with its
        // top-left quarter set.
        putDIB(m_pcTask.get(), 2, 4, 4, [](int, int) { return qRgb(255, 0, 0); });
        putGray8(m_pcTask.get(), 3, 4, 4, [](int x, int y) { return x < 2 && y < 2 ? 200 : 0; });
    }

    void TearDown() override
    {
        for (int n = 0; n < 6; ++n)
            GlobalFunction::getInstance()->removeView(n);
    }

    // Stretched red picture, then the set gray pixels painted white over it.
    void queueTwoJobs(int nView)
    {
        runDrawing(m_pcTask.get(), QString("<View>%1</View>").arg(nView) +
                                       "<DataType>0</DataType><DataID>2</DataID><Config><Scale>3</Scale><Pos>0</Pos>"
                                       "</Config>");
        runDrawing(m_pcTask.get(), QString("<View>%1</View>").arg(nView) +
                                       "<DataType>1</DataType><DataID>3</DataID><Config><Scale>3</Scale><Pos>0</Pos>"
                                       "<DrawMode><Mask>1,1</Mask><Val>2</Val></DrawMode></Config>");
    }

    QTemporaryDir m_cDir;
    StorePtr m_pcTask = newStore();
    StorePtr m_pcRAZ = newStore();
};

TEST_F(ViewCaptureTest, QueuedJobsAreDrawnOldestFirstAndConsumed)
{
    queueTwoJobs(1);
    ASSERT_EQ(2, queued(1));
    EXPECT_EQ(QString(), runSaving(m_pcRAZ.get(), saveViewCfg(m_cDir.path(), 1)));
    EXPECT_EQ(0, queued(1));

    const QImage cImage(m_cDir.filePath("view-.bmp"));
    ASSERT_EQ(QSize(40, 30), cImage.size());
    // White over the top-left quarter, red elsewhere.
    EXPECT_EQ(qRgb(255, 255, 255), cImage.pixel(5, 5));
    EXPECT_EQ(qRgb(255, 255, 255), cImage.pixel(15, 10));
    EXPECT_EQ(qRgb(255, 0, 0), cImage.pixel(35, 25));
    EXPECT_EQ(qRgb(255, 0, 0), cImage.pixel(25, 5));
    EXPECT_EQ(qRgb(255, 0, 0), cImage.pixel(5, 20));
    // The saving step's own store is not touched.
    EXPECT_EQ(0, storeCount(m_pcRAZ.get()));
}

TEST_F(ViewCaptureTest, OtherViewsKeepTheirJobs)
{
    queueTwoJobs(1);
    queueTwoJobs(2);
    runSaving(m_pcRAZ.get(), saveViewCfg(m_cDir.path(), 2));
    EXPECT_EQ(2, queued(1));
    EXPECT_EQ(0, queued(2));
    EXPECT_TRUE(QFileInfo::exists(m_cDir.filePath("view-.bmp")));
}

TEST_F(ViewCaptureTest, EmptyOrMissingQueueWritesNothing)
{
    // View 1 registered and empty; view 3 never registered.
    for (int nWnd : {1, 3})
    {
        SCOPED_TRACE(nWnd);
        EXPECT_EQ(QString(), runSaving(m_pcRAZ.get(), saveViewCfg(m_cDir.path(), nWnd)));
        EXPECT_TRUE(filesIn(m_cDir.path()).isEmpty());
    }
    // The view lock was handed back: the drawing step can queue again.
    queueTwoJobs(1);
    EXPECT_EQ(2, queued(1));
}

TEST_F(ViewCaptureTest, ViewWithoutCanvasSizeKeepsItsJobs)
{
    GlobalFunction::getInstance()->resizeViewCanvas(0, 0, 0);
    queueTwoJobs(0);
    runSaving(m_pcRAZ.get(), saveViewCfg(m_cDir.path(), 0));
    EXPECT_TRUE(filesIn(m_cDir.path()).isEmpty());
    EXPECT_EQ(2, queued(0));
}

} // namespace
