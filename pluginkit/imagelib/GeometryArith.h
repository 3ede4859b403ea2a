#ifndef NIVO_GEOMETRYARITH_H
#define NIVO_GEOMETRYARITH_H

#include <atomic>

// Plane and space geometry, least-squares fits, a singular value decomposition
// with pseudo-inverse and least-squares solver, and an ellipse fit.
//
// Points are float arrays: (x, y) in the plane, (x, y, z) in space; polygons
// are n such points one after another. A plane is (a, b, c, d) of
// a x + b y + c z + d = 0, not normalised. Angles are degrees unless stated.
// Matrices of the decomposition family are row-major floats (element (i, j)
// of an m x n matrix at i n + j).
//
// Unless an operation says otherwise, eps below is the class precision and a
// value counts as zero when its magnitude is below it. Single precision
// throughout, except the vector rotation, the angles, the 3x3 determinant and
// the sums of the plane and line fits, which are double.

namespace Nivo
{

class GeometryArith
{
public:
    // Sets the class precision to fEps, or to the single-precision epsilon
    // when fEps is smaller. Process-wide; nothing in the system changes it.
    static void setPrecision(float fEps);
    static float getPrecision();

    // ---- vectors and angles

    // Turns (x, y) in place by dAngle degrees: x' = x cos - y sin,
    // y' = x sin + y cos. Nothing when |dAngle| is not above eps.
    static void rotateVector2D(double& x, double& y, double dAngle);
    // Azimuth in [0, 360) in the x-z plane and elevation towards y, degrees;
    // both 0 for a vector shorter than eps.
    static void Vector3DToAngle(float x, float y, float z, float& fAzimuth, float& fElevation);
    // Unsigned angle between two vectors in degrees (0 .. 180); 0 when either
    // is shorter than eps.
    static double Angle3D(double x1, double y1, double z1, double x2, double y2, double z2);
    static double Angle2D(double x1, double y1, double x2, double y2);
    static float CrossProduct2D(float x1, float y1, float x2, float y2);
    static void CrossProduct3D(float x1, float y1, float z1, float x2, float y2, float z2, float& cx, float& cy,
                               float& cz);
    // Divides by the length when it is above eps, else leaves the vector.
    static void nomalize3D(float& x, float& y, float& z);
    static void nomalize2D(float& x, float& y);
    // Determinant of the 3x3 matrix given row by row.
    static double getDet3(double a11, double a12, double a13, double a21, double a22, double a23, double a31,
                          double a32, double a33);

    // ---- plane lines, half-lines (from the first point through the second)
    //      and segments

    // Crossing of the lines p1p2 and q1q2: true and out written, false when
    // they are parallel (|det| below the single-precision epsilon).
    static bool getLine2DIntersection(const float* p1, const float* p2, const float* q1, const float* q2,
                                      float* out);
    // True when the segments touch or cross.
    static bool isLineSegment2DIntersected(const float* p1, const float* p2, const float* q1, const float* q2);
    // True when q lies closer than fTol to the line p1p2 (false when p1 equals p2).
    static bool IsAtLine2D(const float* p1, const float* p2, const float* q, float fTol);
    static bool IsAtHalfLine2D(const float* p1, const float* p2, const float* q, float fTol);
    static bool IsAtLineSegment2D(const float* p1, const float* p2, const float* q, float fTol);
    // The 2-D tests on the (x, y), (x, z) and (z, y) projections, all three required.
    static bool IsAtLine3D(const float* p1, const float* p2, const float* q, float fTol);
    static bool IsAtHalfLine3D(const float* p1, const float* p2, const float* q, float fTol);
    static bool IsAtLineSegment3D(const float* p1, const float* p2, const float* q, float fTol);
    // Distance of q from the line p1p2 (to the foot of the perpendicular);
    // 3.4028235e38 when p1 equals p2.
    static float getDistancePoint2Line2D(const float* p1, const float* p2, const float* q);
    static float getDistancePoint2HalfLine2D(const float* p1, const float* p2, const float* q);
    static float getDistancePoint2LineSegment2D(const float* p1, const float* p2, const float* q);
    // The lines' crossing (written whenever the lines cross); true only when
    // it lies on the named segments (their x and y ranges widened by eps) and
    // not behind a half-line's first point.
    static bool getLineSegment2DIntersection(const float* p1, const float* p2, const float* q1, const float* q2,
                                             float* out);
    static bool getLineAndLineSegment2DIntersection(const float* p1, const float* p2, const float* q1,
                                                    const float* q2, float* out);
    static bool getHalfLineAndLineSegment2DIntersection(const float* p1, const float* p2, const float* q1,
                                                        const float* q2, float* out);
    static bool getHalfLineAndLine2DIntersection(const float* p1, const float* p2, const float* q1,
                                                 const float* q2, float* out);

