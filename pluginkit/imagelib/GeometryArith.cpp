/*
 * Gives 2D and 3D geometry on float arrays of two or three coordinates a point, with angles in
 * degrees: vector rotation and angles, point-on-line tests and distances, crossings of lines,
 * half-lines and segments, planes and their crossings, triangle and polygon tests, areas, and
 * least-squares plane and line fits. One shared precision, an atomic that setPrecision raises to
 * at least FLT_EPS, drives many of the zero and closeness tests and is read afresh by each call,
 * while getLine2DIntersection keeps a fixed FLT_EPS threshold. Every crossing operation runs
 * getLine2DIntersection and then checks the result against segment boxes or a half-line's
 * direction. Point-to-line tests and distances first find the foot of a perpendicular through that
 * same crossing, and 3D point tests repeat the 2D test on three coordinate projections. Polygon
 * overlap derives each polygon's plane, cuts both polygons' edges with the difference of the two
 * plane equations and compares the boxes of the cuts.
 */
#include "GeometryArith.h"

#include <algorithm>
#include <cmath>

namespace Nivo
{

namespace
{

// Single-precision machine epsilon: the lowest precision setPrecision accepts, and the fixed
// determinant threshold of getLine2DIntersection, which ignores the adjustable precision.
const float FLT_EPS = 1.1920929e-7f;
// Largest finite float: returned as the distance when no foot of a perpendicular exists, and used
// as the starting bounds of an empty cut box.
const float FLT_BIG = 3.4028235e38f;
// Degrees to radians for the rotation and the areas, and radians to degrees
// for the angles between vectors and the direction of a vector.
const double PI_ROTATE = 3.14159;
const double PI_ANGLE = 3.1415926;
// Vector3DToAngle multiplies by this factor, while Angle3D divides by PI_ANGLE, so the two degree
// scales differ slightly.
const double DEG_PER_RAD_DIRECTION = 57.295827908797776; // 180 / 3.14159

// Each call reads the shared precision again, so a setPrecision from another thread takes effect
// on the next call.
inline float eps()
{
    return GeometryArith::getPrecision();
}

// The comparison is strict, so a value whose magnitude equals fEps counts as non-zero.
inline bool isZero(float f, float fEps)
{
    return std::fabs(f) < fEps;
}

inline float length2(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

inline float length3(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
}

// Foot of the perpendicular from q on the line p1p2: the direction of the
// line in double, turned by 90 degrees, laid through q, crossed with the line.
bool footOfPerpendicular(const float* p1, const float* p2, const float* q, float* pfFoot)
{
    // The direction is widened to double because rotateVector2D works in double. When p1 equals p2
    // it is zero, the crossing below finds parallel lines, and the caller gets false.
    double dx = static_cast<double>(p2[0]) - p1[0];
    double dy = static_cast<double>(p2[1]) - p1[1];
    // rotateVector2D skips angles that are not above the current precision. A precision of 90 or
    // more therefore leaves the direction unturned, the two lines parallel and the result false.
    GeometryArith::rotateVector2D(dx, dy, 90.0);
    // This is the second point of the perpendicular through q. Example: p1 (0, 0), p2 (2, 0), q
    // (1, 3) turn (2, 0) into about (0, 2), giving (1, 5); crossing y = 0 with x = 1 yields the
    // foot (1, 0).
    const float afQ2[2] = {static_cast<float>(q[0] + dx), static_cast<float>(q[1] + dy)};
    return GeometryArith::getLine2DIntersection(p1, p2, q, afQ2, pfFoot);
}

inline float distance2D(const float* a, const float* b)
{
    return length2(a[0] - b[0], a[1] - b[1]);
}

// For a point q of the line p1p2: within fTol of p1 in x and y, or ahead of
// p1 in the direction of p2.
inline bool notBehindOnLine(const float* p1, const float* p2, const float* q, float fTol)
{
    // A q within fTol of p1 on both axes is accepted even when rounding puts it slightly behind
    // p1.
    if (std::fabs(q[0] - p1[0]) < fTol && std::fabs(q[1] - p1[1]) < fTol)
        return true;
    // This is the dot product of p1p2 with p1q, and a positive value means ahead. Example: p1 (0,
    // 0), p2 (1, 0), q (-0.5, 0), fTol 0.1 gives -0.5, so the result is false.
    return (p2[0] - p1[0]) * (q[0] - p1[0]) + (p2[1] - p1[1]) * (q[1] - p1[1]) > 0;
}

// Within [min(a, b) - fWiden, max(a, b) + fWiden].
inline bool inRange(float v, float a, float b, float fWiden)
{
    // a and b may come in either order.
    return v >= std::min(a, b) - fWiden && v <= std::max(a, b) + fWiden;
}

inline bool onSegmentRanges(const float* pt, const float* q1, const float* q2, float fEps)
{
    // The crossing is tested against the segment's bounding box widened by fEps. For a point
    // already on the line through q1q2, that is the same as lying on the segment.
    return inRange(pt[0], q1[0], q2[0], fEps) && inRange(pt[1], q1[1], q2[1], fEps);
}

// Not behind p1 on the half-line from p1 through p2, per axis.
inline bool notBehind(const float* pt, const float* p1, const float* p2, float fEps)
{
    // When p1 and p2 share a coordinate the else branch applies; a crossing lying on such a
    // half-line has that same coordinate, so it still passes within fEps.
    const bool bX = p1[0] < p2[0] ? pt[0] >= p1[0] - fEps : pt[0] <= p1[0] + fEps;
    const bool bY = p1[1] < p2[1] ? pt[1] >= p1[1] - fEps : pt[1] <= p1[1] + fEps;
    return bX && bY;
}

// Where the crossing of the lines p1p2 and q1q2 must lie for the crossing
// operations to report it.
enum CrossingLimit
{
    // These are bit flags combined with | by the public crossing operations; a value of 0 would
    // accept any crossing of the lines.
    ON_P_SEGMENT = 1,
    ON_Q_SEGMENT = 2,
    ON_P_HALF_LINE = 4,
};

// The lines' crossing, written to out whenever they cross; true when it also
// meets the limits.
bool limitedCrossing(const float* p1, const float* p2, const float* q1, const float* q2, float* out, int nLimits)
{
    // Parallel or coincident lines, and a zero-length p or q, give false with out untouched.
    if (!GeometryArith::getLine2DIntersection(p1, p2, q1, q2, out))
        return false;
    // The limits use the adjustable precision, whereas the crossing itself was accepted against
    // the fixed FLT_EPS.
    const float fEps = eps();
    if ((nLimits & ON_P_SEGMENT) && !onSegmentRanges(out, p1, p2, fEps))
        return false;
    if ((nLimits & ON_Q_SEGMENT) && !onSegmentRanges(out, q1, q2, fEps))
        return false;
    return !(nLimits & ON_P_HALF_LINE) || notBehind(out, p1, p2, fEps);
}

// A point's projection: the two coordinates chosen by i0 and i1.
struct Projection
{
    int i0;
    int i1;
};

// These are the xy, xz and zy projections. A 3D test passes only if its 2D counterpart passes on
// all three.
const Projection PROJECTIONS_3D[3] = {{0, 1}, {0, 2}, {2, 1}};

// Test is any callable taking the projected p1, p2 and q; the loop stops at the first projection
// that fails.
template <typename Test>
bool onAllProjections(const float* p1, const float* p2, const float* q, Test fnTest)
{
    for (const Projection& c : PROJECTIONS_3D)
    {
        // The coordinates are copied into two-element arrays so that the 2D functions, which read
        // only indices 0 and 1, see the chosen pair.
        const float a[2] = {p1[c.i0], p1[c.i1]};
        const float b[2] = {p2[c.i0], p2[c.i1]};
        const float r[2] = {q[c.i0], q[c.i1]};
        if (!fnTest(a, b, r))
            return false;
    }
    return true;
}

// The plane of a polygon from its points 0, 1 and k, the first k that gives
// a coefficient a, b or c that is not zero.
bool polygonPlane(int nCount, const float* pfPoly, float* pfPlane, float fEps)
{
    // Starting at k = 2 makes point k a third point. Fewer than three points, or all points on the
    // line through points 0 and 1, give false. The coefficients are an unnormalised cross product,
    // so they grow with the polygon's size.
    for (int k = 2; k < nCount; ++k)
    {
        GeometryArith::getEquationOfPlane(pfPoly, pfPoly + 3, pfPoly + 3 * k, pfPlane);
        if (!isZero(pfPlane[0], fEps) || !isZero(pfPlane[1], fEps) || !isZero(pfPlane[2], fEps))
            return true;
    }
    return false;
}

// Where the edge a -> b crosses the plane D (D . (x, y, z, 1) = 0), solved
// along the first coordinate whose difference and denominator are not zero.
bool cutEdge(const float* a, const float* b, const float* D, float fEps, float* pfCut)
{
    // Example: a (0, 0, 0), b (2, 0, 0) and D = (1, 0, 0, -1), the plane x = 1, give i = 0, slopes
    // (1, 0, 0), a denominator of 1, a numerator of 1, t = 1 and the cut (1, 0, 0).
    const float afDiff[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    for (int i = 0; i < 3; ++i)
    {
        // A coordinate that barely changes along the edge cannot parametrise it, so the next
        // coordinate is tried.
        if (isZero(afDiff[i], fEps))
            continue;
        // Slopes of the other coordinates against coordinate i.
        float afSlope[3];
        for (int j = 0; j < 3; ++j)
            afSlope[j] = j == i ? 1.0f : afDiff[j] / afDiff[i];
        float fDen = 0.0f;
        for (int j = 0; j < 3; ++j)
            fDen += D[j] * afSlope[j];
        // The denominator is D . diff divided by diff[i], and it is zero when the edge runs
        // parallel to the plane.
        if (isZero(fDen, fEps))
            continue;
        // fNum and fDen solve D . point + D[3] = 0 for coordinate i, with each other coordinate
        // written as a[j] + (t - a[i]) * slope[j].
        float fNum = -D[3];
        for (int j = 0; j < 3; ++j)
            if (j != i)
                fNum += D[j] * (afSlope[j] * a[i] - a[j]);
        // t is the value of coordinate i at the cut, not a fraction along the edge. The cut may
        // lie beyond the edge's ends, which cutOnEdge checks.
        const float t = fNum / fDen;
        for (int j = 0; j < 3; ++j)
            pfCut[j] = j == i ? t : a[j] + (t - a[i]) * afSlope[j];
        return true;
    }
    // This is reached when the edge is shorter than eps in every coordinate, or when every usable
    // coordinate gives a zero denominator.
    return false;
}

// The cut lies on the edge: between the end points in the first coordinate
// in which they differ by more than eps.
bool cutOnEdge(const float* a, const float* b, const float* pfCut, float fEps)
{
    // Only one coordinate is checked, with no widening. Since the cut lies on the line through a
    // and b, lying between them in a coordinate that varies places it on the edge. Edges shorter
    // than eps on every axis count as missed.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a[i] - b[i]) > fEps)
            return inRange(pfCut[i], a[i], b[i], 0.0f);
    return false;
}

// Box (minimum and maximum per axis) of the cuts of a polygon's edges with D.
void cutBox(int nCount, const float* pfPoly, const float* D, float fEps, float* pfMin, float* pfMax)
{
    for (int j = 0; j < 3; ++j)
    {
        // The bounds start inverted. If no edge is cut, min stays at FLT_BIG and max at -FLT_BIG,
        // and the overlap test in isPolyIntersectant then fails on every axis.
        pfMin[j] = FLT_BIG;
        pfMax[j] = -FLT_BIG;
    }
    for (int i = 0; i < nCount; ++i)
    {
        // Edge i runs from the previous point, so point n - 1 closes the ring back to point 0.
        const float* a = pfPoly + 3 * (i == 0 ? nCount - 1 : i - 1);
        const float* b = pfPoly + 3 * i;
        float afCut[3];
        if (!cutEdge(a, b, D, fEps, afCut) || !cutOnEdge(a, b, afCut, fEps))
            continue;
        for (int j = 0; j < 3; ++j)
        {
            pfMin[j] = std::min(pfMin[j], afCut[j]);
            pfMax[j] = std::max(pfMax[j], afCut[j]);
        }
    }
}

// v in (fMin - fEps, fMax + fEps), the bounds in double: in float, eps
// vanishes beside a value of 1 or more and a box of no width (the common line
// parallel to an axis plane) would overlap nothing, not even itself.
inline bool withinWidened(float v, float fMin, float fMax, float fEps)
{
    return v > static_cast<double>(fMin) - fEps && v < static_cast<double>(fMax) + fEps;
}

// Sign test of the three edge cross products of a triangle around P on one projection.
struct TriangleSides
{
    // c[i] is the cross product of edge i, from point i to point i + 1, with the vector from point
    // i to P.
    float c[3];
};

TriangleSides triangleSides(const float* t1, const float* t2, const float* t3, const float* P, int i0, int i1)
{
    const float* apT[3] = {t1, t2, t3};
    TriangleSides r;
    for (int i = 0; i < 3; ++i)
    {
        const float* a = apT[i];
        const float* b = apT[(i + 1) % 3];
        r.c[i] = GeometryArith::CrossProduct2D(b[i0] - a[i0], b[i1] - a[i1], P[i0] - a[i0], P[i1] - a[i1]);
    }
    return r;
}

inline bool sameSign(const TriangleSides& s)
{
    // The signs are strict, so a P on an edge line (some c equal to zero) counts as outside.
    return (s.c[0] > 0 && s.c[1] > 0 && s.c[2] > 0) || (s.c[0] < 0 && s.c[1] < 0 && s.c[2] < 0);
}

inline bool allNonZero(const TriangleSides& s, float fEps)
{
    // This test picks a projection in which neither the triangle nor P's position is degenerate.
    return std::fabs(s.c[0]) > fEps && std::fabs(s.c[1]) > fEps && std::fabs(s.c[2]) > fEps;
}

} // namespace

// The value is shared by all callers and threads. Relaxed atomic access keeps concurrent reads and
// writes free of data races but orders no other memory.
std::atomic<float> GeometryArith::s_fEpsilon(FLT_EPS);

void GeometryArith::setPrecision(float fEps)
{
    // Values below FLT_EPS, including zero and negative ones, are raised to FLT_EPS; there is no
    // upper limit.
    s_fEpsilon.store(fEps < FLT_EPS ? FLT_EPS : fEps, std::memory_order_relaxed);
}

float GeometryArith::getPrecision()
{
    return s_fEpsilon.load(std::memory_order_relaxed);
}

// ---- vectors and angles

void GeometryArith::rotateVector2D(double& x, double& y, double dAngle)
{
    // The negated > also returns on a NaN angle. Angles within the precision of zero leave the
    // vector untouched.
    if (!(std::fabs(dAngle) > eps()))
        return;
    // A positive angle turns counter-clockwise in a y-up frame: (1, 0) turned by 90 becomes about
    // (0, 1).
    const double dRad = dAngle / 180.0 * PI_ROTATE;
    const double c = std::cos(dRad);
    const double s = std::sin(dRad);
    // The new x is held aside because the update of y still needs the old x.
    const double dX = x * c - y * s;
    y = x * s + y * c;
    x = dX;
}

void GeometryArith::Vector3DToAngle(float x, float y, float z, float& fAzimuth, float& fElevation)
{
    const float fEps = eps();
    const float r = length3(x, y, z);
    // A vector shorter than the precision has no direction, so both angles are 0.
    if (r < fEps)
    {
        fAzimuth = 0.0f;
        fElevation = 0.0f;
        return;
    }
    // Elevation is measured from the xz plane toward +y, in about -90..90 degrees: (0, 1, 0) gives
    // about 90.
    fElevation = static_cast<float>(std::asin(static_cast<double>(y / r)) * DEG_PER_RAD_DIRECTION);
    double dAzimuth;
    // On the y axis the azimuth is 0; on the z axis, +z gives 270 and -z gives 90.
    if (isZero(x, fEps))
    {
        if (isZero(z, fEps))
            dAzimuth = 0.0;
        else
            dAzimuth = z >= 0 ? 270.0 : 90.0;
    }
    else
    {
        // Azimuth turns from +x toward -z. (1, 0, -1) gives 45. A negative x adds a half turn, so
        // (-1, 0, 1) gives about 225, and (1, 0, 1) gives -45, folded to 315.
        double t = -std::atan(static_cast<double>(z / x));
        if (x < 0)
            t += PI_ROTATE;
        dAzimuth = t * DEG_PER_RAD_DIRECTION;
    }
    // t lies within about -90..270 degrees, so 360 is added at most once.
    if (dAzimuth < 0.0)
        dAzimuth += 360.0;
    else if (dAzimuth >= 360.0)
        dAzimuth -= 360.0;
    fAzimuth = static_cast<float>(dAzimuth);
}

double GeometryArith::Angle3D(double x1, double y1, double z1, double x2, double y2, double z2)
{
    // If either vector is shorter than the precision, the result is 0 rather than a division by
    // zero.
    const double dEps = eps();
    const double dLen1 = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1);
    const double dLen2 = std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
    if (dLen1 < dEps || dLen2 < dEps)
        return 0.0;
    double dCos = (x1 * x2 + y1 * y2 + z1 * z2) / (dLen1 * dLen2);
    // The cosine is clamped because rounding can push it for parallel vectors just past ±1, where
    // acos returns NaN.
    dCos = std::max(-1.0, std::min(1.0, dCos));
    // The result lies in 0..180 degrees and has no sign, so the order of the vectors does not
    // matter.
    return std::acos(dCos) * 180.0 / PI_ANGLE;
}

double GeometryArith::Angle2D(double x1, double y1, double x2, double y2)
{
    // With z set to zero this is the unsigned plane angle; isInPoly2D adds the sign itself.
    return Angle3D(x1, y1, 0.0, x2, y2, 0.0);
}

float GeometryArith::CrossProduct2D(float x1, float y1, float x2, float y2)
{
    // The result is positive when (x2, y2) lies counter-clockwise of (x1, y1) in a y-up frame: (1,
    // 0) and (0, 1) give 1.
    return x1 * y2 - x2 * y1;
}

void GeometryArith::CrossProduct3D(float x1, float y1, float z1, float x2, float y2, float z2, float& cx, float& cy,
                                   float& cz)
{
    // The product is right-handed: (1, 0, 0) × (0, 1, 0) = (0, 0, 1).
    cx = y1 * z2 - z1 * y2;
    cy = z1 * x2 - x1 * z2;
    cz = x1 * y2 - y1 * x2;
}

void GeometryArith::nomalize3D(float& x, float& y, float& z)
{
    const float fLen = length3(x, y, z);
    // A vector no longer than the precision stays unchanged instead of being divided by a
    // near-zero length.
    if (fLen > eps())
    {
        x /= fLen;
        y /= fLen;
        z /= fLen;
    }
}

void GeometryArith::nomalize2D(float& x, float& y)
{
    float z = 0.0f;
    nomalize3D(x, y, z);
}

double GeometryArith::getDet3(double a11, double a12, double a13, double a21, double a22, double a23, double a31,
                              double a32, double a33)
{
    // This is the rule of Sarrus on a matrix given row by row: a12 is row 1, column 2.
    return a11 * a22 * a33 + a12 * a23 * a31 + a13 * a21 * a32 - a11 * a23 * a32 - a12 * a21 * a33 -
           a13 * a22 * a31;
}

// ---- plane lines

bool GeometryArith::getLine2DIntersection(const float* p1, const float* p2, const float* q1, const float* q2,
                                          float* out)
{
    // The determinant of the two directions is compared with the fixed FLT_EPS, not the adjustable
    // precision.
    const float fDet = (p1[1] - p2[1]) * (q2[0] - q1[0]) - (q1[1] - q2[1]) * (p2[0] - p1[0]);
    if (std::fabs(fDet) < FLT_EPS)
        return false;
    // m and o are q1 × q2 and p1 × p2, the constant terms of the two line equations, and out
    // follows from Cramer's rule. Example: p (0, 0)-(2, 2) and q (0, 2)-(2, 0) give a determinant
    // of -8, m -4, o 0, and out (1, 1).
    const float m = q2[1] * q1[0] - q1[1] * q2[0];
    const float o = p2[1] * p1[0] - p1[1] * p2[0];
    out[0] = ((p2[0] - p1[0]) * m - (q2[0] - q1[0]) * o) / fDet;
    out[1] = (o * (q1[1] - q2[1]) - m * (p1[1] - p2[1])) / fDet;
    return true;
}

bool GeometryArith::isLineSegment2DIntersected(const float* p1, const float* p2, const float* q1, const float* q2)
{
    // Disjoint bounding boxes are rejected at once; boxes that only touch go on to the sign tests.
    if (std::max(p1[0], p2[0]) < std::min(q1[0], q2[0]) || std::max(q1[0], q2[0]) < std::min(p1[0], p2[0]) ||
        std::max(p1[1], p2[1]) < std::min(q1[1], q2[1]) || std::max(q1[1], q2[1]) < std::min(p1[1], p2[1]))
        return false;
    const float pdx = p2[0] - p1[0];
    const float pdy = p2[1] - p1[1];
    const float qdx = q2[0] - q1[0];
    const float qdy = q2[1] - q1[1];
    // q1 and q2 on either side of the line p1p2, and p1 and p2 of the line q1q2.
    const float fP = CrossProduct2D(q1[0] - p1[0], q1[1] - p1[1], pdx, pdy) *
                     CrossProduct2D(pdx, pdy, q2[0] - p1[0], q2[1] - p1[1]);
    const float fQ = CrossProduct2D(p1[0] - q1[0], p1[1] - q1[1], qdx, qdy) *
                     CrossProduct2D(qdx, qdy, p2[0] - q1[0], p2[1] - q1[1]);
    // The test is not strict. An end point on the other line makes a product 0 and counts as a
    // crossing, so touching segments, and collinear segments whose boxes overlap, report true.
    return fP >= 0 && fQ >= 0;
}

bool GeometryArith::IsAtLine2D(const float* p1, const float* p2, const float* q, float fTol)
{
    float afFoot[2];
    // A zero-length p1p2 has no foot, so every q is reported off the line.
    if (!footOfPerpendicular(p1, p2, q, afFoot))
        return false;
    const float dx = q[0] - afFoot[0];
    const float dy = q[1] - afFoot[1];
    // Squared distances avoid a square root. The comparison is strict, so a q at exactly fTol is
    // off the line.
    return dx * dx + dy * dy < fTol * fTol;
}

bool GeometryArith::IsAtHalfLine2D(const float* p1, const float* p2, const float* q, float fTol)
{
    return IsAtLine2D(p1, p2, q, fTol) && notBehindOnLine(p1, p2, q, fTol);
}

bool GeometryArith::IsAtLineSegment2D(const float* p1, const float* p2, const float* q, float fTol)
{
    // The point must be neither behind p1 toward p2 nor behind p2 toward p1, which places it
    // between them with fTol of slack at each end.
    return IsAtHalfLine2D(p1, p2, q, fTol) && IsAtHalfLine2D(p2, p1, q, fTol);
}

bool GeometryArith::IsAtLine3D(const float* p1, const float* p2, const float* q, float fTol)
{
    // fTol applies to the distance in each projection separately, not to the distance in space.
    return onAllProjections(p1, p2, q,
                            [fTol](const float* a, const float* b, const float* r) { return IsAtLine2D(a, b, r, fTol); });
}

bool GeometryArith::IsAtHalfLine3D(const float* p1, const float* p2, const float* q, float fTol)
{
    return onAllProjections(p1, p2, q, [fTol](const float* a, const float* b, const float* r) {
        return IsAtHalfLine2D(a, b, r, fTol);
    });
}

bool GeometryArith::IsAtLineSegment3D(const float* p1, const float* p2, const float* q, float fTol)
{
    return onAllProjections(p1, p2, q, [fTol](const float* a, const float* b, const float* r) {
        return IsAtLineSegment2D(a, b, r, fTol);
    });
}

float GeometryArith::getDistancePoint2Line2D(const float* p1, const float* p2, const float* q)
{
    float afFoot[2];
    if (!footOfPerpendicular(p1, p2, q, afFoot))
        return FLT_BIG;
    return distance2D(q, afFoot);
}

float GeometryArith::getDistancePoint2HalfLine2D(const float* p1, const float* p2, const float* q)
{
    float afFoot[2];
    if (!footOfPerpendicular(p1, p2, q, afFoot))
        return FLT_BIG;
    // The foot lies on the line by construction; testing that again with a
    // tolerance of 1e-6 would fail on the rounding of any foot away from the
    // origin, so only its place along the line is tested.
    if (notBehindOnLine(p1, p2, afFoot, 1e-6f))
        return distance2D(q, afFoot);
    // The foot lies behind p1. Since p2 lies farther along from the foot, the minimum picks the
    // distance to p1.
    return std::min(distance2D(q, p1), distance2D(q, p2));
}

float GeometryArith::getDistancePoint2LineSegment2D(const float* p1, const float* p2, const float* q)
{
    float afFoot[2];
    if (!footOfPerpendicular(p1, p2, q, afFoot))
        return FLT_BIG;
    // The foot must lie between the end points, checked from both ends; otherwise the nearer end
    // point gives the distance. Example: p (0, 0)-(2, 0) and q (3, 1) give the foot (3, 0), which
    // lies past p2, so the result is the distance to p2, about 1.414.
    if (notBehindOnLine(p1, p2, afFoot, 1e-6f) && notBehindOnLine(p2, p1, afFoot, 1e-6f))
        return distance2D(q, afFoot);
    return std::min(distance2D(q, p1), distance2D(q, p2));
}

bool GeometryArith::getLineSegment2DIntersection(const float* p1, const float* p2, const float* q1, const float* q2,
                                                 float* out)
{
    return limitedCrossing(p1, p2, q1, q2, out, ON_P_SEGMENT | ON_Q_SEGMENT);
}

bool GeometryArith::getLineAndLineSegment2DIntersection(const float* p1, const float* p2, const float* q1,
                                                        const float* q2, float* out)
{
    // p1p2 is an endless line here; only q1q2 limits the crossing.
    return limitedCrossing(p1, p2, q1, q2, out, ON_Q_SEGMENT);
}

bool GeometryArith::getHalfLineAndLineSegment2DIntersection(const float* p1, const float* p2, const float* q1,
                                                            const float* q2, float* out)
{
    // p1p2 is the half-line from p1 through p2.
    return limitedCrossing(p1, p2, q1, q2, out, ON_Q_SEGMENT | ON_P_HALF_LINE);
}

bool GeometryArith::getHalfLineAndLine2DIntersection(const float* p1, const float* p2, const float* q1,
                                                     const float* q2, float* out)
{
    // q1q2 is an endless line here.
    return limitedCrossing(p1, p2, q1, q2, out, ON_P_HALF_LINE);
}

// ---- space, planes, polygons and areas

float GeometryArith::getNormal(const float* p1, const float* p2, const float* p3, float* out)
{
    float nx, ny, nz;
    // This is the cross product of p1 - p2 and p2 - p3. Example: (0, 0, 0), (1, 0, 0), (0, 1, 0)
    // give (0, 0, 1).
    CrossProduct3D(p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2], p2[0] - p3[0], p2[1] - p3[1], p2[2] - p3[2], nx, ny,
                   nz);
    const float fLen = length3(nx, ny, nz);
    if (fLen > eps())
    {
        out[0] = nx / fLen;
        out[1] = ny / fLen;
        out[2] = nz / fLen;
    }
    else
    {
        out[0] = 0.0f;
        out[1] = 0.0f;
        out[2] = 0.0f;
    }
    // The returned length is twice the triangle's area. A triangle whose length is at or below the
    // precision gets a zero normal.
    return fLen;
}

void GeometryArith::getEquationOfPlane(const float* p1, const float* p2, const float* p3, float* out)
{
    // a, b, c form the unnormalised normal (p2 - p1) × (p3 - p1), and d makes p1 satisfy a x + b y
    // + c z + d = 0. Example: (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1, 0); collinear points
    // give all zeros.
    CrossProduct3D(p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2], p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2], out[0],
                   out[1], out[2]);
    out[3] = -(out[0] * p1[0] + out[1] * p1[1] + out[2] * p1[2]);
}

