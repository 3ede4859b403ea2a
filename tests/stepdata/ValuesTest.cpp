/*
 * Tests the value types held by a store. These are picture buffers (colour DIB rows padded to four
 * bytes, plus 8- and 16-bit gray) with their resize rules and their state after a failed
 * allocation, and list types whose get and set check the index. Also covered are longs stored as
 * 32-bit signed, polygons addressed by polygon and vertex, and texts cut at NUL and exchanged as
 * UTF-8 bytes. Each Values test works on a new store of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <new>

#include "StepDataHub.h"

namespace {

// Runs TearDown after a fatal ASSERT too, so the store is always deleted.
class Values : public ::testing::Test
{
protected:
    void SetUp() override { m_pStore = StepDataHub::newInstance(); }
    void TearDown() override { StepDataHub::deleteInstance(m_pStore); }
    StepDataHub* m_pStore = nullptr;
};

// Picture width in pixels and the row length in bytes that is expected for it.
struct RowCase
{
    int width;
    int rowBytes;
};

class DibRows : public ::testing::TestWithParam<RowCase>
{
};

} // namespace

TEST_P(DibRows, RowsArePaddedToFourBytes)
{
    StepDataHub* pStore = StepDataHub::newInstance();
    ParamDIB* pDib = pStore->getParamDIB(1);
    const RowCase c = GetParam();
    const int nHeight = 3;
    pDib->resize(c.width, nHeight);
    ASSERT_NE(pDib->getDIB(), nullptr);
    // Every byte of every padded row belongs to the buffer (the sanitizer
    // build catches a short allocation).
    unsigned char* p = pDib->getDIB();
    // Every byte of the three padded rows is written and read back, so a buffer that is too short
    // shows up under a sanitizer build.
    for (int i = 0; i < c.rowBytes * nHeight; ++i)
        p[i] = static_cast<unsigned char>(i);
    for (int i = 0; i < c.rowBytes * nHeight; ++i)
        ASSERT_EQ(p[i], static_cast<unsigned char>(i));
    // Three bytes per pixel rounded up to a multiple of four: width 4 needs exactly 12 bytes, and
    // width 5 needs 15, rounded up to 16.
    EXPECT_EQ(c.rowBytes, (3 * c.width + 3) & ~3);
    StepDataHub::deleteInstance(pStore);
}

// Widths 1 to 4 give 3 x width mod 4 equal to 3, 2, 1 and 0, so every amount of padding is
// covered.
INSTANTIATE_TEST_SUITE_P(Widths1To5, DibRows,
                         ::testing::Values(RowCase{1, 4}, RowCase{2, 8}, RowCase{3, 12}, RowCase{4, 12},
                                           RowCase{5, 16}));

TEST_F(Values, ImagesStartEmptyAndIgnoreNonPositiveSizes)
{
    ParamDIB* pDib = m_pStore->getParamDIB(2);
    EXPECT_EQ(pDib->getWidth(), 0);
    EXPECT_EQ(pDib->getHeight(), 0);
    EXPECT_EQ(pDib->getDIB(), nullptr);
    // A width or height of zero or less is ignored, so the picture stays 0 x 0 with no buffer.
    pDib->resize(0, 5);
    pDib->resize(5, 0);
    pDib->resize(-3, 4);
    EXPECT_EQ(pDib->getWidth(), 0);
    EXPECT_EQ(pDib->getHeight(), 0);
    EXPECT_EQ(pDib->getDIB(), nullptr);

    pDib->resize(5, 2);
    unsigned char* pOld = pDib->getDIB();
    // A rejected size also keeps a picture that already exists, together with the same buffer.
    pDib->resize(0, 7);
    EXPECT_EQ(pDib->getWidth(), 5);
    EXPECT_EQ(pDib->getHeight(), 2);
    EXPECT_EQ(pDib->getDIB(), pOld);
}

TEST_F(Values, ResizeToSameSizeKeepsBufferAndPixels)
{
    ParamGray8* pGray = m_pStore->getParamGray8(1);
    pGray->resize(7, 3);
    unsigned char* pBuf = pGray->getGray8();
    // 7 x 3 = 21 bytes, all set to 0x5a.
    memset(pBuf, 0x5a, 21);
    pGray->resize(7, 3);
    // Resizing to the same size keeps both the buffer and its pixels.
    EXPECT_EQ(pGray->getGray8(), pBuf);
    EXPECT_EQ(pGray->getGray8()[20], 0x5a);

    pGray->resize(3, 7); // same byte count, another size
    EXPECT_EQ(pGray->getWidth(), 3);
    EXPECT_EQ(pGray->getHeight(), 7);
    ASSERT_NE(pGray->getGray8(), nullptr);

    ParamGray16* p16 = m_pStore->getParamGray16(1);
    p16->resize(4, 4);
    // Index 15 is the last pixel of the 4 x 4 picture.
    p16->getGray16()[15] = 65535;
    unsigned short* p16Buf = p16->getGray16();
    p16->resize(4, 4);
    EXPECT_EQ(p16->getGray16(), p16Buf);
    EXPECT_EQ(p16->getGray16()[15], 65535);
}

// An allocation that cannot be had throws out of resize; the value is then
// empty (0 x 0, no buffer), never a size without pixels that a later reader
// would write through. The sanitizer builds abort on such a request instead
// of throwing, so there the case is left out.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMO_HUGE_ALLOCATION_ABORTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUMO_HUGE_ALLOCATION_ABORTS 1
#endif
#endif

TEST_F(Values, FailedResizeLeavesAnEmptyPicture)
{
#ifdef LUMO_HUGE_ALLOCATION_ABORTS
    GTEST_SKIP() << "the sanitizer's allocator aborts on an impossible size";
#else
    const int nHuge = std::numeric_limits<int>::max();
    ParamDIB* pDib = m_pStore->getParamDIB(1);
    pDib->resize(8, 4);
    // The request cannot be met; after the throw the earlier 8 x 4 picture is dropped and width,
    // height and buffer are all cleared.
    EXPECT_THROW(pDib->resize(nHuge / 4, nHuge), std::bad_alloc);
    EXPECT_EQ(pDib->getWidth(), 0);
    EXPECT_EQ(pDib->getHeight(), 0);
    EXPECT_EQ(pDib->getDIB(), nullptr);
    // A normal resize works again after the failure.
    pDib->resize(8, 4); // usable again
    EXPECT_NE(pDib->getDIB(), nullptr);

    ParamGray8* pGray = m_pStore->getParamGray8(1);
    pGray->resize(8, 4);
    EXPECT_THROW(pGray->resize(nHuge, nHuge), std::bad_alloc);
    EXPECT_EQ(pGray->getWidth(), 0);
    EXPECT_EQ(pGray->getHeight(), 0);
    EXPECT_EQ(pGray->getGray8(), nullptr);

    ParamGray16* p16 = m_pStore->getParamGray16(1);
    p16->resize(8, 4);
    EXPECT_THROW(p16->resize(nHuge, nHuge), std::bad_alloc);
    EXPECT_EQ(p16->getWidth(), 0);
    EXPECT_EQ(p16->getHeight(), 0);
    EXPECT_EQ(p16->getGray16(), nullptr);
#endif
}

TEST_F(Values, ListPositionsOutsideRangeChangeNothing)
{
    ParamPoints* pPts = m_pStore->getParamPoints(1);
    pPts->addPoint({1, 2});
    pPts->addPoint({3, 4});
    ParamPoints::Point p = {-7, -8};
    // A get at index 2, equal to the count, or at -1 fails and leaves the output point unchanged.
    EXPECT_FALSE(pPts->getPoint(p, 2));
    EXPECT_FALSE(pPts->getPoint(p, -1));
    EXPECT_EQ(p.x, -7);
    EXPECT_EQ(p.y, -8);
    // set only replaces an existing entry; index 2 does not append, so the count stays 2.
    EXPECT_FALSE(pPts->setPoint({9, 9}, 2));
    EXPECT_TRUE(pPts->setPoint({5, 6}, 1));
    ASSERT_TRUE(pPts->getPoint(p, 1));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    EXPECT_EQ(pPts->getPointNum(), 2);

    ParamLines* pLines = m_pStore->getParamLines(1);
    pLines->addLine({1, 2, 3, 4});
    EXPECT_FALSE(pLines->setLine({0, 0, 0, 0}, 1));
    ParamLines::Line l = {};
    ASSERT_TRUE(pLines->getLine(l, 0));
    EXPECT_EQ(l.ex, 3);
    EXPECT_EQ(pLines->getLineNum(), 1);

    ParamDoubles* pD = m_pStore->getParamDoubles(1);
    double d = 1.5;
    // On an empty list get fails without touching d, and set at 0 fails until a value has been
    // added.
    EXPECT_FALSE(pD->getDouble(d, 0));
    EXPECT_EQ(d, 1.5);
    EXPECT_FALSE(pD->setDouble(2.0, 0));
    pD->addDouble(-0.25);
    EXPECT_TRUE(pD->setDouble(2.0, 0));
    ASSERT_TRUE(pD->getDouble(d, 0));
    EXPECT_EQ(d, 2.0);

    ParamBools* pB = m_pStore->getParamBools(1);
    bool b = true;
    EXPECT_FALSE(pB->getBool(b, 0));
    pB->addBool(false);
    ASSERT_TRUE(pB->getBool(b, 0));
    EXPECT_FALSE(b);
    EXPECT_FALSE(pB->setBool(true, 1));

    ParamAreas* pA = m_pStore->getParamAreas(1);
    pA->addArea({10, {9, 1, 2, 8}, 5, 5});
    ParamAreas::Area a = {};
    EXPECT_FALSE(pA->getArea(a, 1));
    ASSERT_TRUE(pA->getArea(a, 0));
    EXPECT_EQ(a.size, 10);
    EXPECT_EQ(a.bounds[0], 9);
    EXPECT_EQ(a.bounds[2], 2);
    // An Area is 7 ints: size, four bounds and two more, the last of which is seedy.
    EXPECT_EQ(sizeof(ParamAreas::Area), 7 * sizeof(int));
}

TEST_F(Values, LongsAreThirtyTwoBitSigned)
{
    ParamLongs* pL = m_pStore->getParamLongs(1);
    pL->addLong(-5);
    pL->addLong(2147483647L);
    // Values are stored as 32-bit signed: 2147483648 wraps to -2147483648, and 0x100000007 keeps
    // only its low 32 bits, 7.
    pL->addLong(static_cast<long>(2147483648LL)); // wraps as on the 32-bit board
    pL->addLong(static_cast<long>(0x100000007LL));
    long v = 0;
    ASSERT_TRUE(pL->getLong(v, 0));
    EXPECT_EQ(v, -5);
    ASSERT_TRUE(pL->getLong(v, 1));
    EXPECT_EQ(v, 2147483647L);
    ASSERT_TRUE(pL->getLong(v, 2));
    EXPECT_EQ(v, -2147483647L - 1);
    ASSERT_TRUE(pL->getLong(v, 3));
    EXPECT_EQ(v, 7);
    // -4294967297 has 0xFFFFFFFF as its low 32 bits, so it reads back as -1.
    EXPECT_TRUE(pL->setLong(static_cast<long>(-4294967296LL - 1), 0));
    ASSERT_TRUE(pL->getLong(v, 0));
    EXPECT_EQ(v, -1);
    v = 42;
    // A failed get leaves v at 42.
    EXPECT_FALSE(pL->getLong(v, 4));
    EXPECT_EQ(v, 42);
}

TEST_F(Values, PolygonsAreAddressedByPolygonAndVertex)
{
    ParamPolys* pP = m_pStore->getParamPolys(1);
    ParamPolys::Poly tri;
    tri.verts << ParamPolys::Point{0, 0} << ParamPolys::Point{10, 0} << ParamPolys::Point{0, 10};
    pP->addPoly(tri);
    tri.verts[0].x = 99; // the stored polygon is a copy
    pP->addPoly(ParamPolys::Poly());
    EXPECT_EQ(pP->getPolyNum(), 2);
    EXPECT_EQ(pP->getPolyVertNum(0), 3);
    EXPECT_EQ(pP->getPolyVertNum(1), 0);

    // A vertex for a polygon that does not exist, 5 or -1, is dropped, and no polygon is created
    // for it.
    pP->addPolyVert(5, {1, 1});
    pP->addPolyVert(-1, {1, 1});
    EXPECT_EQ(pP->getPolyVertNum(5), 0);
    EXPECT_EQ(pP->getPolyNum(), 2);
    pP->addPolyVert(1, {7, 8});
    EXPECT_EQ(pP->getPolyVertNum(1), 1);

    ParamPolys::Point v = {-1, -1};
    ASSERT_TRUE(pP->getPolyVert(v, 0, 0));
    EXPECT_EQ(v.x, 0);
    // A get fails when the vertex index is past the polygon's 3 vertices or the polygon index is
    // past the 2 polygons.
    EXPECT_FALSE(pP->getPolyVert(v, 0, 3));
    EXPECT_FALSE(pP->getPolyVert(v, 2, 0));
    // Polygon 1 has one vertex, so set at vertex 1 fails; setting an existing vertex replaces it.
    EXPECT_FALSE(pP->setPolyVert({1, 1}, 1, 1));
    EXPECT_TRUE(pP->setPolyVert({4, 5}, 0, 2));
    ASSERT_TRUE(pP->getPolyVert(v, 0, 2));
    EXPECT_EQ(v.x, 4);
    EXPECT_EQ(v.y, 5);
}

TEST_F(Values, TextsAreCutAtNul)
{
    const QString withNul = QString("ab") + QChar(0) + QString("cd");
    ParamStrings* pS = m_pStore->getParamStrings(1);
    pS->addString(withNul);
    // The stored text stops at the NUL, so it has 2 characters.
    EXPECT_EQ(pS->getStringLen(0), 2);
    char buf[8] = {};
    EXPECT_EQ(pS->getString(buf, 8, 0), 2);
    EXPECT_EQ(std::string(buf, 2), "ab");

    pS->setName(withNul);
    pS->setDescribe(withNul);
    EXPECT_EQ(pS->getName(), QString("ab"));
    EXPECT_EQ(pS->getDescribe(), QString("ab"));
    pS->setName(QString("whole"));
    EXPECT_EQ(pS->getName(), QString("whole"));
}

TEST_F(Values, TextsTalkUtf8AtTheByteInterface)
{
    ParamStrings* pS = m_pStore->getParamStrings(1);
    pS->addString(QString::fromUtf8("检测台"));
    // getStringLen counts characters, 3 here, while getString returns the 9 UTF-8 bytes.
    EXPECT_EQ(pS->getStringLen(0), 3);

    char buf[100];
    memset(buf, 'x', sizeof buf);
    ASSERT_EQ(pS->getString(buf, 100, 0), 9);
    EXPECT_EQ(QString::fromUtf8(buf, 9), QString::fromUtf8("检测台"));
    EXPECT_EQ(buf[9], 'x') << "no terminating NUL is written";

    memset(buf, 'x', sizeof buf);
    // A 4-byte buffer takes the first 4 bytes even though this cuts into a character, returns 4
    // and writes nothing after them.
    ASSERT_EQ(pS->getString(buf, 4, 0), 4);
    EXPECT_EQ(buf[4], 'x');
    EXPECT_EQ(memcmp(buf, "\xe6\xa3\x80\xe6", 4), 0);

    memset(buf, 'x', sizeof buf);
    // An index out of range returns 0 and leaves the buffer untouched.
    EXPECT_EQ(pS->getString(buf, 100, 1), 0);
    EXPECT_EQ(pS->getString(buf, 100, -1), 0);
    EXPECT_EQ(pS->getStringLen(1), 0);
    EXPECT_EQ(buf[0], 'x');
}

TEST_F(Values, SetStringTakesTheWholeText)
{
    ParamStrings* pS = m_pStore->getParamStrings(1);
    pS->addString(QString("a much longer text"));
    // setString replaces the whole text with the given number of bytes, so nothing of the longer
    // text remains.
    EXPECT_TRUE(pS->setString("xyz", 0, 0));
    char buf[32];
    ASSERT_EQ(pS->getString(buf, 32, 0), 3);
    EXPECT_EQ(std::string(buf, 3), "xyz");
    EXPECT_TRUE(pS->setString("\xe5\x85\x89", 3, 0));
    // The three bytes decode as one character, so the length in characters is 1.
    EXPECT_EQ(pS->getStringLen(0), 1);
    // Index 1 is past the only entry and a null text is refused; neither call adds an entry.
    EXPECT_FALSE(pS->setString("abc", 3, 1));
    EXPECT_FALSE(pS->setString(nullptr, 0, 0));
    EXPECT_EQ(pS->getStringNum(), 1);
}
