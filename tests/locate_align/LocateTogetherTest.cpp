// The gray recognition and the gray alignment step, each a plug-in with its
// own template cache, read one template file from four threads at once (gray
// and colour pictures each) while the file is written anew under them with the
// same pixels: every run gives what it gives alone.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "SeekTestUtil.h"

using namespace seektest;

namespace {

const int W = 320;
const int H = 240;

// Noise smoothed over 3 x 3: every 40 x 40 window looks different.
Bytes texture()
{
    Bytes vNoise(static_cast<size_t>(W) * H);
    unsigned int nState = 12345u;
    for (unsigned char& v : vNoise)
    {
        nState = nState * 1103515245u + 12345u;
        v = static_cast<unsigned char>(nState >> 24);
    }
    Bytes vOut(vNoise.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            int nSum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    nSum += vNoise[static_cast<size_t>(qBound(0, y + dy, H - 1)) * W + qBound(0, x + dx, W - 1)];
            vOut[static_cast<size_t>(y) * W + x] = static_cast<unsigned char>(nSum / 9);
        }
    return vOut;
}

Bytes crop(const Bytes& v, int x0, int y0, int w, int h)
{
    Bytes vOut(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            vOut[static_cast<size_t>(y) * w + x] = v[static_cast<size_t>(y0 + y) * W + x0 + x];
    return vOut;
}

StepPluginLib& grayAlign()
{
    return StepPluginLib::shared(QStringLiteral(SEEK_TEST_PLUGIN_DIR), "GrayAlign");
}

QString seekConfig(bool bColour, const QString& strTemplates)
{
    return QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>1</SrcPicID><Output>7</Output>"
                          "<OutputName>ids</OutputName><MatchParam>0,0</MatchParam><SplitStr>,</SplitStr>"
                          "<UseCUDA>0</UseCUDA><Templates>%2</Templates><ROIs>130,60,80,80|20,20,60,60</ROIs>")
        .arg(bColour ? 0 : 1)
        .arg(strTemplates);
}

// Aligns picture 1 into picture 2 (same kind and size): the template found in
// the search area is moved to ROI1.
QString alignConfig(bool bColour, const QString& strTemplate)
{
    return QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>1</SrcPicID><DstType>1</DstType>"
                          "<DstPicType>%1</DstPicType><DstPicID>2</DstPicID><TmplFilePath>%2</TmplFilePath>"
                          "<ROI1>149,95,40,40</ROI1><ROI2>100,60,120,120</ROI2><UseCUDA>0</UseCUDA>"
                          "<Transform>0,0,0.000</Transform><MatchParam>1,1,0</MatchParam>")
        .arg(bColour ? 0 : 1)
        .arg(strTemplate);
}

struct Outcome
{
    QString strSeek;  // the recognition's result text
    Bytes vAligned;   // picture 2 after the alignment
};

// One store, the scene as picture 1 and an empty picture 2 of its kind and size.
StepDataHub* newStore(const Bytes& vGray, bool bColour)
{
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    if (bColour)
    {
        storeDIB(pcRAZ, 1, W, H, grayToDIB(vGray, W, H));
        storeDIB(pcRAZ, 2, W, H, Bytes(static_cast<size_t>((W * 3 + 3) & ~3) * H, 0));
    }
    else
    {
        storeGray8(pcRAZ, 1, W, H, vGray);
        storeGray8(pcRAZ, 2, W, H, Bytes(static_cast<size_t>(W) * H, 0));
    }
    return pcRAZ;
}

Bytes picture2(StepDataHub* pcRAZ, bool bColour)
{
    if (bColour)
    {
        ParamDIB* pc = pcRAZ->requestParamDIBMap()->value(2, nullptr);
        return Bytes(pc->getDIB(), pc->getDIB() + static_cast<size_t>((W * 3 + 3) & ~3) * H);
    }
    ParamGray8* pc = pcRAZ->requestParamGray8Map()->value(2, nullptr);
    return Bytes(pc->getGray8(), pc->getGray8() + static_cast<size_t>(W) * H);
}

