// The back-projection step as the engine calls it: the config string, the
// map over the whole picture and inside regions, masks, the output value and
// the config faults; and the region cut-outs of its helper class.

#include "WarpTestUtil.h"
#include "arithm.h"

using namespace warptest;

namespace {

// The text the step returns for every config fault below except the missing template file.
const QString s_strErrConfig = QStringLiteral("Format of config string are invalid.");

// Defaults describe a gray source under 123 with no mask and the map output under 124 named "map".
// Each test copies config() and changes only the fields its case needs.
struct MapConfig
{
    int nSrcType = 1;
    int nSrcID = 123;
    int nMaskID = -1;
    int nDstID = 124;
    QString strName = QStringLiteral("map");
    QString strTmpl;
    int nUseCuda = 0;
    int nType = 0;
    int nAccDeg = 2;
    QString strROIs;
    // When false, text() leaves the DstPicID tag out entirely, which is the "no output id" fault
    // case.
    bool bWithDstID = true;

    QString text() const
    {
        // The tags come in the same order as the dialog's example string in the first test, so the
        // defaults plus that example's regions spell the same config.
        QString s = QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID><MaskPicID>%3</MaskPicID>")
                        .arg(nSrcType)
                        .arg(nSrcID)
                        .arg(nMaskID);
        if (bWithDstID)
            s += QStringLiteral("<DstPicID>%1</DstPicID>").arg(nDstID);
        // arg(strName, strTmpl) fills %1 and %2 in one pass, so a % inside a name or path is not
        // taken as a placeholder. The following single arg calls then each replace the lowest
        // remaining number, %3, %4 and %5 in turn.
        s += QStringLiteral("<DstName>%1</DstName><TmplFile>%2</TmplFile><UseCUDA>%3</UseCUDA>"
                            "<ArithmType>%4</ArithmType><AccDeg>%5</AccDeg>")
                 .arg(strName, strTmpl)
                 .arg(nUseCuda)
                 .arg(nType)
                 .arg(nAccDeg);
        // Without regions the tag is omitted and the step maps over the whole picture.
        if (!strROIs.isEmpty())
            s += QStringLiteral("<ROIs>%1</ROIs>").arg(strROIs);
        return s;
    }
};

// Runs the back-projection plug-in on a 320 x 240 texture stored as gray picture 123. The template
// is the 32 x 32 patch of that texture cut at (40, 30).
class BackMapStep : public StoreFixture
{
protected:
    StepPluginLib& stepPlugin() override
    {
        return backMap();
    }
    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_source = texture(W, H, 21, 2);
        m_strTmpl = saveTemplate(m_cDir, QStringLiteral("t.bmp"), crop(m_source, W, 40, 30, 32, 32), 32, 32);
        putGray8(123, W, H, m_source);
    }
    QString name(int nID)
    {
        return m_pcRAZ->requestParamGray8Map()->value(nID)->getName();
    }
    // Reads a map of the source's size, rows packed W bytes wide.
    unsigned char at(const Bytes& map, int x, int y) const
    {
        return map[static_cast<size_t>(y) * W + x];
    }
    MapConfig config() const
    {
        MapConfig st;
        st.strTmpl = m_strTmpl;
        return st;
    }

    static const int W = 320;
    static const int H = 240;
    QTemporaryDir m_cDir;
    Bytes m_source;
    QString m_strTmpl;
};

