#ifndef FEEDTESTUTIL_H
#define FEEDTESTUTIL_H

// Shared by the camera dialog and camera source tests: a widget application,
// the simulated camera reset before every test, frames from generated image
// files, and helpers to wait for the event loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "CCDWebCam.h"
#include "corvex.h"
#include "corvex_test.h"

namespace feedtest
{

// One widget application for the process, made by the first test that needs it.
inline QApplication* app()
{
    static int s_nArgc = 1;
    static char s_szName[] = "CameraFeedTest";
    static char* s_apszArgv[] = {s_szName, nullptr};
    static QApplication* s_pcApp = new QApplication(s_nArgc, s_apszArgv);
    return s_pcApp;
}

// Runs the event loop until fnDone holds or nTimeOutMS passed.
inline bool waitFor(const std::function<bool()>& fnDone, int nTimeOutMS = 5000)
{
    QElapsedTimer cClock;
    cClock.start();
    while (!fnDone())
    {
        if (cClock.elapsed() > nTimeOutMS)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Frame bytes b0, b1, b2 (blue, green, red) as a file colour.
inline QRgb frameColour(int b0, int b1, int b2)
{
    return qRgb(b2, b1, b0);
}

// Calls fnAction once with the first top-level widget named strName when it
// shows, from the event loop (for modal dialogs run by the code under test).
inline void whenShown(const QString& strName, const std::function<void(QWidget*)>& fnAction, int nTries = 500)
{
    QTimer::singleShot(10, [strName, fnAction, nTries]() {
        for (QWidget* pcWidget : QApplication::topLevelWidgets())
        {
            if (pcWidget->isVisible() && pcWidget->objectName() == strName)
            {
                fnAction(pcWidget);
                return;
            }
        }
        if (nTries > 0)
            whenShown(strName, fnAction, nTries - 1);
    });
}

} // namespace feedtest

// Each test starts with a reset simulated camera and a widget application;
// useFrames makes every frame show one generated picture.
class CameraFeedFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        feedtest::app();
        qunsetenv("CORVEX_FRAME_DIR");
        qunsetenv("CORVEX_BYTES_PER_PIXEL");
        corvex_test_reset();
        ASSERT_TRUE(m_cDir.isValid());
        ASSERT_EQ(0, CCDWebCam::driverUsers());
    }

    // One nWidth x nHeight picture for every frame; nBytesPerPixel 1 or 3.
    void useFrames(int nWidth, int nHeight, int nBytesPerPixel, const std::function<QRgb(int, int)>& fnPixel)
    {
        QImage cImage(nWidth, nHeight, QImage::Format_RGB32);
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                cImage.setPixel(x, y, fnPixel(x, y));
        ASSERT_TRUE(cImage.save(m_cDir.filePath(QStringLiteral("frame.png"))));
        qputenv("CORVEX_FRAME_DIR", QFile::encodeName(m_cDir.path()));
        qputenv("CORVEX_BYTES_PER_PIXEL", QByteArray::number(nBytesPerPixel));
    }

    void useUniformFrames(int nBytesPerPixel, int b0, int b1, int b2)
    {
        const QRgb uColour = feedtest::frameColour(b0, b1, b2);
        useFrames(16, 16, nBytesPerPixel, [uColour](int, int) { return uColour; });
    }

    QTemporaryDir m_cDir;
};

#endif
