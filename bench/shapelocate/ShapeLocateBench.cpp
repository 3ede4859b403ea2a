// Contour-template search on a 1280 x 1024 scene (photo background, a drawn
// bracket of about 200 x 160 px at a known pose, clutter, noise), one thread:
// median milliseconds per search and the pose error, beside OpenCV's
// coarse-to-fine rotation search with matchTemplate (TM_CCOEFF_NORMED,
// rotated templates at quarter scale, refined at full scale) and OpenCV's
// generalized Hough transform (Guil) on Canny edges, template set once.
// Then the pose table of the tests (three drawn parts turned every 15
// degrees at two sub-pixel offsets, 220 x 200 scenes): per part how many
// are found, the mean and largest position and angle error, and the time;
// "ShapeLocateBench -v" lists every pose not found or outside 1 px (in x or
// y) or the angle tolerance of the tests. It runs on the processors it was
// started with (taskset -c N to choose one).

#include "DrawnParts.h"
#include "algorithmimpl.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
const double kX = 1000, kY = 260, kAngle = 17;
// Votes the Guil detector asks for (angle, scale, position).
const int kGuilAngleThresh = 60, kGuilScaleThresh = 20, kGuilPosThresh = 20;
const int kGuilRuns = 3;

// The bracket at twice the tests' size and a little taller (200 x 160).
void drawBracket(QPainter& p, double cx, double cy, double a)
{
    shapetest::drawBracket(p, cx, cy, a, 30, 2.0, 40, -20);
}

std::vector<unsigned char> gray(const QImage& c)
{
    const QImage g = c.convertToFormat(QImage::Format_Grayscale8);
    std::vector<unsigned char> v(static_cast<size_t>(g.width()) * g.height());
    for (int y = 0; y < g.height(); ++y)
        std::copy(g.constScanLine(y), g.constScanLine(y) + g.width(), v.begin() + static_cast<long>(y) * g.width());
    return v;
}

