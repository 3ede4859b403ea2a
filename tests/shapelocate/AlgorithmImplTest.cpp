// The contour-template store and matcher, compiled in.

#include "ShapeLocateTestUtil.h"

#include "algorithmimpl.h"

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace shapetest;

namespace
{
// The bracket template picture and its mask (the judged rectangle).
struct BracketTemplate
{
    // Both buffers hold one byte per pixel, row by row: w × h = 200 × 200 = 40000 bytes, read by
    // loadTemplate with these sizes.
    Bytes gray, mask;
    int w = 200, h = 200;
    BracketTemplate()
    {
        // The bracket drawn unturned at the picture's centre (100, 100).
        gray = bytesOf(scene(w, h, [](QPainter& p) { drawBracket(p, 100, 100, 0); }));
        mask.assign(gray.size(), 0);
        // Rows 50..150 and columns 40..160 are set, both ends included: 101 rows of 121 pixels.
        // That is why getTemplateInfo later reports the crop at (40, 50) sized 121 × 101.
        for (int y = 50; y <= 150; ++y)
            for (int x = 40; x <= 160; ++x)
                mask[static_cast<size_t>(y) * w + x] = 1;
    }
};
} // namespace

// The template table is process-wide, so each test uses its own id (7001, 7002, ...) to keep clear
// of records left by other tests. Here lookups on a never-loaded id must fail without writing
// their outputs. The match call still leaves an entry behind, so IsTemplateLoaded turns true
// afterwards.
TEST(AlgorithmImpl, UnloadedIdFindsNothingAndIsThenInTheTable)
{
    const int nID = 7001;
    EXPECT_FALSE(AlgorithmImpl::IsTemplateLoaded(nID));
    // Distinct sentinel values: any write by the failed lookup would change one of them.
    int a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
    EXPECT_FALSE(AlgorithmImpl::getTemplateInfo(nID, a, b, c, d, e, f));
    EXPECT_EQ(a, 1);
    Bytes img(100 * 100, 128);
    float fAngle = 9, fDx = 8, fDy = 7;
    EXPECT_EQ(AlgorithmImpl::countMatchGray8(nID, img.data(), 100, 100, 30, 0.7f, &fAngle, &fDx, &fDy, 0, nullptr,
                                             false),
              0.0f);
    // The match found nothing, so the angle and offsets keep their sentinels 9, 8 and 7.
    EXPECT_EQ(fAngle, 9);
    EXPECT_EQ(fDx, 8);
    EXPECT_EQ(fDy, 7);
    EXPECT_TRUE(AlgorithmImpl::IsTemplateLoaded(nID));
}

TEST(AlgorithmImpl, GenTemplateIdCountsSecondsSince2010)
{
    // The zone is pinned to UTC so the expected ids hold whatever the host's local zone is.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case
    {
        time_t t;
        int id;
    } cases[] = {{1262304000, 0},           // 2010-01-01 00:00:00
                 {1293840000, 31536000},    // 2011-01-01
                 {1262304000 + 86400 + 3661, 86400 + 3661}};
    // Each expected id is t − 1262304000. The second case is 365 × 86400 = 31536000 seconds later;
    // the third is one day plus 3661 seconds (1 h 1 min 1 s).
    for (const Case& c : cases)
    {
        // The fake clock captures c by reference, which stays valid for this iteration. Asking
        // twice at the same time must give the same id, not a counted-up one.
        AlgorithmImpl::setClock([&]() { return c.t; });
        EXPECT_EQ(AlgorithmImpl::genTemplateID(), c.id);
        EXPECT_EQ(AlgorithmImpl::genTemplateID(), c.id);
    }
    // Passing nullptr hands the clock back, so later tests do not run on the last fake time.
    AlgorithmImpl::setClock(nullptr);
}

TEST(AlgorithmImpl, CropSizesGiveScaleAndLevel)
{
    struct Case
    {
        int cw, ch;
        float scale;
        int level;
    } cases[] = {{400, 100, 0.5f, 1}, {800, 300, 0.25f, 2}, {2000, 100, 0.1f, 3}, {4000, 100, 0.05f, 0},
                 {100, 60, 0.5f, 1}};
    // The scale falls as the crop's larger side grows (400 → 0.5, 800 → 0.25, 2000 → 0.1, 4000 →
    // 0.05) and stays 0.5 for the small 100 × 60 crop. The level follows the scale and drops to 0
    // at the smallest.
    for (const Case& c : cases)
    {
        const float s = AlgorithmImpl::workingScale(c.cw, c.ch);
        // Streaming the crop width names the failing case.
        EXPECT_FLOAT_EQ(s, c.scale) << c.cw;
        EXPECT_EQ(AlgorithmImpl::refineLevel(s), c.level) << c.cw;
    }
}

