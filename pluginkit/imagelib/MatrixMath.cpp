/*
 * Builds, combines and applies 4x4 and 3x3 double matrices stored column by column, and takes
 * their determinants and the 3x3 inverse. Every builder first loads the identity and then
 * overwrites only the entries that differ, so callers can pass uninitialised arrays. Products and
 * the inverse are formed in a local buffer and copied out last. No state is shared between calls.
 */
#include "MatrixMath.h"

#include <cmath>
#include <cstring>

namespace {

// Equal to the standard double and float machine epsilons: the double one decides a null axis or
// zero angle, the float one decides a singular 3x3 matrix.
const double s_dDoubleEpsilon = 2.220446049250313e-16;
const double s_dFloatEpsilon = 1.1920928955078125e-7;

} // namespace

void MatrixMath::loadIdentityMatrix(double m[16])
{
    m[0] = 1.0;
    m[1] = 0.0;
    m[2] = 0.0;
    m[3] = 0.0;
    m[4] = 0.0;
    m[5] = 1.0;
    m[6] = 0.0;
    m[7] = 0.0;
    m[8] = 0.0;
    m[9] = 0.0;
    m[10] = 1.0;
    m[11] = 0.0;
    m[12] = 0.0;
    m[13] = 0.0;
    m[14] = 0.0;
    m[15] = 1.0;
}

void MatrixMath::multiplyMatrix(const double a[16], const double b[16], double out[16])
{
    // Results go to r first because a or b may be out, and column c of a product still reads every
    // entry of a.
    double r[16];
    for (int c = 0; c < 4; ++c)
    {
        // Column c of the result is a times column c of b; for example T(1,0,0) x T(2,0,0) gives
        // m[12] = 1 + 2 = 3.
        const double* pdB = b + 4 * c;
        r[4 * c + 0] = a[0] * pdB[0] + a[4] * pdB[1] + a[8] * pdB[2] + a[12] * pdB[3];
        r[4 * c + 1] = a[1] * pdB[0] + a[5] * pdB[1] + a[9] * pdB[2] + a[13] * pdB[3];
        r[4 * c + 2] = a[2] * pdB[0] + a[6] * pdB[1] + a[10] * pdB[2] + a[14] * pdB[3];
        r[4 * c + 3] = a[3] * pdB[0] + a[7] * pdB[1] + a[11] * pdB[2] + a[15] * pdB[3];
    }
    std::memcpy(out, r, sizeof(r));
}

void MatrixMath::translationMatrix(double tx, double ty, double tz, double m[16])
{
    loadIdentityMatrix(m);
    // Translation lives in the last column (entries 12 to 14), so it acts through the w component
    // of a point.
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
}

void MatrixMath::scalingMatrix(double sx, double sy, double sz, double m[16])
{
    loadIdentityMatrix(m);
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
}

void MatrixMath::rotationMatrix(double angle, double x, double y, double z, double m[16])
{
    loadIdentityMatrix(m);
    // A null axis keeps the identity, which also avoids dividing by a zero length below.
    if (std::fabs(x) < s_dDoubleEpsilon && std::fabs(y) < s_dDoubleEpsilon && std::fabs(z) < s_dDoubleEpsilon)
        return;

    // Normalising makes the axis length irrelevant: (0, 0, 2) gives the same rotation as (0, 0,
    // 1). For angle pi/2 about z, m[1] = 1 and m[4] = -1, so (1, 0, 0) maps to (0, 1, 0).
    const double dLen = std::sqrt(x * x + y * y + z * z);
    const double ux = x / dLen;
    const double uy = y / dLen;
    const double uz = z / dLen;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;

    // Rodrigues: c I + s [u]x + (1 - c) u u^T, element (r, c) at 4c + r.
    m[0] = c + t * ux * ux;
    m[1] = t * ux * uy + s * uz;
    m[2] = t * ux * uz - s * uy;
    m[4] = t * ux * uy - s * uz;
    m[5] = c + t * uy * uy;
    m[6] = t * uy * uz + s * ux;
    m[8] = t * ux * uz + s * uy;
    m[9] = t * uy * uz - s * ux;
    m[10] = c + t * uz * uz;
}

void MatrixMath::transformPoint(double out[4], const double m[16], const double p[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i] * p[3];
}

