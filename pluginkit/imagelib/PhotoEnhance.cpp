/*
 * Deblurs 8-bit pictures in place by Lucy-Richardson deconvolution with a Gaussian disc, and
 * enhances detail by a weighted-least-squares smoothing, for three-byte DIB pixels or one-byte
 * gray planes. On the CPU, lrPicture clamps the radius and calls lrWithGaussian, which builds the
 * disc once and alternates lrStep between two estimate buffers in the caller's work area, reusing
 * one LRScratch so that the padded observed plane is filled only on the first step. The colour WLS
 * entry splits the DIB into three planes in its work buffer, runs the gray solver on each plane
 * and interleaves the results back. The gray solver computes edge weights from log values and then
 * refines a smoothed plane by in-place sweeps.
 */
#include "PhotoEnhance.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "CUDA_PhotoEnhance.h"
#include "ImageFormat.h"
#include "ImageView.h"

namespace {

typedef unsigned char uchar;

// Bounds the radius in lrPicture and the kernel side in lrStepChecked, which accepts n up to 2 x
// 10 + 1 = 21.
enum { LR_MAX_RADIUS = 10 };

inline int clampInt(int v, int nLow, int nHigh)
{
    return v < nLow ? nLow : (v > nHigh ? nHigh : v);
}

// ------------------------------------------------------------ Lucy-Richardson

// Normalised Gaussian disc of radius r, rows of n = 2r + 1.
void lrDisc(float fSigma, int r, std::vector<float>& vDisc)
{
    // Points with i² + j² > r² stay 0, so for r = 1 the four corners (q = 2) drop out and the disc
    // is a plus of five weights; for r = 0 it is the single weight 1.
    const int n = 2 * r + 1;
    vDisc.assign(static_cast<size_t>(n) * n, 0.0f);
    // dScale cancels in the division by fSum, so only the shape exp(-q / (2 sigma²)) decides the
    // weights; fSum is positive because the centre (q = 0) always contributes.
    const double dScale = 1.0 / (static_cast<double>(fSigma) * 6.28318 * static_cast<double>(fSigma));
    const float fDen = (fSigma + fSigma) * fSigma;
    float fSum = 0.0f;
    for (int j = -r; j <= r; ++j)
    {
        for (int i = -r; i <= r; ++i)
        {
            const int q = i * i + j * j;
            float v = 0.0f;
            if (q <= r * r)
            {
                const float fExp = static_cast<float>(-q) / fDen;
                v = static_cast<float>(dScale * std::exp(static_cast<double>(fExp)));
            }
            // i runs along x but indexes rows here; the disc is symmetric in i and j, so the
            // transpose gives the same table.
            vDisc[static_cast<size_t>(i + r) * n + (j + r)] = v;
            fSum += v;
        }
    }
    for (float& v : vDisc)
    {
        v /= fSum;
    }
}

// Planes of one step with a border of r on every side, edge values repeated,
// so that the window sums run along rows without clamping.
struct LRScratch
{
    // The padded planes keep their size between steps; the caller must keep w, h and r unchanged
    // while it reuses one scratch.
    std::vector<float> vEstimate; // float gray of the estimate
    std::vector<float> vObserved; // float gray of the observed picture
    std::vector<float> vBlurred;  // max(blurred, 1)
    // One row of w float sums, reused by both passes of lrStep.
    std::vector<float> vAcc;
};

template <class F>
void fillPadded(std::vector<float>& vPlane, int w, int h, int r, F value)
{
    // The plane is (w + 2r) x (h + 2r), and resize rather than assign is enough because every
    // element is written below.
    const int nPw = w + 2 * r;
    vPlane.resize(static_cast<size_t>(nPw) * (h + 2 * r));
    for (int y = 0; y < h; ++y)
    {
        float* p = vPlane.data() + static_cast<size_t>(y + r) * nPw;
        for (int x = 0; x < w; ++x)
        {
            p[x + r] = value(x, y);
        }
        // Each row is finished before the top and bottom copies, so the corners repeat the corner
        // pixels; with w = 3 and r = 2 a row a b c becomes a a a b c c c.
        for (int k = 0; k < r; ++k)
        {
            p[k] = p[r];
            p[w + r + k] = p[w + r - 1];
        }
    }
    const size_t nRow = static_cast<size_t>(nPw) * sizeof(float);
    for (int k = 0; k < r; ++k)
    {
        std::memcpy(vPlane.data() + static_cast<size_t>(k) * nPw, vPlane.data() + static_cast<size_t>(r) * nPw, nRow);
        std::memcpy(vPlane.data() + static_cast<size_t>(h + r + k) * nPw,
                    vPlane.data() + static_cast<size_t>(h + r - 1) * nPw, nRow);
    }
}

// Value of a pixel in the step: the float gray (rounded) of a colour pixel,
// the byte of a gray one.
template <int C>
inline float lrValue(const uchar* puchPix)
{
    return C == 3 ? static_cast<float>(Nivo::grayValueOfDIB(puchPix)) : static_cast<float>(puchPix[0]);
}

using Nivo::pictureView;

template <int C>
void lrStep(uchar* puchBlurred, uchar* puchOut, const uchar* puchEstimate, const uchar* puchObserved, int w, int h,
            const float* pfKernel, int n, bool bObservedReady, LRScratch& s)
{
    // Padded row y + i, column x + j holds pixel (x + j - r, y + i - r), so the i, j loops cover
    // the window centred on (x, y) without bounds checks.
    const int r = n / 2;
    const int nPw = w + 2 * r;
    const Nivo::ImageView<const uchar> est = pictureView(static_cast<const uchar*>(puchEstimate), w, h, C);
    const Nivo::ImageView<const uchar> obs = pictureView(static_cast<const uchar*>(puchObserved), w, h, C);
    const Nivo::ImageView<uchar> out = pictureView(puchOut, w, h, C);
    // Built without a channel count, so blurred is read and written as one byte per pixel even
    // when C is 3.
    const Nivo::ImageView<uchar> blurred(puchBlurred, w, h);
    fillPadded(s.vEstimate, w, h, r, [&](int x, int y) { return lrValue<C>(est.ptr(x, y)); });
    // When set, s.vObserved already holds this observed picture from an earlier step with the same
    // size and radius.
    if (!bObservedReady)
    {
        fillPadded(s.vObserved, w, h, r, [&](int x, int y) { return lrValue<C>(obs.ptr(x, y)); });
    }
    s.vAcc.resize(w);
    float* acc = s.vAcc.data();
    // The estimate re-blurred; the disc's zeros add nothing.
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            acc[x] = 0.0f;
        }
        for (int i = 0; i < n; ++i)
        {
            const float* row = s.vEstimate.data() + static_cast<size_t>(y + i) * nPw;
            for (int j = 0; j < n; ++j)
            {
                const float k = pfKernel[i * n + j];
                if (k == 0.0f)
                {
                    continue;
                }
                const float* src = row + j;
                for (int x = 0; x < w; ++x)
                {
                    acc[x] += src[x] * k;
                }
            }
        }
        uchar* b = blurred.row(y);
        for (int x = 0; x < w; ++x)
        {
            // The re-blurred estimate is truncated to a byte and capped at 255, so the correction
            // below divides by these byte values rather than by the float sums.
            b[x] = static_cast<uchar>(static_cast<int>(acc[x] < 255.0f ? acc[x] : 255.0f));
        }
    }
    fillPadded(s.vBlurred, w, h, r, [&](int x, int y) {
        const uchar v = blurred.at(x, y);
        // The floor of 1 keeps every divisor of the correction positive; a black pixel of the
        // blurred estimate divides by 1.
        return static_cast<float>(v < 1 ? 1 : v);
    });
    // The correction through the mirrored disc.
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            acc[x] = 0.0f;
        }
        for (int i = 0; i < n; ++i)
        {
            const size_t nRow = static_cast<size_t>(y + i) * nPw;
            for (int j = 0; j < n; ++j)
            {
                // The kernel is flipped in both axes; for the symmetric disc this reads the same
                // weights, but kernels passed to the public step need not be symmetric.
                const float k = pfKernel[(n - 1 - i) * n + (n - 1 - j)];
                if (k == 0.0f)
                {
                    continue;
                }
                const float* o = s.vObserved.data() + nRow + j;
                const float* d = s.vBlurred.data() + nRow + j;
                for (int x = 0; x < w; ++x)
                {
                    acc[x] += (o[x] * k) / d[x];
                }
            }
        }
        const uchar* e = est.row(y);
        uchar* o = out.row(y);
        for (int x = 0; x < w; ++x)
        {
            for (int c = 0; c < C; ++c)
            {
                // Every channel of a colour pixel is scaled by the same ratio, taken from the gray
                // planes.
                const float v = static_cast<float>(e[C * x + c]) * acc[x];
                o[C * x + c] = v > 255.0f ? 255 : static_cast<uchar>(static_cast<int>(v));
            }
        }
    }
}