bool GeometryArith::getIntersectOf2Plane(const float* plane1, const float* plane2, float* pointA, float* pointB)
{
    const float fEps = eps();
    for (int i = 0; i < 3; ++i)
    {
        // The outputs are zeroed first, so every false return leaves both points at the origin.
        pointA[i] = 0.0f;
        pointB[i] = 0.0f;
    }
    if ((isZero(plane1[0], fEps) && isZero(plane1[1], fEps) && isZero(plane1[2], fEps)) ||
        (isZero(plane2[0], fEps) && isZero(plane2[1], fEps) && isZero(plane2[2], fEps)))
        return false;

    // Parallel planes: equal coefficient ratios.
    float afRatio[3];
    bool abBothZero[3];
    float fFirst = 0.0f;
    bool bFirstFound = false;
    for (int i = 0; i < 3; ++i)
    {
        // Each ratio is plane1 over plane2 for one coefficient, or 0 where plane2's coefficient is
        // zero.
        afRatio[i] = isZero(plane2[i], fEps) ? 0.0f : plane1[i] / plane2[i];
        abBothZero[i] = isZero(plane1[i], fEps) && isZero(plane2[i], fEps);
        if (!bFirstFound && !isZero(afRatio[i], fEps))
        {
            fFirst = afRatio[i];
            bFirstFound = true;
        }
    }
    // Coefficients that are zero in both planes take the first non-zero ratio, so they do not
    // spoil the equality test. A coefficient that is zero in only one plane keeps a ratio of 0 and
    // so marks the planes as not parallel.
    for (int i = 0; i < 3; ++i)
        if (abBothZero[i])
            afRatio[i] = fFirst;
    // d is not compared, so coincident planes also return false. Example: (1, 2, 3, 4) and (2, 4,
    // 6, 1) have a ratio of 0.5 throughout.
    if (!isZero(afRatio[0], fEps) && std::fabs(afRatio[1] - afRatio[0]) < fEps &&
        std::fabs(afRatio[2] - afRatio[0]) < fEps)
        return false;

    // One coordinate f is fixed to 0 (pointA) and to 1 (pointB); the two
    // plane equations give coordinate s by elimination of coordinate l, and
    // then l from the first plane whose coefficient for it is not zero. x is
    // fixed when E = b2 c1 - b1 c2 allows, else y by F = a2 c1 - a1 c2, else
    // z by G = a2 b1 - a1 b2.
    struct Choice
    {
        int f, s, l;
    };
    const Choice acChoices[3] = {{0, 2, 1}, {1, 2, 0}, {2, 1, 0}};
    for (const Choice& c : acChoices)
    {
        // Example: z = 0 as (0, 0, 1, 0) and y = 0 as (0, 1, 0, 0). The first choice gives a
        // determinant of 1, pointA (0, 0, 0) and pointB (1, 0, 0), both on the x axis.
        const float fDet = plane2[c.l] * plane1[c.s] - plane1[c.l] * plane2[c.s];
        if (isZero(fDet, fEps) || (isZero(plane1[c.l], fEps) && isZero(plane2[c.l], fEps)))
            continue;
        float* apOut[2] = {pointA, pointB};
        for (int k = 0; k < 2; ++k)
        {
            const float e1 = plane1[3] + plane1[c.f] * k;
            const float e2 = plane2[3] + plane2[c.f] * k;
            const float fS = (plane1[c.l] * e2 - e1 * plane2[c.l]) / fDet;
            apOut[k][c.f] = static_cast<float>(k);
            apOut[k][c.s] = fS;
            apOut[k][c.l] = !isZero(plane1[c.l], fEps) ? (-e1 - plane1[c.s] * fS) / plane1[c.l]
                                                       : (-e2 - plane2[c.s] * fS) / plane2[c.l];
        }
        // Only the first usable choice is taken. If none qualifies, the result is still true, with
        // both points left at the origin.
        break;
    }
    return true;
}

