// Fuzz target: the config string of the ToneTools step ("Nivo_ToneTools"),
// run through the step frame's execute on a store that holds a few Gray8
// images (ids 0 and 1 of one size, 2 of another, 3 too thin to process).
//
// Checked besides crashes: the step answers with one of its texts and never
// changes the size of an image.

#include <cstdint>
#include <cstring>

#include <QByteArray>

#include "ArithmParam.h"
#include "FuzzSupport.h"
#include "StepDataHub.h"
#include "stepframe.h"

namespace
{

struct Image
{
    int nID;
    int nWidth;
    int nHeight;
};

const Image s_astImages[] = {{0, 16, 12}, {1, 16, 12}, {2, 9, 7}, {3, 1, 100}};

StepDataHub* g_pcHub = nullptr;

void fillImages()
{
    for (const Image& stImage : s_astImages)
    {
        ParamGray8* pcGray = g_pcHub->getParamGray8(stImage.nID);
        if (pcGray->getWidth() != stImage.nWidth || pcGray->getHeight() != stImage.nHeight)
            pcGray->resize(stImage.nWidth, stImage.nHeight);
        unsigned char* puch = pcGray->getGray8();
        for (int i = 0; i < stImage.nWidth * stImage.nHeight; ++i)
            puch[i] = static_cast<unsigned char>((i * 37 + stImage.nID * 11) % 256);
        if (stImage.nID == 1)
        {
            // A mask with holes.
            for (int i = 0; i < stImage.nWidth * stImage.nHeight; i += 3)
                puch[i] = 0;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    g_pcHub = StepDataHub::newInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fillImages();
    // The config string ends at its first zero byte, as it does in the engine.
    QByteArray baConfig(reinterpret_cast<const char*>(pData), static_cast<int>(nSize));
    const QByteArray baResult = StepFrame::execute(baConfig.data(), g_pcHub, &executeArithm);
    if (!baResult.isEmpty() && baResult != "Format of config string are invalid." &&
        baResult != "Not enough memory for the regions.")
    {
        std::fprintf(stderr, "result: %s\n", baResult.constData());
        FuzzSupport::fail("the step answered with an unknown text");
    }
    for (const Image& stImage : s_astImages)
    {
        ParamGray8* pcGray = g_pcHub->getParamGray8(stImage.nID);
        if (pcGray->getWidth() != stImage.nWidth || pcGray->getHeight() != stImage.nHeight)
            FuzzSupport::fail("the step changed the size of an image");
    }
    return 0;
}
