/*
 * Converts DIB colour pixels into component planes, scores each pixel's likeness to a reference
 * colour, maps channels through a gamma and gain table, and replaces pixels by an extreme
 * neighbour. Each operation pairs a per-pixel body, a struct with a static run, with a frame
 * template. Every frame follows one order: reject bad input or a grid that gridFor cannot make,
 * request device slots, check ok, upload, launch through the caller's launcher, and copy back only
 * after a successful launch, so host buffers are not written before that. componentsOf is shared
 * by the plane and similarity bodies and also converts the reference colour on the host.
 */
#ifndef DIBOPERATORKERNELS_H
#define DIBOPERATORKERNELS_H

// Bodies and frames of the colour twins that are not warps: colour-space
// planes, colour similarity, gamma and gain, and the deviation filter.
// Colour images are DIBs (blue, green, red; rows of (3w + 3) & ~3 bytes),
// planes packed rows of w bytes.

#include <math.h>

#include "GpuFrame.h"

namespace LumoColour
{
// Type numbers taken by the plane and similarity frames. They select launchForType's cases and
// index the range table of ColorDistance, and the frames check them as the span
// SPACE_RGB..SPACE_XYZ, so they must stay 0..3 with no gaps.
enum
{
    SPACE_RGB = 0,
    SPACE_HSV = 1,
    SPACE_LUV = 2,
    SPACE_XYZ = 3
};

// ---- conversions ----

// HSV cylinder: hue in degrees, saturation 0..1, intensity sum / sqrt 3.
LUMO_HD void hsvOf(int R, int G, int B, float& H, float& S, float& I)
{
    const int mn = R < G ? (R < B ? R : B) : (G < B ? G : B);
    const int mx = R > G ? (R > B ? R : B) : (G > B ? G : B);
    const int sum = R + G + B;
    I = LumoGpu::fastDiv(float(sum), 1.7320508f);
    // Gray pixels, where max equals min, return hue and saturation 0 before the acos. For them the
    // root rg*rg + rb*gb below is 0.
    if (mx == mn)
    {
        H = 0.0f;
        S = 0.0f;
        return;
    }
    // Saturation is 1 − 3·min/sum, so pure red (255, 0, 0) gives 1. Sum is at least 1 here because
    // max exceeds min.
    S = 1.0f - LumoGpu::fastDiv(3.0f * float(mn), float(sum));
    const double rg = double(R - G);
    const double rb = double(R - B);
    const double gb = double(G - B);
    // Worked: (255, 0, 0) gives rg = rb = 255 and gb = 0, so the argument is 0.5 · 510 / 255 = 1,
    // theta is 0 and the hue is 0.
    double theta = acos(0.5 * (rg + rb) / sqrt(rg * rg + rb * gb));
    if (G < B)
    {
        // When G < B the angle is mirrored, so the hue covers the full 0..360 degree circle.
        theta = 6.2831853 - theta;
    }
    H = float(theta * 180.0 / 3.14159265);
}

// Linear value of a channel byte.
LUMO_HD float linearOf(int c)
{
    // This is the sRGB decoding curve: bytes up to 10 (t ≤ 0.04045) are linear, and the rest
    // follow the 2.4 power.
    const float t = LumoGpu::fastDiv(float(c), 255.0f);
    if (t <= 0.04045f)
    {
        return float(double(t) / 12.92);
    }
    return float(pow((double(t) + 0.055) / 1.055, 2.4));
}

// X, Y, Z of a pixel on the linear values: the first product, then the
// others added fused.
LUMO_HD void xyzSums(int R, int G, int B, float& X, float& Y, float& Z)
{
    const float r = linearOf(R);
    const float g = linearOf(G);
    const float b = linearOf(B);
    // The sRGB-to-XYZ matrix scaled by 100: white (255, 255, 255) gives X = 95.05, Y ≈ 100 and Z =
    // 108.9, the divisors luvOf uses.
    X = LumoGpu::fusedMulAdd(18.05f, b, LumoGpu::fusedMulAdd(41.24f, r, 35.76f * g));
    Y = LumoGpu::fusedMulAdd(7.2f, b, LumoGpu::fusedMulAdd(21.26f, r, 71.52f * g));
    Z = LumoGpu::fusedMulAdd(95.05f, b, LumoGpu::fusedMulAdd(1.93f, r, 11.92f * g));
}

LUMO_HD float luvCurve(float t)
{
    // Above 0.008856 this is the cube root, taken as the 0.333 power; below it, the linear segment
    // 7.787 t + 16/116.
    return t > 0.008856f ? LumoGpu::fastPow(t, 0.333f) : 7.787f * t + 0.13793103f;
}

LUMO_HD void luvOf(int R, int G, int B, float& L, float& u, float& v)
{
    float X;
    float Y;
    float Z;
    xyzSums(R, G, B, X, Y, Z);
    X = LumoGpu::fastDiv(X, 95.05f);
    Y = LumoGpu::fastDiv(Y, 100.0f);
    Z = LumoGpu::fastDiv(Z, 108.9f);
    // When no normalised component exceeds 0.008856 the three linear forms are used directly.
    // Otherwise all three go through luvCurve, which treats any one below the knee by its own
    // linear part.
    if (!(X > 0.008856f) && !(Y > 0.008856f) && !(Z > 0.008856f))
    {
        L = 903.3f * Y;
        u = 3893.5f * (X - Y);
        v = 1557.4f * (Y - Z);
        return;
    }
    const float fx = luvCurve(X);
    const float fy = luvCurve(Y);
    const float fz = luvCurve(Z);
    // L comes close to 100 for white. u and v are f(X) − f(Y) and f(Y) − f(Z) scaled by 500 and
    // 200, which is the CIE L*a*b* form.
    L = 116.0f * fy - 16.0f;
    u = 500.0f * (fx - fy);
    v = 200.0f * (fy - fz);
}

LUMO_HD void chromaOf(int R, int G, int B, float& x, float& y, float& z)
{
    float X;
    float Y;
    float Z;
    xyzSums(R, G, B, X, Y, Z);
    const float S = X + Y + Z;
    // Black has X + Y + Z of 0, so the chromaticities fall back to 0 instead of dividing by it.
    if (S > 0.00001f)
    {
        x = LumoGpu::fastDiv(X, S);
        y = LumoGpu::fastDiv(Y, S);
        z = LumoGpu::fastDiv(Z, S);
    }
    else
    {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
    }
}

// The three components of a pixel in the space of a type 0..3.
LUMO_HD void componentsOf(int type, int R, int G, int B, float& a, float& b, float& c)
{
    // Any type other than 1..3 falls to RGB, with the bytes taken as floats.
    switch (type)
    {
    case SPACE_HSV: hsvOf(R, G, B, a, b, c); break;
    case SPACE_LUV: luvOf(R, G, B, a, b, c); break;
    case SPACE_XYZ: chromaOf(R, G, B, a, b, c); break;
    default:
        a = float(R);
        b = float(G);
        c = float(B);
        break;
    }
}

// ---- colour-space planes ----

struct PlaneParams
{
    const unsigned char* src;
    unsigned char* plane1;
    unsigned char* plane2;
    unsigned char* plane3;
    int w;
    int h;
};

// Plane bytes of a type's components: the scaling in double, truncated,
// limited to 0..255 (a value below 0 is 0).
LUMO_HD void planeBytes(int type, float a, float b, float c, unsigned char* out)
{
    // Each divisor maps a component's span onto 0..255. Hue covers 0..360, saturation 0..1, and
    // intensity up to 765 / sqrt 3 ≈ 441.7. For example, hue 180 gives 127.5, stored as 127.
    switch (type)
    {
    case SPACE_HSV:
        out[0] = LumoGpu::byteOf(double(a) / 360.0 * 255.0);
        out[1] = LumoGpu::byteOf(double(b) * 255.0);
        out[2] = LumoGpu::byteOf(double(c) / 442.0 * 255.0);
        break;
    case SPACE_LUV:
        out[0] = LumoGpu::byteOf(double(a) / 100.0 * 255.0);
        out[1] = LumoGpu::byteOf((double(b) + 87.0) / 186.0 * 255.0);
        out[2] = LumoGpu::byteOf((double(c) + 108.0) / 203.0 * 255.0);
        break;
    case SPACE_XYZ:
        out[0] = LumoGpu::byteOf(double(a) / 0.64 * 255.0);
        out[1] = LumoGpu::byteOf(double(b) / 0.6 * 255.0);
        out[2] = LumoGpu::byteOf(double(c) / 0.79 * 255.0);
        break;
    default:
        out[0] = (unsigned char)a;
        out[1] = (unsigned char)b;
        out[2] = (unsigned char)c;
        break;
    }
}

template <int TYPE>
struct RGB2OtherColorSpaceBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const PlaneParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x >= p.w || y >= p.h)
        {
            return;
        }
        // The source pixel sits in a DIB row of dibStride(w) bytes with blue first, so s[2] is
        // red.
        const unsigned char* s = p.src + size_t(y) * LumoGpu::dibStride(p.w) + 3 * size_t(x);
        float a;
        float b;
        float c;
        componentsOf(TYPE, s[2], s[1], s[0], a, b, c);
        unsigned char out[3];
        planeBytes(TYPE, a, b, c, out);
        // The planes use packed rows of w bytes, unlike the DIB source.
        const size_t i = size_t(y) * p.w + x;
        // A null plane is skipped, so callers can ask for only some components.
        if (p.plane1 != nullptr)
        {
            p.plane1[i] = out[0];
        }
        if (p.plane2 != nullptr)
        {
            p.plane2[i] = out[1];
        }
        if (p.plane3 != nullptr)
        {
            p.plane3[i] = out[2];
        }
    }
};