bool GeometryArith::getIntersectionOfLineAndPlane(const float* p1, const float* p2, const float* t1, const float* t2,
                                                  const float* t3, float* out)
{
    const float fEps = eps();
    float afPlane[4];
    getEquationOfPlane(t1, t2, t3, afPlane);
    const float a = afPlane[0], b = afPlane[1], c = afPlane[2], d = afPlane[3];
    const float dx = p2[0] - p1[0];
    const float dy = p2[1] - p1[1];
    const float dz = p2[2] - p1[2];
    // When the line's y changes, y is solved first and x and z follow from the line's slopes
    // against y.
    if (!isZero(dy, fEps))
    {
        // h is the plane's normal dotted with the line's direction. A value of zero, for a line
        // parallel to the plane or lying in it, gives false. Example: p (0, 0, 0)-(0, 1, 0)
        // against the plane y = 2 gives h = -1 and out (0, 2, 0).
        const float h = a * dx + b * dy + c * dz;
        if (std::fabs(h) <= fEps)
            return false;
        const float y = (a * p1[1] * dx - dy * (c * p1[2] + a * p1[0] + d) + c * p1[1] * dz) / h;
        out[0] = (dx * y - p1[1] * dx + p1[0] * dy) / dy;
        out[1] = y;
        out[2] = (dz * y - p1[1] * dz + p1[2] * dy) / dy;
        return true;
    }
    // With y fixed, z is solved and x follows from the slope dx / dz; out keeps p1's y.
    if (!isZero(dx, fEps) && !isZero(dz, fEps))
    {
        // h is the normal dotted with the direction, divided by dz.
        const float h = a * dx / dz + c;
        if (std::fabs(h) <= fEps)
            return false;
        const float z = (dx * a * p1[2] / dz - a * p1[0] - b * p1[1] - d) / h;
        out[0] = p1[0] + dx * z / dz - p1[2] * dx / dz;
        out[1] = p1[1];
        out[2] = z;
        return true;
    }
    // When only x changes, x comes from the plane equation at p1's y and z. A plane with a = 0
    // contains either the whole line or none of it, and gives false.
    if (!isZero(dx, fEps))
    {
        // Along x only.
        if (isZero(a, fEps))
            return false;
        out[0] = (-d - b * p1[1] - c * p1[2]) / a;
        out[1] = p1[1];
        out[2] = p1[2];
        return true;
    }
    // Along z only (or no direction at all).
    if (isZero(c, fEps))
        return false;
    out[0] = p1[0];
    out[1] = p1[1];
    out[2] = (-d - a * p1[0] - b * p1[1]) / c;
    return true;
}

