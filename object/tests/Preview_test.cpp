#include "ObjectTestSupport.h"

#include <string>

using namespace objtest;

namespace {
constexpr double kTableRounding = 1e-9; // scene units, interpolated samples of a straight line
constexpr double kRounding = 1e-9;      // scene units, transforms of coordinates around 1000

std::vector<Vec3d> StraightRow()
{
    return {Vec3d(0, 0, 0), Vec3d(10.0 / 3.0, 0, 0), Vec3d(20.0 / 3.0, 0, 0), Vec3d(10, 0, 0)};
}

TEST(PreviewGuards, NullCameraOrNoCurveLeavesPreviewAsItWas)
{
    FixedPixelCamera camera(0.01);
    const Vec3d sentinel(1.0, 2.0, 3.0);

    auto placed = MakePlacedObject(StraightRow());
    Peer::PreviewPoints(*placed)[0] = sentinel;
    placed->PreparePreview(nullptr, nullptr);
    EXPECT_EQ(Peer::PreviewPoints(*placed)[0], sentinel);
    EXPECT_EQ(Peer::Markers(*placed), nullptr);

    QZ_Nurbs unplaced;
    Peer::PreviewPoints(unplaced)[0] = sentinel;
    unplaced.PreparePreview(&camera, nullptr);
    EXPECT_EQ(Peer::PreviewPoints(unplaced)[0], sentinel);
    EXPECT_EQ(Peer::Markers(unplaced), nullptr);
}

// The straight curve x = 10 t: entry i of the polyline lies at x = i / 100.
TEST(PreviewPolyline, RunsFromFirstPointToCurveEnd)
{
    auto object = MakePlacedObject(StraightRow());
    FixedPixelCamera camera(0.01);
    object->PreparePreview(&camera, nullptr);
    const Vec3d* polyline = Peer::PreviewPoints(*object);
    EXPECT_TRUE(Near(polyline[0], Vec3d(0.0, 0.0, 0.0), kTableRounding));
    EXPECT_TRUE(Near(polyline[500], Vec3d(5.0, 0.0, 0.0), kTableRounding));
    EXPECT_TRUE(Near(polyline[QZ_Nurbs::kPreviewCount - 1], Vec3d(10.0, 0.0, 0.0), kTableRounding));
}

TEST(PreviewMarkers, BufferCoversCurrentPointsAndIsReplaced)
{
    auto object = MakePlacedObject(StraightRow());
    FixedPixelCamera camera(0.01);
    object->PreparePreview(&camera, nullptr);
    EXPECT_EQ(Peer::MarkerCount(*object), 4u);
    Peer::ActivePoint(*object) = 4;
    Peer::AddNewPoint(*object, Vec3d(12.0, 0.0, 0.0));
    EXPECT_EQ(object->UpdatePreview(&camera, nullptr), 1);
    EXPECT_EQ(Peer::MarkerCount(*object), 5u);
    for (int k = 0; k < 5 * 5; ++k)
        EXPECT_TRUE(IsFinite(Peer::Markers(*object)[k])) << "vector " << k;

    object->DeletePreview();
    object->DeletePreview();
    EXPECT_EQ(Peer::Markers(*object), nullptr);
    EXPECT_EQ(Peer::MarkerCount(*object), 0u);
}

class MarkerShape : public ::testing::TestWithParam<double>
{
};

// The straight curve along x, moved to z = 1000 above the planet centre. At world point W =
// (x, 0, 1000) the curve runs along d = (1, 0, 0); d x W = (0, -1000, 0), so the marker's
// across-the-ground axis is (0, -1, 0) and d x that is (0, 0, -1). With s = 5 pixels the base
// centre is W - 1.5 s d, the corners lie s from it on those axes, the tip 1.5 s ahead of W.
TEST_P(MarkerShape, IsPyramidScaledByPixelSize)
{
    const double pixel = GetParam();
    const double s = 5.0 * pixel;
    const Vec3d move(0.0, 0.0, 1000.0);
    auto object = MakePlacedObject(StraightRow());
    Peer::MoveBy(*object, move);
    FixedPixelCamera camera(pixel);
    object->PreparePreview(&camera, nullptr);

    const Vec3d* markers = Peer::Markers(*object);
    ASSERT_NE(markers, nullptr);
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE("point " + std::to_string(j));
        const Vec3d w = StraightRow()[j]; // object space; world is w + move
        const Vec3d base = w - Vec3d(1.5 * s, 0.0, 0.0);
        EXPECT_TRUE(Near(markers[5 * j + 0], base + Vec3d(0.0, -s, 0.0), kRounding));
        EXPECT_TRUE(Near(markers[5 * j + 1], base + Vec3d(0.0, 0.0, -s), kRounding));
        EXPECT_TRUE(Near(markers[5 * j + 2], base + Vec3d(0.0, s, 0.0), kRounding));
        EXPECT_TRUE(Near(markers[5 * j + 3], base + Vec3d(0.0, 0.0, s), kRounding));
        EXPECT_TRUE(Near(markers[5 * j + 4], w + Vec3d(1.5 * s, 0.0, 0.0), kRounding));
    }
}

