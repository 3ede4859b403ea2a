/*
 * Finds candidate points of a two-valued image that lie on straight strokes. countAngleBlock gives
 * each candidate a direction from the candidates in its own and the eight surrounding grid cells,
 * and findProbeBlock samples len points through the candidate along that direction and marks the
 * candidate, and optionally the sampled line, in out when enough of them are set. Candidates are
 * laid out on a side x side thread grid, one thread each. findWithProbe validates the lists,
 * uploads everything, zeroes out and the histograms, then runs the two kernels in order with a
 * synchronize after each, because the probe reads the angles the first kernel writes.
 */
#ifndef MONOPROCESSKERNELS_H
#define MONOPROCESSKERNELS_H

// Bodies and frame of the straight-probe search on two-valued images.

#include "GpuFrame.h"

namespace LumoMono
{
enum { PROBE_BINS = 180, PROBE_WINDOW = 30 };

// Shared by both kernels; cell is the pixel edge of a grid cell, gw x gh the cell count, and the
// candidates of cell c are indices cellStart[c] to cellStart[c] + cellCount[c] - 1 of xs and ys.
struct ProbeParams
{
    const unsigned char* mono;
    unsigned char* out;
    float* angles;
    const short* xs;
    const short* ys;
    unsigned char* hist;    // PROBE_BINS per candidate
    const int* cellStart;
    const int* cellCount;
    int w;
    int h;
    int n;
    int side;               // candidates laid out side x side
    int cell;
    int gw;
    int gh;
    int len;
    float ratio;
    bool drawLine;
};

// Candidate of a thread, or -1.
LUMO_HD int probeCandidate(const LumoIdx& idx, const ProbeParams& p)
{
    const int c = LumoGpu::pixelX(idx);
    const int r = LumoGpu::pixelY(idx);
    if (c >= p.side)
    {
        return -1;
    }
    const long long id = (long long)r * p.side + c;
    // side is floor(sqrt(n)) + 1, so side * side exceeds n and the spare threads return -1.
    // Example: n = 10 gives side 4, 16 threads, 6 idle.
    return id < p.n ? int(id) : -1;
}

// Direction of a candidate from the candidates of its cell and the cells
// around: the centre of the heaviest 30-degree window of the directions.
struct countAngleBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const ProbeParams& p)
    {
        const int id = probeCandidate(idx, p);
        if (id < 0)
        {
            return;
        }
        unsigned char* bins = p.hist + size_t(id) * PROBE_BINS;
        for (int b = 0; b < PROBE_BINS; ++b)
        {
            bins[b] = 0;
        }
        const int x = p.xs[id];
        const int y = p.ys[id];
        const int cx = x / p.cell;
        const int cy = y / p.cell;
        for (int gy = cy - 1; gy <= cy + 1; ++gy)
        {
            for (int gx = cx - 1; gx <= cx + 1; ++gx)
            {
                // Cells past the image edge are skipped, so candidates near an edge see fewer
                // neighbours.
                if (gx < 0 || gy < 0 || gx >= p.gw || gy >= p.gh)
                {
                    continue;
                }
                const int c = gy * p.gw + gx;
                const int nEnd = p.cellStart[c] + p.cellCount[c];
                for (int j = p.cellStart[c]; j < nEnd; ++j)
                {
                    const float a = atan2f(float(y - p.ys[j]), float(x - p.xs[j]));
                    // The angle is turned into degrees, and adding 180 to negatives folds opposite
                    // directions together. Example: -pi/2 gives -90, stored in bin 90; pi gives
                    // 180 and is clamped to 179.
                    int nBin = int(a / 3.14159f * 180.0f);
                    if (nBin < 0)
                    {
                        nBin += 180;
                    }
                    if (nBin > PROBE_BINS - 1)
                    {
                        nBin = PROBE_BINS - 1;
                    }
                    ++bins[nBin];
                }
            }
        }
        int nBestSum = 0;
        int nBestMoment = 0;
        // Slides a 30-bin window over the 151 possible starts; the strict comparison keeps the
        // first heaviest window.
        for (int s = 0; s <= PROBE_BINS - PROBE_WINDOW; ++s)
        {
            int nSum = 0;
            int nMoment = 0;
            for (int b = s; b < s + PROBE_WINDOW; ++b)
            {
                nSum += bins[b];
                nMoment += b * bins[b];
            }
            if (nSum > nBestSum)
            {
                nBestSum = nSum;
                nBestMoment = nMoment;
            }
        }
        // The truncated mean bin of the best window. Example: 10 entries at bin 40 and 10 at bin
        // 50 give 900 / 20 = 45. A candidate with no neighbours gets 0.
        p.angles[id] = nBestSum > 0 ? float(int(LumoGpu::fastDiv(float(nBestMoment), float(nBestSum)))) : 0.0f;
    }
};

