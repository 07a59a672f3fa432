#include "ObjectTestSupport.h"

#include "ProjectFile.h"
#include "VexaStream.h"

#include <functional>
#include <string>

using namespace objtest;

namespace {

constexpr unsigned kCurveClassId = QZ_Nurbs::kUniqueID;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTableSag = 1e-4; // table interpolation against the exact loop, radius 10

class CurveFactory : public Plugin
{
public:
    unsigned UniqueID() override { return kCurveClassId; }
    Plugged* Create() override { return new QZ_Nurbs(); }
};

std::vector<Vec3d> Polygon(int n, double radius)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i)
        points.push_back(Vec3d(radius * std::cos(2 * kPi * i / n),
                               radius * std::sin(2 * kPi * i / n), 0.3 * radius * (i % 2)));
    return points;
}

std::vector<std::uint8_t> SavedBytes(QZ_Nurbs& object)
{
    VexaMemoryOutputStream s;
    EXPECT_EQ(object.Save(s), 1);
    return s.Bytes();
}

// The object through a project in memory and back, as the host saves and loads it.
class LoopProject : public ::testing::Test
{
protected:
    void SetUp() override { globalCore.RegisterFactory(new CurveFactory()); }
    void TearDown() override
    {
        for (Plugged* p : m_loaded)
            delete p;
    }

    QZ_Nurbs* Reloaded(QZ_Nurbs& object)
    {
        VexaMemoryOutputStream out;
        std::string error;
        EXPECT_TRUE(SaveProjectToStream(out, {&object}, &error)) << error;
        VexaInputStream in(out.Bytes());
        const std::size_t before = m_loaded.size();
        EXPECT_TRUE(LoadProjectFromStream(in, "memory", &m_loaded, &error)) << error;
        if (m_loaded.size() != before + 1)
            return nullptr;
        return dynamic_cast<QZ_Nurbs*>(m_loaded.back());
    }

    // The curve in memory is the one its saved form gives: same flag, points, records (to the
    // bit) and length.
    void ExpectSameAfterReload(QZ_Nurbs& object)
    {
        QZ_Nurbs* copy = Reloaded(object);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Peer::Closed(*copy), Peer::Closed(object));
        ASSERT_EQ(Peer::NumPoints(*copy), Peer::NumPoints(object));
        EXPECT_EQ(copy->CurveLength(), object.CurveLength());
        for (int i = 0; i < static_cast<int>(Peer::NumPoints(object)); ++i) {
            const GlobalPointInfo a = Peer::GetGlobalPointInfo(object, i);
            const GlobalPointInfo b = Peer::GetGlobalPointInfo(*copy, i);
            EXPECT_EQ(a.position, b.position) << "point " << i;
            EXPECT_EQ(a.parameter, b.parameter) << "point " << i;
            EXPECT_EQ(a.length, b.length) << "point " << i;
            EXPECT_EQ(a.tangent, b.tangent) << "point " << i;
            EXPECT_EQ(a.bend, b.bend) << "point " << i;
        }
    }

    CoreStateGuard m_guard;
    std::vector<Plugged*> m_loaded; // owned
};

// Every edit of a loop keeps it a loop, and what it leaves in memory is what a reload gives.
TEST_F(LoopProject, EveryEditKeepsTheLoopAndItsSavedForm)
{
    struct Edit
    {
        const char* name;
        std::function<void(QZ_Nurbs&)> apply;
        std::uint32_t count; // points afterwards
    };
    const std::vector<Edit> edits = {
        {"drag",
         [](QZ_Nurbs& o) {
             Peer::SetGlobalPoint(o, 0, Vec3d(12.0, 1.0, 2.0));
             Peer::Curve(o)->Rebuild();
         },
         6},
        {"insert on the closing stretch",
         [](QZ_Nurbs& o) {
             Peer::ActivePoint(o) = 6;
             Peer::AddNewPoint(o, Vec3d(9.0, -6.0, 0.0));
         },
         7},
        {"delete point 0",
         [](QZ_Nurbs& o) {
             Peer::ActivePoint(o) = 0;
             Peer::DeleteActivePoint(o);
         },
         5},
        {"flip", [](QZ_Nurbs& o) { o.Update(QZ_Nurbs::kFlipParam, &globalCore.currentContext); },
         6},
        {"resample to 9",
         [](QZ_Nurbs& o) {
             SetIntParam(o, QZ_Nurbs::kNumPointsParam, 9);
             o.Update(QZ_Nurbs::kNumPointsParam, &globalCore.currentContext);
         },
         9},
        {"resample to 4",
         [](QZ_Nurbs& o) {
             SetIntParam(o, QZ_Nurbs::kNumPointsParam, 4);
             o.Update(QZ_Nurbs::kNumPointsParam, &globalCore.currentContext);
         },
         4},
        {"drop points 4 and 5",
         [](QZ_Nurbs& o) {
             globalCore.SetPlanetRadius(5.0);
             SetIntParam(o, QZ_Nurbs::kSelectLowParam, 4);
             SetIntParam(o, QZ_Nurbs::kSelectHighParam, 5);
             o.Update(QZ_Nurbs::kSelectHighParam, &globalCore.currentContext);
             SetIntParam(o, QZ_Nurbs::kDropParam, 1);
             o.Update(QZ_Nurbs::kDropParam, &globalCore.currentContext);
         },
         6},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        auto object = MakePlacedObject(Polygon(6, 10.0), true);
        const double before = object->CurveLength();
        edit.apply(*object);
        EXPECT_TRUE(Peer::Closed(*object));
        EXPECT_EQ(Peer::NumPoints(*object), edit.count);
        EXPECT_EQ(Peer::Curve(*object)->PointCount(), static_cast<int>(edit.count));
        EXPECT_TRUE(Peer::Curve(*object)->Closed());
        EXPECT_GT(object->CurveLength(), 0.2 * before);
        ExpectSameAfterReload(*object);
    }
}

