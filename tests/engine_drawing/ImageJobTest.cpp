// Image jobs: pixel copies, placement on the canvas, the view mapping, the
// Gray8 draw modes and colour table.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "DrawingTestUtil.h"

namespace {

// Colour picture whose pixels tell their own position: blue x low byte,
// green y low byte, red the high bits of both.
void fillPositionDIB(ParamDIB* pcDIB, int nWidth, int nHeight)
{
    // Rows are padded to a multiple of four bytes: width 3 gives 9 bytes rounded up to 12, and
    // width 6 gives 18 rounded up to 20.
    pcDIB->resize(nWidth, nHeight);
    const int nRow = ((3 * nWidth + 3) / 4) * 4;
    unsigned char* puch = pcDIB->getDIB();
    // Filling with 0xEE first makes the padding bytes non-black, so padding read as pixel data
    // would not pass for the cleared background.
    memset(puch, 0xEE, static_cast<size_t>(nRow) * nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            unsigned char* p = puch + y * nRow + 3 * x;
            p[0] = static_cast<unsigned char>(x & 0xFF);
            p[1] = static_cast<unsigned char>(y & 0xFF);
            // Example: x = 300 and y = 5 give blue 44, green 5 and red 1, because 300 >> 8 is 1
            // and y has no high bits; positions up to 4095 fit.
            p[2] = static_cast<unsigned char>(((x >> 8) & 0x0F) | (((y >> 8) & 0x0F) << 4));
        }
}

// The picture position shown at a canvas pixel (red, green, blue order there).
void decode(QRgb c, int& x, int& y)
{
    // Reverses fillPositionDIB: red's low nibble restores bits 8 to 11 of x and its high nibble
    // those of y, so red 1 with blue 44 gives x = 300.
    x = qBlue(c) | ((qRed(c) & 0x0F) << 8);
    y = qGreen(c) | ((qRed(c) >> 4) << 8);
}

std::unique_ptr<Drawing::DrawingOpt> job(const QString& strConfig, StepDataHub* pcRAZ)
{
    // The null check lets callers assert on a missing job rather than crash here; the store is
    // attached so that draw can be passed the job's own m_pcRAZ.
    std::unique_ptr<Drawing::DrawingOpt> pcDO(Drawing::parseConfigString(strConfig, pcRAZ));
    if (pcDO)
        pcDO->m_pcRAZ = pcRAZ;
    return pcDO;
}

class ImageJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // View mappings live in global state that outlasts a test, so views 0 to 5 are set back to
        // neutral before each one.
        for (int n = 0; n < 6; ++n)
            Drawing::resetViewScaleOpt(n);
    }

    static void expectMapping(int nView, float fSX, float fSY, int nOX, int nOY)
    {
        const Drawing::ViewScaleOpt c = Drawing::getViewScaleOpt(nView);
        EXPECT_FLOAT_EQ(fSX, c.m_afScale[0]);
        EXPECT_FLOAT_EQ(fSY, c.m_afScale[1]);
        EXPECT_EQ(nOX, c.m_anOffset[0]);
        EXPECT_EQ(nOY, c.m_anOffset[1]);
    }

    Store m_cStore;
};

TEST_F(ImageJob, MappingStartsNeutralAndResets)
{
    // After SetUp every view from 0 to 5 has scale 1 and offset 0.
    for (int n = 0; n < 6; ++n)
        expectMapping(n, 1.0f, 1.0f, 0, 0);
    setMapping(2, 2.0f, 3.0f, 4, 5);
    expectMapping(2, 2.0f, 3.0f, 4, 5);
    // The mapping is held in the static s_acVSO array and can be read there as well as through
    // getViewScaleOpt.
    EXPECT_FLOAT_EQ(2.0f, Drawing::s_acVSO[2].m_afScale[0]);
    Drawing::resetViewScaleOpt(2);
    expectMapping(2, 1.0f, 1.0f, 0, 0);
    // Out-of-range indices 6 and -1 are passed to reset, and view 6 is then read back as the
    // neutral mapping.
    Drawing::resetViewScaleOpt(6);
    Drawing::resetViewScaleOpt(-1);
    expectMapping(6, 1.0f, 1.0f, 0, 0);
}

