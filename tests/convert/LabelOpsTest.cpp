// The label operations step through execute of the loaded plug-in, against
// the library's own runs.

#include "ConvertTestUtil.h"

#include "FlagProcess.h"

using namespace convtest;
using Nivo::FlagProcess;

namespace {

// Every test here drives the one LabelOps library, which plugin() loads on first use.
StepPluginLib& lib()
{
    return plugin("LabelOps");
}

// Arithm is a string so tests can pass values such as "-1" and "11"; Points and ROIs are added
// only when not null.
QString config(int nSrcID, const QString& strArithm, const QString& strParam, const QString& strPoints = QString(),
               const QString& strROIs = QString())
{
    QString str = tag("SrcPicID", nSrcID) + tag("Arithm", strArithm) + tag("Param", strParam);
    if (!strPoints.isNull())
        str += tag("Points", strPoints);
    if (!strROIs.isNull())
        str += tag("ROIs", strROIs);
    return str;
}

// A label picture: blocks of labels 3 and 7, single pixels, background 0.
ParamGray8* putLabels(StepDataHub* pcRAZ, int nID, int w, int h)
{
    // Cells of 6 x 5 whose (x / 6 + y / 5) % 3 is 0 get a 4 x 4 block: label 7 in even cell
    // columns, 3 in odd ones. Afterwards, pixels with (7x + 3y) % 23 == 0 become 255, so (0, 0)
    // ends as 255, not 7.
    ParamGray8* pc = pcRAZ->getParamGray8(nID);
    pc->resize(w, h);
    unsigned char* p = pc->getGray8();
    std::memset(p, 0, size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if ((x / 6 + y / 5) % 3 == 0 && x % 6 < 4 && y % 5 < 4)
                p[y * w + x] = (x / 6) % 2 ? 3 : 7;
            if ((x * 7 + y * 3) % 23 == 0)
                p[y * w + x] = 255;
        }
    return pc;
}

} // namespace

TEST(LabelOpsStep, IdentityTexts)
{
    ASSERT_TRUE(lib().isLoaded()) << lib().errorString().toStdString();
    EXPECT_EQ(lib().id(), QStringLiteral("Nivo_LabelOps"));
    EXPECT_EQ(lib().arithmClass(), QStringLiteral("区域处理"));
    EXPECT_EQ(lib().arithmName(), QStringLiteral("基本算法"));
}

// Parameters read with their clamps: 1,2,300,-5,0,1.7 is min 1, max 2,
// source 255, target 0, times 1, acceleration 1.0.
TEST(LabelOpsStep, ParametersAndTheLibraryCalls)
{
    const int w = 41;
    const int h = 29;
    const QString strParam = QStringLiteral("1,2,300,-5,0,1.7");
    // Operations 0 to 10 each get their own reference in the switch, built from the original
    // labels.
    for (int nType = 0; nType <= 10; ++nType)
    {
        SCOPED_TRACE(nType);
        Store st;
        ParamGray8* pc = putLabels(st.p, 1, w, h);
        Bytes vecRef = grayBytes(pc);
        // A scratch stack of 3 * w * h shorts for the FlagProcess calls that take one.
        std::vector<short> vecStack(size_t(3) * w * h);
        unsigned char* p = vecRef.data();
        switch (nType)
        {
        case 0:
            FlagProcess::erode(vecStack.data(), p, w, h, 1, 0, nullptr);
            break;
        case 1:
            FlagProcess::expand(vecStack.data(), p, w, h, 1, 0, -1, nullptr);
            break;
        case 2:
            FlagProcess::flagArea(vecStack.data(), p, w, h, 1, 1, 0, nullptr);
            break;
        case 3:
            // Type 3 turns label 255 into 0 and keeps all others, matching source 255 and target
            // 0.
            for (unsigned char& u : vecRef)
                u = u == 255 ? 0 : u;
            break;
        case 4:
            // Type 4 maps every nonzero label to 1; type 5 maps 0 to 1 and all others to 0.
            for (unsigned char& u : vecRef)
                u = u != 0;
            break;
        case 5:
            for (unsigned char& u : vecRef)
                u = u == 0;
            break;
        case 6:
            FlagProcess::removeBlankArea(vecStack.data(), p, w, h, 1, 2, 0);
            break;
        case 7:
            FlagProcess::removeArea(vecStack.data(), p, w, h, 1, 2);
            break;
        case 8:
            FlagProcess::findBone(p, w, h, false, 0, nullptr);
            break;
        case 9:
            FlagProcess::erodeKeepShape(p, w, h, 1, 1.0f, 0, nullptr);
            break;
        default:
            FlagProcess::expandKeepShape(p, w, h, 1, 1.0f, 0, nullptr);
            break;
        }
        ASSERT_EQ(lib().execute(config(1, QString::number(nType), strParam, QStringLiteral("1,1")), st.p), QString());
        EXPECT_EQ(grayBytes(pc), vecRef);
    }
}