TEST(AlgorithmImpl, LoadGivesTheMaskCropAndKeyPointsBelowTheMaximum)
{
    BracketTemplate t;
    // The second of the three numbers after the size, 40, is the key-point maximum checked below.
    AlgorithmImpl::loadTemplate(7002, t.gray.data(), t.mask.data(), t.w, t.h, 50, 40, 10);
    int x = 0, y = 0, cw = 0, ch = 0, w = 0, h = 0;
    ASSERT_TRUE(AlgorithmImpl::getTemplateInfo(7002, x, y, cw, ch, w, h));
    // x, y are the mask's first set column and row, and cw × ch its inclusive extent (160 − 40 +
    // 1, 150 − 50 + 1). w, h stay the whole picture's.
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(cw, 121);
    EXPECT_EQ(ch, 101);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 200);
    // record hands out a shared pointer to the id's current record.
    const AlgorithmImpl::TmplInfoPtr p = AlgorithmImpl::record(7002);
    ASSERT_TRUE(p->m_bLoaded);
    EXPECT_GT(p->m_nKeyPointNum, 2);
    EXPECT_LT(p->m_nKeyPointNum, 40);
    EXPECT_GE(p->m_nLevel, 2);
    // The buffer is prefilled with -1. n key points take 2n ints as x, y pairs, so v[2 * n] must
    // still be -1 after the call.
    std::vector<int> v(1000, -1);
    const int n = AlgorithmImpl::getCharactors(7002, v.data(), 500);
    EXPECT_EQ(n, p->m_nKeyPointNum);
    // The key points lie on the bracket's border in template pixels.
    for (int i = 0; i < n; ++i)
    {
        // Coordinates are in the whole template picture, not the crop, so they fall inside the
        // mask rectangle 40..160 × 50..150.
        EXPECT_GE(v[2 * i], 40);
        EXPECT_LE(v[2 * i], 160);
        EXPECT_GE(v[2 * i + 1], 50);
        EXPECT_LE(v[2 * i + 1], 150);
    }
    EXPECT_EQ(v[2 * n], -1);
    // A larger maximum keeps more points at a finer spacing.
    AlgorithmImpl::loadTemplate(7003, t.gray.data(), t.mask.data(), t.w, t.h, 50, 500, 10);
    // Raising the maximum from 40 to 500 must keep more points, while the level stays 2.
    EXPECT_GT(AlgorithmImpl::record(7003)->m_nKeyPointNum, p->m_nKeyPointNum);
    EXPECT_EQ(AlgorithmImpl::record(7003)->m_nLevel, 2);
}

TEST(AlgorithmImpl, BoundedLoads)
{
    BracketTemplate t;
    // A maximum below 2 ends the spacing search.
    AlgorithmImpl::loadTemplate(7004, t.gray.data(), t.mask.data(), t.w, t.h, 50, 1, 10);
    // A maximum of 1 must still give a loaded record.
    EXPECT_TRUE(AlgorithmImpl::record(7004)->m_bLoaded);
    // A mask without a set pixel leaves the record unusable.
    Bytes empty(t.mask.size(), 0);
    AlgorithmImpl::loadTemplate(7005, t.gray.data(), empty.data(), t.w, t.h, 50, 500, 10);
    // IsTemplateLoaded only says an entry exists. m_bLoaded tells whether the record can be
    // searched; the mask without a set pixel leaves it false, so the match returns 0.
    EXPECT_TRUE(AlgorithmImpl::IsTemplateLoaded(7005));
    EXPECT_FALSE(AlgorithmImpl::record(7005)->m_bLoaded);
    float a = 0, dx = 0, dy = 0;
    EXPECT_EQ(AlgorithmImpl::countMatchGray8(7005, t.gray.data(), t.w, t.h, 30, 0.7f, &a, &dx, &dy, 0, nullptr, false),
              0.0f);
}

TEST(AlgorithmImpl, RegionBeyondTheLeftAndTopEdgeIsClipped)
{
    BracketTemplate t;
    // The region array is top, bottom, left, right. On the 400 × 300 picture, {-500, 250, -800,
    // 300} clips to rows 0..250 and columns 0..300, which still hold the bracket at (120, 100).
    AlgorithmImpl::loadTemplate(7006, t.gray.data(), t.mask.data(), t.w, t.h, 50, 500, 50);
    const Bytes img = bytesOf(scene(400, 300, [](QPainter& p) { drawBracket(p, 120, 100, 12); }));
    int region[4] = {-500, 250, -800, 300}; // top, bottom, left, right
    float a = 0, dx = 0, dy = 0;
    const float c =
        AlgorithmImpl::countMatchGray8(7006, img.data(), 400, 300, 30, 0.7f, &a, &dx, &dy, 0, region, false);
    EXPECT_GT(c, 0.8f);
    // Offsets are measured from the picture's centre ((400 − 1) / 2, (300 − 1) / 2) = (199.5,
    // 149.5); adding it back gives the drawn centre.
    EXPECT_NEAR(dx + 199.5f, 120, 1.0);
    EXPECT_NEAR(dy + 149.5f, 100, 1.0);
    EXPECT_NEAR(a, 12, 0.5);
    // Wholly outside: nothing.
    int outside[4] = {-50, -10, -80, -20};
    // Every bound is negative, so nothing is left after clipping and the count is 0.
    EXPECT_EQ(AlgorithmImpl::countMatchGray8(7006, img.data(), 400, 300, 30, 0.7f, &a, &dx, &dy, 0, outside, false),
              0.0f);
}

