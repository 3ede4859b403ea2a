// The contour template file and its pictures, written and read by the
// editor's canvas.

#include "ShapeLocateTestUtil.h"

#include "DlgPromptRecorder.h"

#include <QFile>

using namespace shapetest;

namespace
{
class TemplateFile : public StoreFixture
{
protected:
    QByteArray readAll(const QString& strName)
    {
        QFile f(path(strName));
        // A file that cannot be opened reads as an empty array, which matches no expected content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    DlgPromptRecorder m_cPrompts;
};
} // namespace

TEST_F(TemplateFile, OneLineOfFiveItemsWithPicturesNamedAfterTheBaseName)
{
    QImage c = grayPicture(100, 100, 128);
    CreateTmplCanvas cCanvas;
    cCanvas.setBackImage(c);
    cCanvas.addArea({10, 30, 20, 30, 20, 41, 10, 41}, 1);
    cCanvas.SetParam("50,500,50");
    cCanvas.SetMainPos(4);
    // From the name a.b.tmpl the pictures get the prefix a, so the base name is cut at the first
    // dot.
    ASSERT_TRUE(cCanvas.saveTmpl(path("a.b.tmpl")));
    // The file is a single line of five tagged items with no separators: three picture names, the
    // areas as id;points;type, and the parameter text with the main position 4 added after a
    // comma.
    EXPECT_EQ(readAll("a.b.tmpl"),
              QByteArray("<maskImageName>a_mask.bmp</maskImageName><maskSourceImageName>a_maskSource.bmp"
                         "</maskSourceImageName><sourceImageName>a_source.bmp</sourceImageName>"
                         "<DrawInfo>1;10,30,20,30,20,41,10,41;1</DrawInfo><ExecuteParam>50,500,50,4</ExecuteParam>"));
    // The mask box: left 8, top 28, 15 x 17 (16 grown by one).
    const QImage m(path("a_mask.bmp"));
    EXPECT_EQ(m.width(), 15);
    EXPECT_EQ(m.height(), 17);
    EXPECT_EQ(m.format(), QImage::Format_Indexed8);
    ASSERT_EQ(m.colorCount(), 256);
    // Entry i is opaque with red, green and blue all equal to i; for example, entry 128 is
    // 0xff808080.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(m.color(i), 0xff000000u + static_cast<QRgb>(i) * 0x010101u);
    // Strictly inside the outline: x 11..19, y 31..40, shifted by (8, 28).
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 15; ++x)
        {
            // Pixels on the outline are 0. For example, mask (0,0) is picture (8,28), outside, and
            // mask column 3 is picture x 11, the first column inside.
            const bool bIn = x + 8 >= 11 && x + 8 <= 19 && y + 28 >= 31 && y + 28 <= 40;
            EXPECT_EQ(m.constScanLine(y)[x], bIn ? 255 : 0) << x << "," << y;
        }
    // The source picture keeps the whole 100 x 100 background, while the mask-source picture takes
    // the mask's 15 x 17 box.
    const QImage s(path("a_source.bmp"));
    EXPECT_EQ(s.size(), QSize(100, 100));
    EXPECT_EQ(s.format(), QImage::Format_Indexed8);
    EXPECT_EQ(QImage(path("a_maskSource.bmp")).size(), QSize(15, 17));
}

TEST_F(TemplateFile, JudgedSquareAroundANonJudgedOne)
{
    // Both orders of adding the areas must give the same mask, so the type-0 hole is cut whatever
    // its place in the list.
    for (int nOrder = 0; nOrder < 2; ++nOrder)
    {
        QImage c = grayPicture(60, 60, 100);
        CreateTmplCanvas cCanvas;
        cCanvas.setBackImage(c);
        const QVector<int> outer{10, 10, 40, 10, 40, 40, 10, 40}, inner{20, 20, 30, 20, 30, 30, 20, 30};
        if (nOrder == 0)
        {
            cCanvas.addArea(outer, 1);
            cCanvas.addArea(inner, 0);
        }
        else
        {
            cCanvas.addArea(inner, 0);
            cCanvas.addArea(outer, 1);
        }
        ASSERT_TRUE(cCanvas.saveMaskImage(path("m.bmp"), path("s.bmp")));
        const QImage m(path("m.bmp"));
        ASSERT_EQ(m.size(), QSize(35, 35)); // left 8 .. right 42, 35 wide
        for (int y = 0; y < 35; ++y)
            for (int x = 0; x < 35; ++x)
            {
                const int px = x + 8, py = y + 8;
                const bool bOuter = px > 10 && px < 40 && py > 10 && py < 40;
                // Pixels 20 and 30 are not in the hole, so the inner square's outline stays 255;
                // 10 and 40 are outside the outer interior and stay 0.
                const bool bHole = px > 20 && px < 30 && py > 20 && py < 30;
                EXPECT_EQ(m.constScanLine(y)[x], bOuter && !bHole ? 255 : 0) << nOrder << ":" << px << "," << py;
            }
        // Pixel (5,5) is outside both squares but keeps its gray of 100 in the source picture.
        EXPECT_EQ(QImage(path("s.bmp")).constScanLine(5)[5], 100);
    }
}

