// The crack and scratch step: thin marks kept, wide areas dropped, the
// parameters, the refusals and the GPU gate.

#include "InspectTestUtil.h"

using namespace inspecttest;

namespace {

class FissureScanStep : public StepFixture
{
protected:
    FissureScanStep() : StepFixture("FissureScan")
    {
    }

    static QString config(const QString& strParams, const QString& strExtra = QString())
    {
        return QStringLiteral("<SrcPicID>1</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>2</DstPicID>"
                              "<DstName>marks</DstName><ArithmType>0</ArithmType><Params>") +
               strParams + QStringLiteral("</Params>") + strExtra;
    }
    // 200 x 200 at 200; a 2-pixel line of 50 (rows 100, 101, columns 20..179)
    // and a 40 x 40 block of 50. bInverted: 255 - that.
    void scene(bool bInverted)
    {
        Bytes img = flat(200, 200, 200);
        fillRect(img, 200, 20, 100, 160, 2, 50);
        fillRect(img, 200, 30, 20, 40, 40, 50);
        if (bInverted)
            for (unsigned char& v : img)
                v = static_cast<unsigned char>(255 - v);
        putGray8(1, 200, 200, img);
    }
    // Number of 255s; fails on a value other than 0 and 255 or on a 255 off the line.
    int marksOnLineOnly()
    {
        const Bytes img = gray8(2);
        EXPECT_EQ(40000u, img.size());
        int n = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
            {
                const unsigned char v = img[static_cast<size_t>(y) * 200 + x];
                EXPECT_TRUE(v == 0 || v == 255);
                if (v == 255)
                {
                    ++n;
                    EXPECT_TRUE(y >= 100 && y <= 101 && x >= 20 && x <= 179) << x << "," << y;
                }
            }
        return n;
    }
};

const QString s_strDefaults = QStringLiteral("0,1,0,128,50,0,0,10,0.90");

TEST_F(FissureScanStep, Identity)
{
    EXPECT_EQ(QStringLiteral("Nivo_FissureScan"), plugin().id());
    EXPECT_EQ(QString::fromUtf8("外观检测"), plugin().arithmClass());
    EXPECT_EQ(QString::fromUtf8("裂(划)痕检测"), plugin().arithmName());
}

TEST_F(FissureScanStep, FindsTheLineNotTheBlock)
{
    scene(false);
    ASSERT_EQ(QString(), run(config(s_strDefaults)));
    EXPECT_GT(marksOnLineOnly(), 50);
    EXPECT_EQ(QStringLiteral("marks"), m_pcRAZ->requestParamGray8Map()->value(2)->getName());

    // Bright marks on a dark ground with the white-mark flag: the same.
    scene(true);
    ASSERT_EQ(QString(), run(config(QStringLiteral("1,1,0,128,50,0,0,10,0.90"))));
    EXPECT_GT(marksOnLineOnly(), 50);

    // A probe never lies wholly on the mark's pixels beyond a share of 1.
    scene(false);
    ASSERT_EQ(QString(), run(config(QStringLiteral("0,1,0,128,50,0,0,10,1.0"))));
    EXPECT_EQ(0, marksOnLineOnly());
}

TEST_F(FissureScanStep, HugeAccelerationAndWidthStayBounded)
{
    scene(false);
    ASSERT_EQ(QString(), run(config(QStringLiteral("0,1,0,128,50,0,2147483647,2147483647,0.90"))));
    marksOnLineOnly();
}

TEST_F(FissureScanStep, RegionsOutsideThePictureAndSkippedDetection)
{
    scene(false);
    // The region past the picture sees only what lies inside it.
    ASSERT_EQ(QString(), run(config(s_strDefaults, QStringLiteral("<ROIs>100,80,200,40</ROIs>"))));
    const int n = marksOnLineOnly();
    EXPECT_GT(n, 0);
    const Bytes img = gray8(2);
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(0, img[100 * 200 + x]);

    // A skipped detection writes no marks.
    ParamGray8* pcDst = m_pcRAZ->getParamGray8(2);
    std::fill(pcDst->getGray8(), pcDst->getGray8() + 40000, 7);
    ASSERT_EQ(QString(), run(config(QStringLiteral("0,1,0,128,50,0,0,10"))));
    EXPECT_EQ(flat(200, 200, 0), gray8(2));
}

TEST_F(FissureScanStep, Refusals)
{
    scene(false);
    const QString strErr = QStringLiteral("Format of config string are invalid.");
    const int nValues = m_pcRAZ->requestParamGray8Map()->size();
    EXPECT_EQ(strErr, run(QStringLiteral("<SrcPicID>1</SrcPicID><DstPicID>-1</DstPicID>")));
    EXPECT_EQ(strErr, run(QStringLiteral("<SrcPicID>1</SrcPicID><DstPicID>x</DstPicID>")));
    EXPECT_EQ(strErr, run(QStringLiteral("<SrcPicID>9</SrcPicID><DstPicID>2</DstPicID>")));
    EXPECT_EQ(strErr, run(QStringLiteral("<SrcPicID>1</SrcPicID><DstPicID>1</DstPicID>")));
    EXPECT_EQ(nValues, m_pcRAZ->requestParamGray8Map()->size()); // nothing created
}

TEST_F(FissureScanStep, GpuAskedWithoutOneIsRefusedBeforeTheOutput)
{
    scene(false);
    putGray8(2, 3, 3, flat(3, 3, 9));
    const QString strResult = run(config(s_strDefaults, QStringLiteral("<UseCUDA>1</UseCUDA>")));
    EXPECT_TRUE(strResult.startsWith(QStringLiteral("GPU not available: "))) << strResult.toStdString();
    EXPECT_EQ(flat(3, 3, 9), gray8(2));
}

} // namespace