// The drop of a selected range on a loop moves those points onto the planet (radius 5 here)
// and leaves the others.
TEST_F(LoopProject, DropMovesTheSelectedRangeOnly)
{
    auto object = MakePlacedObject(Polygon(6, 10.0), true);
    globalCore.SetPlanetRadius(5.0);
    SetIntParam(*object, QZ_Nurbs::kSelectLowParam, 4);
    SetIntParam(*object, QZ_Nurbs::kSelectHighParam, 5);
    object->Update(QZ_Nurbs::kSelectHighParam, &globalCore.currentContext);
    SetIntParam(*object, QZ_Nurbs::kDropParam, 1);
    object->Update(QZ_Nurbs::kDropParam, &globalCore.currentContext);
    const std::vector<Vec3d> before = Polygon(6, 10.0);
    for (int i = 0; i < 6; ++i) {
        const Vec3d p = Peer::GetGlobalPoint(*object, i);
        if (i >= 4)
            EXPECT_NEAR(p.Length(), 5.0, 1e-9) << "point " << i;
        else
            EXPECT_EQ(p, before[static_cast<std::size_t>(i)]) << "point " << i;
    }
    EXPECT_TRUE(Peer::Closed(*object));
}

// Flipping reverses the points; the rebuilt curve is theirs (the same as a reload gives), and a
// second flip gives back the saved form byte for byte. Open paths of 2 and 3 points take the
// doubled-end layout, loops from 3 points one record per point.
TEST_F(LoopProject, FlipRebuildsTheCurveOfTheReversedPoints)
{
    for (bool closed : {false, true}) {
        for (int n = closed ? 3 : 2; n <= 64; n += (n < 8 ? 1 : 7)) {
            SCOPED_TRACE(std::string(closed ? "closed " : "open ") + std::to_string(n));
            std::vector<Vec3d> points;
            for (int i = 0; i < n; ++i)
                points.push_back(Vec3d(3.0 * std::cos(0.9 * i) + i, std::sin(1.7 * i), 0.1 * i));
            auto object = MakePlacedObject(points, closed);
            EXPECT_EQ(Peer::Curve(*object)->PointCount(), closed || n >= 4 ? n : 4);
            const std::vector<std::uint8_t> original = SavedBytes(*object);
            object->Update(QZ_Nurbs::kFlipParam, &globalCore.currentContext);
            EXPECT_EQ(Peer::GetGlobalPoint(*object, 0), points.back());
            ExpectSameAfterReload(*object);
            object->Update(QZ_Nurbs::kFlipParam, &globalCore.currentContext);
            EXPECT_EQ(SavedBytes(*object), original);
        }
    }
}

