#ifndef CIETRANSFORM_H
#define CIETRANSFORM_H

// Single colours between 8-bit red, green, blue and other colour spaces:
// CIE XYZ (white 255, 255, 255 -> 95.05, 99.98, 108.9) and its chromaticity
// xyz, Lab, the library's Luv (a lightness and two opponent values against
// the white 95.05, 100, 108.9), lightness-chroma-hue, the HSV cylinder (hue
// in degrees, saturation 0..1, intensity (R + G + B) / sqrt 3) and the HSV
// sphere (hue-saturation-lightness, red at 120, green 240, blue 360).
// Outputs go to the reference arguments; conversions to RGB give 0..255.
class CIETransform
{
public:
    CIETransform() = default;
    ~CIETransform() = default;

    // The smaller (larger); the second when neither is.
    static float min(float a, float b);
    static float max(float a, float b);

    static void RGB2XYZ(int R, int G, int B, float& X, float& Y, float& Z);
    static void RGB2xyz(int R, int G, int B, float& x, float& y, float& z);
    // f1..f3 are not used.
    static void RGB2Lab(int R, int G, int B, float& L, float& a, float& b, float& f1, float& f2, float& f3);
    static float getYFromRGB(int R, int G, int B);
    static void XYZ2Luv(float X, float Y, float Z, float& L, float& u, float& v);
    static void Luv2XYZ(float L, float u, float v, float& X, float& Y, float& Z);
    static void RGB2Luv(int R, int G, int B, float& L, float& u, float& v);
    static void Luv2RGB(float L, float u, float v, int& R, int& G, int& B);
    static void XYZ2RGB(float X, float Y, float Z, int& R, int& G, int& B);
    static void Lab2LHC(float L, float a, float b, float& C, float& H);
    static void RGB2HSV_Cylinder(int R, int G, int B, float& H, float& S, float& I);
    // A hue outside 0..360 is wrapped into it first.
    static void HSV2RGB_Cylinder(float H, float S, float I, int& R, int& G, int& B);
    static void RGB2HSV_Sphere(int R, int G, int B, float& H, float& S, float& L);
    // Writes nothing when H is outside 0..360 or S or L outside 0..1.
    static void HSV2RGB_Sphere(float H, float S, float L, int& R, int& G, int& B);
    static bool compareCIExy(float x1, float y1, float x2, float y2, float fTolerance);

    // The linear value of one 8-bit channel as RGB2XYZ forms it (a table).
    static float linearOf(int nValue);
    // The 256 linear values of the bytes.
    static const float* linearTable();
    // XYZ2Luv in its two steps: the curve of one ratio t (X / 95.05, Y / 100
    // or Z / 108.9), then L, u, v from the three ratios and their curves.
    static float luvCurve(float t);
    static void luvFromCurves(float tx, float ty, float tz, float fx, float fy, float fz, float& L, float& u,
                              float& v);
};

#endif