TEST_F(BackMapStep, ExampleStringMapsInsideEachRegionAsOverTheWholePicture)
{
    // The dialog's string: two regions, defaults elsewhere.
    const QString strExample = QStringLiteral(
        "<SrcPicType>1</SrcPicType><SrcPicID>123</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>124</DstPicID>"
        "<DstName>map</DstName><TmplFile>%1</TmplFile><UseCUDA>0</UseCUDA><ArithmType>0</ArithmType>"
        "<AccDeg>2</AccDeg><ROIs>10,20,100,80|200,40,64,64</ROIs>").arg(m_strTmpl);
    ASSERT_EQ(QString(), run(strExample));
    EXPECT_EQ(QStringLiteral("map"), name(124));
    EXPECT_EQ(m_source, gray8(123)); // the source is only read
    const Bytes roiMap = gray8(124);
    ASSERT_EQ(m_source.size(), roiMap.size());

    MapConfig st = config();
    st.nDstID = 125;
    ASSERT_EQ(QString(), run(st.text()));
    const Bytes wholeMap = gray8(125);
    // The template was cut at (40, 30): a perfect match at its centre.
    EXPECT_GE(at(wholeMap, 56, 46), 254);
    EXPECT_GE(at(roiMap, 56, 46), 254);

    // Inside a region: the whole picture's value where the template lies in
    // the region (centres from 16 in, to 18 before the far edge), else 0.
    struct Region
    {
        int x, y, w, h;
    } regions[] = {{10, 20, 100, 80}, {200, 40, 64, 64}};
    Bytes inRegion(m_source.size(), 0);
    for (const Region& r : regions)
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
            {
                inRegion[static_cast<size_t>(y) * W + x] = 1;
                // Worked for the first region (10, 20, 100, 80): x runs 26..92 (10 + 16 to 10 +
                // 100 - 18) and y runs 36..82.
                const bool bFits = x >= r.x + 16 && x <= r.x + r.w - 18 && y >= r.y + 16 && y <= r.y + r.h - 18;
                ASSERT_EQ(bFits ? at(wholeMap, x, y) : 0, at(roiMap, x, y)) << x << "," << y;
            }
    // Pixels covered by neither region stay 0 in the region map.
    for (size_t i = 0; i < roiMap.size(); ++i)
    {
        if (!inRegion[i])
        {
            ASSERT_EQ(0, roiMap[i]) << i;
        }
    }
}

// The second region (60, 50, 80, 80) is applied after the first, so its own border band replaces
// values the first region computed there.
TEST_F(BackMapStep, LaterRegionOverwritesEarlierOneWithItsBorder)
{
    MapConfig st = config();
    st.strROIs = QStringLiteral("0,0,120,100|60,50,80,80");
    ASSERT_EQ(QString(), run(st.text()));
    const Bytes map = gray8(124);
    st.nDstID = 125;
    st.strROIs = QStringLiteral("0,0,120,100");
    ASSERT_EQ(QString(), run(st.text()));
    const Bytes first = gray8(125);
    // (65, 55): inside the first region's computed part, on the second's border.
    ASSERT_NE(0, at(first, 65, 55));
    // (65, 55) is only 5 pixels inside the second region's corner, less than the 16 needed for the
    // template's centre, so the map is 0.
    EXPECT_EQ(0, at(map, 65, 55));
    // Outside the second region the first one's values stay.
    EXPECT_EQ(at(first, 40, 40), at(map, 40, 40));
}

struct RegionListCase
{
    const char* pchROIs;
    // True means the region list is ignored and the map equals the whole-picture map.
    bool bWholePicture; // else all 0
};

void PrintTo(const RegionListCase& c, std::ostream* os)
{
    *os << "\"" << c.pchROIs << "\"";
}

class BackMapRegionList : public BackMapStep, public ::testing::WithParamInterface<RegionListCase>
{
};

TEST_P(BackMapRegionList, UnusableRegions)
{
    MapConfig st = config();
    st.nDstID = 125;
    ASSERT_EQ(QString(), run(st.text()));
    const Bytes wholeMap = gray8(125);
    st.nDstID = 124;
    st.strROIs = QLatin1String(GetParam().pchROIs);
    ASSERT_EQ(QString(), run(st.text()));
    EXPECT_EQ(GetParam().bWholePicture ? wholeMap : Bytes(wholeMap.size(), 0), gray8(124));
}

