// The image functions of the script step through real Lua: the plug-in is
// loaded from the folder beside the program and runs scripts on a store of
// the test's own. Scripts check what only Lua sees with assert (a failed
// assert comes back as the run's error text); the pictures are checked in
// the store.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include "ScriptTestUtil.h"
#include "StepDataHub.h"

namespace
{

// Checks the image functions that the script plug-in offers to Lua. Each test fills pictures in
// the fixture's own store (m_pcRAZ), runs a script, and reads the pictures back as Picture values
// holding packed pixel bytes. ScriptImage holds the fill and read helpers for each picture kind.
// The Kind and WarpKind tables pair the Lua function names and pixel sizes with member pointers to
// those helpers. ScriptImageOf turns the test parameter into put, read and pixel calls, so one
// parameterised test covers every kind. An empty result from run means the script finished without
// error, including its asserts.
typedef std::vector<unsigned char> Bytes;

int dibStride(int w)
{
    // Pads 3 bytes a pixel up to a multiple of 4. For example, w = 5 gives 15 + 3 = 18, which
    // rounds down to 16, and w = 1 gives 4.
    return (3 * w + 3) & ~3;
}

// A picture of any kind as the test sees it: size and pixel bytes (a DIB
// without its row padding, Gray16 as its samples' bytes).
struct Picture
{
    // w and h stay 0 when the store has no picture under the id or the picture has no data; tests
    // read that as absent or empty.
    int w = 0;
    int h = 0;
    Bytes bytes;
};

// Pixel value pattern: distinct enough that a shifted or misplaced copy shows.
unsigned char pattern(int x, int y, int c)
{
    // The c * 101 term makes the three channels of one pixel differ. Values wrap at 256. For
    // example, (0, 0, 0) gives 1 and (1, 0, 0) gives 8.
    return static_cast<unsigned char>((x * 7 + y * 13 + c * 101 + 1) & 0xFF);
}

class ScriptImage : public ScriptFixture
{
protected:
    QString run(const QString& strScript)
    {
        // The result is the run's error text; an empty string means the script ran through.
        return runScript(strScript);
    }

public:
    // ---- pictures of the store (public: the kind tables point at them)

