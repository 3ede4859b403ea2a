#ifndef FINELOCATESCENE_H
#define FINELOCATESCENE_H

// The precise positioning step's test scene: a smooth, non-repeating surface;
// the 79 x 79 template is the surface on 0..78 (centre (39, 39)); the
// 101 x 101 picture holds it turned by 3.7 degrees with its centre at
// (52, 50), two pixels right of the picture's centre, where the search starts.

#include <algorithm>
#include <cmath>
#include <vector>

namespace finescene
{

constexpr int W = 101, H = 101, TW = 79;
constexpr double kX = 52, kY = 50, kAngle = 3.7;

inline double surface(double x, double y)
{
    const double v = 128 + 45 * std::sin(0.23 * x + 0.07 * y) + 35 * std::cos(0.19 * y - 0.11 * x) +
                     25 * std::sin(0.0021 * x * x + 0.0017 * y * y);
    return std::min(255.0, std::max(0.0, v));
}

inline std::vector<unsigned char> templatePixels()
{
    std::vector<unsigned char> t(static_cast<size_t>(TW) * TW);
    for (int y = 0; y < TW; ++y)
        for (int x = 0; x < TW; ++x)
            t[static_cast<size_t>(y) * TW + x] = static_cast<unsigned char>(std::lround(surface(x, y)));
    return t;
}

inline std::vector<unsigned char> turnedPicture()
{
    const double a = kAngle * M_PI / 180.0;
    std::vector<unsigned char> p(static_cast<size_t>(W) * H);
    for (int v = 0; v < H; ++v)
        for (int u = 0; u < W; ++u)
        {
            // Pixels are read where the search reads them: a sample at the
            // point (x, y) takes the pixel whose square [u, u + 1) holds it,
            // so a pixel stands for the surface at its middle.
            const double ox = u + 0.5 - kX, oy = v + 0.5 - kY;
            const double dx = ox * std::cos(a) + oy * std::sin(a);
            const double dy = -ox * std::sin(a) + oy * std::cos(a);
            p[static_cast<size_t>(v) * W + u] = static_cast<unsigned char>(std::lround(surface(39 + dx, 39 + dy)));
        }
    return p;
}

// A larger scene: a plate printed with the same surface at 1.6 pixels per
// unit. The 160 x 160 template holds the plate with its centre (79.5, 79.5)
// on the surface's origin; the 200 x 200 picture holds it turned by a given
// angle with that centre at a given place (pixels read as above: template
// pixel (i, j) stands for the point (i, j), picture pixel (u, v) for
// (u + 0.5, v + 0.5)).
namespace plate
{

constexpr int W = 200, H = 200, TW = 160;
constexpr double kUnit = 1.6, kCentre = (TW - 1) / 2.0;

inline std::vector<unsigned char> templatePixels()
{
    std::vector<unsigned char> t(static_cast<size_t>(TW) * TW);
    for (int j = 0; j < TW; ++j)
        for (int i = 0; i < TW; ++i)
            t[static_cast<size_t>(j) * TW + i] =
                static_cast<unsigned char>(std::lround(surface((i - kCentre) / kUnit, (j - kCentre) / kUnit)));
    return t;
}

inline std::vector<unsigned char> turnedPicture(double dAngle, double dX, double dY)
{
    const double a = dAngle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    std::vector<unsigned char> p(static_cast<size_t>(W) * H);
    for (int v = 0; v < H; ++v)
        for (int u = 0; u < W; ++u)
        {
            const double ox = u + 0.5 - dX, oy = v + 0.5 - dY;
            p[static_cast<size_t>(v) * W + u] = static_cast<unsigned char>(
                std::lround(surface((ox * c + oy * s) / kUnit, (-ox * s + oy * c) / kUnit)));
        }
    return p;
}

} // namespace plate

} // namespace finescene

#endif
