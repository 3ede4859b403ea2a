/*
 * Step-by-step forms of thinning, region fills, layered and shape-keeping erosion and dilation,
 * region listing, a minimum-area box and a probe line search, each over a row-major byte picture
 * of w by h. code8 packs a pixel's eight neighbours into an index for the thinning table, and
 * rectOf turns an optional bounds array into an inclusive rectangle that most operations keep to.
 * thin peels a label map one layer per round and serves both monoFindBone and labelFindBone.
 * pixelFill serves getAreaInfo, boundary serves the two shape-keeping operations, and
 * findWithProbe thins its input through monoFindBone before probing. Buffers must hold w*h
 * entries.
 */
#ifndef TWOVALUEDREFERENCE_H
#define TWOVALUEDREFERENCE_H

// Plain, slow forms of the two-valued and region operations, written step by
// step from their descriptions (pixel-by-pixel fills, every boundary pixel at
// every angle, one atan2 per point pair, unlimited lists), against which the
// library's fast forms must give the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "FlagProcess.h"
#include "Global.h"

namespace Ref
{

using Bytes = std::vector<unsigned char>;

// Bit k is set when neighbour k lies inside the picture and passes set, in the order top-left,
// top, top-right, left, right, bottom-left, bottom, bottom-right, so the result is 0 to 255; for
// example, only the right neighbour set gives 16.
inline int code8(int x, int y, int w, int h, const std::function<bool(int, int)>& set)
{
    static const int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static const int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    int c = 0;
    for (int k = 0; k < 8; ++k)
    {
        const int nx = x + dx[k];
        const int ny = y + dy[k];
        if (nx >= 0 && ny >= 0 && nx < w && ny < h && set(nx, ny))
            c |= 1 << k;
    }
    return c;
}

// Inclusive corners, so a rectangle with x1 < x0 or y1 < y0 holds no pixels.
struct Rect
{
    int x0, y0, x1, y1;
};

// The bounds are read as max y, min y, min x, max x, the order pixelFill writes its box in, and
// each is clamped to the picture; b={50,-3,2,900} with w=100, h=40 gives x0=2, y0=0, x1=99, y1=39.
// A null array gives the whole picture.
inline Rect rectOf(const int* b, int w, int h)
{
    if (b == nullptr)
        return Rect{0, 0, w - 1, h - 1};
    return Rect{std::max(b[2], 0), std::max(b[1], 0), std::min(b[3], w - 1), std::min(b[0], h - 1)};
}

// The thinning steps over a map of labels (background bg); same(x, y, label)
// tests foreground for a pixel under test of that label; endTest(x, y) is the
// keepEnds-false test of a line end.
struct E
{
    int x, y;
    std::int64_t label;
    // 1 marks a pixel that was cleared or seeded and whose neighbours are tested next round, -1
    // marks a line-end candidate, and -2 marks a pixel that is settled and never spreads again.
    int state;
};

// Pixels of a label are cleared only while that label is unfinished; a label is finished after a
// round that clears none of its pixels. Pixels outside r are never cleared, and reads of them
// count them as missing.
inline void thin(std::vector<std::int64_t>& map, int w, int h, bool keepEnds, std::int64_t bg, const Rect& r,
                 const std::function<bool(int, int)>& endTest)
{
    // A code8 value indexes this table; an entry of 1 keeps the pixel, 0 clears it, and any other
    // entry makes it a line-end candidate.
    const unsigned char* table = Nivo::GlobalValue::ErodeBrokenTable.v;
    auto at = [&](int x, int y) -> std::int64_t& { return map[static_cast<size_t>(y) * w + x]; };
    auto inR = [&](int x, int y) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; };
    // Only neighbours of the same label count as set, so touching regions of other labels do not
    // shield a pixel; this test is not limited to r.
    auto codeOf = [&](int x, int y, std::int64_t lab) {
        return code8(x, y, w, h, [&](int nx, int ny) { return at(nx, ny) == lab; });
    };
    // A label maps to 1 once a pixel of it is cleared in the current round; endRound resets the
    // map to 0.
    std::map<std::int64_t, int> cleared;  // label -> cleared in this round
    std::map<std::int64_t, bool> finished;
    std::vector<E> cur, next;
    if (r.x1 < r.x0 || r.y1 < r.y0)
        return;
    // Seeds are the non-background pixels with fewer than four same-label 4-neighbours inside r,
    // so the edge of the rectangle acts as a region edge.
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
        {
            const std::int64_t lab = at(x, y);
            if (lab == bg)
                continue;
            int n = 0;
            const int ddx[4] = {0, -1, 1, 0}, ddy[4] = {1, 0, 0, -1};
            for (int k = 0; k < 4; ++k)
                if (inR(x + ddx[k], y + ddy[k]) && at(x + ddx[k], y + ddy[k]) == lab)
                    ++n;
            if (n < 4)
                cur.push_back(E{x, y, lab, 1});
        }
    // Labels are gathered from both maps before any lookup, because cleared[l] inserts missing
    // keys; every label whose count stayed 0 this round becomes finished.
    auto endRound = [&]() {
        std::vector<std::int64_t> labels;
        for (auto& kv : finished)
            labels.push_back(kv.first);
        for (auto& kv : cleared)
            labels.push_back(kv.first);
        for (auto l : labels)
            if (!cleared[l])
                finished[l] = true;
        for (auto& kv : cleared)
            kv.second = 0;
    };
    // Every label present starts unfinished.
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i] != bg)
            cleared[map[i]] = 0;
    bool changed = false;
    // Clears take effect at once, so a later seed's table code already sees earlier clears; the
    // scan order of seeds therefore affects the result.
    for (E& e : cur)
    {
        const int t = table[codeOf(e.x, e.y, e.label)];
        if (t == 1)
            e.state = -2;
        else if (t == 0)
        {
            at(e.x, e.y) = bg;
            cleared[e.label] = 1;
            changed = true;
        }
    }
    endRound();
    while (changed)
    {
        // Wherever x changes, holds, and then changes again over four entries in a row (for
        // example xs 3,4,4,5), or y does the same, the last two entries are swapped and the scan
        // skips ahead; this changes which pixel is tested first in the next round.
        for (size_t j = 0; j + 3 < cur.size();)
        {
            if (cur[j].x != cur[j + 1].x && cur[j + 2].x == cur[j + 1].x && cur[j + 3].x != cur[j + 2].x)
            {
                std::swap(cur[j + 2], cur[j + 3]);
                j += 3;
            }
            else if (cur[j].y != cur[j + 1].y && cur[j + 2].y == cur[j + 1].y && cur[j + 3].y != cur[j + 2].y)
            {
                std::swap(cur[j + 2], cur[j + 3]);
                j += 3;
            }
            else
                j += 1;
        }
        // With no entries left, the loop ends even though the last round changed something.
        if (cur.empty())
            break;
        changed = false;
        next.clear();
        for (const E& e : cur)
        {
            // Only cleared pixels and end candidates spread to their neighbours; this lookup
            // inserts false for labels it has not seen.
            if (e.state != 1 && e.state != -1)
                continue;
            if (finished[e.label])
                continue;
            const int ddx[4] = {0, -1, 1, 0}, ddy[4] = {1, 0, 0, -1};
            for (int k = 0; k < 4; ++k)
            {
                const int nx = e.x + ddx[k], ny = e.y + ddy[k];
                if (!inR(nx, ny) || at(nx, ny) != e.label)
                    continue;
                // The same neighbour can be reached from several entries; a cleared one fails the
                // label test afterwards, but an end candidate is pushed again each time.
                const int t = table[codeOf(nx, ny, e.label)];
                if (t == 1)
                    continue;
                if (t == 0)
                {
                    next.push_back(E{nx, ny, e.label, 1});
                    at(nx, ny) = bg;
                    cleared[e.label] = 1;
                    changed = true;
                }
                else
                    next.push_back(E{nx, ny, e.label, -1});
            }
        }
        // Without keepEnds, a candidate is cleared when endTest accepts it; such clears do not set
        // changed or cleared, so they alone neither extend the loop nor keep a label unfinished.
        for (E& e : next)
        {
            if (e.state != -1)
                continue;
            if (keepEnds)
                e.state = -2;
            else if (endTest(e.x, e.y))
            {
                at(e.x, e.y) = bg;
                e.state = -2;
            }
        }
        endRound();
        if (!changed)
            break;
        cur.swap(next);
    }
}