typedef RGB2OtherColorSpaceBlock<SPACE_RGB> RGB2OtherColorSpaceBlockRGB;
typedef RGB2OtherColorSpaceBlock<SPACE_HSV> RGB2OtherColorSpaceBlockHSV;
typedef RGB2OtherColorSpaceBlock<SPACE_LUV> RGB2OtherColorSpaceBlockLuv;
typedef RGB2OtherColorSpaceBlock<SPACE_XYZ> RGB2OtherColorSpaceBlockxyz;

// Launches the kernel of a type 0..3; false for any other type.
template <template <int> class K, class L, class P>
bool launchForType(L& launcher, int type, const LumoGrid& grid, const P& p)
{
    // Each case instantiates the body with its type as a template constant; the per-pixel code
    // never receives the type at run time.
    switch (type)
    {
    case SPACE_RGB: return launcher.template launch<K<SPACE_RGB> >(grid, p);
    case SPACE_HSV: return launcher.template launch<K<SPACE_HSV> >(grid, p);
    case SPACE_LUV: return launcher.template launch<K<SPACE_LUV> >(grid, p);
    case SPACE_XYZ: return launcher.template launch<K<SPACE_XYZ> >(grid, p);
    default: return false;
    }
}

template <class L>
void RGB2OtherColorSpace(CUDA_Arithm& env, L& launcher, int type, const unsigned char* src, unsigned char* plane1,
                         unsigned char* plane2, unsigned char* plane3, int w, int h)
{
    LumoGrid grid;
    // Nothing is converted for a null src, an unknown type or a failed gridFor, and the host
    // planes stay untouched.
    if (src == nullptr || type < SPACE_RGB || type > SPACE_XYZ || !LumoGpu::gridFor(env, w, h, grid))
    {
        return;
    }
    const size_t nImage = LumoGpu::dibStride(w) * size_t(h);
    const size_t nPlane = size_t(w) * size_t(h);
    unsigned char* apHost[3] = {plane1, plane2, plane3};
    unsigned char* apDev[3] = {nullptr, nullptr, nullptr};
    LumoGpu::Slots slots(env);
    // Device planes are requested only for the host planes given. The others stay null in the
    // parameters, and the body skips them.
    unsigned char* dSrc = slots.request<unsigned char>(nImage);
    for (int k = 0; k < 3; ++k)
    {
        if (apHost[k] != nullptr)
        {
            apDev[k] = slots.request<unsigned char>(nPlane);
        }
    }
    if (!slots.ok() || !slots.toDevice(dSrc, src, nImage))
    {
        return;
    }
    PlaneParams p = {dSrc, apDev[0], apDev[1], apDev[2], w, h};
    // On a failed launch nothing is copied back.
    if (!launchForType<RGB2OtherColorSpaceBlock>(launcher, type, grid, p))
    {
        return;
    }
    for (int k = 0; k < 3; ++k)
    {
        if (apHost[k] != nullptr)
        {
            slots.toHost(apHost[k], apDev[k], nPlane);
        }
    }
}

