/*
 * Checks how Object changes its transform and keeps the inverse in step with it. Points are row
 * vectors, so p * Transform() goes from object to world and p * InverseTransform() goes back. The
 * tests move, turn or scale an object, follow a few points through the result, and call
 * ExpectInStep to confirm that both matrices still belong together.
 */
#include "VexaCore.h"

#include <gtest/gtest.h>

namespace {
constexpr double kRounding = 1e-12; // unit-sized products
constexpr double kHalfPi = 1.57079632679489661923;

void ExpectNear(const Vec3d& actual, const Vec3d& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kRounding);
    EXPECT_NEAR(actual.y, expected.y, kRounding);
    EXPECT_NEAR(actual.z, expected.z, kRounding);
}

void ExpectInStep(const Object& object)
{
    // A transform times its inverse is the identity; an update that changed only one of the two
    // shows up here as a wrong entry.
    const Matrix product = object.Transform() * object.InverseTransform();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0 : 0.0, kRounding) << r << "," << c;
}

Vec3d Origin(const Object& object)
{
    return Vec3d() * object.Transform();
}
} // namespace

TEST(Object, TranslateMovesFromTheCurrentOrTheStartTransform)
{
    Object object;
    object.Translate(Vec3d(1.0, 2.0, 3.0), nullptr, nullptr);
    ExpectNear(Origin(object), Vec3d(1.0, 2.0, 3.0));
    ExpectInStep(object);

    object.TransformStart();
    Matrix start = object.Transform();
    // With a start matrix given, the move is applied to that matrix and not to the current one.
    // The second call replaces the first, so x ends at 1 + 2 = 3 and not at 1 + 1 + 2 = 4.
    object.Translate(Vec3d(1.0, 0.0, 0.0), &start, nullptr);
    object.Translate(Vec3d(2.0, 0.0, 0.0), &start, nullptr); // the drag so far, not a step
    ExpectNear(Origin(object), Vec3d(3.0, 2.0, 3.0));
    ExpectInStep(object);
}

TEST(Object, RotateTurnsAboutTheWorldAxisThroughTheOrigin)
{
    Object object;
    object.Translate(Vec3d(5.0, 0.0, 0.0), nullptr, nullptr);
    // The axis has length 2 on purpose: its length must not affect the angle or the size of the
    // result.
    object.Rotate(Vec3d(0.0, 0.0, 2.0), kHalfPi, nullptr, nullptr);
    ExpectNear(Origin(object), Vec3d(5.0, 0.0, 0.0));                            // the origin stays
    ExpectNear(Vec3d(1.0, 0.0, 0.0) * object.Transform(), Vec3d(5.0, 1.0, 0.0)); // x turns to y
    ExpectInStep(object);
    ExpectNear(Vec3d(5.0, 1.0, 0.0) * object.InverseTransform(), Vec3d(1.0, 0.0, 0.0));
}

TEST(Object, SetUnitScaleKeepsTurnAndPosition)
{
    Object object;
    object.Rotate(Vec3d(0.0, 0.0, 1.0), kHalfPi, nullptr, nullptr);
    object.Translate(Vec3d(0.0, 0.0, 4.0), nullptr, nullptr);
    object.Scale(Vec3d(2.0, 3.0, 0.5), nullptr, nullptr);
    ExpectNear(Origin(object), Vec3d(0.0, 0.0, 4.0)); // scaled about the origin
    // The turn takes (1, 0, 0) to (0, 1, 0), and the scale then acts along the world axes, so the
    // y factor 3 applies and not the x factor 2.
    ExpectNear(Vec3d(1.0, 0.0, 0.0) * object.Transform(), Vec3d(0.0, 3.0, 4.0));
    ExpectInStep(object);
    object.SetUnitScale();
    ExpectNear(Origin(object), Vec3d(0.0, 0.0, 4.0));
    ExpectNear(Vec3d(1.0, 0.0, 0.0) * object.Transform(), Vec3d(0.0, 1.0, 4.0));
    // The z axis was shrunk to 0.5. At unit length again it reaches 4 + 1 = 5.
    ExpectNear(Vec3d(0.0, 0.0, 1.0) * object.Transform(), Vec3d(0.0, 0.0, 5.0));
    ExpectInStep(object);
}

TEST(Object, TransformEndRecomputesTheInverse)
{
    // A derived object may write m_transform directly during a drag.
    struct Direct : Object
    {
        void Put(const Matrix& t) { m_transform = t; }
    } object;
    object.Put(Matrix::Translation(Vec3d(0.0, -7.0, 0.0)));
    object.TransformEnd();
    ExpectInStep(object);
    object.Put(Matrix::Scaling(0.0)); // singular: the inverse keeps its last value
    object.ConformMatrices();
    // The inverse is still that of the move by (0, -7, 0), which takes the origin to (0, 7, 0).
    ExpectNear(Vec3d() * object.InverseTransform(), Vec3d(0.0, 7.0, 0.0));
}

TEST(Object, SetTransformRefusesASingularMatrix)
{
    Object object;
    ASSERT_TRUE(object.SetTransform(Matrix::Scaling(2.0)));
    EXPECT_FALSE(object.SetTransform(Matrix::Scaling(0.0)));
    // A refused matrix leaves the earlier transform and its inverse in place, so the pair still
    // matches.
    EXPECT_EQ(object.Transform(), Matrix::Scaling(2.0));
    ExpectInStep(object);
}

TEST(Object, CopyKeepsBothMatrices)
{
    Object object;
    object.Translate(Vec3d(1.0, 1.0, 1.0), nullptr, nullptr);
    Object copy(object);
    EXPECT_EQ(copy.Transform(), object.Transform());
    EXPECT_EQ(copy.InverseTransform(), object.InverseTransform());
    Object assigned;
    assigned = object;
    EXPECT_EQ(assigned.InverseTransform(), object.InverseTransform());
}
