// The loading step: 24-bit and 8-bit files into gray and colour values, and
// files it cannot use.

#include <thread>

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include "SaveLoadUtil.h"

namespace {

// Builds the loading step's config text. PicType is written as 1 only when nBeGray is 1, so for
// any other value it is 0. A null strPicID leaves out the PicID tag, while an empty but non-null
// string writes an empty tag. The test on missing ids depends on that difference.
QString loadCfg(const QString& strPath, int nBeGray, const QString& strPicID, const QString& strName = "out",
                const QString& strDescribe = "desc")
{
    QString s = "<FilePath>" + strPath + "</FilePath><OutputName>" + strName + "</OutputName><Describe>" +
                strDescribe + "</Describe>" + QString("<BeGray>%1</BeGray>").arg(nBeGray) + "<PicType>" +
                QString::number(nBeGray == 1 ? 1 : 0) + "</PicType>";
    if (!strPicID.isNull())
        s += "<PicID>" + strPicID + "</PicID>";
    return s;
}

// Bits per pixel written in a BMP file's header.
int bmpBitCount(const QString& strPath)
{
    // Returns -1 when the file cannot be opened, is shorter than 30 bytes, or does not start with
    // "BM". Tests assert on the result before loading, so they know which bit depth Qt actually
    // wrote.
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray ba = cFile.read(30);
    if (ba.size() < 30 || !ba.startsWith("BM"))
        return -1;
    // Offset 28 is 14 bytes of file header plus 14 bytes into the 40-byte info header, which is
    // where the bit count sits. It is read little-endian as the BMP layout requires.
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(ba.constData()) + 28);
}

// An 8-bit BMP written byte by byte: 256-entry palette, rows bottom-up, each
// padded to 4 bytes. auchIndex holds the indexes top row first.
void writeIndexedBmp(const QString& strPath, int nWidth, int nHeight, const QVector<QRgb>& vecPalette,
                     const QVector<uchar>& vecIndex)
{
    // Row length in bytes is rounded up to a multiple of 4. For example, width 7 gives (7 + 3) &
    // ~3 = 8.
    const int nRow = (nWidth + 3) & ~3;
    // Pixel data starts after the 14-byte file header, the 40-byte info header and the 256
    // four-byte palette entries, which is 1078 bytes.
    const quint32 nOffset = 14 + 40 + 256 * 4;
    const quint32 nImageSize = static_cast<quint32>(nRow * nHeight);
    QFile cFile(strPath);
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
    QDataStream cOut(&cFile);
    cOut.setByteOrder(QDataStream::LittleEndian);
    // The file size field is the pixel offset plus nRow * nHeight bytes of pixel data.
    cOut << quint8('B') << quint8('M') << quint32(nOffset + nImageSize) << quint32(0) << nOffset;
    // A positive height marks the rows as stored bottom-up. The header also gives 8 bits per
    // pixel, no compression and 256 palette colours.
    cOut << quint32(40) << qint32(nWidth) << qint32(nHeight) << quint16(1) << quint16(8) << quint32(0)
         << nImageSize << qint32(2835) << qint32(2835) << quint32(256) << quint32(0);
    // Palette entries are written blue, green, red, then a zero byte.
    for (int i = 0; i < 256; ++i)
        cOut << quint8(qBlue(vecPalette[i])) << quint8(qGreen(vecPalette[i])) << quint8(qRed(vecPalette[i]))
             << quint8(0);
    // Rows are written from the last picture row to the first, because the height is positive.
    // Bytes past nWidth in each row are zero padding.
    for (int y = nHeight - 1; y >= 0; --y)
    {
        for (int x = 0; x < nRow; ++x)
            cOut << quint8(x < nWidth ? vecIndex[y * nWidth + x] : 0);
    }
    // A stream error fails the test here, so a short file never reaches the loader.
    ASSERT_EQ(QDataStream::Ok, cOut.status());
}