struct PlaceCase
{
    const char* m_pchName;
    // m_nScale and m_nAlign go into the config's Scale and Pos elements; the scale and offset
    // fields are the mapping view 1 must hold after the draw.
    int m_nPicW, m_nPicH, m_nCanW, m_nCanH, m_nScale, m_nAlign;
    float m_fScaleX, m_fScaleY;
    int m_nOffX, m_nOffY;
    // Canvas rectangle the picture covers; the rest is black.
    int m_nLeft, m_nTop, m_nRight, m_nBottom;
};

// gtest calls this overload to print a failing case by its name rather than dumping its raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* pcOut)
{
    *pcOut << c.m_pchName;
}

class ImagePlacement : public ImageJob, public ::testing::WithParamInterface<PlaceCase>
{
};

TEST_P(ImagePlacement, DrawsTheSourceRectangleAndSetsTheMapping)
{
    const PlaceCase& c = GetParam();
    fillPositionDIB(m_cStore->getParamDIB(1), c.m_nPicW, c.m_nPicH);
    auto pcDO = job(QStringLiteral("<View>1</View><DataType>0</DataType><DataID>1</DataID>"
                                   "<Config><Scale>%1</Scale><Pos>%2</Pos></Config>")
                        .arg(c.m_nScale)
                        .arg(c.m_nAlign),
                    m_cStore.m_pcRAZ);
    ASSERT_NE(nullptr, pcDO);
    // The non-black fill shows that draw clears the whole canvas to black before it copies the
    // picture.
    QImage cCanvas = canvas(c.m_nCanW, c.m_nCanH, qRgb(200, 100, 50));
    pcDO->draw(&cCanvas, pcDO->m_pcRAZ);
    expectMapping(1, c.m_fScaleX, c.m_fScaleY, c.m_nOffX, c.m_nOffY);

    // Each covered canvas pixel shows the picture pixel the mapping names
    // (give or take the sampling inside one scaled pixel); the rest is black.
    const Drawing::ViewScaleOpt v = Drawing::getViewScaleOpt(1);
    // Only every seventh pixel in each direction is checked, which keeps large canvases quick.
    for (int vy = 0; vy < c.m_nCanH; vy += 7)
        for (int vx = 0; vx < c.m_nCanW; vx += 7)
        {
            const QRgb nPx = px(cCanvas, vx, vy);
            if (vx < c.m_nLeft || vx >= c.m_nRight || vy < c.m_nTop || vy >= c.m_nBottom)
            {
                ASSERT_EQ(qRgb(0, 0, 0), nPx) << vx << "," << vy;
                continue;
            }
            int x = 0;
            int y = 0;
            decode(nPx, x, y);
            // The mapping sends canvas pixel vx to picture x = offset + vx * scale; in FitWidth,
            // with scale 2 and offset 0, canvas column 7 shows picture column 14 or 15.
            const float fX = v.m_anOffset[0] + vx * v.m_afScale[0];
            const float fY = v.m_anOffset[1] + vy * v.m_afScale[1];
            // Each bound allows one pixel of slack plus the full width of one scaled pixel, so any
            // sampling point inside that pixel passes.
            ASSERT_GE(x, std::floor(fX) - 1) << vx << "," << vy;
            ASSERT_LE(x, std::ceil(fX + v.m_afScale[0]) + 1) << vx << "," << vy;
            ASSERT_GE(y, std::floor(fY) - 1) << vx << "," << vy;
            ASSERT_LE(y, std::ceil(fY + v.m_afScale[1]) + 1) << vx << "," << vy;
        }
}

