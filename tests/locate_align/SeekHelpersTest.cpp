// The recognition helpers of stepkit (compiled in): template lists, match
// parameter readers, the recognition loop and its result text.

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

#include <QLocale>

#include "StepDataHub.h"
#include "recognition.h"
#include "stepkit.h"

using namespace StepKit;

namespace
{

// Collects the identifiers in list order, so a test can compare a whole parse result at once.
QStringList ids(const QList<TemplateEntry>& lst)
{
    QStringList l;
    for (const TemplateEntry& e : lst)
        l << e.strID;
    return l;
}
QStringList paths(const QList<TemplateEntry>& lst)
{
    QStringList l;
    for (const TemplateEntry& e : lst)
        l << e.strPath;
    return l;
}

} // namespace

TEST(SeekTemplateList, SkippedEntriesNeverShiftIdentifiers)
{
    // Each case gives a template text and the paths and identifiers expected from it. Entries
    // without "[:]" or empty between "[|]" are dropped, and the remaining entries keep their own
    // identifiers.
    struct Case
    {
        const char* pchText;
        QStringList lstPaths;
        QStringList lstIDs;
    } cases[] = {
        {"a.bmp[:]A[|]junk[|][|]b.bmp[:]B", {"a.bmp", "b.bmp"}, {"A", "B"}},
        {"", {}, {}},
        {"[|][|]", {}, {}},
        // An entry ending in "[:]" has an empty identifier; further pieces are ignored.
        {"a.bmp[:][|]b.bmp[:]B[:]extra", {"a.bmp", "b.bmp"}, {"", "B"}},
        // Separators are matched case-sensitively and whole.
        {"a.bmp[:]A|b.bmp[:]B", {"a.bmp"}, {"A|b.bmp"}},
        {"[:]X", {""}, {"X"}},
    };
    for (const Case& c : cases)
    {
        const QList<TemplateEntry> lst = readTemplateList(QString::fromUtf8(c.pchText));
        EXPECT_EQ(paths(lst), c.lstPaths) << c.pchText;
        EXPECT_EQ(ids(lst), c.lstIDs) << c.pchText;
    }
    // Finds the list inside a lowercase templates tag and ignores the ROIs item that comes before
    // it.
    EXPECT_EQ(ids(readTemplatesItem("<ROIs>1,2,3,4</ROIs><templates>x[:]Q</templates>")), QStringList({"Q"}));
}

TEST(SeekMatchParam, BinaryReaderDefaultsAndOnlyOneCounts)
{
    struct Case
    {
        const char* pchText;
        int nDefaultAcc;
        bool bInverse, bStretch;
        int nThreshold, nAcc;
    } cases[] = {
        {"1,1,100", 0, false, false, 128, 0},     // fewer than four parts: all defaults
        {"", 0, false, false, 128, 0},
        {"", 2, false, false, 128, 2},            // the alignment step's default acceleration
        {"2,1,100,3", 2, false, true, 100, 3},    // only the value 1 switches on
        {"1,0,x,y,9", 2, true, false, 0, 0},      // numbers that do not parse read 0
        {"1,1,200,-1", 0, true, true, 200, -1},
    };
    for (const Case& c : cases)
    {
        // The second argument gives the acceleration used when the text has fewer than four parts.
        // "1,0,x,y,9" shows that with four or more parts an unreadable acceleration becomes 0, not
        // that default.
        const BinaryMatchParam p = readBinaryMatchParam(QString::fromUtf8(c.pchText), c.nDefaultAcc);
        EXPECT_EQ(p.bInverse, c.bInverse) << c.pchText;
        EXPECT_EQ(p.bFitHistogram, c.bStretch) << c.pchText;
        EXPECT_EQ(p.nThreshold, c.nThreshold) << c.pchText;
        EXPECT_EQ(p.nAcceleration, c.nAcc) << c.pchText;
    }
}

TEST(SeekMatchParam, CorrelationReader)
{
    struct Case
    {
        const char* pchText;
        int nAcc, nTol;
    } cases[] = {{"3,1", 3, 1}, {"3", 0, 0}, {"", 0, 0}, {"a,2,7", 0, 2}};
    for (const Case& c : cases)
    {
        const CorrelationMatchParam p = readCorrelationMatchParam(QString::fromUtf8(c.pchText));
        EXPECT_EQ(p.nAcceleration, c.nAcc) << c.pchText;
        EXPECT_EQ(p.nTolerance, c.nTol) << c.pchText;
    }
}