// A GIF of one 1 x 1 frame on a logical screen of nWidth x nHeight (43 bytes):
// header, screen with a two-colour table, a graphic control extension, the
// frame and its one pixel code.
QByteArray gifOnScreen(int nWidth, int nHeight)
{
    QByteArray ba("GIF89a");
    // The logical screen width and height are written low byte first, which lets the tests claim
    // screen sizes far larger than the one-pixel frame.
    ba += char(nWidth & 0xff);
    ba += char(nWidth >> 8);
    ba += char(nHeight & 0xff);
    ba += char(nHeight >> 8);
    ba += QByteArray("\x80\x00\x00" "\x00\x00\x00\xff\xff\xff", 9);
    ba += QByteArray("\x21\xf9\x04\x00\x00\x00\x00\x00", 8);
    ba += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
    ba += QByteArray("\x02\x02\x44\x01\x00\x3b", 6);
    return ba;
}

class LoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
    }

    QString path(const QString& strName) const
    {
        return m_cDir.filePath(strName);
    }

    // Gray and colour value after loading the file into ids 10 and 11.
    void loadBoth(const QString& strPath)
    {
        // The same file is loaded twice, as gray into id 10 and as colour into id 11. An empty
        // returned string is the expected result in both cases.
        EXPECT_EQ(QString(), runLoading(m_pcRAZ.get(), loadCfg(strPath, 1, "10")));
        EXPECT_EQ(QString(), runLoading(m_pcRAZ.get(), loadCfg(strPath, 0, "11")));
        // A missing id gives nullptr, and the asserts below stop the test before either pointer is
        // used.
        m_pcGray = m_pcRAZ->requestParamGray8Map()->value(10, nullptr);
        m_pcDIB = m_pcRAZ->requestParamDIBMap()->value(11, nullptr);
        ASSERT_NE(nullptr, m_pcGray);
        ASSERT_NE(nullptr, m_pcDIB);
    }

    // Both values hold the same 8-bit data: gray as packed bytes, colour as
    // three equal bytes a pixel in padded rows.
    void expectIndexes(int nWidth, int nHeight, const QVector<uchar>& vecIndex)
    {
        ASSERT_EQ(nWidth, m_pcGray->getWidth());
        ASSERT_EQ(nHeight, m_pcGray->getHeight());
        ASSERT_EQ(nWidth, m_pcDIB->getWidth());
        ASSERT_EQ(nHeight, m_pcDIB->getHeight());
        // vecIndex is packed top row first, with no padding.
        for (int y = 0; y < nHeight; ++y)
        {
            for (int x = 0; x < nWidth; ++x)
            {
                const uchar uch = vecIndex[y * nWidth + x];
                // Gray data is checked at index y * nWidth + x with no row padding. The colour
                // data is read at a stride of dibRow(nWidth) with 3 bytes per pixel, and all three
                // bytes must equal the palette index.
                EXPECT_EQ(uch, m_pcGray->getGray8()[y * nWidth + x]) << x << "," << y;
                const uchar* p = m_pcDIB->getDIB() + y * dibRow(nWidth) + 3 * x;
                EXPECT_EQ(uch, p[0]);
                EXPECT_EQ(uch, p[1]);
                EXPECT_EQ(uch, p[2]);
            }
        }
    }

    QTemporaryDir m_cDir;
    StorePtr m_pcRAZ = newStore();
    ParamGray8* m_pcGray = nullptr;
    ParamDIB* m_pcDIB = nullptr;
};

