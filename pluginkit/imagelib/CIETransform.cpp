/*
 * Converts single 8-bit RGB colours to and from XYZ, chromaticity, Lab, the library's Luv,
 * lightness-chroma-hue and two HSV forms, and compares two chromaticities. Each RGB input is first
 * made linear through a 256-entry table built once per process, and RGB2XYZ turns the three linear
 * values into XYZ with a fixed matrix. RGB2xyz, RGB2Lab and RGB2Luv build on that result. XYZ2Luv
 * is split into luvCurve and luvFromCurves, and Luv2RGB goes back through Luv2XYZ and XYZ2RGB.
 * Apart from the table no state is kept, so calls may come in any order.
 */
#include "CIETransform.h"

#include <array>
#include <cmath>

namespace
{
// 0.333 as a float, widened: the exponent of the Lab and Luv lightness curves.
const double kThird = static_cast<double>(0.333f);

// With c = nValue / 255, the value is c / 12.92 at or below 0.04045 and ((c + 0.055) / 1.055)
// raised to 2.4 above it. Example: 10 gives c = 0.0392, the linear part, so about 0.00304; 255
// gives 1.
float linearChannel(int nValue)
{
    const float c = static_cast<float>(nValue) / 255.0f;
    if (static_cast<double>(c) <= 0.04045)
        return static_cast<float>(nValue) / 255.0f / 12.92f;
    return static_cast<float>(std::pow((static_cast<double>(c) + 0.055) / 1.055, 2.4));
}

// The linear value depends only on the byte: formed once per process.
const std::array<float, 256>& linearValues()
{
    // A function-local static: the language builds it on the first call and only once, even when
    // threads race.
    static const std::array<float, 256> s_afTable = [] {
        std::array<float, 256> a{};
        for (int i = 0; i < 256; ++i)
            a[static_cast<size_t>(i)] = linearChannel(i);
        return a;
    }();
    return s_afTable;
}

// Byte of a conversion to RGB: 255 from 255 up, else value + 0.5 truncated, at least 0.
int roundedChannel(double v)
{
    // A NaN fails both comparisons and gives 0. For example 254.6 becomes 255.1 and then 255, and
    // -0.7 becomes -0.2 and then 0.
    if (!(v < 255.0))
        return v >= 255.0 ? 255 : 0;
    const double r = v + 0.5;
    return r < 0.0 ? 0 : static_cast<int>(r);
}
} // namespace

float CIETransform::min(float a, float b)
{
    return a < b ? a : b;
}

float CIETransform::max(float a, float b)
{
    return a > b ? a : b;
}

// Bytes 0..255 are read from the table. Any other value is run through the same curve on each
// call.
float CIETransform::linearOf(int nValue)
{
    if (nValue >= 0 && nValue <= 255)
        return linearValues()[static_cast<size_t>(nValue)];
    return linearChannel(nValue);
}

const float* CIETransform::linearTable()
{
    return linearValues().data();
}

// Each output is a weighted sum of the linear channels, where a channel at full counts as 1. Pure
// red (255, 0, 0) gives X 41.24, Y 21.26, Z 1.93.
void CIETransform::RGB2XYZ(int R, int G, int B, float& X, float& Y, float& Z)
{
    const float r = linearOf(R);
    const float g = linearOf(G);
    const float b = linearOf(B);
    X = 35.76f * g + 41.24f * r + 18.05f * b;
    Y = 71.52f * g + 21.26f * r + 7.2f * b;
    Z = 11.92f * g + 1.93f * r + 95.05f * b;
}

void CIETransform::RGB2xyz(int R, int G, int B, float& x, float& y, float& z)
{
    float X, Y, Z;
    RGB2XYZ(R, G, B, X, Y, Z);
    const float fSum = X + Y + Z;
    // Black sums to 0, and no division is made below single-precision epsilon, so all three ratios
    // are 0 there. Otherwise x + y + z is 1.
    if (fSum > 1.1920929e-7f)
    {
        x = X / fSum;
        y = Y / fSum;
        z = Z / fSum;
    }
    else
    {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
    }
}

