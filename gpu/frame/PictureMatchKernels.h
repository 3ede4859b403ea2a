/*
 * Finds where, and at what angle, a contour template sits in an image, given maps of candidate
 * points and of coarse and fine edge pixels. The host collects candidate pixels, picks 20 template
 * samples and sets a coarse angle step from the contour size. A device body then scores every
 * candidate and angle pair by the fraction of samples landing on the coarse map. Back on the host,
 * coarseRun picks each candidate's angle, a sweep of about 2 degrees either side scores the
 * contour points on the fine map, and nearby finds merge into score, angle, x, y records.
 */
#ifndef PICTUREMATCHKERNELS_H
#define PICTUREMATCHKERNELS_H

// Body and host part of the contour-template search: the coarse scores of
// every candidate and angle on the device, the run of best angles, the fine
// pass and the merging of records on the host.

#include <math.h>

#include <vector>

#include "GpuFrame.h"

namespace LumoShape
{
enum { SHAP_SAMPLES = 20 };

// One thread handles one candidate at one angle; the threads are laid out on a side x side square
// grid.
struct ShapParams
{
    const unsigned char* coarse;    // w x h
    float* scores;                  // nCand x nA, candidate by candidate
    const int* samples;             // SHAP_SAMPLES pairs (x, y) relative to the reference point
    const int* cand;                // nCand pairs (x, y)
    int w;
    int h;
    int nCand;
    int nA;
    // Side of the square thread grid, with side * side at least nCand * nA.
    int side;
    // a0 is the first angle and cs the step between angles, both in degrees.
    float a0;
    float cs;
};

// Where a point (sx, sy) relative to the reference lands for a reference
// point at (x, y), turned by sine s and cosine c.
LUMO_HD void landing(float sx, float sy, float s, float c, int x, int y, int& px, int& py)
{
    // Rotation, truncation toward zero, then offset: with s = 1 and c = 0 (90 degrees), the point
    // (3, 0) lands at (x, y + 3).
    px = int(c * sx - s * sy) + x;
    py = int(s * sx + c * sy) + y;
}

struct findShapBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const ShapParams& p)
    {
        const int col = LumoGpu::pixelX(idx);
        const int row = LumoGpu::pixelY(idx);
        if (col >= p.side)
        {
            return;
        }
        // Flat thread id over the square grid; ids at or past nCand * nA are the surplus from
        // rounding the grid up, and those threads exit.
        const long long id = (long long)row * p.side + col;
        if (id >= (long long)p.nCand * p.nA)
        {
            return;
        }
        // Scores are laid out candidate by candidate, so id = candidate * nA + k; with nA = 20, id
        // 45 is candidate 2 at angle index 5.
        const int nCand = int(id / p.nA);
        const int k = int(id % p.nA);
        const float fAngle = p.a0 + float(k) * p.cs;
        const float fRad = float(double(fAngle) * 3.14159 / 180.0);
        const float s = LumoGpu::fastSin(fRad);
        const float c = LumoGpu::fastCos(fRad);
        const int x = p.cand[2 * nCand];
        const int y = p.cand[2 * nCand + 1];
        int nHits = 0;
        for (int m = 0; m < SHAP_SAMPLES; ++m)
        {
            int px;
            int py;
            landing(float(p.samples[2 * m]), float(p.samples[2 * m + 1]), s, c, x, y, px, py);
            // Samples that land outside the map count as misses.
            if (px >= 0 && py >= 0 && px < p.w && py < p.h && p.coarse[size_t(py) * p.w + px] != 0)
            {
                ++nHits;
            }
        }
        // Score in 0..1: 15 hits out of 20 give 0.75.
        p.scores[id] = float(nHits) / float(SHAP_SAMPLES);
    }
};