TEST_F(LoadingTest, GrayWeightsOf24BitPixels)
{
    struct Case
    {
        QRgb m_rgb;
        int m_nGray;
    };
    // Each case fills one column of the picture. The expected gray values are the only statement
    // of the weighting: 76, 149 and 29 for pure red, green and blue, and 1 and 3 for the
    // near-black grays. A change in rounding therefore shows up here.
    const Case acCases[] = {
        {qRgb(255, 0, 0), 76}, {qRgb(0, 255, 0), 149}, {qRgb(0, 0, 255), 29}, {qRgb(255, 255, 255), 255},
        {qRgb(2, 2, 2), 1},    {qRgb(3, 3, 3), 3},     {qRgb(0, 0, 0), 0},     {qRgb(10, 200, 30), 123},
    };
    const int nWidth = static_cast<int>(sizeof(acCases) / sizeof(acCases[0]));
    // Two rows make the second row's offset depend on both the gray width and the colour row
    // stride.
    QImage cImage(nWidth, 2, QImage::Format_RGB888);
    for (int x = 0; x < nWidth; ++x)
        for (int y = 0; y < 2; ++y)
            cImage.setPixel(x, y, acCases[x].m_rgb);
    ASSERT_TRUE(cImage.save(path("c.bmp"), "BMP"));
    ASSERT_EQ(24, bmpBitCount(path("c.bmp")));

    loadBoth(path("c.bmp"));
    ASSERT_EQ(QSize(nWidth, 2), QSize(m_pcGray->getWidth(), m_pcGray->getHeight()));
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < nWidth; ++x)
        {
            SCOPED_TRACE(x);
            EXPECT_EQ(acCases[x].m_nGray, m_pcGray->getGray8()[y * nWidth + x]);
            const uchar* p = m_pcDIB->getDIB() + y * dibRow(nWidth) + 3 * x;
            // Colour bytes are stored blue, green, red.
            EXPECT_EQ(qBlue(acCases[x].m_rgb), p[0]);
            EXPECT_EQ(qGreen(acCases[x].m_rgb), p[1]);
            EXPECT_EQ(qRed(acCases[x].m_rgb), p[2]);
        }
    }
    // OutputName and Describe come from loadCfg's defaults, "out" and "desc".
    EXPECT_EQ(QString("out"), m_pcGray->getName());
    EXPECT_EQ(QString("desc"), m_pcDIB->getDescribe());
}

TEST_F(LoadingTest, IndexedBmpFromQImageGivesIndexesNotPaletteColours)
{
    const int nWidth = 5;
    const int nHeight = 3;
    QVector<uchar> vecIndex;
    // Indexes are x * 60 + y * 3 + 1. The largest, at (4, 2), is 247, so every index fits in a
    // byte.
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            vecIndex.append(static_cast<uchar>(x * 60 + y * 3 + 1));
    // Inverted gray palette, then a colourful one.
    QVector<QRgb> vecInverted(256);
    QVector<QRgb> vecColour(256);
    for (int i = 0; i < 256; ++i)
    {
        // With the inverted palette, a loader that used palette colours would give 255 - i. With
        // the colourful one, it would give three different channels. Either way the index checks
        // below would fail.
        vecInverted[i] = qRgb(255 - i, 255 - i, 255 - i);
        vecColour[i] = qRgb(i, 255 - i, (i * 7) & 255);
    }
    for (const QVector<QRgb>& vecTable : {vecInverted, vecColour})
    {
        QImage cImage(nWidth, nHeight, QImage::Format_Indexed8);
        cImage.setColorTable(vecTable);
        for (int y = 0; y < nHeight; ++y)
            memcpy(cImage.scanLine(y), vecIndex.constData() + y * nWidth, nWidth);
        ASSERT_TRUE(cImage.save(path("i.bmp"), "BMP"));
        ASSERT_EQ(8, bmpBitCount(path("i.bmp")));
        loadBoth(path("i.bmp"));
        expectIndexes(nWidth, nHeight, vecIndex);
    }
}

