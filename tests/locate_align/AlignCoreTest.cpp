// The readers the alignment steps share (the <DstType> target, rectangles
// and target shifts) and the binary template step's <MatchParam>.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <QString>

#include "StepDataHub.h"
#include "arithm.h"
#include "dsttarget.h"

namespace {

// Holds one StepDataHub from newInstance and frees it with deleteInstance on destruction, so each
// loop pass in the tests below starts from an empty store.
struct Store
{
    Store() : p(StepDataHub::newInstance())
    {
    }
    ~Store()
    {
        StepDataHub::deleteInstance(p);
    }
    StepDataHub* p;
};

} // namespace

// The input is gray picture 1 (kind number as written in nSrcType) or colour
// picture 1; 2 and 3 are pictures of both kinds of the input's size, 4 of
// another size, 5 empty.
TEST(DstTarget, ByDstTypeKindNumberAndSize)
{
    // One lookup: the input's kind number, the destination items appended to the config, whether a
    // target is expected and which picture id it should be.
    struct Case
    {
        int nSrcType;
        const char* pchItems; // the <Dst...> items
        bool bFound;
        int nTargetID; // 0: the input itself
    };
    // Picture 4 has the input's kind but not its size, so {1, ..., 4} fails. Kind 2 is read as
    // gray for the input, yet a target of kind 1 is refused while one of kind 2 is accepted.
    const Case aCases[] = {
        {1, "", true, 0},
        {1, "<DstType>0</DstType><DstPicType>0</DstPicType><DstPicID>2</DstPicID>", true, 0},
        {1, "<DstType>abc</DstType>", true, 0},
        {1, "<DstType>1</DstType><DstPicType>1</DstPicType><DstPicID>2</DstPicID>", true, 2},
        {1, "<DstType>1</DstType><DstPicType>1</DstPicType><DstPicID>1</DstPicID>", true, 1},
        {0, "<DstType>1</DstType><DstPicType>0</DstPicType><DstPicID>3</DstPicID>", true, 3},
        {0, "<DstType>1</DstType><DstPicID>3</DstPicID>", true, 3}, // kind not a number: colour
        {1, "<DstType>1</DstType><DstPicType>0</DstPicType><DstPicID>3</DstPicID>", false, 0},
        {0, "<DstType>1</DstType><DstPicType>1</DstPicType><DstPicID>2</DstPicID>", false, 0},
        {2, "<DstType>1</DstType><DstPicType>1</DstPicType><DstPicID>2</DstPicID>", false, 0},
        {2, "<DstType>1</DstType><DstPicType>2</DstPicType><DstPicID>2</DstPicID>", true, 2},
        {1, "<DstType>1</DstType><DstPicType>1</DstPicType><DstPicID>4</DstPicID>", false, 0},
        {1, "<DstType>1</DstType><DstPicType>1</DstPicType><DstPicID>5</DstPicID>", false, 0},
        {1, "<DstType>1</DstType><DstPicType>1</DstPicType><DstPicID>9</DstPicID>", false, 0},
        {1, "<DstType>1</DstType><DstPicType>1</DstPicType><DstPicID>-1</DstPicID>", false, 0},
        {1, "<DstType>1</DstType><DstPicType>1</DstPicType>", false, 0},
        {1, "<DstType>2</DstType><DstPicType>1</DstPicType><DstPicID>2</DstPicID>", false, 0},
    };
    for (const Case& c : aCases)
    {
        Store s;
        // Ids 1 to 3 exist in both kinds at 30 x 20, so any of them matches the input in size.
        for (int nID : {1, 2, 3})
        {
            s.p->getParamGray8(nID)->resize(30, 20);
            s.p->getParamDIB(nID)->resize(30, 20);
        }
        // Picture 4 is one column wider as gray and one row taller as colour, so it differs in
        // size from the input of either kind.
        s.p->getParamGray8(4)->resize(31, 20);
        s.p->getParamDIB(4)->resize(30, 21);
        // Fetched without a resize, picture 5 exists but holds no pixels.
        s.p->getParamGray8(5);
        s.p->getParamDIB(5);
        // Counted before the lookup so the check after it shows that asking for ids 9, -1 or a
        // missing <DstPicID> added no picture to either map.
        const int nPictures = s.p->requestParamGray8Map()->size() + s.p->requestParamDIBMap()->size();

        const QString strConfig = QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>1</SrcPicID>").arg(c.nSrcType) +
                                  QLatin1String(c.pchItems);
        // The input comes from SrcPicType and SrcPicID; the test relies on it having pixels, since
        // all of 1 to 3 were sized.
        const StepKit::StorePicture stIn = StepKit::findPictureItem(s.p, strConfig, "SrcPicType", "SrcPicID");
        ASSERT_TRUE(stIn.hasPixels());
        EXPECT_EQ(stIn.isColour(), c.nSrcType == 0);
        StepKit::StorePicture stOut;
        EXPECT_EQ(StepKit::findDstTarget(s.p, strConfig, stIn, stOut), c.bFound) << strConfig.toStdString();
        if (c.bFound)
        {
            // With id 0 the target must be the input itself, otherwise the stored picture of the
            // same kind number under the expected id; both are compared through pixels().
            const StepKit::StorePicture stWant =
                c.nTargetID == 0 ? stIn : StepKit::findPicture(s.p, c.nSrcType, c.nTargetID);
            EXPECT_EQ(stOut.pixels(), stWant.pixels()) << strConfig.toStdString();
            // The target keeps the kind number as written, so an input of kind 2 yields a target
            // of kind 2.
            EXPECT_EQ(stOut.nKind, c.nSrcType);
        }
        else
        {
            // On failure the output picture is left as one that does not exist.
            EXPECT_FALSE(stOut.exists());
        }
        EXPECT_EQ(s.p->requestParamGray8Map()->size() + s.p->requestParamDIBMap()->size(), nPictures)
            << strConfig.toStdString();
    }
}