template <int C>
void lrWithGaussian(uchar* puchWork, uchar* puchImg, int w, int h, float fSigma, int r, int nIterations)
{
    // The negated comparison also turns away a NaN sigma.
    if (puchWork == nullptr || puchImg == nullptr || w < 1 || h < 1 || !(fSigma >= 1.1920929e-7f)
        || nIterations < 1)
    {
        return;
    }
    // Colour rows use the padded DIB stride; gray rows are w bytes.
    const size_t nStride = C == 3 ? static_cast<size_t>(Nivo::ImageFormat::DIBStride(w)) : static_cast<size_t>(w);
    const size_t nBytes = nStride * h;
    std::vector<float> vDisc;
    lrDisc(fSigma, r, vDisc);
    const int n = 2 * r + 1;
    // Work holds three regions of nBytes each: two estimate buffers and the gray re-blurred plane.
    uchar* puchE0 = puchWork;
    uchar* puchE1 = puchWork + nBytes;
    uchar* puchBlurred = puchWork + 2 * nBytes;
    // puchImg stays the observed picture for all iterations; it is overwritten only after the last
    // step.
    std::memcpy(puchE0, puchImg, nBytes);
    LRScratch s;
    for (int k = 0; k < nIterations; ++k)
    {
        // Even steps read E0 and write E1, odd steps the reverse; with 3 iterations the chain is
        // E0 to E1, E1 to E0, E0 to E1, so the result is in E1.
        if ((k & 1) == 0)
        {
            lrStep<C>(puchBlurred, puchE1, puchE0, puchImg, w, h, vDisc.data(), n, k > 0, s);
        }
        else
        {
            lrStep<C>(puchBlurred, puchE0, puchE1, puchImg, w, h, vDisc.data(), n, true, s);
        }
    }
    const uchar* puchLast = (nIterations & 1) != 0 ? puchE1 : puchE0;
    for (int y = 0; y < h; ++y)
    {
        // Only w x C bytes per row are copied, so the padding bytes of a DIB row keep their
        // values.
        std::memcpy(puchImg + y * nStride, puchLast + y * nStride, static_cast<size_t>(w) * C);
    }
}