TEST_F(LoadingTest, IndexedBmpWrittenByHandGivesIndexes)
{
    // Index 0 white: the picture shows white where the value is 0.
    QVector<QRgb> vecPalette(256);
    for (int i = 0; i < 256; ++i)
        vecPalette[i] = qRgb(255 - i, (i * 3) & 255, 128);
    const int nWidth = 7;
    const int nHeight = 4;
    QVector<uchar> vecIndex;
    for (int i = 0; i < nWidth * nHeight; ++i)
        vecIndex.append(static_cast<uchar>((i * 37) & 255));
    vecIndex[0] = 0;
    writeIndexedBmp(path("h.bmp"), nWidth, nHeight, vecPalette, vecIndex);
    // Qt reads the file as showing qRgb(255, 0, 128) at the top-left corner. This proves the
    // hand-written palette and bottom-up row order are valid, so the 0 expected from the loader
    // can only come from the index.
    ASSERT_EQ(qRgb(255, 0, 128), QImage(path("h.bmp")).pixel(0, 0));
    loadBoth(path("h.bmp"));
    expectIndexes(nWidth, nHeight, vecIndex);
}

TEST_F(LoadingTest, OneBitAnd32BitFilesGoThrough24Bit)
{
    // A 1-bit file does not keep its indexes: white index 0 must load as gray 255 and red index 1
    // as 76, just as a 24-bit file would.
    QImage cMono(3, 1, QImage::Format_Mono);
    cMono.setColorTable({qRgb(255, 255, 255), qRgb(255, 0, 0)});
    cMono.setPixel(0, 0, 0);
    cMono.setPixel(1, 0, 1);
    cMono.setPixel(2, 0, 1);
    ASSERT_TRUE(cMono.save(path("m.bmp"), "BMP"));
    ASSERT_EQ(1, bmpBitCount(path("m.bmp")));
    loadBoth(path("m.bmp"));
    EXPECT_EQ(255, m_pcGray->getGray8()[0]);
    EXPECT_EQ(76, m_pcGray->getGray8()[1]);
    // Byte 5 is pixel 1's red (3 * 1 + 2), and byte 3 is its blue.
    EXPECT_EQ(255, m_pcDIB->getDIB()[5]);
    EXPECT_EQ(0, m_pcDIB->getDIB()[3]);

    QImage cArgb(2, 1, QImage::Format_ARGB32);
    cArgb.setPixel(0, 0, qRgba(0, 255, 0, 255));
    cArgb.setPixel(1, 0, qRgba(0, 0, 255, 255));
    ASSERT_TRUE(cArgb.save(path("a.png"), "PNG"));
    loadBoth(path("a.png"));
    // A 32-bit PNG loses its alpha channel. Green gives 149, blue gives 29, and pixel 0 in the
    // colour data is blue 0, green 255.
    EXPECT_EQ(149, m_pcGray->getGray8()[0]);
    EXPECT_EQ(29, m_pcGray->getGray8()[1]);
    EXPECT_EQ(0, m_pcDIB->getDIB()[0]);
    EXPECT_EQ(255, m_pcDIB->getDIB()[1]);
}

TEST_F(LoadingTest, ColourRowsArePaddedToFourBytes)
{
    QImage cImage(5, 2, QImage::Format_RGB888);
    cImage.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(cImage.save(path("w5.png"), "PNG"));
    EXPECT_EQ(QString(), runLoading(m_pcRAZ.get(), loadCfg(path("w5.png"), 0, "3")));
    ParamDIB* pcDIB = m_pcRAZ->requestParamDIBMap()->value(3, nullptr);
    ASSERT_NE(nullptr, pcDIB);
    // Width 5 needs 15 bytes, which are padded to 16, so the second row starts at byte 16.
    ASSERT_EQ(16, dibRow(pcDIB->getWidth()));
    // Second row starts at byte 16: blue, green, red.
    EXPECT_EQ(3, pcDIB->getDIB()[16]);
    EXPECT_EQ(2, pcDIB->getDIB()[17]);
    EXPECT_EQ(1, pcDIB->getDIB()[18]);
    // Byte 16 + 12 is the blue byte of the second row's fifth pixel, at x = 4.
    EXPECT_EQ(3, pcDIB->getDIB()[16 + 12]);
}

