#ifndef NIVO_GLOBAL_H
#define NIVO_GLOBAL_H

// Constant tables and constants shared by the image-library operations.

namespace Nivo
{

// A constant 256-byte table.
struct ByteTable256
{
    unsigned char v[256];
    constexpr unsigned char operator[](int i) const { return v[i]; }
};

// Table of the 8-neighbour code (ImageView.h, neighbourCode8) used by the
// skeleton operations: 2 when exactly one neighbour is set (the pixel ends a
// line); 1 when the set neighbours fall into two or more groups, two neighbour
// positions being grouped when they touch (differ by at most 1 in x and in y),
// so removing the pixel would split its neighbourhood; 0 otherwise (no
// neighbour, or all in one group: removable). 125 entries 0, 123 entries 1,
// 8 entries 2.
constexpr ByteTable256 makeErodeBrokenTable()
{
    constexpr int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    constexpr int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    ByteTable256 t{};
    for (int code = 0; code < 256; ++code)
    {
        int nSet = 0;
        int anGroup[8] = {};
        for (int k = 0; k < 8; ++k)
        {
            anGroup[k] = k;
            if (code & (1 << k))
                ++nSet;
        }
        // Union of touching set positions (repeated until stable).
        bool bChanged = true;
        while (bChanged)
        {
            bChanged = false;
            for (int a = 0; a < 8; ++a)
                for (int b = 0; b < 8; ++b)
                {
                    if (!(code & (1 << a)) || !(code & (1 << b)) || anGroup[a] == anGroup[b])
                        continue;
                    const int ddx = dx[a] - dx[b];
                    const int ddy = dy[a] - dy[b];
                    if (ddx >= -1 && ddx <= 1 && ddy >= -1 && ddy <= 1)
                    {
                        const int g = anGroup[a] < anGroup[b] ? anGroup[a] : anGroup[b];
                        anGroup[a] = g;
                        anGroup[b] = g;
                        bChanged = true;
                    }
                }
        }
        int nGroups = 0;
        for (int k = 0; k < 8; ++k)
            if ((code & (1 << k)) && anGroup[k] == k)
                ++nGroups;
        t.v[code] = static_cast<unsigned char>(nSet == 1 ? 2 : (nGroups >= 2 ? 1 : 0));
    }
    return t;
}

struct GlobalValue
{
    static const ByteTable256 ErodeBrokenTable;

    // Approximations of pi, each as an operation states it (degrees become
    // radians by / 180 x the constant).
    // ToneTools::getSubGray (rotated patch), single precision.
    static constexpr float PiSubGray = 3.1415925f;
    // ToneTools::rotate and rotateFast, double precision.
    static constexpr double PiRotate = 3.1415926;
    // MonoProcess::findWithProbe (directions and probe slope), single precision.
    static constexpr float PiProbe = 3.14159f;
    // MonoProcess::findBoundBox, single precision.
    static constexpr float PiBoundBox = 3.14159f;
    // PictureMatch correlation and pose search, single precision.
    static constexpr float PiMatch = 3.14159f;
};

} // namespace Nivo

#endif
