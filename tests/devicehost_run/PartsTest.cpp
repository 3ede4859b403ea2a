// Parts of the programs on their own: the picture of a camera frame, the
// address the wait window takes, the folder kept in "Running.txt" and the
// camera config file.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QVector>

#include "LumoraCaller.h"
#include "ProjectCommand.h"
#include "frmwait.h"
#include "mainwindow.h"

TEST(FramePicture, LayoutsGiveGrayOrTrueColour)
{
    // Pixel x of row y: blue x, green y, red 200 (in the camera's order).
    const int nWidth = 5;
    const int nHeight = 3;
    const struct
    {
        int nBytesPerLine;
        bool bRGBOrder;
        bool bColour;
    } astCases[] = {{15, false, true}, {16, false, true}, {15, true, true},
                    {5, false, false}, {6, false, false}, {8, false, false}};
    for (const auto& stCase : astCases)
    {
        // Padding bytes stay 99; the expected pixels never contain them, so they must be skipped.
        QVector<unsigned char> vecFrame(stCase.nBytesPerLine * nHeight, 99);
        for (int y = 0; y < nHeight; ++y)
        {
            for (int x = 0; x < nWidth; ++x)
            {
                unsigned char* puch = vecFrame.data() + y * stCase.nBytesPerLine;
                if (stCase.bColour)
                {
                    puch[3 * x] = static_cast<unsigned char>(x);
                    puch[3 * x + 1] = static_cast<unsigned char>(y);
                    puch[3 * x + 2] = 200;
                }
                else
                {
                    // Gray value 10x + y, for example 42 at x 4, y 2; every value is distinct
                    // across the 5 × 3 frame.
                    puch[x] = static_cast<unsigned char>(10 * x + y);
                }
            }
        }
        const QImage cImage =
            LumoraCaller::frameToImage(vecFrame.constData(), nWidth, stCase.nBytesPerLine, nHeight, stCase.bRGBOrder);
        ASSERT_EQ(QSize(nWidth, nHeight), cImage.size()) << stCase.nBytesPerLine;
        for (int y = 0; y < nHeight; ++y)
        {
            for (int x = 0; x < nWidth; ++x)
            {
                QRgb nExpected = qRgb(10 * x + y, 10 * x + y, 10 * x + y);
                if (stCase.bColour)
                    nExpected = stCase.bRGBOrder ? qRgb(x, y, 200) : qRgb(200, y, x);
                EXPECT_EQ(nExpected, cImage.pixel(x, y)) << stCase.nBytesPerLine << " " << x << "," << y;
            }
        }
    }
}

TEST(FramePicture, OtherLayoutsAreRefused)
{
    QVector<unsigned char> vecFrame(20 * 4, 0);
    // Refused layouts all give a null image: 20 bytes per line for 10 pixels, fewer bytes than
    // pixels (9), zero width, and null data.
    EXPECT_TRUE(LumoraCaller::frameToImage(vecFrame.constData(), 10, 20, 4, false).isNull());
    EXPECT_TRUE(LumoraCaller::frameToImage(vecFrame.constData(), 10, 9, 4, false).isNull());
    EXPECT_TRUE(LumoraCaller::frameToImage(vecFrame.constData(), 0, 20, 4, false).isNull());
    EXPECT_TRUE(LumoraCaller::frameToImage(nullptr, 10, 10, 4, false).isNull());
}

TEST(WaitWindow, TakesTheLastIPv4Address)
{
    const QHostAddress cLoop(QStringLiteral("127.0.0.1"));
    const QHostAddress cSix(QStringLiteral("fe80::1"));
    const QHostAddress cLan(QStringLiteral("192.0.2.7"));
    const QHostAddress cOther(QStringLiteral("198.51.100.3"));
    const struct
    {
        QList<QHostAddress> lstAddress;
        const char* pchCurrent;
        const char* pchIP;
    } astCases[] = {
        {{cLoop}, "", ""},
        {{cLoop, cSix}, "", ""},
        {{cLoop, cLan, cSix}, "", "192.0.2.7"},
        {{cLan, cOther, cSix}, "", "198.51.100.3"},
        {{cSix}, "192.0.2.7", "192.0.2.7"},
        {{}, "", ""},
    };
    for (const auto& stCase : astCases)
        EXPECT_EQ(QString::fromLatin1(stCase.pchIP), frmWait::pickIP(stCase.lstAddress, QLatin1String(stCase.pchCurrent)));
}

TEST(RunningFile, HoldsTheFolderOfTheProject)
{
    EXPECT_EQ(QStringLiteral("line1"), ProjectCommand::folderPart(QStringLiteral("line1/prog.lumo")));
    EXPECT_EQ(QStringLiteral("a/b"), ProjectCommand::folderPart(QStringLiteral("a/b/c.lumo")));
    // A bare file name gives ".", but a file directly under the root gives an empty string rather
    // than "/".
    EXPECT_EQ(QStringLiteral("."), ProjectCommand::folderPart(QStringLiteral("prog.lumo")));
    EXPECT_EQ(QStringLiteral(""), ProjectCommand::folderPart(QStringLiteral("/prog.lumo")));
}

TEST(ConfigFile, StoredStringReplacesTheFileAndReadsBack)
{
    QTemporaryDir cDir;
    const QString strPath = cDir.path() + QStringLiteral("/opt.xml");
    QString strConfig = QStringLiteral("unchanged");
    // A missing file reads as false and leaves the string as it was.
    EXPECT_FALSE(MainWindow::readConfigFile(strPath, strConfig));
    EXPECT_EQ(QStringLiteral("unchanged"), strConfig);

    QFile cFile(strPath);
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
    // The old content is longer than the new string, so reading back exactly strNew shows that no
    // tail of the old text remains. The Chinese text also checks that non-ASCII characters come
    // back unchanged.
    cFile.write("a much longer text than the new one\nsecond line\n");
    cFile.close();
    const QString strNew = QStringLiteral("<PixFmt>1</PixFmt><ROI>64,48</ROI><Describe>相机</Describe>");
    ASSERT_TRUE(MainWindow::writeConfigFile(strPath, strNew));
    ASSERT_TRUE(MainWindow::readConfigFile(strPath, strConfig));
    EXPECT_EQ(strNew, strConfig);
    // Writing does not create missing folders.
    EXPECT_FALSE(MainWindow::writeConfigFile(cDir.path() + QStringLiteral("/no/such/opt.xml"), strNew));
}
