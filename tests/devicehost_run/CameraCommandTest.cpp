// The camera commands and the camera snapshot against a running program and
// the stand-in camera, and the camera config string of "opt.xml".

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "HostRunUtil.h"

namespace
{

// Wrapping the literal makes EXPECT_EQ compare byte contents with a QByteArray instead of
// comparing pointers.
QByteArray u8(const char* pchText)
{
    return QByteArray(pchText);
}

// Each test calls startProgram with its own address index, 20 to 24, so tests running side by side
// do not collide on port 9090. TearDown expects exit code 0; -1 from a timeout or a crash fails
// the test.
class CameraCommands : public ::testing::Test
{
protected:
    void startProgram(int nAddress)
    {
        ASSERT_TRUE(m_pcProgram->isValid());
        const QString strIP = testAddress(nAddress);
        // The address is the program's only argument; on failure the program's error output is
        // shown.
        ASSERT_TRUE(m_pcProgram->start({strIP})) << m_pcProgram->err().constData();
        ASSERT_TRUE(m_cClient.connectTo(strIP));
    }
    void TearDown() override
    {
        // The client is closed before the program is asked to end.
        m_cClient.close();
        EXPECT_EQ(0, m_pcProgram->stop()) << m_pcProgram->err().constData();
    }
    Reply call(const QByteArray& baName, const QByteArray& baPayload = QByteArray())
    {
        return m_cClient.call(baName, baPayload);
    }

    // HostProgram(false) copies the "DeviceHost" program, not the Auto one. The unique_ptr lets
    // ConfigStringComesFromOptXml replace the program for each case.
    std::unique_ptr<HostProgram> m_pcProgram{new HostProgram(false)};
    HostClient m_cClient;
};

// Frames of the stand-in camera from one picture: red, green and blue bands.
bool writeBands(const QString& strDir)
{
    // Bands are x 0 to 19 red, 20 to 39 green and 40 to 63 blue. SnapshotsShowTrueColours samples
    // x 5, 30 and 60, one point in each band.
    QImage cImage(64, 48, QImage::Format_RGB888);
    for (int y = 0; y < 48; ++y)
    {
        for (int x = 0; x < 64; ++x)
            cImage.setPixelColor(x, y, x < 20 ? QColor(255, 0, 0) : (x < 40 ? QColor(0, 255, 0) : QColor(0, 0, 255)));
    }
    // The file is written into the folder that the test passes as CORVEX_FRAME_DIR.
    return cImage.save(strDir + QStringLiteral("/bands.png"));
}

} // namespace

