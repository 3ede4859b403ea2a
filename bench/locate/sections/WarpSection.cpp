// The geometric transform step's run core (turn 10 degrees about the centre
// and shrink to half, one warp into the kept part) against warpAffine into a
// half-size picture, gray and colour.
#include <cstdio>
#include <string>

#include "BenchCommon.h"
#include "ImageWarp/UserImplement/arithm.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;

void benchWarp(bool bGray)
{
    WarpArithm::WarpParam st;
    st.m_fAngle = 10.0f;
    st.m_nShrinkX = 50;
    st.m_nShrinkY = 50;
    int rw = 0;
    int rh = 0;
    WarpArithm::resultSize(WIDTH, HEIGHT, st, rw, rh);
    const Bytes& src = bGray ? sceneGray() : sceneDIB();
    const int nChannels = bGray ? 1 : 3;
    const int nStride = bGray ? WIDTH : (3 * WIDTH + 3) & ~3;
    const int nResultStride = bGray ? rw : (3 * rw + 3) & ~3;
    Bytes dst(static_cast<size_t>(WarpArithm::pictureBytes(rw, rh, bGray)));
    const double dOurs = timeIt([&] { WarpArithm::warp(src.data(), WIDTH, HEIGHT, bGray, st, false, dst.data()); });
    double dTheirs = 0;
    std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
    float afM[9];
    WarpArithm::buildMatrix(WIDTH, HEIGHT, st, afM);
    const cv::Mat cFwd = (cv::Mat_<double>(2, 3) << afM[0], afM[3], afM[6], afM[1], afM[4], afM[7]);
    const int nType = bGray ? CV_8UC1 : CV_8UC3;
    const cv::Mat cSrc(HEIGHT, WIDTH, nType, const_cast<unsigned char*>(src.data()), nStride);
    cv::Mat cDst(rh, rw, nType, cv::Scalar::all(0));
    dTheirs = timeIt([&] {
        cv::warpAffine(cSrc, cDst, cFwd, cDst.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    });
    // Along the turned picture's edge OpenCV blends with the black border, the
    // library leaves the pixel 0: compared away from it.
    strAgreement = describe(compare(dst.data(), nResultStride, cDst.data, static_cast<int>(cDst.step), rw, rh,
                                    nChannels, 0, 1),
                            1, "OpenCV interpolates in fixed point; edge pixels of the turned picture differ");
#endif
    printRow(bGray ? "ImageWarp 10 deg, 50 % gray / warpAffine" : "ImageWarp 10 deg, 50 % colour / warpAffine",
             dOurs, dTheirs, strAgreement);
    char ach[160];
    std::snprintf(ach, sizeof(ach), "%dx%d -> %dx%d: library %.2f ms, OpenCV %.2f ms, time ratio %.2f", WIDTH, HEIGHT,
                  rw, rh, dOurs * 1e3, dTheirs * 1e3, dTheirs > 0 ? dOurs / dTheirs : 0.0);
    printNote(ach);
}

void runWarpSection()
{
    benchWarp(true);
    benchWarp(false);
}

const SectionRegistrar s_cRegistrar("warp", &runWarpSection);

} // namespace