// Truncation of a probe coordinate, kept defined far outside the image.
LUMO_HD int probeCoord(float v)
{
    // Also maps NaN to -1, which the bounds tests below reject.
    return v > -1.0e9f && v < 1.0e9f ? int(v) : -1;
}

// The probe of a candidate along its direction: the share of its points on
// set pixels decides, and with drawLine the probe is drawn.
struct findProbeBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const ProbeParams& p)
    {
        const int id = probeCandidate(idx, p);
        if (id < 0)
        {
            return;
        }
        const float a = p.angles[id];
        float t = 99999.0f;
        // At exactly 90 degrees the slope is replaced by 99999 instead of calling the tangent.
        if (fabsf(a - 90.0f) > 0.0001f)
        {
            const float r = a / 180.0f * 3.14159f;
            t = LumoGpu::fastDiv(LumoGpu::fastSin(r), LumoGpu::fastCos(r));
        }
        float dx = 1.0f;
        float dy = t;
        // From 45 to 135 degrees the probe steps one row at a time, otherwise one column at a
        // time. Example: a = 45 takes dy = 1, dx = 1 / tan.
        if (!(a < 45.0f || a > 135.0f))
        {
            dx = 1.0f / t;
            dy = 1.0f;
        }
        const int x = p.xs[id];
        const int y = p.ys[id];
        const int nHalf = p.len / 2;
        // The start is truncated once, and every point is an offset from that start.
        const int x0 = probeCoord(float(x) - float(nHalf) * dx);
        const int y0 = probeCoord(float(y) - dy * float(nHalf));
        int nHits = 0;
        for (int k = 0; k < p.len; ++k)
        {
            const int px = probeCoord(float(x0) + float(k) * dx);
            const int py = probeCoord(float(y0) + float(k) * dy);
            if (px >= 0 && py >= 0 && px < p.w && py < p.h && p.mono[size_t(py) * p.w + px] != 0)
            {
                ++nHits;
            }
        }
        // The probe passes only when the share of set points is strictly above ratio. Example: len
        // 20, ratio 0.5 needs at least 11 hits.
        if (!(LumoGpu::fastDiv(float(nHits), float(p.len)) > p.ratio))
        {
            return;
        }
        // Every write stores 1, so the order of threads writing the same pixel does not change the
        // result.
        p.out[size_t(y) * p.w + x] = 1;
        if (!p.drawLine)
        {
            return;
        }
        for (int k = 0; k < p.len; ++k)
        {
            const int px = probeCoord(float(x0) + float(k) * dx);
            const int py = probeCoord(float(y0) + float(k) * dy);
            if (px >= 0 && py >= 0 && px < p.w && py < p.h)
            {
                p.out[size_t(py) * p.w + px] = 1;
            }
        }
    }
};

