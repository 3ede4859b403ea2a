#ifndef LUMO_TESTS_MATCHTESTIMAGES_H
#define LUMO_TESTS_MATCHTESTIMAGES_H

// Pictures for the matching tests: random bytes, box-blurred textures and crops.

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

namespace MatchTestImages
{

using Bytes = std::vector<unsigned char>;

inline Bytes randomBytes(size_t n, unsigned nSeed, int nMin = 0, int nMax = 255)
{
    std::mt19937 gen(nSeed);
    std::uniform_int_distribution<int> dist(nMin, nMax);
    Bytes v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(dist(gen));
    return v;
}

// Random values box-blurred nPasses times over (2 r + 1)^2 (the box clipped
// to the picture).
inline Bytes blurredTexture(int w, int h, unsigned nSeed, int nPasses, int r)
{
    Bytes img = randomBytes(static_cast<size_t>(w) * h, nSeed);
    for (int pass = 0; pass < nPasses; ++pass)
    {
        Bytes out(img.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                int s = 0, n = 0;
                for (int yy = std::max(y - r, 0); yy <= std::min(y + r, h - 1); ++yy)
                    for (int xx = std::max(x - r, 0); xx <= std::min(x + r, w - 1); ++xx)
                    {
                        s += img[static_cast<size_t>(yy) * w + xx];
                        ++n;
                    }
                out[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(s / n);
            }
        img.swap(out);
    }
    return img;
}

// The cw x ch part at (x0, y0) of a picture w bytes wide.
inline Bytes cropBytes(const Bytes& img, int w, int x0, int y0, int cw, int ch)
{
    Bytes out(static_cast<size_t>(cw) * ch);
    for (int y = 0; y < ch; ++y)
        std::copy_n(&img[static_cast<size_t>(y0 + y) * w + x0], cw, &out[static_cast<size_t>(y) * cw]);
    return out;
}

} // namespace MatchTestImages

#endif