TEST(DstTarget, CopyIntoAnotherBufferOnly)
{
    Store s;
    ParamDIB* pcIn = s.p->getParamDIB(1);
    // 5 pixels of 3 bytes are 15 bytes, padded to 16 per row; 3 rows give the 48 that bytes() must
    // report.
    pcIn->resize(5, 3); // rows of 16 bytes
    // Bytes 1 to 48 are all distinct, so any byte copied out of place would show in the memcmp.
    for (int i = 0; i < 48; ++i)
        pcIn->getDIB()[i] = static_cast<unsigned char>(i + 1);
    ParamDIB* pcOut = s.p->getParamDIB(2);
    pcOut->resize(5, 3);
    // The output starts at zero so that the copy is what makes it equal to the input.
    std::memset(pcOut->getDIB(), 0, 48);
    const StepKit::StorePicture stIn = StepKit::findPicture(s.p, 0, 1);
    EXPECT_EQ(stIn.bytes(), 48);
    StepKit::copyToTarget(stIn, StepKit::findPicture(s.p, 0, 2));
    EXPECT_EQ(std::memcmp(pcIn->getDIB(), pcOut->getDIB(), 48), 0);
    // Onto itself: nothing to do (no overlapping copy).
    StepKit::copyToTarget(stIn, stIn);
    // The last byte still holds 48, as written by the fill loop.
    EXPECT_EQ(pcIn->getDIB()[47], 48);

    // An empty picture has no pixels and no bytes; a missing one does not exist.
    s.p->getParamGray8(3);
    EXPECT_FALSE(StepKit::findPicture(s.p, 1, 3).hasPixels());
    EXPECT_TRUE(StepKit::findPicture(s.p, 1, 3).exists());
    EXPECT_EQ(StepKit::findPicture(s.p, 1, 3).bytes(), 0);
    EXPECT_FALSE(StepKit::findPicture(s.p, 1, 4).exists());
    // Only the gray picture 3 was created, so asking for colour 3 finds nothing.
    EXPECT_FALSE(StepKit::findPicture(s.p, 0, 3).exists());
}

