// The seven steps run at the same time on four threads, each thread with a
// store of its own: every run gives what a run alone gives.

#include <thread>

#include "InspectTestUtil.h"

using namespace inspecttest;

namespace {

struct StepRun
{
    const char* pchPlugin;
    const char* pchConfig;
};

// The seven runs, in order. EdgeProbe reads SrcPicID 12, which the earlier findFlatZone run names
// as its ResultPicID, so moving EdgeProbe ahead of findFlatZone would change its input.
const StepRun s_aRuns[] = {
    {"RegionSeek", "<SrcPicID>1</SrcPicID><AreaID>10</AreaID><StartY>0</StartY><EndY>100</EndY><MinArea>1</MinArea>"
                   "<MaxArea>-1</MaxArea><MaxAreaNum>999</MaxAreaNum><ROIs>0,0,60,60|40,40,80,80</ROIs>"},
    {"BoundBox", "<SrcPicID>1</SrcPicID><AreaID>11</AreaID><DstVal>50</DstVal>"},
    {"findFlatZone", "<SrcPicID>1</SrcPicID><ResultPicID>12</ResultPicID><ArithmParam>3,20</ArithmParam>"},
    {"SurfaceEven", "<SrcPicID>1</SrcPicID><DstBoolID>13</DstBoolID><Params>0,2,5,-1,0.0</Params>"},
    {"FissureScan", "<SrcPicID>1</SrcPicID><DstPicID>14</DstPicID><Params>0,1,1,128,30,1,0,10,0.80</Params>"
                    "<ROIs>0,0,100,120|90,0,110,200</ROIs>"},
    {"EdgeGrip",
     "<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><OutVertID>15</OutVertID><OutGraphicID>16</OutGraphicID>"
     "<SegInfo>10,2</SegInfo><Threshold>20</Threshold><DenoiseWidth>2</DenoiseWidth><BorderType>0</BorderType>"
     "<ROI>5,90,60,30,90.00</ROI>"},
    {"EdgeProbe", "<SrcPicID>12</SrcPicID><ArithmType>3</ArithmType><ArithmParam>20,0.800,0</ArithmParam>"
                  "<ROIs>10,10,100,100</ROIs>"},
};

// 200 x 200: ground 200, a dark line and block, a noise-free ramp corner.
Bytes scene()
{
    // Ground of 200. The two fillRect calls below add a 2-pixel line of 50 (rows 100–101, columns
    // 20..179) and a 40 x 40 block of 50 at (30, 20).
    Bytes img = flat(200, 200, 200);
    fillRect(img, 200, 20, 100, 160, 2, 50);
    fillRect(img, 200, 30, 20, 40, 40, 50);
    // Ramp corner where each pixel is x + y - 200. At (150, 150) that is 100 and at (199, 199) it
    // is 198, so the cast never wraps.
    for (int y = 150; y < 200; ++y)
        for (int x = 150; x < 200; ++x)
            img[static_cast<size_t>(y) * 200 + x] = static_cast<unsigned char>(x + y - 200);
    return img;
}

// Everything the runs leave in a store, as one text.
std::string snapshot(StepDataHub* pcRAZ)
{
    std::string str;
    // The raw bytes of each gray picture, width * height of them. The kinds follow in a fixed
    // sequence, so two stores holding the same values give the same text.
    for (ParamGray8* pc : *pcRAZ->requestParamGray8Map())
        str.append(reinterpret_cast<const char*>(pc->getGray8()),
                   static_cast<size_t>(pc->getWidth()) * pc->getHeight());
    for (ParamAreas* pc : *pcRAZ->requestParamAreasMap())
        for (int i = 0; i < pc->getAreaNum(); ++i)
        {
            ParamAreas::Area a;
            pc->getArea(a, i);
            // Only the size and seed of each area are compared.
            str += std::to_string(a.size) + "," + std::to_string(a.seedx) + "," + std::to_string(a.seedy) + ";";
        }
    for (ParamDoubles* pc : *pcRAZ->requestParamDoublesMap())
        for (int i = 0; i < pc->getDoubleNum(); ++i)
        {
            double d = 0;
            pc->getDouble(d, i);
            // std::to_string keeps six decimals, so doubles that differ only beyond that give the
            // same text.
            str += std::to_string(d) + ";";
        }
    for (ParamPoints* pc : *pcRAZ->requestParamPointsMap())
        for (int i = 0; i < pc->getPointNum(); ++i)
        {
            ParamPoints::Point p;
            pc->getPoint(p, i);
            str += std::to_string(p.x) + "," + std::to_string(p.y) + ";";
        }
    for (ParamLines* pc : *pcRAZ->requestParamLinesMap())
        for (int i = 0; i < pc->getLineNum(); ++i)
        {
            ParamLines::Line l;
            pc->getLine(l, i);
            // Only the start x and end y of each line enter the text. Lines that differ only in sy
            // or ex look the same.
            str += std::to_string(l.sx) + "," + std::to_string(l.ey) + ";";
        }
    for (ParamBools* pc : *pcRAZ->requestParamBoolsMap())
        for (int i = 0; i < pc->getBoolNum(); ++i)
        {
            bool b = false;
            pc->getBool(b, i);
            // Bools are written as T or F with no separator.
            str += b ? "T" : "F";
        }
    return str;
}

// One store through all seven steps; the texts the steps returned.
std::string runAll(StepDataHub* pcRAZ)
{
    const Bytes img = scene();
    ParamGray8* pc = pcRAZ->getParamGray8(1);
    // Resize before the copy so the buffer holds the 200 * 200 = 40000 bytes that img.size()
    // copies.
    pc->resize(200, 200);
    std::memcpy(pc->getGray8(), img.data(), img.size());
    std::string strTexts;
    for (const StepRun& st : s_aRuns)
        strTexts += Plugin::get(st.pchPlugin).execute(QString::fromUtf8(st.pchConfig), pcRAZ).toStdString() + "|";
    return strTexts;
}

TEST(InspectConcurrency, SevenStepsOnFourThreads)
{
    // Without every plugin the comparisons below mean nothing. ASSERT stops the test and names the
    // missing plugin.
    for (const StepRun& st : s_aRuns)
        ASSERT_TRUE(Plugin::get(st.pchPlugin).isLoaded()) << st.pchPlugin;
    // A single run on its own store, with no other threads. Its texts and snapshot are the
    // expected values for every threaded run.
    StepDataHub* pcAlone = StepDataHub::newInstance();
    const std::string strTexts = runAll(pcAlone);
    EXPECT_EQ("|||||||", strTexts);
    const std::string strExpected = snapshot(pcAlone);
    StepDataHub::deleteInstance(pcAlone);

    std::string astrTexts[4];
    std::string astrResults[4];
    std::vector<std::thread> vThreads;
    // Each thread writes only slot t of the two arrays, so the threads need no lock. Joining
    // before the checks makes their writes visible here.
    for (int t = 0; t < 4; ++t)
        vThreads.emplace_back([t, &astrTexts, &astrResults]() {
            for (int nRound = 0; nRound < 3; ++nRound)
            {
                // A fresh store each round. Only the last round's results stay in the slots.
                StepDataHub* pcRAZ = StepDataHub::newInstance();
                astrTexts[t] = runAll(pcRAZ);
                astrResults[t] = snapshot(pcRAZ);
                StepDataHub::deleteInstance(pcRAZ);
            }
        });
    for (std::thread& c : vThreads)
        c.join();
    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ(strTexts, astrTexts[t]) << t;
        EXPECT_TRUE(strExpected == astrResults[t]) << t;
    }
}

} // namespace
