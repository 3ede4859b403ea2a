// The recognition steps' run cores on a 1280 x 1024 picture with 4 regions of
// 200 x 200 and 5 templates of 48 x 48 (each region holds one of the first
// four templates): GraySeek against matchTemplate (TM_CCOEFF_NORMED) +
// minMaxLoc per region and template, BinarySeek (binary overlap, acceleration
// 0 and 2) against the overlap ratio built from TM_CCORR on 0/1 pictures
// (intersection / (template + window - intersection)) + minMaxLoc, and its
// containment methods against the largest TM_CCORR overlap over the
// template's or the region's object pixels. OpenCV
// searches every placement; the library searches coarse to fine (GraySeek)
// or on a grid refined by halving (BinarySeek). The difference is the largest
// one between the two best scores over all region and template pairs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "BenchCommon.h"
#include "BinarySeek/UserImplement/arithm.h"
#include "GraySeek/UserImplement/arithm.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;

constexpr int PW = 1280, PH = 1024, RS = 200, TS = 48, NT = 5;
const QList<QRect> s_lstROIs = {QRect(100, 100, RS, RS), QRect(900, 120, RS, RS), QRect(150, 700, RS, RS),
                                QRect(880, 760, RS, RS)};

// Templates cut from the regions (template k from region k at an offset),
// the fifth from outside every region.
QList<Nivo::Templates::PicInfoPtr> cutTemplates(const Bytes& pic, bool bTwoValued)
{
    QList<Nivo::Templates::PicInfoPtr> lst;
    for (int k = 0; k < NT; ++k)
    {
        const int x0 = k < 4 ? s_lstROIs[k].x() + 37 + 13 * k : 600;
        const int y0 = k < 4 ? s_lstROIs[k].y() + 71 - 9 * k : 500;
        auto p = std::make_shared<Nivo::Templates::PicInfo>(TS, TS, 8);
        for (int y = 0; y < TS; ++y)
            for (int x = 0; x < TS; ++x)
            {
                const unsigned char v = pic[static_cast<size_t>(y0 + y) * PW + x0 + x];
                p->m_puchData[y * TS + x] = bTwoValued ? (v > 128 ? 1 : 0) : v;
            }
        lst.append(p);
    }
    return lst;
}

void printLine(const char* pszName, double dOurs, double dTheirs, double dDiff)
{
    if (dTheirs > 0)
        std::printf("%-44s %9.3f ms %9.3f ms %7.2f   largest score difference %.4f\n", pszName, dOurs * 1e3,
                    dTheirs * 1e3, dTheirs / dOurs, dDiff);
    else
        std::printf("%-44s %9.3f ms %12s %7s\n", pszName, dOurs * 1e3, "-", "-");
    std::fflush(stdout);
}

// Largest difference between OpenCV's best scores (region-major, every
// template in every region) and the library's, scored the way the run does.
template <class StepArithm, class Param>
double largestDifference(const Bytes& pic, const QList<Nivo::Templates::PicInfoPtr>& lstT, const Param& stParam,
                         const std::vector<float>& vTheirs)
{
    double dDiff = 0;
    size_t i = 0;
    Bytes region(static_cast<size_t>(RS) * RS);
    for (const QRect& r : s_lstROIs)
    {
        for (int y = 0; y < RS; ++y)
            std::memcpy(&region[static_cast<size_t>(y) * RS], &pic[static_cast<size_t>(r.y() + y) * PW + r.x()], RS);
        for (const auto& t : lstT)
            dDiff = std::max(dDiff, static_cast<double>(std::fabs(StepArithm::score(region.data(), RS, RS, true, *t, stParam) - vTheirs[i++])));
    }
    return dDiff;
}

void benchGraySeek()
{
    const Bytes pic = texturedGray(PW, PH);
    const auto lstT = cutTemplates(pic, false);
    const StepKit::SeekPicture stPic{pic.data(), PW, PH, true};
    StepKit::CorrelationMatchParam stParam;
    stParam.nAcceleration = 3;
    stParam.nTolerance = 1;
    StepKit::SeekOutcome stOut;
    const double dOurs = timeIt([&] { GraySeek::Arithm::recognise(stPic, s_lstROIs, lstT, stParam, stOut); });
    double dTheirs = 0, dDiff = 0;
#ifdef LUMO_BENCH_OPENCV
    const cv::Mat cPic(PH, PW, CV_8UC1, const_cast<unsigned char*>(pic.data()));
    std::vector<cv::Mat> vT;
    for (const auto& t : lstT)
        vT.emplace_back(TS, TS, CV_8UC1, const_cast<unsigned char*>(t->m_puchData));
    std::vector<float> vTheirs(s_lstROIs.size() * NT);
    cv::Mat cMap;
    dTheirs = timeIt([&] {
        size_t i = 0;
        for (const QRect& r : s_lstROIs)
            for (const cv::Mat& t : vT)
            {
                cv::matchTemplate(cPic(cv::Rect(r.x(), r.y(), r.width(), r.height())), t, cMap, cv::TM_CCOEFF_NORMED);
                double dMax = 0;
                cv::minMaxLoc(cMap, nullptr, &dMax);
                vTheirs[i++] = static_cast<float>(std::max(dMax, 0.0));
            }
    });
    dDiff = largestDifference<GraySeek::Arithm>(pic, lstT, stParam, vTheirs);
#endif
    printLine("GraySeek 4 x 5 (matchTemplate)", dOurs, dTheirs, dDiff);
}