// Coarse angle of one candidate from its scores in angle order: the mean of
// the run of angles within 0.01 of the best score, or 0 without a score above 0.
inline float coarseRun(const float* scores, int nA, float a0, float cs, int& coarse)
{
    float fBest = 0.0f;
    int nSum = 0;
    int nLen = 0;
    bool bOpen = false;
    for (int k = 0; k < nA; ++k)
    {
        const float fScore = scores[k];
        const float fAngle = a0 + float(k) * cs;
        // A strictly better score restarts the run at this angle and drops any earlier angles that
        // were within 0.01 of the old best.
        if (fScore > fBest)
        {
            fBest = fScore;
            nSum = int(fAngle);
            nLen = 1;
            bOpen = true;
        }
        else if (fBest - fScore < 0.01f)
        {
            // Scores within 0.01 of the best, equal ones included, extend the run only while it is
            // open, so the run stays contiguous; after a larger drop closes it, later near-best
            // angles are ignored unless a new best appears.
            if (bOpen)
            {
                nSum = int(float(nSum) + fAngle);
                ++nLen;
            }
        }
        else
        {
            bOpen = false;
        }
    }
    // Integer mean of the run: scores 0.5, 0.8, 0.795, 0.6 at angles 10, 12, 14, 16 give a run of
    // 12 and 14 and a coarse angle of 13; the sum is truncated to an int at each addition.
    coarse = nLen > 0 ? nSum / nLen : 0;
    return fBest;
}