TEST(LabelOpsStep, DefaultsWithoutParameters)
{
    Store st;
    ParamGray8* pc = putLabels(st.p, 1, 30, 30);
    Bytes vecRef = grayBytes(pc);
    // With no Param, the reference uses times 1 and acceleration 0.5.
    FlagProcess::erodeKeepShape(vecRef.data(), 30, 30, 1, 0.5f, 0, nullptr);
    ASSERT_EQ(lib().execute(tag("SrcPicID", 1) + tag("Arithm", 9), st.p), QString());
    EXPECT_EQ(grayBytes(pc), vecRef);
    // Times 3, acceleration 0.5 passed on.
    Bytes vecRef2 = grayBytes(pc);
    FlagProcess::erodeKeepShape(vecRef2.data(), 30, 30, 3, 0.5f, 0, nullptr);
    // This run starts from the first run's result, because the step changed picture 1 in place.
    ASSERT_EQ(lib().execute(config(1, QStringLiteral("9"), QStringLiteral("0,0,0,0,3,0.5")), st.p), QString());
    EXPECT_EQ(grayBytes(pc), vecRef2);
}

TEST(LabelOpsStep, BinariseThenInvert)
{
    Store st;
    ParamGray8* pc = st->getParamGray8(1);
    pc->resize(3, 1);
    pc->getGray8()[0] = 0;
    pc->getGray8()[1] = 3;
    pc->getGray8()[2] = 7;
    // {0, 3, 7} binarises to {0, 1, 1}, and inverting that gives {1, 0, 0}.
    ASSERT_EQ(lib().execute(config(1, QStringLiteral("4"), QString()), st.p), QString());
    EXPECT_EQ(grayBytes(pc), (Bytes{0, 1, 1}));
    ASSERT_EQ(lib().execute(config(1, QStringLiteral("5"), QString()), st.p), QString());
    EXPECT_EQ(grayBytes(pc), (Bytes{1, 0, 0}));
}

TEST(LabelOpsStep, RemoveRegionsBySize)
{
    // Regions of 1, 4 and 12 pixels of label 5.
    Store st;
    ParamGray8* pc = st->getParamGray8(1);
    pc->resize(12, 6);
    Bytes vec(72, 0);
    // Three regions: a single pixel at index 0, a 2 x 2 block at (2, 2), and the whole bottom row
    // of 12.
    vec[0] = 5;
    for (int i : {2 * 12 + 2, 2 * 12 + 3, 3 * 12 + 2, 3 * 12 + 3})
        vec[i] = 5;
    for (int x = 0; x < 12; ++x)
        vec[5 * 12 + x] = 5;
    std::memcpy(pc->getGray8(), vec.data(), 72);
    // With Param "0,0" nothing is removed.
    ASSERT_EQ(lib().execute(config(1, QStringLiteral("7"), QStringLiteral("0,0")), st.p), QString());
    EXPECT_EQ(grayBytes(pc), vec);
    // With "1,10" the 1-pixel and 4-pixel regions go and the 12-pixel row stays.
    ASSERT_EQ(lib().execute(config(1, QStringLiteral("7"), QStringLiteral("1,10")), st.p), QString());
    Bytes vecWant(72, 0);
    for (int x = 0; x < 12; ++x)
        vecWant[5 * 12 + x] = 5;
    EXPECT_EQ(grayBytes(pc), vecWant);
}

// Fill with regions: each position the region contains, relative to it; a
// position outside every region fills nothing.
TEST(LabelOpsStep, FillWithRegions)
{
    Store st;
    ParamGray8* pc = st->getParamGray8(1);
    pc->resize(20, 10);
    std::memset(pc->getGray8(), 0, 200);
    // Point 2,2 lies in region 0,0,6,6, so that whole 6 x 6 square becomes 9, the fourth
    // parameter. Point 15,5 lies in neither region, since 12,0,4,4 covers rows 0 to 3 only.
    ASSERT_EQ(lib().execute(config(1, QStringLiteral("2"), QStringLiteral("0,0,0,9"), QStringLiteral("2,2;15,5"),
                                   QStringLiteral("0,0,6,6|12,0,4,4")),
                            st.p),
              QString());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(pc->getGray8()[y * 20 + x], (x < 6 && y < 6) ? 9 : 0) << x << "," << y;
}

