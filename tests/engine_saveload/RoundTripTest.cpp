// Pictures saved by the saving step and read back by the loading step.

#include <cstdlib>

#include <QFileInfo>
#include <QTemporaryDir>

#include "SaveLoadUtil.h"

namespace {

QString saveCfg(const QString& strFolder, const QString& strName, int nFormat, const char* pchType, int nPicID)
{
    // Format 0, 1 and 2 produce .jpg, .png and .bmp files, matching extension() below.
    return "<BasePath>" + strFolder + "</BasePath><StringID>" + strName +
           "</StringID><IsStringID>0</IsStringID><Identity>2</Identity>" +
           QString("<Format>%1</Format><Exg>0</Exg><Wnd>4</Wnd>").arg(nFormat) + "<PicType>" + pchType +
           "</PicType>" + QString("<PicID>%1</PicID>").arg(nPicID);
}

QString loadCfg(const QString& strPath, bool bGray, int nPicID)
{
    // %1 fills both BeGray and PicType, so a gray load sets both to 1.
    return "<FilePath>" + strPath + "</FilePath><OutputName>back</OutputName><Describe>d</Describe>" +
           QString("<BeGray>%1</BeGray><PicType>%1</PicType><PicID>%2</PicID>").arg(bGray ? 1 : 0).arg(nPicID);
}

const char* extension(int nFormat)
{
    return nFormat == 0 ? ".jpg" : (nFormat == 1 ? ".png" : ".bmp");
}

class RoundTripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
    }

    // Saves picture nPicID with the format, loads the file into nBackID.
    void roundTrip(int nFormat, const char* pchType, int nPicID, bool bGray, int nBackID)
    {
        // The file name holds the source id and the format. For example, id 1 saved as BMP becomes
        // p1_2.bmp.
        const QString strName = QString("p%1_%2").arg(nPicID).arg(nFormat);
        EXPECT_EQ(QString(), runSaving(m_pcRAZ.get(), saveCfg(m_cDir.path(), strName, nFormat, pchType, nPicID)));
        const QString strFile = m_cDir.path() + "/" + strName + extension(nFormat);
        // A missing file fails the test here, before the load step runs.
        ASSERT_TRUE(QFileInfo::exists(strFile)) << strFile.toStdString();
        EXPECT_EQ(QString(), runLoading(m_pcRAZ.get(), loadCfg(strFile, bGray, nBackID)));
    }

    QTemporaryDir m_cDir;
    StorePtr m_pcRAZ = newStore();
};

TEST_F(RoundTripTest, ColourPicturesComeBackExactlyFromBmpAndPng)
{
    // Width 5 needs 15 bytes per row and is padded to 16. Width 8 fills exactly 24 bytes.
    for (int nWidth : {5, 8})
    {
        SCOPED_TRACE(nWidth);
        ParamDIB* pcSrc = putDIB(m_pcRAZ.get(), 1, nWidth, 3, [](int x, int y) {
            return qRgb((x * 53 + y * 11) & 255, (x * 7 + 200 * y) & 255, (255 - x * 31) & 255);
        });
        const QByteArray baSource = dibBytes(pcSrc);
        for (int nFormat : {1, 2})
        {
            SCOPED_TRACE(nFormat);
            // Both formats load into id 20, so the second load overwrites the first.
            roundTrip(nFormat, "RGB", 1, false, 20);
            ParamDIB* pcBack = m_pcRAZ->requestParamDIBMap()->value(20, nullptr);
            ASSERT_NE(nullptr, pcBack);
            ASSERT_EQ(nWidth, pcBack->getWidth());
            ASSERT_EQ(3, pcBack->getHeight());
            for (int y = 0; y < 3; ++y)
                EXPECT_EQ(0, memcmp(pcSrc->getDIB() + y * dibRow(nWidth), pcBack->getDIB() + y * dibRow(nWidth),
                                    static_cast<size_t>(nWidth * 3)))
                    << "row " << y;
            // The saved value itself, padding included, is untouched.
            EXPECT_EQ(baSource, dibBytes(pcSrc));
        }
    }
}

