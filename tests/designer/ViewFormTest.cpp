// The view canvases: jobs drawn one per paint, the selection read-out in
// picture pixels, and the designer's capture of a view by the saving step.

#include <atomic>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include "DesignerTestUtil.h"
#include "StepDataHub.h"
#include "drawing.h"
#include "globalfunction.h"
#include "saving.h"
#include "viewform.h"

namespace {

// Fills the whole canvas with one colour; counts its draws.
class FillJob : public Drawing::DrawingOpt
{
public:
    // The job is placed at 0, 0 and its hub pointer is cleared, since draw ignores the hub.
    FillJob(QRgb uColour, std::atomic<int>* pnDrawn) : DrawingOpt(0, 0), m_uColour(uColour), m_pnDrawn(pnDrawn)
    {
        m_pcRAZ = nullptr;
    }
    void draw(QImage* pcCanvas, StepDataHub*) override
    {
        pcCanvas->fill(QColor(m_uColour));
        // The counter is optional; jobs pushed with null are not counted.
        if (m_pnDrawn != nullptr)
            ++*m_pnDrawn;
    }

private:
    QRgb m_uColour;
    std::atomic<int>* m_pnDrawn;
};

void push(int nView, Drawing::DrawingOpt* pcJob)
{
    GlobalFunction* pcGF = GlobalFunction::getInstance();
    // Each request is paired with a release so the view's draw option is not left held for the
    // paint code or the next test.
    GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(nView);
    ASSERT_NE(nullptr, pcVDO);
    pcVDO->pushDrawingOpt(pcJob);
    pcGF->releaseViewDrawOption(nView, pcVDO);
}

int queued(int nView)
{
    GlobalFunction* pcGF = GlobalFunction::getInstance();
    GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(nView);
    // m_nDOPos is read as the number of queued jobs; -1 means the view has no draw option.
    const int n = pcVDO != nullptr ? pcVDO->m_nDOPos : -1;
    if (pcVDO != nullptr)
        pcGF->releaseViewDrawOption(nView, pcVDO);
    return n;
}

QImage canvasCopy(ViewForm* pcView)
{
    // The canvas is copied between request and release so it is not held while the test inspects
    // the copy.
    QImage cCopy = pcView->requestCanvas()->copy();
    pcView->releaseCanvas();
    return cCopy;
}

class ViewFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_pcView = new ViewForm(0, nullptr);
        // The view is registered both in the static view array and with GlobalFunction, where the
        // saving step finds it; TearDown undoes both before and after deleting it.
        ViewForm::s_apcViewForms[0] = m_pcView;
        GlobalFunction::getInstance()->addView(0, m_pcView);
    }
    void TearDown() override
    {
        ViewForm::s_apcViewForms[0] = nullptr;
        delete m_pcView;
        GlobalFunction::getInstance()->removeView(0);
    }
    QString saveConfig(const QString& strName)
    {
        // Saving config that writes into the temporary directory under the given name from view 0.
        return QStringLiteral("<BasePath>") + m_cDir.path() + QStringLiteral("</BasePath><StringID>") + strName +
               QStringLiteral("</StringID><IsStringID>0</IsStringID><Separator></Separator><Identity>2</Identity>"
                              "<Format>1</Format><Exg>0</Exg><Wnd>0</Wnd>");
    }
    // The one file the saving step wrote.
    QImage savedPicture()
    {
        const QStringList lst = QDir(m_cDir.path()).entryList(QDir::Files);
        // Exactly one saved file is expected; on failure the found names are printed.
        EXPECT_EQ(1, lst.size()) << lst.join(',').toStdString();
        return lst.isEmpty() ? QImage() : QImage(m_cDir.filePath(lst.first()));
    }

    QTemporaryDir m_cDir;
    ViewForm* m_pcView = nullptr;
};

TEST_F(ViewFormTest, ACanvasOfNoSizeTakesNoJob)
{
    std::atomic<int> nDrawn{0};
    push(0, new FillJob(qRgb(255, 0, 0), &nDrawn));
    m_pcView->repaint();
    // Without a size the view neither draws nor removes the job: it stays queued as 1 and its
    // counter stays 0.
    EXPECT_FALSE(m_pcView->drawOneJob());
    EXPECT_EQ(0, nDrawn.load());
    EXPECT_EQ(1, queued(0));

    // Once it has a size, the paints drain the queue one job at a time.
    m_pcView->resize(40, 30);
    m_pcView->show();
    push(0, new FillJob(qRgb(0, 0, 255), &nDrawn));
    // Once sized and shown, paints draw the red job and then the blue one, so the last pixel, 39,
    // 29, ends blue.
    EXPECT_TRUE(QTest::qWaitFor([&nDrawn]() { return nDrawn.load() == 2; }, 3000));
    EXPECT_EQ(qRgb(0, 0, 255), canvasCopy(m_pcView).pixel(39, 29));
}