bool GeometryArith::isLineAndTriangleIntersected(const float* p1, const float* p2, const float* t1, const float* t2,
                                                 const float* t3)
{
    float P[3];
    if (!getIntersectionOfLineAndPlane(p1, p2, t1, t2, t3, P))
        return false;
    const float fEps = eps();
    // The first projection in which P is clearly off all three edge lines decides. A triangle seen
    // edge-on in xy yields near-zero products there, so the next projection is tried.
    const TriangleSides cXY = triangleSides(t1, t2, t3, P, 0, 1);
    if (allNonZero(cXY, fEps))
        return sameSign(cXY);
    const TriangleSides cXZ = triangleSides(t1, t2, t3, P, 0, 2);
    if (allNonZero(cXZ, fEps))
        return sameSign(cXZ);
    // The last projection decides without the non-zero check, and a P on an edge line there counts
    // as outside.
    return sameSign(triangleSides(t1, t2, t3, P, 1, 2));
}

bool GeometryArith::isPolyIntersectant(int nCount1, const float* pfPoly1, int nCount2, const float* pfPoly2)
{
    const float fEps = eps();
    float afPlane1[4], afPlane2[4];
    // Polygons with fewer than three points, or with all their points on one line, give false.
    if (!polygonPlane(nCount1, pfPoly1, afPlane1, fEps) || !polygonPlane(nCount2, pfPoly2, afPlane2, fEps))
        return false;
    float D[4];
    // Points on both planes also satisfy D . (x, y, z, 1) = 0, so D's plane contains their common
    // line and each polygon's cuts with D lie on that line.
    for (int i = 0; i < 4; ++i)
        D[i] = afPlane1[i] - afPlane2[i];
    // Planes whose a, b and c agree within the precision give false; this covers parallel or
    // coincident planes whose normals come out the same size.
    if (isZero(D[0], fEps) && isZero(D[1], fEps) && isZero(D[2], fEps))
        return false;
    float afMin1[3], afMax1[3], afMin2[3], afMax2[3];
    cutBox(nCount1, pfPoly1, D, fEps, afMin1, afMax1);
    cutBox(nCount2, pfPoly2, D, fEps, afMin2, afMax2);
    // The cut intervals must overlap on every axis: the maximum of one must lie in the widened
    // interval of the other. Example: 0..2 and 1..3 pass, because 3 is outside 0..2 but 2 lies in
    // 1..3.
    for (int i = 0; i < 3; ++i)
    {
        if (!withinWidened(afMax2[i], afMin1[i], afMax1[i], fEps) &&
            !withinWidened(afMax1[i], afMin2[i], afMax2[i], fEps))
            return false;
    }
    return true;
}

