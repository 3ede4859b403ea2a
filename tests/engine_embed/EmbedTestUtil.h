#ifndef EMBEDTESTUTIL_H
#define EMBEDTESTUTIL_H

// Shared by the embedding-interface tests: project texts in the form the
// engine writes them, files in a temporary folder, the message queues
// drained through the interface, and small waits.

#include <gtest/gtest.h>

#include <functional>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include "lumoraengine.h"

namespace embedtest {

inline QString u8(const char* pch)
{
    return QString::fromUtf8(pch);
}

// One step of a project: run limit, step id, config string, category, name.
struct Step
{
    int m_nMaxExeTimes;
    QString m_strID;
    QString m_strConfig;
    QString m_strClass;
    QString m_strName;
};

// A step of the test step plug-in, named by its <Name>, answering strResult.
inline Step testStep(const QString& strName, const QString& strResult, int nMaxExeTimes = -1,
                     const QString& strExtra = QString())
{
    return Step{nMaxExeTimes, QStringLiteral("Nivo_TestStep"),
                QStringLiteral("<Name>") + strName + QStringLiteral("</Name><Result>") + strResult +
                    QStringLiteral("</Result>") + strExtra,
                u8("测试"), strName};
}

inline Step loadingStep(const QString& strFile, int nPicID, bool bGray = false)
{
    return Step{-1, QStringLiteral("Nivo_Loading"),
                QStringLiteral("<FilePath>") + strFile +
                    QStringLiteral("</FilePath><OutputName>img</OutputName><Describe>loaded</Describe><BeGray>") +
                    QString::number(bGray ? 1 : 0) + QStringLiteral("</BeGray><PicType>") +
                    QString::number(bGray ? 1 : 0) + QStringLiteral("</PicType><PicID>") + QString::number(nPicID) +
                    QStringLiteral("</PicID>"),
                u8("系统"), u8("加载图像")};
}

// Draws colour picture nPicID at its own size into the canvas's top-left corner.
inline Step drawingStep(int nPicID)
{
    return Step{-1, QStringLiteral("Nivo_Drawing"),
                QStringLiteral("<DataType>0</DataType><DataID>") + QString::number(nPicID) +
                    QStringLiteral("</DataID><Config><Scale>0</Scale><Pos>1</Pos></Config>"),
                u8("系统"), u8("绘制")};
}

// Saves colour picture nPicID as strFolder/strName-.png.
inline Step savingStep(const QString& strFolder, const QString& strName, int nPicID)
{
    return Step{-1, QStringLiteral("Nivo_Saving"),
                QStringLiteral("<BasePath>") + strFolder + QStringLiteral("</BasePath><StringID>") + strName +
                    QStringLiteral("</StringID><IsStringID>0</IsStringID><Separator>-</Separator>"
                                   "<Identity>2</Identity><Format>1</Format><Exg>0</Exg><Wnd>4</Wnd>"
                                   "<PicType>RGB</PicType><PicID>") +
                    QString::number(nPicID) + QStringLiteral("</PicID>"),
                u8("系统"), u8("保存图像")};
}

// Data-source config string of the test data source (mode rgb, gray or none).
inline QString testSource(const char* pchMode = "rgb", int nOutputID = 1)
{
    return QStringLiteral("<DSName>Test Source</DSName><OutputName>src</OutputName><OutputDescribe>d"
                          "</OutputDescribe><OutputType>RGB</OutputType><OutputID>") +
           QString::number(nOutputID) + QStringLiteral("</OutputID><Config><Mode>") + QLatin1String(pchMode) +
           QStringLiteral("</Mode></Config>");
}

struct Task
{
    QString m_strName;
    QString m_strSource; // empty: no data source
    QList<Step> m_lstSteps;
    int m_nView = 0;
    int m_nKernel = -1;
};

// The project text exactly as the engine writes it.
inline QString projectText(const QList<Task>& lstTasks)
{
    auto line = [](const char* pchTag, const QString& strValue) {
        return QStringLiteral("<-%1->").arg(QLatin1String(pchTag)) + strValue +
               QStringLiteral("</-%1->\n").arg(QLatin1String(pchTag));
    };
    QString strText;
    for (const Task& cTask : lstTasks)
    {
        strText += QStringLiteral("<=TaskInfo=>\n");
        strText += line("TaskName", cTask.m_strName);
        strText += line("Kernel", QString::number(cTask.m_nKernel));
        strText += line("View", QString::number(cTask.m_nView));
        if (!cTask.m_strSource.isEmpty())
            strText += QStringLiteral("<-DataSource->\n") + cTask.m_strSource + QStringLiteral("\n</-DataSource->\n");
        for (const Step& cStep : cTask.m_lstSteps)
        {
            strText += QStringLiteral("<-TaskItem->\n");
            strText += line("MaxExeTimes", QString::number(cStep.m_nMaxExeTimes));
            strText += line("ArithmID", cStep.m_strID);
            strText += QStringLiteral("<-OptionStr->\n") + cStep.m_strConfig + QStringLiteral("\n</-OptionStr->\n");
            strText += line("ClassName", cStep.m_strClass);
            strText += line("ArithmName", cStep.m_strName);
            strText += line("Describe", QString());
            strText += QStringLiteral("</-TaskItem->\n");
        }
        strText += QStringLiteral("\n</=TaskInfo=>\n");
    }
    return strText;
}

inline bool writeFile(const QString& strPath, const QByteArray& baContent)
{
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::WriteOnly))
        return false;
    const bool bOK = cFile.write(baContent) == baContent.size();
    cFile.close();
    return bOK;
}

