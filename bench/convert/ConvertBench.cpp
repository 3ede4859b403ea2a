// The conversion steps, run through their plug-ins' execute on a store, beside
// OpenCV doing the same job on one thread: ImageClarify's filters and
// ColorTools' channel operations and adjustment. The in-place filters put the
// scene back before every timed run (a copy of the one picture, counted on our
// side). Each row also prints the library call alone.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include "BenchCommon.h"
#include "DIBOperator.h"
#include "DeNoise.h"
#include "StepDataHub.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace Bench = Lumo::Bench;

namespace {

// Rows whose name holds this text (all rows when empty).
std::string s_strOnly;
bool wanted(const char* pchName)
{
    // Substring match on the row name; for example, "gray" keeps every row with gray in its name.
    return s_strOnly.empty() || std::string(pchName).find(s_strOnly) != std::string::npos;
}

// The library call of a step row alone (no store look-up, copy or output
// sizing), beside the same OpenCV figure.
void printLibraryRow(const char* pchName, double dOurs, double dTheirs)
{
    // The same OpenCV time as the step's row, so the ratio compares the bare library call with
    // OpenCV.
    Bench::printRow((std::string(pchName) + ", library").c_str(), dOurs, dTheirs, "the step's library call alone");
}

// Success is a null or empty returned message; run treats any other text as a failure.
typedef const char* (*FnExecute)(char*, StepDataHub*);

const int W = Bench::WIDTH;
const int H = Bench::HEIGHT;
// Colour row stride rounded up to 4 bytes; for the scene width 2592 it is 7776, already a multiple
// of 4.
const int s_nStride = (W * 3 + 3) & ~3;

// One plug-in and a store holding the colour scene (DIB 1) and the gray scene
// (Gray8 2).
class Step
{
public:
    explicit Step(const char* pchName)
        : m_cLib(QStringLiteral(CONVERT_BENCH_PLUGIN_DIR "/lib") + QLatin1String(pchName) + QStringLiteral(".so"))
    {
        if (m_cLib.load())
            m_fn = reinterpret_cast<FnExecute>(m_cLib.resolve("execute"));
        else
            std::printf("cannot load %s: %s\n", pchName, m_cLib.errorString().toUtf8().constData());
        m_pcRAZ = StepDataHub::newInstance();
        // IDs 1 and 2 are the ones the configs below name as source pictures.
        m_pcRAZ->getParamDIB(1)->resize(W, H);
        m_pcRAZ->getParamGray8(2)->resize(W, H);
        restore();
    }
    ~Step()
    {
        StepDataHub::deleteInstance(m_pcRAZ);
    }
    bool ok() const
    {
        return m_fn != nullptr;
    }
    // Puts the scene back: both pictures, or the one a row works on.
    void restore()
    {
        restoreDIB();
        restoreGray();
    }
    void restore(bool bGray)
    {
        if (bGray)
            restoreGray();
        else
            restoreDIB();
    }
    void restoreDIB()
    {
        // Copies the scene's byte count, so the store's DIB must have the same size and row stride
        // as the scene.
        std::memcpy(dib(), Bench::sceneDIB().data(), Bench::sceneDIB().size());
    }
    void restoreGray()
    {
        std::memcpy(gray(), Bench::sceneGray().data(), Bench::sceneGray().size());
    }
    void run(const std::string& strConfig)
    {
        // Copied into a QByteArray because execute takes a non-const char*.
        QByteArray ba(strConfig.c_str());
        const char* pch = m_fn(ba.data(), m_pcRAZ);
        // Any message ends the whole program with code 1, so an error path is never timed as if it
        // were a result.
        if (pch != nullptr && pch[0] != '\0')
        {
            std::printf("step failed: %s (%s)\n", pch, strConfig.c_str());
            std::exit(1);
        }
    }
    unsigned char* dib()
    {
        return m_pcRAZ->getParamDIB(1)->getDIB();
    }
    unsigned char* gray(int nID = 2)
    {
        // Defaults to the gray scene; the ColorTools rows pass 11 to read their first output
        // plane.
        return m_pcRAZ->getParamGray8(nID)->getGray8();
    }

private:
    QLibrary m_cLib;
    FnExecute m_fn = nullptr;
    StepDataHub* m_pcRAZ = nullptr;
};

std::string clarify(bool bGray, int nType, const char* pchParam, const char* pchROIs = nullptr)
{
    // Gray uses picture type 1 from ID 2, colour uses type 0 from ID 1. For example, clarify(true,
    // 0, "2,1,1,1,1,1,1") gives SrcPicType 1, SrcPicID 2, ArithmType 0 and ArithmParam
    // 2,1,1,1,1,1,1.
    std::string str = std::string("<SrcPicType>") + (bGray ? "1" : "0") + "</SrcPicType><SrcPicID>" +
                      (bGray ? "2" : "1") + "</SrcPicID><UseCUDA>0</UseCUDA><ArithmType>" + std::to_string(nType) +
                      "</ArithmType><ArithmParam>" + pchParam + "</ArithmParam>";
    if (pchROIs != nullptr)
        str += std::string("<ROIs>") + pchROIs + "</ROIs>";
    return str;
}

// The four regions of half the picture: quarter-width, half-height blocks.
const char* const s_pchROIs = "100,100,648,972|900,500,648,972|1700,200,648,972|400,900,648,972";

#ifdef LUMO_BENCH_OPENCV
cv::Mat sceneGrayMat()
{
    // Wraps the gray scene without copying: continuous rows of W bytes.
    return cv::Mat(H, W, CV_8UC1, const_cast<unsigned char*>(Bench::sceneGray().data()));
}
cv::Mat sceneDIBMat()
{
    return cv::Mat(H, W, CV_8UC3, const_cast<unsigned char*>(Bench::sceneDIB().data()), s_nStride);
}
std::string agreement(const unsigned char* puchOurs, int nOursStride, const cv::Mat& cTheirs, int nPixelBytes,
                      int nBorder, int nTolerance, const std::string& strNote)
{
    // Whole-scene comparison that uses the Mat's own row step for OpenCV's side.
    return Bench::describe(Bench::compare(puchOurs, nOursStride, cTheirs.data, static_cast<int>(cTheirs.step),
                                          nPixelBytes, nBorder, nTolerance),
                           nTolerance, strNote);
}
#endif

// The filter's library call alone on a copy of the scene, put back before
// each call (a copy of the one picture, counted as in the step's row); 0 for
// the operations without a row of their own here.
double clarifyLibrary(bool bGray, int nType, const char* pchParam)
{
    // Radius is the first number and sigma the text after the first comma. For example,
    // "1,3,1,1,1,1,1" gives radius 1 and sigma 3. Every row's parameter text has a comma, which
    // strchr needs.
    const int nRadius = std::atoi(pchParam);
    const float fSigma = static_cast<float>(std::atof(std::strchr(pchParam, ',') + 1));
    const std::vector<unsigned char>& vecScene = bGray ? Bench::sceneGray() : Bench::sceneDIB();
    // vecPic is the input (the picture changed in place for fast blur); vecWork receives the
    // output of median and Gaussian.
    std::vector<unsigned char> vecPic(vecScene.size()), vecWork(vecScene.size());
    unsigned char* p = vecPic.data();
    // Called inside each timed call, so the copy is counted as in the step's row.
    auto restore = [&]() { std::memcpy(p, vecScene.data(), vecScene.size()); };
    switch (nType)
    {
    case 0:
        return Bench::timeIt([&]() {
            restore();
            char* pchWork = reinterpret_cast<char*>(vecWork.data());
            if (bGray)
                Nivo::DeNoise::MiddleValueGray(pchWork, p, W, H, nRadius);
            else
                Nivo::DeNoise::MiddleValue(pchWork, p, W, H, nRadius);
        });
    case 1:
        return Bench::timeIt([&]() {
            restore();
            if (bGray)
                Nivo::DeNoise::GaussianSmoothGray(vecWork.data(), p, W, H, fSigma, false);
            else
                Nivo::DeNoise::GaussianSmooth(vecWork.data(), p, W, H, fSigma, false);
        });
    case 5:
        return Bench::timeIt([&]() {
            restore();
            if (bGray)
                Nivo::DeNoise::FastBlurGray(p, W, W, H, nRadius);
            else
                Nivo::DeNoise::FastBlur(p, W, H, nRadius);
        });
    default:
        // The clean, Richardson-Lucy and WLS types get no library row; the caller skips a time of
        // 0.
        return 0.0;
    }
}

void clarifyRows()
{
    // One plug-in and one store for every clarify row; a failed load skips the whole group after
    // its message.
    Step c("ImageClarify");
    if (!c.ok())
        return;
    struct Row
    {
        const char* pchName;
        bool bGray;
        int nType;
        const char* pchParam;
        const char* pchROIs;
    };
    // In each parameter text the first value is the radius and the second the sigma (as
    // clarifyLibrary reads them); the others go to the step unchanged. Types by row name: 0
    // median, 1 Gaussian, 2 clean, 3 Richardson-Lucy, 4 WLS, 5 fast blur.
    const Row aRows[] = {
        {"Clarify median r1 gray", true, 0, "1,1,1,1,1,1,1", nullptr},
        {"Clarify median r2 gray", true, 0, "2,1,1,1,1,1,1", nullptr},
        {"Clarify median r1 colour", false, 0, "1,1,1,1,1,1,1", nullptr},
        {"Clarify Gaussian s1 gray", true, 1, "1,1,1,1,1,1,1", nullptr},
        {"Clarify Gaussian s3 gray", true, 1, "1,3,1,1,1,1,1", nullptr},
        {"Clarify Gaussian s1 colour", false, 1, "1,1,1,1,1,1,1", nullptr},
        {"Clarify fast blur r2 gray", true, 5, "2,1,1,1,1,1,1", nullptr},
        {"Clarify fast blur r8 gray", true, 5, "8,1,1,1,1,1,1", nullptr},
        {"Clarify fast blur r2 colour", false, 5, "2,1,1,1,1,1,1", nullptr},
        {"Clarify clean r2 gray", true, 2, "2,1,5,1,1,1,1", nullptr},
        {"Clarify LR r2 s1.5 x3 gray", true, 3, "2,1.5,1,1,1,1,3", nullptr},
        {"Clarify WLS x2 gray", true, 4, "1,1,1,1.2,2,1,2", nullptr},
        {"Clarify median r2 4 ROIs", true, 0, "2,1,1,1,1,1,1", s_pchROIs},
        {"Clarify Gaussian s3 4 ROIs", true, 1, "1,3,1,1,1,1,1", s_pchROIs},
    };
    for (const Row& r : aRows)
    {
        if (!wanted(r.pchName))
            continue;
        const std::string strConfig = clarify(r.bGray, r.nType, r.pchParam, r.pchROIs);
        const double dOurs = Bench::timeIt([&]() {
            // Puts back only the picture the row filters, inside the timed call.
            c.restore(r.bGray);
            c.run(strConfig);
        });
        // One run from the scene for the comparison.
        c.restore();
        c.run(strConfig);
        double dTheirs = 0.0;
        // Text printed when there is no OpenCV side.
        std::string strAgree = "own figure only";
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc = r.bGray ? sceneGrayMat() : sceneDIBMat();
        // After the comparison run, the row's own source picture is read back as our result.
        const unsigned char* puchOurs = r.bGray ? c.gray() : c.dib();
        const int nOursStride = r.bGray ? W : s_nStride;
        const int nPix = r.bGray ? 1 : 3;
        cv::Mat cDst;
        const float fSigma = static_cast<float>(std::atof(std::strchr(r.pchParam, ',') + 1));
        const int nRadius = std::atoi(r.pchParam);
        // Gaussian window of 2 * ceil(3 sigma) + 1 taps: sigma 1 gives 7, sigma 3 gives 19. Half
        // of it is the border left out of the comparison.
        const int nTaps = 2 * static_cast<int>(std::ceil(3.0 * fSigma)) + 1;
        std::vector<cv::Rect> vecROIs;
        if (r.pchROIs != nullptr)
            vecROIs = {cv::Rect(100, 100, 648, 972), cv::Rect(900, 500, 648, 972), cv::Rect(1700, 200, 648, 972),
                       cv::Rect(400, 900, 648, 972)};
        switch (r.nType)
        {
        case 0:
            if (vecROIs.empty())
            {
                dTheirs = Bench::timeIt([&]() { cv::medianBlur(cSrc, cDst, 2 * nRadius + 1); });
                // Gray is compared exactly, leaving out a border of the radius; colour is not
                // compared, because the two medians choose pixels differently.
                strAgree = r.bGray ? agreement(puchOurs, nOursStride, cDst, nPix, nRadius, 0,
                                               "OpenCV: medianBlur (border replicated)")
                                   : "OpenCV: medianBlur per channel; ours the pixel of the median gray";
            }
            else
            {
                // Cloned once outside the timing; later timed runs filter regions that are already
                // filtered, which costs the same.
                cv::Mat cWork = cSrc.clone();
                dTheirs = Bench::timeIt([&]() {
                    for (const cv::Rect& rc : vecROIs)
                    {
                        // Each region is copied out first, so that source and destination of the
                        // filter do not overlap.
                        cv::Mat cIn = cWork(rc).clone();
                        cv::medianBlur(cIn, cWork(rc), 2 * nRadius + 1);
                    }
                });
                strAgree = "OpenCV: medianBlur of each region (own figures; borders differ)";
            }
            break;
        case 1:
            if (vecROIs.empty())
            {
                dTheirs = Bench::timeIt([&]() {
                    cv::GaussianBlur(cSrc, cDst, cv::Size(nTaps, nTaps), fSigma, fSigma, cv::BORDER_REPLICATE);
                });
                strAgree = agreement(puchOurs, nOursStride, cDst, nPix, nTaps / 2, 1,
                                     "OpenCV: GaussianBlur replicate, inner pixels");
            }
            else
            {
                cv::Mat cWork = cSrc.clone();
                dTheirs = Bench::timeIt([&]() {
                    for (const cv::Rect& rc : vecROIs)
                    {
                        cv::Mat cIn = cWork(rc).clone();
                        cv::GaussianBlur(cIn, cWork(rc), cv::Size(nTaps, nTaps), fSigma, fSigma, cv::BORDER_REPLICATE);
                    }
                });
                strAgree = "OpenCV: GaussianBlur of each region (own figures; borders differ)";
            }
            break;
        case 2:
        {
            cv::Mat cF, cMean, cSq;
            dTheirs = Bench::timeIt([&]() {
                cSrc.convertTo(cF, CV_32F);
                cv::boxFilter(cF, cMean, CV_32F, cv::Size(2 * nRadius + 1, 2 * nRadius + 1));
                cv::sqrBoxFilter(cF, cSq, CV_32F, cv::Size(2 * nRadius + 1, 2 * nRadius + 1));
            });
            // The OpenCV side only gets the local mean and variance here, so no result is
            // compared.
            strAgree = "OpenCV: boxFilter mean and variance only (no result compared)";
            break;
        }
        case 3:
        {
            // Richardson-Lucy by filter2D with the same Gaussian window and iterations.
            const int n = 2 * nRadius + 1;
            cv::Mat cK(n, n, CV_32F);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    cK.at<float>(y, x) = std::exp(-((x - nRadius) * (x - nRadius) + (y - nRadius) * (y - nRadius)) /
                                                  (2.0f * fSigma * fSigma));
            // Normalised to sum 1; the flipped kernel carries the correction back in each step.
            cK /= cv::sum(cK)[0];
            cv::Mat cKFlip;
            cv::flip(cK, cKFlip, -1);
            cv::Mat cObs, cEst, cBlur, cRatio, cCorr;
            dTheirs = Bench::timeIt([&]() {
                cSrc.convertTo(cObs, CV_32F);
                cEst = cObs.clone();
                for (int i = 0; i < 3; ++i)
                {
                    cv::filter2D(cEst, cBlur, CV_32F, cK);
                    // Observed over blurred estimate; the 1e-3 keeps the division finite where the
                    // blur is 0. Three rounds match the x3 of the row.
                    cv::divide(cObs, cBlur + 1e-3f, cRatio);
                    cv::filter2D(cRatio, cCorr, CV_32F, cKFlip);
                    cv::multiply(cEst, cCorr, cEst);
                }
                // convertTo to 8 bits rounds and clamps to 0 to 255.
                cEst.convertTo(cDst, CV_8U);
            });
            // Compared away from a border of the radius, allowing a difference of 2.
            strAgree = agreement(puchOurs, nOursStride, cDst, nPix, nRadius, 2,
                                 "OpenCV: filter2D Richardson-Lucy loop, inner pixels");
            break;
        }
        case 4:
            // WLS has no OpenCV counterpart here: its row prints dashes.
            break;
        default:
        {
            dTheirs = Bench::timeIt([&]() {
                // Fast blur against a box of 2r + 1; for example, r = 8 gives a 17 x 17 window.
                cv::blur(cSrc, cDst, cv::Size(2 * nRadius + 1, 2 * nRadius + 1), cv::Point(-1, -1),
                         cv::BORDER_REPLICATE);
            });
            strAgree = agreement(puchOurs, nOursStride, cDst, nPix, nRadius, 1,
                                 "OpenCV: blur replicate, inner pixels (ours truncates each pass)");
            break;
        }
        }
#endif
        Bench::printRow(r.pchName, dOurs, dTheirs, strAgree);
        // Region rows get no library row; clarifyLibrary always filters the whole picture.
        if (r.pchROIs == nullptr)
        {
            const double dLibrary = clarifyLibrary(r.bGray, r.nType, r.pchParam);
            if (dLibrary > 0.0)
                printLibraryRow(r.pchName, dLibrary, dTheirs);
        }
    }
}

std::string colourConfig(int nOut, int nCr)
{
    // Channel operation on DIB 1 with outputs to gray pictures 11, 12 and 13; the selected colour
    // is 200,120,40.
    return "<SrcPicID>1</SrcPicID><UseCUDA>0</UseCUDA><OPType>0</OPType><OutType>" + std::to_string(nOut) +
           "</OutType><CrType>" + std::to_string(nCr) +
           "</CrType><CH1ID>11</CH1ID><CH2ID>12</CH2ID><CH3ID>13</CH3ID><SelectedCr>200,120,40</SelectedCr>";
}

void colourRows()
{
    Step c("ColorTools");
    if (!c.ok())
        return;
    struct Row
    {
        const char* pchName;
        int nOut;
        int nCr;
    };
    // OutType 0 gives three planes in space CrType 0 to 3; 1 is the distance to the selected
    // colour, 2 product, 3 maximum, 4 minimum.
    const Row aRows[] = {
        {"ColorTools RGB planes", 0, 0}, {"ColorTools HSV planes", 0, 1}, {"ColorTools Luv planes", 0, 2},
        {"ColorTools xyz planes", 0, 3}, {"ColorTools product", 2, 0},    {"ColorTools maximum", 3, 0},
        {"ColorTools minimum", 4, 0},    {"ColorTools colour distance", 1, 0},
    };
    const size_t nPix = static_cast<size_t>(W) * H;
    // Scratch and three consecutive planes of W * H bytes each for the library-only calls (p1, p1
    // + nPix and p1 + 2 * nPix).
    std::vector<unsigned char> vecWork(3 * nPix), vecPlanes(3 * nPix);
    for (const Row& r : aRows)
    {
        if (!wanted(r.pchName))
            continue;
        const std::string strConfig = colourConfig(r.nOut, r.nCr);
        // Timed without putting the scene back, unlike the in-place adjustment below.
        const double dOurs = Bench::timeIt([&]() { c.run(strConfig); });
        double dTheirs = 0.0;
        std::string strAgree;
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc = sceneDIBMat();
        cv::Mat cConv, acPlane[3], cDst, cTmp;
        // Indexed by CrType: 0 has no conversion (split only), then HSV_FULL, Luv and XYZ.
        static const int s_anCode[4] = {-1, cv::COLOR_BGR2HSV_FULL, cv::COLOR_BGR2Luv, cv::COLOR_BGR2XYZ};
        if (r.nOut == 0)
        {
            dTheirs = Bench::timeIt([&]() {
                if (r.nCr == 0)
                {
                    cv::split(cSrc, acPlane);
                }
                else
                {
                    cv::cvtColor(cSrc, cConv, s_anCode[r.nCr]);
                    cv::split(cConv, acPlane);
                }
            });
            // Output 1 against OpenCV's plane (red for RGB, else the first).
            const cv::Mat& cRef = r.nCr == 0 ? acPlane[2] : acPlane[0];
            strAgree = agreement(c.gray(11), W, cRef, 1, 0, 1,
                                 r.nCr == 0 ? "OpenCV: split, output 1 against red" : "OpenCV: cvtColor + split, plane 1");
        }
        else if (r.nOut == 1)
        {
            dTheirs = Bench::timeIt([&]() {
                // Scalar(40, 120, 200) is the selected colour 200,120,40 in B, G, R order. Squared
                // differences are summed by the 1 x 3 transform and then square-rooted: a pixel
                // (43, 124, 200) gives differences 3, 4 and 0, so a distance of 5.
                cv::absdiff(cSrc, cv::Scalar(40, 120, 200), cTmp);
                cTmp.convertTo(cConv, CV_32FC3);
                cv::multiply(cConv, cConv, cConv);
                cv::transform(cConv, cDst, cv::Matx13f(1.f, 1.f, 1.f));
                cv::sqrt(cDst, cDst);
            });
            strAgree = "OpenCV: absdiff + norm (own scaling, not compared)";
        }
        else
        {
            dTheirs = Bench::timeIt([&]() {
                cv::split(cSrc, acPlane);
                if (r.nOut == 2)
                {
                    // Scaled by 1/255 each time: 128 * 128 / 255 = 64.25 rounds to 64, then 64 *
                    // 128 / 255 = 32.1 rounds to 32.
                    cv::multiply(acPlane[0], acPlane[1], cTmp, 1.0 / 255.0);
                    cv::multiply(cTmp, acPlane[2], cDst, 1.0 / 255.0);
                }
                else if (r.nOut == 3)
                {
                    cv::max(acPlane[0], acPlane[1], cTmp);
                    cv::max(cTmp, acPlane[2], cDst);
                }
                else
                {
                    cv::min(acPlane[0], acPlane[1], cTmp);
                    cv::min(cTmp, acPlane[2], cDst);
                }
            });
            // Compared with output 11, the step's single result plane.
            strAgree = agreement(c.gray(11), W, cDst, 1, 0, 1, "OpenCV: split + multiply / max / min");
        }
#endif
        Bench::printRow(r.pchName, dOurs, dTheirs, strAgree);
        const unsigned char* puchDIB = c.dib();
        unsigned char* p1 = vecPlanes.data();
        // The DIBOperator functions called directly on the store's scene, writing into vecPlanes;
        // OutType 3 selects the maximum and 4 the minimum.
        const double dLibrary = Bench::timeIt([&]() {
            switch (r.nOut)
            {
            case 0:
                Nivo::DIBOperator::RGB2OtherColorSpace(r.nCr, puchDIB, p1, p1 + nPix, p1 + 2 * nPix, W, H, false);
                break;
            case 1: Nivo::DIBOperator::ColorDistance(r.nCr, 200, 120, 40, puchDIB, p1, W, H, false); break;
            case 2: Nivo::DIBOperator::ChannelMultiply(vecWork.data(), r.nCr, puchDIB, p1, W, H, false); break;
            default:
                Nivo::DIBOperator::ChannelMaxMin(vecWork.data(), r.nOut == 3, r.nCr, puchDIB, p1, W, H, false);
                break;
            }
        });
        printLibraryRow(r.pchName, dLibrary, dTheirs);
    }
    // The adjustment has its own name for the row filter.
    if (!wanted("ColorTools adjustment"))
        return;

    // The adjustment works in place: the scene is put back before each run.
    const std::string strAdjust = "<SrcPicID>1</SrcPicID><UseCUDA>0</UseCUDA><OPType>1</OPType><GammaR>80</GammaR>"
                                  "<GammaG>100</GammaG><GammaB>120</GammaB><WhiteBalanceR>110</WhiteBalanceR>"
                                  "<WhiteBalanceG>100</WhiteBalanceG><WhiteBalanceB>90</WhiteBalanceB>";
    const double dOurs = Bench::timeIt([&]() {
        // Put back each time because the adjustment changes DIB 1 in place.
        c.restoreDIB();
        c.run(strAdjust);
    });
    double dTheirs = 0.0;
    std::string strAgree;
#ifdef LUMO_BENCH_OPENCV
    c.restore();
    c.run(strAdjust);
    cv::Mat cLut(1, 256, CV_8UC3);
    // Each value is the config's value over 100. GammaB 120 and WhiteBalanceB 90 give blue 1.2 and
    // 0.9. For red at i = 128: 255 * (128/255)^0.8 * 1.1 = 161.6, stored as 161.
    const float afGamma[3] = {1.2f, 1.0f, 0.8f}; // blue, green, red
    const float afGain[3] = {0.9f, 1.0f, 1.1f};
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
        {
            const double d = 255.0 * std::pow(i / 255.0, static_cast<double>(afGamma[k])) * afGain[k];
            // Capped at 255 for gains above 1; the cast truncates.
            cLut.at<cv::Vec3b>(0, i)[k] = static_cast<unsigned char>(std::min(255.0, d));
        }
    cv::Mat cDst;
    dTheirs = Bench::timeIt([&]() { cv::LUT(sceneDIBMat(), cLut, cDst); });
    strAgree = agreement(c.dib(), s_nStride, cDst, 3, 0, 1, "OpenCV: LUT of the same curve (power, then gain, truncated)");
#endif
    Bench::printRow("ColorTools adjustment", dOurs, dTheirs, strAgree);
}

} // namespace

int main(int argc, char** argv)
{
    // argv[1] is the repetitions and argv[2] the row filter.
    if (argc > 1)
        Bench::setRepetitions(std::atoi(argv[1]));
    if (argc > 2)
        s_strOnly = argv[2];
    Bench::start("ConvertBench");
    Bench::printHeader();
    // Each group loads its own plug-in and store, which are freed when the group returns.
    clarifyRows();
    colourRows();
    return 0;
}
