#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "GeometryArith.h"

using Nivo::GeometryArith;

namespace {

const float FLT_BIG = 3.4028235e38f;
const double STEEP = 8388608.0;

// Points spread evenly on an ellipse with semi-axes ax (along x before the
// turn) and ay, turned by dTurn radians, as x, y pairs.
std::vector<float> ellipsePoints(double cx, double cy, double ax, double ay, double dTurn, int n)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
    {
        const double t = 2.0 * M_PI * i / n;
        const double x = ax * std::cos(t);
        const double y = ay * std::sin(t);
        v.push_back(static_cast<float>(cx + x * std::cos(dTurn) - y * std::sin(dTurn)));
        v.push_back(static_cast<float>(cy + x * std::sin(dTurn) + y * std::cos(dTurn)));
    }
    return v;
}

std::vector<float> randomMatrix(int m, int n, unsigned int nSeed)
{
    std::mt19937 cRng(nSeed);
    std::uniform_real_distribution<float> cDist(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(m) * n);
    for (float& f : v)
        f = cDist(cRng);
    return v;
}

// ---------------------------------------------------------------- angles

TEST(GeometryArithAngles, Angle2DConvertsWithTheSevenDigitPi)
{
    // acos(0) = pi / 2 in double, converted by 180 / 3.1415926: a double
    // result, 1.5e-6 above 90 (a float could not tell it from 90).
    const double dRight = GeometryArith::Angle2D(1, 0, 0, 2);
    EXPECT_NEAR(dRight, 90.0000015, 5e-8);
    EXPECT_NE(dRight, static_cast<double>(static_cast<float>(dRight)));
    EXPECT_NEAR(GeometryArith::Angle2D(1, 0, -3, 0), 180.0000031, 5e-8);
}

TEST(GeometryArithAngles, AngleTable)
{
    struct Case
    {
        double a[6];
        double dExpected;
    } const acCases[] = {
        {{1, 0, 0, 0, 0, 0}, 0.0},       // a zero vector
        {{1e-8, 0, 0, 1, 0, 0}, 0.0},    // shorter than the precision
        {{2, 0, 0, 5, 0, 0}, 0.0},       // parallel
        {{1, 1, 1, 1, 1, 1}, 0.0},       // the cosine 1.0000000000000002, clamped
        {{0, 0, 1, 0, 3, 0}, 90.0000015}, // space vectors
    };
    for (const Case& c : acCases)
        EXPECT_NEAR(GeometryArith::Angle3D(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]), c.dExpected, 5e-8);
    EXPECT_EQ(GeometryArith::Angle2D(0, 0, 1, 1), 0.0);
}

TEST(GeometryArithAngles, RotateVector2D)
{
    double x = 3, y = 4;
    GeometryArith::rotateVector2D(x, y, 1e-8); // not above the precision
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(y, 4.0);

    // 90 degrees by 3.14159 / 180: a little short of a right angle.
    x = 1;
    y = 0;
    GeometryArith::rotateVector2D(x, y, 90);
    EXPECT_NEAR(x, 1.3267949e-6, 1e-12);
    EXPECT_NEAR(y, 1.0, 1e-12);

    // x' = x cos - y sin, y' = x sin + y cos: positive turns x towards y.
    x = 10;
    y = 0;
    GeometryArith::rotateVector2D(x, y, -30);
    EXPECT_NEAR(x, 8.660254, 1e-4);
    EXPECT_NEAR(y, -5.0, 1e-4);
}

TEST(GeometryArithAngles, PrecisionRaisesTheZeroLimit)
{
    GeometryArith::setPrecision(0.5f);
    double x = 1, y = 0;
    GeometryArith::rotateVector2D(x, y, 0.4);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(GeometryArith::Angle2D(0.3, 0, 0, 1), 0.0);
    GeometryArith::setPrecision(0.0f); // below the float epsilon: back to it
    EXPECT_EQ(GeometryArith::getPrecision(), 1.1920929e-7f);
    EXPECT_NE(GeometryArith::Angle2D(0.3, 0, 0, 1), 0.0);
}

TEST(GeometryArithAngles, Vector3DToAngle)
{
    struct Case
    {
        float x, y, z;
        float fAzimuth, fElevation;
    } const acCases[] = {
        {1, 0, 0, 0.0f, 0.0f},
        {0, 0, 2, 270.0f, 0.0f},          // x zero, z positive
        {0, 0, -2, 90.0f, 0.0f},          // x zero, z negative
        {0, 0, 0, 0.0f, 0.0f},            // too short
        {-1, 0, 0, 180.0f, 0.0f},         // x negative: plus 3.14159
        {1, 0, -1, 45.0000381f, 0.0f},    // -atan(-1) x 180 / 3.14159
        {1, 0, 1, 314.999969f, 0.0f},     // brought into [0, 360)
        {0, 1, 0, 0.0f, 90.0000763f},     // asin(1) x 180 / 3.14159
    };
    for (const Case& c : acCases)
    {
        float fAz = -1, fEl = -1;
        GeometryArith::Vector3DToAngle(c.x, c.y, c.z, fAz, fEl);
        EXPECT_NEAR(fAz, c.fAzimuth, 1e-4) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(fEl, c.fElevation, 1e-4) << c.x << " " << c.y << " " << c.z;
    }
}

