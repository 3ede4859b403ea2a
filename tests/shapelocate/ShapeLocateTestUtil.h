#ifndef SHAPELOCATETESTUTIL_H
#define SHAPELOCATETESTUTIL_H

// Drawn parts at known poses, templates made with the editor's canvas, and
// the plug-in loaded from the folder beside the test program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <vector>

#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "UserImplement.h"
#include "createtmplcanvas.h"
#include "DrawnParts.h"

namespace shapetest
{

// The bracket template: a 200 x 200 picture with the bracket centred on
// (100, 100) and a judged rectangle (40, 50)-(160, 150) around it. The mask
// box is (38, 48) 125 x 105, whose centre is the bracket's centre.
inline bool saveBracketTemplate(const QString& strPath)
{
    QImage c = scene(200, 200, [](QPainter& p) { drawBracket(p, 100, 100, 0); });
    CreateTmplCanvas cCanvas;
    cCanvas.setBackImage(c);
    cCanvas.addArea({40, 50, 160, 50, 160, 150, 40, 150}, 1);
    cCanvas.SetParam("50,500,50");
    cCanvas.SetMainPos(0);
    return cCanvas.saveTmpl(strPath);
}

inline bool saveArrowTemplate(const QString& strPath)
{
    QImage c = scene(160, 120, [](QPainter& p) { drawArrow(p, 80, 60, 0); });
    CreateTmplCanvas cCanvas;
    cCanvas.setBackImage(c);
    cCanvas.addArea({25, 30, 135, 30, 135, 90, 25, 90}, 1);
    cCanvas.SetParam("50,500,50");
    return cCanvas.saveTmpl(strPath);
}

// A press, a move with the button held and a release (QTest's mouseMove
// carries no button and reaches no widget offscreen).
inline void drag(QWidget* pWidget, const QPoint& cFrom, const QPoint& cTo)
{
    QTest::mousePress(pWidget, Qt::LeftButton, Qt::NoModifier, cFrom);
    QMouseEvent cMove(QEvent::MouseMove, cTo, pWidget->mapToGlobal(cTo), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pWidget, &cMove);
    QTest::mouseRelease(pWidget, Qt::LeftButton, Qt::NoModifier, cTo);
}

// The run compiled into the test program (its template cache and matcher
// are the test's own).
inline QString runHere(StepDataHub* pcRAZ, const QString& strConfig)
{
    QByteArray ba = strConfig.toUtf8();
    return QString::fromUtf8(executeArithm(ba.data(), pcRAZ));
}

// Gives a file a modification time nSeconds from now.
inline void touch(const QString& strPath, int nSeconds)
{
    QFile f(strPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(nSeconds), QFileDevice::FileModificationTime));
}

class Plugin : public StepPluginLib
{
public:
    static Plugin& instance()
    {
        static Plugin s_cPlugin;
        return s_cPlugin;
    }

private:
    Plugin() : StepPluginLib(QStringLiteral(SHAPELOCATE_TEST_PLUGIN)) {}
};

// The config string as the dialog writes it.
inline QString config(int nSrcID, int nOutput, const QString& strTmpl, const QString& strParams, int nTmplID,
                      const QString& strMatch, const QString& strROIs = QString(), int nUseCuda = 0,
                      int nSrcType = 1)
{
    QString s = QString("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID><Output>%3</Output>"
                        "<OutputName>pose</OutputName><TemplateInfo>%4|%5</TemplateInfo>"
                        "<TemplateID>%6</TemplateID><UseCUDA>%7</UseCUDA>")
                    .arg(nSrcType)
                    .arg(nSrcID)
                    .arg(nOutput)
                    .arg(strTmpl, strParams)
                    .arg(nTmplID)
                    .arg(nUseCuda);
    if (!strROIs.isNull())
        s += "<ROIs>" + strROIs + "</ROIs>";
    s += "<MatchParam>" + strMatch + "</MatchParam>";
    return s;
}

class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        StepDataHub::deleteInstance(m_pcRAZ);
    }
    void putGray8(int nID, const QImage& c)
    {
        ParamGray8* pcGray = m_pcRAZ->getParamGray8(nID);
        pcGray->resize(c.width(), c.height());
        const Bytes v = bytesOf(c);
        std::memcpy(pcGray->getGray8(), v.data(), v.size());
    }
    std::vector<double> doubles(int nID)
    {
        ParamDoubles* p = m_pcRAZ->getParamDoubles(nID);
        std::vector<double> v;
        for (int i = 0; i < p->getDoubleNum(); ++i)
        {
            double d = 0;
            p->getDouble(d, i);
            v.push_back(d);
        }
        return v;
    }
    QString path(const QString& strName) const
    {
        return m_cDir.path() + "/" + strName;
    }

    QTemporaryDir m_cDir;
    StepDataHub* m_pcRAZ = nullptr;
};

} // namespace shapetest

#endif