// The list covers several kinds of region. One-pixel-wide regions and negative sizes with a
// positive product both give an all-zero map, as does a region wholly outside the 320 x 240
// picture. Zero-area regions and malformed fields fall back to the whole picture.
INSTANTIATE_TEST_SUITE_P(WarpBackMap, BackMapRegionList,
                         ::testing::Values(RegionListCase{"5,5,1,40|20,20,40,1", false}, // 1-pixel regions
                                           RegionListCase{"5,5,0,40|7,7,30,0", true},   // no area at all
                                           RegionListCase{"5,5,40|a,b", true},          // too few fields
                                           RegionListCase{"5,5,-30,-30", false},       // a positive product
                                           RegionListCase{"400,300,50,50", false}));   // outside the picture

// Reusing an output id renames the picture and keeps its size at W x H without adding a picture to
// the store.
TEST_F(BackMapStep, OutputIsMadeUnderItsIdAndNamedOnEveryRun)
{
    MapConfig st = config();
    st.nDstID = 300;
    st.strName = QStringLiteral("first");
    ASSERT_EQ(QString(), run(st.text()));
    EXPECT_EQ(QStringLiteral("first"), name(300));
    EXPECT_EQ(std::make_pair(W, H), graySize(300));
    const int nCount = pictureCount();
    st.strName = QStringLiteral("second");
    ASSERT_EQ(QString(), run(st.text()));
    EXPECT_EQ(QStringLiteral("second"), name(300));
    EXPECT_EQ(nCount, pictureCount());

    // The source as its own output: overwritten by the map.
    st.nDstID = 123;
    ASSERT_EQ(QString(), run(st.text()));
    EXPECT_EQ(gray8(300), gray8(123));
}

TEST_F(BackMapStep, FaultsChangeNothingAndCreateNothing)
{
    // A 1 x 40 gray picture, too narrow to be a source. Picture 6 is a 20 x 10 colour picture.
    putGray8(5, 1, 40, Bytes(40, 9)); // one column
    putDIB(6, 20, 10, colourTexture(20, 10, 3));
    const int nCount = pictureCount();
    struct Case
    {
        const char* pchWhat;
        MapConfig st;
        QString strResult;
    };
    std::vector<Case> cases;
    MapConfig st = config();
    st.nSrcID = 77;
    cases.push_back({"unknown source", st, s_strErrConfig});
    st = config();
    st.nSrcID = -1;
    cases.push_back({"no source id", st, s_strErrConfig});
    st = config();
    st.bWithDstID = false;
    cases.push_back({"no output id", st, s_strErrConfig});
    st = config();
    st.nSrcID = 5;
    cases.push_back({"one column", st, s_strErrConfig});
    st = config();
    // Type 0 asks for a colour picture under 123, but only a gray picture is stored there.
    st.nSrcType = 0; // 123 is gray
    cases.push_back({"other kind", st, s_strErrConfig});
    st = config();
    st.strTmpl = m_cDir.filePath(QStringLiteral("none.bmp"));
    cases.push_back({"no template", st, QStringLiteral("Template is not exists.")});
    // Every fault must return its text, leave the picture count alone and leave the source bytes
    // untouched.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.strResult, run(c.st.text())) << c.pchWhat;
        EXPECT_EQ(nCount, pictureCount()) << c.pchWhat;
        EXPECT_EQ(m_source, gray8(123)) << c.pchWhat;
    }

    // A colour source with the GPU asked for and none usable: the error
    // before the output is made or named.
    st = config();
    st.nSrcType = 0;
    st.nSrcID = 6;
    st.nUseCuda = 1;
    const QString strResult = run(st.text());
    // The GPU case reports its own prefixed message, and the unchanged count shows no output was
    // created.
    EXPECT_TRUE(strResult.startsWith(QStringLiteral("GPU not available: "))) << strResult.toStdString();
    EXPECT_EQ(nCount, pictureCount());
    // A gray source takes no GPU step: the map is made.
    st.nSrcType = 1;
    st.nSrcID = 123;
    EXPECT_EQ(QString(), run(st.text()));
    EXPECT_GE(at(gray8(124), 56, 46), 254);
}