TEST(GeometryArithVectors, ProductsNormalisingAndDeterminant)
{
    EXPECT_EQ(GeometryArith::CrossProduct2D(2, 3, 5, 7), 2.0f * 7 - 5.0f * 3);
    float cx, cy, cz;
    GeometryArith::CrossProduct3D(1, 0, 0, 0, 1, 0, cx, cy, cz);
    EXPECT_EQ(cx, 0.0f);
    EXPECT_EQ(cy, 0.0f);
    EXPECT_EQ(cz, 1.0f);
    GeometryArith::CrossProduct3D(1, 2, 3, 4, 5, 6, cx, cy, cz);
    EXPECT_EQ(cx, -3.0f);
    EXPECT_EQ(cy, 6.0f);
    EXPECT_EQ(cz, -3.0f);

    float x = 3, y = 4, z = 0;
    GeometryArith::nomalize3D(x, y, z);
    EXPECT_FLOAT_EQ(x, 0.6f);
    EXPECT_FLOAT_EQ(y, 0.8f);
    x = 1e-8f;
    y = 0;
    GeometryArith::nomalize2D(x, y);
    EXPECT_EQ(x, 1e-8f);

    EXPECT_EQ(GeometryArith::getDet3(1, 0, 0, 0, 1, 0, 0, 0, 1), 1.0);
    EXPECT_EQ(GeometryArith::getDet3(2, 0, 1, 1, 3, 2, 1, 1, 1), 2.0 * 1 - 0 + 1 * (1 - 3));
    EXPECT_EQ(GeometryArith::getDet3(1, 2, 3, 2, 4, 6, 0, 1, 5), 0.0);
}

// ---------------------------------------------------------------- plane lines

TEST(GeometryArithLines, LineIntersection)
{
    const float p1[2] = {0, 0}, p2[2] = {10, 10}, q1[2] = {0, 10}, q2[2] = {10, 0};
    float out[2] = {-1, -1};
    ASSERT_TRUE(GeometryArith::getLine2DIntersection(p1, p2, q1, q2, out));
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], 5.0f);

    // Parallel: false, out untouched.
    const float r1[2] = {0, 1}, r2[2] = {10, 11};
    out[0] = out[1] = -1;
    EXPECT_FALSE(GeometryArith::getLine2DIntersection(p1, p2, r1, r2, out));
    EXPECT_EQ(out[0], -1.0f);

    // A vertical and a horizontal line.
    const float v1[2] = {3, -5}, v2[2] = {3, 5}, h1[2] = {-2, 7}, h2[2] = {8, 7};
    ASSERT_TRUE(GeometryArith::getLine2DIntersection(v1, v2, h1, h2, out));
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 7.0f);
}

TEST(GeometryArithLines, SegmentsIntersected)
{
    struct Case
    {
        float p1[2], p2[2], q1[2], q2[2];
        bool bExpected;
    } const acCases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true},  // crossing
        {{0, 0}, {10, 0}, {10, 0}, {20, 5}, true},   // sharing an end point
        {{0, 0}, {10, 0}, {5, 0}, {5, 5}, true},     // T
        {{0, 0}, {4, 0}, {2, 0}, {8, 0}, true},      // collinear, overlapping
        {{0, 0}, {2, 2}, {3, 3}, {4, 4}, false},     // collinear, boxes apart
        {{0, 0}, {10, 10}, {0, 1}, {4, 6}, false},   // beside each other, boxes overlapping
        {{0, 0}, {10, 0}, {5, 1}, {5, 5}, false},    // the line would cross, the segment stops short
    };
    for (const Case& c : acCases)
    {
        EXPECT_EQ(GeometryArith::isLineSegment2DIntersected(c.p1, c.p2, c.q1, c.q2), c.bExpected)
            << c.q1[0] << "," << c.q1[1];
        EXPECT_EQ(GeometryArith::isLineSegment2DIntersected(c.q1, c.q2, c.p1, c.p2), c.bExpected);
    }
}

TEST(GeometryArithLines, PointOnLineHalfLineAndSegment)
{
    const float p1[2] = {0, 0}, p2[2] = {10, 5};
    struct Case
    {
        float q[2];
        bool bLine, bHalf, bSegment;
    } const acCases[] = {
        {{4, 2}, true, true, true},        // between the ends
        {{0, 0}, true, true, true},        // the first point
        {{10, 5}, true, true, true},       // the second point
        {{20, 10}, true, true, false},     // beyond p2
        {{-4, -2}, true, false, false},    // behind p1
        {{4, 2.5f}, false, false, false},  // 0.45 off the line
        {{4, 2.05f}, true, true, true},    // 0.045 off, within 0.1
    };
    for (const Case& c : acCases)
    {
        EXPECT_EQ(GeometryArith::IsAtLine2D(p1, p2, c.q, 0.1f), c.bLine) << c.q[0] << "," << c.q[1];
        EXPECT_EQ(GeometryArith::IsAtHalfLine2D(p1, p2, c.q, 0.1f), c.bHalf) << c.q[0] << "," << c.q[1];
        EXPECT_EQ(GeometryArith::IsAtLineSegment2D(p1, p2, c.q, 0.1f), c.bSegment) << c.q[0] << "," << c.q[1];
    }
    const float q[2] = {0, 0};
    EXPECT_FALSE(GeometryArith::IsAtLine2D(p1, p1, q, 1.0f)); // no line through one point
}

TEST(GeometryArithLines, PointOnSpaceLine)
{
    const float p1[3] = {0, 0, 0}, p2[3] = {2, 4, 6};
    const float qOn[3] = {1, 2, 3}, qBeyond[3] = {4, 8, 12}, qBehind[3] = {-1, -2, -3}, qOff[3] = {1, 2, 4};
    EXPECT_TRUE(GeometryArith::IsAtLine3D(p1, p2, qOn, 0.01f));
    EXPECT_TRUE(GeometryArith::IsAtLine3D(p1, p2, qBehind, 0.01f));
    EXPECT_FALSE(GeometryArith::IsAtLine3D(p1, p2, qOff, 0.01f));
    EXPECT_TRUE(GeometryArith::IsAtHalfLine3D(p1, p2, qBeyond, 0.01f));
    EXPECT_FALSE(GeometryArith::IsAtHalfLine3D(p1, p2, qBehind, 0.01f));
    EXPECT_TRUE(GeometryArith::IsAtLineSegment3D(p1, p2, qOn, 0.01f));
    EXPECT_FALSE(GeometryArith::IsAtLineSegment3D(p1, p2, qBeyond, 0.01f));
}

