// The step in a task of the engine: the engine finds libShapeLocate in the
// baseArithm folder beside the program under its three names, and a run in a
// project searches the test source's picture with a template file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "EngineTaskUtil.h"
#include "arithmmgr.h"
#include "createtmplcanvas.h"

namespace
{

// Wraps one Nivo_ShapeLocate step item, carrying the given config, in a task whose test source is
// a 64 x 48 Gray8 picture; the 5 is the number the test's config reads as SrcPicID.
QString project(const QString& strStepConfig)
{
    return enginetest::testSourceTask(QStringLiteral("shape"), QStringLiteral("gray"), 64, 48,
                                      QStringLiteral("Gray8"), 5,
                                      enginetest::stepItem("Nivo_ShapeLocate", "模式匹配", "模板查找", strStepConfig));
}

using ShapeLocateInTask = enginetest::TaskFixture;

TEST_F(ShapeLocateInTask, RegisteredUnderItsNamesAndRunsInAProject)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    {
        // The gray-ramp colour table makes each index its own gray level, so the background is
        // gray 200 and the box (x 20 to 43, y 15 to 32) is gray 40.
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
        // The template area (10, 8)-(54, 40) encloses the dark box with a margin on every side.
        cCanvas.addArea({10, 8, 54, 8, 54, 40, 10, 40}, 1);
        cCanvas.SetParam("50,500,50");
        ASSERT_TRUE(cCanvas.saveTmpl(cDir.path() + "/box.tmpl"));
    }
    // The manager must return the step id for the same class and name texts that the step item in
    // project() carries.
    EXPECT_EQ(ArithmMgr::getInstance()->getArithm(QString::fromUtf8("模式匹配"), QString::fromUtf8("模板查找")),
              "Nivo_ShapeLocate");
    // The first three template values after the bar repeat the canvas's SetParam text, and the ROI
    // covers the whole 64 x 48 picture.
    const QString strConfig = QString("<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><Output>9</Output>"
                                      "<OutputName>pose</OutputName><TemplateInfo>%1/box.tmpl|50,500,50,0"
                                      "</TemplateInfo><TemplateID>77</TemplateID><UseCUDA>0</UseCUDA>"
                                      "<ROIs>0,0,64,48</ROIs><MatchParam>0,30,0,0.7,0.8,50</MatchParam>")
                                  .arg(cDir.path());
    TaskInfo* pcTask = load(project(strConfig));
    ASSERT_NE(nullptr, pcTask);
    pcTask->runTaskOnce();
    EXPECT_TRUE(enginetest::errors().isEmpty()) << enginetest::errors().join('\n').toStdString();
    StepDataHub* pcRAZ = TaskInfoTestAccess::store(pcTask);
    ParamDoubles* pcOut = pcRAZ->getParamDoubles(9);
    EXPECT_EQ(pcOut->getName(), "pose");
    // Four doubles hold one target: score, x, y and angle, as the step tests read them.
    ASSERT_EQ(pcOut->getDoubleNum(), 4);
}

} // namespace

int main(int argc, char** argv)
{
    return enginetest::runTests<QApplication>(argc, argv);
}