INSTANTIATE_TEST_SUITE_P(Object, MarkerShape, ::testing::Values(0.01, 0.02, 3.0));

struct DegenerateCase
{
    const char* name;
    std::vector<Vec3d> points;
};
void PrintTo(const DegenerateCase& c, std::ostream* os)
{
    *os << c.name;
}

class DegenerateMarker : public ::testing::TestWithParam<DegenerateCase>
{
};

// Where the frame cannot be formed from the curve (no tangent, or a curve running along the
// line through the planet centre) the marker still is a finite square of half-diagonal s
// across its axis, with the tip 3 s from the base centre.
TEST_P(DegenerateMarker, IsFiniteSquarePyramid)
{
    const DegenerateCase c = GetParam();
    constexpr double kPixel = 0.01;
    constexpr double s = 5.0 * kPixel;
    auto object = MakePlacedObject(c.points);
    FixedPixelCamera camera(kPixel);
    object->PreparePreview(&camera, nullptr);
    const Vec3d* markers = Peer::Markers(*object);
    ASSERT_NE(markers, nullptr);
    for (std::size_t j = 0; j < c.points.size(); ++j) {
        SCOPED_TRACE("point " + std::to_string(j));
        const Vec3d* m = markers + 5 * j;
        for (int k = 0; k < 5; ++k)
            ASSERT_TRUE(IsFinite(m[k])) << "vector " << k;
        const Vec3d centre = (m[0] + m[2]) * 0.5;
        const Vec3d axis = (m[4] - centre) / (3.0 * s);
        EXPECT_NEAR(axis.Length(), 1.0, kRounding);
        EXPECT_NEAR((m[0] - centre).Length(), s, kRounding);
        EXPECT_NEAR((m[1] - centre).Length(), s, kRounding);
        EXPECT_NEAR((m[0] - centre).Dot(axis), 0.0, kRounding);
        EXPECT_NEAR((m[1] - centre).Dot(axis), 0.0, kRounding);
        EXPECT_NEAR((m[0] - centre).Dot(m[1] - centre), 0.0, kRounding);
    }
}

INSTANTIATE_TEST_SUITE_P(Object, DegenerateMarker,
                         ::testing::Values(DegenerateCase{"ZeroTangent",
                                                          {Vec3d(5, 5, 5), Vec3d(5, 5, 5),
                                                           Vec3d(5, 5, 5), Vec3d(5, 5, 5)}},
                                           DegenerateCase{"AlongRadialLine",
                                                          {Vec3d(0, 0, 1000), Vec3d(0, 0, 1010),
                                                           Vec3d(0, 0, 1020), Vec3d(0, 0, 1030)}},
                                           DegenerateCase{"PointAtPlanetCentre",
                                                          {Vec3d(0, 0, 0), Vec3d(0, 0, 10),
                                                           Vec3d(0, 0, 20), Vec3d(0, 0, 30)}}),
                         [](const ::testing::TestParamInfo<DegenerateCase>& info) {
                             return info.param.name;
                         });

} // namespace