float GeometryArith::getTriangleArea3D(const float* p1, const float* p2, const float* p3)
{
    const float ux = p3[0] - p1[0], uy = p3[1] - p1[1], uz = p3[2] - p1[2];
    const float vx = p2[0] - p1[0], vy = p2[1] - p1[1], vz = p2[2] - p1[2];
    // The area is half of |u| |v| times the sine of their angle. Angle3D returns degrees, which
    // are turned back into radians here. A side shorter than the precision gives an angle of 0 and
    // an area of 0.
    const double dAngle = Angle3D(ux, uy, uz, vx, vy, vz) / 180.0 * PI_ROTATE;
    return static_cast<float>(0.5 * length3(ux, uy, uz) * length3(vx, vy, vz) * std::sin(dAngle));
}

float GeometryArith::getPolyArea3D(const float* pfPts, int n)
{
    float fArea = 0.0f;
    // The loop fans from point 0 over the triangles 0, i, i + 1 and sums unsigned areas. Fewer
    // than three points give 0. Example: the unit square in the xy plane gives about 0.5 + 0.5.
    for (int i = 1; i + 1 < n; ++i)
        fArea += getTriangleArea3D(pfPts, pfPts + 3 * i, pfPts + 3 * (i + 1));
    return fArea;
}

float GeometryArith::getTriangleArea2D(const float* p1, const float* p2, const float* p3)
{
    const float a = distance2D(p1, p2);
    const float b = distance2D(p2, p3);
    const float c = distance2D(p3, p1);
    const float s = (a + b + c) / 2.0f;
    const float v = s * (s - a) * (s - b) * (s - c);
    // This is Heron's formula. A product at or below the precision, from a flat or tiny triangle
    // or from rounding below zero, is used as it stands instead of its square root.
    const float fArea = v > eps() ? std::sqrt(v) : v;
    // The sign comes from the cross product of p1 - p2 and p1 - p3. Example: (0, 0), (1, 0), (0,
    // 1) give sides 1, 1.414 and 1, a cross product of 1 and so +0.5; the clockwise order gives
    // -0.5.
    return CrossProduct2D(p1[0] - p2[0], p1[1] - p2[1], p1[0] - p3[0], p1[1] - p3[1]) < 0 ? -fArea : fArea;
}