// Only neighbours at least one pixel in from every picture edge count; with w=5, a neighbour at
// x=0 or x=4 is never considered.
inline bool interiorNeighbour(int x, int y, int w, int h, const std::function<bool(int, int)>& set)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            if (dx == 0 && dy == 0)
                continue;
            const int nx = x + dx, ny = y + dy;
            if (nx >= 1 && ny >= 1 && nx <= w - 2 && ny <= h - 2 && set(nx, ny))
                return true;
        }
    return false;
}

// Any non-zero byte becomes label 1 on background 0, and the result is written back as 0 or 1, not
// as the original bytes. The end test reads the live map, so pixels cleared earlier in the same
// round no longer count as neighbours. Returns the number of pixels left.
inline int monoFindBone(Bytes& img, int w, int h, bool keepEnds, const int* bounds)
{
    std::vector<std::int64_t> map(img.size());
    for (size_t i = 0; i < img.size(); ++i)
        map[i] = img[i] != 0 ? 1 : 0;
    thin(map, w, h, keepEnds, 0, rectOf(bounds, w, h), [&](int x, int y) {
        return interiorNeighbour(x, y, w, h, [&](int nx, int ny) { return map[ny * w + nx] != 0; });
    });
    int n = 0;
    for (size_t i = 0; i < img.size(); ++i)
    {
        img[i] = map[i] != 0 ? 1 : 0;
        n += img[i];
    }
    return n;
}