TEST_F(CameraCommands, ControlAndFramesOfTheMainCamera)
{
    startProgram(20);
    // Without a config string the camera reports neither started nor connected, and connecting is
    // refused with a message in the payload.
    EXPECT_EQ(u8("N"), call("IsMainCCDStarted").m_baPayload);
    EXPECT_EQ(u8("N"), call("IsMainCCDConnected").m_baPayload);
    const Reply cNoConfig = call("connectMainCCD");
    EXPECT_EQ(u8("connectMainCCD"), cNoConfig.m_baName);
    EXPECT_EQ(u8("No config string is set."), cNoConfig.m_baPayload);

    // One case per pixel format. PixFmt 0 gives 64 bytes per line, one byte per pixel; PixFmt 1
    // gives 192, three bytes per pixel.
    const struct
    {
        const char* pchConfig;
        int nBytesPerLine;
    } astCases[] = {{"<PixFmt>0</PixFmt><ROI>64,48</ROI>", 64}, {"<PixFmt>1</PixFmt><ROI>64,48</ROI>", 192}};
    for (const auto& stCase : astCases)
    {
        const Reply cApply = call("applyMainCCDSetting", stCase.pchConfig);
        EXPECT_EQ(u8("applyMainCCDSetting"), cApply.m_baName);
        EXPECT_TRUE(cApply.m_baPayload.isEmpty());
        EXPECT_EQ(u8(stCase.pchConfig), call("getMainCCDSetting").m_baPayload);

        // connectMainCCD is sent twice: a second connect on a connected camera must also answer
        // with an empty payload.
        for (const char* pchName : {"connectMainCCD", "connectMainCCD", "startMainCCD"})
        {
            const Reply cReply = call(pchName);
            EXPECT_EQ(u8(pchName), cReply.m_baName);
            EXPECT_EQ(u8(""), cReply.m_baPayload) << pchName;
        }
        EXPECT_EQ(u8("Y"), call("IsMainCCDConnected").m_baPayload);
        EXPECT_EQ(u8("Y"), call("IsMainCCDStarted").m_baPayload);
        EXPECT_EQ(u8("0"), call("getMainCCDFPS").m_baPayload);
        EXPECT_EQ(u8("clickMainCCD"), call("clickMainCCD").m_baName);

        const Reply cImage = call("GetImageMain", "2000");
        // The reply name carries width, bytes per line and height. Example: colour gives
        // "ImageM;64,192,48" and a payload of 192 × 48 = 9216 bytes.
        ASSERT_EQ("ImageM;64," + QByteArray::number(stCase.nBytesPerLine) + ",48", cImage.m_baName);
        ASSERT_EQ(stCase.nBytesPerLine * 48, cImage.m_baPayload.size());
        // The test pattern: every row alike past the frame number; in colour
        // the blue byte rises by one from pixel to pixel.
        const int nBPP = stCase.nBytesPerLine / 64;
        const unsigned char* puch = reinterpret_cast<const unsigned char*>(cImage.m_baPayload.constData());
        for (int x = 8; x < 64; ++x)
        {
            if (nBPP == 3)
            {
                // Masking with 255 lets the byte wrap from 255 to 0 and still count as a rise by
                // one.
                EXPECT_EQ((puch[(x - 1) * nBPP] + 1) & 255, puch[x * nBPP]) << x;
            }
            // Compares each checked pixel's first byte in row 0 with the same byte in row 47, the
            // last row.
            EXPECT_EQ(puch[x * nBPP], puch[47 * stCase.nBytesPerLine + x * nBPP]) << x;
        }

        EXPECT_EQ(u8("stopMainCCD"), call("stopMainCCD").m_baName);
        EXPECT_EQ(u8("N"), call("IsMainCCDStarted").m_baPayload);
        // Once the camera is stopped, the request returns the zero-size name with no payload.
        const Reply cNone = call("GetImageMain", "100");
        EXPECT_EQ(u8("ImageM;0,0,0"), cNone.m_baName);
        EXPECT_TRUE(cNone.m_baPayload.isEmpty());
        EXPECT_EQ(u8("disconnectMainCCD"), call("disconnectMainCCD").m_baName);
        EXPECT_EQ(u8("N"), call("IsMainCCDConnected").m_baPayload);
    }
}

TEST_F(CameraCommands, SnapshotsShowTrueColours)
{
    QTemporaryDir cFrames;
    ASSERT_TRUE(writeBands(cFrames.path()));
    // Must precede startProgram, because HostProgram applies its environment in start().
    m_pcProgram->setEnv(QStringLiteral("CORVEX_FRAME_DIR"), cFrames.path());
    startProgram(21);

    // The snapshot connects and starts the camera by itself.
    ASSERT_EQ(u8("applyMainCCDSetting"), call("applyMainCCDSetting", "<PixFmt>1</PixFmt><ROI>64,48</ROI>").m_baName);
    // The payload is "path|number"; the path is relative to the program's FileData folder, where
    // the test then reads the picture.
    Reply cReply = call("SnapImageMain", "shots/colour.png|3000");
    EXPECT_EQ(u8("SnapImageMain"), cReply.m_baName);
    EXPECT_EQ(u8(""), cReply.m_baPayload);
    const QImage cColour(m_pcProgram->fileData() + QStringLiteral("shots/colour.png"));
    ASSERT_EQ(QSize(64, 48), cColour.size());
    EXPECT_EQ(qRgb(255, 0, 0), cColour.pixel(5, 20));
    EXPECT_EQ(qRgb(0, 255, 0), cColour.pixel(30, 20));
    EXPECT_EQ(qRgb(0, 0, 255), cColour.pixel(60, 20));

    // A gray camera gives a gray picture.
    ASSERT_EQ(u8("disconnectMainCCD"), call("disconnectMainCCD").m_baName);
    ASSERT_EQ(u8("applyMainCCDSetting"), call("applyMainCCDSetting", "<PixFmt>0</PixFmt><ROI>64,48</ROI>").m_baName);
    cReply = call("SnapImageMain", "gray.bmp|3000");
    EXPECT_EQ(u8(""), cReply.m_baPayload);
    const QImage cGray(m_pcProgram->fileData() + QStringLiteral("gray.bmp"));
    ASSERT_EQ(QSize(64, 48), cGray.size());
    EXPECT_TRUE(cGray.allGray());
    // The camera's own gray frame of the same picture, pixel for pixel.
    const Reply cFrame = call("GetImageMain", "3000");
    // One byte per pixel: 64 bytes per line, so pixel (x, y) is at byte 64 * y + x.
    ASSERT_EQ(u8("ImageM;64,64,48"), cFrame.m_baName);
    int nDiffer = 0;
    for (int y = 0; y < 48; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            // Differences are counted rather than asserted per pixel, so a mismatch gives one
            // failure instead of up to 3072.
            if (qGray(cGray.pixel(x, y)) != static_cast<unsigned char>(cFrame.m_baPayload.at(64 * y + x)))
                ++nDiffer;
        }
    }
    EXPECT_EQ(0, nDiffer);
}