TEST(GeometryArithLines, Distances)
{
    const float p1[2] = {0, 0}, p2[2] = {10, 0};
    const float qAbove[2] = {5, 3}, qBeyond[2] = {13, 4}, qBehind[2] = {-3, -4};
    EXPECT_FLOAT_EQ(GeometryArith::getDistancePoint2Line2D(p1, p2, qAbove), 3.0f);
    EXPECT_FLOAT_EQ(GeometryArith::getDistancePoint2Line2D(p1, p2, qBeyond), 4.0f);
    EXPECT_FLOAT_EQ(GeometryArith::getDistancePoint2HalfLine2D(p1, p2, qBeyond), 4.0f);
    EXPECT_FLOAT_EQ(GeometryArith::getDistancePoint2HalfLine2D(p1, p2, qBehind), 5.0f);
    EXPECT_FLOAT_EQ(GeometryArith::getDistancePoint2LineSegment2D(p1, p2, qAbove), 3.0f);
    EXPECT_FLOAT_EQ(GeometryArith::getDistancePoint2LineSegment2D(p1, p2, qBeyond), 5.0f);
    EXPECT_FLOAT_EQ(GeometryArith::getDistancePoint2LineSegment2D(p1, p2, qBehind), 5.0f);

    // Whatever the direction of the line: a vertical one.
    const float v1[2] = {2, 0}, v2[2] = {2, 10}, q[2] = {5, 5};
    EXPECT_NEAR(GeometryArith::getDistancePoint2Line2D(v1, v2, q), 3.0f, 1e-5);

    // One point is no line.
    EXPECT_EQ(GeometryArith::getDistancePoint2Line2D(p1, p1, q), FLT_BIG);
    EXPECT_EQ(GeometryArith::getDistancePoint2HalfLine2D(p1, p1, q), FLT_BIG);
    EXPECT_EQ(GeometryArith::getDistancePoint2LineSegment2D(p1, p1, q), FLT_BIG);
}

TEST(GeometryArithLines, DistanceToSegmentAwayFromTheOrigin)
{
    // The foot of (70.2, 20.1) lies well inside the segment, but its float
    // coordinates are off the line by more than 1e-6: the distance is still
    // the one to the foot, not to the nearer end.
    const float a[2] = {13.7f, 21.3f}, b[2] = {117.1f, 64.9f}, q[2] = {70.2f, 20.1f};
    const float fLine = GeometryArith::getDistancePoint2Line2D(a, b, q);
    EXPECT_NEAR(fLine, 23.0579f, 1e-3);
    EXPECT_EQ(GeometryArith::getDistancePoint2LineSegment2D(a, b, q), fLine);
    EXPECT_EQ(GeometryArith::getDistancePoint2HalfLine2D(a, b, q), fLine);
    EXPECT_NEAR(GeometryArith::getDistancePoint2HalfLine2D(b, a, q), fLine, 1e-3);
}

TEST(GeometryArithLines, SegmentAndHalfLineCrossings)
{
    const float p1[2] = {0, 0}, p2[2] = {10, 0};
    const float qIn1[2] = {5, -5}, qIn2[2] = {5, 5};       // crosses at (5, 0)
    const float qOut1[2] = {15, -5}, qOut2[2] = {15, 5};   // crosses the line at (15, 0)
    const float qBack1[2] = {-3, -5}, qBack2[2] = {-3, 5}; // at (-3, 0), behind p1
    const float qShort1[2] = {5, 1}, qShort2[2] = {5, 5};  // the line's crossing is off this segment
    float out[2] = {-1, -1};

    EXPECT_TRUE(GeometryArith::getLineSegment2DIntersection(p1, p2, qIn1, qIn2, out));
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_FALSE(GeometryArith::getLineSegment2DIntersection(p1, p2, qOut1, qOut2, out));
    EXPECT_EQ(out[0], 15.0f); // the crossing is written all the same
    EXPECT_FALSE(GeometryArith::getLineSegment2DIntersection(p1, p2, qShort1, qShort2, out));

    EXPECT_TRUE(GeometryArith::getLineAndLineSegment2DIntersection(p1, p2, qOut1, qOut2, out));
    EXPECT_TRUE(GeometryArith::getLineAndLineSegment2DIntersection(p1, p2, qBack1, qBack2, out));
    EXPECT_FALSE(GeometryArith::getLineAndLineSegment2DIntersection(p1, p2, qShort1, qShort2, out));

    EXPECT_TRUE(GeometryArith::getHalfLineAndLineSegment2DIntersection(p1, p2, qOut1, qOut2, out));
    EXPECT_FALSE(GeometryArith::getHalfLineAndLineSegment2DIntersection(p1, p2, qBack1, qBack2, out));
    // The half-line the other way round takes the one behind.
    const float pLeft[2] = {-10, 0};
    EXPECT_TRUE(GeometryArith::getHalfLineAndLineSegment2DIntersection(p1, pLeft, qBack1, qBack2, out));
    EXPECT_FALSE(GeometryArith::getHalfLineAndLineSegment2DIntersection(p1, pLeft, qIn1, qIn2, out));

    EXPECT_TRUE(GeometryArith::getHalfLineAndLine2DIntersection(p1, p2, qShort1, qShort2, out));
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_FALSE(GeometryArith::getHalfLineAndLine2DIntersection(p1, p2, qBack1, qBack2, out));
    const float r1[2] = {0, 1}, r2[2] = {10, 1};
    EXPECT_FALSE(GeometryArith::getHalfLineAndLine2DIntersection(p1, p2, r1, r2, out)); // parallel
}