// Four threads search one id while another reloads it; the records a search
// reads stay alive (run under the address and thread sanitizers).
TEST(AlgorithmImpl, SearchesWhileReloading)
{
    // Four searchers run three searches each, 12 in all, while the loader keeps replacing the
    // record for 7010.
    BracketTemplate t;
    AlgorithmImpl::loadTemplate(7010, t.gray.data(), t.mask.data(), t.w, t.h, 50, 500, 50);
    const Bytes img = bytesOf(scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 8); }));
    // Atomics, because the counters and the stop flag are touched from several threads.
    std::atomic<bool> bStop(false);
    std::atomic<int> nGood(0), nRuns(0);
    std::vector<std::thread> vThreads;
    for (int k = 0; k < 4; ++k)
        vThreads.emplace_back([&]() {
            for (int i = 0; i < 3; ++i)
            {
                float a = 0, dx = 0, dy = 0;
                const float c = AlgorithmImpl::countMatchGray8(7010, img.data(), 320, 240, 20, 0.7f, &a, &dx, &dy, 0,
                                                               nullptr, false);
                ++nRuns;
                // A good run has confidence above 0.8, x within 1 px of 160 (centre 159.5 added
                // back to dx) and an angle within 0.5 degrees of 8.
                if (c > 0.8f && std::fabs(dx + 159.5f - 160) <= 1 && std::fabs(a - 8) <= 0.5f)
                    ++nGood;
            }
        });
    std::thread cLoader([&]() {
        int i = 0;
        while (!bStop)
        {
            // The first number alternates between 50 and 51, so consecutive loads differ and each
            // builds a new record.
            AlgorithmImpl::loadTemplate(7010, t.gray.data(), t.mask.data(), t.w, t.h, 50 + (i++ % 2), 500, 50);
            AlgorithmImpl::setMainCharactorPos(7010, 0);
        }
    });
    for (std::thread& c : vThreads)
        c.join();
    // The flag is set only after every searcher has joined, so reloading goes on through every
    // search.
    bStop = true;
    cLoader.join();
    // All 12 runs must count as good while the record is being replaced.
    EXPECT_EQ(nRuns.load(), 12);
    EXPECT_EQ(nGood.load(), 12);
}

// The pose table: an arrow, a bracket and an L (axis-parallel edges) turned
// every 15 degrees over the whole turn, each at offsets of 0 and 0.5 px.
// Every pose is found within 1 px of the drawn centre in x and y and within
// the angle tolerance, and the errors have no common offset.
TEST(AlgorithmImpl, DrawnPartsFoundAtEveryTurn)
{
    // run searches one pose case with the template loaded under 7020 and returns the confidence
    // and the signed errors.
    const PoseTableRun cRun(7020);
    const std::vector<PoseCase> vCases = poseTable();
    double dSumX = 0, dSumY = 0;
    for (const PoseCase& c : vCases)
    {
        const PoseResult r = cRun.run(c);
        SCOPED_TRACE(QString("%1 at %2 deg +%3 px: %4 (%5, %6) %7 deg")
                         .arg(partName(c.ePart))
                         .arg(c.dAngle)
                         .arg(c.dOffset)
                         .arg(r.fConfidence)
                         .arg(r.dErrX)
                         .arg(r.dErrY)
                         .arg(r.dErrAngle)
                         .toStdString());
        EXPECT_GT(r.fConfidence, 0.8f);
        EXPECT_LE(std::fabs(r.dErrX), 1.0);
        EXPECT_LE(std::fabs(r.dErrY), 1.0);
        EXPECT_LE(std::fabs(r.dErrAngle), POSE_ANGLE_TOLERANCE);
        dSumX += r.dErrX;
        dSumY += r.dErrY;
    }
    // Each pose may be off by up to 1 px. The mean of the signed errors over all cases must also
    // stay within 0.2 px of 0, which catches a shift common to every pose that the per-pose bound
    // would let through.
    EXPECT_NEAR(dSumX / vCases.size(), 0.0, 0.2);
    EXPECT_NEAR(dSumY / vCases.size(), 0.0, 0.2);
}