void benchBinarySeek(int nAcceleration, int nMethod)
{
    // Two-valued picture: the texture above or below 128, as 0 and 255.
    Bytes pic = texturedGray(PW, PH);
    for (auto& v : pic)
        v = v > 128 ? 255 : 0;
    const auto lstT = cutTemplates(pic, true);
    const StepKit::SeekPicture stPic{pic.data(), PW, PH, true};
    BinarySeek::Arithm::Param stParam;
    stParam.stMatch.nThreshold = 128;
    stParam.stMatch.nAcceleration = nAcceleration;
    stParam.nMethod = nMethod;
    StepKit::SeekOutcome stOut;
    const double dOurs = timeIt([&] { BinarySeek::Arithm::recognise(stPic, s_lstROIs, lstT, stParam, stOut); });
    double dTheirs = 0, dDiff = 0;
#ifdef LUMO_BENCH_OPENCV
    cv::Mat cPic01;
    cv::Mat(PH, PW, CV_8UC1, pic.data()).convertTo(cPic01, CV_32F, 1.0 / 255.0);
    std::vector<cv::Mat> vT;
    std::vector<double> vTCount;
    for (const auto& t : lstT)
    {
        cv::Mat m;
        cv::Mat(TS, TS, CV_8UC1, const_cast<unsigned char*>(t->m_puchData)).convertTo(m, CV_32F);
        vTCount.push_back(cv::sum(m)[0]);
        vT.push_back(m);
    }
    const cv::Mat cOnes = cv::Mat::ones(TS, TS, CV_32F);
    std::vector<float> vTheirs(s_lstROIs.size() * NT);
    cv::Mat cInter, cWindow, cRatio;
    dTheirs = timeIt([&] {
        size_t i = 0;
        for (const QRect& r : s_lstROIs)
        {
            const cv::Mat cRegion = cPic01(cv::Rect(r.x(), r.y(), r.width(), r.height()));
            if (nMethod == BinarySeek::Arithm::METHOD_MONO_MATCH)
                cv::matchTemplate(cRegion, cOnes, cWindow, cv::TM_CCORR);
            const double dRegionCount = cv::sum(cRegion)[0];
            for (size_t k = 0; k < vT.size(); ++k)
            {
                cv::matchTemplate(cRegion, vT[k], cInter, cv::TM_CCORR);
                double dMax = 0;
                if (nMethod == BinarySeek::Arithm::METHOD_MONO_MATCH)
                {
                    cv::Mat cUnion = cWindow + vTCount[k] - cInter;
                    cv::divide(cInter, cv::max(cUnion, 1e-6), cRatio);
                    cv::minMaxLoc(cRatio, nullptr, &dMax);
                }
                else
                {
                    // Containment: the largest overlap over the template's
                    // (source contains) or the region's (template contains)
                    // object pixels.
                    cv::minMaxLoc(cInter, nullptr, &dMax);
                    const double dCount =
                        nMethod == BinarySeek::Arithm::METHOD_SOURCE_CONTAINS ? vTCount[k] : dRegionCount;
                    dMax = dCount > 0 ? std::round(dMax) / dCount : 0.0;
                }
                vTheirs[i++] = static_cast<float>(dMax);
            }
        }
    });
    dDiff = largestDifference<BinarySeek::Arithm>(pic, lstT, stParam, vTheirs);
#endif
    static const char* const s_apszMethod[] = {"", " contain", " contained"};
    char achName[64];
    std::snprintf(achName, sizeof achName, "BinarySeek%s acc %d 4 x 5 (TM_CCORR)", s_apszMethod[nMethod],
                  nAcceleration);
    printLine(achName, dOurs, dTheirs, dDiff);
}

void runSeekSection()
{
    std::printf("\nrecognition, %d x %d, 4 regions %d x %d, %d templates %d x %d   library   OpenCV   ratio\n", PW, PH,
                RS, RS, NT, TS, TS);
    benchGraySeek();
    for (int nMethod : {BinarySeek::Arithm::METHOD_MONO_MATCH, BinarySeek::Arithm::METHOD_SOURCE_CONTAINS,
                        BinarySeek::Arithm::METHOD_TEMPLATE_CONTAINS})
    {
        benchBinarySeek(0, nMethod);
        benchBinarySeek(2, nMethod);
    }
}

const SectionRegistrar s_cRegistrar("seek", &runSeekSection);

} // namespace
