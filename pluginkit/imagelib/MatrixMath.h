#ifndef MATRIXMATH_H
#define MATRIXMATH_H

// 3x3 and 4x4 matrices of doubles, column-major: row r, column c at index
// 3c + r (4c + r). Points are column vectors multiplied from the right, so a
// product a x b applies b first; a transform about (cx, cy) is
// T(cx, cy) x R(a) x T(-cx, -cy). No state, no allocation; the caller owns
// every matrix and point.
class MatrixMath
{
public:
    // 4x4
    static void loadIdentityMatrix(double m[16]);
    // out = a x b; out may be a or b.
    static void multiplyMatrix(const double a[16], const double b[16], double out[16]);
    static void translationMatrix(double tx, double ty, double tz, double m[16]);
    static void scalingMatrix(double sx, double sy, double sz, double m[16]);
    // Rotation by angle (radians) about the axis (x, y, z); identity for a null axis.
    static void rotationMatrix(double angle, double x, double y, double z, double m[16]);
    // out = m x p, no division by w; out must not overlap p.
    static void transformPoint(double out[4], const double m[16], const double p[4]);
    static double getDet(const double m[16]);

    // 3x3, acting on plane points (x, y, 1)
    static void loadIdentityMatrix3(double m[9]);
    // out = a x b; out may be a or b.
    static void multiplyMatrix3(const double a[9], const double b[9], double out[9]);
    static void translationMatrix3(double tx, double ty, double m[9]);
    static void scalingMatrix3(double sx, double sy, double m[9]);
    // x' = x cos a - y sin a, y' = x sin a + y cos a (clockwise on screen, y down).
    static void rotationMatrix3(double angle, double m[9]);
    // out = m x p, no division; out must not overlap p.
    static void transformPoint3(double out[3], const double m[9], const double p[3]);
    static double getDet3(const double m[9]);
    // Triple products in single precision, summed in double precision.
    static float getDet3(const float m[9]);
    // Inverts in place; false (m untouched) when |det| <= FLT_EPSILON.
    static bool InverseMatrix3(double m[9]);
};

#endif
