// The four alignment steps in one task of the engine: found in the baseArithm
// folder beside the program by their ids, each run aligns the test source's
// Gray8 picture in place, reports no error and leaves the store as it was in
// number.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include "EngineTaskUtil.h"

namespace {

// A step of the alignment class.
QString item(const char* pchID, const char* pchName, const QString& strConfig)
{
    return enginetest::stepItem(pchID, "配准", pchName, strConfig);
}

// An 8-bit indexed template file: gray levels, or 0/1 with bBinary.
QString saveIndexed(const QTemporaryDir& cDir, const char* pchName, int w, int h, bool bBinary)
{
    QImage img(w, h, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << qRgb(i, i, i);
    img.setColorTable(table);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.scanLine(y)[x] = static_cast<uchar>(bBinary ? (x < w / 2 ? 1 : 0) : (x + y + 40) & 255);
    const QString strPath = cDir.filePath(QLatin1String(pchName));
    img.save(strPath);
    return strPath;
}

// The test source writes a 128 x 96 Gray8 picture ((x + y + frame) & 255)
// under id 5; the marks step shifts its dark corner, the others run on what
// it left.
QString project(const QString& strGrayTmpl, const QString& strBinTmpl)
{
    QString str;
    str += item("Nivo_MarkAlign", "基于点的配准",
                QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType>"
                               "<ROINum>1</ROINum><ROI1>0,0,64,48</ROI1><UseCUDA>0</UseCUDA><Scale>0</Scale>"
                               "<BlackObj>1</BlackObj><ObjPosType>0</ObjPosType><Threshold>60</Threshold>"
                               "<Transform>0,0,0.000</Transform>"));
    str += item("Nivo_EdgeAlign", "基于边界的配准",
                QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType>"
                               "<ROI>20,20,80,50,0.00</ROI><UseCUDA>0</UseCUDA><SegInfo>10,1</SegInfo>"
                               "<Threshold>20</Threshold><DarkToBright>0</DarkToBright><DenoiseWidth>2</DenoiseWidth>"
                               "<Transform>0,0,90.000</Transform>"));
    str += item("Nivo_GrayAlign", "基于匹配的配准",
                QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType>"
                               "<TmplFilePath>") +
                    strGrayTmpl +
                    QStringLiteral("</TmplFilePath><ROI1>20,20,20,20</ROI1><ROI2>10,10,100,70</ROI2>"
                                   "<UseCUDA>0</UseCUDA><Transform>0,0,0.000</Transform>"
                                   "<MatchParam>1,0,0</MatchParam>"));
    str += item("Nivo_BinaryAlign", "基于二值匹配的配准",
                QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><TmplFilePath>") + strBinTmpl +
                    QStringLiteral("</TmplFilePath><ROI>10,10,100,70</ROI><UseCUDA>0</UseCUDA><Arithm>0</Arithm>"
                                   "<Transform>0,0,0.00</Transform><MatchParam>0,0,128,2</MatchParam>"));
    return enginetest::testSourceTask(QStringLiteral("align"), QStringLiteral("gray"), 128, 96, QStringLiteral("Gray8"),
                                      5, str);
}

using AlignInTask = enginetest::TaskFixture;

TEST_F(AlignInTask, AllFourStepsRunInOneTask)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    TaskInfo* pcTask =
        load(project(saveIndexed(cDir, "g.bmp", 20, 20, false), saveIndexed(cDir, "b.bmp", 16, 16, true)));
    ASSERT_NE(nullptr, pcTask);
    ASSERT_EQ(4, pcTask->getTaskItem()->size());

    for (int nRun = 0; nRun < 2; ++nRun)
    {
        pcTask->runTaskOnce();
        EXPECT_TRUE(enginetest::errors().isEmpty()) << enginetest::errors().join(QLatin1Char('\n')).toStdString();
        StepDataHub* pcRAZ = TaskInfoTestAccess::store(pcTask);
        EXPECT_EQ(pcRAZ->requestParamGray8Map()->size(), 1);
        EXPECT_TRUE(pcRAZ->requestParamDIBMap()->isEmpty());
        ParamGray8* pcImg = pcRAZ->requestParamGray8Map()->value(5, nullptr);
        ASSERT_NE(nullptr, pcImg);
        ASSERT_EQ(128, pcImg->getWidth());
        ASSERT_EQ(96, pcImg->getHeight());
        // The picture was moved: the source's top-left corner holds the frame number.
        int nDiffer = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 1; x < 127; ++x)
                nDiffer += pcImg->getGray8()[y * 128 + x] != ((pcImg->getGray8()[y * 128 + x - 1] + 1) & 255);
        EXPECT_GT(nDiffer, 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return enginetest::runTests<QApplication>(argc, argv);
}