// ---------------------------------------------------------------- space

TEST(GeometryArithSpace, NormalAndPlaneEquation)
{
    const float p1[3] = {0, 0, 0}, p2[3] = {1, 0, 0}, p3[3] = {0, 1, 0};
    float n[3];
    EXPECT_EQ(GeometryArith::getNormal(p1, p2, p3, n), 1.0f);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], 0.0f);
    EXPECT_EQ(n[2], 1.0f);
    const float a[3] = {0, 0, 0}, b[3] = {2, 2, 2}, c[3] = {5, 5, 5};
    EXPECT_EQ(GeometryArith::getNormal(a, b, c, n), 0.0f); // collinear
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[2], 0.0f);

    const float t1[3] = {0, 0, 2}, t2[3] = {1, 0, 2}, t3[3] = {0, 1, 2};
    float plane[4];
    GeometryArith::getEquationOfPlane(t1, t2, t3, plane);
    EXPECT_EQ(plane[0], 0.0f);
    EXPECT_EQ(plane[1], 0.0f);
    EXPECT_EQ(plane[2], 1.0f);
    EXPECT_EQ(plane[3], -2.0f);
}

TEST(GeometryArithSpace, IntersectionOfTwoPlanes)
{
    float a[3], b[3];
    // z = 0 and y = 0: the x axis, one point at x = 0 and one at x = 1.
    const float z0[4] = {0, 0, 1, 0}, y0[4] = {0, 1, 0, 0};
    ASSERT_TRUE(GeometryArith::getIntersectOf2Plane(z0, y0, a, b));
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(a[2], 0.0f);
    EXPECT_EQ(b[0], 1.0f);
    EXPECT_EQ(b[1], 0.0f);
    EXPECT_EQ(b[2], 0.0f);

    // Oblique planes: both points lie on both planes.
    const float p1[4] = {1, 1, 1, -6}, p2[4] = {1, -2, 3, -1};
    ASSERT_TRUE(GeometryArith::getIntersectOf2Plane(p1, p2, a, b));
    for (const float* pt : {a, b})
        for (const float* pl : {p1, p2})
            EXPECT_NEAR(pl[0] * pt[0] + pl[1] * pt[1] + pl[2] * pt[2] + pl[3], 0.0f, 1e-5);
    EXPECT_GT(std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]), 0.5f);

    // Planes without x and y (z = 0 and x = 3): x is not free, y is.
    const float x3[4] = {1, 0, 0, -3};
    ASSERT_TRUE(GeometryArith::getIntersectOf2Plane(z0, x3, a, b));
    EXPECT_EQ(a[0], 3.0f);
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(b[1], 1.0f);
    EXPECT_EQ(b[2], 0.0f);

    // Parallel planes and a plane without a normal: false, points (0, 0, 0).
    const float z5[4] = {0, 0, 2, -5}, tilt1[4] = {1, 2, 3, 0}, tilt2[4] = {2, 4, 6, 9}, none[4] = {0, 0, 0, 1};
    a[0] = b[0] = 7;
    EXPECT_FALSE(GeometryArith::getIntersectOf2Plane(z0, z5, a, b));
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_FALSE(GeometryArith::getIntersectOf2Plane(tilt1, tilt2, a, b));
    EXPECT_FALSE(GeometryArith::getIntersectOf2Plane(none, z0, a, b));
}

TEST(GeometryArithSpace, IntersectionOfLineAndPlane)
{
    // Planes by three points each.
    const float aafXHalf[3][3] = {{0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 0, 1}}; // x = 0.5
    const float aafY3[3][3] = {{0, 3, 0}, {1, 3, 0}, {0, 3, 1}};             // y = 3
    const float aafZ2[3][3] = {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}};             // z = 2
    struct Case
    {
        float p1[3], p2[3];
        const float (*pPlane)[3];
        bool bExpected;
        float out[3];
    } const acCases[] = {
        {{0, 0, 1}, {1, 0, 0}, aafXHalf, true, {0.5f, 0, 0.5f}}, // no y difference
        {{1, 1, 1}, {2, 2, 3}, aafY3, true, {3, 3, 5}},          // with a y difference
        {{0, 0, 0}, {1, 0, 1}, aafY3, false, {}},                // parallel to the plane
        {{-4, 2, 7}, {9, 2, 7}, aafXHalf, true, {0.5f, 2, 7}},   // along x only
        {{-4, 2, 7}, {9, 2, 7}, aafZ2, false, {}},               // along x, in a plane of z
        {{1, 2, -4}, {1, 2, 9}, aafZ2, true, {1, 2, 2}},         // along z only
        {{1, 2, -4}, {1, 2, 9}, aafXHalf, false, {}},            // along z, in a plane of x
    };
    for (const Case& c : acCases)
    {
        float out[3] = {-7, -7, -7};
        ASSERT_EQ(GeometryArith::getIntersectionOfLineAndPlane(c.p1, c.p2, c.pPlane[0], c.pPlane[1], c.pPlane[2],
                                                                out),
                  c.bExpected)
            << c.p1[0] << " " << c.p1[1] << " " << c.p1[2];
        for (int i = 0; c.bExpected && i < 3; ++i)
            EXPECT_FLOAT_EQ(out[i], c.out[i]) << c.p1[0] << " " << c.p1[1] << " " << c.p1[2] << " " << i;
    }
}