// Pixel-by-pixel fill, as the description gives it.
template <typename T>
inline int pixelFill(std::vector<T>& img, int w, int h, int x, int y, T newValue, int* box = nullptr,
                     long long* sumX = nullptr, long long* sumY = nullptr)
{
    // A 4-connected stack fill of the seed's value that returns the pixel count; when the seed
    // already holds newValue it returns 0 and leaves box and the sums untouched. The seed must lie
    // inside the picture.
    const T old = img[y * w + x];
    if (old == newValue)
        return 0;
    std::vector<std::pair<int, int>> st{{x, y}};
    // Each pixel is recoloured when it is pushed, so it is pushed and counted only once.
    img[y * w + x] = newValue;
    int n = 1, maxY = y, minY = y, minX = x, maxX = x;
    long long sx = x, sy = y;
    while (!st.empty())
    {
        auto p = st.back();
        st.pop_back();
        const int ddx[4] = {0, -1, 1, 0}, ddy[4] = {1, 0, 0, -1};
        for (int k = 0; k < 4; ++k)
        {
            const int nx = p.first + ddx[k], ny = p.second + ddy[k];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || img[ny * w + nx] != old)
                continue;
            img[ny * w + nx] = newValue;
            st.push_back({nx, ny});
            ++n;
            sx += nx;
            sy += ny;
            maxY = std::max(maxY, ny);
            minY = std::min(minY, ny);
            minX = std::min(minX, nx);
            maxX = std::max(maxX, nx);
        }
    }
    if (box)
    {
        // The box is written in the order max y, min y, min x, max x, matching what rectOf reads.
        box[0] = maxY;
        box[1] = minY;
        box[2] = minX;
        box[3] = maxX;
    }
    if (sumX)
        *sumX = sx;
    if (sumY)
        *sumY = sy;
    return n;
}