TEST_F(LoadingTest, UnusableFilesLeaveTheStoreAsItWas)
{
    QImage cGood(4, 4, QImage::Format_RGB888);
    cGood.fill(qRgb(9, 90, 200));
    ASSERT_TRUE(cGood.save(path("good.bmp"), "BMP"));
    // Ids 10 and 11 are filled first, so the test can see whether a failed load replaces an
    // existing value.
    loadBoth(path("good.bmp"));

    QFile cBroken(path("broken.bmp"));
    ASSERT_TRUE(cBroken.open(QIODevice::WriteOnly));
    // Only the first 34 bytes of this literal are written. The file starts with "BM" but is not a
    // usable bitmap.
    cBroken.write(QByteArray("BM\x10\x00\x00\x00garbage that is not a bitmap", 34));
    cBroken.close();
    QFile cCut(path("cut.png"));
    ASSERT_TRUE(cCut.open(QIODevice::WriteOnly));
    QFile cPng(path("p.png"));
    ASSERT_TRUE(cGood.save(cPng.fileName(), "PNG"));
    ASSERT_TRUE(cPng.open(QIODevice::ReadOnly));
    // Only the first 20 bytes of a valid PNG are copied, which gives a truncated file.
    cCut.write(cPng.read(20));
    cCut.close();
    QFile cEmpty(path("empty.jpg"));
    ASSERT_TRUE(cEmpty.open(QIODevice::WriteOnly));
    cEmpty.close();
    // A directory named like a bitmap file.
    ASSERT_TRUE(QDir().mkdir(path("folder.bmp")));

    const QByteArray baBefore = storeSnapshot(m_pcRAZ.get());
    // The inputs are a missing file, a broken BMP, a cut PNG, an empty file, a directory and an
    // empty path.
    for (const QString& strPath : {path("missing.bmp"), path("broken.bmp"), path("cut.png"), path("empty.jpg"),
                                   path("folder.bmp"), QString()})
    {
        SCOPED_TRACE(strPath.toStdString());
        for (int nBeGray : {0, 1})
        {
            // Each input is loaded into the id that already holds a value of that kind and into
            // the unused id 30, under the new name "new". The snapshot below requires both to
            // leave the store unchanged.
            EXPECT_EQ(QString(), runLoading(m_pcRAZ.get(), loadCfg(strPath, nBeGray, nBeGray ? "10" : "11", "new")));
            EXPECT_EQ(QString(), runLoading(m_pcRAZ.get(), loadCfg(strPath, nBeGray, "30", "new")));
        }
    }
    EXPECT_EQ(baBefore, storeSnapshot(m_pcRAZ.get()));
}

TEST_F(LoadingTest, PicturesAboveTheSizeLimitAreNotRead)
{
    // A small file can claim a picture of any size; above 8192 x 8192 pixels
    // the step reads nothing and the store keeps what it had.
    QImage cGood(4, 4, QImage::Format_RGB888);
    cGood.fill(qRgb(9, 90, 200));
    ASSERT_TRUE(cGood.save(path("good.bmp"), "BMP"));
    loadBoth(path("good.bmp"));

    // At 8200 x 8200 the picture is just over the bound. The GIF test below loads an 8192-wide
    // screen, so 8192 itself is accepted.
    QImage cHuge(8200, 8200, QImage::Format_Grayscale8);
    ASSERT_FALSE(cHuge.isNull());
    cHuge.fill(7);
    ASSERT_TRUE(cHuge.save(path("huge.png"), "PNG"));
    // Releases the roughly 67 MB pixel buffer before loading.
    cHuge = QImage();
    // Uniform gray compresses well, so the file stays under 1 MiB while claiming about 67 million
    // pixels.
    ASSERT_LT(QFileInfo(path("huge.png")).size(), 1024 * 1024);

    // The decoder makes a GIF's whole logical screen, whatever its frames.
    QFile cGif(path("screen.gif"));
    ASSERT_TRUE(cGif.open(QIODevice::WriteOnly));
    // A height of 65281 is far beyond the bound even though the file holds a single pixel.
    ASSERT_EQ(43, cGif.write(gifOnScreen(4097, 65281)));
    cGif.close();

    const QByteArray baBefore = storeSnapshot(m_pcRAZ.get());
    for (const char* pchFile : {"huge.png", "screen.gif"})
    {
        SCOPED_TRACE(pchFile);
        QElapsedTimer cTimer;
        cTimer.start();
        EXPECT_EQ(QString(), runLoading(m_pcRAZ.get(), loadCfg(path(pchFile), 1, "10")));
        EXPECT_EQ(QString(), runLoading(m_pcRAZ.get(), loadCfg(path(pchFile), 0, "11")));
        // The 500 ms limit checks that the oversized picture is turned down without decoding its
        // pixels.
        EXPECT_LT(cTimer.elapsed(), 500);
        EXPECT_EQ(baBefore, storeSnapshot(m_pcRAZ.get()));
    }
}

