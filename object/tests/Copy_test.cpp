/*
 * Checks that cloning, copy construction and assignment give a QZ_Nurbs a curve of its own with
 * the same points and length. The clone tests start from a closed object read from a stream
 * written by hand, and read the closed flag and stored vector back by saving the clone. The other
 * tests mostly start from placed objects with a preview, because a copy takes over the polyline
 * but not the markers. Several tests delete one side and then query the survivor, so a curve
 * shared between the two would show up.
 */
#include "ObjectTestSupport.h"

#include <string>

using namespace objtest;

namespace {
constexpr unsigned kCurveClassId = 0x80000113u;
constexpr double kPixelSize = 0.01; // scene units per pixel of the preview camera

class CurveFactory : public Plugin
{
public:
    unsigned UniqueID() override { return kCurveClassId; }
    Plugged* Create() override { return new QZ_Nurbs(); }
};

// The x coordinate grows by 2 per point, so no two points coincide, while y and z bend the row
// unevenly: point 2 is (4, 3 sin 1.8, 1).
std::vector<Vec3d> Wave(int n)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i)
        points.push_back(Vec3d(2.0 * i, std::sin(0.9 * i) * 3.0, 0.25 * i * i));
    return points;
}

// A closed object with a stored vector, as only loading can make one: the stored form is the
// base data (name, 16 transform entries) and the block (count, closed flag, vector, points).
std::unique_ptr<QZ_Nurbs> LoadedClosedObject(const std::vector<Vec3d>& points,
                                             const Vec3d& storedVector)
{
    VexaMemoryOutputStream s;
    s << std::string("source");
    const Matrix transform = Matrix::Translation(Vec3d(4.0, 5.0, 6.0));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            s << transform.m[r][c];
    // The count goes out as unsigned because SavedFlagAndVector reads it back as a 4-byte
    // unsigned; another width would shift the flag, the vector and the points after it.
    s << static_cast<unsigned>(points.size()) << true << storedVector;
    for (const Vec3d& p : points)
        s << p;
    // The stream written above carries no parameters, so the count, selection and ground offset
    // are set on the object directly.
    auto object = std::make_unique<QZ_Nurbs>();
    SetIntParam(*object, QZ_Nurbs::kNumPointsParam, static_cast<int>(points.size()));
    SetIntParam(*object, QZ_Nurbs::kSelectLowParam, 2);
    SetIntParam(*object, QZ_Nurbs::kSelectHighParam, 4);
    P(*object, QZ_Nurbs::kGroundOffsetParam)->SetDouble(1.75, &globalCore.currentContext);
    VexaInputStream in(s.Bytes());
    EXPECT_EQ(object->Load(in), 1);
    TList<Plugged*> objects;
    EXPECT_EQ(object->PostLoad(&objects), 1);
    return object;
}

// The closed flag and the stored vector as the object saves them: the block follows the name
// (4-byte length and bytes), the 16 transform doubles and the 4-byte count.
void SavedFlagAndVector(QZ_Nurbs& object, bool& closed, Vec3d& storedVector)
{
    VexaMemoryOutputStream s;
    object.Save(s);
    VexaInputStream in(s.Bytes());
    std::string name;
    in >> name;
    // The transform entries are read only to move the stream on to the count.
    double entry = 0.0;
    for (int k = 0; k < 16; ++k)
        in >> entry;
    unsigned count = 0;
    in >> count >> closed >> storedVector;
    EXPECT_FALSE(in.Failed());
}

// The length is compared without a tolerance: equal points put through the same curve computation
// give the same double.
void ExpectSameCurve(QZ_Nurbs& actual, const std::vector<Vec3d>& points, double length)
{
    EXPECT_EQ(UserPoints(actual), points);
    EXPECT_TRUE(actual.Valid());
    EXPECT_EQ(actual.CurveLength(), length);
}

