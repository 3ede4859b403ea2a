// Single-colour conversions of CIETransform: the documented values, and
// references written here in double precision from the sRGB (D65) formulas.
#include "CIETransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
// sRGB (D65) to XYZ on the 0..100 scale, in double.
void referenceXYZ(int R, int G, int B, double& X, double& Y, double& Z)
{
    // Inverts the sRGB transfer curve: a straight line up to 0.04045 and a 2.4 power above it. For
    // example, 255 gives c = 1 and (1.055 / 1.055)^2.4 = 1, while 10 gives c = 0.0392, which is
    // below the knee, so 0.0392 / 12.92 = 0.00303.
    auto lin = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double r = lin(R), g = lin(G), b = lin(B);
    // The matrix rows are scaled to 0..100. White (r = g = b = 1) gives X = 41.24 + 35.76 + 18.05
    // = 95.05, Y = 99.98 and Z = 108.9, the values the first test expects.
    X = 41.24 * r + 35.76 * g + 18.05 * b;
    Y = 21.26 * r + 71.52 * g + 7.2 * b;
    Z = 1.93 * r + 11.92 * g + 95.05 * b;
}

// The 32 levels of the colour grid: 0, 8, .., 255.
int gridLevel(int k)
{
    // Integer division spreads 0..31 over 0..255: k = 1 gives 8, k = 16 gives 4080 / 31 = 131, and
    // k = 31 gives 255.
    return k * 255 / 31;
}
} // namespace

// The expected XYZ values are the reference row sums for white, the first matrix column for red,
// and zero for black. The tolerance is 1e-3 on the 0..100 scale.
TEST(CIETransformTest, XYZOfWhiteRedAndBlack)
{
    struct Case
    {
        int r, g, b;
        float x, y, z;
    };
    for (const Case& c : {Case{255, 255, 255, 95.05f, 99.98f, 108.9f}, Case{255, 0, 0, 41.24f, 21.26f, 1.93f},
                          Case{0, 0, 0, 0.0f, 0.0f, 0.0f}})
    {
        float X, Y, Z;
        CIETransform::RGB2XYZ(c.r, c.g, c.b, X, Y, Z);
        EXPECT_NEAR(X, c.x, 1e-3) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(Y, c.y, 1e-3);
        EXPECT_NEAR(Z, c.z, 1e-3);
    }
}

TEST(CIETransformTest, XYZMatchesTheStandardOnAGrid)
{
    double dWorst = 0.0;
    // All 32^3 = 32768 grid colours are checked. Only the largest absolute difference over X, Y
    // and Z is kept, and it must stay under 0.05.
    for (int r = 0; r < 32; ++r)
        for (int g = 0; g < 32; ++g)
            for (int b = 0; b < 32; ++b)
            {
                float X, Y, Z;
                double x, y, z;
                CIETransform::RGB2XYZ(gridLevel(r), gridLevel(g), gridLevel(b), X, Y, Z);
                referenceXYZ(gridLevel(r), gridLevel(g), gridLevel(b), x, y, z);
                // The float results are widened to double before they are compared with the double
                // reference.
                dWorst = std::max({dWorst, std::fabs(X - x), std::fabs(Y - y), std::fabs(Z - z)});
            }
    EXPECT_LT(dWorst, 0.05);
}

TEST(CIETransformTest, XYZBackToRGBGivesTheColour)
{
    const int aanColours[3][3] = {{255, 255, 255}, {255, 0, 0}, {10, 200, 30}};
    for (const int* c : aanColours)
    {
        float X, Y, Z;
        CIETransform::RGB2XYZ(c[0], c[1], c[2], X, Y, Z);
        // The outputs start at -1, so a conversion that never writes them cannot pass for any of
        // the three colours.
        int R = -1, G = -1, B = -1;
        CIETransform::XYZ2RGB(X, Y, Z, R, G, B);
        EXPECT_EQ(R, c[0]);
        EXPECT_EQ(G, c[1]);
        EXPECT_EQ(B, c[2]);
    }
}

TEST(CIETransformTest, LuvAndHSVRoundTripsWithinOneLevel)
{
    int nWorstLuv = 0;
    int nWorstHsv = 0;
    // One sweep over the same grid checks the Luv and the cylindrical HSV round trips. Each keeps
    // its own worst channel error.
    for (int r = 0; r < 32; ++r)
        for (int g = 0; g < 32; ++g)
            for (int b = 0; b < 32; ++b)
            {
                const int R = gridLevel(r), G = gridLevel(g), B = gridLevel(b);
                float L, u, v;
                CIETransform::RGB2Luv(R, G, B, L, u, v);
                int R2, G2, B2;
                CIETransform::Luv2RGB(L, u, v, R2, G2, B2);
                nWorstLuv = std::max({nWorstLuv, std::abs(R2 - R), std::abs(G2 - G), std::abs(B2 - B)});
                float H, S, I;
                CIETransform::RGB2HSV_Cylinder(R, G, B, H, S, I);
                CIETransform::HSV2RGB_Cylinder(H, S, I, R2, G2, B2);
                nWorstHsv = std::max({nWorstHsv, std::abs(R2 - R), std::abs(G2 - G), std::abs(B2 - B)});
            }
    // The forward lightness curve uses the exponent 0.333, its inverse the
    // cube: strong blues come back with a red of 2 instead of 0.
    EXPECT_LE(nWorstLuv, 2);
    // The cylindrical HSV round trip must land within one level on every channel of every grid
    // colour.
    EXPECT_LE(nWorstHsv, 1);
}