inline QByteArray readFile(const QString& strPath)
{
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return cFile.readAll();
}

// The interface's text calls take char*; these keep the bytes alive for the call.
inline QString open(const QString& strPath)
{
    QByteArray ba = strPath.toLocal8Bit();
    return QString::fromLocal8Bit(LumoraEngine::getInstance()->openTasksFile(ba.data()));
}

inline QString save(const QString& strPath)
{
    QByteArray ba = strPath.toUtf8();
    return QString::fromLocal8Bit(LumoraEngine::getInstance()->saveTasksFile(ba.data()));
}

// Every message of a queue, each read with a buffer of 4096 bytes; the
// results of the calls go to plstResults.
inline QList<QByteArray> drain(bool bErrors, QList<int>* plstResults = nullptr)
{
    QList<QByteArray> lst;
    for (int i = 0; i < 100; ++i)
    {
        char achBuff[4096];
        const int nResult = bErrors ? LumoraEngine::getInstance()->getErrMsg(achBuff, sizeof achBuff)
                                    : LumoraEngine::getInstance()->getOutputMsg(achBuff, sizeof achBuff);
        if (plstResults != nullptr)
            plstResults->append(nResult);
        if (nResult < 0)
            break;
        lst.append(QByteArray(achBuff));
        if (nResult == 0)
            break;
    }
    return lst;
}

inline QList<QByteArray> outputs(QList<int>* plstResults = nullptr)
{
    return drain(false, plstResults);
}

inline QList<QByteArray> errors(QList<int>* plstResults = nullptr)
{
    return drain(true, plstResults);
}

inline QList<QByteArray> local8List(const QStringList& lst)
{
    QList<QByteArray> lstBytes;
    for (const QString& str : lst)
        lstBytes.append(str.toLocal8Bit());
    return lstBytes;
}

inline QString stepError(const QString& strName, const QString& strText)
{
    return u8("算法\"") + strName + u8("\"出错, 错误信息:") + strText;
}

inline QString endStepError(const QString& strName, const QString& strText)
{
    return QStringLiteral("Arithm \"") + strName + QStringLiteral("\" error, message:") + strText;
}

inline bool running(int nPos)
{
    bool bRunning = false;
    LumoraEngine::getInstance()->IsTaskRunning(bRunning, nPos);
    return bRunning;
}

// Polls without processing events, so nothing but the interface delivers.
inline bool waitQuietly(const std::function<bool()>& fnDone, int nTimeOutMs = 10000)
{
    QElapsedTimer cClock;
    cClock.start();
    while (!fnDone())
    {
        if (cClock.elapsed() > nTimeOutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// A colour picture whose every pixel differs from its neighbours.
inline QImage testPicture(int nWidth, int nHeight)
{
    QImage cImage(nWidth, nHeight, QImage::Format_RGB888);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            cImage.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 11 + 3) & 255, (x * y + 50) & 255));
    return cImage;
}

inline int rowBytes(int nWidth)
{
    return (nWidth * 3 + 3) & ~3;
}

// Pixel (x, y) of an RGB888 buffer with 4-byte rows.
inline QRgb bufferPixel(const QByteArray& baBuff, int nWidth, int x, int y)
{
    const unsigned char* puch = reinterpret_cast<const unsigned char*>(baBuff.constData()) + y * rowBytes(nWidth) + 3 * x;
    return qRgb(puch[0], puch[1], puch[2]);
}

// Number of pixels of the buffer that differ from the picture.
inline int differingPixels(const QByteArray& baBuff, const QImage& cImage)
{
    int nDiff = 0;
    for (int y = 0; y < cImage.height(); ++y)
        for (int x = 0; x < cImage.width(); ++x)
            if (bufferPixel(baBuff, cImage.width(), x, y) != (cImage.pixel(x, y) | 0xFF000000u))
                ++nDiff;
    return nDiff;
}

// A temporary folder for project and picture files; tasks are stopped at the end.
class EmbedFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
    }
    void TearDown() override
    {
        LumoraEngine::getInstance()->stopAllTasks();
    }

    QString path(const QString& strName) const
    {
        return m_cDir.path() + QLatin1Char('/') + strName;
    }

    // Writes the project as p.lumo (or the given name) and opens it.
    void openProject(const QList<Task>& lstTasks, const QString& strName = QStringLiteral("p.lumo"))
    {
        ASSERT_TRUE(writeFile(path(strName), projectText(lstTasks).toUtf8()));
        ASSERT_EQ(open(path(strName)), QString());
    }

    QTemporaryDir m_cDir;
};

} // namespace embedtest

#endif