// ---- colour similarity ----

struct DistanceParams
{
    const unsigned char* src;
    unsigned char* dst;
    int w;
    int h;
    float ref[3];
    float range[3];
};

template <int TYPE>
struct ColorDistanceBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const DistanceParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x >= p.w || y >= p.h)
        {
            return;
        }
        const unsigned char* s = p.src + size_t(y) * LumoGpu::dibStride(p.w) + 3 * size_t(x);
        float a[3];
        componentsOf(TYPE, s[2], s[1], s[0], a[0], a[1], a[2]);
        // t is the product of 1 − |a − ref| / range over the three components. It is 1 for the
        // reference colour itself and shrinks as any component moves away.
        float t = 1.0f;
        for (int k = 0; k < 3; ++k)
        {
            t *= 1.0f - fabsf(LumoGpu::fastDiv(a[k] - p.ref[k], p.range[k]));
        }
        // The 0.333 power lifts small products before scaling to 255. Worked for RGB with
        // reference (255, 0, 0) and pixel (128, 0, 0): t = 1 − 127/255 ≈ 0.502, its power ≈ 0.795,
        // and × 255 ≈ 202.7 goes to byteOf.
        p.dst[size_t(y) * p.w + x] = t > 0.0f ? LumoGpu::byteOf(LumoGpu::fastPow(t, 0.333f) * 255.0f) : 0;
    }
};