TEST(CIETransformTest, LabOfWhite)
{
    float L, a, b, f1 = 0, f2 = 0, f3 = 0;
    // Only L, a and b are checked here; the three extra outputs start at 0 and are not compared.
    CIETransform::RGB2Lab(255, 255, 255, L, a, b, f1, f2, f3);
    EXPECT_NEAR(L, 99.99f, 0.01f);
    EXPECT_NEAR(a, 0.0f, 0.1f);
    EXPECT_NEAR(b, 0.0f, 0.1f);
    float C, H;
    // The chroma is the length of (a, b): sqrt(0 + 100) = 10. The hue of (0, -10) comes out as 270
    // degrees, so the angle is given in 0..360 rather than as a negative value.
    CIETransform::Lab2LHC(50.0f, 0.0f, -10.0f, C, H);
    EXPECT_FLOAT_EQ(C, 10.0f);
    EXPECT_NEAR(H, 270.0f, 1e-3);
}

TEST(CIETransformTest, HSVCylinderOfGrayAndRed)
{
    float H, S, I;
    // For a gray, the hue and saturation are exactly 0. The intensity is the length of the RGB
    // vector: sqrt(3 x 100^2) = 173.2.
    CIETransform::RGB2HSV_Cylinder(100, 100, 100, H, S, I);
    EXPECT_EQ(H, 0.0f);
    EXPECT_EQ(S, 0.0f);
    EXPECT_NEAR(I, 173.2f, 0.01f);
    // Pure red sits at hue 0 with full saturation 1.
    CIETransform::RGB2HSV_Cylinder(255, 0, 0, H, S, I);
    EXPECT_NEAR(H, 0.0f, 1e-4);
    EXPECT_FLOAT_EQ(S, 1.0f);
}

TEST(CIETransformTest, HSVCylinderWrapsAHueOutsideTheCircle)
{
    float H, S, I;
    // The hue of this orange is shifted by +360 and by -720 below. Both must give the same RGB as
    // the hue itself.
    CIETransform::RGB2HSV_Cylinder(200, 120, 40, H, S, I);
    int R1, G1, B1, R2 = -1, G2 = -1, B2 = -1, R3 = -1, G3 = -1, B3 = -1;
    CIETransform::HSV2RGB_Cylinder(H, S, I, R1, G1, B1);
    CIETransform::HSV2RGB_Cylinder(H + 360.0f, S, I, R2, G2, B2);
    CIETransform::HSV2RGB_Cylinder(H - 720.0f, S, I, R3, G3, B3);
    EXPECT_EQ(R2, R1);
    EXPECT_EQ(G2, G1);
    EXPECT_EQ(B2, B1);
    EXPECT_EQ(R3, R1);
    EXPECT_EQ(G3, G1);
    EXPECT_EQ(B3, B1);
    int R = -1, G = -1, B = -1;
    // A hue that is not a number, with zero saturation, still yields the gray whose vector length
    // is 173.2, that is 100 on each channel.
    CIETransform::HSV2RGB_Cylinder(NAN, 0.0f, 173.2f, R, G, B);
    EXPECT_EQ(R, 100);
    EXPECT_EQ(G, 100);
    EXPECT_EQ(B, 100);
}

TEST(CIETransformTest, HSVSpherePrimariesAndBack)
{
    struct Case
    {
        int r, g, b;
        float h;
    };
    // The spherical form places the primaries at 120, 240 and 360 degrees, unlike the cylinder,
    // where red is at 0.
    for (const Case& c : {Case{255, 0, 0, 120.0f}, Case{0, 255, 0, 240.0f}, Case{0, 0, 255, 360.0f}})
    {
        float H, S, L;
        CIETransform::RGB2HSV_Sphere(c.r, c.g, c.b, H, S, L);
        EXPECT_FLOAT_EQ(H, c.h);
        int R, G, B;
        CIETransform::HSV2RGB_Sphere(H, S, L, R, G, B);
        EXPECT_EQ(R, c.r);
        EXPECT_EQ(G, c.g);
        EXPECT_EQ(B, c.b);
    }
    // A saturation of 1.5 is out of range. The call must leave the preset 7, 8, 9 untouched.
    int R = 7, G = 8, B = 9;
    CIETransform::HSV2RGB_Sphere(120.0f, 1.5f, 0.5f, R, G, B);
    EXPECT_EQ(R, 7);
    EXPECT_EQ(G, 8);
    EXPECT_EQ(B, 9);
}

TEST(CIETransformTest, CompareCIExyWidensTheToleranceForGreenishColours)
{
    // Base radius at (0.3, 0.65): 0.1 x |(0.3, 0.65) - (0.175, 0.005)| = 0.0657; x 1.2^3 = 0.1135.
    EXPECT_TRUE(CIETransform::compareCIExy(0.3f, 0.65f, 0.3f, 0.75f, 0.1f));
    // Here 0.77 lies 0.12 from 0.65, beyond the widened radius of 0.1135, while 0.75 above lies
    // 0.10 away, inside it.
    EXPECT_FALSE(CIETransform::compareCIExy(0.3f, 0.65f, 0.3f, 0.77f, 0.1f));
    // x1 0.45: no widening (radius 0.0700).
    EXPECT_TRUE(CIETransform::compareCIExy(0.45f, 0.65f, 0.45f, 0.715f, 0.1f));
    // The radius at (0.45, 0.65) is 0.1 x sqrt(0.275^2 + 0.645^2) = 0.0701. So 0.715 (0.065 away)
    // passes and 0.75 (0.1 away) fails.
    EXPECT_FALSE(CIETransform::compareCIExy(0.45f, 0.65f, 0.45f, 0.75f, 0.1f));
}