TEST_F(ViewFormTest, SelectionReadsOutInPictureCoordinates)
{
    m_pcView->resize(100, 80);
    m_pcView->show();
    // With scale 2 and offset 10, the expected read-out fits x = 5*2+10 = 20 and, counting both
    // end pixels, w = (14-5+1)*2 = 20, h = (9-5+1)*2 = 10.
    Drawing::s_acVSO[0].m_afScale[0] = 2.0f;
    Drawing::s_acVSO[0].m_afScale[1] = 2.0f;
    Drawing::s_acVSO[0].m_anOffset[0] = 10;
    Drawing::s_acVSO[0].m_anOffset[1] = 10;
    QTest::mousePress(m_pcView, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QMouseEvent cMove(QEvent::MouseMove, QPointF(14, 9), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pcView, &cMove);
    QTest::mouseRelease(m_pcView, Qt::LeftButton, Qt::NoModifier, QPoint(14, 9));
    EXPECT_EQ(QStringList({"x=20, y=20", "w=20, h=10"}), m_pcView->selectionTexts());

    // A drag up and to the left shows nothing, nor does a right click.
    QTest::mousePress(m_pcView, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    QMouseEvent cBack(QEvent::MouseMove, QPointF(20, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pcView, &cBack);
    EXPECT_TRUE(m_pcView->selectionTexts().isEmpty());
    QTest::mouseRelease(m_pcView, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // The scale options are static, so they are reset to defaults for the other tests.
    Drawing::s_acVSO[0] = Drawing::ViewScaleOpt();
}

TEST_F(ViewFormTest, WorkerCaptureEqualsTheCanvas)
{
    m_pcView->resize(40, 30);
    m_pcView->show();
    std::atomic<int> nDrawn{0};
    push(0, new FillJob(qRgb(0, 200, 0), &nDrawn));
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    std::atomic<bool> bDone{false};
    // The save runs on a worker while the GUI thread keeps processing events in qWaitFor, so the
    // view can paint the queued job before the capture.
    std::thread cWorker([&]() {
        QByteArray baConfig = saveConfig("cap").toUtf8();
        Saving::execute(baConfig.data(), pcRAZ);
        bDone = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&bDone]() { return bDone.load(); }, 5000));
    cWorker.join();
    StepDataHub::deleteInstance(pcRAZ);
    EXPECT_EQ(1, nDrawn.load());
    // Equality of QImage includes format, so the saved picture is converted to RGB888 to compare
    // with the canvas copy.
    const QImage cSaved = savedPicture().convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(canvasCopy(m_pcView), cSaved);
    EXPECT_EQ(qRgb(0, 200, 0), cSaved.pixel(0, 0));
}

TEST_F(ViewFormTest, ANeverEmptyQueueSavesAfterAboutASecond)
{
    // A hidden view never paints: its queue never empties.
    m_pcView->resize(40, 30);
    m_pcView->show();
    m_pcView->hide();
    push(0, new FillJob(qRgb(1, 2, 3), nullptr));
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    QElapsedTimer cClock;
    cClock.start();
    std::thread cWorker([&]() {
        QByteArray baConfig = saveConfig("slow").toUtf8();
        Saving::execute(baConfig.data(), pcRAZ);
    });
    // join blocks the GUI thread, so the job is never drawn; the save still finishes after about a
    // second, between 0.9 and 3 s, with a black picture.
    cWorker.join();
    const qint64 nMs = cClock.elapsed();
    StepDataHub::deleteInstance(pcRAZ);
    EXPECT_GE(nMs, 900);
    EXPECT_LT(nMs, 3000);
    EXPECT_EQ(qRgb(0, 0, 0), savedPicture().pixel(0, 0));
}

TEST_F(ViewFormTest, ACaptureOnTheGuiThreadDrawsTheQueueItself)
{
    m_pcView->resize(40, 30);
    m_pcView->show();
    std::atomic<int> nDrawn{0};
    push(0, new FillJob(qRgb(9, 9, 9), &nDrawn));
    push(0, new FillJob(qRgb(0, 0, 250), &nDrawn));
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    QElapsedTimer cClock;
    cClock.start();
    QByteArray baConfig = saveConfig("gui").toUtf8();
    // Run on the GUI thread, the save draws both queued jobs itself in under 500 ms, and the last
    // job's colour is saved.
    Saving::execute(baConfig.data(), pcRAZ);
    EXPECT_LT(cClock.elapsed(), 500);
    StepDataHub::deleteInstance(pcRAZ);
    EXPECT_EQ(2, nDrawn.load());
    EXPECT_EQ(qRgb(0, 0, 250), savedPicture().pixel(5, 5));
}

TEST_F(ViewFormTest, EnlargingKeepsThePictureTopLeft)
{
    m_pcView->resize(20, 10);
    m_pcView->show();
    // Short waits let the resize and paint events be processed before the canvas is read.
    QTest::qWait(20);
    std::atomic<int> nDrawn{0};
    push(0, new FillJob(qRgb(200, 0, 0), &nDrawn));
    EXPECT_TRUE(QTest::qWaitFor([&nDrawn]() { return nDrawn.load() == 1; }, 3000));
    m_pcView->resize(40, 30);
    QTest::qWait(20);
    const QImage cCanvas = canvasCopy(m_pcView);
    ASSERT_EQ(QSize(40, 30), cCanvas.size());
    // After enlarging from 20x10 to 40x30 the old picture stays at the top left: 19, 9 is still
    // red and 25, 20, outside it, is black.
    EXPECT_EQ(qRgb(200, 0, 0), cCanvas.pixel(19, 9));
    EXPECT_EQ(qRgb(0, 0, 0), cCanvas.pixel(25, 20));
}

} // namespace
