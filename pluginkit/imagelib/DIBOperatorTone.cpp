// Tone, colour-space and region operations of DIBOperator.
#include "DIBOperator.h"

#include "CIETransform.h"
#include "CUDA_Arithm.h"
#include "CUDA_DIBOperator.h"
#include "ChannelSplit.h"
#include "DeNoise.h"
#include "ImageView.h"
#include "ToneTools.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Nivo
{

namespace
{
using DibView = ImageView<unsigned char>;
using ConstDibView = ImageView<const unsigned char>;

// Views the caller's buffer as a DIB of three-byte pixels, so rows are reached by the padded
// stride rather than 3 w.
DibView dibView(unsigned char* p, int w, int h)
{
    return pictureView(p, w, h, 3);
}

ConstDibView dibView(const unsigned char* p, int w, int h)
{
    return pictureView(p, w, h, 3);
}

// 0.333 as a float, widened.
const double kThird = static_cast<double>(0.333f);

// A plane value formed in double: truncated, above 255 is 255, below 0 (and
// not a number) is 0.
inline unsigned char planeByte(double v)
{
    v = v > 0.0 ? v : 0.0; // selects, so that the loops around it vectorise
    v = v < 255.0 ? v : 255.0;
    // The int conversion truncates: 254.9 gives 254.
    return static_cast<unsigned char>(static_cast<int>(v));
}

// The three components of a pixel in the colour space of a type 1..3, and
// the range each difference is divided by in ColorDistance.
struct Space
{
    // 1 HSV cylinder, 2 Luv, any other value xyz; ColorDistance only builds it with 1..3.
    int nType;
    // Writes the components in the conversion's own units, not plane bytes; ColorDistance divides
    // their differences by its ranges.
    void components(int R, int G, int B, float& a, float& b, float& c) const
    {
        switch (nType)
        {
        case 1: CIETransform::RGB2HSV_Cylinder(R, G, B, a, b, c); break;
        case 2: CIETransform::RGB2Luv(R, G, B, a, b, c); break;
        default: CIETransform::RGB2xyz(R, G, B, a, b, c); break;
        }
    }
};

// Hue plane byte of the HSV cylinder by (R - G, R - B): the hue depends on
// nothing else (G < B exactly when R - G > R - B; gray when both are 0).
// Formed once per process from the conversion itself.
const std::vector<unsigned char>& hueTable()
{
    // Indexed by (R - G + 255) × 511 + (R - B + 255). Each pair is converted from the colour with
    // the smallest red having those differences: a = 10, b = -20 gives (10, 0, 30). Its G and B
    // are no larger than those of any real pixel with the same pair, so every pair a pixel
    // produces is formed.
    static const std::vector<unsigned char> s_auch = [] {
        std::vector<unsigned char> v(511 * 511, 0);
        for (int a = -255; a <= 255; ++a)
            for (int b = -255; b <= 255; ++b)
            {
                const int R = std::max(std::max(a, b), 0);
                const int G = R - a;
                const int B = R - b;
                if (G > 255 || B > 255)
                    continue; // no colour has these differences
                float H, S, I;
                CIETransform::RGB2HSV_Cylinder(R, G, B, H, S, I);
                // Hue in degrees, 0..360, scaled to 0..255.
                v[static_cast<size_t>(a + 255) * 511 + static_cast<size_t>(b + 255)] =
                    planeByte(static_cast<double>(H) / 360.0 * 255.0);
            }
        return v;
    }();
    return s_auch;
}

// Intensity plane byte by R + G + B.
const std::vector<unsigned char>& intensityTable()
{
    // Index R + G + B, 0..765. The value is the sum over √3 on a scale of 442, so white (765)
    // gives 441.67 / 442 × 255 = 254.8, stored as 254.
    static const std::vector<unsigned char> s_auch = [] {
        std::vector<unsigned char> v(766);
        for (int n = 0; n < 766; ++n)
            v[static_cast<size_t>(n)] =
                planeByte(static_cast<double>(static_cast<float>(n) / 1.7320508f) / 442.0 * 255.0);
        return v;
    }();
    return s_auch;
}

// A row longer than this is done in several blocks; it also sizes the stack arrays of planeBlock
// and formPlanes.
enum { PLANE_BLOCK = 256 };

// One block of n pixels of a row: the three plane bytes of type 1..3 into a, b, c.
// Recent curve values of one channel, direct-mapped by the ratio's bits.
struct CurveCache
{
    // Must stay a power of two, because the slot is taken with the mask SIZE - 1.
    enum { SIZE = 1024 };
    // Float bit pattern of the ratio whose curve value sits in the same slot.
    std::uint32_t auKey[SIZE];
    float afValue[SIZE];
    CurveCache() { std::fill(auKey, auKey + SIZE, 0xFFFFFFFFu); } // a not-a-number pattern no ratio has
    // A ratio whose slot holds another key overwrites it. A collision costs a fresh luvCurve call,
    // but since keys are compared on all 32 bits, no other ratio's value is ever returned.
    float curve(float t)
    {
        std::uint32_t u;
        std::memcpy(&u, &t, sizeof(u));
        // Folds bits 13 and up onto the low bits before keeping 10 of them, so ratios that differ
        // only in higher bits still spread over the slots.
        const std::uint32_t nSlot = (u ^ (u >> 13)) & (SIZE - 1);
        if (auKey[nSlot] != u)
        {
            auKey[nSlot] = u;
            afValue[nSlot] = CIETransform::luvCurve(t);
        }
        return afValue[nSlot];
    }
};

// n is at most PLANE_BLOCK; s points at n pixels in blue, green, red order, and a, b, c each
// receive n bytes. cache (three entries) is read only for type 2.
void planeBlock(int nType, const unsigned char* s, int n, unsigned char* a, unsigned char* b, unsigned char* c,
                CurveCache* cache)
{
    if (nType == 1)
    {
        const unsigned char* puchHue = hueTable().data();
        const unsigned char* puchInt = intensityTable().data();
        for (int x = 0; x < n; ++x)
        {
            // Pixel bytes are blue, green, red.
            const int R = s[3 * x + 2], G = s[3 * x + 1], B = s[3 * x];
            const int nSum = R + G + B;
            const int nMin = std::min(std::min(R, G), B);
            const int nMax = std::max(std::max(R, G), B);
            // R - G and R - B both lie in -255..255, inside the table.
            a[x] = puchHue[static_cast<size_t>(R - G + 255) * 511 + static_cast<size_t>(R - B + 255)];
            // For (200, 100, 50), S = 1 - 150 / 350 = 0.571, byte 145. The gray test also keeps
            // black (sum 0) out of the division.
            const float S = nMax == nMin ? 0.0f
                                         : 1.0f - 3.0f * static_cast<float>(nMin) / static_cast<float>(nSum);
            b[x] = planeByte(static_cast<double>(S) * 255.0);
            c[x] = puchInt[nSum];
        }
        return;
    }
    // The linear channel values from the table, then XYZ in plain loops.
    const float* pfLinear = CIETransform::linearTable();
    float afR[PLANE_BLOCK], afG[PLANE_BLOCK], afB[PLANE_BLOCK];
    for (int x = 0; x < n; ++x)
    {
        afB[x] = pfLinear[s[3 * x]];
        afG[x] = pfLinear[s[3 * x + 1]];
        afR[x] = pfLinear[s[3 * x + 2]];
    }
    float afX[PLANE_BLOCK], afY[PLANE_BLOCK], afZ[PLANE_BLOCK];
    for (int x = 0; x < n; ++x)
    {
        // The sRGB-to-XYZ matrix scaled by 100, applied to the linear values.
        afX[x] = 35.76f * afG[x] + 41.24f * afR[x] + 18.05f * afB[x];
        afY[x] = 71.52f * afG[x] + 21.26f * afR[x] + 7.2f * afB[x];
        afZ[x] = 11.92f * afG[x] + 1.93f * afR[x] + 95.05f * afB[x];
    }
    if (nType == 3)
    {
        for (int x = 0; x < n; ++x)
        {
            // Chromaticity x, y, z = X, Y, Z over their sum; sums at or below the float epsilon,
            // as for black, give 0, 0, 0 instead of a division.
            const float fSum = afX[x] + afY[x] + afZ[x];
            const bool bOk = fSum > 1.1920929e-7f;
            const float fDiv = bOk ? fSum : 1.0f;
            const float fx = bOk ? afX[x] / fDiv : 0.0f;
            const float fy = bOk ? afY[x] / fDiv : 0.0f;
            const float fz = bOk ? afZ[x] / fDiv : 0.0f;
            // The red, green, blue arrays are no longer needed and now hold x, y, z.
            afR[x] = fx;
            afG[x] = fy;
            afB[x] = fz;
        }
        for (int x = 0; x < n; ++x)
        {
            // The divisors are the ranges ColorDistance uses for type 3: x = 0.32 gives 0.5 × 255
            // = 127.5, stored as 127.
            a[x] = planeByte(static_cast<double>(afR[x]) / 0.64 * 255.0);
            b[x] = planeByte(static_cast<double>(afG[x]) / 0.6 * 255.0);
            c[x] = planeByte(static_cast<double>(afB[x]) / 0.79 * 255.0);
        }
        return;
    }
    // The curve's power is the cost: neighbouring pixels often share a
    // ratio, so each channel keeps its recent results by the ratio's bits.
    float afTx[PLANE_BLOCK], afTy[PLANE_BLOCK], afTz[PLANE_BLOCK];
    // Ratios to the reference white X 95.05, Y 100, Z 108.9, the inputs of the cached curve.
    for (int x = 0; x < n; ++x)
    {
        afTx[x] = afX[x] / 95.05f;
        afTy[x] = afY[x] / 100.0f;
        afTz[x] = afZ[x] / 108.9f;
    }
    // L 0..100, u -87..99 and v -108..95 each map to 0..255, the ranges ColorDistance uses for
    // type 2. u = 6 gives 93 / 186 × 255 = 127.5, stored as 127; values beyond these spans are
    // limited by planeByte.
    for (int x = 0; x < n; ++x)
    {
        float L, u, v;
        CIETransform::luvFromCurves(afTx[x], afTy[x], afTz[x], cache[0].curve(afTx[x]), cache[1].curve(afTy[x]),
                                    cache[2].curve(afTz[x]), L, u, v);
        a[x] = planeByte(static_cast<double>(L) / 100.0 * 255.0);
        b[x] = planeByte(static_cast<double>(u + 87.0f) / 186.0 * 255.0);
        c[x] = planeByte(static_cast<double>(v + 108.0f) / 203.0 * 255.0);
    }
}

// The three planes of a row of type 0: red, green, blue.
LUMO_VECTOR_CLONES
void splitRow(const unsigned char* __restrict s, unsigned char* __restrict d1, unsigned char* __restrict d2,
              unsigned char* __restrict d3, int w)
{
    // The destinations are passed in reverse of the plane order, so d1 receives red, matching
    // planeOfRow's byte 2.
    splitChannels(s, d3, d2, d1, w);
}

// The same, stored past the caches where the processor allows it (see
// splitChannelsStreamed; streamFence() after the last row).
LUMO_VECTOR_CLONES
void splitRowStreamed(const unsigned char* __restrict s, unsigned char* __restrict d1, unsigned char* __restrict d2,
                      unsigned char* __restrict d3, int w)
{
    // Same plane order as splitRow.
    splitChannelsStreamed(s, d3, d2, d1, w);
}

// Planes of at least this many bytes together are larger than the caches
// keep for the caller: the plain split into them goes past the caches.
const long long kStreamedPlaneBytes = 8LL << 20;

// One plane of a row of type 0 (nByte 2 red, 1 green, 0 blue).
LUMO_VECTOR_CLONES
void planeOfRow(const unsigned char* __restrict s, unsigned char* __restrict d, int nByte, int w)
{
    // nByte picks the channel inside each three-byte pixel.
    for (int x = 0; x < w; ++x)
        d[x] = s[3 * x + nByte];
}

// Writes the planes of type 0..3 (null planes skipped); false for another
// type. fnRowDone(y) is called after each row is written, while it is still
// in the cache. bStreamed: the planes are not read here again (no fnRowDone),
// so large ones are split past the caches.
template <typename RowDone>
bool formPlanes(int nType, const ConstDibView& src, unsigned char* p1, unsigned char* p2, unsigned char* p3,
                RowDone fnRowDone, bool bStreamed = false)
{
    // Another type returns before any plane is written.
    if (nType < 0 || nType > 3)
        return false;
    const int w = src.width;
    // Streaming needs both the caller's consent and planes that together reach
    // kStreamedPlaneBytes. Because fnRowDone is still called per row, callers that read rows back
    // must pass false.
    const bool bStreamedSplit =
        bStreamed && 3LL * static_cast<long long>(w) * static_cast<long long>(src.height) >= kStreamedPlaneBytes;
    // Used when some plane is null: a block is formed whole, then only the wanted parts are copied
    // out.
    unsigned char auchA[PLANE_BLOCK], auchB[PLANE_BLOCK], auchC[PLANE_BLOCK];
    // One curve cache per XYZ ratio, made only for Luv; for the other types the vector is empty
    // and planeBlock never reads the pointer.
    std::vector<CurveCache> cache(nType == 2 ? 3 : 0);
    for (int y = 0; y < src.height; ++y)
    {
        const unsigned char* s = src.row(y);
        const size_t nRow = static_cast<size_t>(y) * static_cast<size_t>(w);
        unsigned char* d1 = p1 != nullptr ? p1 + nRow : nullptr;
        unsigned char* d2 = p2 != nullptr ? p2 + nRow : nullptr;
        unsigned char* d3 = p3 != nullptr ? p3 + nRow : nullptr;
        const bool bAll = d1 != nullptr && d2 != nullptr && d3 != nullptr;
        if (nType == 0)
        {
            // The streamed and vectorised splits need all three destinations; otherwise each
            // wanted plane is copied out on its own.
            if (bAll && bStreamedSplit)
                splitRowStreamed(s, d1, d2, d3, w);
            else if (bAll)
                splitRow(s, d1, d2, d3, w);
            else
            {
                if (d1 != nullptr)
                    planeOfRow(s, d1, 2, w);
                if (d2 != nullptr)
                    planeOfRow(s, d2, 1, w);
                if (d3 != nullptr)
                    planeOfRow(s, d3, 0, w);
            }
            fnRowDone(y);
            continue;
        }
        // The last block of a row takes what is left: w = 600 gives blocks of 256, 256 and 88.
        for (int x0 = 0; x0 < w; x0 += PLANE_BLOCK)
        {
            const int n = std::min(static_cast<int>(PLANE_BLOCK), w - x0);
            // Straight into the planes when all three are wanted.
            unsigned char* a = bAll ? d1 + x0 : auchA;
            unsigned char* b = bAll ? d2 + x0 : auchB;
            unsigned char* c = bAll ? d3 + x0 : auchC;
            planeBlock(nType, s + 3 * static_cast<size_t>(x0), n, a, b, c, cache.data());
            if (bAll)
                continue;
            if (d1 != nullptr)
                std::memcpy(d1 + x0, a, static_cast<size_t>(n));
            if (d2 != nullptr)
                std::memcpy(d2 + x0, b, static_cast<size_t>(n));
            if (d3 != nullptr)
                std::memcpy(d3 + x0, c, static_cast<size_t>(n));
        }
        // Called only after the row's last block, so all wanted planes of row y are complete.
        fnRowDone(y);
    }
    // As splitRowStreamed requires, the fence follows the last streamed row, so the streamed
    // stores are ordered before later reads.
    if (bStreamedSplit)
        streamFence();
    return true;
}

// Form used by RGB2OtherColorSpace: nothing here reads the planes again, so streaming is allowed.
bool formPlanes(int nType, const ConstDibView& src, unsigned char* p1, unsigned char* p2, unsigned char* p3)
{
    return formPlanes(nType, src, p1, p2, p3, [](int) {}, true);
}

// Combinations of the three planes, a row at a time.
LUMO_VECTOR_CLONES
void productRow(const unsigned char* __restrict p1, const unsigned char* __restrict p2,
                const unsigned char* __restrict p3, unsigned char* __restrict d, int n)
{
    // Normalised product of the three bytes: 128, 128, 255 give 0.502 × 0.502 × 1 × 255 = 64.3,
    // stored as 64.
    for (int i = 0; i < n; ++i)
    {
        const float v = static_cast<float>(p1[i]) / 255.0f * (static_cast<float>(p2[i]) / 255.0f) *
                        (static_cast<float>(p3[i]) / 255.0f) * 255.0f;
        // v lies in 0..255: truncation is the byte.
        const int k = static_cast<int>(v);
        d[i] = static_cast<unsigned char>(k > 255 ? 255 : k);
    }
}

LUMO_VECTOR_CLONES
void maxRow(const unsigned char* __restrict p1, const unsigned char* __restrict p2,
            const unsigned char* __restrict p3, unsigned char* __restrict d, int n)
{
    // Largest of the three plane bytes at each pixel; minRow below takes the smallest.
    for (int i = 0; i < n; ++i)
        d[i] = std::max(std::max(p1[i], p2[i]), p3[i]);
}

LUMO_VECTOR_CLONES
void minRow(const unsigned char* __restrict p1, const unsigned char* __restrict p2,
            const unsigned char* __restrict p3, unsigned char* __restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = std::min(std::min(p1[i], p2[i]), p3[i]);
}

using CombineRow = void (*)(const unsigned char*, const unsigned char*, const unsigned char*, unsigned char*, int);

// ChannelMultiply and ChannelMaxMin: the planes into the scratch buffer at
// offsets 0, w h and 2 w h, each row combined into the destination as soon
// as its three planes are written (on the GPU: all planes first). A type
// outside 0..3, or the GPU flag without a usable GPU, writes nothing.
void combinePlanes(unsigned char* puchWork, int nType, const unsigned char* puchDIB, unsigned char* puchDst, int w,
                   int h, bool bUseGpu, CombineRow fnCombine)
{
    // A type outside 0..3 returns here, before the GPU is asked.
    if (puchWork == nullptr || puchDIB == nullptr || puchDst == nullptr || w < 1 || h < 1 || nType < 0 || nType > 3)
        return;
    // The work buffer holds three planes of this many bytes.
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    unsigned char* p1 = puchWork;
    unsigned char* p2 = puchWork + n;
    unsigned char* p3 = puchWork + 2 * n;
    // Combines row y of the three planes into row y of the packed destination, w bytes a row.
    auto combineRow = [&](int y) {
        const size_t o = static_cast<size_t>(y) * static_cast<size_t>(w);
        fnCombine(p1 + o, p2 + o, p3 + o, puchDst + o, w);
    };
    if (!bUseGpu)
    {
        // Each row is combined by the callback right after its planes are written. Streaming stays
        // off because those rows are read back.
        formPlanes(nType, dibView(puchDIB, w, h), p1, p2, p3, combineRow);
        return;
    }
    // Without a usable GPU nothing is written.
    if (!CUDA_Arithm::getInstance()->IsUseCUDA())
        return;
    // The GPU fills all three planes first; the combining then runs here on the processor.
    CUDA_RGB2OtherColorSpace(nType, puchDIB, p1, p2, p3, w, h);
    for (int y = 0; y < h; ++y)
        combineRow(y);
}
} // namespace

// With the GPU flag the type goes to the twin unchecked. On the processor, another type returns
// without writing, and null planes are skipped.
void DIBOperator::RGB2OtherColorSpace(int nType, const unsigned char* puchDIB, unsigned char* puchPlane1,
                                      unsigned char* puchPlane2, unsigned char* puchPlane3, int nWidth, int nHeight,
                                      bool bUseGpu)
{
    if (puchDIB == nullptr || nWidth < 1 || nHeight < 1)
        return;
    if (bUseGpu)
    {
        CUDA_RGB2OtherColorSpace(nType, puchDIB, puchPlane1, puchPlane2, puchPlane3, nWidth, nHeight);
        return;
    }
    // A false result (another type) leaves the planes as they were.
    formPlanes(nType, dibView(puchDIB, nWidth, nHeight), puchPlane1, puchPlane2, puchPlane3);
}

void DIBOperator::ChannelMultiply(unsigned char* puchWork, int nType, const unsigned char* puchDIB,
                                  unsigned char* puchDst, int nWidth, int nHeight, bool bUseGpu)
{
    combinePlanes(puchWork, nType, puchDIB, puchDst, nWidth, nHeight, bUseGpu, &productRow);
}

void DIBOperator::ChannelMaxMin(unsigned char* puchWork, bool bMax, int nType, const unsigned char* puchDIB,
                                unsigned char* puchDst, int nWidth, int nHeight, bool bUseGpu)
{
    combinePlanes(puchWork, nType, puchDIB, puchDst, nWidth, nHeight, bUseGpu, bMax ? &maxRow : &minRow);
}

void DIBOperator::ColorDistance(int nType, int nRed, int nGreen, int nBlue, const unsigned char* puchDIB,
                                unsigned char* puchDst, int nWidth, int nHeight, bool bUseGpu)
{
    if (puchDIB == nullptr || puchDst == nullptr || nWidth < 1 || nHeight < 1)
        return;
    // The twin receives the type before the range check below.
    if (bUseGpu)
    {
        CUDA_ColorDistance(nType, nRed, nGreen, nBlue, puchDIB, puchDst, nWidth, nHeight);
        return;
    }
    if (nType < 0 || nType > 3)
        return;
    // Divisors of the component differences for types 0 RGB, 1 HSV cylinder, 2 Luv and 3 xyz;
    // those of types 2 and 3 match the spans used to form their planes.
    static const float s_afRange[4][3] = {
        {255.0f, 255.0f, 255.0f}, {360.0f, 255.0f, 442.0f}, {100.0f, 186.0f, 203.0f}, {0.64f, 0.6f, 0.79f}};
    const float* pfRange = s_afRange[nType];
    const Space space{nType};
    // Type 0 compares the red, green and blue bytes directly, without a conversion.
    float afRef[3] = {static_cast<float>(nRed), static_cast<float>(nGreen), static_cast<float>(nBlue)};
    if (nType != 0)
        space.components(nRed, nGreen, nBlue, afRef[0], afRef[1], afRef[2]);
    const ConstDibView src = dibView(puchDIB, nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y)
    {
        const unsigned char* s = src.row(y);
        unsigned char* d = puchDst + static_cast<size_t>(y) * static_cast<size_t>(nWidth);
        for (int x = 0; x < nWidth; ++x)
        {
            float af[3] = {static_cast<float>(s[3 * x + 2]), static_cast<float>(s[3 * x + 1]),
                           static_cast<float>(s[3 * x])};
            if (nType != 0)
                space.components(s[3 * x + 2], s[3 * x + 1], s[3 * x], af[0], af[1], af[2]);
            const float d1 = (af[0] - afRef[0]) / pfRange[0];
            const float d2 = (af[1] - afRef[1]) / pfRange[1];
            const float d3 = (af[2] - afRef[2]) / pfRange[2];
            // Each factor is 1 where a component equals the reference and falls with the
            // difference over its range; a product at or below 0 gives 0.
            const float fProduct = (1.0f - std::fabs(d1)) * (1.0f - std::fabs(d2)) * (1.0f - std::fabs(d3));
            // Type 0, reference (255, 0, 0) and pixel (255, 51, 0) give factors 1, 0.8, 1, and
            // 0.8^0.333 × 255 = 236.7, stored as 236. The exponent is 0.333f widened, a little
            // below one third.
            d[x] = fProduct > 0.0f ? planeByte(std::pow(static_cast<double>(fProduct), kThird) * 255.0) : 0;
        }
    }
}

void DIBOperator::adjustRGB(unsigned char* puchDIB, int nWidth, int nHeight, float fGammaR, float fGammaG,
                            float fGammaB, float fGainR, float fGainG, float fGainB, bool bUseGpu)
{
    // Pictures narrower or shorter than 3 pixels are left alone.
    if (puchDIB == nullptr || nWidth < 3 || nHeight < 3)
        return;
    auto limit = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
    // Kept in pixel byte order (blue, green, red); a gamma of 20 becomes 10 and a gain of 0
    // becomes 0.1.
    const float afGamma[3] = {limit(fGammaB, 0.01f, 10.0f), limit(fGammaG, 0.01f, 10.0f), limit(fGammaR, 0.01f, 10.0f)};
    const float afGain[3] = {limit(fGainB, 0.1f, 10.0f), limit(fGainG, 0.1f, 10.0f), limit(fGainR, 0.1f, 10.0f)};
    if (bUseGpu)
    {
        // The twin takes red, green, blue order, so the arrays are passed back to front.
        CUDA_adjustRGB(puchDIB, nWidth, nHeight, afGamma[2], afGamma[1], afGamma[0], afGain[2], afGain[1], afGain[0]);
        return;
    }
    // Tables in pixel byte order (blue, green, red).
    unsigned char auchTable[3][256];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
        {
            // Each entry is (i / 255)^gamma × 255 × gain, truncated and limited to 0..255: gamma
            // 0.5, gain 1 and i = 64 give 127.
            const float fCurve = static_cast<float>(
                std::pow(static_cast<double>(static_cast<float>(i) / 255.0f), static_cast<double>(afGamma[c])) *
                255.0);
            const int n = truncToInt(fCurve * afGain[c]);
            auchTable[c][i] = static_cast<unsigned char>(n >= 255 ? 255 : (n < 0 ? 0 : n));
        }
    const DibView img = dibView(puchDIB, nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y)
    {
        unsigned char* p = img.row(y);
        for (int x = 0; x < nWidth; ++x, p += 3)
        {
            // Every byte of the pixel goes through its own channel's table.
            p[0] = auchTable[0][p[0]];
            p[1] = auchTable[1][p[1]];
            p[2] = auchTable[2][p[2]];
        }
    }
}

void DIBOperator::AutoBrightness(unsigned char* puchDIB, int nWidth, int nHeight, float fRatio, bool bStretchDark,
                                 bool bStretchBright)
{
    if (puchDIB == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const DibView img = dibView(puchDIB, nWidth, nHeight);
    // Pixels allowed to fall outside the range at each end: ratio 0.01 of 10000 pixels gives 100.
    const long long nCut = truncToInt(static_cast<float>(static_cast<long long>(nWidth) * nHeight) * fRatio);
    long long anHist[256] = {};
    // Histogram of each pixel's gray, limited to 255 so it always lands inside.
    for (int y = 0; y < nHeight; ++y)
    {
        const unsigned char* p = img.row(y);
        for (int x = 0; x < nWidth; ++x, p += 3)
            ++anHist[std::min(grayOfDIB(p), 255)];
    }
    // If, say, at most 100 pixels lie at grays 0..19 and more once 20 is added, nLow is 19. A cut
    // never exceeded (ratio 1 or more) leaves 0.
    int nLow = 0;
    long long nRun = 0;
    for (int i = 0; i < 256; ++i)
    {
        nRun += anHist[i];
        if (nRun > nCut)
        {
            nLow = i - 1;
            break;
        }
    }
    int nHigh = 255;
    nRun = 0;
    // High end: one above the first gray, from the top, at which the bright count exceeds the cut;
    // 255 when it never does.
    for (int i = 255; i >= 0; --i)
    {
        nRun += anHist[i];
        if (nRun > nCut)
        {
            nHigh = i + 1;
            break;
        }
    }
    // A cut exceeded at gray 0 gives -1 and one exceeded at 255 gives 256; both are pulled back
    // into 0..255.
    nLow = std::max(nLow, 0);
    nHigh = std::min(nHigh, 255);
    // An empty or inverted range leaves the picture unchanged.
    if (!(nLow < nHigh))
        return;
    // Both stretches depend only on the byte: one table for the pixels.
    unsigned char auchTable[256];
    for (int c = 0; c < 256; ++c)
    {
        int v = c;
        // The bright stretch maps nHigh to 255: with nHigh 200, 100 becomes 127.
        if (bStretchBright)
            v = std::min(truncToInt(static_cast<float>(v) * (255.0f / static_cast<float>(nHigh))), 255);
        // The dark stretch, applied after the bright one, maps nLow to 0 and keeps 255: with nLow
        // 50, 100 becomes 255 - 155 × 255 / 205 = 63.
        if (bStretchDark)
            v = std::max(255 - truncToInt(static_cast<float>(255 - v) * (255.0f / static_cast<float>(255 - nLow))), 0);
        auchTable[c] = static_cast<unsigned char>(v);
    }
    for (int y = 0; y < nHeight; ++y)
    {
        unsigned char* p = img.row(y);
        // One table serves all three channels; only the 3 w pixel bytes of a row are touched, not
        // its padding.
        for (int x = 0; x < 3 * nWidth; ++x)
            p[x] = auchTable[p[x]];
    }
}

// Each pixel's window of (2 radius + 1)² pixels, edges repeated, is split by its mean gray. The
// pixel takes the colour of the window pixel closest in gray to the mean of the more populous
// part. Results go to a copy, because later windows must see the original neighbours.
void DIBOperator::DeviationValue(unsigned char* puchWork, unsigned char* puchDIB, int nWidth, int nHeight,
                                 int nRadius, bool bUseGpu)
{
    if (puchDIB == nullptr || nWidth < 1 || nHeight < 1 || nRadius < 1)
        return;
    if (bUseGpu)
    {
        // The GPU twin works without puchWork.
        CUDA_DeviationValue(puchDIB, nWidth, nHeight, nRadius);
        return;
    }
    if (puchWork == nullptr)
        return;
    const DibView img = dibView(puchDIB, nWidth, nHeight);
    // The result takes the first h × stride bytes of the work buffer; the list of 4-byte window
    // entries follows it.
    const DibView result = dibView(puchWork, nWidth, nHeight);
    const int nSide = 2 * nRadius + 1;
    const int nArea = nSide * nSide;
    // Entries of 4 bytes: gray, R, G, B.
    unsigned char* puchList = puchWork + static_cast<size_t>(nHeight) * static_cast<size_t>(img.stride);
    for (int y = 0; y < nHeight; ++y)
    {
        for (int x = 0; x < nWidth; ++x)
        {
            int nSum = 0;
            unsigned char* e = puchList;
            for (int dy = -nRadius; dy <= nRadius; ++dy)
            {
                // The clamped row and clamped column repeat edge pixels, so every window has nArea
                // entries.
                const unsigned char* r = img.clampedRow(y + dy);
                for (int dx = -nRadius; dx <= nRadius; ++dx, e += 4)
                {
                    const int xx = std::min(std::max(x + dx, 0), nWidth - 1);
                    const unsigned char* p = r + 3 * xx;
                    e[0] = static_cast<unsigned char>(grayOfDIB(p));
                    e[1] = p[2];
                    e[2] = p[1];
                    e[3] = p[0];
                    nSum += e[0];
                }
            }
            // Integer mean, truncated.
            const int nMean = nSum / nArea;
            int nHigh = 0, nLow = 0, sHigh = 0, sLow = 0;
            // Grays above the mean form the high part and the rest the low part; the low part
            // always holds at least the window's darkest pixel.
            for (int k = 0; k < nArea; ++k)
            {
                const int g = puchList[4 * k];
                if (g > nMean)
                {
                    ++nHigh;
                    sHigh += g;
                }
                else
                {
                    ++nLow;
                    sLow += g;
                }
            }
            const int nMeanHigh = nHigh > 0 ? sHigh / nHigh : sHigh;
            const int nMeanLow = nLow > 0 ? sLow / nLow : sLow;
            // The low part wins a tie. With radius 1, six grays of 10 and three of 200 give mean
            // 73, a low part of 6 and target 10.
            const int nTarget = nLow < nHigh ? nMeanHigh : nMeanLow;
            // 256 exceeds any gray difference, so the first entry is always taken; the strict test
            // keeps the earliest of equally close entries in scan order.
            int nBest = 256;
            const unsigned char* pBest = puchList;
            for (int k = 0; k < nArea; ++k)
            {
                const int d = std::abs(nTarget - puchList[4 * k]);
                if (d < nBest)
                {
                    nBest = d;
                    pBest = puchList + 4 * k;
                }
            }
            // Written in blue, green, red order from the entry's R, G, B.
            unsigned char* q = result.ptr(x, y);
            q[0] = pBest[3];
            q[1] = pBest[2];
            q[2] = pBest[1];
        }
    }
    // Copies back the 3 w bytes of each row; padding stays as it was.
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(img.row(y), result.row(y), 3 * static_cast<size_t>(nWidth));
}

// Raises the original gray by a factor that grows where a smoothed gray is dark, rescales it to
// 0..255 around two passes of ToneTools::fitHistogram, and multiplies every pixel's channels by
// the ratio of new to old gray.
void DIBOperator::ContrastReduction(unsigned char* puchScratch, unsigned char* puchDIB, int nWidth, int nHeight,
                                    float fPower, float fSigma, float fStrength)
{
    if (puchScratch == nullptr || puchDIB == nullptr || nWidth < 1 || nHeight < 1)
        return;
    // Power and strength have a floor of 0.001.
    if (static_cast<double>(fPower) < 0.001)
        fPower = 0.001f;
    if (static_cast<double>(fStrength) < 0.001)
        fStrength = 0.001f;
    const size_t n = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    const DibView img = dibView(puchDIB, nWidth, nHeight);
    // Scratch layout: gray planes p0 and p1 of w h bytes each, then a DIB copy of h × stride
    // bytes, then the area MiddleValue works in.
    unsigned char* p0 = puchScratch;
    unsigned char* p1 = puchScratch + n;
    unsigned char* puchCopy = puchScratch + 2 * n;
    const DibView copy = dibView(puchCopy, nWidth, nHeight);
    unsigned char* puchMedianWork = puchCopy + static_cast<size_t>(nHeight) * static_cast<size_t>(img.stride);
    // p0 keeps the original gray unchanged; p1 starts as the same gray and becomes the smoothed
    // one.
    for (int y = 0; y < nHeight; ++y)
    {
        const unsigned char* s = img.row(y);
        std::memcpy(copy.row(y), s, 3 * static_cast<size_t>(nWidth));
        for (int x = 0; x < nWidth; ++x)
        {
            const unsigned char g = static_cast<unsigned char>(static_cast<unsigned>(grayOfDIB(s + 3 * x)));
            p0[static_cast<size_t>(y) * nWidth + x] = g;
            p1[static_cast<size_t>(y) * nWidth + x] = g;
        }
    }
    // A sigma of 1 or more takes DeNoise's Gaussian path on the copy and p1. Below that, the
    // colour copy goes through DeNoise::MiddleValue and p1 is formed again as its gray.
    if (fSigma >= 1.0f)
        DeNoise::GaussianSmoothGray(puchCopy, p1, nWidth, nHeight, fSigma, false);
    else
    {
        DeNoise::MiddleValue(reinterpret_cast<char*>(puchMedianWork), puchCopy, nWidth, nHeight, 3);
        for (int y = 0; y < nHeight; ++y)
        {
            const unsigned char* s = copy.row(y);
            for (int x = 0; x < nWidth; ++x)
                p1[static_cast<size_t>(y) * nWidth + x] = static_cast<unsigned char>(static_cast<unsigned>(grayOfDIB(s + 3 * x)));
        }
    }
    ToneTools::fitHistogram(p1, nWidth, nHeight, 0.005f, 0.005f, nullptr);
    std::vector<float> afF(n);
    float fLargest = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        // fBase is 1 minus the smoothed gray over 255, so dark surroundings give values near 1;
        // 255 counts like 254, as 1/255.
        const float fBase = p1[i] == 255 ? 1.0f / 255.0f : static_cast<float>(255 - p1[i]) / 255.0f;
        // With power 1 and strength 1, a smoothed gray of 127 gives fBase 0.502 and F = 1.502 ×
        // p0.
        afF[i] = static_cast<float>(
            (1.0 + std::pow(static_cast<double>(fBase), static_cast<double>(fPower)) * static_cast<double>(fStrength)) *
            static_cast<double>(p0[i]));
        // Largest F, used to rescale all of them to 0..255.
        fLargest = afF[i] > fLargest ? afF[i] : fLargest;
    }
    // When every F is 0 (a black picture), the plane is set to 0 rather than divided by zero.
    for (size_t i = 0; i < n; ++i)
        p1[i] = fLargest > 0.0f ? clampToByte(afF[i] / fLargest * 255.0f) : 0;
    ToneTools::fitHistogram(p1, nWidth, nHeight, 0.005f, 0.005f, nullptr);
    // Gain per pixel: new gray over original gray.
    for (size_t i = 0; i < n; ++i)
        // A black pixel in P0 counts as 1: its ratio stays finite.
        afF[i] = static_cast<float>(p1[i]) / static_cast<float>(p0[i] == 0 ? 1 : p0[i]);
    for (int y = 0; y < nHeight; ++y)
    {
        unsigned char* p = img.row(y);
        const float* f = afF.data() + static_cast<size_t>(y) * nWidth;
        for (int x = 0; x < nWidth; ++x, p += 3)
        {
            // Each channel is multiplied by the gain and truncated.
            const int b = truncToInt(static_cast<float>(p[0]) * f[x]);
            const int g = truncToInt(static_cast<float>(p[1]) * f[x]);
            const int r = truncToInt(static_cast<float>(p[2]) * f[x]);
            const int m = std::max(std::max(g, b), r);
            // When a channel exceeds 255, all three are scaled by 255 / max so their proportions
            // stay: 100, 200, 300 become 85, 170, 255.
            if (m <= 255)
            {
                p[0] = static_cast<unsigned char>(b);
                p[1] = static_cast<unsigned char>(g);
                p[2] = static_cast<unsigned char>(r);
            }
            else
            {
                const float fScale = 255.0f / static_cast<float>(m);
                p[0] = clampToByte(static_cast<float>(b) * fScale);
                p[1] = clampToByte(static_cast<float>(g) * fScale);
                p[2] = clampToByte(static_cast<float>(r) * fScale);
            }
        }
    }
}

} // namespace Nivo