// Radius limited to 0..10, then the twin or the iterations.
template <int C>
void lrPicture(char* pchWork, uchar* puchImg, int w, int h, float fSigma, int nRadius, int nIterations, bool bUseGpu)
{
    // A negative radius gives r = 0, a 1 x 1 disc, where one step yields about observed x estimate
    // / estimate, close to the observed picture.
    const int r = clampInt(nRadius, 0, LR_MAX_RADIUS);
    if (bUseGpu)
    {
        if (C == 3)
        {
            // The GPU routines take no work buffer; pchWork is used only on the CPU path.
            Nivo::CUDA_LRWithGaussian(puchImg, w, h, fSigma, r, nIterations);
        }
        else
        {
            Nivo::CUDA_LRWithGaussianGray(puchImg, w, h, fSigma, r, nIterations);
        }
        return;
    }
    lrWithGaussian<C>(reinterpret_cast<uchar*>(pchWork), puchImg, w, h, fSigma, r, nIterations);
}

template <int C>
void lrStepChecked(uchar* puchBlurred, uchar* puchOut, uchar* puchEstimate, uchar* puchObserved, int w, int h,
                   const float* pfKernel, int n)
{
    // The kernel values themselves are not checked, only the pointer and an odd side from 1 to 21.
    if (puchBlurred == nullptr || puchOut == nullptr || puchEstimate == nullptr || puchObserved == nullptr
        || pfKernel == nullptr || w < 1 || h < 1 || n < 1 || n > 2 * LR_MAX_RADIUS + 1 || (n & 1) == 0)
    {
        return;
    }
    // A fresh scratch per call, which is why the observed plane is always filled (false below).
    LRScratch s;
    lrStep<C>(puchBlurred, puchOut, puchEstimate, puchObserved, w, h, pfKernel, n, false, s);
}

// ------------------------------------------------------------ WLS

// Weight -lambda / (|dL|^alpha + 0.0001), the power in double.
inline float wlsWeight(float fDiff, float fAlpha, float fLambda)
{
    // A zero difference gives -lambda / 0.0001, so with lambda 1 the weight is -10000; any lambda
    // of 0 or above gives weights of 0 or below.
    return -fLambda / static_cast<float>(std::pow(static_cast<double>(std::fabs(fDiff)), static_cast<double>(fAlpha))
                                         + 0.0001);
}