TEST_F(TemplateFile, SaveReadSaveKeepsAreasAndGrayLevels)
{
    QImage c = grayPicture(50, 40, 0);
    // Row 3 rises 1, 6, ..., 246 and row 4 starts 128, 255, so any change to a gray level shows up
    // in the comparison at the end.
    for (int x = 0; x < 50; ++x)
        c.scanLine(3)[x] = static_cast<uchar>(x * 5 + 1);
    c.scanLine(4)[0] = 128;
    c.scanLine(4)[1] = 255;
    CreateTmplCanvas cCanvas;
    cCanvas.setBackImage(c);
    cCanvas.addArea({5, 5, 30, 5, 30, 30}, 1);
    cCanvas.addArea({10, 12, 20, 12, 15, 20}, 0);
    ASSERT_TRUE(cCanvas.saveTmpl(path("t.tmpl")));
    const QByteArray ba1 = readAll("t.tmpl");
    const QImage s1(path("t_source.bmp"));
    EXPECT_EQ(s1.constScanLine(4)[0], 128); // gray pixels are kept
    EXPECT_EQ(s1.constScanLine(4)[1], 255);
    CreateTmplCanvas cRead;
    ASSERT_TRUE(cRead.readTmpl(path("t.tmpl")));
    // Reading the file rebuilds the same area text that was saved.
    EXPECT_EQ(cRead.getAllGraphicInfoStr(), cCanvas.getAllGraphicInfoStr());
    // New areas take ids above the largest read.
    EXPECT_EQ(cRead.addArea({1, 1, 3, 1, 3, 3}, 1), 3);
    // Reading again replaces the area added above, so the next save must reproduce the first file
    // byte for byte.
    ASSERT_TRUE(cRead.readTmpl(path("t.tmpl")));
    ASSERT_TRUE(cRead.saveTmpl(path("t.tmpl")));
    EXPECT_EQ(readAll("t.tmpl"), ba1);
    const QImage s2(path("t_source.bmp"));
    ASSERT_EQ(s2.size(), s1.size());
    for (int y = 0; y < s1.height(); ++y)
        EXPECT_EQ(memcmp(s1.constScanLine(y), s2.constScanLine(y), s1.width()), 0) << y;
}

TEST_F(TemplateFile, AreaTexts)
{
    CreateTmplCanvas::GraphicInfo g;
    g.id = 3;
    g.points = {10, 20, 30, 20, 20, 40};
    g.type = 1;
    // Each area prints as id;comma-separated points;type.
    EXPECT_EQ(g.toStr(), "3;10,20,30,20,20,40;1");
    CreateTmplCanvas cCanvas;
    cCanvas.setAllGraphicInfoFromStr("2;1,2,3,4;1||2;5,6,7,8;0|x;1,2|;1,2;1|7;;1|9;1,,2,q;1");
    // Two fields, an empty id: skipped; the later record of id 2 wins; empty
    // coordinates are skipped and text that is no number reads 0.
    EXPECT_EQ(cCanvas.getAllGraphicInfoStr(), "2;5,6,7,8;0|7;;1|9;1,2,0;1");
    // Ids 2, 7 and 9 remain, and id 7 has an empty point list.
    EXPECT_EQ(cCanvas.areas().size(), 3);
}

TEST_F(TemplateFile, Failures)
{
    CreateTmplCanvas cCanvas;
    QImage c = grayPicture(30, 30, 50);
    cCanvas.setBackImage(c);
    // No area: nothing written.
    EXPECT_FALSE(cCanvas.saveTmpl(path("n.tmpl")));
    EXPECT_FALSE(QFile::exists(path("n.tmpl")));
    EXPECT_FALSE(QFile::exists(path("n_source.bmp")));
    // Areas wholly off the picture, and a huge hand-made one.
    cCanvas.setAllGraphicInfoFromStr("1;500,500,600,500,600,600;1");
    EXPECT_FALSE(cCanvas.saveTmpl(path("n.tmpl")));
    cCanvas.setAllGraphicInfoFromStr("1;-2000000000,0,2000000000,0,0,2000000000;1|2;5,5,20,5,20,20,5;1");
    // With one area inside the 30 x 30 picture, the save succeeds next to coordinates close to the
    // int limits.
    EXPECT_TRUE(cCanvas.saveTmpl(path("h.tmpl")));
    // Reading: empty path, missing file.
    EXPECT_FALSE(cCanvas.readTmpl(QString()));
    EXPECT_FALSE(cCanvas.readTmpl(path("none.tmpl")));
    // The two refused saves and the missing file each raise one prompt; the empty path raises
    // none.
    EXPECT_EQ(m_cPrompts.m_lstSeen, QStringList({"错误/保存图片失败.", "错误/保存图片失败.", "Error/Could not open file"}));
    // A missing source picture: true, areas over an empty picture.
    QFile::remove(path("h_source.bmp"));
    EXPECT_TRUE(cCanvas.readTmpl(path("h.tmpl")));
    EXPECT_EQ(cCanvas.backImage().width(), 0);
    EXPECT_EQ(cCanvas.areas().size(), 2);
}