void CIETransform::RGB2Lab(int R, int G, int B, float& L, float& a, float& b, float&, float&, float&)
{
    float X, Y, Z;
    RGB2XYZ(R, G, B, X, Y, Z);
    const float tx = static_cast<float>(static_cast<double>(X) / 95.047);
    const float ty = Y / 100.0f;
    const float tz = static_cast<float>(static_cast<double>(Z) / 108.883);
    auto f = [](float t) {
        const double d = static_cast<double>(t);
        // Above 0.008856 the result is the power, else a line. At t = 0 the line gives 0.1379...,
        // which the L formula maps to 0, so black gives L 0, a 0 and b 0.
        return d > 0.008856 ? std::pow(d, kThird) : 0.13793103448275862 + 7.787 * d;
    };
    const float fx = static_cast<float>(f(tx));
    const float fy = static_cast<float>(f(ty));
    const float fz = static_cast<float>(f(tz));
    L = -16.0f + 116.0f * fy;
    a = 500.0f * (fx - fy);
    b = 200.0f * (fy - fz);
}

float CIETransform::getYFromRGB(int R, int G, int B)
{
    // A weighted sum of the raw bytes, not the linear ones, divided by 255. The weights sum to 1,
    // so white gives 1 and black 0.
    return static_cast<float>((0.587 * G + 0.299 * R + 0.114 * B) / 255.0);
}

float CIETransform::luvCurve(float t)
{
    return static_cast<double>(t) > 0.008856 ? static_cast<float>(std::pow(static_cast<double>(t), kThird))
                                             : 0.13793103f + 7.787f * t;
}

void CIETransform::luvFromCurves(float tx, float ty, float tz, float fx, float fy, float fz, float& L, float& u,
                                 float& v)
{
    // The linear branch applies only when all three ratios are at or below 0.008856. When any
    // ratio is above, the curve values are used, even for ratios that luvCurve put on its line.
    if (static_cast<double>(tx) <= 0.008856 && static_cast<double>(ty) <= 0.008856 &&
        static_cast<double>(tz) <= 0.008856)
    {
        L = 903.3f * ty;
        u = 3893.5f * (tx - ty);
        v = 1557.4f * (ty - tz);
        return;
    }
    L = -16.0f + 116.0f * fy;
    u = 500.0f * (fx - fy);
    v = 200.0f * (fy - fz);
}

void CIETransform::XYZ2Luv(float X, float Y, float Z, float& L, float& u, float& v)
{
    const float tx = X / 95.05f;
    const float ty = Y / 100.0f;
    const float tz = Z / 108.9f;
    luvFromCurves(tx, ty, tz, luvCurve(tx), luvCurve(ty), luvCurve(tz), L, u, v);
}

void CIETransform::Luv2XYZ(float L, float u, float v, float& X, float& Y, float& Z)
{
    const float fy = (L + 16.0f) / 116.0f;
    const float fx = u / 500.0f + fy;
    const float fz = fy - v / 200.0f;
    // 0.2069 cubed is about 0.008856, so this tests the curve values the way luvFromCurves tests
    // the ratios.
    if (static_cast<double>(fx) <= 0.2069 && static_cast<double>(fy) <= 0.2069 && static_cast<double>(fz) <= 0.2069)
    {
        const float ty = L / 903.3f;
        X = (ty + u / 3893.5f) * 95.05f;
        Y = ty * 100.0f;
        Z = (ty - v / 1557.4f) * 108.9f;
        return;
    }
    auto t = [](float f) {
        return static_cast<double>(f) > 0.2069 ? static_cast<float>(std::pow(static_cast<double>(f), 3.0))
                                               : (f - 0.13793103f) / 7.787f;
    };
    X = 95.05f * t(fx);
    Y = 100.0f * t(fy);
    Z = 108.9f * t(fz);
}

void CIETransform::RGB2Luv(int R, int G, int B, float& L, float& u, float& v)
{
    float X, Y, Z;
    RGB2XYZ(R, G, B, X, Y, Z);
    XYZ2Luv(X, Y, Z, L, u, v);
}

void CIETransform::Luv2RGB(float L, float u, float v, int& R, int& G, int& B)
{
    float X, Y, Z;
    Luv2XYZ(L, u, v, X, Y, Z);
    XYZ2RGB(X, Y, Z, R, G, B);
}