// Type 3 makes the output the gray conversion of a colour source.
TEST_F(BackMapStep, OtherTypeKeepsTheGrayCopyOfTheSource)
{
    const Bytes colour = colourTexture(21, 9, 5);
    putDIB(6, 21, 9, colour);
    MapConfig st = config();
    st.nSrcType = 0;
    st.nSrcID = 6;
    st.nType = 3;
    ASSERT_EQ(QString(), run(st.text()));
    const Bytes g = gray8(124);
    ASSERT_EQ(static_cast<size_t>(21 * 9), g.size());
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 21; ++x)
        {
            // DIB rows of a 21-pixel picture take dibStride(21) = (63 + 3) & ~3 = 64 bytes, one of
            // them padding. Gray rows are packed 21 bytes.
            const unsigned char* p = &colour[static_cast<size_t>(y) * dibStride(21) + 3 * x];
            // Green, red and blue weights match the library's DIB conversion. A difference of 1 is
            // allowed for rounding.
            const int nGray = static_cast<int>(0.587f * p[1] + 0.299f * p[2] + 0.114f * p[0]);
            EXPECT_NEAR(nGray, g[static_cast<size_t>(y) * 21 + x], 1) << x << "," << y;
        }
}

// The mask zeroes the left half. Picture 51 is one column narrower than the source.
TEST_F(BackMapStep, MaskOfTheSourcesSizeLimitsTheCentres)
{
    Bytes mask(static_cast<size_t>(W) * H, 255);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W / 2; ++x)
            mask[static_cast<size_t>(y) * W + x] = 0;
    putGray8(50, W, H, mask);
    putGray8(51, W - 1, H, Bytes(static_cast<size_t>(W - 1) * H, 0));

    MapConfig st = config();
    st.nDstID = 125;
    ASSERT_EQ(QString(), run(st.text()));
    const Bytes plain = gray8(125);
    st.nDstID = 124;
    st.nMaskID = 50;
    ASSERT_EQ(QString(), run(st.text()));
    const Bytes masked = gray8(124);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(x < W / 2 ? 0 : at(plain, x, y), at(masked, x, y)) << x << "," << y;

    // A mask of another size is left out; so is any mask for the histogram.
    st.nMaskID = 51;
    ASSERT_EQ(QString(), run(st.text()));
    EXPECT_EQ(plain, gray8(124));
    // Type 1, the histogram, is run with and without mask 50, and the results must agree and be
    // non-zero.
    st.nType = 1;
    st.nMaskID = -1;
    ASSERT_EQ(QString(), run(st.text()));
    const Bytes histogram = gray8(124);
    st.nMaskID = 50;
    ASSERT_EQ(QString(), run(st.text()));
    EXPECT_EQ(histogram, gray8(124));
    EXPECT_NE(Bytes(histogram.size(), 0), histogram);
}

TEST_F(BackMapStep, BinaryMatchFindsTheTemplateAndSmallHistogramTemplatesGiveNothing)
{
    // Thresholding above 128 gives a two-level copy of the source for the binary match.
    Bytes binary(m_source.size());
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = m_source[i] > 128 ? 255 : 0;
    putGray8(7, W, H, binary);
    MapConfig st = config();
    st.nSrcID = 7;
    st.nType = 2;
    st.nAccDeg = 0;
    // The 24 x 20 patch is cut at (100, 60), so its centre is (100 + 12, 60 + 10) = (112, 70),
    // where an exact binary match gives 255.
    st.strTmpl = saveTemplate(m_cDir, QStringLiteral("b.bmp"), crop(binary, W, 100, 60, 24, 20), 24, 20);
    ASSERT_EQ(QString(), run(st.text()));
    const Bytes map = gray8(124);
    EXPECT_EQ(255, at(map, 112, 70));

    st.nType = 1;
    // A 7-pixel-wide template of type 1 yields an all-zero map.
    st.strTmpl = saveTemplate(m_cDir, QStringLiteral("s.bmp"), crop(m_source, W, 100, 60, 7, 20), 7, 20);
    ASSERT_EQ(QString(), run(st.text()));
    EXPECT_EQ(Bytes(map.size(), 0), gray8(124));
}

// ---------------------------------------------------------------- region cut-outs