// Expected mappings follow from the sizes. FitWidth: 640 / 320 = 2. OwnSizeCentred: offsets (640 -
// 320) / 2 = 160 and (480 - 240) / 2 = 120. SmallCentredOnBlack: (100 - 200) / 2 = -50 and (50 -
// 100) / 2 = -25, so the picture covers 50..150 by 25..75. StretchUneven: 300 / 100 = 3 across and
// 100 / 200 = 0.5 down.
INSTANTIATE_TEST_SUITE_P(
    Table, ImagePlacement,
    ::testing::Values(
        PlaceCase{"FitWidth", 640, 480, 320, 240, 1, 0, 2.0f, 2.0f, 0, 0, 0, 0, 320, 240},
        PlaceCase{"OwnSizeCentred", 640, 480, 320, 240, 0, 0, 1.0f, 1.0f, 160, 120, 0, 0, 320, 240},
        PlaceCase{"StretchOn400x300", 640, 480, 400, 300, 3, 0, 1.6f, 1.6f, 0, 0, 0, 0, 400, 300},
        PlaceCase{"SmallCentredOnBlack", 100, 50, 200, 100, 0, 0, 1.0f, 1.0f, -50, -25, 50, 25, 150, 75},
        PlaceCase{"SmallTopLeft", 100, 50, 200, 100, 0, 1, 1.0f, 1.0f, 0, 0, 0, 0, 100, 50},
        PlaceCase{"LargeTopLeftCut", 640, 480, 320, 240, 0, 1, 1.0f, 1.0f, 0, 0, 0, 0, 320, 240},
        // Fit the height of a wide picture: 400 x 100 into 200 x 100, r = 1,
        // the middle 200 columns are shown.
        PlaceCase{"FitHeightWide", 400, 100, 200, 100, 2, 0, 1.0f, 1.0f, 100, 0, 0, 0, 200, 100},
        // Fit the width of a tall picture: r = 0.5 shows it doubled, with
        // its upper and lower quarters outside.
        PlaceCase{"FitWidthTall", 100, 200, 200, 200, 1, 0, 0.5f, 0.5f, 0, 50, 0, 0, 200, 200},
        PlaceCase{"StretchUneven", 300, 100, 100, 200, 3, 0, 3.0f, 0.5f, 0, 0, 0, 0, 100, 200}),
    [](const ::testing::TestParamInfo<PlaceCase>& cInfo) { return std::string(cInfo.param.m_pchName); });

// Scale 4 is handled by none of the placement cases: the canvas is still cleared, but nothing is
// copied and the mapping set just before stays.
TEST_F(ImageJob, UnknownScaleTypeClearsButDrawsNothing)
{
    fillPositionDIB(m_cStore->getParamDIB(1), 8, 8);
    setMapping(0, 2.0f, 2.0f, 3, 3);
    // With no View element the job goes to view 0, which is why view 0's mapping is the one
    // checked.
    auto pcDO = job(QStringLiteral("<DataType>0</DataType><DataID>1</DataID><Config><Scale>4</Scale></Config>"),
                    m_cStore.m_pcRAZ);
    QImage cCanvas = canvas(8, 8, qRgb(9, 9, 9));
    pcDO->draw(&cCanvas, pcDO->m_pcRAZ);
    EXPECT_EQ(qRgb(0, 0, 0), px(cCanvas, 3, 3));
    expectMapping(0, 2.0f, 2.0f, 3, 3);
}