    void fillGray8(int nID, int w, int h, const std::function<int(int, int)>& fn)
    {
        ParamGray8* p = m_pcRAZ->getParamGray8(nID);
        // The picture is resized before its pixels are written, and rows are packed at y * w + x
        // with no padding.
        p->resize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p->getGray8()[y * w + x] = static_cast<unsigned char>(fn(x, y));
    }
    void fillGray8(int nID, int w, int h)
    {
        // The default fill uses channel 0 of the shared pattern.
        fillGray8(nID, w, h, [](int x, int y) { return pattern(x, y, 0); });
    }
    void fillDIB(int nID, int w, int h)
    {
        ParamDIB* p = m_pcRAZ->getParamDIB(nID);
        p->resize(w, h);
        // The row padding is preset to 0xEE so it holds bytes that no pixel write puts there. Only
        // the 3 * w pixel bytes of each row are overwritten after that.
        std::memset(p->getDIB(), 0xEE, static_cast<size_t>(dibStride(w)) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    p->getDIB()[y * dibStride(w) + 3 * x + c] = pattern(x, y, c);
    }
    void fillGray16(int nID, int w, int h)
    {
        ParamGray16* p = m_pcRAZ->getParamGray16(nID);
        p->resize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p->getGray16()[y * w + x] = static_cast<unsigned short>(pattern(x, y, 0) * 257 + x);
    }

    Picture readGray8(int nID)
    {
        // The id is looked up in the map, so an absent id gives an empty Picture.
        ParamGray8* p = m_pcRAZ->requestParamGray8Map()->value(nID, nullptr);
        return p == nullptr ? Picture() : picture(p->getGray8(), p->getWidth(), p->getHeight(), p->getWidth(), 1);
    }
    Picture readDIB(int nID)
    {
        ParamDIB* p = m_pcRAZ->requestParamDIBMap()->value(nID, nullptr);
        // DIB rows are read with dibStride(w), taking 3 bytes a pixel, so the padding is left out.
        return p == nullptr ? Picture()
                            : picture(p->getDIB(), p->getWidth(), p->getHeight(), dibStride(p->getWidth()), 3);
    }
    Picture readGray16(int nID)
    {
        ParamGray16* p = m_pcRAZ->requestParamGray16Map()->value(nID, nullptr);
        // Gray16 samples are taken as raw bytes in memory order, 2 bytes a pixel, with a stride of
        // 2 * w.
        return p == nullptr ? Picture()
                            : picture(reinterpret_cast<const unsigned char*>(p->getGray16()), p->getWidth(),
                                      p->getHeight(), 2 * p->getWidth(), 2);
    }

private:
    // The pixels of rows of nStride bytes, without the rows' padding.
    static Picture picture(const unsigned char* puchData, int w, int h, int nStride, int nPixelBytes)
    {
        Picture st;
        // A null data pointer gives an empty Picture even when a size is set.
        if (puchData == nullptr)
            return st;
        st.w = w;
        st.h = h;
        for (int y = 0; y < h; ++y)
        {
            // The row offset is computed in size_t, so y * nStride cannot overflow int on large
            // pictures.
            const unsigned char* r = puchData + static_cast<size_t>(y) * nStride;
            st.bytes.insert(st.bytes.end(), r, r + static_cast<size_t>(nPixelBytes) * w);
        }
        return st;
    }
};

// ---------------------------------------------------------------- the three kinds

// One picture kind as the scripts name it and the store holds it.
struct Kind
{
    const char* pchName;
    const char* pchGet;   // getRGB, getGray8, getGray16
    const char* pchSet;   // setDIB, setGray8, setGray16
    const char* pchCut;   // getSubRGB, ...
    const char* pchPaste; // setSubRGB, ...
    int nPixelBytes;
    // put and read point at ScriptImage's public helpers, which is why those helpers are public.
    void (ScriptImage::*put)(int, int, int);
    Picture (ScriptImage::*read)(int);
};

// gtest prints the kind's name instead of the struct's raw bytes when a check fails.
void PrintTo(const Kind& k, std::ostream* os)
{
    *os << k.pchName;
}

// Each entry becomes one instantiation, named by pchName.
const Kind s_astKinds[] = {
    {"DIB", "getRGB", "setDIB", "getSubRGB", "setSubRGB", 3, &ScriptImage::fillDIB, &ScriptImage::readDIB},
    {"Gray8", "getGray8", "setGray8", "getSubGray8", "setSubGray8", 1, &ScriptImage::fillGray8,
     &ScriptImage::readGray8},
    {"Gray16", "getGray16", "setGray16", "getSubGray16", "setSubGray16", 2, &ScriptImage::fillGray16,
     &ScriptImage::readGray16},
};

// Fills, reads and pixels of the parameter's picture kind (Param names the
// kind's fill and read helpers and its bytes a pixel).
template <class Param>
class ScriptImageOf : public ScriptImage, public ::testing::WithParamInterface<Param>
{
protected:
    void put(int nID, int w, int h)
    {
        (this->*this->GetParam().put)(nID, w, h);
    }
    Picture read(int nID)
    {
        return (this->*this->GetParam().read)(nID);
    }
    // Pixel (x, y) of a picture read from the store, as its bytes.
    Bytes pixel(const Picture& st, int x, int y)
    {
        const int n = this->GetParam().nPixelBytes;
        // The offset is (y * w + x) * n, with no bounds check, so callers keep x and y inside st.
        const unsigned char* p = st.bytes.data() + (static_cast<size_t>(y) * st.w + x) * n;
        return Bytes(p, p + n);
    }
    Bytes zeroPixel()
    {
        return Bytes(this->GetParam().nPixelBytes, 0);
    }
    // Every pixel of st against fnExpected(x, y); stops at the first that differs.
    void expectPixels(const Picture& st, const std::function<Bytes(int, int)>& fnExpected)
    {
        for (int y = 0; y < st.h; ++y)
            for (int x = 0; x < st.w; ++x)
                ASSERT_EQ(fnExpected(x, y), pixel(st, x, y)) << x << "," << y;
    }
};

class ScriptImageKinds : public ScriptImageOf<Kind>
{
protected:
    // Script text with the kind's function names put in for %GET, %SET, %CUT, %PASTE.
    QString script(QString str)
    {
        const Kind& k = GetParam();
        // Each token is replaced on its own. QString::arg ignores these tokens because it only
        // takes %1 to %99.
        return str.replace(QStringLiteral("%GET"), QString::fromLatin1(k.pchGet))
            .replace(QStringLiteral("%SET"), QString::fromLatin1(k.pchSet))
            .replace(QStringLiteral("%CUT"), QString::fromLatin1(k.pchCut))
            .replace(QStringLiteral("%PASTE"), QString::fromLatin1(k.pchPaste));
    }
    // A setter copies the bytes of the new picture's own layout from the start
    // of the source's memory. The sources here have no row padding, so a
    // packed picture matches the source's first bytes; a DIB's first row does.
    bool readFromTheStartOf(const Picture& st, const Picture& stSource)
    {
        // A DIB of a new width is padded differently from the source, so only its first row (3 * w
        // bytes) is compared. For example, a 10-wide DIB compares 30 bytes. Packed kinds compare
        // every byte.
        const size_t n = GetParam().nPixelBytes == 3 ? static_cast<size_t>(3 * st.w) : st.bytes.size();
        // The length check keeps std::equal inside the source's bytes.
        return n <= stSource.bytes.size() && std::equal(st.bytes.begin(), st.bytes.begin() + n, stSource.bytes.begin());
    }
};

// Tests are named by kind, for example Kinds/ScriptImageKinds.X/DIB.
INSTANTIATE_TEST_SUITE_P(Kinds, ScriptImageKinds, ::testing::ValuesIn(s_astKinds),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.pchName); });

TEST_P(ScriptImageKinds, FetchOfAnAbsentIdGivesTheNullAddressAndLeavesAnEmptyPicture)
{
    // For an id with no picture, the script still gets a non-nil userdata, and the sizes are 0.
    ASSERT_EQ(QString(), run(script(QStringLiteral(
                             "local p, w, h = %GET(7)\n"
                             "assert(type(p) == 'userdata' and p ~= nil, 'pointer')\n"
                             "assert(w == 0 and h == 0, 'size')\n"))));
    const Picture st = read(7);
    EXPECT_EQ(0, st.w);
    EXPECT_EQ(0, st.h);
}

