// The three reading steps in a project of the engine: the simulated camera
// serves a frame made of the test pictures, one run of the task leaves each
// step's result in the task's store.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QStringList>
#include <QTemporaryDir>

#include "ReadersTestUtil.h"
#include "StepDataHub.h"
#include "taskinfo.h"
#include "taskmgr.h"

class TaskInfoTestAccess
{
public:
    static StepDataHub* store(TaskInfo* pcTask)
    {
        return pcTask->m_pcRAZ;
    }
};

namespace {

QMutex s_cErrorMutex;
QStringList s_lstErrors;

void onError(QString strMsg)
{
    QMutexLocker cLock(&s_cErrorMutex);
    s_lstErrors.append(strMsg);
}

QString stepItem(const char* pchID, const char* pchClass, const char* pchName, const QString& strConfig)
{
    return QStringLiteral("<-TaskItem->\n<-MaxExeTimes->-1</-MaxExeTimes->\n<-ArithmID->%1</-ArithmID->\n"
                          "<-OptionStr->\n%2\n</-OptionStr->\n<-ClassName->%3</-ClassName->\n"
                          "<-ArithmName->%4</-ArithmName->\n<-Describe-></-Describe->\n</-TaskItem->\n")
        .arg(QLatin1String(pchID), strConfig, QString::fromUtf8(pchClass), QString::fromUtf8(pchName));
}

// The camera's gray frame under id 1; the three readers write ids 10, 11, 12.
QString project(const QString& strFont)
{
    return QStringLiteral("<=TaskInfo=>\n<-TaskName->readers</-TaskName->\n<-Kernel->0</-Kernel->\n"
                          "<-View->0</-View->\n<-DataSource->\n<DSName>CCD WebCam</DSName><OutputName>cam</OutputName>"
                          "<OutputDescribe>camera</OutputDescribe><OutputType>Gray8</OutputType><OutputID>1</OutputID>"
                          "<Config><PixFmt>0</PixFmt><ROI>640,480</ROI></Config>\n</-DataSource->\n") +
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
                        .arg(strFont)) +
           QStringLiteral("\n</=TaskInfo=>\n");
}

QImage picture(const char* pchName)
{
    return QImage(QStringLiteral(READERS_DATA_DIR "/") + QLatin1String(pchName) + QStringLiteral(".png"));
}

} // namespace

TEST(ReadersInTask, OneRunLeavesEveryResultInTheStore)
{
    QTemporaryDir cTemp;
    ASSERT_TRUE(cTemp.isValid());
    const QString strFont = readerstest::linkEng(cTemp.path() + QStringLiteral("/tessdata"));
    QDir().mkpath(cTemp.path() + QStringLiteral("/frames"));
    QImage cFrame(640, 480, QImage::Format_RGB32);
    cFrame.fill(Qt::white);
    {
        QPainter cPainter(&cFrame);
        cPainter.drawImage(40, 40, picture("dm_ascii"));
        cPainter.drawImage(300, 40, picture("qr"));
        cPainter.drawImage(40, 320, picture("text_lines"));
    }
    ASSERT_TRUE(cFrame.save(cTemp.path() + QStringLiteral("/frames/frame.png")));
    qputenv("CORVEX_FRAME_DIR", QFile::encodeName(cTemp.path() + QStringLiteral("/frames")));
    qputenv("CORVEX_BYTES_PER_PIXEL", "1");

    TaskMgr* pcMgr = TaskMgr::getInstance();
    pcMgr->setMssageCallBack(&onError);
    pcMgr->fromString(project(strFont));
    TaskInfo* pcTask = pcMgr->getTask(0);
    ASSERT_NE(nullptr, pcTask);
    ASSERT_EQ(3, pcTask->getTaskItem()->size());
    pcTask->runTaskOnce();
    {
        QMutexLocker cLock(&s_cErrorMutex);
        EXPECT_TRUE(s_lstErrors.isEmpty()) << s_lstErrors.join(QLatin1Char('\n')).toStdString();
    }
    StepDataHub* pcRAZ = TaskInfoTestAccess::store(pcTask);
    EXPECT_EQ(std::vector<std::string>{"<Type>DPM</Type><Content>Lumora DM 2026</Content>"},
              readerstest::texts(pcRAZ, 10));
    EXPECT_EQ(std::vector<std::string>{"<Type>QR-Code</Type><Content>https://lumora.example/qr</Content>"},
              readerstest::texts(pcRAZ, 11));
    const std::vector<std::string> v = readerstest::texts(pcRAZ, 12);
    ASSERT_EQ(1u, v.size());
    EXPECT_NE(std::string::npos, v[0].find("LUMORA READS TEXT")) << v[0];
    TaskMgr::deleteThis();
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "minimal");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication cApp(argc, argv);
    return RUN_ALL_TESTS();
}