TEST(GeometryArithSpace, LineThroughTriangle)
{
    const float t1[3] = {0, 0, 0}, t2[3] = {10, 0, 0}, t3[3] = {0, 10, 0};
    struct Case
    {
        float p1[3], p2[3];
        bool bExpected;
    } const acCases[] = {
        {{2, 2, -5}, {2, 2, 5}, true},  // straight through
        {{8, 8, -5}, {8, 8, 5}, false}, // beside the hypotenuse
        {{2, 2, -5}, {3, 4, 5}, true},  // slanting through
        {{0, 0, 1}, {5, 5, 1}, false},  // parallel to the triangle
    };
    for (const Case& c : acCases)
        EXPECT_EQ(GeometryArith::isLineAndTriangleIntersected(c.p1, c.p2, t1, t2, t3), c.bExpected);

    // An upright triangle in x = 5: the (x, y) and (x, z) projections are
    // lines, the (y, z) projection decides.
    const float u1[3] = {5, 0, 0}, u2[3] = {5, 10, 0}, u3[3] = {5, 0, 10};
    const float in1[3] = {0, 2, 2}, in2[3] = {9, 2, 2}, out1[3] = {0, 8, 8}, out2[3] = {9, 8, 8};
    EXPECT_TRUE(GeometryArith::isLineAndTriangleIntersected(in1, in2, u1, u2, u3));
    EXPECT_FALSE(GeometryArith::isLineAndTriangleIntersected(out1, out2, u1, u2, u3));
}

TEST(GeometryArithSpace, PolygonsIntersect)
{
    const float flat[9] = {0, 0, 0, 10, 0, 0, 0, 10, 0};
    // Upright triangle in x = 2 reaching through z = 0 between y -2.5 and 2.5.
    const float upright[9] = {2, -5, -5, 2, 5, -5, 2, 0, 5};
    EXPECT_TRUE(GeometryArith::isPolyIntersectant(3, flat, 3, upright));
    EXPECT_TRUE(GeometryArith::isPolyIntersectant(3, upright, 3, flat));

    // Moved beyond the flat triangle's reach in x.
    const float far[9] = {20, -5, -5, 20, 5, -5, 20, 0, 5};
    EXPECT_FALSE(GeometryArith::isPolyIntersectant(3, flat, 3, far));
    // In x = 2 but above the flat triangle's corner y < 8 at that x.
    const float high[9] = {2, 9, -5, 2, 19, -5, 2, 14, 5};
    EXPECT_FALSE(GeometryArith::isPolyIntersectant(3, flat, 3, high));

    // A square whose first three points are collinear: the plane comes from point 3.
    const float square[12] = {2, -5, -5, 2, 0, -5, 2, 5, -5, 2, 5, 5};
    EXPECT_TRUE(GeometryArith::isPolyIntersectant(3, flat, 4, square));

    // Too few points; the same plane coefficients.
    EXPECT_FALSE(GeometryArith::isPolyIntersectant(2, flat, 3, upright));
    EXPECT_FALSE(GeometryArith::isPolyIntersectant(3, flat, 3, flat));
}

// ---------------------------------------------------------------- areas