TEST(AlignReaders, RectanglesAndTargetShifts)
{
    struct BoxCase
    {
        const char* pchText;
        int x, y, w, h;
    };
    // Fewer than four fields give all zeros, while text, empty or decimal fields read as 0 one by
    // one: "a,2,,4" gives 0,2,0,4 and "1.5" gives x 0.
    const BoxCase aBoxes[] = {
        {"1,2,3,4", 1, 2, 3, 4},    {"1,2,3,4,5", 1, 2, 3, 4}, {"1,2,3", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},           {"a,2,,4", 0, 2, 0, 4},    {"-5,-6,70,80", -5, -6, 70, 80},
        {"1.5,2,3,4", 0, 2, 3, 4},
    };
    for (const BoxCase& c : aBoxes)
    {
        const StepKit::RegionBox st = StepKit::readRegionBox(QLatin1String(c.pchText));
        EXPECT_EQ(st.x, c.x) << c.pchText;
        EXPECT_EQ(st.y, c.y) << c.pchText;
        EXPECT_EQ(st.w, c.w) << c.pchText;
        EXPECT_EQ(st.h, c.h) << c.pchText;
    }
    struct ShiftCase
    {
        const char* pchText;
        int nOffX, nOffY;
        float fAngle;
    };
    // Fewer than three fields give all zeros; a nan or inf angle reads as 0, and a fourth field is
    // ignored.
    const ShiftCase aShifts[] = {
        {"5,6,1.5", 5, 6, 1.5f}, {"5,6", 0, 0, 0.0f},       {"-3,4,-90.000,9", -3, 4, -90.0f},
        {"x,4,2", 0, 4, 2.0f},   {"1,2,nan", 1, 2, 0.0f},   {"1,2,inf", 1, 2, 0.0f},
    };
    for (const ShiftCase& c : aShifts)
    {
        const StepKit::TargetShift st = StepKit::readTargetShift(QLatin1String(c.pchText));
        EXPECT_EQ(st.nOffX, c.nOffX) << c.pchText;
        EXPECT_EQ(st.nOffY, c.nOffY) << c.pchText;
        EXPECT_EQ(st.fAngle, c.fAngle) << c.pchText;
    }
    // Each side may be at most 8192, inclusive.
    EXPECT_TRUE(StepKit::regionWithinLimits(8192, 8192));
    EXPECT_FALSE(StepKit::regionWithinLimits(8192, 8193));
    EXPECT_TRUE(StepKit::regionWithinLimits(-100000, 100000)); // no region: the library cuts nothing
    EXPECT_FALSE(StepKit::regionWithinLimits(2000000000, 2000000000));
    // A region as written: its far corner within the int range too.
    EXPECT_TRUE(StepKit::regionWithinLimits(StepKit::RegionBox{2147483547, -2147483647 - 1, 100, 100}));
    // 2147483548 + 100 passes the int maximum 2147483647, while 2147483547 + 100 reaches it
    // exactly.
    EXPECT_FALSE(StepKit::regionWithinLimits(StepKit::RegionBox{2147483548, 0, 100, 100}));
    EXPECT_FALSE(StepKit::regionWithinLimits(StepKit::RegionBox{0, 2147483647, 100, 100}));
    // A width of 0 keeps the far corner at 2147483647, so the box at the int maximum passes.
    EXPECT_TRUE(StepKit::regionWithinLimits(StepKit::RegionBox{2147483647, 2147483647, 0, 100}));
    // The 8192 limit applies to height as well as width.
    EXPECT_FALSE(StepKit::regionWithinLimits(StepKit::RegionBox{0, 0, 8192, 8193}));
}

// <MatchParam> inverse, fitHistogram, threshold, acceleration: only 1 switches
// an option on; fewer than four fields give the defaults.
TEST(BinaryAlignParams, MatchParam)
{
    struct Case
    {
        const char* pchText;
        bool bInverse, bFit;
        int nThreshold, nAcceleration;
    };
    // "1,1,100" has only three fields and so gives the defaults 128 and 2; "2,1,100,3" shows that
    // 2 does not switch inverse on; "x" reads as threshold 0; 300 and -2 are kept unclamped, and a
    // fifth field is ignored.
    const Case aCases[] = {
        {"", false, false, 128, 2},           {"1,1,100", false, false, 128, 2},
        {"2,1,100,3", false, true, 100, 3},   {"1,0,50,0", true, false, 50, 0},
        {"1,1,x,4", true, true, 0, 4},        {"0,0,300,-2,7", false, false, 300, -2},
    };
    for (const Case& c : aCases)
    {
        const Arithm::Params st = Arithm::readParams(QStringLiteral("<MatchParam>") + QLatin1String(c.pchText) +
                                                     QStringLiteral("</MatchParam>"));
        EXPECT_EQ(st.bInverse, c.bInverse) << c.pchText;
        EXPECT_EQ(st.bFitHistogram, c.bFit) << c.pchText;
        EXPECT_EQ(st.nThreshold, c.nThreshold) << c.pchText;
        EXPECT_EQ(st.nAcceleration, c.nAcceleration) << c.pchText;
    }
    // <Arithm>: 0 and text binary matching, anything else containment.
    EXPECT_EQ(Arithm::readParams(QStringLiteral("<Arithm>5</Arithm>")).nMethod, 5);
    // The method reads 0 when the value is text.
    EXPECT_EQ(Arithm::readParams(QStringLiteral("<arithm>x</arithm>")).nMethod, 0);
    // The tag is found in upper case as well, and only the value 1 turns the flag on.
    EXPECT_TRUE(Arithm::readParams(QStringLiteral("<USECUDA>1</USECUDA>")).bUseCuda);
    EXPECT_FALSE(Arithm::readParams(QStringLiteral("<UseCUDA>2</UseCUDA>")).bUseCuda);
}
