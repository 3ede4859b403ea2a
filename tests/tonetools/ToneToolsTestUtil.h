/*
 * Test helpers for a step plug-in. They load the plug-in library once per test program, build
 * config strings for it, and give each test its own StepDataHub. A test seeds Gray8 images with
 * putGray8, passes a config built by config() and params() to run, then reads the output image
 * back with gray8.
 */
#ifndef TONETOOLSTESTUTIL_H
#define TONETOOLSTESTUTIL_H

// The plug-in loaded from the folder beside the test program, a store with
// Gray8 images and the step's config strings.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include "StepDataHub.h"
#include "StepPluginLib.h"

namespace tonetest {

typedef std::vector<unsigned char> Bytes;

class Plugin : public StepPluginLib
{
public:
    static Plugin& instance()
    {
        // A function-local static is built on the first call, so the library is loaded once and
        // shared by every test.
        static Plugin s_cPlugin;
        return s_cPlugin;
    }

private:
    // The path comes from the TONETOOLS_TEST_PLUGIN macro, which must be defined at compile time.
    Plugin() : StepPluginLib(QStringLiteral(TONETOOLS_TEST_PLUGIN)) {}
};

// "<ArithmParam>" value as the dialog writes it.
inline QString params(float fCutDark, float fCutBright, int nThreshold, float fRatio, int nFill, float fGamma)
{
    // For example, params(0.5f, 1, 128, 0.25f, 3, 2.2f) gives "0.500,1.000,128,0.25,3,2.20".
    return QString::asprintf("%.3f,%.3f,%d,%.2f,%d,%.2f", fCutDark, fCutBright, nThreshold, fRatio, nFill, fGamma);
}

inline QString config(const QString& strSrcID, const QString& strType, const QString& strParam,
                      const QString& strROIs = QString(), int nMaskID = -1, int nUseCuda = 0)
{
    QString str = QStringLiteral("<SrcPicType>0</SrcPicType><SrcPicID>") + strSrcID +
                  QStringLiteral("</SrcPicID><MaskPicType>0</MaskPicType><MaskPicID>") + QString::number(nMaskID) +
                  QStringLiteral("</MaskPicID><UseCUDA>") + QString::number(nUseCuda) +
                  QStringLiteral("</UseCUDA><ArithmType>") + strType + QStringLiteral("</ArithmType><ArithmParam>") +
                  strParam + QStringLiteral("</ArithmParam>");
    // A null QString leaves out the ROIs element, but an empty non-null one writes an empty
    // "<ROIs></ROIs>".
    if (!strROIs.isNull())
        str += QStringLiteral("<ROIs>") + strROIs + QStringLiteral("</ROIs>");
    return str;
}

inline QString config(int nSrcID, int nType, const QString& strParam, const QString& strROIs = QString(),
                      int nMaskID = -1, int nUseCuda = 0)
{
    return config(QString::number(nSrcID), QString::number(nType), strParam, strROIs, nMaskID, nUseCuda);
}

// A fresh store per test.
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp stops the test before any hub is created, and the message shows
        // the loader's error.
        ASSERT_TRUE(Plugin::instance().isLoaded()) << Plugin::instance().errorString().toStdString();
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    void putGray8(int nID, int nWidth, int nHeight, const Bytes& pixels)
    {
        ParamGray8* pcGray = m_pcRAZ->getParamGray8(nID);
        pcGray->resize(nWidth, nHeight);
        // The product is taken in size_t so large sizes do not overflow int. On a mismatch the
        // ASSERT returns before memcpy, but the image has already been resized.
        ASSERT_EQ(static_cast<size_t>(nWidth) * nHeight, pixels.size());
        std::memcpy(pcGray->getGray8(), pixels.data(), pixels.size());
    }
    Bytes gray8(int nID)
    {
        // Passing nullptr as the default makes a missing ID give an empty result, the same as an
        // image with no pixel buffer.
        ParamGray8* pcGray = m_pcRAZ->requestParamGray8Map()->value(nID, nullptr);
        if (pcGray == nullptr || pcGray->getGray8() == nullptr)
            return Bytes();
        const unsigned char* p = pcGray->getGray8();
        return Bytes(p, p + static_cast<size_t>(pcGray->getWidth()) * pcGray->getHeight());
    }
    QString run(const QString& strConfig)
    {
        return Plugin::instance().execute(strConfig, m_pcRAZ);
    }

    StepDataHub* m_pcRAZ = nullptr;
};

} // namespace tonetest

#endif