TEST_P(ScriptImageKinds, FetchThenSetIntoAnotherIdMakesACopy)
{
    // Source 1 is 7 x 5; the script copies it to id 3.
    put(1, 7, 5);
    const Picture stBefore = read(1);
    ASSERT_EQ(QString(), run(script(QStringLiteral(
                             "local p, w, h = %GET(1)\n"
                             "assert(w == 7 and h == 5)\n"
                             "%SET(3, p, w, h)\n"))));
    const Picture stCopy = read(3);
    EXPECT_EQ(7, stCopy.w);
    EXPECT_EQ(5, stCopy.h);
    EXPECT_EQ(stBefore.bytes, stCopy.bytes);
    // A copy, not a second name for the same memory.
    put(1, 9, 9);
    EXPECT_EQ(stBefore.bytes, read(3).bytes);
}

TEST_P(ScriptImageKinds, SetterTakesSizesOfOneTo9998)
{
    // Enough bytes for every accepted size below in each kind's layout (a DIB
    // of 1 x 9998 takes 4 bytes a row).
    put(1, 100, 134);
    const Picture stSource = read(1);
    struct
    {
        int w, h;
        bool bTaken;
    } const astCases[] = {{0, 10, false}, {10, 0, false}, {9999, 10, false}, {10, 9999, false}, {-5, 2, false},
                          {9998, 1, true}, {1, 9998, true}, {50, 20, true}};
    // Each case writes a fresh id, so a picture left by an earlier case cannot pass for a later
    // one.
    int nID = 10;
    for (const auto& c : astCases)
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // arg fills %1 to %3 first, then script replaces the function tokens.
        ASSERT_EQ(QString(), run(script(QStringLiteral("local p = %GET(1)\n%SET(%1, p, %2, %3)\n")
                                            .arg(nID)
                                            .arg(c.w)
                                            .arg(c.h))));
        const Picture st = read(nID);
        if (!c.bTaken)
        {
            EXPECT_EQ(0, st.w);
            EXPECT_EQ(0, st.h);
        }
        else
        {
            ASSERT_EQ(c.w, st.w);
            ASSERT_EQ(c.h, st.h);
            EXPECT_TRUE(readFromTheStartOf(st, stSource));
        }
        ++nID;
    }
}

TEST_P(ScriptImageKinds, SetterRefusesStaleForeignAndShortPointers)
{
    put(1, 20, 20);
    put(2, 4, 4);
    const QString strScript = script(QStringLiteral(
        // Stale: picture 1 is resized (its memory freed) after p was taken.
        "local p = %GET(1)\n"
        "local q = %GET(2)\n"
        "%SET(1, q, 4, 4)\n"
        "%SET(5, p, 20, 20)\n"
        // Too short: picture 2 holds 4 x 4 pixels, not 5 x 5.
        "%SET(6, q, 5, 5)\n"
        // Userdata that are not pictures of the store, and no userdata at all.
        "%SET(7, io.stdout, 2, 2)\n"
        "%SET(8, 'abcdefgh', 2, 2)\n"
        "%SET(9, nil, 2, 2)\n"));
    // Refused sets do not raise an error: the run still returns empty text.
    ASSERT_EQ(QString(), run(strScript));
    // Only the set from q into id 1 took effect. It resized picture 1, so p was stale when the set
    // into id 5 used it.
    EXPECT_EQ(4, read(1).w);
    for (int nID = 5; nID <= 9; ++nID)
        EXPECT_EQ(0, read(nID).w) << "id " << nID;
}

TEST_P(ScriptImageKinds, SetterFromThePicturesOwnMemoryCopiesBeforeTheResize)
{
    put(1, 30, 20);
    const Picture stBefore = read(1);
    // The smaller picture is filled from the old picture's first bytes, so the copy is taken
    // before the resize.
    ASSERT_EQ(QString(), run(script(QStringLiteral("local p = %GET(1)\n%SET(1, p, 10, 6)\n"))));
    const Picture st = read(1);
    ASSERT_EQ(10, st.w);
    ASSERT_EQ(6, st.h);
    EXPECT_TRUE(readFromTheStartOf(st, stBefore));
    // Growing from its own memory needs more bytes than it holds: refused.
    ASSERT_EQ(QString(), run(script(QStringLiteral("local p = %GET(1)\n%SET(1, p, 11, 6)\n"))));
    EXPECT_EQ(10, read(1).w);
}

TEST_P(ScriptImageKinds, CutAtANegativeCornerKeepsTheInsidePartAtTheBottomRight)
{
    put(1, 100, 100);
    const Picture stSource = read(1);
    ASSERT_EQ(QString(), run(script(QStringLiteral(
                             "local id = %CUT(1, -1, -5, -5, 10, 10, 'part', 'corner')\n"
                             "assert(id ~= 1 and id ~= -1, 'id')\n"
                             // A whole-picture cut of the new picture to id 30, where the test finds it.
                             "assert(%CUT(id, 30, 0, 0, 10, 10, '', '') == 30, 'copy')\n"
                             "assert(%CUT(1, -1, 0, 0, 0, 10, '', '') == -1, 'w 0')\n"
                             "assert(%CUT(1, -1, 0, 0, 10, -1, '', '') == -1, 'h -1')\n"
                             "assert(%CUT(1, -1, 0, 0, 9999, 10, '', '') == -1, 'w 9999')\n"
                             "assert(%CUT(1, 20, 0, 0, 10, 10000, '', '') == -1, 'h 10000')\n"))));
    const Picture st = read(30);
    ASSERT_EQ(10, st.w);
    ASSERT_EQ(10, st.h);
    // Only source pixels inside the picture are copied. For example, (5, 5) takes source (0, 0),
    // and everything above or left of that is zero.
    expectPixels(st, [&](int x, int y) { return x >= 5 && y >= 5 ? pixel(stSource, x - 5, y - 5) : zeroPixel(); });
    // The refused cut into id 20 touched nothing.
    EXPECT_EQ(0, read(20).w);
}

