// The three reading steps in a project of the engine: the simulated camera
// serves a frame made of the test pictures, one run of the task leaves each
// step's result in the task's store.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "EngineTaskUtil.h"
#include "ReadersTestUtil.h"

using enginetest::stepItem;

namespace {

// The camera's gray frame under id 1; the three readers write ids 10, 11, 12.
QString project(const QString& strFont)
{
    // One camera source and three step items read its frame under id 1. The data-matrix step only
    // looks at 0,0,160,160, and the text step only at the band 0,300,640,150.
    return enginetest::task(
        QStringLiteral("readers"),
        QStringLiteral("<DSName>CCD WebCam</DSName><OutputName>cam</OutputName><OutputDescribe>camera</OutputDescribe>"
                       "<OutputType>Gray8</OutputType><OutputID>1</OutputID>"
                       "<Config><PixFmt>0</PixFmt><ROI>640,480</ROI></Config>"),
        stepItem("Nivo_DmCodeRead", "条码", "DPM工业二维码",
                 QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><ROI>0,0,160,160</ROI>"
                                "<DstStrID>10</DstStrID><Timeout>3000</Timeout><DstName>dm</DstName>"
                                "<DstDescribe></DstDescribe>")) +
            stepItem("Nivo_BarRead", "条码", "普通一维/二维条码",
                     QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><DstStrID>11</DstStrID>"
                                    "<DstName>bar</DstName><DstDescribe></DstDescribe>")) +
            stepItem("Nivo_TextRead", "TextRead", "文字识别[Max 20 Instance]",
                     QStringLiteral("<SrcPicID>1</SrcPicID><FontLib>%1</FontLib><OutputStrID>12</OutputStrID>"
                                    "<OutputName>text</OutputName><ROIs>0,300,640,150</ROIs>")
                         .arg(strFont)));
}

QImage picture(const char* pchName)
{
    // READERS_DATA_DIR is a compile-time string literal joined to the name, so the pictures are
    // found wherever the test runs from.
    return QImage(QStringLiteral(READERS_DATA_DIR "/") + QLatin1String(pchName) + QStringLiteral(".png"));
}

using ReadersInTask = enginetest::TaskFixture;

} // namespace

TEST_F(ReadersInTask, OneRunLeavesEveryResultInTheStore)
{
    QTemporaryDir cTemp;
    ASSERT_TRUE(cTemp.isValid());
    // linkEng places the trained data under the temporary folder and returns the font path the
    // text step's config needs.
    const QString strFont = readerstest::linkEng(cTemp.path() + QStringLiteral("/tessdata"));
    QDir().mkpath(cTemp.path() + QStringLiteral("/frames"));
    QImage cFrame(640, 480, QImage::Format_RGB32);
    // A white background leaves only the three pasted pictures as content.
    cFrame.fill(Qt::white);
    {
        QPainter cPainter(&cFrame);
        // The data-matrix picture sits at (40, 40), inside the data-matrix step's region. The text
        // picture sits at (40, 320), inside the text step's band from row 300 down.
        cPainter.drawImage(40, 40, picture("dm_ascii"));
        cPainter.drawImage(300, 40, picture("qr"));
        cPainter.drawImage(40, 320, picture("text_lines"));
    }
    ASSERT_TRUE(cFrame.save(cTemp.path() + QStringLiteral("/frames/frame.png")));
    // These are set before the project is loaded and run, so the simulated camera picks them up
    // when it serves the frame.
    qputenv("CORVEX_FRAME_DIR", QFile::encodeName(cTemp.path() + QStringLiteral("/frames")));
    qputenv("CORVEX_BYTES_PER_PIXEL", "1");

    TaskInfo* pcTask = load(project(strFont));
    ASSERT_NE(nullptr, pcTask);
    // All three step items must have loaded; a missing plugin would leave fewer.
    ASSERT_EQ(3, pcTask->getTaskItem()->size());
    pcTask->runTaskOnce();
    // Errors reported during the run are joined into the failure message so a broken step names
    // itself.
    EXPECT_TRUE(enginetest::errors().isEmpty()) << enginetest::errors().join(QLatin1Char('\n')).toStdString();
    StepDataHub* pcRAZ = TaskInfoTestAccess::store(pcTask);
    // The data-matrix and bar-code readers each leave exactly one text under their output ids.
    EXPECT_EQ(std::vector<std::string>{"<Type>DPM</Type><Content>Lumora DM 2026</Content>"},
              readerstest::texts(pcRAZ, 10));
    EXPECT_EQ(std::vector<std::string>{"<Type>QR-Code</Type><Content>https://lumora.example/qr</Content>"},
              readerstest::texts(pcRAZ, 11));
    const std::vector<std::string> v = readerstest::texts(pcRAZ, 12);
    ASSERT_EQ(1u, v.size());
    // The OCR text is checked only for its first line as a substring, since line breaks and the
    // second line may vary.
    EXPECT_NE(std::string::npos, v[0].find("LUMORA READS TEXT")) << v[0];
}

int main(int argc, char** argv)
{
    return enginetest::runTests<QApplication>(argc, argv);
}
