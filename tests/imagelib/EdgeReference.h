/*
 * Reference forms of the edge scans, fills, watershed and measures, used as a yardstick for the
 * fast versions. All pictures are packed row-major gray bytes indexed y * w + x. rect and circle
 * sample the picture along lines or rays into a work buffer, pass each profile to scanLine, and
 * map the position it finds back to picture coordinates. fillByPoint and fillBySeeds share grow,
 * which flags 4-connected neighbours within a tolerance. flatZone and watershed use relabel to
 * rewrite whole connected regions, while clarity and crack each work alone on one picture.
 */
#ifndef EDGEREFERENCE_H
#define EDGEREFERENCE_H

// Plain forms of the edge scans, fills, watershed and measures of ToneTools,
// written straight from their rules (window sums formed anew at every
// position, pixel-by-pixel fills, walks over the whole list, windows summed
// cell by cell), against which the library's fast forms are compared.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace EdgeRef
{

using Bytes = std::vector<unsigned char>;

// Written into both coordinates of an output pair when a line or ray yields no edge, so an absent
// result is never confused with a real position.
constexpr float kMissing = -3.4028235e38f;

// Test picture: square blocks of random gray (levels in multiples of
// nQuantum) with noise of +-nSpread.
inline Bytes randomImage(std::mt19937& rng, int w, int h, int nSpread, int nQuantum)
{
    Bytes img(static_cast<size_t>(w * h));
    std::uniform_int_distribution<int> level(0, 255), noise(-nSpread, nSpread);
    // Block side is 1 to 9 pixels, drawn from the same generator, so one seed fixes the whole
    // picture.
    const int nBlock = 1 + static_cast<int>(rng() % 9);
    // One extra column and row give partial blocks at the right and bottom edges a slot; for w =
    // 10 and nBlock = 3 there are 4 columns, and x = 9 maps to block 3.
    std::vector<int> blocks(static_cast<size_t>((w / nBlock + 1) * (h / nBlock + 1)));
    for (int& b : blocks)
        b = level(rng) / nQuantum * nQuantum;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int v = blocks[static_cast<size_t>((y / nBlock) * (w / nBlock + 1) + x / nBlock)] + noise(rng);
            img[static_cast<size_t>(y * w + x)] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    return img;
}

inline int clampTo(int v, int nLast)
{
    return v < 0 ? 0 : (v > nLast ? nLast : v);
}

// Slides two adjacent windows of lw samples along the profile and compares their sums against T =
// lw * thr, so thr acts as a per-sample mean difference. Returns false if no start is found,
// including when L < 2 * lw leaves no window position. Example: lw = 2, thr = 10 gives T = 20; on
// the profile 10,10,10,50,50 at p = 1, A = 20 and B = 60, so the change is 40 and a type below
// zero reports 2.5, between samples 2 and 3.
inline bool scanLine(const unsigned char* b, int L, int lw, int thr, int pol, int type, float& pos)
{
    const int T = lw * thr;
    bool started = false;
    int peak = 0;
    for (int p = 0; p <= L - 2 * lw; ++p)
    {
        int A = 0, B = 0;
        for (int k = 0; k < lw; ++k)
        {
            A += b[p + k];
            B += b[p + lw + k];
        }
        // Positive pol accepts only a rise from the left window to the right, negative only a
        // fall, and zero either direction.
        const int change = pol > 0 ? B - A : (pol < 0 ? A - B : std::abs(A - B));
        if (!started)
        {
            if (change > T)
            {
                started = true;
                peak = change;
                if (type < 0)
                {
                    // Types below zero report the first crossing at the boundary between the two
                    // windows.
                    pos = static_cast<float>(p + lw) - 0.5f;
                    return true;
                }
            }
            continue;
        }
        // The peak only grows, and only through changes that also exceed T.
        if (change > T && change > peak)
            peak = change;
        // The stop test uses the unsigned difference whatever the polarity: type 0 ends when the
        // change drops below the peak, other types when it drops below T.
        const bool stop = type == 0 ? std::abs(A - B) < peak : std::abs(A - B) < T;
        if (stop)
        {
            pos = static_cast<float>(p + lw) - 1.5f;
            return true;
        }
    }
    return false;
}

// Samples groups parallel profiles of 2 * hl + 1 pixels, turned by ang degrees and spread across a
// band 2 * hw + 1 wide. work must hold groups * L bytes and out must hold 2 * groups floats.
// Returns 0 without writing anything when a size is not positive.
inline int rect(Bytes& work, const Bytes& img, int w, int h, int hl, int hw, int cx, int cy, float ang, int groups,
                int lwIn, int thr, int pol, std::vector<float>& out, int type)
{
    if (2 * hw + 1 <= 0 || 2 * hl + 1 <= 0 || w <= 0 || h <= 0 || groups < 1)
        return 0;
    // The window length is capped at hl and raised to at least 1.
    int lw = lwIn > hl ? hl : lwIn;
    if (lw < 1)
        lw = 1;
    const float step = static_cast<float>(2 * hw + 1) / static_cast<float>(groups);
    const float a = ang / 180.0f * 3.14159f;
    const float sa = std::sin(a), ca = std::cos(a);
    const int L = 2 * hl + 1;
    for (int g = 0; g < groups; ++g)
    {
        const float q = (static_cast<float>(g) + 0.5f) * step;
        // Each profile sits mid-slot across the band; for hw = 4 and groups = 3, step is 3, q is
        // 1.5, 4.5 and 7.5, and t is -3, 0 and 3.
        const int t = static_cast<int>(q) - hw;
        for (int k = 0; k < L; ++k)
        {
            const int s = k - hl;
            // Sample coordinates are truncated and clamped, so profiles running off the picture
            // repeat its edge pixels.
            const int x = clampTo(static_cast<int>(-sa * t + ca * s + cx), w - 1);
            const int y = clampTo(static_cast<int>(ca * t + sa * s + cy), h - 1);
            work[static_cast<size_t>(g * L + k)] = img[static_cast<size_t>(y * w + x)];
        }
        out[2 * g] = out[2 * g + 1] = kMissing;
        float pos;
        if (scanLine(&work[static_cast<size_t>(g * L)], L, lw, thr, pol, type, pos))
        {
            // The position is converted back with the untruncated q, so outputs are fractional and
            // are not clamped to the picture.
            const float s = pos - hl;
            const float tt = q - hw;
            out[2 * g] = -sa * tt + ca * s + cx;
            out[2 * g + 1] = ca * tt + sa * s + cy;
        }
    }
    return 1;
}

// Casts rays profiles from radius ri to ro, or the reverse when outward is false. Needs at least
// three samples per ray, and the window is capped at half the radial span. work must hold rays * n
// bytes and out must hold 2 * rays floats.
inline int circle(Bytes& work, const Bytes& img, int w, int h, int cx, int cy, int ro, int ri, float a0, float a1,
                  bool outward, int pol, int thr, int rays, int lwIn, std::vector<float>& out, int type)
{
    const int n = ro - ri + 1;
    if (!(w > 0 && n > 2 && rays > 0 && h > 0))
        return 0;
    int lw = lwIn > (ro - ri) / 2 ? (ro - ri) / 2 : lwIn;
    if (lw < 1)
        lw = 1;
    // Keeps the span within plus or minus 360 degrees while keeping its sign; for example, 0 to
    // 400 becomes a 40-degree span.
    while (a1 - a0 > 360)
        a1 -= 360;
    while (a1 - a0 < -360)
        a1 += 360;
    const float step = (a1 - a0) / rays;
    for (int i = 0; i < rays; ++i)
    {
        // Each ray lies mid-slot; a0 = 0, a1 = 90 and rays = 3 give angles of 15, 45 and 75
        // degrees.
        const float c = (a0 + (i + 0.5f) * step) / 180.0f * 3.14159f;
        const float cc = std::cos(c), sc = std::sin(c);
        for (int k = 0; k < n; ++k)
        {
            const int r = outward ? ri + k : ro - k;
            const int x = clampTo(static_cast<int>(cc * r + cx + 0.5), w - 1);
            const int y = clampTo(static_cast<int>(sc * r + cy + 0.5), h - 1);
            work[static_cast<size_t>(i * n + k)] = img[static_cast<size_t>(y * w + x)];
        }
        out[2 * i] = out[2 * i + 1] = kMissing;
        float pos;
        if (scanLine(&work[static_cast<size_t>(i * n)], n, lw, thr, pol, type, pos))
        {
            // The profile position counts from the first sample, so outward a pos of 2.5 gives
            // radius ri + 2. The output applies the same +0.5 offset used when sampling.
            const double r = outward ? (ri - 0.5) + pos : (ro + 0.5) - pos;
            out[2 * i] = static_cast<float>(cc * r + cx + 0.5);
            out[2 * i + 1] = static_cast<float>(sc * r + cy + 0.5);
        }
    }
    return 1;
}

// ---------------------------------------------------------------- fills

inline int mean3x3(const Bytes& img, int w, int h, int x, int y)
{
    // Only neighbours inside the picture count, so a corner averages 4 pixels. n is at least 1
    // whenever (x, y) lies inside the picture.
    int s = 0, n = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
            {
                s += img[static_cast<size_t>((y + dy) * w + x + dx)];
                ++n;
            }
    return s / n;
}

// Step 4 of the point fill over a list of (x, y) already pushed and flagged.
inline int grow(std::vector<int>& st, const Bytes& img, Bytes& flags, int w, int h, bool follow, int ref, int sx,
                int sy, int tol)
{
    // st holds x, y pairs, so y is popped first. Every pixel is flagged before it is pushed, so
    // each one enters at most once, and count covers only newly added pixels.
    int count = 0;
    const int dx[4] = {0, -1, 1, 0}, dy[4] = {1, 0, 0, -1};
    while (!st.empty())
    {
        const int y = st.back();
        st.pop_back();
        const int x = st.back();
        st.pop_back();
        // Without follow, and at the seed itself, neighbours are compared with ref. Otherwise they
        // are compared with the current pixel's own gray, which lets the fill drift along a
        // gradient.
        const int c = (!follow || (x == sx && y == sy)) ? ref : img[static_cast<size_t>(y * w + x)];
        for (int k = 0; k < 4; ++k)
        {
            const int nx = x + dx[k], ny = y + dy[k];
            if (nx < 0 || nx >= w || ny < 0 || ny >= h)
                continue;
            const size_t i = static_cast<size_t>(ny * w + nx);
            // Any nonzero flag blocks the fill, and the test is strict, so a tol of 0 adds
            // nothing.
            if (flags[i] != 0 || std::abs(img[i] - c) >= tol)
                continue;
            st.push_back(nx);
            st.push_back(ny);
            flags[i] = 1;
            ++count;
        }
    }
    return count;
}

// The reference is the 3x3 mean at the seed. The seed is flagged and counted, so the result is the
// full region size.
inline int fillByPoint(bool follow, const Bytes& img, Bytes& flags, int w, int h, int x, int y, int tol)
{
    const int ref = mean3x3(img, w, h, x, y);
    std::vector<int> st = {x, y};
    flags[static_cast<size_t>(y * w + x)] = 1;
    return 1 + grow(st, img, flags, w, h, follow, ref, x, y, tol);
}

// Every pixel flagged 1 becomes a seed, and other nonzero flags act as barriers. The result counts
// the seeds plus the grown pixels, with each pixel compared against its own gray.
inline int fillBySeeds(const Bytes& img, Bytes& flags, int w, int h, int tol)
{
    std::vector<int> st;
    int n = 0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (flags[static_cast<size_t>(y * w + x)] == 1)
            {
                st.push_back(x);
                st.push_back(y);
                ++n;
            }
    return n + grow(st, img, flags, w, h, true, 0, -1, -1, tol);
}

// Recursion-free relabel of the 4-connected region of (x, y).
template <typename T>
inline int relabel(std::vector<T>& m, int w, int h, int x, int y, T v)
{
    // Returns 0 when the region already holds v; otherwise it rewrites every 4-connected pixel
    // holding old and returns how many were changed.
    const T old = m[static_cast<size_t>(y * w + x)];
    if (old == v)
        return 0;
    std::vector<int> st = {x, y};
    m[static_cast<size_t>(y * w + x)] = v;
    int n = 1;
    const int dx[4] = {0, -1, 1, 0}, dy[4] = {1, 0, 0, -1};
    while (!st.empty())
    {
        const int cy = st.back();
        st.pop_back();
        const int cx = st.back();
        st.pop_back();
        for (int k = 0; k < 4; ++k)
        {
            const int nx = cx + dx[k], ny = cy + dy[k];
            if (nx < 0 || nx >= w || ny < 0 || ny >= h || m[static_cast<size_t>(ny * w + nx)] != old)
                continue;
            m[static_cast<size_t>(ny * w + nx)] = v;
            st.push_back(nx);
            st.push_back(ny);
            ++n;
        }
    }
    return n;
}

inline Bytes flatZone(const Bytes& src, int w, int h, int level, int minPixels)
{
    // dst doubles as the fill flags: 0 means unvisited, the fill writes 1, and each finished
    // region becomes 2 when it is large enough or 3 when it is not.
    Bytes dst(src.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (dst[static_cast<size_t>(y * w + x)] == 0)
            {
                const int n = fillByPoint(true, src, dst, w, h, x, y, level);
                // Earlier regions already hold 2 or 3, so relabelling from the seed reaches only
                // the 1s of this fill, and later scans skip the pixels it covered.
                relabel<unsigned char>(dst, w, h, x, y, n >= minPixels ? 2 : 3);
            }
    for (auto& v : dst)
        v = v == 2 ? 1 : 0;
    return dst;
}

// The watershed with its walks over the whole list; basins renumbered by a table.
inline std::vector<unsigned short> watershed(const Bytes& img, int w, int h, int seedGray, int step, int minArea,
                                             int floorGray)
{
    // Gray values map to levels by ceiling division; with step 16, 16 becomes 1, 17 becomes 2, and
    // 0 stays 0.
    step = std::min(std::max(step, 1), 255);
    const int top = 255 / step;
    // Levels below lowest are never processed and keep their level value; for example, floorGray
    // 40 with step 16 gives 3.
    const int lowest = std::max((step + floorGray) / step, 1);
    std::vector<unsigned short> lv(img.size());
    for (size_t i = 0; i < img.size(); ++i)
        lv[i] = static_cast<unsigned short>((img[i] + step - 1) / step);
    // Basin labels start above every possible level, so labelled pixels always compare greater
    // than L and keep spreading into lower levels.
    int label = 257;
    const int dx[4] = {0, -1, 1, 0}, dy[4] = {1, 0, 0, -1};
    // From the top level down, pixels of level L take the value of a higher neighbour, trying
    // down, left, right and then up, repeating until nothing changes.
    for (int L = top; L >= lowest; --L)
    {
        std::vector<int> list;
        for (int i = 0; i < w * h; ++i)
            if (lv[static_cast<size_t>(i)] == L)
                list.push_back(i);
        bool changed = true;
        while (changed)
        {
            changed = false;
            size_t i = 0;
            while (i < list.size())
            {
                const int p = list[i];
                const int x = p % w, y = p / w;
                int v = 0;
                for (int k = 0; k < 4 && v == 0; ++k)
                {
                    const int nx = x + dx[k], ny = y + dy[k];
                    if (nx >= 0 && nx < w && ny >= 0 && ny < h && lv[static_cast<size_t>(ny * w + nx)] > L)
                        v = lv[static_cast<size_t>(ny * w + nx)];
                }
                if (v == 0)
                {
                    ++i;
                    continue;
                }
                lv[static_cast<size_t>(p)] = static_cast<unsigned short>(v);
                // The removed entry is replaced by the last one and i is not advanced, so the
                // moved entry is checked next.
                list[i] = list.back();
                list.pop_back();
                changed = true;
            }
        }
        for (int p = 0; p < w * h; ++p)
        {
            if (lv[static_cast<size_t>(p)] != L)
                continue;
            const int x = p % w, y = p / w;
            // Regions still at L become basins only at level 1 or at or above seedGray and with at
            // least minArea pixels. All other regions drop to L - 1 and are reconsidered in the
            // next pass.
            if (L == 1 || L * step >= seedGray)
            {
                const int n = relabel<unsigned short>(lv, w, h, x, y, static_cast<unsigned short>(label));
                if (n >= minArea)
                    ++label;
                else
                    relabel<unsigned short>(lv, w, h, x, y, static_cast<unsigned short>(L - 1));
            }
            else
            {
                relabel<unsigned short>(lv, w, h, x, y, static_cast<unsigned short>(L - 1));
            }
        }
    }
    std::vector<unsigned short> table(65536, 0), out(lv.size());
    unsigned short next = 1;
    for (size_t i = 0; i < lv.size(); ++i)
    {
        // Labels are renumbered from 1 in order of their first appearance in raster order, and
        // values of 256 or less are copied unchanged.
        if (lv[i] > 256)
        {
            if (table[lv[i]] == 0)
                table[lv[i]] = next++;
            out[i] = table[lv[i]];
        }
        else
        {
            out[i] = lv[i];
        }
    }
    return out;
}

// ---------------------------------------------------------------- measures

inline float clarity(const Bytes& img, int w, int h, int shift, int radius, int maxVar)
{
    if (shift < 0)
        shift = 0;
    // The cell grid is at least 8 by 8. With w = 64 and shift 2, tw is 16 and cell j covers x from
    // 4j to 4j + 3, except the last cell, which stops at 62 because x1 is capped at w - 1 and
    // excluded.
    const int tw = std::max(w >> shift, 8), th = std::max(h >> shift, 8);
    const float sx = static_cast<float>(w) / tw, sy = static_cast<float>(h) / th;
    std::vector<int> c(static_cast<size_t>(tw * th));
    for (int i = 0; i < th; ++i)
        for (int j = 0; j < tw; ++j)
        {
            const int y0 = static_cast<int>(i * sy), y1 = std::min(static_cast<int>((i + 1) * sy), h - 1);
            const int x0 = static_cast<int>(j * sx), x1 = std::min(static_cast<int>((j + 1) * sx), w - 1);
            long long s = 0, n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                {
                    s += img[static_cast<size_t>(y * w + x)];
                    ++n;
                }
            c[static_cast<size_t>(i * tw + j)] = n > 0 ? static_cast<int>(s / n) : 0;
        }
    // Window edges are clamped. Cells are replaced in place when their local variance is below
    // maxVar, so later cells see values that are already smoothed.
    const int n = (2 * radius + 1) * (2 * radius + 1);
    for (int i = 0; i < th; ++i)
        for (int j = 0; j < tw; ++j)
        {
            int s = 0;
            for (int ky = -radius; ky <= radius; ++ky)
                for (int kx = -radius; kx <= radius; ++kx)
                    s += c[static_cast<size_t>(clampTo(i + ky, th - 1) * tw + clampTo(j + kx, tw - 1))];
            const int m = s / n;
            float var = 0.0f;
            for (int ky = -radius; ky <= radius; ++ky)
                for (int kx = -radius; kx <= radius; ++kx)
                {
                    const int d = m - c[static_cast<size_t>(clampTo(i + ky, th - 1) * tw + clampTo(j + kx, tw - 1))];
                    var += static_cast<float>(d * d);
                }
            var = var / static_cast<float>(n);
            if (var < maxVar)
                c[static_cast<size_t>(i * tw + j)] = m;
        }
    double sum = 0.0;
    for (int i = 2; i <= th - 3; ++i)
        for (int j = 2; j <= tw - 3; ++j)
        {
            // In interior cells, odd columns take a vertical difference and even columns a
            // horizontal one, and the result is the mean of their squares.
            const int d = (j % 2 == 1) ? c[static_cast<size_t>((i + 1) * tw + j)] - c[static_cast<size_t>((i - 1) * tw + j)]
                                       : c[static_cast<size_t>(i * tw + j + 1)] - c[static_cast<size_t>(i * tw + j - 1)];
            sum += static_cast<double>(d) * d;
        }
    const int terms = (th - 4) * (tw - 4);
    return terms > 0 ? static_cast<float>(sum / terms) : 0.0f;
}

// Clears marks that are not a thin dark line. The picture is scanned with templates of three
// parallel lines of 2L + 1 cells, turned to D directions over a half turn.
inline void crack(const Bytes& img, Bytes& mark, int w, int h, int hw, int hl, int dirs, int contrast)
{
    const int L = std::min(hl, 8), D = std::min(dirs, 36);
    // R is the radius that holds any turned template; for L = 8, R is 12 and side is 25. The
    // border band of width R is cleared first because its windows would not fit.
    const int R = static_cast<int>(std::ceil(L * 1.414));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < R || y < R || x >= w - R || y >= h - R)
                mark[static_cast<size_t>(y * w + x)] = 0;
    const int side = 2 * R + 1;
    std::vector<char> tpl(static_cast<size_t>(D * side * side), 0);
    for (int d = 0; d < D; ++d)
    {
        const float a = d * (3.1415925f / D);
        const float s = std::sin(a), c = std::cos(a);
        const int qs[3] = {-(hw + 1), 0, hw + 1};
        // The centre line is labelled 1 and the lines at hw + 1 on either side are labelled 2 and
        // 3; where lines share a cell, the later one wins.
        const char lab[3] = {2, 1, 3};
        for (int k = 0; k < 3; ++k)
            for (int t = -L; t <= L; ++t)
            {
                const int row = static_cast<int>(c * qs[k] + s * t), col = static_cast<int>(c * t - s * qs[k]);
                if (row >= -R && row <= R && col >= -R && col <= R)
                    tpl[static_cast<size_t>(d * side * side + (row + R) * side + col + R)] = lab[k];
            }
    }
    for (int y = R; y < h - R; ++y)
        for (int x = R; x < w - R; ++x)
        {
            unsigned char& m = mark[static_cast<size_t>(y * w + x)];
            if (m == 0)
                continue;
            bool keep = false;
            for (int d = 0; d < D && !keep; ++d)
            {
                int sum[4] = {}, cnt[4] = {};
                for (int i = 0; i < side; ++i)
                    for (int j = 0; j < side; ++j)
                    {
                        const int l = tpl[static_cast<size_t>(d * side * side + i * side + j)];
                        if (l == 0)
                            continue;
                        sum[l] += img[static_cast<size_t>((y + i - R) * w + x + j - R)];
                        ++cnt[l];
                    }
                if (cnt[1] > 0 && cnt[2] > 0 && cnt[3] > 0)
                {
                    const int m1 = sum[1] / cnt[1], m2 = sum[2] / cnt[2], m3 = sum[3] / cnt[3];
                    // A mark survives if, in some direction, both side means exceed the centre
                    // mean by more than contrast.
                    keep = m2 > m1 + contrast && m3 > m1 + contrast;
                }
            }
            if (!keep)
                m = 0;
        }
}

} // namespace EdgeRef

#endif
