#ifndef SHAPETWINCASES_H
#define SHAPETWINCASES_H

// A drawn contour for the contour-search twin tests.

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

// An asymmetric outline with a corner at the template's point (0, 0).
const std::vector<std::pair<int, int>> kOutline = {{0, 0}, {50, 0}, {50, 34}, {30, 34}, {30, 15}, {0, 15}};

// Points of the outline every step pixels, (x, y) pairs.
inline std::vector<short> outlinePoints(int nStep)
{
    std::vector<short> pts;
    for (size_t i = 0; i < kOutline.size(); ++i)
    {
        const auto a = kOutline[i];
        const auto b = kOutline[(i + 1) % kOutline.size()];
        const int len = std::max(std::abs(b.first - a.first), std::abs(b.second - a.second));
        for (int t = 0; t < len; t += nStep)
        {
            pts.push_back(short(a.first + (b.first - a.first) * t / len));
            pts.push_back(short(a.second + (b.second - a.second) * t / len));
        }
    }
    return pts;
}

// The outline turned by degrees about (0, 0) and moved to (px, py), drawn
// one pixel wide (value 1) into a w x h map.
inline std::vector<unsigned char> outlineMap(int w, int h, double px, double py, double degrees)
{
    std::vector<unsigned char> map(size_t(w) * h, 0);
    const double a = degrees * 3.14159265358979 / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    for (size_t i = 0; i < kOutline.size(); ++i)
    {
        const auto p = kOutline[i];
        const auto q = kOutline[(i + 1) % kOutline.size()];
        for (double t = 0.0; t <= 1.0; t += 0.005)
        {
            const double x = p.first + (q.first - p.first) * t;
            const double y = p.second + (q.second - p.second) * t;
            const int ix = int(std::lround(c * x - s * y + px));
            const int iy = int(std::lround(s * x + c * y + py));
            if (ix >= 0 && iy >= 0 && ix < w && iy < h)
            {
                map[size_t(iy) * w + ix] = 1;
            }
        }
    }
    return map;
}

// The map grown by n steps of the 3 x 3 neighbourhood.
inline std::vector<unsigned char> grownMap(std::vector<unsigned char> map, int w, int h, int n)
{
    for (int k = 0; k < n; ++k)
    {
        std::vector<unsigned char> next = map;
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                for (int dy = -1; dy <= 1; ++dy)
                {
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int xx = x + dx;
                        const int yy = y + dy;
                        if (xx >= 0 && yy >= 0 && xx < w && yy < h && map[size_t(yy) * w + xx] != 0)
                        {
                            next[size_t(y) * w + x] = 1;
                        }
                    }
                }
            }
        }
        map.swap(next);
    }
    return map;
}

#endif