float GeometryArith::getPolyArea2D(const float* pfPts, int n)
{
    float fArea = 0.0f;
    // The fan uses signed triangle areas, with points of two floats each. The signed parts outside
    // a non-convex polygon cancel, and a clockwise polygon sums to a negative area.
    for (int i = 1; i + 1 < n; ++i)
        fArea += getTriangleArea2D(pfPts, pfPts + 2 * i, pfPts + 2 * (i + 1));
    return fArea;
}

bool GeometryArith::isInTriangle2D(const float* p, const float* a, const float* b, const float* c)
{
    const float c1 = CrossProduct2D(b[0] - a[0], b[1] - a[1], p[0] - a[0], p[1] - a[1]);
    const float c2 = CrossProduct2D(c[0] - b[0], c[1] - b[1], p[0] - b[0], p[1] - b[1]);
    const float c3 = CrossProduct2D(a[0] - c[0], a[1] - c[1], p[0] - c[0], p[1] - c[1]);
    // The signs are not strict, so points on an edge or at a corner are inside, for either
    // winding.
    return (c1 >= 0 && c2 >= 0 && c3 >= 0) || (c1 <= 0 && c2 <= 0 && c3 <= 0);
}

bool GeometryArith::isInPoly2D(const float* p, int n, const float* pfPoly)
{
    if (n < 3)
        return false;
    const float fEps = eps();
    double dSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float* a = pfPoly + 2 * i;
        const float* b = pfPoly + 2 * ((i + 1) % n);
        const float e1x = a[0] - p[0], e1y = a[1] - p[1];
        const float e2x = b[0] - p[0], e2y = b[1] - p[1];
        const double dAngle = Angle2D(e1x, e1y, e2x, e2y);
        // Each edge adds the angle it subtends at p, in degrees, and counts as negative when it
        // turns clockwise by more than the precision. The total's sign follows the polygon's
        // winding, hence the fabs below.
        dSum += CrossProduct2D(e1x, e1y, e2x, e2y) < -fEps ? -dAngle : dAngle;
    }
    // About 360 inside, about 0 outside.
    return std::fabs(dSum) > 6.27318;
}