TEST_F(LoadingTest, GifGivesItsLogicalScreen)
{
    QFile cGif(path("screen.gif"));
    ASSERT_TRUE(cGif.open(QIODevice::WriteOnly));
    ASSERT_EQ(43, cGif.write(gifOnScreen(8192, 3)));
    cGif.close();
    loadBoth(path("screen.gif"));
    // Both values take the 8192 x 3 logical screen size, not the 1 x 1 frame.
    EXPECT_EQ(QSize(8192, 3), QSize(m_pcGray->getWidth(), m_pcGray->getHeight()));
    EXPECT_EQ(QSize(8192, 3), QSize(m_pcDIB->getWidth(), m_pcDIB->getHeight()));
}

TEST_F(LoadingTest, NegativeOrMissingIdsNeverGrowTheStore)
{
    QImage cImage(3, 3, QImage::Format_RGB888);
    cImage.fill(qRgb(5, 6, 7));
    ASSERT_TRUE(cImage.save(path("g.png"), "PNG"));
    // These are negative, missing, non-numeric and empty ids. The null QString leaves out the
    // PicID tag entirely, while "" writes an empty one.
    const QString astrIDs[] = {"-1", QString(), "abc", "", "-30"};
    const int nCount = storeCount(m_pcRAZ.get());
    // i % 2 alternates gray and colour, and i % 5 picks the id. Because 2 and 5 are coprime, each
    // of the 10 pairs comes up ten times.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(QString(), runLoading(m_pcRAZ.get(), loadCfg(path("g.png"), i % 2, astrIDs[i % 5])));
    EXPECT_EQ(nCount, storeCount(m_pcRAZ.get()));
}

TEST_F(LoadingTest, ValueKeepsItsIdAndFollowsTheFile)
{
    QImage cFirst(5, 3, QImage::Format_RGB888);
    cFirst.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(cFirst.save(path("f.bmp"), "BMP"));
    EXPECT_EQ(QString(), runLoading(m_pcRAZ.get(), loadCfg(path("f.bmp"), 1, "12", "first", "one")));
    ParamGray8* pcGray = m_pcRAZ->requestParamGray8Map()->value(12, nullptr);
    ASSERT_NE(nullptr, pcGray);
    EXPECT_EQ(12, pcGray->getID());
    // Index 14 is the last pixel, at (4, 2), of the red 5 x 3 picture, so it must be 76.
    EXPECT_EQ(76, pcGray->getGray8()[14]);

    QImage cSecond(2, 2, QImage::Format_RGB888);
    cSecond.fill(qRgb(0, 0, 255));
    // The same path is overwritten with a smaller blue picture.
    ASSERT_TRUE(cSecond.save(path("f.bmp"), "BMP"));
    EXPECT_EQ(QString(), runLoading(m_pcRAZ.get(), loadCfg(path("f.bmp"), 1, "12", "second", "two")));
    EXPECT_EQ(1, m_pcRAZ->requestParamGray8Map()->size());
    // Reloading into id 12 keeps the same object and replaces its size, pixels, name and
    // description.
    EXPECT_EQ(pcGray, m_pcRAZ->requestParamGray8Map()->value(12, nullptr));
    EXPECT_EQ(QSize(2, 2), QSize(pcGray->getWidth(), pcGray->getHeight()));
    // Index 3 is the last pixel of the 2 x 2 blue picture, so it must be 29.
    EXPECT_EQ(29, pcGray->getGray8()[3]);
    EXPECT_EQ(QString("second"), pcGray->getName());
    EXPECT_EQ(QString("two"), pcGray->getDescribe());
}

