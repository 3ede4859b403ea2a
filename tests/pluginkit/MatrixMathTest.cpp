/*
 * Checks MatrixMath's 3 x 3 plane matrices and 4 x 4 space matrices, which are written into arrays
 * the caller owns. Matrices are built with the identity, rotation, translation and scaling helpers
 * and combined with multiplyMatrix3 or multiplyMatrix. They are then checked through
 * transformPoint, the determinants and InverseMatrix3. Exact results are compared bit for bit with
 * memcmp; computed ones go through expectNear3 and expectNear16, which report the index of any
 * failing element.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "MatrixMath.h"

namespace {

const double s_dPi = 3.14159265358979323846;

void expectNear3(const double* pdActual, const double* pdExpected, double dTolerance = 1e-12)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(pdActual[i], pdExpected[i], dTolerance) << "element " << i;
}

void expectNear16(const double* pdActual, const double* pdExpected, double dTolerance = 1e-12)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(pdActual[i], pdExpected[i], dTolerance) << "element " << i;
}

} // namespace

TEST(MatrixMath, RotationBelowDoubleEpsilonIsTheExactIdentity)
{
    double adRot[9];
    double adIdentity[9];
    MatrixMath::loadIdentityMatrix3(adIdentity);
    MatrixMath::rotationMatrix3(1e-17, adRot);
    EXPECT_EQ(std::memcmp(adRot, adIdentity, sizeof(adRot)), 0);

    MatrixMath::rotationMatrix3(s_dPi / 2, adRot);
    // Results are not cleaned up: element 0 keeps the tiny non-zero cos(pi/2). Element 1 holds the
    // sine, exactly 1, and element 3 its negation, so the first column is the rotated x axis.
    EXPECT_EQ(adRot[0], std::cos(s_dPi / 2));
    EXPECT_NE(adRot[0], 0.0);
    EXPECT_EQ(adRot[1], 1.0);
    EXPECT_EQ(adRot[3], -1.0);
    EXPECT_EQ(adRot[8], 1.0);
}

TEST(MatrixMath, AxisRotationMatchesThePlaneRotationAboutZ)
{
    double adIdentity[16];
    double adRot[16];
    MatrixMath::loadIdentityMatrix(adIdentity);
    // A zero axis leaves the identity, whatever the angle.
    MatrixMath::rotationMatrix(1.0, 0.0, 0.0, 0.0, adRot);
    EXPECT_EQ(std::memcmp(adRot, adIdentity, sizeof(adRot)), 0);

    const double dAngle = 0.7;
    double adPlane[9];
    MatrixMath::rotationMatrix3(dAngle, adPlane);
    // The axis (0, 0, 2) is not of unit length and still gives the z rotation: the plane rotation
    // in the upper left, with 1 on the z diagonal.
    MatrixMath::rotationMatrix(dAngle, 0.0, 0.0, 2.0, adRot);
    const double adExpected[16] = {adPlane[0], adPlane[1], 0, 0, adPlane[3], adPlane[4], 0, 0,
                                   0,          0,          1, 0, 0,          0,          0, 1};
    expectNear16(adRot, adExpected);

    // About x by 90 degrees: y goes to z.
    MatrixMath::rotationMatrix(s_dPi / 2, 3.0, 0.0, 0.0, adRot);
    const double adY[4] = {0, 1, 0, 1};
    double adOut[4];
    MatrixMath::transformPoint(adOut, adRot, adY);
    const double adZ[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(adOut[i], adZ[i], 1e-12);
    // A pure rotation keeps volume, so its determinant is 1.
    EXPECT_NEAR(MatrixMath::getDet(adRot), 1.0, 1e-12);
}

TEST(MatrixMath, InverseFailsAtOrBelowTheSinglePrecisionEpsilon)
{
    struct
    {
        double dSx;
        double dSy;
        bool bInvertible;
    } cases[] = {
        {0.0001, 0.0001, false},                                       // det 1e-8
        {0.001, 0.001, true},                                          // det 1e-6
        {1.1920928955078125e-7, 1.0, false},                           // exactly the epsilon
        {std::nextafter(1.1920928955078125e-7, 1.0), 1.0, true},       // just above
        {-0.001, 0.001, true},                                         // the magnitude counts
        {0.0, 5.0, false},
    };
    for (const auto& c : cases)
    {
        double adM[9];
        // A scaling matrix has determinant dSx x dSy, so each case places that product relative to
        // the single-precision epsilon 2^-23.
        MatrixMath::scalingMatrix3(c.dSx, c.dSy, adM);
        double adBefore[9];
        std::memcpy(adBefore, adM, sizeof(adM));
        // Inversion works in place and reports failure rather than dividing by a determinant that
        // is too small.
        EXPECT_EQ(MatrixMath::InverseMatrix3(adM), c.bInvertible) << c.dSx << " x " << c.dSy;
        if (c.bInvertible)
        {
            EXPECT_DOUBLE_EQ(adM[0], 1.0 / c.dSx);
            EXPECT_DOUBLE_EQ(adM[4], 1.0 / c.dSy);
        }
        else
        {
            // A failed inversion leaves the matrix untouched.
            EXPECT_EQ(std::memcmp(adM, adBefore, sizeof(adM)), 0);
        }
    }
}

TEST(MatrixMath, ProductAppliesTheRightFactorFirst)
{
    double adT[9];
    double adR[9];
    double adTR[9];
    MatrixMath::translationMatrix3(5, 7, adT);
    MatrixMath::rotationMatrix3(s_dPi / 2, adR);
    // multiplyMatrix3(A, B, out) stores A x B, so B acts on a point first.
    MatrixMath::multiplyMatrix3(adT, adR, adTR);
    const double adP[3] = {1, 0, 1};
    double adOut[3];
    MatrixMath::transformPoint3(adOut, adTR, adP);
    // Turned first to (0, 1), then moved.
    EXPECT_NEAR(adOut[0], 5.0, 1e-12);
    EXPECT_NEAR(adOut[1], 8.0, 1e-12);
    EXPECT_NEAR(adOut[2], 1.0, 1e-12);

    // The output may be either input.
    double adA[9];
    double adB[9];
    std::memcpy(adA, adT, sizeof(adA));
    // The output may alias either input, and the result is bit-identical to the product without
    // aliasing.
    MatrixMath::multiplyMatrix3(adA, adR, adA);
    EXPECT_EQ(std::memcmp(adA, adTR, sizeof(adA)), 0);
    std::memcpy(adB, adR, sizeof(adB));
    MatrixMath::multiplyMatrix3(adT, adB, adB);
    EXPECT_EQ(std::memcmp(adB, adTR, sizeof(adB)), 0);

    // 4x4 alike.
    double adT4[16];
    double adS4[16];
    double adTS4[16];
    MatrixMath::translationMatrix(1, 2, 3, adT4);
    MatrixMath::scalingMatrix(2, 3, 4, adS4);
    MatrixMath::multiplyMatrix(adT4, adS4, adTS4);
    const double adP4[4] = {1, 1, 1, 1};
    double adOut4[4];
    // The point is scaled first to (2, 3, 4), then moved by (1, 2, 3).
    MatrixMath::transformPoint(adOut4, adTS4, adP4);
    EXPECT_EQ(adOut4[0], 3.0);
    EXPECT_EQ(adOut4[1], 5.0);
    EXPECT_EQ(adOut4[2], 7.0);
    EXPECT_EQ(adOut4[3], 1.0);
    MatrixMath::multiplyMatrix(adT4, adS4, adT4);
    EXPECT_EQ(std::memcmp(adT4, adTS4, sizeof(adT4)), 0);
    // 2 x 3 x 4; the translation adds nothing to the determinant.
    EXPECT_DOUBLE_EQ(MatrixMath::getDet(adTS4), 24.0);
}

TEST(MatrixMath, TranslationMovesPointsButNotDirections)
{
    double adT[9];
    MatrixMath::translationMatrix3(5, 7, adT);
    const double adPoint[3] = {1, 2, 1};
    const double adDirection[3] = {1, 2, 0};
    double adOut[3];
    MatrixMath::transformPoint3(adOut, adT, adPoint);
    EXPECT_EQ(adOut[0], 6.0);
    EXPECT_EQ(adOut[1], 9.0);
    EXPECT_EQ(adOut[2], 1.0);
    // With a third component of 0, the translation column is multiplied by zero, so directions
    // pass unchanged.
    MatrixMath::transformPoint3(adOut, adT, adDirection);
    EXPECT_EQ(adOut[0], 1.0);
    EXPECT_EQ(adOut[1], 2.0);
    EXPECT_EQ(adOut[2], 0.0);
}

TEST(MatrixMath, InverseUndoesATransformAboutACentre)
{
    // T(c) x R(a) x S(s) x T(-c)
    double adM[9];
    double adPart[9];
    // Each factor is multiplied onto the right of adM in place, so a point is moved by -c first
    // and by c last.
    MatrixMath::translationMatrix3(40, -12, adM);
    MatrixMath::rotationMatrix3(0.3, adPart);
    MatrixMath::multiplyMatrix3(adM, adPart, adM);
    MatrixMath::scalingMatrix3(1.5, 0.75, adPart);
    MatrixMath::multiplyMatrix3(adM, adPart, adM);
    MatrixMath::translationMatrix3(-40, 12, adPart);
    MatrixMath::multiplyMatrix3(adM, adPart, adM);

    // The centre stays where it is.
    const double adCentre[3] = {40, -12, 1};
    double adOut[3];
    MatrixMath::transformPoint3(adOut, adM, adCentre);
    EXPECT_NEAR(adOut[0], 40.0, 1e-12);
    EXPECT_NEAR(adOut[1], -12.0, 1e-12);

    // Rotation and both translations have determinant 1, leaving 1.5 x 0.75 = 1.125.
    EXPECT_NEAR(MatrixMath::getDet3(adM), 1.125, 1e-12);
    double adInv[9];
    std::memcpy(adInv, adM, sizeof(adM));
    ASSERT_TRUE(MatrixMath::InverseMatrix3(adInv));
    double adProduct[9];
    double adIdentity[9];
    MatrixMath::loadIdentityMatrix3(adIdentity);
    // The product is checked on both sides, then by moving a point there and back.
    MatrixMath::multiplyMatrix3(adM, adInv, adProduct);
    expectNear3(adProduct, adIdentity);
    MatrixMath::multiplyMatrix3(adInv, adM, adProduct);
    expectNear3(adProduct, adIdentity);

    const double adP[3] = {3, 4, 1};
    double adBack[3];
    MatrixMath::transformPoint3(adOut, adM, adP);
    MatrixMath::transformPoint3(adBack, adInv, adOut);
    EXPECT_NEAR(adBack[0], 3.0, 1e-12);
    EXPECT_NEAR(adBack[1], 4.0, 1e-12);
    EXPECT_NEAR(adBack[2], 1.0, 1e-12);
}

TEST(MatrixMath, DeterminantsOfGeneralMatrices)
{
    // Column-major; the determinant does not depend on the order anyway.
    const double adM3[9] = {2, 0, 1, 1, 3, 2, 1, 1, 2};
    // As rows 2 1 1, 0 3 1, 1 2 2, expansion along the first row gives 2 x 4 + 1 − 3 = 6.
    EXPECT_DOUBLE_EQ(MatrixMath::getDet3(adM3), 6.0);
    const float afM3[9] = {2, 0, 1, 1, 3, 2, 1, 1, 2};
    EXPECT_FLOAT_EQ(MatrixMath::getDet3(afM3), 6.0f);
    // The float form multiplies in single precision: 0.1f^3 is not 0.1^3.
    const float afScale[9] = {0.1f, 0, 0, 0, 0.1f, 0, 0, 0, 0.1f};
    EXPECT_EQ(MatrixMath::getDet3(afScale), 0.1f * 0.1f * 0.1f);

    const double adM4[16] = {1, 2, 0, 1, 0, 1, 3, 0, 2, 0, 1, 1, 1, 1, 0, 2};
    // By cofactor expansion: 16.
    EXPECT_DOUBLE_EQ(MatrixMath::getDet(adM4), 16.0);
}