TEST_F(ImageJob, ColourJobShowsRedGreenBlueAndCopiesWhenMade)
{
    // 3 pixels a row: rows of 9 bytes padded to 12.
    ParamDIB* pcDIB = m_cStore->getParamDIB(1);
    pcDIB->resize(3, 2);
    unsigned char* puch = pcDIB->getDIB();
    // The 0x77 padding at bytes 9 to 11 and 21 to 23 would appear as a non-black fourth column if
    // padding were copied as pixels.
    memset(puch, 0x77, 24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            unsigned char* p = puch + 12 * y + 3 * x;
            p[0] = static_cast<unsigned char>(10 + x); // blue
            p[1] = static_cast<unsigned char>(20 + y); // green
            p[2] = 30;                                 // red
        }
    auto pcDO = job(QStringLiteral("<DataType>0</DataType><DataID>1</DataID><Config><Pos>1</Pos></Config>"),
                    m_cStore.m_pcRAZ);
    ASSERT_NE(nullptr, pcDO);
    // Zeroing the store's pixels after parsing shows the job took its own copy when it was made,
    // since the draws below still show the original values.
    memset(puch, 0, 24);

    // Drawing twice shows the first draw does not use up the job's copy.
    for (int nTimes = 0; nTimes < 2; ++nTimes)
    {
        QImage cCanvas = canvas(4, 3, qRgb(1, 2, 3));
        pcDO->draw(&cCanvas, pcDO->m_pcRAZ);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(qRgb(30, 20 + y, 10 + x), px(cCanvas, x, y)) << x << "," << y << " draw " << nTimes;
        // Canvas pixels outside the 3 x 2 picture, which Pos 1 places at the top-left, are cleared
        // to black.
        EXPECT_EQ(qRgb(0, 0, 0), px(cCanvas, 3, 0));
        EXPECT_EQ(qRgb(0, 0, 0), px(cCanvas, 0, 2));
    }
}

TEST_F(ImageJob, NullArgumentsAndEmptyPicturesDrawNothing)
{
    fillPositionDIB(m_cStore->getParamDIB(1), 4, 4);
    m_cStore->getParamGray8(2)->resize(4, 4);
    // One colour job and one Gray8 job are each drawn with a null store, a null canvas and a null
    // image; none of these may touch the canvas or view 0's mapping.
    for (const char* pch : {"<DataType>0</DataType><DataID>1</DataID>", "<DataType>1</DataType><DataID>2</DataID>"})
    {
        setMapping(0, 2.0f, 2.0f, 1, 1);
        auto pcDO = job(QString::fromUtf8(pch), m_cStore.m_pcRAZ);
        ASSERT_NE(nullptr, pcDO);
        QImage cCanvas = canvas(4, 4, qRgb(5, 6, 7));
        // The canvas keeps its fill here, so draw checks its arguments before it clears anything.
        pcDO->draw(&cCanvas, nullptr);
        pcDO->draw(nullptr, m_cStore.m_pcRAZ);
        QImage cNull;
        pcDO->draw(&cNull, m_cStore.m_pcRAZ);
        EXPECT_EQ(qRgb(5, 6, 7), px(cCanvas, 0, 0));
        expectMapping(0, 2.0f, 2.0f, 1, 1);
    }
    // Empty pictures (ids the store lacked) copy and draw nothing.
    for (const char* pch : {"<DataType>0</DataType><DataID>11</DataID>", "<DataType>1</DataType><DataID>12</DataID>",
                            "<DataType>2</DataType><DataID>13</DataID>"})
    {
        auto pcDO = job(QString::fromUtf8(pch), m_cStore.m_pcRAZ);
        ASSERT_NE(nullptr, pcDO);
        QImage cCanvas = canvas(4, 4, qRgb(5, 6, 7));
        pcDO->draw(&cCanvas, m_cStore.m_pcRAZ);
        EXPECT_EQ(qRgb(5, 6, 7), px(cCanvas, 0, 0));
        expectMapping(0, 2.0f, 2.0f, 1, 1);
    }
}

