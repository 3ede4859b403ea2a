#ifndef WARPTESTPICTURES_H
#define WARPTESTPICTURES_H

// What the warp tests share: pictures of 1 or 3 channels with random bytes,
// and the table of picture sizes the warps are held against their rules on.
#include <cstddef>
#include <random>
#include <utility>
#include <vector>

#include "ImageView.h"

// A Gray8 (1 channel) or DIB (3 channels, padded rows) picture of exactly
// its rows' bytes, whose bytes, padding included, are random.
struct Picture
{
    int w;
    int h;
    int channels;
    std::vector<unsigned char> bytes;
    Picture(int nWidth, int nHeight, int nChannels, unsigned nSeed) : w(nWidth), h(nHeight), channels(nChannels)
    {
        bytes.resize(static_cast<size_t>(view().stride) * static_cast<size_t>(h));
        std::mt19937 gen(nSeed);
        for (auto& b : bytes)
            b = static_cast<unsigned char>(gen() & 0xFF);
    }
    Nivo::ImageView<unsigned char> view() { return Nivo::pictureView(bytes.data(), w, h, channels); }
    Nivo::ImageView<const unsigned char> view() const { return Nivo::pictureView(bytes.data(), w, h, channels); }
    unsigned char at(int x, int y, int c) const { return view().ptr(x, y)[c]; }
};

// Every width up to 70 (every colour row padding, row pieces of one pixel)
// with 1 to 5 rows, and pictures of a whole row piece of 128 pixels, one
// more, and more rows than a tile of 32.
inline std::vector<std::pair<int, int>> warpTestSizes()
{
    std::vector<std::pair<int, int>> sizes;
    for (int w = 1; w <= 70; ++w)
        sizes.push_back({w, 1 + w % 5});
    for (const auto& s : std::vector<std::pair<int, int>>{{127, 3}, {128, 4}, {129, 37}, {257, 6}, {300, 40}})
        sizes.push_back(s);
    return sizes;
}

#endif