template <class L>
int findShap(CUDA_Arithm& env, L& launcher, const unsigned char* candidates, const unsigned char* fineMap,
             const unsigned char* coarseMap, int w, int h, const short* contour, int nPts, float angleRange,
             float centreAngle, int refX, int refY, float minScore, int mergeDistance, float* results,
             int maxResults)
{
    // Fewer than 2 points leave the fine score without a divisor: nothing is found.
    if (!env.IsUseCUDA() || candidates == nullptr || fineMap == nullptr || coarseMap == nullptr
        || contour == nullptr || results == nullptr || w < 1 || h < 1 || nPts < 2 || maxResults < 1)
    {
        return 0;
    }
    // Bounding box of the contour; its larger side sets both angle steps.
    int nMinX = contour[0];
    int nMaxX = contour[0];
    int nMinY = contour[1];
    int nMaxY = contour[1];
    for (int i = 1; i < nPts; ++i)
    {
        nMinX = contour[2 * i] < nMinX ? contour[2 * i] : nMinX;
        nMaxX = contour[2 * i] > nMaxX ? contour[2 * i] : nMaxX;
        nMinY = contour[2 * i + 1] < nMinY ? contour[2 * i + 1] : nMinY;
        nMaxY = contour[2 * i + 1] > nMaxY ? contour[2 * i + 1] : nMaxY;
    }
    const float fSize = float(nMaxX - nMinX > nMaxY - nMinY ? nMaxX - nMinX : nMaxY - nMinY);
    if (fSize < 3.0f)
    {
        return 0;
    }
    // Steps are set so a point at distance fSize moves about 5 pixels per coarse step and 3 per
    // fine step: fSize 100 gives cs of about 2.86 and fs of about 1.72 degrees.
    const float cs = atanf(5.0f / fSize) * 180.0f / 3.14159f;
    const float fs = atanf(3.0f / fSize) * 180.0f / 3.14159f;

    std::vector<int> vCand;
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // Candidates are all nonzero pixels of the candidate map, in row-major order, stored
            // as x, y pairs.
            if (candidates[size_t(y) * w + x] != 0)
            {
                vCand.push_back(x);
                vCand.push_back(y);
            }
        }
    }
    const int nCand = int(vCand.size() / 2);
    const double dA = 2.0 * double(angleRange) / double(cs);
    // A range narrower than one step still scores its first angle.
    const int nA = dA >= 1.0 && dA < 1e6 ? int(2.0f * angleRange / cs) : 1;
    const float a0 = centreAngle - angleRange;
    // The cap keeps nCand * nA * sizeof(float), the size of the score buffer, within int range.
    if (nCand == 0 || (long long)nCand * nA > INT_MAX / 4)
    {
        return 0;
    }

    int anSamples[2 * SHAP_SAMPLES];
    // Sample m takes contour index int(m * q), capped at the last point; with nPts = 101, q is 5
    // and the indices are 5, 10, ... 100.
    float q = float(nPts - 1) / 20.0f;
    q = q < 0.0f ? 0.0f : q;
    for (int m = 1; m <= SHAP_SAMPLES; ++m)
    {
        int i = int(float(m) * q);
        i = i >= nPts ? nPts - 1 : i;
        anSamples[2 * (m - 1)] = contour[2 * i] - refX;
        anSamples[2 * (m - 1) + 1] = contour[2 * i + 1] - refY;
    }

    ShapParams p;
    p.w = w;
    p.h = h;
    p.nCand = nCand;
    p.nA = nA;
    p.a0 = a0;
    p.cs = cs;
    const long long nThreads = (long long)nCand * nA;
    // Adding one to the truncated square root makes side * side cover every pair: 1000 pairs give
    // side 32 and 1024 threads, 24 of which exit at once.
    p.side = int(sqrtf(float(nThreads))) + 1;
    LumoGrid grid;
    if (!LumoGpu::gridFor(env, p.side, p.side, grid))
    {
        return 0;
    }
    const size_t nPixels = size_t(w) * size_t(h);
    std::vector<float> vScores(static_cast<size_t>(nThreads));
    {
        // The enclosing block limits this Slots object to the device pass, so its destructor runs
        // before the host refinement.
        LumoGpu::Slots slots(env);
        unsigned char* dCoarse = slots.request<unsigned char>(nPixels);
        p.scores = slots.request<float>(vScores.size() * sizeof(float));
        int* dSamples = slots.request<int>(sizeof(anSamples));
        int* dCand = slots.request<int>(vCand.size() * sizeof(int));
        if (!slots.ok() || !slots.toDevice(dCoarse, coarseMap, nPixels)
            || !slots.toDevice(dSamples, anSamples, sizeof(anSamples))
            || !slots.toDevice(dCand, vCand.data(), vCand.size() * sizeof(int)))
        {
            return 0;
        }
        p.coarse = dCoarse;
        p.samples = dSamples;
        p.cand = dCand;
        if (!launcher.template launch<findShapBlock>(grid, p)
            || !slots.toHost(vScores.data(), p.scores, vScores.size() * sizeof(float)))
        {
            return 0;
        }
    }

    int nRecords = 0;
    // Once maxResults records are filled, the loop stops, and later candidates are not even tried
    // for merging.
    for (int n = 0; n < nCand && nRecords < maxResults; ++n)
    {
        int nCoarse = 0;
        // Candidates whose best coarse score is below minScore are skipped before the more costly
        // fine pass.
        if (coarseRun(vScores.data() + size_t(n) * nA, nA, a0, cs, nCoarse) < minScore)
        {
            continue;
        }
        const int x = vCand[2 * size_t(n)];
        const int y = vCand[2 * size_t(n) + 1];
        float fBest = 0.0f;
        float fBestAngle = 0.0f;
        // Fine sweep from 2 degrees below to about 2 above the integer coarse angle in steps of
        // fs; the extra 0.001 lets the upper end through despite float drift.
        for (float a = float(nCoarse) - 2.0f; a < float(nCoarse) + 2.001f; a += fs)
        {
            const float fRad = float(double(a) * 3.14159 / 180.0);
            const float s = sinf(fRad);
            const float c = cosf(fRad);
            int nHits = 0;
            // The fine score uses every contour point after the first, hence the divisor nPts - 1.
            for (int i = 1; i < nPts; ++i)
            {
                int px;
                int py;
                landing(float(contour[2 * i] - refX), float(contour[2 * i + 1] - refY), s, c, x, y, px, py);
                if (px >= 0 && py >= 0 && px < w && py < h && fineMap[size_t(py) * w + px] != 0)
                {
                    ++nHits;
                }
            }
            const float fScore = float(nHits) / float(nPts - 1);
            // The strict comparison keeps the first angle among equal best scores.
            if (fScore > fBest)
            {
                fBest = fScore;
                fBestAngle = a;
            }
        }
        if (!(fBest >= minScore))
        {
            continue;
        }
        int nNear = -1;
        // The first record within mergeDistance in both x and y counts as the same find.
        for (int r = 0; r < nRecords && nNear < 0; ++r)
        {
            const float* rec = results + 4 * size_t(r);
            if (fabsf(rec[2] - float(x)) <= float(mergeDistance) && fabsf(rec[3] - float(y)) <= float(mergeDistance))
            {
                nNear = r;
            }
        }
        // Each record is four floats (score, angle, x, y), so results must hold 4 * maxResults
        // floats.
        float* rec = results + 4 * size_t(nNear >= 0 ? nNear : nRecords);
        // A near record with an equal or higher score stays as it is; a better new find replaces
        // it, which also moves the record to the new position.
        if (nNear >= 0 && !(rec[0] < fBest))
        {
            continue;
        }
        rec[0] = fBest;
        rec[1] = fBestAngle;
        rec[2] = float(x);
        rec[3] = float(y);
        if (nNear < 0)
        {
            ++nRecords;
        }
    }
    return nRecords;
}
}

#endif