// 6 x 4 picture with pixel (x, y) = 10 y + x + 1.
Bytes numbered()
{
    // Gives each pixel a distinct value, e.g. (1, 1) = 12 and (5, 3) = 36, so a cut-out shows
    // exactly which pixels it took.
    Bytes v(24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            v[static_cast<size_t>(y) * 6 + x] = static_cast<unsigned char>(10 * y + x + 1);
    return v;
}

struct CutCase
{
    QRect cRoi;
    // Positions outside the picture are expected as 0.
    Bytes expected; // the window, rows packed
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.cRoi.x() << "," << c.cRoi.y() << "," << c.cRoi.width() << "," << c.cRoi.height();
}

class BackMapCut : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(BackMapCut, PlacesTheWindowByItsCentre)
{
    const CutCase& c = GetParam();
    const Bytes img = numbered();
    // Filling with 99 exposes any byte that getSubPic leaves unwritten.
    Bytes out(c.expected.size(), 99);
    Arithm::getSubPic(img.data(), 6, 4, c.cRoi, out.data());
    EXPECT_EQ(c.expected, out);
    // Back into an empty picture: only the part inside is written.
    Bytes back(24, 0);
    Arithm::setSubPic(back.data(), 6, 4, c.cRoi, out.data());
    for (int i = 0; i < 24; ++i)
    {
        if (back[i] != 0)
        {
            EXPECT_EQ(img[i], back[i]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    WarpBackMap, BackMapCut,
    ::testing::Values(
        // Inside.
        CutCase{QRect(1, 1, 3, 2), {12, 13, 14, 22, 23, 24}},
        // A negative x1 with an even width lands one column right: -3 + 2 - 1.5 -> -2.
        CutCase{QRect(-3, 0, 4, 2), {0, 0, 1, 2, 0, 0, 11, 12}},
        // With an odd width it stays: -2 + 1 - 1 = -2.
        CutCase{QRect(-2, 2, 3, 2), {0, 0, 21, 0, 0, 31}},
        // A negative y1 with an even height likewise.
        CutCase{QRect(4, -3, 2, 4), {0, 0, 0, 0, 5, 6, 15, 16}},
        // Beyond the right and lower edges.
        CutCase{QRect(5, 3, 2, 2), {36, 0, 0, 0}}));

// A region one pixel wide (or, for setSubPic, one pixel high) leaves both buffers untouched.
TEST(BackMapCut, NarrowRegionIsNotTouched)
{
    const Bytes img = numbered();
    Bytes out(4, 99);
    Arithm::getSubPic(img.data(), 6, 4, QRect(1, 1, 1, 4), out.data());
    EXPECT_EQ(Bytes(4, 99), out);
    Bytes back(24, 0);
    Arithm::setSubPic(back.data(), 6, 4, QRect(1, 1, 4, 1), out.data());
    EXPECT_EQ(Bytes(24, 0), back);
}

TEST(BackMapArithm, MaxPixNumAndUnprojectWithoutRoom)
{
    Arithm::DataInfo info;
    EXPECT_EQ(0, Arithm::getMaxPixNum(info));
    info.m_lstROIs = {QRect(0, 0, 3, 4), QRect(0, 0, 0, 9), QRect(2, 2, 5, 2)};
    // Areas are 12, 0 and 10, and the largest, 12, is returned. An empty list gives 0.
    EXPECT_EQ(12, Arithm::getMaxPixNum(info));
    // Regions far larger than any picture: refused, the pixels stay.
    Bytes img = numbered();
    info.m_puchData = img.data();
    info.m_nWidth = 6;
    info.m_nHeight = 4;
    info.m_lstROIs = {QRect(0, 0, 100000, 100000)};
    const Bytes tmpl(16, 5);
    // unproject returns false for the oversized region and the picture keeps its numbered values.
    EXPECT_FALSE(Arithm::unproject(info, tmpl.data(), 4, 4, 0, Arithm::UNPROJECT_MATCH));
    EXPECT_EQ(numbered(), img);
}

} // namespace