double MatrixMath::getDet(const double m[16])
{
    // Expansion along the first column over 2x2 minors of the lower rows.
    const double s0 = m[0] * m[5] - m[4] * m[1];
    const double s1 = m[0] * m[9] - m[8] * m[1];
    const double s2 = m[0] * m[13] - m[12] * m[1];
    const double s3 = m[4] * m[9] - m[8] * m[5];
    const double s4 = m[4] * m[13] - m[12] * m[5];
    const double s5 = m[8] * m[13] - m[12] * m[9];
    const double c5 = m[10] * m[15] - m[14] * m[11];
    const double c4 = m[6] * m[15] - m[14] * m[7];
    const double c3 = m[6] * m[11] - m[10] * m[7];
    const double c2 = m[2] * m[15] - m[14] * m[3];
    const double c1 = m[2] * m[11] - m[10] * m[3];
    const double c0 = m[2] * m[7] - m[6] * m[3];
    // Each 2x2 minor of rows 0 and 1 is paired with the complementary minor of rows 2 and 3, with
    // alternating signs. For the identity only s0 * c5 = 1 survives.
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

void MatrixMath::loadIdentityMatrix3(double m[9])
{
    m[0] = 1.0;
    m[1] = 0.0;
    m[2] = 0.0;
    m[3] = 0.0;
    m[4] = 1.0;
    m[5] = 0.0;
    m[6] = 0.0;
    m[7] = 0.0;
    m[8] = 1.0;
}

void MatrixMath::multiplyMatrix3(const double a[9], const double b[9], double out[9])
{
    double r[9];
    for (int c = 0; c < 3; ++c)
    {
        const double* pdB = b + 3 * c;
        r[3 * c + 0] = a[0] * pdB[0] + a[3] * pdB[1] + a[6] * pdB[2];
        r[3 * c + 1] = a[1] * pdB[0] + a[4] * pdB[1] + a[7] * pdB[2];
        r[3 * c + 2] = a[2] * pdB[0] + a[5] * pdB[1] + a[8] * pdB[2];
    }
    std::memcpy(out, r, sizeof(r));
}

void MatrixMath::translationMatrix3(double tx, double ty, double m[9])
{
    loadIdentityMatrix3(m);
    // The translation sits in the third column, so it acts only through the 1 of a point (x, y,
    // 1).
    m[6] = tx;
    m[7] = ty;
}

void MatrixMath::scalingMatrix3(double sx, double sy, double m[9])
{
    loadIdentityMatrix3(m);
    m[0] = sx;
    m[4] = sy;
}

void MatrixMath::rotationMatrix3(double angle, double m[9])
{
    loadIdentityMatrix3(m);
    // Angles smaller in magnitude than the double epsilon give an exact identity.
    if (std::fabs(angle) < s_dDoubleEpsilon)
        return;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // m[1] is row 1, column 0, so (1, 0) maps to (cos, sin); for pi/2 that is (0, 1).
    m[0] = c;
    m[1] = s;
    m[3] = -s;
    m[4] = c;
}

void MatrixMath::transformPoint3(double out[3], const double m[9], const double p[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[i] * p[0] + m[3 + i] * p[1] + m[6 + i] * p[2];
}

double MatrixMath::getDet3(const double m[9])
{
    return m[0] * m[4] * m[8] + m[1] * m[5] * m[6] + m[2] * m[3] * m[7] - m[0] * m[5] * m[7] - m[1] * m[3] * m[8] -
           m[2] * m[4] * m[6];
}

float MatrixMath::getDet3(const float m[9])
{
    // Each triple product is rounded to float, but the six are accumulated in double in a fixed
    // order, so their cancellation loses less.
    const float p0 = m[0] * m[4] * m[8];
    const float p1 = m[1] * m[5] * m[6];
    const float p2 = m[2] * m[3] * m[7];
    const float p3 = m[0] * m[5] * m[7];
    const float p4 = m[1] * m[3] * m[8];
    const float p5 = m[2] * m[4] * m[6];
    double dSum = 0.0;
    dSum += p0;
    dSum += p1;
    dSum += p2;
    dSum -= p3;
    dSum -= p4;
    dSum -= p5;
    return static_cast<float>(dSum);
}

bool MatrixMath::InverseMatrix3(double m[9])
{
    const double d = getDet3(m);
    // The negated comparison also rejects a NaN determinant. For example, scaling by 1e-4 on both
    // axes gives det 1e-8, which is below the float epsilon, so the call returns false.
    if (!(std::fabs(d) > s_dFloatEpsilon))
        return false;

    double r[9];
    // Each entry is the transposed cofactor over det, and all of them read m, so m is overwritten
    // only after r is complete.
    r[0] = (m[4] * m[8] - m[5] * m[7]) / d;
    r[1] = -(m[1] * m[8] - m[2] * m[7]) / d;
    r[2] = (m[1] * m[5] - m[2] * m[4]) / d;
    r[3] = -(m[3] * m[8] - m[5] * m[6]) / d;
    r[4] = (m[0] * m[8] - m[2] * m[6]) / d;
    r[5] = -(m[0] * m[5] - m[2] * m[3]) / d;
    r[6] = (m[3] * m[7] - m[4] * m[6]) / d;
    r[7] = -(m[0] * m[7] - m[1] * m[6]) / d;
    r[8] = (m[0] * m[4] - m[1] * m[3]) / d;
    std::memcpy(m, r, sizeof(r));
    return true;
}
