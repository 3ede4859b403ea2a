// The surface evenness step: verdicts of the step, and the sampling with a
// clock and random numbers of the test's own.

#include "InspectTestUtil.h"
#include "arithm.h"

using namespace inspecttest;

namespace {

// Clock of the test: each reading gains s_nStep ms.
qint64 s_nClock = 0;
qint64 s_nStep = 1;
qint64 testNow()
{
    const qint64 n = s_nClock;
    s_nClock += s_nStep;
    return n;
}
int testMsec()
{
    return 7;
}
unsigned int s_nRand = 1;
void testSeed(unsigned int n)
{
    s_nRand = n;
}
int testRand()
{
    s_nRand = s_nRand * 1103515245u + 12345u;
    return static_cast<int>((s_nRand >> 1) & 0x7fffffff);
}
const Arithm::Sources s_stTest = {&testNow, &testMsec, &testSeed, &testRand};

int samples(Bytes& img, int w, int h, int nTime, qint64 nStep, const QList<QRect>& lstROIs = {})
{
    s_nClock = 1000;
    s_nStep = nStep;
    Arithm::DataInfo cDI;
    cDI.m_puchData = img.data();
    cDI.m_nWidth = w;
    cDI.m_nHeight = h;
    cDI.m_lstROIs = lstROIs;
    int n = -1;
    Arithm::detectSurface(s_stTest, cDI, nTime, 2, 0.9f, false, -1, n);
    return n;
}

TEST(SurfaceSampling, TimeLimitAndSampleCap)
{
    Bytes img = flat(40, 30, 100);
    EXPECT_EQ(51, samples(img, 40, 30, 50, 1));
    EXPECT_EQ(1, samples(img, 40, 30, -1, 1));
    EXPECT_EQ(100000, samples(img, 40, 30, 50, 0));
    // Regions meeting no picture pixel: none at once.
    EXPECT_EQ(0, samples(img, 40, 30, 50, 0, {QRect(50, 50, 10, 10)}));
}

TEST(SurfaceSampling, BoxesWithoutMaskPixelsAreNoSamples)
{
    // Left half 0, right half 255; the mask keeps only the right half: every
    // box that counts is all foreground, so the part is even.
    Bytes img = flat(60, 40, 0);
    fillRect(img, 60, 30, 0, 30, 40, 255);
    Bytes mask = flat(60, 40, 0);
    fillRect(mask, 60, 30, 0, 30, 40, 1);
    s_nClock = 0;
    s_nStep = 0;
    Arithm::DataInfo cDI;
    cDI.m_puchData = img.data();
    cDI.m_puchMask = mask.data();
    cDI.m_nWidth = 60;
    cDI.m_nHeight = 40;
    int n = 0;
    EXPECT_TRUE(Arithm::detectSurface(s_stTest, cDI, 10, 2, 0.9f, false, 128, n));
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 100000);
    // A mask of no pixel at all: no sample, even.
    Bytes none = flat(60, 40, 0);
    cDI.m_puchMask = none.data();
    EXPECT_TRUE(Arithm::detectSurface(s_stTest, cDI, 10, 2, 0.9f, false, 128, n));
    EXPECT_EQ(0, n);
}

class SurfaceEvenStep : public StepFixture
{
protected:
    SurfaceEvenStep() : StepFixture("SurfaceEven")
    {
    }
    static QString config(const QString& strParams, const QString& strExtra = QString())
    {
        return QStringLiteral("<SrcPicID>1</SrcPicID><MaskPicID>-1</MaskPicID><DstBoolID>2</DstBoolID>"
                              "<DstName>even</DstName><UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><Params>") +
               strParams + QStringLiteral("</Params>") + strExtra;
    }
    int verdict()
    {
        ParamBools* pc = m_pcRAZ->requestParamBoolsMap()->value(2, nullptr);
        if (pc == nullptr || pc->getBoolNum() < 1)
            return -1;
        bool b = false;
        pc->getBool(b, 0);
        return b ? 1 : 0;
    }
};

TEST_F(SurfaceEvenStep, Identity)
{
    EXPECT_EQ(QStringLiteral("Nivo_SurfaceEven"), plugin().id());
    EXPECT_EQ(QString::fromUtf8("外观检测"), plugin().arithmClass());
    EXPECT_EQ(QString::fromUtf8("表面均一性"), plugin().arithmName());
}

TEST_F(SurfaceEvenStep, Verdicts)
{
    putGray8(1, 100, 100, flat(100, 100, 120));
    ASSERT_EQ(QString(), run(config(QStringLiteral("0,20,10,-1,0.90"))));
    EXPECT_EQ(1, verdict());
    EXPECT_EQ(QStringLiteral("even"), m_pcRAZ->requestParamBoolsMap()->value(2)->getName());

    Bytes img = flat(100, 100, 0);
    fillRect(img, 100, 50, 0, 50, 100, 255);
    putGray8(1, 100, 100, img);
    ASSERT_EQ(QString(), run(config(QStringLiteral("0,20,10,-1,0.90"))));
    EXPECT_EQ(0, verdict());
    ASSERT_EQ(QString(), run(config(QStringLiteral("0,20,-1,-1,0.90"))));
    EXPECT_EQ(1, verdict());
    // A box past every side is the whole picture for every point: even, in
    // bounded time. The GPU setting changes nothing.
    QString str = config(QStringLiteral("0,20,2147483647,-1,0.90"));
    str.replace(QStringLiteral("<UseCUDA>0</UseCUDA>"), QStringLiteral("<UseCUDA>1</UseCUDA>"));
    ASSERT_EQ(QString(), run(str));
    EXPECT_EQ(1, verdict());
}

TEST_F(SurfaceEvenStep, Refusals)
{
    putGray8(1, 50, 50, flat(50, 50, 120));
    const QString strErr = QStringLiteral("Format of config string are invalid.");
    EXPECT_EQ(strErr, run(config(QStringLiteral("0,20,10,-1,0.90"), QStringLiteral("<ROIs>60,60,10,10</ROIs>"))));
    EXPECT_EQ(-1, verdict());
    EXPECT_EQ(strErr, run(QStringLiteral("<SrcPicID>1</SrcPicID><DstBoolID>-3</DstBoolID>")));
    EXPECT_EQ(strErr, run(QStringLiteral("<SrcPicID>1</SrcPicID><DstBoolID>a</DstBoolID>")));
    EXPECT_EQ(strErr, run(QStringLiteral("<SrcPicID>5</SrcPicID><DstBoolID>2</DstBoolID>")));
    EXPECT_TRUE(m_pcRAZ->requestParamBoolsMap()->isEmpty());
}

} // namespace