    // ---- space, planes, polygons and areas

    // n = (p1 - p2) x (p2 - p3); out = n / |n| (zero when |n| is not above
    // eps); returns |n|.
    static float getNormal(const float* p1, const float* p2, const float* p3, float* out);
    static void getEquationOfPlane(const float* p1, const float* p2, const float* p3, float* out);
    // Two points of the planes' common line (both (0, 0, 0) first); false for
    // a vanishing normal or parallel planes.
    static bool getIntersectOf2Plane(const float* plane1, const float* plane2, float* pointA, float* pointB);
    // Crossing of the line p1p2 with the plane through t1, t2, t3; false when parallel.
    static bool getIntersectionOfLineAndPlane(const float* p1, const float* p2, const float* t1, const float* t2,
                                              const float* t3, float* out);
    static bool isLineAndTriangleIntersected(const float* p1, const float* p2, const float* t1, const float* t2,
                                             const float* t3);
    // True when two convex space polygons intersect.
    static bool isPolyIntersectant(int nCount1, const float* pfPoly1, int nCount2, const float* pfPoly2);
    static float getTriangleArea3D(const float* p1, const float* p2, const float* p3);
    static float getPolyArea3D(const float* pfPts, int n);
    // Heron's formula, negative for a clockwise triangle (in x right, y up).
    static float getTriangleArea2D(const float* p1, const float* p2, const float* p3);
    static float getPolyArea2D(const float* pfPts, int n);
    // Edges and vertices count as inside.
    static bool isInTriangle2D(const float* p, const float* a, const float* b, const float* c);
    // Winding test; false when n < 3.
    static bool isInPoly2D(const float* p, int n, const float* pfPoly);

    // ---- fits and decomposition

    // Least-squares plane z = A x + B y + C through n points (x, y, z) as
    // a = -A, b = -B, c = 1, d = -C; false (outputs untouched) when n < 3.
    static bool getApproximatePlane(int n, const float* pfPts, double& a, double& b, double& c, double& d);
    // Least-squares line y = k x + b through n points (x, y); k = 8388608 for
    // a steep line; nothing when n is 0.
    static void getLine(int n, const float* pfPts, double& k, double& b);

    // Singular value decomposition a = u diag(s) v of the m x n matrix a:
    // a receives the singular values on its diagonal (non-increasing), u
    // (m x m) the left singular vectors in its columns (only the first
    // min(m, n) columns are written), v (n x n) the right singular vectors in
    // its rows. ka at least max(m, n) + 1. Returns 1, -1 when the sweeps do
    // not converge, 0 for a size below 1.
    static int muav(float* a, int m, int n, float* u, float* v, float eps, int ka);
    // Pseudo-inverse aa (n x m) of a (destroyed); 1, or -1 with aa unwritten.
    static int ginv(float* a, int m, int n, float* aa, float eps, float* u, float* v, int ka);
    // Least-squares solution x (n values) of a x = b (m equations); 1, or -1
    // with x unwritten.
    static int gmiv(float* a, int m, int n, const float* b, float* x, float* aa, float eps, float* u, float* v,
                    int ka);
    // gmiv with its own scratch; a is destroyed.
    static int SVD(float* a, int m, int n, const float* b, float* x, float eps);
    // Helpers of muav: a plane rotation from the pair fg (written to cs, fg
    // receives r and the reconstruction value), and the final store of the
    // bidiagonal values into a with v transposed in place.
    static void sss(float* fg, float* cs);
    static void ppp(float* a, const float* e, const float* s, float* v, int m, int n);

    // Ellipse through n points (x, y): out = centre x, centre y, shorter and
    // longer full axis, angle in degrees. False with out unwritten for no
    // points or when the fit is not finite.
    static bool fitEllipse(const float* pfPts, int n, float* out);

private:
    static std::atomic<float> s_fEpsilon;
};

} // namespace Nivo

#endif