class CurveClone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        globalCore.RegisterFactory(new CurveFactory());
        m_source = LoadedClosedObject(Wave(7), m_storedVector);
    }

    // The caller owns the result. EXPECT is used because ASSERT cannot leave a function that
    // returns a value, so each test asserts on the pointer itself.
    std::unique_ptr<QZ_Nurbs> CloneOfSource()
    {
        Plugged* made = m_source->Clone(0, 0);
        auto* clone = dynamic_cast<QZ_Nurbs*>(made);
        EXPECT_NE(clone, nullptr);
        return std::unique_ptr<QZ_Nurbs>(clone);
    }

    const Vec3d m_storedVector{0.5, -1.0, 2.0};
    std::unique_ptr<QZ_Nurbs> m_source;
};
} // namespace

TEST_F(CurveClone, CopiesPointsIntoItsOwnPlacedCurve)
{
    std::unique_ptr<QZ_Nurbs> clone = CloneOfSource();
    ASSERT_NE(clone, nullptr);
    ExpectSameCurve(*clone, Wave(7), m_source->CurveLength());
    EXPECT_FALSE(Peer::Creating(*clone));
    EXPECT_NE(Peer::Curve(*clone), Peer::Curve(*m_source));
    EXPECT_EQ(clone->Name(), "source");
    EXPECT_EQ(clone->Transform(), m_source->Transform());
    EXPECT_EQ(IntParam(*clone, QZ_Nurbs::kSelectLowParam), 2);
    EXPECT_EQ(IntParam(*clone, QZ_Nurbs::kSelectHighParam), 4);
    EXPECT_EQ(P(*clone, QZ_Nurbs::kGroundOffsetParam)->GetDouble(), 1.75);
    EXPECT_EQ(Peer::Markers(*clone), nullptr);

    // Starts as false, so the check for true below passes only if the flag was really read from
    // the saved bytes.
    bool closed = false;
    Vec3d storedVector;
    SavedFlagAndVector(*clone, closed, storedVector);
    EXPECT_TRUE(closed);
    EXPECT_EQ(storedVector, m_storedVector);
}

// Each side owns its curve: deleting or editing one leaves the other whole.
TEST_F(CurveClone, EitherSideMayBeDeletedFirst)
{
    const double length = m_source->CurveLength();
    std::unique_ptr<QZ_Nurbs> clone = CloneOfSource();
    ASSERT_NE(clone, nullptr);
    // Point 3 of the wave is about (6, 1.28, 2.25), so the move is far too large to miss if it
    // reached the source.
    Peer::SetGlobalPoint(*clone, 3, Vec3d(100.0, 100.0, 100.0));
    Peer::Curve(*clone)->Rebuild();
    EXPECT_EQ(UserPoints(*m_source), Wave(7));

    m_source.reset();
    std::vector<Vec3d> edited = Wave(7);
    edited[3] = Vec3d(100.0, 100.0, 100.0);
    EXPECT_EQ(UserPoints(*clone), edited);
    EXPECT_TRUE(clone->Valid());

    // The second half needs a new source, since the first was deleted above. It has the same
    // points, so the length taken at the start still applies.
    m_source = LoadedClosedObject(Wave(7), m_storedVector);
    clone = CloneOfSource();
    ASSERT_NE(clone, nullptr);
    clone.reset();
    ExpectSameCurve(*m_source, Wave(7), length);
}