void CIETransform::XYZ2RGB(float X, float Y, float Z, int& R, int& G, int& B)
{
    const double x = X, y = Y, z = Z;
    // The XYZ-to-linear matrix with its factors divided by 100, because X, Y and Z here run to
    // about 100 while the linear channels run to 1.
    const double ad[3] = {(0.032406 * x - 0.015371 * y) - 0.0049895 * z,
                          (0.018757 * y - 0.0096891 * x) + 0.00041914 * z,
                          (0.00055708 * x - 0.0020401 * y) + 0.01057 * z};
    int an[3];
    for (int i = 0; i < 3; ++i)
    {
        double c = ad[i];
        c = c > 0.00313 ? 1.055 * std::exp(std::log(c) / 2.4) - 0.055 : 12.92 * c;
        // Limited with max then min: a value that is not a number ends as 255.
        float f = static_cast<float>(c * 255.0);
        // max returns its second argument when the comparison fails, so a NaN f becomes 0 here
        // before min sees it.
        f = max(f, 0.0f);
        f = min(f, 255.0f);
        an[i] = static_cast<int>(static_cast<double>(f) + 0.5);
    }
    R = an[0];
    G = an[1];
    B = an[2];
}

void CIETransform::Lab2LHC(float, float a, float b, float& C, float& H)
{
    // C is the distance from the neutral axis. atan2 times the radians-to-degrees factor gives
    // -180..180, and negatives are moved up so that H lies in 0..360.
    C = std::sqrt(a * a + b * b);
    H = static_cast<float>(std::atan2(static_cast<double>(b), static_cast<double>(a)) * 57.29577866666166);
    if (H < 0.0f)
        H += 360.0f;
}

void CIETransform::RGB2HSV_Cylinder(int R, int G, int B, float& H, float& S, float& I)
{
    const int nSum = R + G + B;
    I = static_cast<float>(nSum) / 1.7320508f;
    const int nMax = R > G ? (R > B ? R : B) : (G > B ? G : B);
    const int nMin = R < G ? (R < B ? R : B) : (G < B ? G : B);
    // Grays, black included, have no hue and return here, before S divides by nSum, which is 0
    // only for black.
    if (nMax == nMin)
    {
        H = 0.0f;
        S = 0.0f;
        return;
    }
    S = 1.0f - 3.0f * static_cast<float>(nMin) / static_cast<float>(nSum);
    const double dNum = static_cast<double>((R - G) + (R - B)) * 0.5;
    const double dDen = std::sqrt(static_cast<double>((R - G) * (R - G) + (R - B) * (G - B)));
    // The angle from the red direction: red (255, 0, 0) gives acos(255 / 255) = 0, and green (0,
    // 255, 0) gives acos(-127.5 / 255) = 120 degrees. acos reaches only 180, so when G < B the
    // angle is taken from the full turn.
    double dTheta = std::acos(dNum / dDen);
    if (G < B)
        dTheta = 6.2831853 - dTheta;
    H = static_cast<float>(dTheta * 180.0 / 3.14159265);
}

void CIETransform::HSV2RGB_Cylinder(float H, float S, float I, int& R, int& G, int& B)
{
    double h = static_cast<double>(H);
    // Hues outside 0..360 are wrapped: -30 becomes 330, 370 becomes 10, and NaN or infinity
    // becomes 0. The last check catches a tiny negative that rounds to 360 once 360 is added.
    if (!(h >= 0.0 && h < 360.0))
    {
        h = std::isfinite(h) ? std::fmod(h, 360.0) : 0.0;
        if (h < 0.0)
            h += 360.0;
        if (h >= 360.0)
            h = 0.0;
    }
    const double dSqrt3 = 1.7320508075688772;
    const double s = S;
    const double i = I;
    auto rad = [](double deg) { return (deg * 3.14159265) / 180.0; };
    double r, g, b;
    // Each 120-degree sector computes two channels from the formula. The third is the rest of the
    // total i sqrt 3, which is R + G + B for an intensity from RGB2HSV_Cylinder, held at 0 or
    // above.
    if (h < 120.0)
    {
        r = (1.0 + s * std::cos(rad(h)) / std::cos(rad(60.0 - h))) * i / dSqrt3;
        b = (1.0 - s) * i / dSqrt3;
        g = i * dSqrt3 - r - b;
        g = g <= 0.0 ? 0.0 : g;
    }
    else if (h < 240.0)
    {
        g = (1.0 + s * std::cos(rad(h - 120.0)) / std::cos(rad(180.0 - h))) * i / dSqrt3;
        r = (1.0 - s) * i / dSqrt3;
        b = i * dSqrt3 - r - g;
        b = b <= 0.0 ? 0.0 : b;
    }
    else
    {
        b = (1.0 + s * std::cos(rad(h - 240.0)) / std::cos(rad(300.0 - h))) * i / dSqrt3;
        g = (1.0 - s) * i / dSqrt3;
        r = i * dSqrt3 - g - b;
        r = r <= 0.0 ? 0.0 : r;
    }
    R = roundedChannel(r);
    G = roundedChannel(g);
    B = roundedChannel(b);
}

