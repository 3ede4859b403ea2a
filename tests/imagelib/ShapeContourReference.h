/*
 * A reference contour-template search that the library's search must match entry for entry. It
 * masks the border map and skeletonises it to pick candidate pixels. Each candidate gets a coarse
 * angle sweep over 20 sample points against the border grown by tol + 2; the coarse angle is
 * stored in the skeleton byte, and a fine sweep over every point against the border grown by tol +
 * 1 then refines it. Hits within merge pixels of each other keep the best score, and each position
 * is finally shifted by the rotated key point.
 */
#ifndef SHAPECONTOURREFERENCE_H
#define SHAPECONTOURREFERENCE_H

// A plain transcription of the contour-template search: each grown map made
// by its own dilation, every sample rotated from the tables at every angle of
// every candidate, bounds tested per sample. The library's search (offsets
// kept per table angle, one map of bits) must give the same list.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "FlagProcess.h"
#include "MonoProcess.h"
#include "Shape.h"

namespace ShapeContourReference {

using Bytes = std::vector<unsigned char>;
using Nivo::Shape;

inline Bytes grow(const Bytes& b, int w, int h, int n)
{
    Bytes out(b);
    std::vector<short> stack(3 * b.size());
    // An n of zero or less returns an unchanged copy.
    if (n > 0)
        Nivo::FlagProcess::expand<unsigned char>(stack.data(), out.data(), w, h, n, 0, -1, nullptr);
    return out;
}

struct Scan
{
    float best;
    float angle;
};

inline Scan scanAngles(int x, int y, float c, float r, double s, bool bDoubleStep, const std::vector<int>& vIdx,
                       const short* pts, int kx, int ky, const Bytes& hit, const Bytes& wide, int w, int h,
                       float minScore)
{
    // The denominator is at least 1, and samples that fall off the map still count in it, so they
    // lower the score.
    const int m = std::max<int>(static_cast<int>(vIdx.size()), 1);
    float best = 0, sum = 0;
    int cnt = 0;
    bool run = false;
    // The 0.001 slack keeps c + r in the sweep despite rounding in the float steps; bDoubleStep
    // accumulates in double.
    for (float a = c - r; (double)a <= (double)(c + r) + 0.001;
         a = bDoubleStep ? (float)((double)a + s) : a + (float)s)
    {
        float t = a;
        if (t < 0)
            t += 360;
        if (t > 360)
            t -= 360;
        // Angles are looked up in tenths of a degree, e.g. 12.37 maps to index 123.
        int i = (int)(t * 10);
        i = std::min(std::max(i, 0), 3599);
        const float sn = Shape::s_pfSinBuff[i], cs = Shape::s_pfCosBuff[i];
        int nHit = 0, nWide = 0;
        for (int k : vIdx)
        {
            const float dx = (float)(pts[2 * k] - kx), dy = (float)(pts[2 * k + 1] - ky);
            const int u = x + (int)(cs * dx - sn * dy);
            const int v = y + (int)(sn * dx + cs * dy);
            if (u < 0 || v < 0 || u >= w || v >= h)
                continue;
            nHit += hit[(size_t)v * w + u] != 0;
            nWide += wide[(size_t)v * w + u] != 0;
        }
        if ((float)nWide / (float)m < minScore)
        {
            // Together with the step, this skips at least 10 degrees past an angle whose wide-map
            // coverage is too low.
            a += 10;
            continue;
        }
        const float q = (float)nHit / (float)m;
        // A new best starts a run of angles. Scores within 0.01 of it extend the run only while it
        // is unbroken, and a drop of 0.01 or more ends it. The result is the mean angle of the
        // run.
        if (q > best)
        {
            best = q;
            run = true;
            cnt = 1;
            sum = a;
        }
        else if (std::fabs((double)q - (double)best) >= 0.01)
            run = false;
        else if (run)
        {
            sum += a;
            ++cnt;
        }
    }
    return Scan{best, best == 0 ? 0.0f : sum / (float)cnt};
}

inline std::vector<Shape::MatchInfo> findShapes(const unsigned char* border, int w, int h, const short* pts, int n,
                                                int keyIndex, const unsigned char* mask, float centre, float range,
                                                float minScore, int merge, int tol)
{
    std::vector<Shape::MatchInfo> out;
    if (n <= 2)
        return out;
    keyIndex = keyIndex < 0 ? 0 : (keyIndex >= n ? n - 1 : keyIndex);
    const int kx = pts[2 * keyIndex], ky = pts[2 * keyIndex + 1];
    range = range < 0 ? 0 : (range > 180 ? 180 : range);
    int x0 = pts[0], x1 = pts[0], y0 = pts[1], y1 = pts[1];
    for (int i = 0; i < n; ++i)
    {
        x0 = std::min<int>(x0, pts[2 * i]);
        x1 = std::max<int>(x1, pts[2 * i]);
        y0 = std::min<int>(y0, pts[2 * i + 1]);
        y1 = std::max<int>(y1, pts[2 * i + 1]);
    }
    const float size = (float)std::max(x1 - x0, y1 - y0);
    if (size < 3)
        return out;
    Bytes b((size_t)w * h);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = (mask && mask[i] == 0) ? 0 : border[i];
    Bytes sk(b);
    Nivo::MonoProcess::findBone(sk.data(), w, h, false, nullptr);
    const Bytes t1 = grow(b, w, h, tol + 1), t2 = grow(b, w, h, tol + 2);
    const Bytes tw = grow(b, w, h, tol + (int)((double)size * 0.08811787587171886));
    Shape::createRotationTables();
    if ((double)minScore < 0)
        minScore = 0;
    if ((double)minScore > 0.99)
        minScore = 0.99f;
    if (w <= 4 || h <= 4)
        return out;
    std::vector<int> vCoarse, vAll;
    // With n = 41, q is 2, so the coarse samples are indices 2, 4, …, 40.
    float q = (float)(n - 1) / 20;
    if (q < 0)
        q = 0;
    for (int i = 1; i <= 20; ++i)
        vCoarse.push_back((int)(i * q) % n);
    for (int i = 0; i < n; ++i)
        vAll.push_back(i);
    // The coarse step is atan(5 / size) in degrees, about 2.86 for a size of 100. The fine step s1
    // is about 1.23.
    const float s0 = (float)(std::atan((double)(5 / size)) / 3.14159 * 180);
    const double s1 = std::atan(3 / (1.4 * size)) / 3.14159 * 180;
    for (int y = 2; y <= h - 3; ++y)
        for (int x = 2; x <= w - 3; ++x)
        {
            if (!sk[(size_t)y * w + x])
                continue;
            const Scan s = scanAngles(x, y, centre, range, s0, false, vCoarse, pts, kx, ky, t2, tw, w, h, minScore);
            if (s.best < minScore)
            {
                // Clearing the 3 x 3 block stops the pixels of that block still ahead in the scan
                // from being tried as candidates.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sk[(size_t)(y + dy) * w + x + dx] = 0;
                continue;
            }
            float a = s.angle;
            while (a < 0)
                a += 360;
            while (a > 360)
                a -= 360;
            // Angles are coded as 2..255, so a kept candidate stays nonzero; 180 degrees gives
            // 128, which decodes back to about 179.3.
            const int L = (int)((double)a / 360 * 253 + 2.0);
            sk[(size_t)y * w + x] = (unsigned char)std::min(std::max(L, 2), 255);
        }
    for (int y = 2; y <= h - 3; ++y)
        for (int x = 2; x <= w - 3; ++x)
        {
            const int L = sk[(size_t)y * w + x];
            if (!L)
                continue;
            const float c = (float)((L - 2) / 253.0 * 360);
            const Scan s =
                scanAngles(x, y, c, std::min(s0, range), s1, true, vAll, pts, kx, ky, t1, tw, w, h, minScore);
            if (s.best < minScore)
            {
                sk[(size_t)y * w + x] = 0;
                continue;
            }
            bool found = false;
            // Only the first listed entry within merge on both axes is considered, so the result
            // depends on scan order.
            for (auto& e : out)
                if (std::abs(e.x - x) <= merge && std::abs(e.y - y) <= merge)
                {
                    if (s.best > e.score)
                        e = Shape::MatchInfo{x, y, s.angle, s.best};
                    found = true;
                    break;
                }
            if (!found)
                out.push_back(Shape::MatchInfo{x, y, s.angle, s.best});
        }
    for (auto& e : out)
    {
        // These are exact sin and cos rather than the tables; the truncation to int must match the
        // library's.
        const float t = e.angle / 180 * 3.14159f;
        const float sn = std::sin(t), cs = std::cos(t);
        e.x -= (int)(cs * (float)kx - sn * (float)ky);
        e.y -= (int)(sn * (float)kx + cs * (float)ky);
    }
    return out;
}

} // namespace ShapeContourReference

#endif