TEST_P(ScriptImageKinds, CutOutsideOrFromAnEmptySourceGivesAnAllZeroPicture)
{
    put(1, 30, 30);
    put(2, 4, 4); // overwritten below with the all-zero cut
    ASSERT_EQ(QString(), run(script(QStringLiteral(
                             "assert(%CUT(1, 2, 40, 5, 6, 3, '', '') == 2)\n"
                             "assert(%CUT(9, 3, 0, 0, 5, 4, '', '') == 3)\n"
                             "assert(%CUT(1, 4, 2147483647, -2147483648, 6, 3, '', '') == 4)\n"))));
    for (int nID : {2, 3, 4})
    {
        const Picture st = read(nID);
        EXPECT_EQ(nID == 3 ? 5 : 6, st.w);
        EXPECT_EQ(nID == 3 ? 4 : 3, st.h);
        EXPECT_EQ(Bytes(st.bytes.size(), 0), st.bytes) << "id " << nID;
    }
}

TEST_P(ScriptImageKinds, CutIntoTheSameIdTakesTheWindowOfTheOldPicture)
{
    put(1, 40, 30);
    const Picture stSource = read(1);
    // The window spans x 10 to 44 and y 5 to 16 of a 40 x 30 picture. Columns from x = 30 onward
    // fall outside the old picture, so x = 29 takes old (39, 34 − ...) old column 39 and x = 30 is
    // zero.
    ASSERT_EQ(QString(), run(script(QStringLiteral("assert(%CUT(1, 1, 10, 5, 35, 12, 'self', '') == 1)\n"))));
    const Picture st = read(1);
    ASSERT_EQ(35, st.w);
    ASSERT_EQ(12, st.h);
    expectPixels(st, [&](int x, int y) { return x + 10 < 40 ? pixel(stSource, x + 10, y + 5) : zeroPixel(); });
}

TEST_P(ScriptImageKinds, PasteAtANegativeCornerDropsTheFirstRowsAndColumns)
{
    put(1, 20, 20);
    put(2, 10, 10);
    const Picture stDst = read(1);
    const Picture stSub = read(2);
    // With the 10 x 10 picture at (-3, -3), its pixels 3 to 9 land on destination pixels 0 to 6.
    // The rest of the destination keeps its old pixels.
    ASSERT_EQ(QString(), run(script(QStringLiteral("%PASTE(1, 2, -3, -3)\n"))));
    const Picture st = read(1);
    ASSERT_EQ(20, st.w);
    ASSERT_EQ(20, st.h);
    expectPixels(st, [&](int x, int y) { return x < 7 && y < 7 ? pixel(stSub, x + 3, y + 3) : pixel(stDst, x, y); });
}

TEST_P(ScriptImageKinds, PasteIntoItselfWorksFromACopy)
{
    put(1, 16, 12);
    const Picture stBefore = read(1);
    // Down and right by (3, 2): every moved pixel comes from the old picture.
    ASSERT_EQ(QString(), run(script(QStringLiteral("%PASTE(1, 1, 3, 2)\n"))));
    const Picture st = read(1);
    expectPixels(st, [&](int x, int y) {
        return x >= 3 && y >= 2 ? pixel(stBefore, x - 3, y - 2) : pixel(stBefore, x, y);
    });
}

TEST_P(ScriptImageKinds, PasteWithAnEmptyPictureOrFarAwayChangesNothing)
{
    put(1, 8, 8);
    const Picture stBefore = read(1);
    // Absent source, absent destination and offsets far off the picture are each expected to leave
    // picture 1 unchanged and to create nothing at id 9.
    ASSERT_EQ(QString(), run(script(QStringLiteral(
                             "%PASTE(1, 9, 0, 0)\n"
                             "%PASTE(9, 1, 0, 0)\n"
                             "%PASTE(1, 1, 2147483647, -2147483647)\n"
                             "%PASTE(1, 1, -2147483647, 8)\n"))));
    EXPECT_EQ(stBefore.bytes, read(1).bytes);
    EXPECT_EQ(0, read(9).w);
}

// ---------------------------------------------------------------- warps and transforms

// Gray8 or DIB, for the operations that take both.
struct WarpKind
{
    const char* pchName;
    const char* pchWarp;
    const char* pchTransform;
    int nPixelBytes;
    void (ScriptImage::*put)(int, int, int);
    Picture (ScriptImage::*read)(int);
};

void PrintTo(const WarpKind& k, std::ostream* os)
{
    *os << k.pchName;
}