// ---- fits

bool GeometryArith::getApproximatePlane(int n, const float* pfPts, double& a, double& b, double& c, double& d)
{
    // Fewer than three points give false and leave a, b, c and d untouched.
    if (n < 3)
        return false;
    // The fit is the least-squares plane z = A x + B y + C. These sums form its normal equations,
    // and A, B and C follow by Cramer's rule.
    double sx = 0, sy = 0, sz = 0, sxx = 0, syy = 0, sxy = 0, sxz = 0, syz = 0;
    for (int i = 0; i < n; ++i)
    {
        const float x = pfPts[3 * i], y = pfPts[3 * i + 1], z = pfPts[3 * i + 2];
        sx += x;
        sy += y;
        sz += z;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
        sxz += x * z;
        syz += y * z;
    }
    const double dN = n;
    const double dFloor = 1.0000000116860974e-7;
    double dDet = getDet3(sxx, sxy, sx, sxy, syy, sy, sx, sy, dN);
    // A determinant near zero, as for points on one line, is replaced by the floor so that the
    // divisions stay finite; the function then still returns true.
    if (std::fabs(dDet) < dFloor)
        dDet = dFloor;
    const double A = getDet3(sxz, sxy, sx, syz, syy, sy, sz, sy, dN) / dDet;
    const double B = getDet3(sxx, sxz, sx, sxy, syz, sy, sx, sz, dN) / dDet;
    const double C = getDet3(sxx, sxy, sxz, sxy, syy, syz, sx, sy, sz) / dDet;
    // z = A x + B y + C is rewritten as a x + b y + c z + d = 0 with c fixed to 1. Example: points
    // on z = 2x + 1 give a = -2, b = 0, c = 1, d = -1.
    a = -A;
    b = -B;
    c = 1.0;
    d = -C;
    return true;
}