void enhanceWlsGray(float* pfWork, uchar* puchImg, int w, int h, float fAlpha, float fLambda, float fRate,
                    int nIterations)
{
    // Work holds five planes of N floats: I, Ax, Ay, D and U, where U first holds the log values.
    const size_t N = static_cast<size_t>(w) * h;
    float* I = pfWork;
    float* Ax = pfWork + N;
    float* Ay = pfWork + 2 * N;
    float* D = pfWork + 3 * N;
    float* U = pfWork + 4 * N;
    float afLog[256];
    // log 0 is not finite, so index 0 takes a fixed finite negative constant; afLog[255] is 0, and
    // every other entry lies below 0.
    afLog[0] = -36.043674f;
    for (int v = 1; v < 256; ++v)
    {
        afLog[v] = std::log(static_cast<float>(v / 255.0));
    }
    for (size_t i = 0; i < N; ++i)
    {
        I[i] = static_cast<float>(puchImg[i]) / 255.0f;
        U[i] = afLog[puchImg[i]];
    }
    // L takes 256 values: on large pictures the weights of all value pairs
    // are computed once.
    std::vector<float> vPair;
    // Above 65536 pixels the 65536 entries of the table cost fewer pow calls than one per
    // neighbour pair; entry a x 256 + b matches weight(i, j) for bytes a at i and b at j.
    if (N > 65536)
    {
        vPair.resize(256 * 256);
        for (int a = 0; a < 256; ++a)
        {
            for (int b = 0; b < 256; ++b)
            {
                vPair[a * 256 + b] = wlsWeight(afLog[b] - afLog[a], fAlpha, fLambda);
            }
        }
    }
    auto weight = [&](size_t i, size_t j) {
        return vPair.empty() ? wlsWeight(U[j] - U[i], fAlpha, fLambda) : vPair[puchImg[i] * 256 + puchImg[j]];
    };
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const size_t i = static_cast<size_t>(y) * w + x;
            // Ax[i] links i to its right neighbour and Ay[i] to the one below; the last column and
            // last row get 0, which also cancels the row wrap of i + 1 in the sweeps.
            Ax[i] = x < w - 1 ? weight(i, i + 1) : 0.0f;
            Ay[i] = y < h - 1 ? weight(i, i + w) : 0.0f;
        }
    }
    for (size_t i = 0; i < N; ++i)
    {
        const float fUp = i >= static_cast<size_t>(w) ? Ay[i - w] : 0.0f;
        const float fLeft = i >= 1 ? Ax[i - 1] : 0.0f;
        // D is the diagonal of the system: 1 minus the four weights at the pixel, so with weights
        // of 0 or below D is at least 1; an interior pixel in a flat area with lambda 1 gets 1 + 4
        // x 10000 = 40001.
        D[i] = 1.0f - (((Ax[i] + fUp) + fLeft) + Ay[i]);
        // The sweeps start from the picture itself.
        U[i] = I[i];
    }
    // Sweeps in place: U(i - 1) and U(i - w) already hold this sweep's values.
    for (int k = 0; k < nIterations; ++k)
    {
        // Each pass is a Gauss-Seidel sweep of D U + (neighbour weights) U = I; with no iterations
        // U stays equal to I.
        for (size_t i = 0; i < N; ++i)
        {
            float s = 0.0f;
            if (i + 1 < N)
            {
                s += Ax[i] * U[i + 1];
            }
            if (i + w < N)
            {
                s += Ay[i] * U[i + w];
            }
            if (i >= 1)
            {
                s += Ax[i - 1] * U[i - 1];
            }
            if (i >= static_cast<size_t>(w))
            {
                s += Ay[i - w] * U[i - w];
            }
            U[i] = (I[i] - s) / D[i];
        }
    }
    for (size_t i = 0; i < N; ++i)
    {
        // A rate of 0 gives the smoothed plane, 1 the input, above 1 amplified detail: I = 0.6, U
        // = 0.5, rate 2 gives 0.7 x 255 = 178.5, stored as 178.
        const float v = (U[i] + (I[i] - U[i]) * fRate) * 255.0f;
        // Values at 255 or above become 255; those at 0 or below, and NaN, become 0.
        puchImg[i] = v >= 255.0f ? 255 : (v > 0.0f ? static_cast<uchar>(static_cast<int>(v)) : 0);
    }
}

} // namespace

