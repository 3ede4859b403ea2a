#ifndef COLOURTWINCASES_H
#define COLOURTWINCASES_H

// Colour pictures and comparisons shared by the colour twin tests.

#include <cstring>
#include <string>
#include <vector>

#include "DIBOperator.h"
#include "GrayTwinCases.h"
#include "TwinFixture.h"

// Padding bytes of the colour pictures: the twins hand them back untouched.
const unsigned char kPadding = 128;

// A w x h colour DIB of three textured channels (values 10..250, never 0),
// its row padding set to kPadding.
inline std::vector<unsigned char> colourPicture(int w, int h, unsigned int nSeed)
{
    const size_t nStride = dibStrideOf(w);
    std::vector<unsigned char> v(nStride * h, kPadding);
    for (int c = 0; c < 3; ++c)
    {
        const std::vector<unsigned char> plane = grayPicture(w, h, nSeed + 31u * unsigned(c));
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                v[size_t(y) * nStride + 3 * size_t(x) + c] = plane[size_t(y) * w + x];
            }
        }
    }
    return v;
}

// A colour DIB of w x h filled with one byte, padding kPadding.
inline std::vector<unsigned char> colourFilled(int w, int h, unsigned char fill)
{
    const size_t nStride = dibStrideOf(w);
    std::vector<unsigned char> v(nStride * h, kPadding);
    for (int y = 0; y < h; ++y)
    {
        std::fill(v.begin() + long(size_t(y) * nStride), v.begin() + long(size_t(y) * nStride + 3 * size_t(w)), fill);
    }
    return v;
}

// Channel c of a colour DIB as a w x h plane.
inline std::vector<unsigned char> channelOf(const std::vector<unsigned char>& dib, int w, int h, int c)
{
    std::vector<unsigned char> plane(size_t(w) * h);
    const size_t nStride = dibStrideOf(w);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            plane[size_t(y) * w + x] = dib[size_t(y) * nStride + 3 * size_t(x) + c];
        }
    }
    return plane;
}

// farDifferences over the three channels of two colour DIBs.
inline int colourFarDifferences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int w, int h,
                                std::string* pWhere = nullptr)
{
    int n = 0;
    for (int c = 0; c < 3; ++c)
    {
        n += farDifferences(channelOf(a, w, h, c), channelOf(b, w, h, c), w, h, pWhere);
    }
    return n;
}

// True when every padding byte of the colour DIB holds the byte.
inline bool paddingIs(const std::vector<unsigned char>& dib, int w, int h, unsigned char pad)
{
    const size_t nStride = dibStrideOf(w);
    for (int y = 0; y < h; ++y)
    {
        for (size_t i = 3 * size_t(w); i < nStride; ++i)
        {
            if (dib[size_t(y) * nStride + i] != pad)
            {
                return false;
            }
        }
    }
    return true;
}

// Pairs of the gray correction cases as the colour form's quadrilaterals.
inline void colourPairs(std::vector<Nivo::DIBOperator::Rect>& srcQuads, std::vector<Nivo::DIBOperator::Rect>& dstQuads)
{
    std::vector<Nivo::ToneTools::Rect> s;
    std::vector<Nivo::ToneTools::Rect> d;
    correctionPairs(s, d);
    static_assert(sizeof(Nivo::DIBOperator::Rect) == sizeof(Nivo::ToneTools::Rect), "8 floats a quadrilateral");
    srcQuads.resize(s.size());
    dstQuads.resize(d.size());
    std::memcpy(srcQuads.data(), s.data(), s.size() * sizeof(s[0]));
    std::memcpy(dstQuads.data(), d.data(), d.size() * sizeof(d[0]));
}

// A ramp in every channel (each its own slope), padding kPadding.
inline std::vector<unsigned char> colourRamp(int w, int h)
{
    std::vector<unsigned char> v = colourFilled(w, h, 0);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            unsigned char* p = &v[size_t(y) * dibStrideOf(w) + 3 * size_t(x)];
            p[0] = (unsigned char)(10 + 2 * x + 2 * y);
            p[1] = (unsigned char)(20 + x + 3 * y);
            p[2] = (unsigned char)(240 - 2 * x - y);
        }
    }
    return v;
}

#endif