TEST_F(RoundTripTest, GrayPicturesComeBackExactlyFromBmpAndPng)
{
    // Widths with and without padding; every level occurs, 2 among them.
    for (int nWidth : {5, 8, 16})
    {
        SCOPED_TRACE(nWidth);
        // Height is 256 / nWidth + 1, so every level 0 to 255 appears. For example, width 5 gives
        // 52 rows, which is 260 pixels.
        const int nHeight = 256 / nWidth + 1;
        ParamGray8* pcSrc =
            putGray8(m_pcRAZ.get(), 1, nWidth, nHeight, [nWidth](int x, int y) { return (y * nWidth + x) & 255; });
        const QByteArray baSource = gray8Bytes(pcSrc);
        for (int nFormat : {1, 2})
        {
            SCOPED_TRACE(nFormat);
            roundTrip(nFormat, "Gray", 1, true, 21);
            ParamGray8* pcBack = m_pcRAZ->requestParamGray8Map()->value(21, nullptr);
            ASSERT_NE(nullptr, pcBack);
            EXPECT_EQ(baSource, gray8Bytes(pcBack));
            EXPECT_EQ(baSource, gray8Bytes(pcSrc));
            // Loaded as colour, each level fills all three channels.
            roundTrip(nFormat, "Gray", 1, false, 22);
            ParamDIB* pcColour = m_pcRAZ->requestParamDIBMap()->value(22, nullptr);
            ASSERT_NE(nullptr, pcColour);
            // This points to pixel (2, 1), whose level is 1 * nWidth + 2, so 7 for width 5.
            const uchar* p = pcColour->getDIB() + dibRow(nWidth) + 3 * 2;
            EXPECT_EQ(static_cast<uchar>(nWidth + 2), p[0]);
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[0], p[2]);
        }
    }
}

TEST_F(RoundTripTest, JpegComesBackClose)
{
    const int nSize = 32;
    // Channel values go up to 31 * 8 = 248, and the gray values up to (31 + 31) * 4 = 248, so none
    // wrap.
    putDIB(m_pcRAZ.get(), 1, nSize, nSize, [](int x, int y) { return qRgb(x * 8, y * 8, 128); });
    putGray8(m_pcRAZ.get(), 2, nSize, nSize, [](int x, int y) { return (x + y) * 4; });
    const QByteArray baBefore = storeSnapshot(m_pcRAZ.get());
    roundTrip(0, "RGB", 1, false, 20);
    roundTrip(0, "Gray", 2, true, 21);

    ParamDIB* pcSrc = m_pcRAZ->getParamDIB(1);
    ParamDIB* pcBack = m_pcRAZ->getParamDIB(20);
    ASSERT_EQ(nSize, pcBack->getWidth());
    // JPEG is lossy, so the test bounds the mean and the largest absolute difference instead of
    // requiring equality.
    long nSum = 0;
    int nMax = 0;
    for (int y = 0; y < nSize; ++y)
        for (int i = 0; i < nSize * 3; ++i)
        {
            const int d = std::abs(pcSrc->getDIB()[y * dibRow(nSize) + i] - pcBack->getDIB()[y * dibRow(nSize) + i]);
            nSum += d;
            nMax = qMax(nMax, d);
        }
    // The mean is taken over every colour byte: 32 * 32 pixels times 3 channels.
    EXPECT_LT(nSum / (nSize * nSize * 3), 4);
    EXPECT_LT(nMax, 40);

    ParamGray8* pcGraySrc = m_pcRAZ->getParamGray8(2);
    ParamGray8* pcGrayBack = m_pcRAZ->getParamGray8(21);
    ASSERT_EQ(nSize, pcGrayBack->getWidth());
    nSum = 0;
    nMax = 0;
    for (int i = 0; i < nSize * nSize; ++i)
    {
        const int d = std::abs(pcGraySrc->getGray8()[i] - pcGrayBack->getGray8()[i]);
        nSum += d;
        nMax = qMax(nMax, d);
    }
    EXPECT_LT(nSum / (nSize * nSize), 3);
    EXPECT_LT(nMax, 24);

    // The saved pictures are untouched.
    m_pcRAZ->removeParamDIB(20);
    m_pcRAZ->removeParamGray8(21);
    EXPECT_EQ(baBefore, storeSnapshot(m_pcRAZ.get()));
}

TEST_F(RoundTripTest, ColourFileLoadedAndSavedAsBmpKeepsItsColours)
{
    QImage cImage(6, 4, QImage::Format_RGB888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            cImage.setPixel(x, y, qRgb(x * 40, y * 60, 255 - x * y * 10));
    const QString strIn = m_cDir.filePath("in.png");
    ASSERT_TRUE(cImage.save(strIn, "PNG"));
    // The PNG is loaded as colour into id 5, then saved from id 5 as BMP.
    EXPECT_EQ(QString(), runLoading(m_pcRAZ.get(), loadCfg(strIn, false, 5)));
    EXPECT_EQ(QString(), runSaving(m_pcRAZ.get(), saveCfg(m_cDir.path(), "again", 2, "RGB", 5)));
    const QImage cBack(m_cDir.filePath("again.bmp"));
    ASSERT_EQ(cImage.size(), cBack.size());
    // Qt reads the saved BMP and must see the same colour at every pixel.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(cImage.pixel(x, y), cBack.pixel(x, y)) << x << "," << y;
}

} // namespace