TEST(SeekMatchParam, PoseReaderTakesDefaultsPartByPart)
{
    struct Case
    {
        const char* pchText;
        int nLevel, nSample, nStep;
        float fRange, fPrecision;
        int nSampleStep;
    } cases[] = {
        {"2,a,5,20,0.5", 2, 1, 5, 20.0f, 0.5f, 2},
        {"1,2,3", 3, 1, 1, 10.0f, 0.01f, 2}, // fewer than five: all defaults
        {"", 3, 1, 1, 10.0f, 0.01f, 2},
        {"4,,0,nan,inf,9", 4, 1, 0, 10.0f, 0.01f, 2},
        {"0,3,2,180.0,0.10", 0, 3, 2, 180.0f, 0.1f, 8},
        {"0,-2,2,1,1", 0, -2, 2, 1.0f, 1.0f, 1},
        {"0,99,2,1,1", 0, 99, 2, 1.0f, 1.0f, 1 << 30},
    };
    for (const Case& c : cases)
    {
        const PoseMatchParam p = readPoseMatchParam(QString::fromUtf8(c.pchText));
        EXPECT_EQ(p.nMaxLevel, c.nLevel) << c.pchText;
        EXPECT_EQ(p.nSampleLevels, c.nSample) << c.pchText;
        EXPECT_EQ(p.nAngleStep, c.nStep) << c.pchText;
        EXPECT_FLOAT_EQ(p.fAngleRange, c.fRange) << c.pchText;
        EXPECT_FLOAT_EQ(p.fPrecision, c.fPrecision) << c.pchText;
        EXPECT_EQ(p.sampleStep(), c.nSampleStep) << c.pchText;
    }
}

TEST(SeekResultText, IdentifiersSeparatorAndLowestScore)
{
    const QStringList lstIDs = {"A", "B", "7"};
    struct Case
    {
        QVector<int> vecWinner;
        double dMin;
        const char* pchSep;
        const char* pchText;
    } cases[] = {
        {{0, 1}, 0.66, ",", "A,B[0.66]"},
        {{}, 1.0, ",", "[1.00]"},
        {{0, 2}, 0.8712, ",", "A,7[0.87]"},
        {{1, 2}, 0.5, "", "B7[0.50]"},
        {{2, 0, 1}, 0.0, "--", "7--A--B[0.00]"},
        {{5}, 0.25, ",", "[0.25]"}, // a winner past the list writes nothing
    };
    for (const Case& c : cases)
    {
        SeekOutcome st;
        st.vecWinner = c.vecWinner;
        st.dMinScore = c.dMin;
        EXPECT_EQ(recognitionText(lstIDs, st, QString::fromUtf8(c.pchSep)), QString::fromUtf8(c.pchText));
    }
}

// If neither C library locale exists, only Qt's default locale is changed. Both locales are put
// back at the end, so later tests see the old ones.
TEST(SeekResultText, PointWhateverTheLocale)
{
    // Qt's default locale and, where the system has one, the C library's
    // numeric locale both with a decimal comma.
    const QLocale cOldDefault;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* pchOld = std::setlocale(LC_NUMERIC, nullptr);
    const std::string strOld = pchOld != nullptr ? pchOld : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    SeekOutcome st;
    st.vecWinner = {0};
    st.dMinScore = 0.5;
    EXPECT_EQ(recognitionText({"A"}, st, ","), QStringLiteral("A[0.50]"));
    std::setlocale(LC_NUMERIC, strOld.c_str());
    QLocale::setDefault(cOldDefault);
}

namespace
{

// Scores by template: the value of the template's first byte / 100, and
// records what the region held.
struct ProbeScorer
{
    // Holds a copy of each cut-out region in the order the scorer was called.
    std::vector<std::vector<unsigned char>> vecRegions;
};

// Copies w * h bytes for gray and dibStride(w) * h bytes for colour, then returns the template's
// first byte over 100, so scoreTemplate(70) scores 0.7.
float probeScore(const unsigned char* puchRegion, int w, int h, bool bGray, const Nivo::Templates::PicInfo& t,
                 const void* pvParam)
{
    // The recognition passes the parameter as const void*, but the probe must append to it.
    ProbeScorer* p = const_cast<ProbeScorer*>(static_cast<const ProbeScorer*>(pvParam));
    const size_t n = bGray ? static_cast<size_t>(w) * h : static_cast<size_t>(dibStride(w)) * h;
    p->vecRegions.emplace_back(puchRegion, puchRegion + n);
    return t.m_puchData[0] / 100.0f;
}

Nivo::Templates::PicInfoPtr scoreTemplate(unsigned char uchScore)
{
    auto p = std::make_shared<Nivo::Templates::PicInfo>(1, 1, 8);
    p->m_puchData[0] = uchScore;
    return p;
}

} // namespace

