// The gray template alignment step (libGrayAlign, run through its entry
// point with an output picture, as a task runs it) against OpenCV's
// matchTemplate (TM_CCOEFF_NORMED) + minMaxLoc + warpAffine of the found
// shift, on a random texture: a 64 x 64 template cut at the centre of the
// 400 x 400 search area plus (9, -5), gray and colour. Both sides write the
// aligned picture into a second one; the step's time includes the copy and
// the template cache's file time check. OpenCV correlates in the frequency
// domain, the step coarse to fine in the picture: different work, same
// result.
#include <cstdio>
#include <cstring>
#include <string>

#include <QImage>
#include <QLibrary>
#include <QTemporaryDir>

#include "AlignBenchPaths.h"
#include "BenchCommon.h"
#include "StepDataHub.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;

typedef const char* (*FnExecute)(char*, StepDataHub*);

// The search region's corner is (1000, 700) and its size 400 x 400, so its centre (s_nCX, s_nCY)
// is (1200, 900); the template is 64 x 64.
const int s_nX = 1000, s_nY = 700, s_nRW = 400, s_nRH = 400, s_nT = 64;
const int s_nCX = s_nX + s_nRW / 2, s_nCY = s_nY + s_nRH / 2;

// Rows of 3-byte pixels padded up to a multiple of 4 bytes, e.g. w = 5 gives (15 + 3) & ~3 = 16.
int dibStride(int w)
{
    return (3 * w + 3) & ~3;
}

void benchGrayAlign(FnExecute pfnExecute, const QTemporaryDir& cDir, bool bColour)
{
    const int nBpp = bColour ? 3 : 1;
    const int nStride = bColour ? dibStride(WIDTH) : WIDTH;
    const Bytes src = randomBytes(static_cast<size_t>(nStride) * HEIGHT, bColour ? 21 : 11);
    // Template corner = region centre + (9, -5) - 32: (1177, 863), so the template's centre sits
    // at (1209, 895). The crop's x and width are in bytes, hence the factor nBpp.
    const int nTX = s_nCX + 9 - s_nT / 2, nTY = s_nCY - 5 - s_nT / 2;
    const Bytes tmpl = cropBytes(src, nStride, nTX * nBpp, nTY, s_nT * nBpp, s_nT);

    // Indexed8 has no gray scale of its own; the 256-entry gray table makes the saved file hold
    // each byte as that gray level.
    QImage img(s_nT, s_nT, bColour ? QImage::Format_RGB888 : QImage::Format_Indexed8);
    if (!bColour)
    {
        QVector<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table << qRgb(i, i, i);
        img.setColorTable(table);
    }
    for (int y = 0; y < s_nT; ++y)
        for (int x = 0; x < s_nT; ++x)
        {
            const unsigned char* p = &tmpl[static_cast<size_t>(y) * s_nT * nBpp + static_cast<size_t>(x) * nBpp];
            // p[2] goes to red and p[0] to blue, so the picture's first byte of a pixel is treated
            // as blue.
            if (bColour)
                img.setPixel(x, y, qRgb(p[2], p[1], p[0]));
            else
                img.scanLine(y)[x] = p[0];
        }
    // Colour is saved as PNG and gray as BMP; the names differ, so both runs can share one
    // temporary directory.
    const QString strPath = cDir.filePath(bColour ? QStringLiteral("t24.png") : QStringLiteral("t8.bmp"));
    img.save(strPath);

    // Slots 1 and 2 are the SrcPicID and DstPicID the configuration below names; the hub is
    // released at the end of this function.
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    unsigned char* puchIn = nullptr;
    unsigned char* puchOut = nullptr;
    if (bColour)
    {
        pcRAZ->getParamDIB(1)->resize(WIDTH, HEIGHT);
        pcRAZ->getParamDIB(2)->resize(WIDTH, HEIGHT);
        puchIn = pcRAZ->getParamDIB(1)->getDIB();
        puchOut = pcRAZ->getParamDIB(2)->getDIB();
    }
    else
    {
        pcRAZ->getParamGray8(1)->resize(WIDTH, HEIGHT);
        pcRAZ->getParamGray8(2)->resize(WIDTH, HEIGHT);
        puchIn = pcRAZ->getParamGray8(1)->getGray8();
        puchOut = pcRAZ->getParamGray8(2)->getGray8();
    }
    // The plain copy relies on the slot's rows having the same stride as src: padded DIB rows for
    // colour, WIDTH bytes for gray.
    std::memcpy(puchIn, src.data(), src.size());
    QByteArray baConfig = QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>1</SrcPicID><DstType>1</DstType>"
                                         "<DstPicType>%1</DstPicType><DstPicID>2</DstPicID>"
                                         "<TmplFilePath>%2</TmplFilePath><ROI2>%3,%4,%5,%6</ROI2>"
                                         "<UseCUDA>0</UseCUDA><Transform>0,0,0.000</Transform>"
                                         "<MatchParam>1,2,0</MatchParam>")
                              .arg(bColour ? 0 : 1)
                              .arg(strPath)
                              .arg(s_nX)
                              .arg(s_nY)
                              .arg(s_nRW)
                              .arg(s_nRH)
                              .toUtf8();
    std::string strResult;
    // The entry point is called through its configuration text and the hub, as a task calls it;
    // the last repetition's returned text is kept.
    const double dOurs = timeIt([&] { strResult = pfnExecute(baConfig.data(), pcRAZ); });

    double dTheirs = 0;
    // A non-empty returned text marks the run as failed; the times are still printed after it.
    std::string strAgreement = strResult.empty() ? std::string() : "run failed: " + strResult + "; ";