namespace Nivo
{

void PhotoEnhance::LRWithGaussian(char* pchWork, unsigned char* puchDIB, int nWidth, int nHeight, float fSigma,
                                  int nRadius, int nIterations, bool bUseGpu)
{
    lrPicture<3>(pchWork, puchDIB, nWidth, nHeight, fSigma, nRadius, nIterations, bUseGpu);
}

void PhotoEnhance::LRWithGaussianGray(char* pchWork, unsigned char* puchImg, int nWidth, int nHeight, float fSigma,
                                      int nRadius, int nIterations, bool bUseGpu)
{
    lrPicture<1>(pchWork, puchImg, nWidth, nHeight, fSigma, nRadius, nIterations, bUseGpu);
}

void PhotoEnhance::doALucyRichardsonStep(unsigned char* puchBlurred, unsigned char* puchOut,
                                         unsigned char* puchEstimate, unsigned char* puchObserved, int nWidth,
                                         int nHeight, float* pfKernel, int n)
{
    lrStepChecked<3>(puchBlurred, puchOut, puchEstimate, puchObserved, nWidth, nHeight, pfKernel, n);
}

void PhotoEnhance::doALucyRichardsonStepGray(unsigned char* puchBlurred, unsigned char* puchOut,
                                             unsigned char* puchEstimate, unsigned char* puchObserved, int nWidth,
                                             int nHeight, float* pfKernel, int n)
{
    lrStepChecked<1>(puchBlurred, puchOut, puchEstimate, puchObserved, nWidth, nHeight, pfKernel, n);
}

void PhotoEnhance::EnhanceWlsFilterGray(float* pfWork, unsigned char* puchImg, int nWidth, int nHeight, float fAlpha,
                                        float fLambda, float fRate, int nIterations, bool bUseGpu)
{
    // The GPU branch comes before the checks because the colour form passes a null work pointer
    // when the GPU is used.
    if (bUseGpu)
    {
        CUDA_EnhanceWlsFilter(puchImg, nWidth, nHeight, fAlpha, fLambda, fRate, nIterations);
        return;
    }
    // The CPU path needs 5 x w x h floats in pfWork.
    if (pfWork == nullptr || puchImg == nullptr || nWidth < 1 || nHeight < 1)
    {
        return;
    }
    enhanceWlsGray(pfWork, puchImg, nWidth, nHeight, fAlpha, fLambda, fRate, nIterations);
}

void PhotoEnhance::EnhanceWlsFilter(char* pchWork, unsigned char* puchDIB, int nWidth, int nHeight, float fAlpha,
                                    float fLambda, float fRate, int nIterations, bool bUseGpu)
{
    // The byte work is checked even for the GPU, since the planes are split in pchWork on both
    // paths.
    if (pchWork == nullptr || puchDIB == nullptr || nWidth < 1 || nHeight < 1)
    {
        return;
    }
    // Plane c starts at c x N and is stored row by row without padding, while DIB rows advance by
    // the padded stride.
    const size_t N = static_cast<size_t>(nWidth) * nHeight;
    const size_t nStride = static_cast<size_t>(ImageFormat::DIBStride(nWidth));
    uchar* puchPlanes = reinterpret_cast<uchar*>(pchWork);
    for (int y = 0; y < nHeight; ++y)
    {
        const uchar* p = puchDIB + y * nStride;
        for (int x = 0; x < nWidth; ++x)
        {
            for (int c = 0; c < 3; ++c)
            {
                puchPlanes[c * N + static_cast<size_t>(y) * nWidth + x] = p[3 * x + c];
            }
        }
    }
    std::vector<float> vFloat;
    // One float buffer serves all three planes in turn, as each gray call rebuilds every value it
    // reads.
    if (!bUseGpu)
    {
        vFloat.resize(5 * N);
    }
    for (int c = 0; c < 3; ++c)
    {
        // Each plane takes its weights from its own values, so the channels can smooth across
        // different edges.
        EnhanceWlsFilterGray(vFloat.empty() ? nullptr : vFloat.data(), puchPlanes + c * N, nWidth, nHeight, fAlpha,
                             fLambda, fRate, nIterations, bUseGpu);
    }
    for (int y = 0; y < nHeight; ++y)
    {
        uchar* p = puchDIB + y * nStride;
        for (int x = 0; x < nWidth; ++x)
        {
            for (int c = 0; c < 3; ++c)
            {
                p[3 * x + c] = puchPlanes[c * N + static_cast<size_t>(y) * nWidth + x];
            }
        }
    }
}

} // namespace Nivo