typedef ColorDistanceBlock<SPACE_RGB> ColorDistanceBlockRGB;
typedef ColorDistanceBlock<SPACE_HSV> ColorDistanceBlockHSV;
typedef ColorDistanceBlock<SPACE_LUV> ColorDistanceBlockLuv;
typedef ColorDistanceBlock<SPACE_XYZ> ColorDistanceBlockxyz;

template <class L>
void ColorDistance(CUDA_Arithm& env, L& launcher, int type, int r, int g, int b, const unsigned char* src,
                   unsigned char* dst, int w, int h)
{
    // There is one row of ranges per type, indexed by type after the check below. A range sets how
    // far a component may differ before its factor reaches 0.
    static const float s_afRange[4][3] = {
        {255.0f, 255.0f, 255.0f}, {360.0f, 255.0f, 442.0f}, {100.0f, 186.0f, 203.0f}, {0.64f, 0.6f, 0.79f}};
    LumoGrid grid;
    if (src == nullptr || dst == nullptr || type < SPACE_RGB || type > SPACE_XYZ
        || !LumoGpu::gridFor(env, w, h, grid))
    {
        return;
    }
    const size_t nImage = LumoGpu::dibStride(w) * size_t(h);
    const size_t nPlane = size_t(w) * size_t(h);
    LumoGpu::Slots slots(env);
    DistanceParams p;
    unsigned char* dSrc = slots.request<unsigned char>(nImage);
    p.dst = slots.request<unsigned char>(nPlane);
    if (!slots.ok() || !slots.toDevice(dSrc, src, nImage))
    {
        return;
    }
    p.src = dSrc;
    p.w = w;
    p.h = h;
    // The reference colour is converted on the host by the same componentsOf the body uses, so
    // both sides are in one space.
    componentsOf(type, r, g, b, p.ref[0], p.ref[1], p.ref[2]);
    for (int k = 0; k < 3; ++k)
    {
        p.range[k] = s_afRange[type][k];
    }
    if (launchForType<ColorDistanceBlock>(launcher, type, grid, p))
    {
        slots.toHost(dst, p.dst, nPlane);
    }
}

