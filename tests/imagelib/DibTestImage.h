#ifndef DIBTESTIMAGE_H
#define DIBTESTIMAGE_H

// A DIB for the colour tests: rows of (3w + 3) & ~3 bytes inside a buffer of
// exactly that size, whose padding bytes hold a marker that no operation may
// change.
#include <cstddef>
#include <random>
#include <vector>

struct Dib
{
    static constexpr unsigned char PAD = 0xA5;
    int w = 0;
    int h = 0;
    int stride = 0;
    std::vector<unsigned char> bytes;

    Dib(int nWidth, int nHeight, unsigned char uchFill = 0)
        : w(nWidth), h(nHeight), stride((3 * nWidth + 3) & ~3),
          bytes(static_cast<size_t>(stride) * static_cast<size_t>(nHeight), uchFill)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 3 * w; x < stride; ++x)
                bytes[static_cast<size_t>(y) * stride + x] = PAD;
    }
    unsigned char* data() { return bytes.data(); }
    const unsigned char* data() const { return bytes.data(); }
    unsigned char* px(int x, int y) { return &bytes[static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x)]; }
    const unsigned char* px(int x, int y) const
    {
        return &bytes[static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x)];
    }
    void set(int x, int y, int r, int g, int b)
    {
        unsigned char* p = px(x, y);
        p[0] = static_cast<unsigned char>(b);
        p[1] = static_cast<unsigned char>(g);
        p[2] = static_cast<unsigned char>(r);
    }
    void fillColour(int r, int g, int b)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                set(x, y, r, g, b);
    }
    void randomise(unsigned nSeed)
    {
        std::mt19937 gen(nSeed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 3 * w; ++x)
                bytes[static_cast<size_t>(y) * stride + x] = static_cast<unsigned char>(gen() & 0xFF);
    }
    // Smooth colour gradients (neighbours alike) with every channel different.
    void gradient()
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                set(x, y, (x * 7 + y * 3) & 0xFF, (x * 2 + y * 5 + 40) & 0xFF, (200 - x - 2 * y) & 0xFF);
    }
    bool paddingIntact() const
    {
        for (int y = 0; y < h; ++y)
            for (int x = 3 * w; x < stride; ++x)
                if (bytes[static_cast<size_t>(y) * stride + x] != PAD)
                    return false;
        return true;
    }
    // Channel c (0 blue, 1 green, 2 red) as a packed gray picture.
    std::vector<unsigned char> channel(int c) const
    {
        std::vector<unsigned char> v(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                v[static_cast<size_t>(y) * w + x] = px(x, y)[c];
        return v;
    }
    // A DIB whose three channels are the gray picture.
    static Dib fromGray(const std::vector<unsigned char>& g, int w, int h)
    {
        Dib d(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int v = g[static_cast<size_t>(y) * w + x];
                d.set(x, y, v, v, v);
            }
        return d;
    }
};

#endif