TEST(GeometryArithAreas, TrianglesAndPolygons)
{
    const float a[2] = {0, 0}, b[2] = {4, 0}, c[2] = {0, 3};
    EXPECT_FLOAT_EQ(GeometryArith::getTriangleArea2D(a, b, c), 6.0f);
    EXPECT_FLOAT_EQ(GeometryArith::getTriangleArea2D(a, c, b), -6.0f);
    const float d[2] = {8, 0};
    EXPECT_NEAR(GeometryArith::getTriangleArea2D(a, b, d), 0.0f, 1e-6); // collinear: v itself

    const float ccw[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    const float cw[8] = {0, 0, 0, 10, 10, 10, 10, 0};
    EXPECT_FLOAT_EQ(GeometryArith::getPolyArea2D(ccw, 4), 100.0f);
    EXPECT_FLOAT_EQ(GeometryArith::getPolyArea2D(cw, 4), -100.0f);
    EXPECT_EQ(GeometryArith::getPolyArea2D(ccw, 2), 0.0f);

    const float p1[3] = {0, 0, 0}, p2[3] = {4, 0, 0}, p3[3] = {0, 3, 0};
    EXPECT_NEAR(GeometryArith::getTriangleArea3D(p1, p2, p3), 6.0f, 1e-5);
    // A 10 x 10 square in the tilted plane z = x.
    const float tilted[12] = {0, 0, 0, 10, 0, 10, 10, 10, 10, 0, 10, 0};
    EXPECT_NEAR(GeometryArith::getPolyArea3D(tilted, 4), 100.0f * std::sqrt(2.0f), 1e-3);
    EXPECT_EQ(GeometryArith::getPolyArea3D(tilted, 2), 0.0f);
}

TEST(GeometryArithAreas, InsideTriangleAndPolygon)
{
    const float a[2] = {0, 0}, b[2] = {10, 0}, c[2] = {0, 10};
    const float in[2] = {2, 3}, edge[2] = {5, 5}, out[2] = {6, 6};
    for (const float* p : {a, b, c, in, edge})
    {
        EXPECT_TRUE(GeometryArith::isInTriangle2D(p, a, b, c));
        EXPECT_TRUE(GeometryArith::isInTriangle2D(p, a, c, b)); // either orientation
    }
    EXPECT_FALSE(GeometryArith::isInTriangle2D(out, a, b, c));

    const float square[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    const float p55[2] = {5, 5}, p155[2] = {15, 5};
    EXPECT_TRUE(GeometryArith::isInPoly2D(p55, 4, square));
    EXPECT_FALSE(GeometryArith::isInPoly2D(p155, 4, square));
    EXPECT_FALSE(GeometryArith::isInPoly2D(p55, 2, square));
    // An L: the notch is outside, the foot inside, in either orientation.
    const float ell[12] = {0, 0, 10, 0, 10, 4, 4, 4, 4, 10, 0, 10};
    const float ellCW[12] = {0, 10, 4, 10, 4, 4, 10, 4, 10, 0, 0, 0};
    const float notch[2] = {7, 7}, foot[2] = {8, 2};
    EXPECT_FALSE(GeometryArith::isInPoly2D(notch, 6, ell));
    EXPECT_TRUE(GeometryArith::isInPoly2D(foot, 6, ell));
    EXPECT_FALSE(GeometryArith::isInPoly2D(notch, 6, ellCW));
    EXPECT_TRUE(GeometryArith::isInPoly2D(foot, 6, ellCW));
}

// ---------------------------------------------------------------- fits

TEST(GeometryArithFits, ApproximatePlane)
{
    // z = 2 x - 3 y + 5 on a grid.
    std::vector<float> v;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
        {
            v.push_back(static_cast<float>(x));
            v.push_back(static_cast<float>(y));
            v.push_back(static_cast<float>(2 * x - 3 * y + 5));
        }
    double a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(GeometryArith::getApproximatePlane(20, v.data(), a, b, c, d));
    EXPECT_NEAR(a, -2.0, 1e-9);
    EXPECT_NEAR(b, 3.0, 1e-9);
    EXPECT_EQ(c, 1.0);
    EXPECT_NEAR(d, -5.0, 1e-9);

    // Three collinear points: the determinant is 0, replaced by its floor.
    const float line[9] = {0, 0, 1, 1, 1, 2, 2, 2, 3};
    ASSERT_TRUE(GeometryArith::getApproximatePlane(3, line, a, b, c, d));
    EXPECT_TRUE(std::isfinite(a) && std::isfinite(b) && std::isfinite(d));

    a = b = c = d = 42;
    EXPECT_FALSE(GeometryArith::getApproximatePlane(2, line, a, b, c, d));
    EXPECT_EQ(a, 42.0);
    EXPECT_EQ(d, 42.0);
}

TEST(GeometryArithFits, LineTable)
{
    struct Case
    {
        std::vector<float> v;
        double k, b;
    } const acCases[] = {
        {{0, 1, 1, 3, 2, 5, 3, 7}, 2.0, 1.0},                      // y = 2 x + 1
        {{0, 0, 1, 1, 2, 0, 3, 1}, 0.2, 0.2},                      // least squares
        {{3, 1, 3, 5, 3, 9}, STEEP, 5.0 - 3.0 * STEEP},            // one x value
        {{3, 1, 3.0001f, 5}, STEEP, 3.0 - 3.00005 * STEEP},         // x apart by 1e-4: sxx below the float epsilon
    };
    for (const Case& c : acCases)
    {
        double k = 0, b = 0;
        GeometryArith::getLine(static_cast<int>(c.v.size() / 2), c.v.data(), k, b);
        EXPECT_NEAR(k, c.k, 1e-12 * std::max(1.0, std::fabs(c.k)));
        EXPECT_NEAR(b, c.b, 1e-6 * std::max(1.0, std::fabs(c.b)));
    }
    double k = 42, b = 42;
    const float v[2] = {1, 1};
    GeometryArith::getLine(0, v, k, b); // nothing
    EXPECT_EQ(k, 42.0);
    EXPECT_EQ(b, 42.0);
    GeometryArith::getLine(-1, v, k, b);
    EXPECT_EQ(k, STEEP);
    EXPECT_EQ(b, 0.0);
}

// ---------------------------------------------------------------- decomposition

TEST(GeometryArithSolve, MuavOfADiagonalMatrixSortsTheValues)
{
    float a[9] = {1, 0, 0, 0, 3, 0, 0, 0, 2}, u[9], v[9];
    ASSERT_EQ(GeometryArith::muav(a, 3, 3, u, v, 1e-6f, 4), 1);
    const float afExpected[9] = {3, 0, 0, 0, 2, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], afExpected[i]) << i;
    // u and v are the matching permutations: u's column 0 and v's row 0 pick element (1, 1).
    EXPECT_EQ(std::fabs(u[1 * 3 + 0]), 1.0f);
    EXPECT_EQ(std::fabs(v[0 * 3 + 1]), 1.0f);
}

// a = u diag(s) v for over- and under-determined and square matrices.
TEST(GeometryArithSolve, MuavReconstructs)
{
    const int aaShapes[][2] = {{7, 4}, {4, 7}, {5, 5}, {1, 3}, {3, 1}, {40, 5}};
    unsigned int nSeed = 1;
    for (const auto& shape : aaShapes)
    {
        const int m = shape[0], n = shape[1];
        const std::vector<float> vOrig = randomMatrix(m, n, nSeed++);
        std::vector<float> a = vOrig, u(m * m, 0.0f), v(n * n);
        ASSERT_EQ(GeometryArith::muav(a.data(), m, n, u.data(), v.data(), 1e-6f, std::max(m, n) + 1), 1);
        const int p = std::min(m, n);
        for (int i = 0; i < p; ++i)
        {
            EXPECT_GE(a[i * n + i], 0.0f);
            if (i > 0)
            {
                EXPECT_LE(a[i * n + i], a[(i - 1) * n + i - 1]);
            }
        }
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j)
            {
                if (i != j)
                {
                    EXPECT_EQ(a[i * n + j], 0.0f);
                }
                float f = 0;
                for (int l = 0; l < p; ++l)
                    f += u[i * m + l] * a[l * n + l] * v[l * n + j];
                EXPECT_NEAR(f, vOrig[i * n + j], 1e-5) << m << "x" << n << " (" << i << "," << j << ")";
            }
    }
}

