// Edge-aware region growing over a colour image (DIBOperator::doSmoothFloodFill).
#include "DIBOperator.h"

#include "ImageView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Nivo
{

namespace
{
// One offset of the disc with its side in the four splits (0 none, 1, 2).
struct DiscOffset
{
    int dx;
    int dy;
    // Split 0 divides by dy (rows), split 1 by dx (columns), split 2 along the diagonal dx = dy
    // and split 3 along dx = -dy. Values 1 and 2 name the two halves; 0 marks offsets within one
    // step of the split line, which belong to neither half.
    unsigned char auchSide[4];
};

// Keeps the offsets with dx² + dy² below (r + 0.5)². For r = 2 the limit is 6.25, so (2, 1) at 5
// is kept and the corner (2, 2) at 8 is dropped, leaving 21 of the 25 offsets.
std::vector<DiscOffset> makeDisc(int r)
{
    std::vector<DiscOffset> disc;
    const double dLimit = (r + 0.5) * (r + 0.5);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
        {
            if (!(static_cast<double>(dx * dx + dy * dy) < dLimit))
                continue;
            DiscOffset o{dx, dy, {0, 0, 0, 0}};
            // The rows dy = -1..1 are the band left out; dy = 3 is side 1 and dy = -3 is side 2.
            o.auchSide[0] = dy >= 2 ? 1 : (dy <= -2 ? 2 : 0);
            o.auchSide[1] = dx >= 2 ? 1 : (dx <= -2 ? 2 : 0);
            const double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / 3.14159265358979;
            // Angles -135..45 are the points with dy < dx, side 1, e.g. (3, 0); (0, 3) at 90
            // degrees is side 2.
            o.auchSide[2] = std::abs(dx - dy) <= 1 ? 0 : ((a >= -135.0 && a <= 45.0) ? 1 : 2);
            // Angles -45..135 are the points with dx + dy > 0, side 1; (-3, 0) at 180 degrees is
            // side 2.
            o.auchSide[3] = std::abs(dx + dy) <= 1 ? 0 : ((a >= -45.0 && a < 135.0) ? 1 : 2);
            disc.push_back(o);
        }
    return disc;
}

// Luma-weighted gray of mean channel values, truncated toward zero: (100, 0, 0) gives 29.
int grayOfMeans(int r, int g, int b)
{
    return static_cast<int>((0.587 * g + 0.299 * r) + 0.114 * b);
}

// The difference of two sides' mean colours by the mode.
int sideDifference(int nMode, const int* a, const int* b)
{
    const int dR = std::abs(a[0] - b[0]);
    const int dG = std::abs(a[1] - b[1]);
    const int dB = std::abs(a[2] - b[2]);
    // Digits 1, 2, 3 pick the red, green and blue differences, averaged when several are named; a
    // leading 4 takes their largest instead. Any other mode compares the grays of the two means.
    // Differences 30, 10, 5 give 15 for mode 123 and 30 for mode 4123.
    switch (nMode)
    {
    case 1: return dR;
    case 2: return dG;
    case 3: return dB;
    case 12: return (dR + dG) / 2;
    case 13: return (dR + dB) / 2;
    case 23: return (dG + dB) / 2;
    case 123: return (dR + dG + dB) / 3;
    case 412: return std::max(dR, dG);
    case 413: return std::max(dR, dB);
    case 423: return std::max(dG, dB);
    case 4123: return std::max(std::max(dR, dG), dB);
    default: return std::abs(grayOfMeans(a[0], a[1], a[2]) - grayOfMeans(b[0], b[1], b[2]));
    }
}
} // namespace

// Seeds are unlabelled pixels with a labelled 4-neighbour. Each sweep adds to every queued pixel's
// cost by how much of its disc already carries its label and how weak the colour edge is there.
// Past 99 the pixel takes the label and its free neighbours are queued. Nonzero labels are never
// rewritten.
void DIBOperator::doSmoothFloodFill(short* psQueue, const bool* pbMask, unsigned short* pushLabels,
                                    const unsigned char* puchDIB, int nWidth, int nHeight, int nRadius, int nThreshold,
                                    int nRounds, int nMode)
{
    // The queue holds 16-bit coordinates.
    if (psQueue == nullptr || pushLabels == nullptr || puchDIB == nullptr || nWidth < 1 || nHeight < 1 ||
        nWidth > 32767 || nHeight > 32767)
        return;
    // At radius 2 each half of every split still has offsets (dy = ±2 and so on).
    const int r = std::min(std::max(nRadius, 2), 10);
    // A threshold of 0 or below leaves the edge measure undefined: it counts as 1.
    const int nLimit = nThreshold <= 0 ? 1 : std::min(nThreshold, 255);
    // Rounds serve both as the number of sweeps between progress checks and as the inverse of the
    // smallest increase that counts.
    const int nRoundCount = std::min(std::max(nRounds, 1), 100);
    const ImageView<const unsigned char> img = pictureView(puchDIB, nWidth, nHeight, 3);
    const size_t nPixels = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    // Cost 0 means never queued, and push sets 1. Because cost stays nonzero afterwards, no pixel
    // is queued twice, so the queue never holds more than w h entries.
    std::vector<short> asCost(nPixels, 0);
    // Edge measure in hundredths of the threshold; 0 means not yet measured.
    std::vector<short> asEdge(nPixels, 0);
    auto index = [nWidth](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(nWidth) + x; };
    // 4-neighbours in the order below, left, right, above.
    static const int s_anNx[4] = {0, -1, 1, 0};
    // With the seed loop's break, a seed between two labels takes the label of its first labelled
    // neighbour in this order.
    static const int s_anNy[4] = {1, 0, 0, -1};

    size_t nEntries = 0;
    // The label is stored as the short with the same bits and turned back into unsigned short when
    // read.
    auto push = [&](int x, int y, unsigned short ushLabel) {
        short* e = psQueue + 3 * nEntries++;
        e[0] = static_cast<short>(x);
        e[1] = static_cast<short>(y);
        e[2] = static_cast<short>(ushLabel);
        asCost[index(x, y)] = 1;
    };
    // Seeding does not consult the mask: every unlabelled pixel touching a label is queued.
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            if (pushLabels[index(x, y)] != 0)
                continue;
            for (int k = 0; k < 4; ++k)
            {
                const int nx = x + s_anNx[k];
                const int ny = y + s_anNy[k];
                if (nx < 0 || ny < 0 || nx >= nWidth || ny >= nHeight || pushLabels[index(nx, ny)] == 0)
                    continue;
                push(x, y, pushLabels[index(nx, ny)]);
                break;
            }
        }
    // No label touches an unlabelled pixel (none given, or all labelled), so nothing can grow.
    if (nEntries == 0)
        return;

    const std::vector<DiscOffset> disc = makeDisc(r);
    const float fDisc = static_cast<float>(disc.size());
    const float fThreshold = static_cast<float>(nLimit);
    // Increases below 1 / rounds are dropped: with 10 rounds, anything under 0.1 makes no
    // progress.
    const float fMinIncrease = 1.0f / static_cast<float>(nRoundCount);

    // For each split, the mean colours of its halves inside the image are compared by the mode.
    // The largest difference is divided by the threshold and kept in hundredths: threshold 20 and
    // difference 30 give 150. Ratios above 100 become 10000, which the sweep treats as a wall.
    auto edgeOf = [&](int x, int y) -> int {
        short& sCached = asEdge[index(x, y)];
        if (sCached != 0)
            return sCached;
        int anSum[4][2][3] = {};
        int anCount[4][2] = {};
        for (const DiscOffset& o : disc)
        {
            const int xx = x + o.dx;
            const int yy = y + o.dy;
            if (xx < 0 || yy < 0 || xx >= nWidth || yy >= nHeight)
                continue;
            const unsigned char* p = img.ptr(xx, yy);
            // Red, green, blue order for sideDifference; a blue byte of 0 counts as 1.
            const int rgb[3] = {p[2], p[1], p[0] == 0 ? 1 : p[0]};
            for (int s = 0; s < 4; ++s)
            {
                if (o.auchSide[s] == 0)
                    continue;
                const int side = o.auchSide[s] - 1;
                ++anCount[s][side];
                for (int c = 0; c < 3; ++c)
                    anSum[s][side][c] += rgb[c];
            }
        }
        int nLargest = 0;
        for (int s = 0; s < 4; ++s)
        {
            // A split with an empty first half is skipped; an empty second half takes the first
            // half's means, a difference of 0.
            if (anCount[s][0] == 0)
                continue;
            int anMean1[3], anMean2[3];
            for (int c = 0; c < 3; ++c)
            {
                anMean1[c] = anSum[s][0][c] / anCount[s][0];
                anMean2[c] = anCount[s][1] == 0 ? anMean1[c] : anSum[s][1][c] / anCount[s][1];
            }
            nLargest = std::max(nLargest, sideDifference(nMode, anMean1, anMean2));
        }
        const float q = static_cast<float>(nLargest) / fThreshold;
        sCached = q > 100.0f ? static_cast<short>(10000) : static_cast<short>(static_cast<int>(q * 100.0f));
        return sCached;
    };

    // The first check comes after rounds sweeps, later ones every rounds + 1 sweeps. A check that
    // finds no fill since the last one ends the growth, even with entries left.
    int nSweeps = 0;
    int nNextCheck = nRoundCount;
    bool bFilled = false;
    while (nEntries > 0)
    {
        size_t i = 0;
        // i advances only past entries that stay queued. A filled entry's slot is refilled from
        // the end and examined again at the same i. Entries pushed during a sweep are reached in
        // that sweep, unless it ends early below.
        while (i < nEntries)
        {
            short* e = psQueue + 3 * i;
            const int x = e[0];
            const int y = e[1];
            const unsigned short ushLabel = static_cast<unsigned short>(e[2]);
            // Disc pixels already carrying this entry's label; the entry's own pixel is still
            // unlabelled and is not counted.
            int nCount = 0;
            for (const DiscOffset& o : disc)
            {
                const int xx = x + o.dx;
                const int yy = y + o.dy;
                if (xx >= 0 && yy >= 0 && xx < nWidth && yy < nHeight && pushLabels[index(xx, yy)] == ushLabel)
                    ++nCount;
            }
            const float fRatio = static_cast<float>(nCount) / fDisc;
            const int nEdge = edgeOf(x, y);
            float k;
            // Wall: the increase, at most 2e-7, is always below 1 / rounds, so the pixel never
            // fills from here.
            if (nEdge == 10000)
                k = 0.000001f;
            else
            {
                // With e the edge as a multiple of the threshold, k = 1 / (e³ + 0.0001): e = 1
                // gives about 1, e = 0 gives 10000.
                const float fE = static_cast<float>(nEdge) / 100.0f;
                const float fCube = fE * fE * fE;
                k = static_cast<float>(1.0 / (static_cast<double>(fCube) + 0.0001));
            }
            // e = 1 gives speed 0.2; any e below about 0.27 (k > 50) gives the cap of 10.
            const float fSpeed = k > 50.0f ? 10.0f : k / 5.0f;
            // Ratio 0.5 at speed 0.2 gives 0.05, dropped when rounds are below 20. Ratio 0.8 at
            // speed 10 gives 6.4, which becomes 100 and fills from cost 1 in one step.
            float fIncrease = fRatio * fRatio * fSpeed;
            if (fIncrease < fMinIncrease)
                fIncrease = 0.0f;
            else if (fIncrease > 1.0f)
                fIncrease = 100.0f;
            else
                fIncrease *= 100.0f;
            short& sCost = asCost[index(x, y)];
            // Costs stay below 200 (at most 99 + 100), well within short.
            sCost = static_cast<short>(truncToInt(static_cast<float>(sCost) + fIncrease));
            if (sCost <= 99)
            {
                ++i;
                continue;
            }
            // Filled: the last entry takes this place, the open neighbours join the queue.
            pushLabels[index(x, y)] = ushLabel;
            bFilled = true;
            const bool bWasLast = i == nEntries - 1;
            --nEntries;
            if (!bWasLast)
            {
                const short* pLast = psQueue + 3 * nEntries;
                e[0] = pLast[0];
                e[1] = pLast[1];
                e[2] = pLast[2];
            }
            // A neighbour joins only when it was never queued, is unlabelled and is allowed by the
            // mask (a null mask allows all).
            for (int n = 0; n < 4; ++n)
            {
                const int nx = x + s_anNx[n];
                const int ny = y + s_anNy[n];
                if (nx < 0 || ny < 0 || nx >= nWidth || ny >= nHeight)
                    continue;
                const size_t j = index(nx, ny);
                if (asCost[j] != 0 || pushLabels[j] != 0 || (pbMask != nullptr && !pbMask[j]))
                    continue;
                push(nx, ny, ushLabel);
            }
            // The removed entry was the last, so the first pushed neighbour now sits at i; ending
            // the sweep leaves its cost at 1 until the next one.
            if (bWasLast)
                break; // the first new entry waits for the next sweep
        }
        ++nSweeps;
        if (nSweeps == nNextCheck)
        {
            if (!bFilled)
                break;
            bFilled = false;
            nNextCheck += nRoundCount + 1;
        }
    }
}

} // namespace Nivo