TEST(LocateTogether, RecognitionAndAlignmentShareOneTemplateFileAcrossThreads)
{
    ASSERT_TRUE(graySeek().isLoaded()) << graySeek().errorString().toStdString();
    ASSERT_TRUE(grayAlign().isLoaded()) << grayAlign().errorString().toStdString();
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const Bytes vScene = texture();
    // The shared template sits 9 px right of and 5 px above ROI1.
    const Bytes vShared = crop(vScene, 158, 90, 40, 40);
    const QString strShared = cDir.filePath(QStringLiteral("shared.bmp"));
    const QString strOther = cDir.filePath(QStringLiteral("other.bmp"));
    ASSERT_TRUE(saveIndexed8(strShared, vShared, 40, 40));
    ASSERT_TRUE(saveIndexed8(strOther, crop(vScene, 30, 30, 40, 40), 40, 40));
    const QString strTemplates = strOther + QStringLiteral("[:]O[|]") + strShared + QStringLiteral("[:]S");

    // Alone first.
    Outcome aWant[2];
    for (int c = 0; c < 2; ++c)
    {
        StepDataHub* pcRAZ = newStore(vScene, c == 1);
        ASSERT_EQ(graySeek().execute(seekConfig(c == 1, strTemplates), pcRAZ), QString());
        ASSERT_EQ(grayAlign().execute(alignConfig(c == 1, strShared), pcRAZ), QString());
        aWant[c].strSeek = string0(pcRAZ, 7);
        aWant[c].vAligned = picture2(pcRAZ, c == 1);
        StepDataHub::deleteInstance(pcRAZ);
        EXPECT_TRUE(aWant[c].strSeek.startsWith(QStringLiteral("S,O["))) << aWant[c].strSeek.toStdString();
    }
    // The alignment wrote its picture.
    EXPECT_NE(aWant[0].vAligned, Bytes(static_cast<size_t>(W) * H, 0));

    std::atomic<int> nBad{0};
    std::atomic<bool> bStop{false};
    auto worker = [&](bool bSeek, bool bColour) {
        StepDataHub* pcRAZ = newStore(vScene, bColour);
        const Outcome& stWant = aWant[bColour ? 1 : 0];
        for (int i = 0; i < 25; ++i)
        {
            bool bSame = true;
            if (bSeek)
                bSame = graySeek().execute(seekConfig(bColour, strTemplates), pcRAZ).isEmpty() &&
                        string0(pcRAZ, 7) == stWant.strSeek;
            else
                bSame = grayAlign().execute(alignConfig(bColour, strShared), pcRAZ).isEmpty() &&
                        picture2(pcRAZ, bColour) == stWant.vAligned;
            if (!bSame && nBad++ == 0)
                ADD_FAILURE() << (bSeek ? "recognition" : "alignment") << (bColour ? " colour" : " gray") << " run "
                              << i << ": " << string0(pcRAZ, 7).toStdString();
        }
        StepDataHub::deleteInstance(pcRAZ);
    };
    std::vector<std::thread> vThreads;
    for (bool bSeek : {true, false})
        for (bool bColour : {false, true})
            vThreads.emplace_back(worker, bSeek, bColour);
    // The same pixels written beside and renamed over, with a new time each
    // time: both caches read the file again while the others search.
    std::thread tWriter([&] {
        const QString strNew = cDir.filePath(QStringLiteral("shared.new.bmp"));
        for (int i = 0; i < 30 && !bStop; ++i)
        {
            saveIndexed8(strNew, vShared, 40, 40);
            shiftFileTime(strNew, i % 2 == 0 ? -60 - i : 60 + i);
            std::rename(strNew.toLocal8Bit().constData(), strShared.toLocal8Bit().constData());
        }
    });
    for (std::thread& t : vThreads)
        t.join();
    bStop = true;
    tWriter.join();
    EXPECT_EQ(nBad.load(), 0);
}

} // namespace