// Each 4-connected region of one non-background value gets its own label, then all regions are
// thinned together. Cleared pixels become bg, and every other pixel keeps its original byte.
// Returns the count of non-background pixels.
inline int labelFindBone(Bytes& img, int w, int h, bool keepEnds, int background, const int* bounds)
{
    const unsigned char bg = static_cast<unsigned char>(background);
    // Labels: one per region (4-connected, one value), never the background.
    std::vector<std::int64_t> map(img.size(), -1);
    // Labels start at 1000, above any byte value, so no label can equal the background stored in
    // the map; -1 marks a pixel that has not yet been labelled.
    std::int64_t next = 1000;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (img[y * w + x] == bg)
            {
                map[y * w + x] = bg;
                continue;
            }
            if (map[y * w + x] != -1)
                continue;
            std::vector<std::pair<int, int>> st{{x, y}};
            map[y * w + x] = next;
            while (!st.empty())
            {
                auto p = st.back();
                st.pop_back();
                const int ddx[4] = {0, -1, 1, 0}, ddy[4] = {1, 0, 0, -1};
                for (int k = 0; k < 4; ++k)
                {
                    const int nx = p.first + ddx[k], ny = p.second + ddy[k];
                    // The seed's own value (img[y*w+x]) is the one compared, so a region never
                    // merges with a neighbouring region of a different value.
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || map[ny * w + nx] != -1 ||
                        img[ny * w + nx] != img[y * w + x])
                        continue;
                    map[ny * w + nx] = next;
                    st.push_back({nx, ny});
                }
            }
            ++next;
        }
    // The end test reads this copy of the input, not the thinned map, unlike monoFindBone, so
    // clears during thinning never change the result of the end test.
    const Bytes input(img);
    thin(map, w, h, keepEnds, bg, rectOf(bounds, w, h), [&](int x, int y) {
        return interiorNeighbour(x, y, w, h, [&](int nx, int ny) { return input[ny * w + nx] != bg; });
    });
    int n = 0;
    for (size_t i = 0; i < img.size(); ++i)
    {
        if (map[i] == bg)
            img[i] = bg;
        n += img[i] != bg;
    }
    return n;
}

// Layer erosion and dilation with the stack's list capacities.
inline int erode(Bytes& img, int w, int h, int times, int background, const int* bounds)
{
    // The first layer is every non-background pixel in r with fewer than four same-valued
    // 4-neighbours inside r. It is cleared only after the whole scan, so the scan sees the
    // untouched picture. Later rounds clear any non-background 4-neighbour of the previous layer
    // at once, whatever its value. times of 0 or 1 still clear the first layer. Returns the total
    // cleared.
    const unsigned char bg = static_cast<unsigned char>(background);
    const Rect r = rectOf(bounds, w, h);
    auto inR = [&](int x, int y) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; };
    const int ddx[4] = {0, -1, 1, 0}, ddy[4] = {1, 0, 0, -1};
    std::vector<std::pair<int, int>> list;
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
        {
            const unsigned char v = img[y * w + x];
            if (v == bg)
                continue;
            int n = 0;
            for (int k = 0; k < 4; ++k)
                if (inR(x + ddx[k], y + ddy[k]) && img[(y + ddy[k]) * w + x + ddx[k]] == v)
                    ++n;
            if (n < 4)
                list.push_back({x, y});
        }
    for (auto& p : list)
        img[p.second * w + p.first] = bg;
    int total = static_cast<int>(list.size());
    // Each later layer holds at most w*h/2 pixels, for example 35 for a 10 by 7 picture; once that
    // is reached, the remaining neighbours of that round are left alone.
    const size_t cap = static_cast<size_t>(w) * h / 2;
    for (int round = 2; round <= times && !list.empty(); ++round)
    {
        std::vector<std::pair<int, int>> next;
        for (auto& p : list)
            for (int k = 0; k < 4; ++k)
            {
                const int nx = p.first + ddx[k], ny = p.second + ddy[k];
                if (!inR(nx, ny) || img[ny * w + nx] == bg || next.size() >= cap)
                    continue;
                img[ny * w + nx] = bg;
                next.push_back({nx, ny});
            }
        total += static_cast<int>(next.size());
        list.swap(next);
    }
    return total;
}