TEST_F(LoadingTest, OnlyBeGrayOneMeansGray)
{
    QImage cImage(2, 2, QImage::Format_RGB888);
    cImage.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(cImage.save(path("b.png"), "PNG"));
    const QString strPath = path("b.png");
    // Four BeGray variants are tried: missing, "2", "0" and "yes". This config has no PicType tag,
    // and all four loads go to id 4.
    for (const QString& strBeGray : {QString(), QString("2"), QString("0"), QString("yes")})
    {
        QString strConfig = "<FilePath>" + strPath + "</FilePath><OutputName>o</OutputName><Describe></Describe>";
        if (!strBeGray.isNull())
            strConfig += "<BeGray>" + strBeGray + "</BeGray>";
        strConfig += "<PicID>4</PicID>";
        runLoading(m_pcRAZ.get(), strConfig);
    }
    EXPECT_TRUE(m_pcRAZ->requestParamGray8Map()->isEmpty());
    // All four loads land in one colour value, whose first byte is blue 3.
    ASSERT_EQ(1, m_pcRAZ->requestParamDIBMap()->size());
    EXPECT_EQ(3, m_pcRAZ->requestParamDIBMap()->value(4)->getDIB()[0]);
}

TEST_F(LoadingTest, NullStoreAndNullConfigAreHarmless)
{
    QByteArray baConfig = loadCfg(path("x.bmp"), 1, "1").toUtf8();
    // A null store and a null config must each return an empty C string and add nothing.
    EXPECT_STREQ("", Loading::execute(baConfig.data(), nullptr));
    EXPECT_STREQ("", Loading::execute(nullptr, m_pcRAZ.get()));
    EXPECT_EQ(0, storeCount(m_pcRAZ.get()));
}

TEST(LoadingStep, IdentityOfTheStep)
{
    // The id, name and class strings are compared exactly.
    EXPECT_STREQ("Nivo_Loading", Loading::getID());
    EXPECT_EQ(QString::fromUtf8("加载图像"), Loading::getName());
    EXPECT_EQ(QString::fromUtf8("系统"), Loading::getClass());
}

TEST(LoadingStep, DialogIsNeverOpenedOffTheGuiThread)
{
    StorePtr pcRAZ = newStore();
    // The result starts as "unset", so the test fails if the thread leaves it untouched.
    QByteArray baResult("unset");
    std::thread cT([&]() {
        QByteArray baConfig("<FilePath>x</FilePath>");
        // The call runs on a plain std::thread, not the GUI thread, and must return an empty
        // result.
        baResult = Loading::showConfigWindow(baConfig.data(), pcRAZ.get(), true);
    });
    // The thread is joined before baResult is read.
    cT.join();
    EXPECT_EQ(QByteArray(), baResult);
}

TEST(LoadingStep, ConfigTextBufferGrowsForLongTexts)
{
    // 3000 ASCII bytes plus one multi-byte UTF-8 character. The returned text must hold every
    // byte.
    QString strLong = QString(3000, QChar('y')) + QString::fromUtf8("尾");
    EXPECT_EQ(strLong.toUtf8(), QByteArray(Loading::transConfigStr(strLong)));
    QString strShort("s");
    // A short text after the long one checks that the returned text ends at the new length.
    EXPECT_STREQ("s", Loading::transConfigStr(strShort));
}

} // namespace