#ifdef LUMO_BENCH_OPENCV
    const int nType = bColour ? CV_8UC3 : CV_8UC1;
    // Wraps src without copying; the explicit step skips the DIB row padding.
    const cv::Mat cSrc(HEIGHT, WIDTH, nType, const_cast<unsigned char*>(src.data()), static_cast<size_t>(nStride));
    const cv::Mat cTmpl(s_nT, s_nT, nType, const_cast<unsigned char*>(tmpl.data()));
    cv::Mat cResult;
    cv::Mat cDst(HEIGHT, WIDTH, nType);
    cv::Point cMax;
    dTheirs = timeIt([&] {
        // On the 400 x 400 region the score map is 337 x 337, and cMax is the best template corner
        // relative to the region.
        cv::matchTemplate(cSrc(cv::Rect(s_nX, s_nY, s_nRW, s_nRH)), cTmpl, cResult, cv::TM_CCOEFF_NORMED);
        double dMax = 0;
        cv::minMaxLoc(cResult, nullptr, &dMax, nullptr, &cMax);
        // The shift brings the found template centre onto the region centre: at the cut place,
        // cMax = (177, 163) gives dx = 1200 - 1209 = -9 and dy = 900 - 895 = 5.
        const double dx = s_nCX - (s_nX + cMax.x + s_nT / 2), dy = s_nCY - (s_nY + cMax.y + s_nT / 2);
        const cv::Mat cM = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
        // Pixels shifted in from outside the picture become 0.
        cv::warpAffine(cSrc, cDst, cM, cDst.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
    });
    char ach[160];
    std::snprintf(ach, sizeof(ach), "%.2f ms vs %.2f ms a call; OpenCV's shift (%d, %d); ", dOurs * 1e3,
                  dTheirs * 1e3, s_nCX - (s_nX + cMax.x + s_nT / 2), s_nCY - (s_nY + cMax.y + s_nT / 2));
    // The step's output slot is compared with OpenCV's shifted picture, after both times and
    // OpenCV's shift.
    strAgreement += ach + describe(compare(puchOut, nStride, cDst.data, static_cast<int>(cDst.step), nBpp, 16, 0), 0);
#else
    // Without OpenCV only the step's time is reported, and dTheirs stays 0.
    char ach[64];
    std::snprintf(ach, sizeof(ach), "%.2f ms a call", dOurs * 1e3);
    strAgreement += ach;
#endif
    printRow(bColour ? "GrayAlign DIB (matchTemplate+warpAffine)" : "GrayAlign Gray8 (matchTemplate+warpAffine)",
             dOurs, dTheirs, strAgreement);
    StepDataHub::deleteInstance(pcRAZ);
}

void runAlignSection()
{
    QLibrary cLib(QStringLiteral(LUMO_ALIGN_BENCH_PLUGIN_DIR "/libGrayAlign.so"));
    // resolve is only tried after a successful load; a failed load or a missing "execute" both
    // leave a null pointer.
    const FnExecute pfnExecute = cLib.load() ? reinterpret_cast<FnExecute>(cLib.resolve("execute")) : nullptr;
    if (pfnExecute == nullptr)
    {
        std::printf("align: libGrayAlign.so not loaded (%s)\n", cLib.errorString().toUtf8().constData());
        return;
    }
    QTemporaryDir cDir;
    benchGrayAlign(pfnExecute, cDir, false);
    benchGrayAlign(pfnExecute, cDir, true);
}

// Registers runAlignSection under the name "align" when the program's statics are initialised.
const SectionRegistrar s_cRegistrar("align", &runAlignSection);

} // namespace