TEST(GeometryArithSolve, RotationHelper)
{
    struct Case
    {
        float f, g;
        float r, fSecond, c, s;
    } const acCases[] = {
        {3, 4, 5, 1.0f / 0.6f, 0.6f, 0.8f},    // |g| larger: 1 / c
        {-4, 3, -5, -0.6f, 0.8f, -0.6f},       // |f| larger: sign of f, s
        {0, 0, 0, 1, 1, 0},                    // nothing to turn
        {1, -1, -std::sqrt(2.0f), -std::sqrt(2.0f), -1 / std::sqrt(2.0f), 1 / std::sqrt(2.0f)}, // tie: sign of g
        {0, -2, -2, 1, 0, 1},                  // c 0: second value 1
    };
    for (const Case& c : acCases)
    {
        float fg[2] = {c.f, c.g}, cs[2];
        GeometryArith::sss(fg, cs);
        EXPECT_FLOAT_EQ(fg[0], c.r) << c.f << "," << c.g;
        EXPECT_FLOAT_EQ(fg[1], c.fSecond) << c.f << "," << c.g;
        EXPECT_FLOAT_EQ(cs[0], c.c) << c.f << "," << c.g;
        EXPECT_FLOAT_EQ(cs[1], c.s) << c.f << "," << c.g;
    }
}

TEST(GeometryArithSolve, FinalStoreTransposesV)
{
    // 2 x 3: the superdiagonal element of the last row is stored too.
    float a[6] = {9, 9, 9, 9, 9, 9};
    const float e[3] = {0.5f, 0.25f, 0}, s[3] = {4, 2, 0};
    float v[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    GeometryArith::ppp(a, e, s, v, 2, 3);
    const float afA[6] = {4, 0.5f, 9, 9, 2, 0.25f};
    const float afV[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a[i], afA[i]) << i;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(v[i], afV[i]) << i;
}

TEST(GeometryArithSolve, PseudoInverse)
{
    // Full rank: the inverse.
    float a[4] = {4, 7, 2, 6}, aa[4], u[4], v[4];
    ASSERT_EQ(GeometryArith::ginv(a, 2, 2, aa, 1e-6f, u, v, 3), 1);
    EXPECT_NEAR(aa[0], 0.6f, 1e-5);
    EXPECT_NEAR(aa[1], -0.7f, 1e-5);
    EXPECT_NEAR(aa[2], -0.2f, 1e-5);
    EXPECT_NEAR(aa[3], 0.4f, 1e-5);

    // Rank 1 (3 x 2, rows multiples of (1, 2)): A aa A = A, the zero
    // singular value left out.
    const float afA[6] = {1, 2, 2, 4, 3, 6};
    float b[6], bb[6], ub[9], vb[4];
    std::copy(afA, afA + 6, b);
    ASSERT_EQ(GeometryArith::ginv(b, 3, 2, bb, 1e-6f, ub, vb, 4), 1);
    EXPECT_EQ(b[3], 0.0f); // the second singular value
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
        {
            float f = 0;
            for (int k = 0; k < 2; ++k)
                for (int l = 0; l < 3; ++l)
                    f += afA[i * 2 + k] * bb[k * 3 + l] * afA[l * 2 + j];
            EXPECT_NEAR(f, afA[i * 2 + j], 1e-4);
        }
}

TEST(GeometryArithSolve, SVDMatchesTheNormalEquations)
{
    const int m = 30, n = 4;
    const std::vector<float> vA = randomMatrix(m, n, 7);
    const std::vector<float> vB = randomMatrix(m, 1, 8);
    // A^T A x = A^T b in double, by Gauss-Jordan elimination.
    double M[n][n + 1] = {};
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < n; ++j)
            for (int r = 0; r < m; ++r)
                M[i][j] += static_cast<double>(vA[r * n + i]) * vA[r * n + j];
        for (int r = 0; r < m; ++r)
            M[i][n] += static_cast<double>(vA[r * n + i]) * vB[r];
    }
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r)
            if (r != c)
            {
                const double f = M[r][c] / M[c][c];
                for (int k = c; k <= n; ++k)
                    M[r][k] -= f * M[c][k];
            }
    std::vector<float> a = vA, x(n);
    ASSERT_EQ(GeometryArith::SVD(a.data(), m, n, vB.data(), x.data(), 1e-6f), 1);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(x[i], M[i][n] / M[i][i], 1e-4) << i;
}

// SVD keeps only the columns of u that the decomposition uses; its results
// are those of gmiv with a full m x m u, bit for bit.
TEST(GeometryArithSolve, SVDEqualsGmivBitForBit)
{
    const int aaShapes[][2] = {{50, 5}, {5, 50}, {6, 6}, {9, 2}, {1, 4}};
    unsigned int nSeed = 20;
    for (const auto& shape : aaShapes)
    {
        const int m = shape[0], n = shape[1];
        const std::vector<float> vA = randomMatrix(m, n, nSeed++);
        const std::vector<float> vB = randomMatrix(m, 1, nSeed++);
        std::vector<float> a1 = vA, a2 = vA, x1(n, -1), x2(n, -2), aa(m * n), u(m * m), v(n * n);
        ASSERT_EQ(GeometryArith::gmiv(a1.data(), m, n, vB.data(), x1.data(), aa.data(), 1e-6f, u.data(), v.data(),
                                      std::max(m, n) + 1),
                  1);
        ASSERT_EQ(GeometryArith::SVD(a2.data(), m, n, vB.data(), x2.data(), 1e-6f), 1);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(x1[i], x2[i]) << m << "x" << n << " " << i;
        EXPECT_EQ(a1, a2);
    }
}