namespace {
// A placed object with a preview, so that it holds a marker buffer.
std::unique_ptr<QZ_Nurbs> PreviewedObject(const std::vector<Vec3d>& points, bool closed)
{
    auto object = MakePlacedObject(points, closed);
    FixedPixelCamera camera(kPixelSize);
    // The camera must not be null, or PreparePreview returns before making markers. At 0.01 units
    // per pixel the marker scale is 5 * 0.01 = 0.05 units.
    object->PreparePreview(&camera, nullptr);
    return object;
}

// A failed ASSERT here leaves only this helper; the calling test carries on.
void ExpectOwnCurveWithoutMarkers(QZ_Nurbs& copy, QZ_Nurbs& other)
{
    ASSERT_NE(Peer::Curve(copy), nullptr);
    EXPECT_NE(Peer::Curve(copy), Peer::Curve(other));
    EXPECT_EQ(UserPoints(copy), UserPoints(other));
    EXPECT_EQ(Peer::Closed(copy), Peer::Closed(other));
    EXPECT_EQ(Peer::Markers(copy), nullptr);
    EXPECT_EQ(Peer::MarkerCount(copy), 0u);
    for (int i = 0; i < QZ_Nurbs::kPreviewCount; ++i)
        ASSERT_EQ(Peer::PreviewPoints(copy)[i], Peer::PreviewPoints(other)[i]) << i;
}
} // namespace

TEST(CurveCopy, CopyConstructorBuildsOwnCurveWithoutMarkers)
{
    auto source = PreviewedObject(Wave(6), true);
    const double length = source->CurveLength();
    auto copy = std::make_unique<QZ_Nurbs>(*source);
    ExpectOwnCurveWithoutMarkers(*copy, *source);
    EXPECT_EQ(IntParam(*copy, QZ_Nurbs::kNumPointsParam), 6);
    source.reset(); // the copy frees only what it owns, and keeps its curve
    ExpectSameCurve(*copy, Wave(6), length);
}

// The target differs from the source in point count (4 against 7) and in the closed flag, so
// neither can match by having been left alone.
TEST(CurveCopy, AssignmentReplacesCurveAndDropsMarkers)
{
    auto source = PreviewedObject(Wave(7), true);
    auto target = PreviewedObject(Wave(4), false);
    SP_NurbsCurve* const sourceCurve = Peer::Curve(*source);
    const double length = source->CurveLength();
    *target = *source;
    ExpectOwnCurveWithoutMarkers(*target, *source);
    EXPECT_EQ(Peer::Curve(*source), sourceCurve);
    EXPECT_EQ(Peer::NumPoints(*target), 7u);
    EXPECT_EQ(IntParam(*target, QZ_Nurbs::kNumPointsParam), 7);
    source.reset();
    ExpectSameCurve(*target, Wave(7), length);

    // Self-assignment must keep the very same curve; releasing the old curve before reading the
    // source would lose it here.
    SP_NurbsCurve* const ownCurve = Peer::Curve(*target);
    QZ_Nurbs& self = *target;
    *target = self;
    EXPECT_EQ(Peer::Curve(*target), ownCurve);
    ExpectSameCurve(*target, Wave(7), length);
}

// The polyline is made by a preview; taking on an object never previewed, the target has none
// either: its box is the origin's, as the source's is.
TEST(CurveCopy, AssignmentOfAnObjectNeverPreviewedDropsThePolyline)
{
    auto target = PreviewedObject(Wave(4), false);
    // Makes sure the box starts away from the origin; otherwise the checks after the assignment
    // would pass even if the old polyline stayed.
    ASSERT_NE(target->PrimBoundBox(nullptr).max, Vec3d());
    auto source = MakePlacedObject(Wave(6));
    *target = *source;
    EXPECT_EQ(target->PrimBoundBox(nullptr).min, Vec3d());
    EXPECT_EQ(target->PrimBoundBox(nullptr).max, Vec3d());
}

TEST(CurveCopy, ObjectWithoutCurveCopiesWithoutCurve)
{
    QZ_Nurbs fresh;
    QZ_Nurbs copy(fresh);
    EXPECT_EQ(Peer::Curve(copy), nullptr);
    EXPECT_TRUE(Peer::Creating(copy));
    // The opposite direction: the target already has a curve of five points and must give it up
    // and return to the creating state.
    auto placed = MakePlacedObject(Wave(5));
    *placed = fresh;
    EXPECT_EQ(Peer::Curve(*placed), nullptr);
    EXPECT_TRUE(Peer::Creating(*placed));
}