const WarpKind s_astWarpKinds[] = {
    {"DIB", "warpDIB", "transformDIB", 3, &ScriptImage::fillDIB, &ScriptImage::readDIB},
    {"Gray8", "warpGray8", "transformGray8", 1, &ScriptImage::fillGray8, &ScriptImage::readGray8},
};

class ScriptImageWarps : public ScriptImageOf<WarpKind>
{
protected:
    QString transform(const QString& strMatrix, int nGpu = 0)
    {
        // The first arg fills %1 and %2 and the second fills %3, giving name(1, nine numbers, gpu
        // flag).
        return run(QStringLiteral("%1(1, %2, %3)\n")
                       .arg(QString::fromLatin1(GetParam().pchTransform), strMatrix)
                       .arg(nGpu));
    }
    QString warp(const QString& strQuads, int nGpu = 0)
    {
        // strQuads carries the source and destination corners as one comma-separated list.
        return run(QStringLiteral("%1(1, %2, %3)\n").arg(QString::fromLatin1(GetParam().pchWarp), strQuads).arg(nGpu));
    }
};

INSTANTIATE_TEST_SUITE_P(Kinds, ScriptImageWarps, ::testing::ValuesIn(s_astWarpKinds),
                         [](const ::testing::TestParamInfo<WarpKind>& i) { return std::string(i.param.pchName); });

TEST_P(ScriptImageWarps, IdentityTransformKeepsEveryPixel)
{
    put(1, 41, 29);
    const Picture stBefore = read(1);
    // With the identity matrix, the picture is expected back byte for byte.
    ASSERT_EQ(QString(), transform(QStringLiteral("1, 0, 0, 0, 1, 0, 0, 0, 1")));
    EXPECT_EQ(stBefore.bytes, read(1).bytes);
}

TEST_P(ScriptImageWarps, TranslationOfTenMovesThePictureRight)
{
    put(1, 41, 29);
    const Picture stBefore = read(1);
    // The 7th number is the x translation.
    ASSERT_EQ(QString(), transform(QStringLiteral("1, 0, 0, 0, 1, 0, 10, 0, 1")));
    const Picture st = read(1);
    // Columns 0 to 9 are left empty and read as zero; column x takes the old column x - 10.
    expectPixels(st, [&](int x, int y) { return x >= 10 ? pixel(stBefore, x - 10, y) : zeroPixel(); });
}

TEST_P(ScriptImageWarps, WarpOntoTheSameQuadrilateralKeepsItsInsideAndClearsTheRest)
{
    put(1, 60, 50);
    const Picture stBefore = read(1);
    const QString strQuad = QStringLiteral("10, 8, 45, 8, 45, 40, 10, 40");
    // The same quad is given as both source and destination.
    ASSERT_EQ(QString(), warp(strQuad + QStringLiteral(", ") + strQuad));
    const Picture st = read(1);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const Bytes got = pixel(st, x, y);
            // The bounds are inclusive, from 10 to 45 and from 8 to 40, matching the quad's
            // corners.
            if (x >= 10 && x <= 45 && y >= 8 && y <= 40)
            {
                // Sampled at the pixel itself, up to the rounding of the grid.
                const Bytes was = pixel(stBefore, x, y);
                for (size_t c = 0; c < got.size(); ++c)
                    ASSERT_LE(std::abs(got[c] - was[c]), 1) << x << "," << y;
            }
            else
                ASSERT_EQ(Bytes(got.size(), 0), got) << x << "," << y;
        }
}

TEST_P(ScriptImageWarps, GpuFlagWithoutAUsableGpuEndsTheRunAndKeepsThePicture)
{
    put(1, 20, 20);
    const Picture stBefore = read(1);
    const QString strQuad = QStringLiteral("2, 2, 15, 2, 15, 15, 2, 15");
    // Both the transform and the warp run with a GPU flag of 1. Each must fail with this prefix
    // and leave the picture's bytes untouched.
    for (const QString& strResult : {transform(QStringLiteral("1, 0, 0, 0, 1, 0, 3, 0, 1"), 1),
                                     warp(strQuad + QStringLiteral(", ") + strQuad, 1)})
    {
        EXPECT_TRUE(strResult.startsWith(QStringLiteral("Error: GPU not available: "))) << strResult.toStdString();
        EXPECT_EQ(stBefore.bytes, read(1).bytes);
    }
    // An empty picture: nothing to do, no GPU asked for.
    EXPECT_EQ(QString(), run(QStringLiteral("%1(9, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1)\n")
                                 .arg(QString::fromLatin1(GetParam().pchTransform))));
}