// ---- gamma and gain ----

struct AdjustParams
{
    unsigned char* img;
    const unsigned char* table;     // 768 bytes: red, green, blue
    int w;
    int h;
};

struct adjustRGB
{
    static LUMO_HD void run(const LumoIdx& idx, const AdjustParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        // The one-pixel frame of the image keeps its values; only pixels 1..w-2 by 1..h-2 are
        // mapped.
        if (x < 1 || y < 1 || x > p.w - 2 || y > p.h - 2)
        {
            return;
        }
        unsigned char* s = p.img + size_t(y) * LumoGpu::dibStride(p.w) + 3 * size_t(x);
        // Red, green and blue each read their own 256-byte part of the table.
        s[2] = p.table[s[2]];
        s[1] = p.table[256 + s[1]];
        s[0] = p.table[512 + s[0]];
    }
};

inline float limitTo(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

template <class L>
void adjust(CUDA_Arithm& env, L& launcher, unsigned char* img, int w, int h, float gammaR, float gammaG,
            float gammaB, float gainR, float gainG, float gainB)
{
    LumoGrid grid;
    // Images of 2 pixels or less in either direction have no inner pixels, so they are returned
    // unchanged.
    if (img == nullptr || w <= 2 || h <= 2 || !LumoGpu::gridFor(env, w, h, grid))
    {
        return;
    }
    const float afGamma[3] = {limitTo(gammaR, 0.01f, 10.0f), limitTo(gammaG, 0.01f, 10.0f),
                              limitTo(gammaB, 0.01f, 10.0f)};
    const float afGain[3] = {limitTo(gainR, 0.1f, 10.0f), limitTo(gainG, 0.1f, 10.0f), limitTo(gainB, 0.1f, 10.0f)};
    unsigned char auchTable[768];
    for (int c = 0; c < 3; ++c)
    {
        for (int i = 0; i < 256; ++i)
        {
            const float v = float(i) / 255.0f;
            // Each entry is (i/255)^gamma × 255 × gain, truncated, and anything above 254 becomes
            // 255. With gamma 1 and gain 2, i = 200 gives about 400 and is stored as 255.
            const int n = int(powf(v, afGamma[c]) * 255.0f * afGain[c]);
            auchTable[256 * c + i] = (unsigned char)(n > 254 ? 255 : n);
        }
    }
    const size_t nImage = LumoGpu::dibStride(w) * size_t(h);
    LumoGpu::Slots slots(env);
    AdjustParams p;
    p.img = slots.request<unsigned char>(nImage);
    unsigned char* dTable = slots.request<unsigned char>(sizeof(auchTable));
    if (!slots.ok() || !slots.toDevice(p.img, img, nImage) || !slots.toDevice(dTable, auchTable, sizeof(auchTable)))
    {
        return;
    }
    p.table = dTable;
    p.w = w;
    p.h = h;
    // The whole image goes back, including its unchanged border.
    if (launcher.template launch<adjustRGB>(grid, p))
    {
        slots.toHost(img, p.img, nImage);
    }
}

// ---- deviation filter ----

struct DeviationParams
{
    const unsigned char* src;
    unsigned char* dst;
    int w;
    int h;
    int r;
};

struct DeviationValueBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const DeviationParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x >= p.w || y >= p.h)
        {
            return;
        }
        // The window holds (2r+1)² pixels with coordinates clamped at the edges, so border pixels
        // repeat. m is the truncated mean of truncGray over the window.
        const size_t nStride = LumoGpu::dibStride(p.w);
        int nSum = 0;
        for (int dy = -p.r; dy <= p.r; ++dy)
        {
            const int yy = LumoGpu::clampInt(y + dy, 0, p.h - 1);
            for (int dx = -p.r; dx <= p.r; ++dx)
            {
                const int xx = LumoGpu::clampInt(x + dx, 0, p.w - 1);
                nSum += LumoGpu::truncGray(p.src + size_t(yy) * nStride + 3 * size_t(xx));
            }
        }
        const int nSide = 2 * p.r + 1;
        const int m = nSum / (nSide * nSide);
        // Pixels at or below the mean count as dark and the darkest is kept; the others count as
        // bright and the brightest is kept. Comparisons are strict, so the first pixel found wins
        // ties.
        int nDark = 0;
        int nBright = 0;
        int nMin = 256;
        int nMax = 0;
        const unsigned char* pDark = nullptr;
        const unsigned char* pBright = nullptr;
        for (int dy = -p.r; dy <= p.r; ++dy)
        {
            const int yy = LumoGpu::clampInt(y + dy, 0, p.h - 1);
            for (int dx = -p.r; dx <= p.r; ++dx)
            {
                const int xx = LumoGpu::clampInt(x + dx, 0, p.w - 1);
                const unsigned char* q = p.src + size_t(yy) * nStride + 3 * size_t(xx);
                const int g = LumoGpu::truncGray(q);
                if (g <= m)
                {
                    ++nDark;
                    if (g < nMin)
                    {
                        nMin = g;
                        pDark = q;
                    }
                }
                else
                {
                    ++nBright;
                    if (g > nMax)
                    {
                        nMax = g;
                        pBright = q;
                    }
                }
            }
        }
        // The extreme of the larger side is taken, and the darkest when the counts are equal.
        // pFrom is never null: the smallest gray is at most the truncated mean, so some pixel is
        // dark, and bright is chosen only when it has more members.
        const unsigned char* pFrom = nDark < nBright ? pBright : pDark;
        // The result goes to a separate buffer with the same stride, so every pixel reads only
        // original neighbours.
        unsigned char* out = p.dst + size_t(y) * nStride + 3 * size_t(x);
        out[0] = pFrom[0];
        out[1] = pFrom[1];
        out[2] = pFrom[2];
    }
};

template <class L>
void deviation(CUDA_Arithm& env, L& launcher, unsigned char* img, int w, int h, int radius)
{
    LumoGrid grid;
    // A radius below 1 is rejected; there is no upper bound, and each pixel reads its (2r+1)²
    // window twice.
    if (img == nullptr || radius < 1 || !LumoGpu::gridFor(env, w, h, grid))
    {
        return;
    }
    const size_t nImage = LumoGpu::dibStride(w) * size_t(h);
    LumoGpu::Slots slots(env);
    DeviationParams p;
    unsigned char* dSrc = slots.request<unsigned char>(nImage);
    p.dst = slots.request<unsigned char>(nImage);
    // The result slot starts as the image, so the rows' padding comes back as it was.
    if (!slots.ok() || !slots.toDevice(dSrc, img, nImage) || !slots.toDevice(p.dst, img, nImage))
    {
        return;
    }
    p.src = dSrc;
    p.w = w;
    p.h = h;
    p.r = radius;
    if (launcher.template launch<DeviationValueBlock>(grid, p))
    {
        slots.toHost(img, p.dst, nImage);
    }
}
}

#endif