void GeometryArith::getLine(int n, const float* pfPts, double& k, double& b)
{
    // A count of zero leaves k and b as they were.
    if (n == 0)
        return;
    if (n < 0)
    {
        // A negative count gives k = 8388608, the same value used when the x values do not vary,
        // and b = 0.
        k = 8388608.0;
        b = 0.0;
        return;
    }
    double dSumX = 0.0, dSumY = 0.0;
    for (int i = 0; i < n; ++i)
    {
        dSumX += pfPts[2 * i];
        dSumY += pfPts[2 * i + 1];
    }
    // This is the least-squares fit of y on x through the centroid. Example: (0, 1), (1, 3), (2,
    // 5) give the mean (1, 3), Sxy 4, Sxx 2, k 2 and b 1.
    const double mx = dSumX / n;
    const double my = dSumY / n;
    double sxy = 0.0, sxx = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double dx = pfPts[2 * i] - mx;
        const double dy = pfPts[2 * i + 1] - my;
        sxy += dx * dy;
        sxx += dx * dx;
    }
    // When Sxx falls below FLT_EPS's value, k becomes 8388608. b = my - mx * k still puts the line
    // through the centroid.
    k = std::fabs(sxx) < 1.1920928955078125e-7 ? 8388608.0 : sxy / sxx;
    b = my - mx * k;
}

} // namespace Nivo
