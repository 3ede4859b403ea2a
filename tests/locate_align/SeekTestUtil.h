#ifndef LUMO_TESTS_SEEKTESTUTIL_H
#define LUMO_TESTS_SEEKTESTUTIL_H

// Shared by the recognition and positioning step tests: the three plug-ins
// copied beside the test program, template files in a temporary folder, and
// store pictures.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QVector>

#include "StepDataHub.h"
#include "StepPluginLib.h"

namespace seektest
{

using Bytes = std::vector<unsigned char>;

inline StepPluginLib& binarySeek()
{
    static StepPluginLib s_cLib(QStringLiteral(SEEK_TEST_PLUGIN_DIR "/libBinarySeek.so"));
    return s_cLib;
}
inline StepPluginLib& graySeek()
{
    static StepPluginLib s_cLib(QStringLiteral(SEEK_TEST_PLUGIN_DIR "/libGraySeek.so"));
    return s_cLib;
}
inline StepPluginLib& fineLocate()
{
    static StepPluginLib s_cLib(QStringLiteral(SEEK_TEST_PLUGIN_DIR "/libFineLocate.so"));
    return s_cLib;
}

// An 8-bit indexed file of the bytes (palette of grays, rows packed in pix).
inline bool saveIndexed8(const QString& strPath, const Bytes& pix, int w, int h)
{
    QImage img(w, h, QImage::Format_Indexed8);
    QVector<QRgb> vTable;
    for (int i = 0; i < 256; ++i)
        vTable.append(qRgb(i, i, i));
    img.setColorTable(vTable);
    for (int y = 0; y < h; ++y)
        std::memcpy(img.scanLine(y), &pix[static_cast<size_t>(y) * w], static_cast<size_t>(w));
    return img.save(strPath, "BMP");
}

// Moves the file's modification time nSeconds away from now, so a rewrite
// within the same clock tick still shows as a change.
inline bool shiftFileTime(const QString& strPath, int nSeconds)
{
    QFile f(strPath);
    return f.open(QIODevice::ReadWrite) &&
           f.setFileTime(QDateTime::currentDateTime().addSecs(nSeconds), QFileDevice::FileModificationTime);
}

// A DIB (blue, green, red, rows padded to 4 bytes) whose three bytes are the
// gray value.
inline Bytes grayToDIB(const Bytes& gray, int w, int h)
{
    const size_t nStride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
    Bytes dib(nStride * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                dib[y * nStride + 3 * x + c] = gray[static_cast<size_t>(y) * w + x];
    return dib;
}

inline void storeGray8(StepDataHub* pcRAZ, int nID, int w, int h, const Bytes& pix)
{
    ParamGray8* pc = pcRAZ->getParamGray8(nID);
    pc->resize(w, h);
    std::memcpy(pc->getGray8(), pix.data(), pix.size());
}

inline void storeDIB(StepDataHub* pcRAZ, int nID, int w, int h, const Bytes& dib)
{
    ParamDIB* pc = pcRAZ->getParamDIB(nID);
    pc->resize(w, h);
    std::memcpy(pc->getDIB(), dib.data(), dib.size());
}

// Numbers of values of each kind in the store.
struct StoreCounts
{
    int nGray8 = 0;
    int nDIB = 0;
    int nStrings = 0;
    int nDoubles = 0;
    bool operator==(const StoreCounts& o) const
    {
        return nGray8 == o.nGray8 && nDIB == o.nDIB && nStrings == o.nStrings && nDoubles == o.nDoubles;
    }
};

inline StoreCounts storeCounts(StepDataHub* pcRAZ)
{
    StoreCounts st;
    st.nGray8 = pcRAZ->requestParamGray8Map()->size();
    st.nDIB = pcRAZ->requestParamDIBMap()->size();
    st.nStrings = pcRAZ->requestParamStringsMap()->size();
    st.nDoubles = pcRAZ->requestParamDoublesMap()->size();
    return st;
}

inline QString string0(StepDataHub* pcRAZ, int nID)
{
    ParamStrings* pc = pcRAZ->requestParamStringsMap()->value(nID, nullptr);
    if (pc == nullptr || pc->getStringNum() < 1)
        return QStringLiteral("<none>");
    std::vector<char> buf(static_cast<size_t>(pc->getStringLen(0)) * 4 + 16, 0);
    pc->getString(buf.data(), static_cast<int>(buf.size()), 0);
    return QString::fromUtf8(buf.data());
}

// A fresh store (StepStoreFixture: the plug-in of stepPlugin() loaded) and a
// temporary folder per test.
class SeekFixture : public StepStoreFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        StepStoreFixture::SetUp();
    }
    QString path(const char* pchName) const
    {
        return m_cDir.filePath(QString::fromUtf8(pchName));
    }

    QTemporaryDir m_cDir;
};

} // namespace seektest

#endif