TEST_F(ImageJob, ColourTableOfTheOverlayMode)
{
    // Built with a null pointer and zero sizes, the job still gives its full colour table.
    Drawing::Gray8DrawingOpt cJob(1, nullptr, 0, 0);
    EXPECT_EQ(0xFF000000u, cJob.getColour(0));
    EXPECT_EQ(0xFFFFFFFFu, cJob.getColour(1));
    EXPECT_EQ(qRgb(51, 0, 0), cJob.getColour(2));
    EXPECT_EQ(qRgb(102, 0, 0), cJob.getColour(3));
    EXPECT_EQ(qRgb(0, 28, 0), cJob.getColour(6));
    EXPECT_EQ(qRgb(204, 168, 42), cJob.getColour(100));
    EXPECT_EQ(qRgb(153, 56, 168), cJob.getColour(255));
    std::set<unsigned int> setColours;
    // All 256 entries are opaque and all differ, so no two overlay values share a colour.
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_EQ(0xFF000000u, cJob.getColour(i) & 0xFF000000u) << i;
        setColours.insert(cJob.getColour(i));
    }
    EXPECT_EQ(256u, setColours.size());
}

// A 3 x 2 picture with values 0, 1, 2 / 7, 128, 255 drawn at the top-left
// corner of a 5 x 4 canvas that shows a background colour.
class Gray8Modes : public ImageJob
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first so that the view mappings are reset.
        ImageJob::SetUp();
        ParamGray8* pcGray = m_cStore->getParamGray8(1);
        pcGray->resize(3, 2);
        const unsigned char auch[6] = {0, 1, 2, 7, 128, 255};
        memcpy(pcGray->getGray8(), auch, 6);
    }

    // Each call parses a fresh job for view 3 with Scale 0 and Pos 1, so picture pixel (x, y)
    // lands on canvas pixel (x, y).
    QImage draw(const char* pchMode, QRgb nBackground = qRgb(0, 0, 200))
    {
        auto pcDO = job(QStringLiteral("<View>3</View><DataType>1</DataType><DataID>1</DataID>"
                                       "<Config><Scale>0</Scale><Pos>1</Pos><DrawMode>%1</DrawMode></Config>")
                            .arg(QString::fromUtf8(pchMode)),
                        m_cStore.m_pcRAZ);
        // EXPECT rather than ASSERT, because gtest's fatal assertions compile only in functions
        // that return void.
        EXPECT_NE(nullptr, pcDO);
        QImage cCanvas = canvas(5, 4, nBackground);
        if (pcDO)
            pcDO->draw(&cCanvas, pcDO->m_pcRAZ);
        return cCanvas;
    }

    static QList<QRgb> picturePixels(const QImage& cCanvas)
    {
        QList<QRgb> lst;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                lst.append(px(cCanvas, x, y));
        return lst;
    }
};

TEST_F(Gray8Modes, NormalClearsAndDrawsGray)
{
    // Mode 0 shows each value as its own gray level and clears the rest of the canvas to black.
    const QImage cCanvas = draw("<Val>0</Val>");
    EXPECT_EQ(QList<QRgb>({qRgb(0, 0, 0), qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(7, 7, 7), qRgb(128, 128, 128),
                           qRgb(255, 255, 255)}),
              picturePixels(cCanvas));
    EXPECT_EQ(qRgb(0, 0, 0), px(cCanvas, 4, 3));
    EXPECT_EQ(qRgb(0, 0, 0), px(cCanvas, 3, 0));
}

TEST_F(Gray8Modes, OverlayKeepsZeroTransparent)
{
    // With Lapped 0 every non-zero value is drawn gray and value 0 keeps the background; with
    // Lapped 1 values take their colours from the table.
    const QRgb b = qRgb(0, 0, 200);
    EXPECT_EQ(QList<QRgb>({b, qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(7, 7, 7), qRgb(128, 128, 128), qRgb(255, 255, 255)}),
              picturePixels(draw("<Lapped>0</Lapped><Val>1</Val>")));
    Drawing::Gray8DrawingOpt cTable(1, nullptr, 0, 0);
    EXPECT_EQ(QList<QRgb>({b, qRgb(255, 255, 255), qRgb(51, 0, 0), cTable.getColour(7), cTable.getColour(128),
                           cTable.getColour(255)}),
              picturePixels(draw("<Lapped>1</Lapped><Val>1</Val>")));
    // Outside the picture the overlay leaves the background alone.
    EXPECT_EQ(b, px(draw("<Lapped>1</Lapped><Val>1</Val>"), 4, 3));
}