TEST(GeometryArithSolve, TooSmallWorkSizeIsWidened)
{
    const std::vector<float> vA = randomMatrix(12, 3, 99);
    std::vector<float> a1 = vA, a2 = vA, u1(144), u2(144), v1(9), v2(9);
    ASSERT_EQ(GeometryArith::muav(a1.data(), 12, 3, u1.data(), v1.data(), 1e-6f, 13), 1);
    ASSERT_EQ(GeometryArith::muav(a2.data(), 12, 3, u2.data(), v2.data(), 1e-6f, 0), 1);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(v1, v2);
}

TEST(GeometryArithSolve, NoConvergenceLeavesTheResultsUnwritten)
{
    // With tolerance 0 an element counts as zero only when it is exactly 0;
    // on values of about 1e6 the sweeps run out before that.
    std::vector<float> vA = randomMatrix(6, 3, 0);
    for (float& f : vA)
        f *= 1e6f;
    const std::vector<float> vB = randomMatrix(6, 1, 6);
    std::vector<float> a = vA, u(36), v(9), aa(18, 42.0f), x(3, 42.0f);
    EXPECT_EQ(GeometryArith::muav(a.data(), 6, 3, u.data(), v.data(), 0.0f, 7), -1);
    a = vA;
    EXPECT_EQ(GeometryArith::ginv(a.data(), 6, 3, aa.data(), 0.0f, u.data(), v.data(), 7), -1);
    EXPECT_EQ(aa, std::vector<float>(18, 42.0f));
    a = vA;
    EXPECT_EQ(GeometryArith::gmiv(a.data(), 6, 3, vB.data(), x.data(), aa.data(), 0.0f, u.data(), v.data(), 7), -1);
    EXPECT_EQ(x, std::vector<float>(3, 42.0f));
    a = vA;
    EXPECT_EQ(GeometryArith::SVD(a.data(), 6, 3, vB.data(), x.data(), 0.0f), -1);
    EXPECT_EQ(x, std::vector<float>(3, 42.0f));

    EXPECT_EQ(GeometryArith::SVD(a.data(), 0, 3, vB.data(), x.data(), 1e-6f), 0);
}

// ---------------------------------------------------------------- ellipse

TEST(GeometryArithEllipse, FitsEllipses)
{
    struct Case
    {
        double cx, cy, ax, ay, dTurnDegrees;
        int n;
        float out[5];
        float fTol;
    } const acCases[] = {
        // About (50, 40), semi-axes 20 along x and 10 along y: shorter full
        // axis 20, longer 40, angle 90.
        {50, 40, 20, 10, 0, 8, {50, 40, 20, 40, 90}, 1e-3f},
        {50, 40, 20, 10, 0, 36, {50, 40, 20, 40, 90}, 1e-3f},
        {50, 40, 20, 10, 0, 100, {50, 40, 20, 40, 90}, 1e-3f},
        {50, 40, 20, 10, 0, 1000, {50, 40, 20, 40, 90}, 1e-3f},
        // Long axis turned 30 degrees from x: the angle is the turn plus 90.
        {-20, 300, 35, 12, 30, 200, {-20, 300, 24, 70, 120}, 1e-2f},
    };
    for (const Case& c : acCases)
    {
        const std::vector<float> v = ellipsePoints(c.cx, c.cy, c.ax, c.ay, c.dTurnDegrees * M_PI / 180.0, c.n);
        float out[5];
        ASSERT_TRUE(GeometryArith::fitEllipse(v.data(), c.n, out)) << c.n;
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(out[i], c.out[i], c.fTol) << c.n << " " << i;
    }
}

// An ellipse long along y with an exactly zero cross term gives 2t = +-pi,
// whose double sine is 1.2e-16 and not 0: it must still take the
// axis-parallel branch, or both axes come out as 25.3.
TEST(GeometryArithEllipse, LongAlongYKeepsBothAxes)
{
    for (int n : {12, 36, 8, 1000})
    {
        const std::vector<float> v = ellipsePoints(50, 40, 10, 20, 0, n);
        float out[5];
        ASSERT_TRUE(GeometryArith::fitEllipse(v.data(), n, out)) << n;
        EXPECT_NEAR(out[2], 20.0f, 1e-3) << n;
        EXPECT_NEAR(out[3], 40.0f, 1e-3) << n;
        // Long axis along y: 0 or 180.
        const float fTurn = std::fmod(out[4] + 360.0f, 180.0f);
        EXPECT_NEAR(fTurn < 90.0f ? fTurn : fTurn - 180.0f, 0.0f, 1e-3) << n;
    }
}

TEST(GeometryArithEllipse, NoPointsOrANonFiniteFitLeaveOutUnwritten)
{
    float out[5] = {7, 7, 7, 7, 7};
    const float pts[6] = {1, 2, 3, 4, 5, 7};
    EXPECT_FALSE(GeometryArith::fitEllipse(pts, 0, out));
    EXPECT_FALSE(GeometryArith::fitEllipse(pts, -3, out));
    std::vector<float> v = ellipsePoints(50, 40, 20, 10, 0, 36);
    v[7] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(GeometryArith::fitEllipse(v.data(), 36, out));
    v[7] = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(GeometryArith::fitEllipse(v.data(), 36, out));
    for (float f : out)
        EXPECT_EQ(f, 7.0f);
}

} // namespace