TEST_P(ScriptImageWarps, WarpOntoAQuadrilateralFarBeyondThePictureEndsTheRun)
{
    // 40 x 30: edges up to 2 x (40 + 30) = 140 pixels are taken.
    put(1, 40, 30);
    const Picture stBefore = read(1);
    // These corners span the whole 40 x 30 picture.
    const QString strSource = QStringLiteral("0, 0, 39, 0, 39, 29, 0, 29, ");
    // Lua evaluates 1/0 to infinity and 0/0 to NaN. The 141-wide quad is one pixel past the limit.
    for (const char* pchDst : {"0, 0, 1e6, 0, 1e6, 1e6, 0, 1e6", "0, 0, 141, 0, 141, 29, 0, 29",
                               "0, 0, 1/0, 0, 39, 29, 0, 29", "0, 0, 0/0, 0, 39, 29, 0, 29"})
    {
        const QString strResult = warp(strSource + QString::fromLatin1(pchDst));
        EXPECT_TRUE(strResult.contains(QStringLiteral("destination quadrilateral too large"))) << pchDst;
        EXPECT_EQ(stBefore.bytes, read(1).bytes) << pchDst;
    }
    // Within the limit, 140-pixel edges included, the warp runs.
    ASSERT_EQ(QString(), warp(strSource + QStringLiteral("0, 0, 20, 0, 20, 29, 0, 29")));
    // The edge from -100 to 40 is exactly 140 pixels long, at the limit, so it is accepted.
    ASSERT_EQ(QString(), warp(strSource + QStringLiteral("-100, 0, 40, 0, 40, 29, -100, 29")));
}

TEST_F(ScriptImage, WarpArgumentsOfTheWrongTypeEndTheRun)
{
    fillGray8(1, 10, 10);
    // A string where the first matrix number belongs raises Lua's argument error for argument 2.
    const QString strResult = run(QStringLiteral("transformGray8(1, 'x', 0, 0, 0, 1, 0, 0, 0, 1, 0)\n"));
    EXPECT_TRUE(strResult.startsWith(QStringLiteral("Error: "))) << strResult.toStdString();
    EXPECT_TRUE(strResult.contains(QStringLiteral("bad argument #2"))) << strResult.toStdString();
}

TEST_F(ScriptImage, WithoutItsInstanceTheImageFunctionsGiveNothingAndChangeNothing)
{
    fillGray8(1, 12, 9);
    const Picture stBefore = readGray8(1);
    // With ID nil, the script expects fetch, cut and mean to return nil and the other calls to do
    // nothing. With ID set to another instance (nID + 1000), correctGray8 must do nothing too. ID
    // is restored at the end.
    ASSERT_EQ(QString(), run(QStringLiteral("local nID = ID\n"
                                            "ID = nil\n"
                                            "assert(getGray8(1) == nil, 'fetch')\n"
                                            "assert(getSubGray8(1, 2, 0, 0, 4, 4, '', '') == nil, 'cut')\n"
                                            "assert(getAverageBrightnessGray8(1) == nil, 'mean')\n"
                                            "HistogramOffsetGray8(1, 50)\n"
                                            "transformGray8(1, 1, 0, 0, 0, 1, 0, 5, 0, 1, 1)\n"
                                            "ID = nID + 1000\n"
                                            "correctGray8(1, 1)\n"
                                            "ID = nID\n")));
    EXPECT_EQ(stBefore.bytes, readGray8(1).bytes);
    // The cut into id 2 must not have made a picture.
    EXPECT_FALSE(m_pcRAZ->requestParamGray8Map()->contains(2));
}

// ---------------------------------------------------------------- gray operations

TEST_F(ScriptImage, CorrectWithItselfGivesTheMeanEverywhere)
{
    fillGray8(1, 33, 17);
    const Picture stBefore = readGray8(1);
    long long nSum = 0;
    for (unsigned char v : stBefore.bytes)
        nSum += v;
    // The mean is truncated by integer division, and the script side is expected to give the same
    // value.
    const int nMean = static_cast<int>(nSum / static_cast<long long>(stBefore.bytes.size()));
    ASSERT_EQ(QString(), run(QStringLiteral("correctGray8(1, 1)\n")));
    EXPECT_EQ(Bytes(stBefore.bytes.size(), static_cast<unsigned char>(nMean)), readGray8(1).bytes);
}

TEST_F(ScriptImage, CorrectAddsTheTemplatesDeviationFromItsMeanClamped)
{
    // Picture 50, 250 / 250, 250 and template 0, 100 / 100, 200 (mean 100).
    fillGray8(1, 2, 2, [](int x, int y) { return x + y == 0 ? 50 : 250; });
    fillGray8(2, 2, 2, [](int x, int y) { return x + y == 0 ? 0 : (x + y == 2 ? 200 : 100); });
    fillGray8(3, 3, 2);
    const Picture stOther = readGray8(3);
    ASSERT_EQ(QString(), run(QStringLiteral("correctGray8(1, 2)\ncorrectGray8(3, 2)\ncorrectGray8(9, 2)\n")));
    // 100 - 0 + 50, 100 - 100 + 250, 100 - 100 + 250, 100 - 200 + 250
    EXPECT_EQ((Bytes{150, 250, 250, 150}), readGray8(1).bytes);
    EXPECT_EQ(stOther.bytes, readGray8(3).bytes); // sizes differ: unchanged
    EXPECT_EQ(0, readGray8(9).w);

    fillGray8(1, 2, 2, [](int x, int) { return x == 0 ? 10 : 250; });
    fillGray8(2, 2, 2, [](int x, int) { return x == 0 ? 200 : 0; }); // mean 100
    // Trace: 100 − 200 + 10 = −90 clamps to 0, and 100 − 0 + 250 = 350 clamps to 255, in both
    // rows.
    ASSERT_EQ(QString(), run(QStringLiteral("correctGray8(1, 2)\n")));
    EXPECT_EQ((Bytes{0, 255, 0, 255}), readGray8(1).bytes);
}