void CIETransform::RGB2HSV_Sphere(int R, int G, int B, float& H, float& S, float& L)
{
    const float r = static_cast<float>(R) / 255.0f;
    const float g = static_cast<float>(G) / 255.0f;
    const float b = static_cast<float>(B) / 255.0f;
    const float fMax = max(max(r, g), b);
    const float fMin = min(min(r, g), b);
    L = (fMax + fMin) * 0.5f;
    if (fMax == fMin)
    {
        H = 0.0f;
        S = 0.0f;
        return;
    }
    const float d = fMax - fMin;
    S = L < 0.5f ? d / (fMax + fMin) : d / (2.0f - fMax - fMin);
    const float dr = (fMax - r) / d;
    const float dg = (fMax - g) / d;
    const float db = (fMax - b) / d;
    // Hue puts red at 120: for (255, 0, 0), dr = 0 and dg = db = 1, so H = 60 (2 + 1 - 1) = 120.
    // Green gives 240 and blue 360.
    if (fMax == r)
        H = 60.0f * (2.0f + db - dg);
    else if (fMax == g)
        H = 60.0f * (4.0f + dr - db);
    else
        H = 60.0f * (6.0f + dg - dr);
    // Only the blue case can pass 360: (128, 0, 255) gives 60 (6 + 1 - 0.498), about 390.1, which
    // wraps to 30.1.
    while (H > 360.0f)
        H -= 360.0f;
    while (H < 0.0f)
        H += 360.0f;
}

void CIETransform::HSV2RGB_Sphere(float H, float S, float L, int& R, int& G, int& B)
{
    if (!(H >= 0.0f && H <= 360.0f && S >= 0.0f && S <= 1.0f && L >= 0.0f && L <= 1.0f))
        return;
    const float m2 = L > 0.5f ? S + L - S * L : (S + 1.0f) * L;
    const float m1 = 2.0f * L - m2;
    // The ramp rises from m1 to m2 over 0..60, stays at m2 to 180, falls back by 240 and then
    // stays at m1. The offsets for green and blue are wrapped into 0..360 first.
    auto ramp = [m1, m2](float h) {
        h = std::fmod(h, 360.0f);
        if (h < 0.0f)
            h += 360.0f;
        if (h < 60.0f)
            return m1 + (m2 - m1) * h / 60.0f;
        if (h < 180.0f)
            return m2;
        if (h < 240.0f)
            return m1 + (m2 - m1) * (240.0f - h) / 60.0f;
        return m1;
    };
    auto byte = [](float v) {
        const int n = static_cast<int>(static_cast<double>(v * 255.0f) + 0.5);
        return n < 0 ? 0 : (n > 255 ? 255 : n);
    };
    R = byte(ramp(H));
    G = byte(ramp(H - 120.0f));
    B = byte(ramp(H + 120.0f));
}

bool CIETransform::compareCIExy(float x1, float y1, float x2, float y2, float fTolerance)
{
    // The tolerance grows with the first point's distance from (0.175, 0.005). When x1 < 0.4, it
    // is multiplied by 1.2 for each of 0.4, 0.5, 0.6 and 0.7 that y1 exceeds, up to about 2.07
    // times. The points match when their distance is below it.
    float t = fTolerance * std::sqrt((y1 - 0.005f) * (y1 - 0.005f) + (x1 - 0.175f) * (x1 - 0.175f));
    if (x1 < 0.4f)
        for (float fLimit : {0.4f, 0.5f, 0.6f, 0.7f})
            if (y1 > fLimit)
                t *= 1.2f;
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)) < t;
}