// Background pixels in r that touch a non-background 4-neighbour inside r form the first layer.
// Each takes fillValue, or with a negative fillValue the neighbour's byte. Later rounds spread
// each pixel's value onto background neighbours, under the same w*h/2 cap per layer as erode.
// Returns the total filled.
inline int expand(Bytes& img, int w, int h, int times, int background, int fillValue, const int* bounds)
{
    const unsigned char bg = static_cast<unsigned char>(background);
    const Rect r = rectOf(bounds, w, h);
    auto inR = [&](int x, int y) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; };
    const int ddx[4] = {0, -1, 1, 0}, ddy[4] = {1, 0, 0, -1};
    struct T3
    {
        int x, y;
        unsigned char v;
    };
    std::vector<T3> list;
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
        {
            if (img[y * w + x] != bg)
                continue;
            for (int k = 0; k < 4; ++k)
            {
                const int nx = x + ddx[k], ny = y + ddy[k];
                if (inR(nx, ny) && img[ny * w + nx] != bg)
                {
                    // Neighbours are tried below, left, right, then above, and the first
                    // non-background one supplies the value.
                    list.push_back({x, y, fillValue < 0 ? img[ny * w + nx] : static_cast<unsigned char>(fillValue)});
                    break;
                }
            }
        }
    for (auto& p : list)
        img[p.y * w + p.x] = p.v;
    int total = static_cast<int>(list.size());
    const size_t cap = static_cast<size_t>(w) * h / 2;
    for (int round = 2; round <= times && !list.empty(); ++round)
    {
        std::vector<T3> next;
        for (auto& p : list)
            for (int k = 0; k < 4; ++k)
            {
                const int nx = p.x + ddx[k], ny = p.y + ddy[k];
                if (!inR(nx, ny) || img[ny * w + nx] != bg || next.size() >= cap)
                    continue;
                img[ny * w + nx] = p.v;
                next.push_back({nx, ny, p.v});
            }
        total += static_cast<int>(next.size());
        list.swap(next);
    }
    return total;
}

// A non-background pixel is a boundary pixel when fewer than four of its 4-neighbours inside r
// have its own value.
inline bool boundary(const Bytes& img, int w, int x, int y, const Rect& r, unsigned char bg)
{
    const unsigned char v = img[y * w + x];
    if (v == bg)
        return false;
    const int ddx[4] = {0, -1, 1, 0}, ddy[4] = {1, 0, 0, -1};
    int n = 0;
    for (int k = 0; k < 4; ++k)
    {
        const int nx = x + ddx[k], ny = y + ddy[k];
        if (nx >= r.x0 && nx <= r.x1 && ny >= r.y0 && ny <= r.y1 && img[ny * w + nx] == v)
            ++n;
    }
    return n < 4;
}

// R is times-1, never below 0, and s is R times acc (clamped to 0..1), truncated; times=5 with
// acc=0.5 gives R=4 and s=2. In M, 1 marks a boundary pixel, 2 marks a pixel to clear, and every
// non-zero entry is cleared at the end, so each centre clears its disk of radius R.
inline int erodeKeepShape(Bytes& img, int w, int h, int times, float acc, int background, const int* bounds)
{
    const unsigned char bg = static_cast<unsigned char>(background);
    const Rect r = rectOf(bounds, w, h);
    const int R = std::max(times - 1, 0);
    acc = std::min(std::max(acc, 0.0f), 1.0f);
    const int s = static_cast<int>(static_cast<float>(R) * acc);
    Bytes M(img.size(), 0);
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
            if (boundary(img, w, x, y, r, bg))
                M[y * w + x] = 1;
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
        {
            if (M[y * w + x] != 1)
                continue;
            // The s-disk also overwrites later boundary pixels' 1 with 2, so a boundary pixel
            // within s of an earlier one in scan order never becomes a centre; with s=0, only the
            // centre itself is marked.
            M[y * w + x] = 2;
            for (int dy = -s; dy <= s; ++dy)
                for (int dx = -s; dx <= s; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    if (dx * dx + dy * dy <= s * s && nx >= r.x0 && nx <= r.x1 && ny >= r.y0 && ny <= r.y1)
                        M[ny * w + nx] = 2;
                }
            for (int dy = -R; dy <= R; ++dy)
                for (int dx = -R; dx <= R; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    if (dx * dx + dy * dy <= R * R && nx >= r.x0 && nx <= r.x1 && ny >= r.y0 && ny <= r.y1 &&
                        M[ny * w + nx] == 0)
                        M[ny * w + nx] = 2;
                }
        }
    // Only pixels that were not background are counted, so disk pixels already at bg add nothing.
    int n = 0;
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
            if (M[y * w + x] != 0 && img[y * w + x] != bg)
            {
                img[y * w + x] = bg;
                ++n;
            }
    return n;
}