TEST_F(ScriptImage, HistogramOverwritesTheFirst256EntriesAndKeepsTheRest)
{
    fillGray8(1, 37, 23);
    std::vector<long> vCounts(256, 0);
    for (unsigned char v : readGray8(1).bytes)
        ++vCounts[v];
    // List 60 is prefilled with 300 entries of -7, so the entries past 255 show whether they were
    // kept.
    ParamLongs* pcLongs = m_pcRAZ->getParamLongs(60);
    for (int i = 0; i < 300; ++i)
        pcLongs->addLong(-7);
    ASSERT_EQ(QString(), run(QStringLiteral("countHistogramGray8(1, 60, 'hist', 'of 1')\n"
                                            "countHistogramGray8(1, 61, 'new', '')\n"
                                            "countHistogramGray8(9, 62, 'empty', '')\n")));
    ASSERT_EQ(300, pcLongs->getLongNum());
    for (int i = 0; i < 300; ++i)
    {
        long l = 0;
        ASSERT_TRUE(pcLongs->getLong(l, i));
        ASSERT_EQ(i < 256 ? vCounts[i] : -7L, l) << "entry " << i;
    }
    // The third and fourth arguments are expected to become the list's name and describe texts.
    EXPECT_EQ(QStringLiteral("hist"), pcLongs->getName());
    EXPECT_EQ(QStringLiteral("of 1"), pcLongs->getDescribe());
    // A list that did not exist gets exactly 256 entries.
    ASSERT_EQ(256, m_pcRAZ->getParamLongs(61)->getLongNum());
    long lLast = 0;
    m_pcRAZ->getParamLongs(61)->getLong(lLast, 255);
    EXPECT_EQ(vCounts[255], lLast);
    // An empty picture leaves the list alone.
    EXPECT_FALSE(m_pcRAZ->requestParamLongsMap()->contains(62));
}

std::vector<std::pair<int, int>> points(StepDataHub* pcRAZ, int nID)
{
    std::vector<std::pair<int, int>> v;
    ParamPoints* p = pcRAZ->getParamPoints(nID);
    for (int i = 0; i < p->getPointNum(); ++i)
    {
        ParamPoints::Point pt;
        p->getPoint(pt, i);
        v.emplace_back(pt.x, pt.y);
    }
    return v;
}

TEST_F(ScriptImage, BoneTracesStepAlongEachRunWithASeparatorBetweenRuns)
{
    // A run of 10 pixels at y 5 from x 4, one of 7 at y 12 from x 2.
    fillGray8(1, 30, 20,
              [](int x, int y) { return (y == 5 && x >= 4 && x <= 13) || (y == 12 && x >= 2 && x <= 8) ? 255 : 0; });
    // Pixels of value 1 are expected to give the same points as 255.
    fillGray8(2, 30, 20, [](int x, int y) { return y == 5 && x >= 4 && x <= 13 ? 1 : 0; });
    const Picture stBefore = readGray8(1);
    // List 70 holds (99, 99) beforehand, to show that its content is replaced.
    ParamPoints::Point pt{99, 99};
    m_pcRAZ->getParamPoints(70)->addPoint(pt);
    ASSERT_EQ(QString(), run(QStringLiteral("countBoneTracesGray8(2, 70, 3, 'one', 'run')\n"
                                            "countBoneTracesGray8(1, 71, 3, 'two', 'runs')\n"
                                            "countBoneTracesGray8(1, 72, 0, 'every', '')\n")));
    typedef std::vector<std::pair<int, int>> Points;
    // The old content of list 70 is gone.
    EXPECT_EQ((Points{{4, 5}, {7, 5}, {10, 5}, {13, 5}}), points(m_pcRAZ, 70));
    EXPECT_EQ(QStringLiteral("one"), m_pcRAZ->getParamPoints(70)->getName());
    // With a step of 3, the run from x 4 to 13 gives 4, 7, 10, 13 and the run from 2 to 8 gives 2,
    // 5, 8, with (-1, -1) between the runs.
    EXPECT_EQ((Points{{4, 5}, {7, 5}, {10, 5}, {13, 5}, {-1, -1}, {2, 12}, {5, 12}, {8, 12}}), points(m_pcRAZ, 71));
    // A step below 1 takes every pixel.
    EXPECT_EQ(18u, points(m_pcRAZ, 72).size());
    // The picture itself is not thinned.
    EXPECT_EQ(stBefore.bytes, readGray8(1).bytes);
}