TEST_F(CameraCommands, SnapshotsThatAreRefused)
{
    startProgram(22);
    // Without a config string the camera cannot start.
    EXPECT_EQ(u8("No config string is set."), call("SnapImageMain", "a.png|100").m_baPayload);
    ASSERT_EQ(u8("applyMainCCDSetting"), call("applyMainCCDSetting", "<PixFmt>0</PixFmt><ROI>64,48</ROI>").m_baName);
    // Creates a folder outside FileData and a symbolic link "escape" inside FileData that points
    // to it. The "escape/out.png" case must then fail, and the checks after the loop confirm that
    // nothing was written outside.
    ASSERT_TRUE(QDir().mkpath(m_pcProgram->dir() + QStringLiteral("/elsewhere")));
    ASSERT_TRUE(QFile::link(m_pcProgram->dir() + QStringLiteral("/elsewhere"),
                            m_pcProgram->fileData() + QStringLiteral("escape")));
    const struct
    {
        const char* pchPayload;
        const char* pchError;
    } astCases[] = {
        {"a.png", "Bad command string."},
        {"../out.png|2000", "Save file failed."},
        {"escape/out.png|2000", "Save file failed."},
        {"b.unknownformat|2000", "Save file failed."},
    };
    for (const auto& stCase : astCases)
    {
        const Reply cReply = call("SnapImageMain", stCase.pchPayload);
        EXPECT_EQ(u8("SnapImageMain"), cReply.m_baName);
        EXPECT_EQ(u8(stCase.pchError), cReply.m_baPayload) << stCase.pchPayload;
    }
    EXPECT_FALSE(QFileInfo::exists(m_pcProgram->dir() + QStringLiteral("/out.png")));
    EXPECT_FALSE(QFileInfo::exists(m_pcProgram->dir() + QStringLiteral("/elsewhere/out.png")));
    // A path and a bar without a number wait 0 ms; a frame may or may not
    // be there, the reply says which.
    const Reply cQuick = call("SnapImageMain", "c.png|");
    // Either answer is accepted, because with no wait whether a frame exists is a matter of
    // timing.
    EXPECT_TRUE(cQuick.m_baPayload.isEmpty() || cQuick.m_baPayload == "Get image failed.")
        << cQuick.m_baPayload.constData();
}

TEST_F(CameraCommands, ConfigStringComesFromOptXml)
{
    const struct
    {
        const char* pchFile;
        const char* pchConfig;
    } astCases[] = {
        {"<PixFmt>0</PixFmt>\n<ROI>64,48</ROI>\n<Settings></Settings>\n", "<PixFmt>0</PixFmt><ROI>64,48</ROI><Settings></Settings>"},
        {"<PixFmt>1</PixFmt>\n\n<ROI>64,48</ROI>", "<PixFmt>1</PixFmt>"},
    };
    int nAddress = 23;
    for (const auto& stCase : astCases)
    {
        // The fixture never starts a program, so on the first pass isRunning() is false and the
        // stop is skipped. TearDown stops the last program.
        m_cClient.close();
        if (m_pcProgram->isRunning())
        {
            EXPECT_EQ(0, m_pcProgram->stop());
        }
        m_pcProgram.reset(new HostProgram(false));
        ASSERT_TRUE(m_pcProgram->writeFile(QStringLiteral("opt.xml"), stCase.pchFile));
        // A new address per case (23, then 24) keeps each restart off the address of the program
        // just stopped.
        startProgram(nAddress++);
        EXPECT_EQ(u8(stCase.pchConfig), call("getMainCCDSetting").m_baPayload);
    }
}
