#ifndef CAMERATESTUTIL_H
#define CAMERATESTUTIL_H

#include "corvex.h"
#include "corvex_test.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// Each test starts with a reset simulated camera and frames from a folder of
// generated pictures (or the test pattern until useFrames is called).
class CameraFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qunsetenv("CORVEX_FRAME_DIR");
        qunsetenv("CORVEX_BYTES_PER_PIXEL");
        corvex_test_reset();
        ASSERT_TRUE(m_cDir.isValid());
    }

    // One picture of nWidth x nHeight for every frame; nBytesPerPixel 1 or 3.
    void useFrames(int nWidth, int nHeight, int nBytesPerPixel, const std::function<QRgb(int, int)>& fnPixel)
    {
        QImage cImage(nWidth, nHeight, QImage::Format_RGB32);
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                cImage.setPixel(x, y, fnPixel(x, y));
        ASSERT_TRUE(cImage.save(m_cDir.filePath(QStringLiteral("frame.png"))));
        qputenv("CORVEX_FRAME_DIR", QFile::encodeName(m_cDir.path()));
        qputenv("CORVEX_BYTES_PER_PIXEL", QByteArray::number(nBytesPerPixel));
    }

    QTemporaryDir m_cDir;
};

// Frame bytes b0, b1, b2 (blue, green, red) as a file colour.
inline QRgb frameColour(int b0, int b1, int b2)
{
    return qRgb(b2, b1, b0);
}

#endif