// V holds the value to paint and D holds the distance to its source; 65535 in D marks a boundary
// pixel that has not yet acted as a source. Pixels that are not boundary start with D=0, so a
// source may claim them. Only pixels that were background are painted at the end, and their count
// is returned.
inline int expandKeepShape(Bytes& img, int w, int h, int times, float acc, int background, const int* bounds)
{
    const unsigned char bg = static_cast<unsigned char>(background);
    const Rect r = rectOf(bounds, w, h);
    const int R = std::max(times - 1, 0);
    acc = std::min(std::max(acc, 0.0f), 1.0f);
    const int s = static_cast<int>(static_cast<float>(R) * acc);
    Bytes V(img.size(), bg);
    std::vector<int> D(img.size(), 0);
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
            if (boundary(img, w, x, y, r, bg))
            {
                V[y * w + x] = img[y * w + x];
                D[y * w + x] = 65535;
            }
    auto inR = [&](int x, int y) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; };
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
        {
            // Each source's s-disk includes its own position, so its own D drops to 0. Later
            // boundary pixels inside that disk drop to 0 too and are skipped here as sources.
            if (D[y * w + x] != 65535)
                continue;
            const unsigned char v = V[y * w + x];
            for (int dy = -s; dy <= s; ++dy)
                for (int dx = -s; dx <= s; ++dx)
                    if (dx * dx + dy * dy <= s * s && inR(x + dx, y + dy) && D[(y + dy) * w + x + dx] == 65535)
                        D[(y + dy) * w + x + dx] = 0;
            for (int dy = -R; dy <= R; ++dy)
                for (int dx = -R; dx <= R; ++dx)
                {
                    if (!inR(x + dx, y + dy))
                        continue;
                    // The distance is truncated; dx=1, dy=1 gives sqrt(2), which becomes 1.
                    // Corners of the square loop beyond R fail d <= R, and pending sources
                    // (D=65535) are never overwritten.
                    const int d = static_cast<int>(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
                    const size_t i = static_cast<size_t>(y + dy) * w + x + dx;
                    // A pixel already claimed by an earlier source is taken over only by a
                    // strictly closer one, so ties go to the first source in scan order.
                    if (d <= R && D[i] < 65535 && (V[i] == bg || d < D[i]))
                    {
                        V[i] = v;
                        D[i] = d;
                    }
                }
        }
    int n = 0;
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
            if (V[y * w + x] != bg && img[y * w + x] == bg)
            {
                img[y * w + x] = V[y * w + x];
                ++n;
            }
    return n;
}

// Pixels in [low, high] become 1; each 4-connected region is filled to 2 and measured, then filled
// to 0 so it is not found again and cannot add to a later region's mean. Regions whose area lies
// in [minArea, maxArea] are listed in the order area, max y, min y, min x, max x, mean x, mean y,
// with the means truncated.
inline std::vector<Nivo::FlagProcess::AreaInfo> getAreaInfo(const Bytes& img, int w, int h, int minArea, int maxArea,
                                                            int low, int high, bool ascending)
{
    std::vector<short> map(img.size());
    for (size_t i = 0; i < img.size(); ++i)
        map[i] = (low <= img[i] && img[i] <= high) ? 1 : 0;
    std::multimap<long long, Nivo::FlagProcess::AreaInfo> sorted;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (map[y * w + x] != 1)
                continue;
            int box[4];
            const int n = pixelFill<short>(map, w, h, x, y, 2, box);
            if (n >= minArea && n <= maxArea)
            {
                double sx = 0, sy = 0;
                for (int yy = box[1]; yy <= box[0]; ++yy)
                    for (int xx = box[2]; xx <= box[3]; ++xx)
                        if (map[yy * w + xx] == 2)
                        {
                            sx += xx;
                            sy += yy;
                        }
                Nivo::FlagProcess::AreaInfo a{n, box[0], box[1], box[2], box[3], static_cast<int>(sx / n),
                                             static_cast<int>(sy / n)};
                // The key is the area, or maxArea minus the area for descending order; with
                // maxArea 100, areas 30 and 70 get keys 70 and 30, so 70 comes first. Equal keys
                // stay in scan order.
                sorted.emplace(ascending ? n : static_cast<long long>(maxArea) - n, a);
            }
            // Every region is cleared, whether it was listed or not.
            pixelFill<short>(map, w, h, x, y, 0);
        }
    std::vector<Nivo::FlagProcess::AreaInfo> v;
    for (auto& kv : sorted)
        v.push_back(kv.second);
    return v;
}