// Expand with regions grows each region with its own label, as on the whole
// image.
TEST(LabelOpsStep, ExpandWithRegionsKeepsLabels)
{
    Store st;
    ParamGray8* pc = putLabels(st.p, 1, 40, 30);
    const Bytes vecBefore = grayBytes(pc);
    // Expands twice, only inside region 4,3,20,16; the reference expands a copy of that patch on
    // its own.
    ASSERT_EQ(lib().execute(config(1, QStringLiteral("1"), QStringLiteral("0,0,0,0,2"), QString(),
                                   QStringLiteral("4,3,20,16")),
                            st.p),
              QString());
    Bytes vecPatch(20 * 16);
    for (int y = 0; y < 16; ++y)
        std::memcpy(&vecPatch[y * 20], &vecBefore[(y + 3) * 40 + 4], 20);
    std::vector<short> vecStack(3 * 20 * 16);
    FlagProcess::expand(vecStack.data(), vecPatch.data(), 20, 16, 2, 0, -1, nullptr);
    const Bytes vecAfter = grayBytes(pc);
    // The change must be real, or the region check below would pass without proving anything.
    EXPECT_NE(vecAfter, vecBefore);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const bool bIn = x >= 4 && x < 24 && y >= 3 && y < 19;
            ASSERT_EQ(vecAfter[y * 40 + x], bIn ? vecPatch[(y - 3) * 20 + x - 4] : vecBefore[y * 40 + x])
                << x << "," << y;
        }
}

// Fill positions outside the picture are skipped (the sanitizer build
// watches the reads).
TEST(LabelOpsStep, FillOutsideThePictureIsSkipped)
{
    Store st;
    ParamGray8* pc = putLabels(st.p, 1, 16, 12);
    const Bytes vecBefore = grayBytes(pc);
    // Every point is just outside or far outside the picture: x = -1, x = 16 (the width), y = 12
    // (the height), and huge values. The picture must stay unchanged.
    ASSERT_EQ(lib().execute(config(1, QStringLiteral("2"), QStringLiteral("0,0,0,9"),
                                   QStringLiteral("-1,5;16,0;0,12;100000,-100000")),
                            st.p),
              QString());
    EXPECT_EQ(grayBytes(pc), vecBefore);
}

TEST(LabelOpsStep, UnknownOperationsAndRefusedInputs)
{
    const QString strInput = QStringLiteral("Invlid input picture.");
    Store st;
    ParamGray8* pc = putLabels(st.p, 1, 16, 12);
    st->getParamGray8(2);
    const Bytes vecBefore = grayBytes(pc);
    // Operations 11 and -1 match nothing: success, and the picture is unchanged.
    for (const char* pch : {"11", "-1"})
        EXPECT_EQ(lib().execute(config(1, QLatin1String(pch), QStringLiteral("1,1,1,1,1,1")), st.p), QString());
    EXPECT_EQ(grayBytes(pc), vecBefore);

    // An absent id, a missing SrcPicID and an empty Gray8 (id 2) all return the same input text.
    EXPECT_EQ(lib().execute(config(9, QStringLiteral("0"), QString()), st.p), strInput);
    EXPECT_EQ(lib().execute(tag("Arithm", 0), st.p), strInput);
    EXPECT_EQ(lib().execute(config(2, QStringLiteral("0"), QString()), st.p), strInput);
    EXPECT_EQ(gray8Count(st.p), 2);

    // Sides past the 16-bit fill coordinates.
    ParamGray8* pcWide = st->getParamGray8(3);
    pcWide->resize(32768, 2);
    std::memset(pcWide->getGray8(), 1, 32768 * 2);
    // Refused even for operation 4, binarise, which in the reference above needs no fill.
    EXPECT_EQ(lib().execute(config(3, QStringLiteral("4"), QString()), st.p), strInput);

    // Regions together past the memory limit.
    EXPECT_EQ(lib().execute(config(1, QStringLiteral("0"), QString(), QString(), QStringLiteral("0,0,90000,90000")),
                            st.p),
              QStringLiteral("Not enough memory."));
    EXPECT_EQ(grayBytes(pc), vecBefore);
}