TEST_F(ScriptImage, OffsetMeanAndDifference)
{
    fillGray8(1, 21, 13);
    const Picture stBefore = readGray8(1);
    long long nSum = 0;
    for (unsigned char v : stBefore.bytes)
        nSum += v;
    const int nMean = static_cast<int>(nSum / static_cast<long long>(stBefore.bytes.size()));
    // Offsets of +300 and -300 clamp every pixel to 255 and then to 0, so the means become 255 and
    // 0, and an empty picture's mean is 0.
    ASSERT_EQ(QString(), run(QStringLiteral("assert(getAverageBrightnessGray8(1) == %1, 'mean')\n"
                                            "assert(getAverageBrightnessGray8(9) == 0, 'empty')\n"
                                            "HistogramOffsetGray8(1, 300)\n"
                                            "assert(getAverageBrightnessGray8(1) == 255, 'up')\n"
                                            "HistogramOffsetGray8(1, -300)\n"
                                            "assert(getAverageBrightnessGray8(1) == 0, 'down')\n")
                                 .arg(nMean)));
    EXPECT_EQ(Bytes(stBefore.bytes.size(), 0), readGray8(1).bytes);

    fillGray8(1, 21, 13);
    fillGray8(2, 21, 13, [](int x, int y) { return (x * 31 + y * 3) & 0xFF; });
    fillGray8(3, 21, 13, [](int x, int y) { return 255 - ((x * 5 + y * 17) & 0xFF); });
    fillGray8(4, 20, 13);
    const Picture stOther = readGray8(4);
    ASSERT_EQ(QString(), run(QStringLiteral("HistogramOffsetGray8(1, 20)\nsubtractGray8(5, 2, 3)\n"
                                            "subtractGray8(4, 2, 3)\n")));
    const Picture stUp = readGray8(1);
    for (size_t i = 0; i < stUp.bytes.size(); ++i)
        ASSERT_EQ(std::min(255, stBefore.bytes[i] + 20), stUp.bytes[i]);
    EXPECT_EQ(0, readGray8(5).w); // no destination of that size: nothing
    EXPECT_EQ(stOther.bytes, readGray8(4).bytes);

    // Once id 5 exists at the matching size, each of its pixels becomes |a − b|, whatever it held
    // before.
    fillGray8(5, 21, 13, [](int, int) { return 77; });
    ASSERT_EQ(QString(), run(QStringLiteral("subtractGray8(5, 2, 3)\n")));
    const Picture a = readGray8(2), b = readGray8(3), d = readGray8(5);
    for (size_t i = 0; i < d.bytes.size(); ++i)
        ASSERT_EQ(std::abs(a.bytes[i] - b.bytes[i]), d.bytes[i]);
}

TEST_F(ScriptImage, ComparisonOfAPictureWithItselfIsOneAndWithAnEmptyOneZero)
{
    fillGray8(1, 64, 48);
    fillGray8(2, 64, 48, [](int x, int) { return x * 4; });
    fillGray8(3, 64, 48, [](int x, int) { return 255 - x * 4; });
    // The two gradients mirror each other and are expected to compare as 0.
    ASSERT_EQ(QString(), run(QStringLiteral("assert(comparePicturePHAGray8(1, 1) == 1, 'self')\n"
                                            "assert(comparePicturePHAGray8(1, 9) == 0, 'empty')\n"
                                            "assert(comparePicturePHAGray8(9, 1) == 0, 'empty first')\n"
                                            "assert(comparePicturePHAGray8(2, 3) == 0, 'mirror')\n")));
}

// ---------------------------------------------------------------- saving

TEST_F(ScriptImage, SavingMakesTheFolderAndTakesTheWholeFormatText)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    fillGray8(1, 19, 11);
    fillDIB(2, 13, 7);
    const QString strGray = cDir.filePath(QStringLiteral("new/deeper/gray.png"));
    const QString strJpeg = cDir.filePath(QStringLiteral("gray.jpeg"));
    const QString strColour = cDir.filePath(QStringLiteral("colour.bmp"));
    // A file where a folder would have to be.
    const QString strBlocked = cDir.filePath(QStringLiteral("gray.jpeg/x.png"));
    // The folders new/deeper are expected to be made, and the format is taken as written,
    // including in capitals. Saves from an empty picture, from a kind with no picture at the id,
    // to a path below a file, or with an unknown format are expected to return false.
    ASSERT_EQ(QString(), run(QStringLiteral("assert(saveGray8(1, '%1', 'png') == true, 'png')\n"
                                            "assert(saveGray8(1, '%2', 'JPEG') == true, 'JPEG')\n"
                                            "assert(saveDIB(2, '%3', 'BMP') == true, 'BMP')\n"
                                            "assert(saveGray8(9, '%4', 'png') == false, 'empty')\n"
                                            "assert(saveDIB(1, '%4', 'png') == false, 'no colour picture 1')\n"
                                            "assert(saveGray8(1, '%5', 'png') == false, 'blocked')\n"
                                            "assert(saveGray8(1, '%4', 'nonsense') == false, 'format')\n")
                                 .arg(strGray, strJpeg, strColour, cDir.filePath(QStringLiteral("none.png")),
                                      strBlocked)));

    const QImage cGray(strGray);
    ASSERT_FALSE(cGray.isNull());
    const Picture stGray = readGray8(1);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 19; ++x)
            ASSERT_EQ(stGray.bytes[y * 19 + x], qGray(cGray.pixel(x, y))) << x << "," << y;
    // The file is checked by its content, as read by the image reader, not by its name.
    EXPECT_EQ(QByteArray("jpeg"), QImageReader(strJpeg).format());
    const QImage cColour(strColour);
    ASSERT_EQ(QSize(13, 7), cColour.size());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(qRgb(pattern(x, y, 2), pattern(x, y, 1), pattern(x, y, 0)), cColour.pixel(x, y) | 0xFF000000u)
                << x << "," << y;
    // None of the failed saves to none.png left a file.
    EXPECT_FALSE(QFileInfo::exists(cDir.filePath(QStringLiteral("none.png"))));
}

} // namespace

LUMO_SCRIPT_TEST_MAIN