// Minimum-area box over every boundary pixel at every angle.
inline void findBoundBox(const Bytes& img, int w, int h, float* centre, float* size, float& angle)
{
    // Boundary points are non-zero pixels with fewer than four non-zero 4-neighbours, and
    // off-picture neighbours count as missing. Unlike boundary(), any non-zero value counts as a
    // match.
    std::vector<std::pair<float, float>> pts;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (img[y * w + x] == 0)
                continue;
            int n = 0;
            if (y + 1 < h && img[(y + 1) * w + x]) ++n;
            if (x > 0 && img[y * w + x - 1]) ++n;
            if (x + 1 < w && img[y * w + x + 1]) ++n;
            if (y > 0 && img[(y - 1) * w + x]) ++n;
            if (n < 4)
                pts.push_back({static_cast<float>(x), static_cast<float>(y)});
        }
    // Outputs start at zero and stay zero when there are no points or no box of positive size is
    // found.
    centre[0] = centre[1] = size[0] = size[1] = angle = 0;
    float best = 3.4028235e38f, bestA = 0, bc = 1, bs = 0, bu0 = 0, bu1 = 0, bv0 = 0, bv1 = 0;
    // The points are rotated by a degrees and bounded along both axes. Only a strictly smaller
    // area replaces the best, so the earliest angle wins ties. Boxes with zero width or height are
    // rejected, so a single pixel or a straight line gives no result.
    auto tryA = [&](float a) {
        const float rad = a / 180.0f * 3.14159f;
        const float c = std::cos(rad), s = std::sin(rad);
        float u0 = 999999, u1 = -999999, v0 = 999999, v1 = -999999;
        for (auto& p : pts)
        {
            const float u = c * p.first - s * p.second;
            const float v = s * p.first + c * p.second;
            if (u < u0) u0 = u;
            if (u > u1) u1 = u;
            if (v < v0) v0 = v;
            if (v > v1) v1 = v;
        }
        if (u1 - u0 > 0 && v1 - v0 > 0 && (u1 - u0) * (v1 - v0) < best)
        {
            best = (u1 - u0) * (v1 - v0);
            bestA = a;
            bc = c;
            bs = s;
            bu0 = u0;
            bu1 = u1;
            bv0 = v0;
            bv1 = v1;
        }
    };
    for (int k = 0; k < 180; ++k)
        tryA(static_cast<float>(k));
    const float b = bestA;
    // The fine pass takes 180 steps of 2/180 degree from b-1; for b=30 it tries 29.0, 29.011, up
    // to 30.989. It competes with the coarse best, so the result never gets worse.
    for (int k = 0; k < 180; ++k)
        tryA((b - 1.0f) + static_cast<float>(k * 2) / 180.0f);
    if (pts.empty() || best == 3.4028235e38f)
        return;
    // The box centre in rotated coordinates is rotated back into picture coordinates, and the
    // angle is reported with its sign flipped.
    const float cu = (bu0 + bu1) / 2.0f, cv = (bv0 + bv1) / 2.0f;
    centre[0] = bc * cu + bs * cv;
    centre[1] = bc * cv - bs * cu;
    size[0] = bu1 - bu0;
    size[1] = bv1 - bv0;
    angle = -bestA;
}

