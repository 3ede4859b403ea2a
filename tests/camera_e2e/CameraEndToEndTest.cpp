/*
 * Runs the whole engine on a one-task project whose data source is the simulated camera and whose
 * single step draws camera picture 1 into view 0. The first test writes a four-quarter PNG, points
 * the simulated camera at it through environment variables, opens the written project, runs every
 * task once and compares the drawing window byte by byte. The second test makes the next camera
 * init fail and expects the camera's text through getErrMsg and no drawing at all. Both end by
 * calling TaskMgr::deleteThis after their checks.
 */
#include <gtest/gtest.h>

#include <vector>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "corvex_test.h"
#include "lumoraengine.h"
#include "taskmgr.h"

namespace {

// Frame size, drawing window size and the ROI in the project text must agree; the project
// hardcodes 64,48, so changing these means changing that text too.
const int kWidth = 64;
const int kHeight = 48;

// The frame the simulated camera serves: four coloured quarters.
QRgb frameColour(int x, int y)
{
    // Quarters split at half width and half height: for example (10, 30) is top left and red, (40,
    // 30) is top right and green.
    if (y < kHeight / 2)
        return x < kWidth / 2 ? qRgb(250, 10, 20) : qRgb(10, 240, 30);
    return x < kWidth / 2 ? qRgb(15, 25, 230) : qRgb(200, 190, 60);
}

// The data source's OutputID 1 is what the drawing step's DataID 1 reads; PixFmt 1 asks the camera
// for colour pictures.
QString project()
{
    // One task: camera picture 1 drawn into view 0.
    return QString::fromUtf8(
        "<=TaskInfo=>\n<-TaskName->camera</-TaskName->\n<-Kernel->0</-Kernel->\n<-View->0</-View->\n"
        "<-DataSource->\n<DSName>CCD WebCam</DSName><OutputName>cam</OutputName>"
        "<OutputDescribe>camera</OutputDescribe><OutputType>RGB</OutputType><OutputID>1</OutputID>"
        "<Config><PixFmt>1</PixFmt><ROI>64,48</ROI></Config>\n</-DataSource->\n"
        "<-TaskItem->\n<-MaxExeTimes->-1</-MaxExeTimes->\n<-ArithmID->Nivo_Drawing</-ArithmID->\n"
        "<-OptionStr->\n<DataType>0</DataType><DataID>1</DataID><Config><Scale>0</Scale><Pos>1</Pos></Config>\n"
        "</-OptionStr->\n<-ClassName->系统</-ClassName->\n<-ArithmName->绘制对象</-ArithmName->\n"
        "<-Describe-></-Describe->\n</-TaskItem->\n\n</=TaskInfo=>\n");
}

} // namespace

TEST(CameraEndToEnd, FrameFromTheCameraSourceReachesTheDrawingWindow)
{
    QTemporaryDir cFrames;
    QTemporaryDir cWork;
    // Both folders are removed with these objects when the test returns, so the frame and project
    // last only for this test.
    ASSERT_TRUE(cFrames.isValid() && cWork.isValid());
    QImage cFrame(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            cFrame.setPixel(x, y, frameColour(x, y));
    // The saved PNG is the only frame file in the folder, so every frame the camera serves is this
    // picture.
    ASSERT_TRUE(cFrame.save(cFrames.filePath("frame.png")));
    // Read by the simulated camera when it opens.
    qputenv("CORVEX_FRAME_DIR", QFile::encodeName(cFrames.path()));
    // Three bytes per pixel makes the simulated camera serve colour frames rather than gray ones.
    qputenv("CORVEX_BYTES_PER_PIXEL", "3");

    const QString strProject = cWork.filePath("camera.lumo");
    QFile cFile(strProject);
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
    cFile.write(project().toUtf8());
    cFile.close();

    LumoraEngine* pcEngine = LumoraEngine::getInstance();
    QByteArray baPath = QFile::encodeName(strProject);
    // An empty string is the success result; any other text is the reason the project did not
    // open.
    ASSERT_STREQ(pcEngine->openTasksFile(baPath.data()), "");
    // The window size must be set before running so the drawing step has a view 0 of the frame's
    // size to draw into.
    pcEngine->useDrawingWindow(0, kWidth, kHeight);
    pcEngine->runAllTasksOnce();

    char achErr[1024] = {0};
    pcEngine->getErrMsg(achErr, sizeof achErr);
    EXPECT_STREQ(achErr, "");

    // Rows of the drawing window are padded to a multiple of four bytes: 3 × 64 = 192 needs no
    // padding, while a width of 61 would give 183 rounded up to 184.
    const int nRow = (3 * kWidth + 3) & ~3;
    std::vector<unsigned char> vecPicture(static_cast<size_t>(nRow) * kHeight, 0);
    ASSERT_EQ(pcEngine->getDrawingWindow(0, vecPicture.data(), kWidth, kHeight), 0);

    // The drawing window holds red, green, blue per pixel.
    int nWrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // Pixel x of row y starts at y × nRow + 3x, with red, green and blue in that order.
            const unsigned char* p = &vecPicture[static_cast<size_t>(y) * nRow + 3 * x];
            const QRgb c = frameColour(x, y);
            // A difference of up to 2 per channel is tolerated, as PNG colours may not come back
            // exactly.
            if (qAbs(p[0] - qRed(c)) > 2 || qAbs(p[1] - qGreen(c)) > 2 || qAbs(p[2] - qBlue(c)) > 2)
                ++nWrong;
        }
    EXPECT_EQ(nWrong, 0);
    TaskMgr::deleteThis();
}

TEST(CameraEndToEnd, CameraThatFailsToOpenIsReportedThroughTheTask)
{
    QTemporaryDir cWork;
    ASSERT_TRUE(cWork.isValid());
    const QString strProject = cWork.filePath("camera.lumo");
    QFile cFile(strProject);
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
    cFile.write(project().toUtf8());
    cFile.close();

    // Only the next camera init fails, with result 2; the engine then reports the camera's failure
    // text.
    corvex_test_fail_next_init(2);
    LumoraEngine* pcEngine = LumoraEngine::getInstance();
    QByteArray baPath = QFile::encodeName(strProject);
    ASSERT_STREQ(pcEngine->openTasksFile(baPath.data()), "");
    pcEngine->useDrawingWindow(0, kWidth, kHeight);
    pcEngine->runAllTasksOnce();

    char achErr[1024] = {0};
    pcEngine->getErrMsg(achErr, sizeof achErr);
    EXPECT_STREQ(achErr, "Connect CCD failed.");
    std::vector<unsigned char> vecPicture(static_cast<size_t>((3 * kWidth + 3) & ~3) * kHeight, 0);
    // -1 is returned because the failed source stopped the task before its drawing step.
    EXPECT_EQ(pcEngine->getDrawingWindow(0, vecPicture.data(), kWidth, kHeight), -1) << "no step ran";
    TaskMgr::deleteThis();
}