template <class F>
double medianMs(F fn, int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
    {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        v.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The pose table: found (a confidence above 0.8), position error (distance
// from the drawn centre), angle error; per part and over all.
void poseTable(bool bVerbose)
{
    using namespace shapetest;
    const PoseTableRun cRun(100);
    const std::vector<PoseCase> vCases = shapetest::poseTable();
    struct Sums
    {
        int nCases = 0, nFound = 0, nNear = 0, nTurned = 0;
        double dPos = 0, dPosMax = 0, dAngle = 0, dAngleMax = 0, dX = 0, dY = 0, dMs = 0;
    } astSums[4];
    for (const PoseCase& c : vCases)
    {
        const std::vector<unsigned char> vPicture = cRun.picture(c);
        PoseResult r;
        const double ms = medianMs([&]() { r = cRun.search(c, vPicture); }, 1);
        for (Sums* p : {&astSums[static_cast<int>(c.ePart)], &astSums[3]})
        {
            ++p->nCases;
            p->dMs += ms;
            if (!(r.fConfidence > 0.8f))
                continue;
            ++p->nFound;
            p->nNear += r.within(1.0, 360.0);
            p->nTurned += r.within(1e9, POSE_ANGLE_TOLERANCE);
            const double d = std::hypot(r.dErrX, r.dErrY);
            p->dPos += d;
            p->dPosMax = std::max(p->dPosMax, d);
            p->dX += r.dErrX;
            p->dY += r.dErrY;
            p->dAngle += std::fabs(r.dErrAngle);
            p->dAngleMax = std::max(p->dAngleMax, std::fabs(r.dErrAngle));
        }
        if (bVerbose && (!(r.fConfidence > 0.8f) || !r.within(1.0, POSE_ANGLE_TOLERANCE)))
            std::printf("    %-7s %6.1f deg +%.2f: score %.3f  error (%+.2f, %+.2f) px %+.2f deg\n", partName(c.ePart),
                        c.dAngle, c.dOffset, r.fConfidence, r.dErrX, r.dErrY, r.dErrAngle);
    }
    std::printf("Pose table: %zu poses (3 parts, every 15 deg, offsets 0 and 0.5 px), one thread\n", vCases.size());
    for (int k = 0; k < 4; ++k)
    {
        const Sums& st = astSums[k];
        const double n = std::max(1, st.nFound);
        std::printf("  %-7s found %3d/%3d, within 1 px %3d, within %.1f deg %3d  position error mean %.2f max %.2f px "
                    "(mean x %+.2f y %+.2f)  angle error mean %.2f max %.2f deg  %.2f ms a search\n",
                    k < 3 ? partName(static_cast<Part>(k)) : "all", st.nFound, st.nCases, st.nNear,
                    POSE_ANGLE_TOLERANCE, st.nTurned, st.dPos / n,
                    st.dPosMax, st.dX / n, st.dY / n, st.dAngle / n, st.dAngleMax, st.dMs / std::max(1, st.nCases));
    }
}
} // namespace

int main(int argc, char** argv)
{
    const int W = 1280, H = 1024;
    QImage cScene(W, H, QImage::Format_RGB32);
    {
        const QImage cPhoto(SHAPELOCATE_BENCH_DATA "/camera.png");
        QPainter p(&cScene);
        p.drawImage(QRect(0, 0, W, H), cPhoto);
        p.setRenderHint(QPainter::Antialiasing);
        std::mt19937 rng(5);
        for (int i = 0; i < 25; ++i)
        {
            const int v = rng() % 256;
            p.setBrush(QColor(v, v, v));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(rng() % W, rng() % H), 10 + rng() % 40, 10 + rng() % 30);
        }
        drawBracket(p, kX, kY, kAngle);
    }
    std::vector<unsigned char> vScene = gray(cScene);
    {
        std::mt19937 rng(7);
        std::normal_distribution<float> n(0.0f, 6.0f);
        for (unsigned char& c : vScene)
            c = static_cast<unsigned char>(std::min(255.0f, std::max(0.0f, c + n(rng))));
    }
    // Template: the bracket upright on a plain background, 260 x 220.
    const int tw = 260, th = 220;
    QImage cTmpl(tw, th, QImage::Format_RGB32);
    cTmpl.fill(qRgb(200, 200, 200));
    {
        QPainter p(&cTmpl);
        p.setRenderHint(QPainter::Antialiasing);
        drawBracket(p, (tw - 1) / 2.0, (th - 1) / 2.0, 0);
    }
    const std::vector<unsigned char> vTmpl = gray(cTmpl);
    AlgorithmImpl::loadTemplate(1, vTmpl.data(), nullptr, tw, th, 50, 500, 50);

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("ShapeLocateBench: %dx%d scene, bracket %dx%d at (%.0f, %.0f) %.0f deg, one thread\n", W, H, 200, 160,
                kX, kY, kAngle);
    for (float fRange : {180.0f, 30.0f})
    {
        float a = 0, dx = 0, dy = 0, c = 0;
        const double ms = medianMs(
            [&]() {
                c = AlgorithmImpl::countMatchGray8(1, vScene.data(), W, H, fRange, 0.6f, &a, &dx, &dy, 0, nullptr,
                                                   false);
            },
            7);
        const double ex = dx + (W - 1) / 2.0 - kX, ey = dy + (H - 1) / 2.0 - kY;
        double ea = std::fmod(a - kAngle + 540.0, 360.0) - 180.0;
        std::printf("  ours   +-%3.0f deg: %8.2f ms  score %.3f  error %.2f px %.2f deg\n", fRange, ms, c,
                    std::hypot(ex, ey), ea);
#ifdef LUMO_BENCH_OPENCV
        cv::setNumThreads(1);
        const cv::Mat mScene(H, W, CV_8U, vScene.data());
        const cv::Mat mTmpl(th, tw, CV_8U, const_cast<unsigned char*>(vTmpl.data()));
        double bx = 0, by = 0, ba = 0;
        const double cvms = medianMs(
            [&]() {
                cv::Mat sSmall, tSmall;
                cv::resize(mScene, sSmall, cv::Size(), 0.25, 0.25, cv::INTER_AREA);
                cv::resize(mTmpl, tSmall, cv::Size(), 0.25, 0.25, cv::INTER_AREA);
                double best = -2;
                auto search = [&](const cv::Mat& s, const cv::Mat& t, double ang, double& score, cv::Point& loc) {
                    const cv::Mat r = cv::getRotationMatrix2D(cv::Point2f((t.cols - 1) / 2.0f, (t.rows - 1) / 2.0f),
                                                              -ang, 1.0);
                    cv::Mat tr, res;
                    cv::warpAffine(t, tr, r, t.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
                    cv::matchTemplate(s, tr, res, cv::TM_CCOEFF_NORMED);
                    cv::minMaxLoc(res, nullptr, &score, nullptr, &loc);
                };
                for (double ang = -fRange; ang <= fRange; ang += 4)
                {
                    double s;
                    cv::Point l;
                    search(sSmall, tSmall, ang, s, l);
                    if (s > best)
                    {
                        best = s;
                        ba = ang;
                        bx = (l.x + (tSmall.cols - 1) / 2.0) * 4;
                        by = (l.y + (tSmall.rows - 1) / 2.0) * 4;
                    }
                }
                // Full scale around the coarse pose.
                const int m = 12;
                const cv::Rect roi(std::max(0, int(bx - tw / 2 - m)), std::max(0, int(by - th / 2 - m)), tw + 2 * m,
                                   th + 2 * m);
                const cv::Mat sub = mScene(roi & cv::Rect(0, 0, W, H));
                double fine = -2, fa = ba;
                for (double ang = ba - 3; ang <= ba + 3; ang += 0.5)
                {
                    double s;
                    cv::Point l;
                    search(sub, mTmpl, ang, s, l);
                    if (s > fine)
                    {
                        fine = s;
                        fa = ang;
                        bx = roi.x + l.x + (tw - 1) / 2.0;
                        by = roi.y + l.y + (th - 1) / 2.0;
                    }
                }
                ba = fa;
            },
            3);
        double cea = std::fmod(ba - kAngle + 540.0, 360.0) - 180.0;
        std::printf("  OpenCV +-%3.0f deg: %8.2f ms  error %.2f px %.2f deg   ratio ours/OpenCV %.2f\n", fRange, cvms,
                    std::hypot(bx - kX, by - kY), cea, ms / cvms);

        // Generalized Hough (Guil): edges of the template and the scene by
        // Canny, rotation only (scale 1), 1 degree steps over the range, at
        // quarter scale as the coarse matchTemplate stage (at full scale one
        // search takes minutes).
        // Its angles run 0..360: a range around 0 is searched as two
        // intervals, each with a detector of its own.
        cv::Mat sQuarter, tQuarter;
        cv::resize(mScene, sQuarter, cv::Size(), 0.25, 0.25, cv::INTER_AREA);
        cv::resize(mTmpl, tQuarter, cv::Size(), 0.25, 0.25, cv::INTER_AREA);
        std::vector<cv::Ptr<cv::GeneralizedHoughGuil>> vGuil;
        const double adIntervals[2][2] = {{0, fRange}, {360 - fRange, 360}};
        for (const auto& iv : adIntervals)
        {
            if (iv[1] <= iv[0])
                continue;
            cv::Ptr<cv::GeneralizedHoughGuil> pGuil = cv::createGeneralizedHoughGuil();
            pGuil->setCannyLowThresh(50);
            pGuil->setCannyHighThresh(100);
            pGuil->setMinDist(25);
            pGuil->setLevels(360);
            pGuil->setMinAngle(iv[0]);
            pGuil->setMaxAngle(iv[1]);
            pGuil->setAngleStep(1);
            // Scale 1 only (the detector wants a range: one step of it).
            pGuil->setMinScale(0.999);
            pGuil->setMaxScale(1.0);
            pGuil->setScaleStep(0.05);
            pGuil->setAngleThresh(kGuilAngleThresh);
            pGuil->setScaleThresh(kGuilScaleThresh);
            pGuil->setPosThresh(kGuilPosThresh);
            pGuil->setTemplate(tQuarter);
            vGuil.push_back(pGuil);
            if (fRange >= 180)
                break; // 0..360 in one
        }
        std::vector<cv::Vec4f> vPos;
        std::vector<cv::Vec3i> vVotes;
        const double guilms = medianMs(
            [&]() {
                vPos.clear();
                vVotes.clear();
                for (const auto& pGuil : vGuil)
                {
                    std::vector<cv::Vec4f> vP;
                    std::vector<cv::Vec3i> vV;
                    pGuil->detect(sQuarter, vP, vV);
                    vPos.insert(vPos.end(), vP.begin(), vP.end());
                    vVotes.insert(vVotes.end(), vV.begin(), vV.end());
                }
            },
            kGuilRuns);
        // The strongest position (its angle turns as ours: clockwise on the
        // screen, y down).
        int nBest = -1;
        for (size_t i = 0; i < vPos.size(); ++i)
            if (nBest < 0 || vVotes[i][0] > vVotes[static_cast<size_t>(nBest)][0])
                nBest = static_cast<int>(i);
        if (nBest < 0)
            std::printf("  Guil   +-%3.0f deg: %8.2f ms  nothing found   ratio ours/Guil %.3f\n", fRange, guilms,
                        ms / guilms);
        else
        {
            const cv::Vec4f& v = vPos[static_cast<size_t>(nBest)];
            const double gea = std::fmod(v[3] - kAngle + 540.0, 360.0) - 180.0;
            std::printf("  Guil   +-%3.0f deg: %8.2f ms  error %.2f px %.2f deg   ratio ours/Guil %.3f\n", fRange,
                        guilms, std::hypot(v[0] * 4 + 1.5 - kX, v[1] * 4 + 1.5 - kY), gea, ms / guilms);
        }
#endif
    }
    poseTable(argc > 1 && std::strcmp(argv[1], "-v") == 0);
    return 0;
}
