// The step in a task of the engine: the engine finds libShapeLocate in the
// baseArithm folder beside the program under its three names, and a run in a
// project searches the test source's picture with a template file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTemporaryDir>

#include "StepDataHub.h"
#include "arithmmgr.h"
#include "createtmplcanvas.h"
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

namespace
{

QMutex s_cErrorMutex;
QStringList s_lstErrors;

void onError(QString strMsg)
{
    QMutexLocker cLock(&s_cErrorMutex);
    s_lstErrors.append(strMsg);
}

QString project(const QString& strStepConfig)
{
    return QStringLiteral("<=TaskInfo=>\n<-TaskName->shape</-TaskName->\n<-Kernel->0</-Kernel->\n<-View->0</-View->\n"
                          "<-DataSource->\n<DSName>Test Source</DSName><OutputName>img</OutputName>"
                          "<OutputDescribe>d</OutputDescribe><OutputType>Gray8</OutputType><OutputID>5</OutputID>"
                          "<Config><Mode>gray</Mode><Width>64</Width><Height>48</Height></Config>\n"
                          "</-DataSource->\n<-TaskItem->\n<-MaxExeTimes->-1</-MaxExeTimes->\n"
                          "<-ArithmID->Nivo_ShapeLocate</-ArithmID->\n<-OptionStr->\n") +
           strStepConfig +
           QString::fromUtf8("\n</-OptionStr->\n<-ClassName->模式匹配</-ClassName->\n"
                             "<-ArithmName->模板查找</-ArithmName->\n<-Describe-></-Describe->\n"
                             "</-TaskItem->\n\n</=TaskInfo=>\n");
}

TEST(ShapeLocateInTask, RegisteredUnderItsNamesAndRunsInAProject)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    {
        QImage c(64, 48, QImage::Format_Indexed8);
        QVector<QRgb> v(256);
        for (int i = 0; i < 256; ++i)
            v[i] = qRgb(i, i, i);
        c.setColorTable(v);
        c.fill(200);
        for (int y = 15; y < 33; ++y)
            for (int x = 20; x < 44; ++x)
                c.scanLine(y)[x] = 40;
        CreateTmplCanvas cCanvas;
        cCanvas.setBackImage(c);
        cCanvas.addArea({10, 8, 54, 8, 54, 40, 10, 40}, 1);
        cCanvas.SetParam("50,500,50");
        ASSERT_TRUE(cCanvas.saveTmpl(cDir.path() + "/box.tmpl"));
    }
    TaskMgr* pcMgr = TaskMgr::getInstance();
    pcMgr->setMssageCallBack(&onError);
    EXPECT_EQ(ArithmMgr::getInstance()->getArithm(QString::fromUtf8("模式匹配"), QString::fromUtf8("模板查找")),
              "Nivo_ShapeLocate");
    const QString strConfig = QString("<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><Output>9</Output>"
                                      "<OutputName>pose</OutputName><TemplateInfo>%1/box.tmpl|50,500,50,0"
                                      "</TemplateInfo><TemplateID>77</TemplateID><UseCUDA>0</UseCUDA>"
                                      "<ROIs>0,0,64,48</ROIs><MatchParam>0,30,0,0.7,0.8,50</MatchParam>")
                                  .arg(cDir.path());
    pcMgr->fromString(project(strConfig));
    TaskInfo* pcTask = pcMgr->getTask(0);
    ASSERT_NE(nullptr, pcTask);
    pcTask->runTaskOnce();
    {
        QMutexLocker cLock(&s_cErrorMutex);
        EXPECT_TRUE(s_lstErrors.isEmpty()) << s_lstErrors.join('\n').toStdString();
    }
    StepDataHub* pcRAZ = TaskInfoTestAccess::store(pcTask);
    ParamDoubles* pcOut = pcRAZ->getParamDoubles(9);
    EXPECT_EQ(pcOut->getName(), "pose");
    ASSERT_EQ(pcOut->getDoubleNum(), 4);
    TaskMgr::deleteThis();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "minimal");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication cApp(argc, argv);
    return RUN_ALL_TESTS();
}
