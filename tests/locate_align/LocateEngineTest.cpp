// A warp and a recognition in a task of the engine: the test source serves a
// 64 x 48 Gray8 ramp (x + y + 1), ImageWarp mirrors it left to right, and
// GraySeek tells which of two templates, the ramp as served or as mirrored,
// the region shows.

#include <gtest/gtest.h>

#include <cstring>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QVector>

#include "EngineTaskUtil.h"

using enginetest::errors;
using enginetest::stepItem;

namespace {

// The served ramp is x + y + 1, so with this size its largest value is 63 + 47 + 1 = 111, which
// fits in a byte.
const int W = 64;
const int H = 48;

// Builds the task text: the test source serves picture 5 as a Gray8 picture of W x H, and the step
// items passed in follow it.
QString project(const QString& strItems)
{
    return enginetest::testSourceTask(QStringLiteral("locate"), QStringLiteral("gray"), W, H,
                                      QStringLiteral("Gray8"), 5, strItems);
}

// A 16 x 16 8-bit file whose pixel (x, y) is fnValue(x0 + x, y0 + y).
template <typename Fn>
bool saveTemplate(const QString& strPath, int x0, int y0, Fn fnValue)
{
    // The 256-entry gray colour table makes each stored index equal to its gray value.
    QImage img(16, 16, QImage::Format_Indexed8);
    QVector<QRgb> vTable;
    for (int i = 0; i < 256; ++i)
        vTable.append(qRgb(i, i, i));
    img.setColorTable(vTable);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            img.scanLine(y)[x] = static_cast<uchar>(fnValue(x0 + x, y0 + y));
    // save returns false when the file cannot be written, and the callers assert on that.
    return img.save(strPath, "BMP");
}

using LocateInTask = enginetest::TaskFixture;

TEST_F(LocateInTask, WarpThenRecognitionRunOnce)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const QString strServed = cDir.filePath(QStringLiteral("served.bmp"));
    const QString strMirrored = cDir.filePath(QStringLiteral("mirrored.bmp"));
    // Cut from (20, 16) of the served ramp, so its top-left pixel is 20 + 16 + 1 = 37.
    ASSERT_TRUE(saveTemplate(strServed, 20, 16, [](int x, int y) { return x + y + 1; }));
    // The same place in the left-right mirrored ramp, so its top-left pixel is (63 - 20) + 16 + 1
    // = 60.
    ASSERT_TRUE(saveTemplate(strMirrored, 20, 16, [](int x, int y) { return (W - 1 - x) + y + 1; }));

    // The region spans columns 12..43 and rows 8..39, so it holds the 16 x 16 patch at (20, 16) in
    // either picture.
    const QString strRecognise =
        QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><Output>7</Output><OutputName>ids</OutputName>"
                       "<MatchParam>0,0</MatchParam><SplitStr>,</SplitStr><UseCUDA>0</UseCUDA>"
                       "<Templates>%1[:]served[|]%2[:]mirrored</Templates><ROIs>12,8,32,32</ROIs>")
            .arg(strServed, strMirrored);
    // The first pass runs the recognition alone, and the second pass puts the warp in front of it.
    for (bool bWarp : {false, true})
    {
        QString strItems;
        // The warp reads picture 5, and the pixel check below expects picture 5 to hold the
        // mirrored ramp afterwards.
        if (bWarp)
            strItems += stepItem("Nivo_ImageWarp", "图像操作", "图像变换",
                                 QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><UseCUDA>0</UseCUDA>"
                                                "<Transform>0,0,0.00,100,100,1,0</Transform>"));
        strItems += stepItem("Nivo_GraySeek", "模式匹配", "基于相关性的识别", strRecognise);
        TaskInfo* pcTask = load(project(strItems));
        ASSERT_NE(nullptr, pcTask);
        ASSERT_EQ(bWarp ? 2 : 1, pcTask->getTaskItem()->size());

        pcTask->runTaskOnce();
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
        StepDataHub* pcRAZ = TaskInfoTestAccess::store(pcTask);
        const QString strResult = enginetest::firstString(pcRAZ, 7);
        // Each pass must name exactly the template cut from the picture it saw, with score 1.00.
        EXPECT_EQ(strResult, bWarp ? QStringLiteral("mirrored[1.00]") : QStringLiteral("served[1.00]"));
        ParamGray8* pcPicture = pcRAZ->requestParamGray8Map()->value(5, nullptr);
        ASSERT_NE(nullptr, pcPicture);
        ASSERT_EQ(W, pcPicture->getWidth());
        // Frame 1, mirrored or not.
        const int x = 3, y = 2;
        // Pixel (3, 2) is 3 + 2 + 1 = 6 as served and (63 - 3) + 2 + 1 = 63 when mirrored.
        EXPECT_EQ(pcPicture->getGray8()[y * W + x], bWarp ? (W - 1 - x) + y + 1 : x + y + 1);
        // The engine is restarted between passes, so the second task is loaded anew.
        restartEngine();
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The tests run with a QApplication in place.
    return enginetest::runTests<QApplication>(argc, argv);
}
