#include "ObjectTestSupport.h"

#include <cmath>

using namespace objtest;

namespace {
constexpr double kRounding = 1e-12;     // scene units, one transform of small coordinates
constexpr double kTableRounding = 1e-9; // scene units, samples at the ends of a straight curve

std::vector<Vec3d> Bent()
{
    return {Vec3d(0, 0, 0), Vec3d(3, 1, 0), Vec3d(6, -1, 2), Vec3d(10, 0, 1)};
}

TEST(ObjectTransform, TranslateMovesWorldPositionsNotObjectPoints)
{
    auto object = MakePlacedObject(Bent());
    const Vec3d v(5.0, -2.0, 7.0);
    object->Translate(v, nullptr, nullptr);
    const std::vector<Vec3d> points = UserPoints(*object);
    EXPECT_EQ(points, Bent());
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(Near(object->Transform() * points[i], Bent()[i] + v, kRounding));
}

// A quarter turn about z takes (x, y, z) to (-y, x, z) about the object's origin.
TEST(ObjectTransform, RotateTurnsWorldPositionsNotObjectPoints)
{
    auto object = MakePlacedObject(Bent());
    object->Rotate(Vec3d(0.0, 0.0, 1.0), 2.0 * std::atan(1.0), nullptr, nullptr);
    const std::vector<Vec3d> points = UserPoints(*object);
    EXPECT_EQ(points, Bent());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3d p = Bent()[i];
        EXPECT_TRUE(Near(object->Transform() * points[i], Vec3d(-p.y, p.x, p.z), kRounding));
    }
}

TEST(ObjectTransform, ScaleChangesNothing)
{
    auto object = MakePlacedObject(Bent());
    object->Translate(Vec3d(1.0, 2.0, 3.0), nullptr, nullptr);
    const Matrix before = object->Transform();
    Matrix start = before;
    object->Scale(Vec3d(2.0, 3.0, 4.0), nullptr, nullptr);
    object->Scale(Vec3d(0.5, 0.5, 0.5), &start, &start);
    EXPECT_EQ(object->Transform(), before);
    EXPECT_EQ(UserPoints(*object), Bent());
}

TEST(ObjectBounds, NewObjectHasDegenerateBoxAtOrigin)
{
    QZ_Nurbs object;
    const BBox3d box = object.PrimBoundBox(nullptr);
    EXPECT_EQ(box.min, Vec3d());
    EXPECT_EQ(box.max, Vec3d());
}

// The straight curve from (0, 0, 0) to (10, 0, 0): the box of its polyline is the segment.
TEST(ObjectBounds, StraightCurveBoxAfterPreviewCoversBothEnds)
{
    auto object = MakePlacedObject(
        {Vec3d(0, 0, 0), Vec3d(10.0 / 3.0, 0, 0), Vec3d(20.0 / 3.0, 0, 0), Vec3d(10, 0, 0)});
    FixedPixelCamera camera(0.01);
    object->PreparePreview(&camera, nullptr);
    const BBox3d box = object->PrimBoundBox(nullptr);
    EXPECT_TRUE(Near(box.min, Vec3d(0.0, 0.0, 0.0), kTableRounding));
    EXPECT_TRUE(Near(box.max, Vec3d(10.0, 0.0, 0.0), kTableRounding));
}

} // namespace