// True when the candidates lie in the image and the cell tables list only
// existing candidates.
inline bool probeInputValid(int w, int h, const short* xs, const short* ys, int n, int cellCount, const int* cellStart,
                            const int* cellNum)
{
    for (int i = 0; i < n; ++i)
    {
        if (xs[i] < 0 || ys[i] < 0 || xs[i] >= w || ys[i] >= h)
        {
            return false;
        }
    }
    for (int c = 0; c < cellCount; ++c)
    {
        // The count is compared with n minus the start, so start plus count is never formed in
        // int.
        if (cellStart[c] < 0 || cellNum[c] < 0 || cellStart[c] > n || cellNum[c] > n - cellStart[c])
        {
            return false;
        }
    }
    return true;
}

template <class L>
void findWithProbe(CUDA_Arithm& env, L& launcher, const unsigned char* mono, unsigned char* out, int w, int h,
                   int probeLen, float ratio, bool drawLine, const short* xs, const short* ys, int n, int cell,
                   const int* cellStart, const int* cellCount)
{
    LumoGrid grid;
    if (mono == nullptr || out == nullptr || xs == nullptr || ys == nullptr || cellStart == nullptr
        || cellCount == nullptr || w < 1 || h < 1 || n < 1 || cell < 1)
    {
        return;
    }
    ProbeParams p;
    // Square layout of the n candidates for the two-dimensional grid.
    p.side = int(sqrtf(float(n))) + 1;
    p.gw = int((long long)(w + (long long)cell - 1) / cell);
    p.gh = int((long long)(h + (long long)cell - 1) / cell);
    const long long nCells = (long long)p.gw * p.gh;
    // The cell limit keeps sizeof(int) * nCells within the INT_MAX that Slots::request accepts.
    if (!LumoGpu::gridFor(env, p.side, p.side, grid) || nCells > INT_MAX / 4
        || !probeInputValid(w, h, xs, ys, n, int(nCells), cellStart, cellCount))
    {
        return;
    }
    p.w = w;
    p.h = h;
    p.n = n;
    p.cell = cell;
    // The probe length is forced into 5..100; nHalf is len / 2.
    p.len = LumoGpu::clampInt(probeLen, 5, 100);
    p.ratio = ratio;
    p.drawLine = drawLine;
    const size_t nPixels = size_t(w) * size_t(h);
    const size_t nHist = size_t(PROBE_BINS) * size_t(n);
    const size_t nTable = sizeof(int) * size_t(nCells);
    LumoGpu::Slots slots(env);
    // Eight requests, the most one Slots set holds; a failure in any one fails ok() and the call
    // returns with out unchanged.
    unsigned char* dMono = slots.request<unsigned char>(nPixels);
    p.out = slots.request<unsigned char>(nPixels);
    p.angles = slots.request<float>(sizeof(float) * size_t(n));
    short* dXs = slots.request<short>(sizeof(short) * size_t(n));
    short* dYs = slots.request<short>(sizeof(short) * size_t(n));
    p.hist = slots.request<unsigned char>(nHist);
    int* dStart = slots.request<int>(nTable);
    int* dCount = slots.request<int>(nTable);
    // out is zeroed on the device, so pixels not marked come back 0.
    if (!slots.ok() || !slots.toDevice(dMono, mono, nPixels) || !slots.fill(p.out, 0, nPixels)
        || !slots.toDevice(dXs, xs, sizeof(short) * size_t(n)) || !slots.toDevice(dYs, ys, sizeof(short) * size_t(n))
        || !slots.fill(p.hist, 0, nHist) || !slots.toDevice(dStart, cellStart, nTable)
        || !slots.toDevice(dCount, cellCount, nTable))
    {
        return;
    }
    p.mono = dMono;
    p.xs = dXs;
    p.ys = dYs;
    p.cellStart = dStart;
    p.cellCount = dCount;
    // The synchronize between launches makes the angles complete before the probe reads them.
    if (launcher.template launch<countAngleBlock>(grid, p) && launcher.synchronize()
        && launcher.template launch<findProbeBlock>(grid, p) && launcher.synchronize())
    {
        slots.toHost(out, p.out, nPixels);
    }
}
}

#endif
