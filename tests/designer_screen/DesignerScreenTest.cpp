// The sample project in the designer's real window on an X display: both
// tasks run, both views show camera pictures, and a screenshot is kept in
// build/tests/screenshots/designer.png.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest/QTest>

#include "mainwindow.h"
#include "prompt.h"
#include "taskmgr.h"
#include "viewform.h"

namespace {

// Share of the canvas that is not black.
double litShare(ViewForm* pcView)
{
    QImage* pcCanvas = pcView->requestCanvas();
    const QImage cCopy = pcCanvas->copy();
    pcView->releaseCanvas();
    if (cCopy.isNull())
        return 0.0;
    qint64 nLit = 0;
    for (int y = 0; y < cCopy.height(); y += 4)
        for (int x = 0; x < cCopy.width(); x += 4)
            if ((cCopy.pixel(x, y) & 0xffffff) != 0)
                ++nLit;
    return static_cast<double>(nLit) / (((cCopy.width() + 3) / 4) * ((cCopy.height() + 3) / 4));
}

TEST(DesignerScreen, TheSampleProjectRunsInARealWindow)
{
    ASSERT_EQ(QStringLiteral("xcb"), QGuiApplication::platformName());
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QString strProject = cDir.filePath("sample.lumo");
    ASSERT_EQ(0, QProcess::execute("bash", {LUMO_SAMPLE_SCRIPT, strProject}));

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
    ASSERT_EQ(2, pcWindow->findChild<QTabWidget*>("tabWidget")->count());
    pcWindow->findChild<QAbstractButton*>("btnStartAll")->click();

    EXPECT_TRUE(QTest::qWaitFor(
        []() { return litShare(ViewForm::s_apcViewForms[0]) > 0.5 && litShare(ViewForm::s_apcViewForms[1]) > 0.5; },
        15000));
    QTest::qWait(500);

    const QPixmap cShot = pcWindow->windowHandle()->screen()->grabWindow(pcWindow->winId());
    QDir().mkpath(LUMO_SCREENSHOT_DIR);
    const QString strShot = QStringLiteral(LUMO_SCREENSHOT_DIR "/designer.png");
    ASSERT_TRUE(cShot.save(strShot));
    std::printf("screenshot: %s\n", qPrintable(strShot));
    const QImage cImage = cShot.toImage();
    EXPECT_EQ(pcWindow->size(), cImage.size() / cShot.devicePixelRatio());
    // The views' areas in the screenshot show the pictures, not black.
    for (int n = 0; n < 2; ++n)
    {
        ViewForm* pcView = ViewForm::s_apcViewForms[n];
        const QPoint cCentre = pcView->mapTo(pcWindow, pcView->rect().center());
        EXPECT_NE(0u, cImage.pixel(cCentre) & 0xffffff) << "view " << n;
    }

    pcWindow->findChild<QAbstractButton*>("btnStopAll")->click();
    for (int i = 0; i < TaskMgr::getInstance()->getTaskNum(); ++i)
        EXPECT_FALSE(TaskMgr::getInstance()->getTask(i)->IsRunning());
    EXPECT_TRUE(pcWindow->close());
    delete pcWindow;
    Prompt::setAnswerer(Prompt::Answerer());
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication cApp(argc, argv);
    return RUN_ALL_TESTS();
}