TEST_F(Gray8Modes, MaskPaintsTheChosenPixels)
{
    const QRgb b = qRgb(0, 0, 200);
    const QRgb r = qRgb(255, 0, 0);
    const QRgb w = qRgb(255, 255, 255);
    const QRgb k = qRgb(0, 0, 0);
    // As the results show, Mask 1,2 turns every non-zero pixel red while 0 keeps the background,
    // Mask 0,1 turns only the zero pixel white, and Mask 3,0 turns all six black.
    EXPECT_EQ(QList<QRgb>({b, r, r, r, r, r}), picturePixels(draw("<Mask>1,2</Mask><Val>2</Val>")));
    EXPECT_EQ(QList<QRgb>({w, b, b, b, b, b}), picturePixels(draw("<Mask>0,1</Mask><Val>2</Val>")));
    EXPECT_EQ(QList<QRgb>({k, k, k, k, k, k}), picturePixels(draw("<Mask>3,0</Mask><Val>2</Val>")));

    // A colour outside the three paints nothing but still sets the mapping.
    setMapping(3, 4.0f, 4.0f, 9, 9);
    EXPECT_EQ(QList<QRgb>({b, b, b, b, b, b}), picturePixels(draw("<Mask>1,5</Mask><Val>2</Val>")));
    // The mapping is the own-size, top-left one, scale 1 and offset 0, replacing the 4, 4, 9, 9
    // set just before.
    expectMapping(3, 1.0f, 1.0f, 0, 0);
}

TEST_F(Gray8Modes, UnknownModeDrawsNothing)
{
    // Mode 3 is handled by none of the cases: pixels keep the background and, unlike the mask
    // case, the mapping set here survives.
    setMapping(3, 4.0f, 4.0f, 9, 9);
    const QRgb b = qRgb(0, 0, 200);
    EXPECT_EQ(QList<QRgb>({b, b, b, b, b, b}), picturePixels(draw("<Val>3</Val>")));
    expectMapping(3, 4.0f, 4.0f, 9, 9);
}

TEST_F(Gray8Modes, OverlayScalesWithThePicture)
{
    // A 2 x 2 picture stretched to 20 x 20: each value covers a 10 x 10 block.
    ParamGray8* pcGray = m_cStore->getParamGray8(2);
    pcGray->resize(2, 2);
    const unsigned char auch[4] = {0, 1, 255, 0};
    memcpy(pcGray->getGray8(), auch, 4);
    // No Lapped element is given; the expectations show value 0 kept as background while 1 and 255
    // are drawn gray.
    auto pcDO = job(QStringLiteral("<DataType>1</DataType><DataID>2</DataID>"
                                   "<Config><Scale>3</Scale><DrawMode><Val>1</Val></DrawMode></Config>"),
                    m_cStore.m_pcRAZ);
    QImage cCanvas = canvas(20, 20, qRgb(0, 90, 0));
    pcDO->draw(&cCanvas, pcDO->m_pcRAZ);
    EXPECT_EQ(qRgb(0, 90, 0), px(cCanvas, 4, 4));
    EXPECT_EQ(qRgb(1, 1, 1), px(cCanvas, 15, 4));
    EXPECT_EQ(qRgb(255, 255, 255), px(cCanvas, 4, 15));
    EXPECT_EQ(qRgb(0, 90, 0), px(cCanvas, 15, 15));
    // Stretching 2 x 2 onto 20 x 20 gives 2 / 20 = 0.1 picture pixels per canvas pixel, and the
    // job goes to view 0.
    expectMapping(0, 0.1f, 0.1f, 0, 0);
}