// The probe search on the processor, one atan2 per point pair.
inline void findWithProbe(const Bytes& mono, Bytes& dst, int w, int h, int L, float ratio, bool draw, int acc)
{
    // L is clamped so that values below 5 become 5 and values above 99 become 100. The picture is
    // thinned with ends kept, and the skeleton points are bucketed into 15-pixel cells.
    std::fill(dst.begin(), dst.end(), 0);
    L = L < 5 ? 5 : (L > 99 ? 100 : L);
    Bytes skel(mono);
    monoFindBone(skel, w, h, true, nullptr);
    // Ceiling division gives the cell count; w=31 gives 3 columns.
    const int gw = (w + 14) / 15, gh = (h + 14) / 15;
    std::vector<std::vector<std::pair<int, int>>> cells(static_cast<size_t>(gw) * gh);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mono[y * w + x] && skel[y * w + x])
                cells[(y / 15) * gw + x / 15].push_back({x, y});
    std::vector<std::pair<int, int>> pts;
    // Points are listed cell by cell, row-major inside each cell, so this order decides which
    // points acc samples.
    for (auto& c : cells)
        pts.insert(pts.end(), c.begin(), c.end());
    for (size_t i = 0; i < pts.size(); ++i)
    {
        // With acc >= 1, only every (acc+1)th point is tested; acc=2 keeps indices 2, 5, 8 and so
        // on.
        if (acc >= 1 && (i + 1) % (acc + 1) != 0)
            continue;
        const int x = pts[i].first, y = pts[i].second;
        int hist[180] = {};
        for (int gy = y / 15 - 1; gy <= y / 15 + 1; ++gy)
            for (int gx = x / 15 - 1; gx <= x / 15 + 1; ++gx)
            {
                if (gx < 0 || gy < 0 || gx >= gw || gy >= gh)
                    continue;
                for (auto& q : cells[gy * gw + gx])
                {
                    // The direction to every skeleton point in the 3 by 3 block of cells is taken
                    // in degrees and truncated. Negative bins are folded by adding 180, and
                    // anything above 178 goes to 179; for example, -45.3 becomes 135. The point
                    // itself gives atan2(0,0)=0, bin 0.
                    int bin = static_cast<int>(std::atan2(static_cast<float>(y - q.second),
                                                          static_cast<float>(x - q.first)) /
                                               3.14159f * 180.0f);
                    if (bin < 0)
                        bin += 180;
                    if (bin > 178)
                        bin = 179;
                    ++hist[bin];
                }
            }
        int bestS = -1, bestM = 0;
        // A window of 30 bins starts at each of 0 through 150, and the first window with the
        // largest count wins.
        for (int s = 0; s <= 150; ++s)
        {
            int S = 0, M = 0;
            for (int b = s; b < s + 30; ++b)
            {
                S += hist[b];
                M += b * hist[b];
            }
            if (S > bestS)
            {
                bestS = S;
                bestM = M;
            }
        }
        // bestS is at least 1 because the point itself is counted, so the division is defined. d
        // is the integer mean bin of the window.
        const int d = bestM / bestS;
        // d=90 gives a near-vertical slope. For d from 45 to 135 the probe moves one pixel in y
        // per step, otherwise one pixel in x; d=0 gives a horizontal probe.
        const float slope = d - 90 == 0 ? 99999.0f : std::tan(static_cast<float>(d) / 180.0f * 3.14159f);
        float sx = 1, sy = slope;
        if (!(d < 45 || d > 135))
        {
            sx = 1.0f / slope;
            sy = 1;
        }
        // The probe has L points centred on the point. The point is kept when more than ratio of
        // those points land on mono, and with draw set every in-picture probe point is marked as
        // well.
        const int half = L / 2;
        const int x0 = static_cast<int>(static_cast<float>(x) - static_cast<float>(half) * sx);
        const int y0 = static_cast<int>(static_cast<float>(y) - sy * static_cast<float>(half));
        int hits = 0;
        for (int k = 0; k < L; ++k)
        {
            const int px = static_cast<int>(static_cast<float>(x0) + static_cast<float>(k) * sx);
            const int py = static_cast<int>(static_cast<float>(y0) + static_cast<float>(k) * sy);
            if (px >= 0 && py >= 0 && px < w && py < h && mono[py * w + px])
                ++hits;
        }
        if (static_cast<float>(hits) / static_cast<float>(L) > ratio)
        {
            dst[y * w + x] = 1;
            if (draw)
                for (int k = 0; k < L; ++k)
                {
                    const int px = static_cast<int>(static_cast<float>(x0) + static_cast<float>(k) * sx);
                    const int py = static_cast<int>(static_cast<float>(y0) + static_cast<float>(k) * sy);
                    if (px >= 0 && py >= 0 && px < w && py < h)
                        dst[py * w + px] = 1;
                }
        }
    }
}

} // namespace Ref

#endif
