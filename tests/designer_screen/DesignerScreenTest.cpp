// The sample project in the designer's real window on an X display: both
// tasks run, both views show camera pictures, and a screenshot is kept in
// build/tests/screenshots/designer.png.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVector>
#include <QWindow>
#include <QtTest/QTest>

#include "mainwindow.h"
#include "prompt.h"
#include "taskmgr.h"
#include "viewform.h"

namespace {

// The simulated camera's picture: four coloured quarters.
const QRgb s_auQuarter[4] = {qRgb(230, 20, 30), qRgb(20, 210, 40), qRgb(30, 40, 220), qRgb(220, 200, 50)};

void serveQuarters(const QString& strDir)
{
    QImage cFrame(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < cFrame.height(); ++y)
        for (int x = 0; x < cFrame.width(); ++x)
            cFrame.setPixel(x, y, s_auQuarter[(y < 240 ? 0 : 2) + (x < 320 ? 0 : 1)]);
    ASSERT_TRUE(cFrame.save(strDir + QStringLiteral("/frame.png")));
    // The frame directory and 3 bytes per pixel are passed through environment variables that the
    // test clears at its end.
    qputenv("CORVEX_FRAME_DIR", QFile::encodeName(strDir));
    qputenv("CORVEX_BYTES_PER_PIXEL", "3");
}

// Points of a view, relative to its top left, inside its four quarters near
// the centre: wherever the picture is scaled to, its centre is the view's.
QVector<QPoint> quarterPoints(const QSize& cSize)
{
    const int cx = cSize.width() / 2;
    const int cy = cSize.height() / 2;
    const int dx = cSize.width() / 4;
    // For a 400x300 view the points are 100,142, 300,142, 100,158 and 300,158, in the order of the
    // quarter colours.
    return {{cx - dx, cy - 8}, {cx + dx, cy - 8}, {cx - dx, cy + 8}, {cx + dx, cy + 8}};
}

bool showsQuarters(const QImage& cImage, const QPoint& cOrigin, const QSize& cSize)
{
    const QVector<QPoint> vecAt = quarterPoints(cSize);
    for (int i = 0; i < 4; ++i)
    {
        const QPoint cAt = cOrigin + vecAt[i];
        // A point outside the image fails the check instead of reading out of range.
        if (!cImage.rect().contains(cAt))
            return false;
        const QRgb c = cImage.pixel(cAt);
        const QRgb e = s_auQuarter[i];
        // Each channel may differ by up to 6, allowing for scaling and colour conversion on the
        // way to the screen.
        if (qAbs(qRed(c) - qRed(e)) > 6 || qAbs(qGreen(c) - qGreen(e)) > 6 || qAbs(qBlue(c) - qBlue(e)) > 6)
            return false;
    }
    return true;
}

bool canvasShowsQuarters(ViewForm* pcView)
{
    const QImage cCopy = pcView->requestCanvas()->copy();
    pcView->releaseCanvas();
    return showsQuarters(cCopy, QPoint(0, 0), cCopy.size());
}

TEST(DesignerScreen, TheSampleProjectRunsInARealWindow)
{
    // The test needs a real X display, so it stops unless the xcb platform is in use.
    ASSERT_EQ(QStringLiteral("xcb"), QGuiApplication::platformName());
    QTemporaryDir cDir;
    QTemporaryDir cFrames;
    ASSERT_TRUE(cDir.isValid() && cFrames.isValid());
    serveQuarters(cFrames.path());
    const QString strProject = cDir.filePath("sample.lumo");
    // The sample project is built by the script; a non-zero exit stops the test.
    ASSERT_EQ(0, QProcess::execute("bash", {LUMO_SAMPLE_SCRIPT, strProject}));

    // Open-file prompts get the project path, questions get yes, and any message prompt fails the
    // test.
    Prompt::setAnswerer([strProject](const Prompt::Request& cRequest) {
        Prompt::Answer cAnswer;
        if (cRequest.eKind == Prompt::Kind::OpenFile)
            cAnswer.strPath = strProject;
        else if (cRequest.eKind == Prompt::Kind::Question)
            cAnswer.eButton = QMessageBox::Yes;
        else if (cRequest.eKind == Prompt::Kind::Message)
            ADD_FAILURE() << cRequest.strText.toStdString();
        return cAnswer;
    });
    MainWindow* pcWindow = new MainWindow(nullptr);
    pcWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pcWindow));
    pcWindow->findChild<QAction*>("openOption")->trigger();
    // The sample project is expected to open as two task tabs.
    ASSERT_EQ(2, pcWindow->findChild<QTabWidget*>("tabWidget")->count());
    pcWindow->findChild<QAbstractButton*>("btnStartAll")->click();

    EXPECT_TRUE(QTest::qWaitFor(
        []() {
            return canvasShowsQuarters(ViewForm::s_apcViewForms[0]) &&
                   canvasShowsQuarters(ViewForm::s_apcViewForms[1]);
        },
        15000));
    QTest::qWait(500);

    const QPixmap cShot = pcWindow->windowHandle()->screen()->grabWindow(pcWindow->winId());
    QDir().mkpath(LUMO_SCREENSHOT_DIR);
    const QString strShot = QStringLiteral(LUMO_SCREENSHOT_DIR "/designer.png");
    ASSERT_TRUE(cShot.save(strShot));
    std::printf("screenshot: %s\n", qPrintable(strShot));
    const QImage cImage = cShot.toImage();
    // The screenshot is in device pixels; dividing by the ratio gives the window's size.
    EXPECT_EQ(pcWindow->size(), cImage.size() / cShot.devicePixelRatio());
    // The two views' areas in the screenshot show the camera's picture, the
    // other two stay black.
    for (int n = 0; n < 4; ++n)
    {
        ViewForm* pcView = ViewForm::s_apcViewForms[n];
        // View positions and sizes are scaled by the same ratio to find their areas in the
        // screenshot.
        const QPoint cOrigin = pcView->mapTo(pcWindow, QPoint(0, 0)) * cShot.devicePixelRatio();
        const QSize cSize = pcView->size() * cShot.devicePixelRatio();
        if (n < 2)
        {
            EXPECT_TRUE(showsQuarters(cImage, cOrigin, cSize)) << "view " << n + 1;
        }
        else
        {
            // Views 3 and 4 must be black at their centre; the mask drops the alpha byte.
            EXPECT_EQ(0u, cImage.pixel(cOrigin + QPoint(cSize.width() / 2, cSize.height() / 2)) & 0xffffff)
                << "view " << n + 1;
        }
    }

    pcWindow->findChild<QAbstractButton*>("btnStopAll")->click();
    // Stop All must leave every task of the manager stopped.
    for (int i = 0; i < TaskMgr::getInstance()->getTaskNum(); ++i)
        EXPECT_FALSE(TaskMgr::getInstance()->getTask(i)->IsRunning());
    EXPECT_TRUE(pcWindow->close());
    delete pcWindow;
    // The answerer and environment are reset so nothing outlives the test.
    Prompt::setAnswerer(Prompt::Answerer());
    qunsetenv("CORVEX_FRAME_DIR");
    qunsetenv("CORVEX_BYTES_PER_PIXEL");
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest runs first and strips its own flags from argc and argv before QApplication
    // sees them.
    QApplication cApp(argc, argv);
    return RUN_ALL_TESTS();
}