// A regular pentagon resampled to 10 points: points at s = i L / 10 around the lap from point
// 0, so by symmetry every other new point is an old one, and the lap stays.
TEST(LoopResample, SpreadsThePointsAroundTheWholeLap)
{
    std::vector<Vec3d> pentagon;
    for (int i = 0; i < 5; ++i)
        pentagon.push_back(
            Vec3d(10.0 * std::cos(0.4 * kPi * i), 10.0 * std::sin(0.4 * kPi * i), 0));
    auto object = MakePlacedObject(pentagon, true);
    const double lap = object->CurveLength();
    SetIntParam(*object, QZ_Nurbs::kNumPointsParam, 10);
    object->Update(QZ_Nurbs::kNumPointsParam, &globalCore.currentContext);
    ASSERT_EQ(Peer::NumPoints(*object), 10u);
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(Near(Peer::GetGlobalPoint(*object, 2 * k),
                         pentagon[static_cast<std::size_t>(k)], kTableSag))
            << "point " << 2 * k;
    EXPECT_NEAR(object->CurveLength(), lap, 1e-3 * lap);
}

// A stored closed path of 2 points makes no loop: it loads as open and saves as open.
TEST_F(LoopProject, StoredClosedPairLoadsAndSavesAsOpen)
{
    VexaMemoryOutputStream block;
    block << std::string("pair");
    const Matrix identity;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            block << identity.m[r][c];
    block << 2u << true << Vec3d() << Vec3d(0, 0, 0) << Vec3d(10, 0, 0);
    QZ_Nurbs object;
    SetIntParam(object, QZ_Nurbs::kNumPointsParam, 2);
    VexaInputStream in(block.Bytes());
    ASSERT_EQ(object.Load(in), 1);
    TList<Plugged*> scene;
    ASSERT_EQ(object.PostLoad(&scene), 1);
    EXPECT_FALSE(Peer::Closed(object));
    EXPECT_NEAR(object.CurveLength(), 10.0, 1e-6);
    const std::vector<std::uint8_t> saved = SavedBytes(object);
    VexaInputStream again(saved);
    std::string name;
    again >> name;
    double entry = 0.0;
    for (int k = 0; k < 16; ++k)
        again >> entry;
    unsigned count = 0;
    bool closed = true;
    again >> count >> closed;
    EXPECT_EQ(count, 2u);
    EXPECT_FALSE(closed);
}

// The square (0,0,0) (10,0,0) (10,10,0) (0,10,0): a ray straight down onto the loop midway
// along the closing stretch from (0,10,0) back to point 0 hits the curve there, and a point
// inserted at the hit goes after the last point.
TEST(LoopHit, ClosingStretchInsertsAfterTheLastPoint)
{
    CoreStateGuard guard;
    FixedPixelCamera camera(0.01);
    globalCore.currentCamera = &camera;
    auto object = MakePlacedObject(
        {Vec3d(0, 0, 0), Vec3d(10, 0, 0), Vec3d(10, 10, 0), Vec3d(0, 10, 0)}, true);
    const GlobalPointInfo last = Peer::GetGlobalPointInfo(*object, 3);
    Vec3d onCurve;
    Vec3d tangent;
    Vec3d bend;
    object->EvaluatePoint(0.5 * (last.parameter + 1.0), onCurve, tangent, bend);
    EXPECT_LT(onCurve.x, 0.0); // the loop bulges outside the square
    EXPECT_NEAR(onCurve.y, 5.0, 0.5);

    Vec3d hit;
    int pointIndex = 7;
    int insertIndex = 7;
    ASSERT_EQ(Peer::FastHit(*object, onCurve + Vec3d(0, 0, 100), Vec3d(0, 0, -1), hit, pointIndex,
                            insertIndex),
              1);
    EXPECT_EQ(pointIndex, -1);
    EXPECT_EQ(insertIndex, 4);
    Peer::ActivePoint(*object) = insertIndex;
    Peer::AddNewPoint(*object, hit);
    ASSERT_EQ(Peer::NumPoints(*object), 5u);
    EXPECT_EQ(Peer::GetGlobalPoint(*object, 4), hit);
    EXPECT_EQ(Peer::GetGlobalPoint(*object, 0), Vec3d(0, 0, 0));
}

// The preview of a loop closes on itself: the polyline starts and ends at point 0, and there is
// one marker for each point.
TEST(LoopPreview, PolylineClosesAndEveryPointHasOneMarker)
{
    CoreStateGuard guard;
    FixedPixelCamera camera(0.01);
    auto object = MakePlacedObject(Polygon(7, 10.0), true);
    object->PreparePreview(&camera, &globalCore.currentContext);
    const Vec3d* polyline = Peer::PreviewPoints(*object);
    EXPECT_TRUE(Near(polyline[0], Polygon(7, 10.0)[0], 1e-12));
    EXPECT_TRUE(Near(polyline[QZ_Nurbs::kPreviewCount - 1], Polygon(7, 10.0)[0], 1e-9));
    EXPECT_EQ(Peer::MarkerCount(*object), 7u);
}

} // namespace