TEST(SeekRecognition, StrictlyBetterWinsTiesToTheEarlierNullSkipped)
{
    // Pixel (x, y) holds y * 8 + x + 1. For example, region (1, 1, 2, 2) covers indices 9, 10, 17
    // and 18, which hold 10, 11, 18 and 19.
    std::vector<unsigned char> pic(8 * 6);
    for (size_t i = 0; i < pic.size(); ++i)
        pic[i] = static_cast<unsigned char>(i + 1);
    SeekPicture st;
    st.puchData = pic.data();
    st.nWidth = 8;
    st.nHeight = 6;
    st.bGray = true;
    // The scores are 0.4, none, 0.7 and 0.7. Only a strictly higher score replaces the winner, so
    // index 2 beats index 3.
    const QList<Nivo::Templates::PicInfoPtr> lstT = {scoreTemplate(40), nullptr, scoreTemplate(70),
                                                     scoreTemplate(70)};
    // The second region reaches past the right and lower edge.
    const QList<QRect> lstROIs = {QRect(1, 1, 2, 2), QRect(6, 4, 3, 3)};
    ProbeScorer stProbe;
    SeekOutcome out;
    ASSERT_TRUE(recognizeRegions(st, lstROIs, lstT, &probeScore, &stProbe, out));
    EXPECT_EQ(out.vecWinner, QVector<int>({2, 2}));
    EXPECT_FLOAT_EQ(out.vecScore.at(0), 0.7f);
    EXPECT_DOUBLE_EQ(out.dMinScore, static_cast<double>(0.7f));
    // Three scored templates per region; the null one was skipped.
    ASSERT_EQ(stProbe.vecRegions.size(), 6u);
    EXPECT_EQ(stProbe.vecRegions[0], std::vector<unsigned char>({10, 11, 18, 19}));
    // Outside the picture the cut-out holds 0.
    EXPECT_EQ(stProbe.vecRegions[3], std::vector<unsigned char>({39, 40, 0, 47, 48, 0, 0, 0, 0}));

    // No template scores above 0: template 0 names the region with score 0.
    const QList<Nivo::Templates::PicInfoPtr> lstZero = {nullptr, scoreTemplate(0)};
    // The zero template's score does not beat the starting 0, so the winner stays at index 0 even
    // though that entry is null.
    ASSERT_TRUE(recognizeRegions(st, lstROIs, lstZero, &probeScore, &stProbe, out));
    EXPECT_EQ(out.vecWinner, QVector<int>({0, 0}));
    EXPECT_EQ(out.dMinScore, 0.0);

    // No region: the lowest score stays 1.
    ASSERT_TRUE(recognizeRegions(st, {}, lstT, &probeScore, &stProbe, out));
    EXPECT_TRUE(out.vecWinner.isEmpty());
    // The probe keeps its earlier records. Only the outcome is checked here.
    EXPECT_EQ(out.dMinScore, 1.0);
}

TEST(SeekRecognition, ColourRegionsAndRefusedRegions)
{
    const int w = 5, h = 3;
    // Five pixels take 15 bytes, so a row is padded to dibStride(5) bytes. The third byte of each
    // pixel is 100 more than the first two.
    std::vector<unsigned char> dib(static_cast<size_t>(dibStride(w)) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                dib[y * dibStride(w) + 3 * x + c] = static_cast<unsigned char>(10 * y + x + 100 * (c == 2));
    SeekPicture st{dib.data(), w, h, false};
    ProbeScorer stProbe;
    SeekOutcome out;
    ASSERT_TRUE(recognizeRegions(st, {QRect(3, 1, 1, 2)}, {scoreTemplate(10)}, &probeScore, &stProbe, out));
    ASSERT_EQ(stProbe.vecRegions.size(), 1u);
    // One pixel a row, rows padded to 4 bytes.
    EXPECT_EQ(stProbe.vecRegions[0], std::vector<unsigned char>({13, 13, 113, 0, 23, 23, 123, 0}));

    // These are a zero width, a negative height and an oversized area. A single such region
    // refuses the whole call, so even the valid first region gives no winner.
    for (const QRect& r : {QRect(0, 0, 0, 2), QRect(0, 0, 2, -1), QRect(0, 0, 1 << 14, (1 << 12) + 1)})
    {
        EXPECT_FALSE(recognizeRegions(st, {QRect(0, 0, 2, 2), r}, {scoreTemplate(10)}, &probeScore, &stProbe, out));
        EXPECT_TRUE(out.vecWinner.isEmpty());
    }
}

TEST(SeekLookup, FindPictureNeverCreates)
{
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    // getParamGray8 and getParamDIB create their entries. Picture 4 is created but left with no
    // size.
    pcRAZ->getParamGray8(3)->resize(4, 2);
    pcRAZ->getParamGray8(4); // empty
    pcRAZ->getParamDIB(5)->resize(1, 1);
    struct Case
    {
        int nType, nID, nMinSide;
        bool bFound;
        int w, h;
    } cases[] = {
        {1, 3, 1, true, 4, 2}, {7, 3, 1, true, 4, 2},  {1, 3, 3, false, 0, 0}, {1, 4, 1, false, 0, 0},
        {0, 3, 1, false, 0, 0}, {0, 5, 1, true, 1, 1}, {0, 5, 2, false, 0, 0}, {1, -1, 1, false, 0, 0},
        {1, 9, 1, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        unsigned char* p = nullptr;
        int w = -1, h = -1;
        EXPECT_EQ(findPicture(pcRAZ, c.nType, c.nID, c.nMinSide, p, w, h), c.bFound) << c.nType << " " << c.nID;
        EXPECT_EQ(p != nullptr, c.bFound);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    // The lookups of ids -1 and 9 added no entries to either map.
    EXPECT_EQ(pcRAZ->requestParamGray8Map()->size(), 2);
    EXPECT_EQ(pcRAZ->requestParamDIBMap()->size(), 1);
    StepDataHub::deleteInstance(pcRAZ);
}
