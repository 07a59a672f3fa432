/*
 * Tests of the transform and box arithmetic. Most matrix tests share one composite transform whose
 * effect on (1, 0, 0) is worked out by hand, so a wrong multiplication order, rotation sense or
 * translation row gives a different point. Results that pass through rounding are compared within
 * kRounding; exact equality is kept for paths that run the same arithmetic or involve no rounding.
 */
#include "VexaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr double kRounding = 1e-12; // products of a few unit-sized terms
constexpr double kHalfPi = 1.57079632679489661923;

void ExpectNear(const Vec3d& actual, const Vec3d& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kRounding);
    EXPECT_NEAR(actual.y, expected.y, kRounding);
    EXPECT_NEAR(actual.z, expected.z, kRounding);
}

void ExpectIdentity(const Matrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], r == c ? 1.0 : 0.0, kRounding) << r << "," << c;
}

// Scale 2, a quarter turn about z, then a move by (10, 20, 30): (1, 0, 0) goes to (2, 0, 0),
// then to (0, 2, 0), then to (10, 22, 30).
Matrix ScaleTurnMove()
{
    return Matrix::Scaling(2.0) * Matrix::Rotation(Vec3d(0.0, 0.0, 1.0), kHalfPi) *
           Matrix::Translation(Vec3d(10.0, 20.0, 30.0));
}
} // namespace

TEST(Matrix, AppliesInProductOrderToRowVectors)
{
    const Matrix m = ScaleTurnMove();
    ExpectNear(Vec3d(1.0, 0.0, 0.0) * m, Vec3d(10.0, 22.0, 30.0));
    // Scaling gives (0, 0, 2), the turn about z leaves it there, and the move adds (10, 20, 30).
    ExpectNear(Vec3d(0.0, 0.0, 1.0) * m, Vec3d(10.0, 20.0, 32.0));
}

TEST(Matrix, BothProductFormsAndInPlaceAgree)
{
    const Matrix m = ScaleTurnMove();
    const Vec3d p(1.5, -2.0, 0.25);
    const Vec3d a = p * m;
    const Vec3d b = m * p;
    Vec3d c = p;
    c *= m;
    // Exact equality holds because the other two forms both call point * matrix.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
}

TEST(Matrix, RotationIsRightHanded)
{
    // A quarter turn about each axis takes the next axis to the one after it.
    ExpectNear(Vec3d(1, 0, 0) * Matrix::Rotation(Vec3d(0, 0, 1), kHalfPi), Vec3d(0, 1, 0));
    ExpectNear(Vec3d(0, 1, 0) * Matrix::Rotation(Vec3d(1, 0, 0), kHalfPi), Vec3d(0, 0, 1));
    // The axis has length 3 on purpose: unless it is normalised, the result is no pure rotation.
    ExpectNear(Vec3d(0, 0, 1) * Matrix::Rotation(Vec3d(0, 3, 0), kHalfPi), Vec3d(1, 0, 0));
    // A zero axis gives no rotation.
    EXPECT_EQ(Matrix::Rotation(Vec3d(), 1.0), Matrix());
}

TEST(Matrix, DirectionApplyIgnoresTranslation)
{
    const Vec3d d = Vec3d(1.0, 0.0, 0.0).DirectionApply(ScaleTurnMove());
    ExpectNear(d, Vec3d(0.0, 2.0, 0.0)); // scaled and turned, not moved, not renormalised
}

TEST(Matrix, InvertUndoesTheTransform)
{
    const Matrix m = ScaleTurnMove();
    Matrix inverse = m;
    ASSERT_TRUE(inverse.Invert());
    ExpectIdentity(m * inverse);
    ExpectIdentity(inverse * m);
    ExpectNear(Vec3d(10.0, 22.0, 30.0) * inverse, Vec3d(1.0, 0.0, 0.0));
    // Inverse runs Invert on a copy, so the two agree to the last bit.
    EXPECT_EQ(m.Inverse(), inverse);
}

TEST(Matrix, InvertNeedsPivotingForAPermutation)
{
    // Swaps x and y: the first pivot in place is 0.
    Matrix swap;
    swap.m[0][0] = 0.0;
    swap.m[0][1] = 1.0;
    swap.m[1][0] = 1.0;
    swap.m[1][1] = 0.0;
    Matrix inverse = swap;
    ASSERT_TRUE(inverse.Invert());
    // Swapping twice restores the order, so this matrix is its own inverse, and pivots of 1 bring
    // in no rounding.
    EXPECT_EQ(inverse, swap);
}

TEST(Matrix, InvertRefusesAndKeepsAMatrixWithoutInverse)
{
    const Matrix flat = Matrix::Scaling(0.0);
    Matrix m = flat;
    // The first column is all zeros, so no pivot is found there.
    EXPECT_FALSE(m.Invert());
    EXPECT_EQ(m, flat);

    Matrix infinite;
    // The infinity is taken as the first pivot; its reciprocal 0 clears the 1 in the last column
    // of that row, and the elimination then finds no pivot for that column.
    infinite.m[3][0] = std::numeric_limits<double>::infinity();
    m = infinite;
    EXPECT_FALSE(m.Invert());
    EXPECT_EQ(m.m[3][0], std::numeric_limits<double>::infinity());

    Matrix notANumber;
    notANumber.m[1][1] = std::numeric_limits<double>::quiet_NaN();
    m = notANumber;
    EXPECT_FALSE(m.Invert());
    // NaN is unequal to itself, so comparing with notANumber by == would fail even for an
    // unchanged matrix.
    EXPECT_TRUE(std::isnan(m.m[1][1]));
}

TEST(BBox3d, IncludeGrowsToContainEveryPoint)
{
    // Starts as the single point (1, 1, 1). The first Include gives (-2, 1, 1) to (1, 3, 1), the
    // second lowers min.y to 0 and raises max.z to 5.
    BBox3d box(Vec3d(1.0, 1.0, 1.0), Vec3d(1.0, 1.0, 1.0));
    box.Include(Vec3d(-2.0, 3.0, 1.0));
    box.Include(Vec3d(0.0, 0.0, 5.0));
    EXPECT_EQ(box.min, Vec3d(-2.0, 0.0, 1.0));
    EXPECT_EQ(box.max, Vec3d(1.0, 3.0, 5.0));
}

TEST(BBox3d, InsideCountsFacesAndRejectsJustOutside)
{
    const BBox3d box(Vec3d(0.0, 0.0, 0.0), Vec3d(1.0, 2.0, 3.0));
    EXPECT_NE(box.Inside(Vec3d(0.5, 1.0, 1.5)), 0);
    EXPECT_NE(box.Inside(Vec3d(0.0, 2.0, 3.0)), 0); // a corner
    const double e = 1e-9;
    // Each point below leaves the box along one axis only, so each checks a single comparison.
    EXPECT_EQ(box.Inside(Vec3d(-e, 1.0, 1.0)), 0);
    EXPECT_EQ(box.Inside(Vec3d(0.5, 2.0 + e, 1.0)), 0);
    EXPECT_EQ(box.Inside(Vec3d(0.5, 1.0, 3.0 + e)), 0);
}
