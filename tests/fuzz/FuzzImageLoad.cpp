// Fuzz target: image files as the loading step ("Nivo_Loading") reads them,
// into a gray and into a colour value of a store.
//
// Checked besides crashes: a value the step filled has pixels for its whole
// size.

#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QString>

#include "ArithmParam.h"
#include "FuzzSupport.h"
#include "StepDataHub.h"
#include "loading.h"

namespace
{

QString g_strFile;
StepDataHub* g_pcHub = nullptr;

QByteArray configFor(bool bGray, int nID)
{
    return (QStringLiteral("<FilePath>") + g_strFile + QStringLiteral("</FilePath><OutputName>in</OutputName>"
                                                                       "<Describe>fuzz</Describe><BeGray>") +
            QString::number(bGray ? 1 : 0) + QStringLiteral("</BeGray><PicType>0</PicType><PicID>") +
            QString::number(nID) + QStringLiteral("</PicID>"))
        .toUtf8();
}

} // namespace

// Keeps the reads of the pixels.
volatile unsigned g_nPixelSum = 0;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    g_strFile = FuzzSupport::scratchFolder() + QLatin1String("/picture");
    g_pcHub = StepDataHub::newInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (!FuzzSupport::writeFile(g_strFile, QByteArray(reinterpret_cast<const char*>(pData), static_cast<int>(nSize))))
        FuzzSupport::fail("cannot write the input file");

    // Small values from the last run, so that a changed size shows.
    g_pcHub->getParamGray8(1)->resize(1, 1);
    g_pcHub->getParamDIB(2)->resize(1, 1);

    QByteArray baGray = configFor(true, 1);
    if (Loading::execute(baGray.data(), g_pcHub)[0] != 0)
        FuzzSupport::fail("the loading step answered with a text");
    QByteArray baColour = configFor(false, 2);
    if (Loading::execute(baColour.data(), g_pcHub)[0] != 0)
        FuzzSupport::fail("the loading step answered with a text");

    ParamGray8* pcGray = g_pcHub->getParamGray8(1);
    ParamDIB* pcDIB = g_pcHub->getParamDIB(2);
    if (pcGray->getWidth() < 1 || pcGray->getHeight() < 1 || pcGray->getGray8() == nullptr)
        FuzzSupport::fail("the gray value has no pixels");
    if (pcDIB->getWidth() < 1 || pcDIB->getHeight() < 1 || pcDIB->getDIB() == nullptr)
        FuzzSupport::fail("the colour value has no pixels");
    // Every pixel of both values is read, so that one not written shows
    // under a memory sanitizer and a short buffer under the address sanitizer.
    unsigned nSum = 0;
    const size_t nGray = static_cast<size_t>(pcGray->getWidth()) * pcGray->getHeight();
    for (size_t i = 0; i < nGray; ++i)
        nSum += pcGray->getGray8()[i];
    const size_t nDIB = static_cast<size_t>((pcDIB->getWidth() * 3 + 3) & ~3) * pcDIB->getHeight();
    for (size_t i = 0; i < nDIB; ++i)
        nSum += pcDIB->getDIB()[i];
    g_nPixelSum = nSum;
    return 0;
}