TEST_F(ImageJob, Gray16JobCarriesItsCopyAndDrawsNothing)
{
    ParamGray16* pcGray = m_cStore->getParamGray16(1);
    pcGray->resize(4, 4);
    for (int i = 0; i < 16; ++i)
        pcGray->getGray16()[i] = static_cast<unsigned short>(1000 * i);
    // Each Gray8 draw mode is tried on a Gray16 job; none may paint or clear a pixel or change
    // view 0's mapping.
    for (const char* pchMode : {"<Val>0</Val>", "<Lapped>1</Lapped><Val>1</Val>", "<Mask>1,2</Mask><Val>2</Val>"})
    {
        setMapping(0, 3.0f, 3.0f, 2, 2);
        auto pcDO = job(QStringLiteral("<DataType>2</DataType><DataID>1</DataID>"
                                       "<Config><Scale>3</Scale><DrawMode>%1</DrawMode></Config>")
                            .arg(QString::fromUtf8(pchMode)),
                        m_cStore.m_pcRAZ);
        ASSERT_NE(nullptr, pcDO);
        QImage cCanvas = canvas(8, 8, qRgb(3, 4, 5));
        pcDO->draw(&cCanvas, pcDO->m_pcRAZ);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(qRgb(3, 4, 5), px(cCanvas, x, y));
        expectMapping(0, 3.0f, 3.0f, 2, 2);
    }
}

// Image jobs keep their own pixels: a job drawn after its task's store is
// gone shows the picture of the moment the step ran.
TEST_F(ImageJob, JobDrawnAfterItsStoreIsDeleted)
{
    // addView gives runStep a view 0 on which to queue its jobs, and removeView at the end removes
    // it again.
    GlobalFunction* pcGF = GlobalFunction::getInstance();
    pcGF->addView(0, 6, 4);
    fillPositionDIB(m_cStore->getParamDIB(1), 6, 4);
    ParamGray8* pcGray = m_cStore->getParamGray8(2);
    pcGray->resize(6, 4);
    memset(pcGray->getGray8(), 77, 24);
    // The Gray16 picture is only sized, not filled, because its job just has to be queued.
    m_cStore->getParamGray16(3)->resize(6, 4);
    runStep(QStringLiteral("<DataType>0</DataType><DataID>1</DataID><Config><Pos>1</Pos></Config>"),
            m_cStore.m_pcRAZ);
    runStep(QStringLiteral("<DataType>2</DataType><DataID>3</DataID>"), m_cStore.m_pcRAZ);
    runStep(QStringLiteral("<DataType>1</DataType><DataID>2</DataID>"
                           "<Config><Pos>1</Pos><DrawMode><Val>1</Val></DrawMode></Config>"),
            m_cStore.m_pcRAZ);
    // The store is freed before any draw, so every pixel drawn below must come from the jobs' own
    // copies.
    m_cStore.drop();

    QList<Drawing::DrawingOpt*> lst = takeAll(0);
    // Jobs come out in the order the steps ran: colour, Gray16, then Gray8.
    ASSERT_EQ(3, lst.size());
    QImage cCanvas = canvas(6, 4, qRgb(1, 1, 1));
    lst.at(0)->draw(&cCanvas, lst.at(0)->m_pcRAZ);
    int x = 0;
    int y = 0;
    // Pixel (5, 3) decodes to its own position, so the colour copy was drawn unscaled at the
    // top-left.
    decode(px(cCanvas, 5, 3), x, y);
    EXPECT_EQ(5, x);
    EXPECT_EQ(3, y);
    // The Gray16 job draws nothing, and the Gray8 job's value 77, being non-zero, then covers the
    // colour picture.
    lst.at(1)->draw(&cCanvas, lst.at(1)->m_pcRAZ);
    lst.at(2)->draw(&cCanvas, lst.at(2)->m_pcRAZ);
    EXPECT_EQ(qRgb(77, 77, 77), px(cCanvas, 5, 3));
    // takeAll handed the jobs over to the caller, so they are deleted here.
    qDeleteAll(lst);
    pcGF->removeView(0);
}

} // namespace
