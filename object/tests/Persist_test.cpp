#include "ObjectTestSupport.h"

#include "ProjectFile.h"
#include "TestPlatform.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

using namespace objtest;

namespace {
namespace fs = std::filesystem;

constexpr unsigned kCurveClassId = 0x80000113u;
constexpr int kCurrentVersion = 7;
constexpr int kCurrentParamCount = 9;
// A stored point: three 8-byte doubles. The block header: count (4), closed flag (1) and the
// stored vector (24).
constexpr std::size_t kPointBytes = 24;
constexpr std::size_t kBlockHeaderBytes = 4 + 1 + 24;
constexpr const char* kSource = "scene.vxp";

// The module's factory as the host registers it: the loader and Clone make objects through it.
class CurveFactory : public Plugin
{
public:
    unsigned UniqueID() override { return kCurveClassId; }
    Plugged* Create() override { return new QZ_Nurbs(); }
};

// The object's stored form as the host stream lays it out: base data (name, the 16 transform
// entries row by row), then the object's block (count, closed flag, stored vector, points).
struct StoredForm
{
    std::string name = "stored";
    Matrix transform;
    std::uint32_t count = 0; // written as given, whatever points holds
    bool closed = false;
    Vec3d storedVector;
    std::vector<Vec3d> points;
};

void Write(VexaOutputStream& s, const StoredForm& form)
{
    s << form.name;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            s << form.transform.m[r][c];
    s << static_cast<unsigned>(form.count) << form.closed << form.storedVector;
    for (const Vec3d& p : form.points)
        s << p;
}

std::vector<std::uint8_t> Bytes(const StoredForm& form)
{
    VexaMemoryOutputStream s;
    Write(s, form);
    return s.Bytes();
}

std::size_t BaseBytes(const StoredForm& form)
{
    return 4 + form.name.size() + 16 * 8;
}

// Reads a stored form; false unless the bytes hold exactly one.
bool Parse(const std::vector<std::uint8_t>& bytes, StoredForm& form)
{
    VexaInputStream s(bytes);
    s >> form.name;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            s >> form.transform.m[r][c];
    unsigned count = 0;
    s >> count >> form.closed >> form.storedVector;
    if (s.Failed() || count * kPointBytes != s.Remaining())
        return false;
    form.count = count;
    form.points.assign(count, Vec3d());
    for (Vec3d& p : form.points)
        s >> p;
    return !s.Failed() && s.Remaining() == 0;
}

std::vector<std::uint8_t> SavedBytes(QZ_Nurbs& object)
{
    VexaMemoryOutputStream s;
    EXPECT_EQ(object.Save(s), 1);
    return s.Bytes();
}

// Distinct points away from any axis: a point read from the wrong place shows.
std::vector<Vec3d> Zigzag(int n)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i)
        points.push_back(
            Vec3d(3.0 * i + 0.25, (i % 2 == 0 ? 1.5 : -2.0) + 0.125 * i, 0.5 * i - 7.0));
    return points;
}

// An object as the host leaves it after loading the form: "Num Points" set to the stored count
// (so that the update keeps the points), the block loaded, then completed.
std::unique_ptr<QZ_Nurbs> LoadedObject(const StoredForm& form)
{
    auto object = std::make_unique<QZ_Nurbs>();
    SetIntParam(*object, QZ_Nurbs::kNumPointsParam, static_cast<int>(form.count));
    VexaInputStream s(Bytes(form));
    EXPECT_EQ(object->Load(s), 1);
    TList<Plugged*> objects;
    objects.Add(object.get());
    EXPECT_EQ(object->PostLoad(&objects), 1);
    return object;
}

StoredForm ClosedPentagonForm()
{
    StoredForm form;
    form.name = "closed path";
    form.transform = Matrix::Translation(Vec3d(100.0, -50.0, 25.0));
    form.count = 5;
    form.closed = true;
    form.storedVector = Vec3d(0.5, -1.0, 2.0);
    for (int i = 0; i < 5; ++i) {
        const double angle = 2.0 * 3.14159265358979323846 * i / 5.0;
        form.points.push_back(Vec3d(10.0 * std::cos(angle), 10.0 * std::sin(angle), 1.0 * i));
    }
    return form;
}

struct AllParams
{
    int numPoints;
    int flip;
    Color curveColor;
    Color pointsColor;
    int drop;
    double groundOffset;
    int selectLow;
    int selectHigh;
    double groundReference;
};

AllParams ReadParams(QZ_Nurbs& o)
{
    return AllParams{IntParam(o, QZ_Nurbs::kNumPointsParam),
                     IntParam(o, QZ_Nurbs::kFlipParam),
                     P(o, QZ_Nurbs::kCurveColorParam)->GetColor(nullptr),
                     P(o, QZ_Nurbs::kPointsColorParam)->GetColor(nullptr),
                     IntParam(o, QZ_Nurbs::kDropParam),
                     P(o, QZ_Nurbs::kGroundOffsetParam)->GetDouble(),
                     IntParam(o, QZ_Nurbs::kSelectLowParam),
                     IntParam(o, QZ_Nurbs::kSelectHighParam),
                     P(o, QZ_Nurbs::kGroundReferenceParam)->GetDouble()};
}

void ExpectParams(const AllParams& actual, const AllParams& expected)
{
    EXPECT_EQ(actual.numPoints, expected.numPoints);
    EXPECT_EQ(actual.flip, expected.flip);
    EXPECT_EQ(actual.curveColor, expected.curveColor);
    EXPECT_EQ(actual.pointsColor, expected.pointsColor);
    EXPECT_EQ(actual.drop, expected.drop);
    EXPECT_EQ(actual.groundOffset, expected.groundOffset);
    EXPECT_EQ(actual.selectLow, expected.selectLow);
    EXPECT_EQ(actual.selectHigh, expected.selectHigh);
    EXPECT_EQ(actual.groundReference, expected.groundReference);
}

void SetParams(QZ_Nurbs& o, const AllParams& v)
{
    FunContext* c = &globalCore.currentContext;
    P(o, QZ_Nurbs::kNumPointsParam)->SetInt(v.numPoints, c);
    P(o, QZ_Nurbs::kFlipParam)->SetInt(v.flip, c);
    P(o, QZ_Nurbs::kCurveColorParam)->SetColor(v.curveColor, c);
    P(o, QZ_Nurbs::kPointsColorParam)->SetColor(v.pointsColor, c);
    P(o, QZ_Nurbs::kDropParam)->SetInt(v.drop, c);
    P(o, QZ_Nurbs::kGroundOffsetParam)->SetDouble(v.groundOffset, c);
    P(o, QZ_Nurbs::kSelectLowParam)->SetInt(v.selectLow, c);
    P(o, QZ_Nurbs::kSelectHighParam)->SetInt(v.selectHigh, c);
    P(o, QZ_Nurbs::kGroundReferenceParam)->SetDouble(v.groundReference, c);
}

// The nine current parameter values in index order, as each parameter's SaveValue writes them.
void WriteCurrentParams(VexaOutputStream& s, const AllParams& v)
{
    s << v.numPoints << v.flip << v.curveColor << v.pointsColor << v.drop << v.groundOffset
      << v.selectLow << v.selectHigh << v.groundReference;
}

// A project of records (each the bytes after its length field), laid out as the host's format
// describes it.
std::vector<std::uint8_t> Project(const std::vector<std::vector<std::uint8_t>>& records)
{
    VexaMemoryOutputStream s;
    const std::uint8_t signature[8] = {0x89, 'V', 'X', 'P', '\r', '\n', 0x1A, '\n'};
    s.WriteBytes(signature, sizeof signature);
    s << 1u << static_cast<unsigned>(records.size());
    for (const auto& record : records) {
        s << static_cast<unsigned>(record.size());
        s.WriteBytes(record.data(), record.size());
    }
    return s.Bytes();
}

std::vector<std::uint8_t> CurrentRecord(const AllParams& params, const StoredForm& form)
{
    VexaMemoryOutputStream s;
    s << kCurveClassId << kCurrentVersion << kCurrentParamCount;
    WriteCurrentParams(s, params);
    Write(s, form);
    return s.Bytes();
}

const AllParams kSevenPointParams = {7, 0,    Color(0.1, 0.2, 0.3), Color(0.4, 0.5, 0.6), 0, 2.5, 1,
                                     4, -3.25};

class CurveProject : public ::testing::Test
{
protected:
    void SetUp() override { globalCore.RegisterFactory(new CurveFactory()); }
    void TearDown() override
    {
        for (std::size_t i = 1; i < m_scene.size(); ++i)
            delete m_scene[i];
    }

    bool Load(const std::vector<std::uint8_t>& bytes, std::string& error)
    {
        VexaInputStream s(bytes);
        return LoadProjectFromStream(s, kSource, &m_scene, &error);
    }

    QZ_Nurbs* Loaded(std::size_t k) { return dynamic_cast<QZ_Nurbs*>(m_scene.at(k + 1)); }

    CoreStateGuard m_guard;
    QZ_Nurbs m_sceneObject;                        // already in the caller's scene
    std::vector<Plugged*> m_scene{&m_sceneObject}; // the rest owned by the test
};
} // namespace

// An object that never got a curve stores count 0, not closed, (0,0,0) and no points; loading
// that leaves the object without a curve until PostLoad places it, and the update then lays
// its points along the (empty) creation drag: all at the origin.
TEST(CurvePersistence, ObjectWithoutCurveStoresEmptyBlock)
{
    QZ_Nurbs fresh;
    fresh.SetName("fresh");
    StoredForm form;
    ASSERT_TRUE(Parse(SavedBytes(fresh), form));
    EXPECT_EQ(form.name, "fresh");
    EXPECT_EQ(form.count, 0u);
    EXPECT_FALSE(form.closed);
    EXPECT_EQ(form.storedVector, Vec3d());

    QZ_Nurbs loaded;
    VexaInputStream s(SavedBytes(fresh));
    EXPECT_EQ(loaded.Load(s), 1);
    EXPECT_EQ(Peer::Curve(loaded), nullptr);
    EXPECT_TRUE(Peer::Creating(loaded));
    TList<Plugged*> objects;
    EXPECT_EQ(loaded.PostLoad(&objects), 1);
    EXPECT_FALSE(Peer::Creating(loaded));
    ASSERT_NE(Peer::Curve(loaded), nullptr);
    EXPECT_EQ(UserPoints(loaded), std::vector<Vec3d>(4, Vec3d()));
}

TEST(CurvePersistence, SaveWritesBaseDataThenCountClosedFlagStoredVectorAndPoints)
{
    const StoredForm original = ClosedPentagonForm();
    auto object = LoadedObject(original);
    StoredForm saved;
    ASSERT_TRUE(Parse(SavedBytes(*object), saved));
    EXPECT_EQ(saved.name, original.name);
    EXPECT_EQ(saved.transform, original.transform);
    EXPECT_EQ(saved.count, 5u);
    EXPECT_TRUE(saved.closed);
    EXPECT_EQ(saved.storedVector, original.storedVector);
    EXPECT_EQ(saved.points, original.points);
}

// Through the host's project file and back: every parameter, the base data and the block come
// back exactly, and after PostLoad the curve is the saved one.
TEST_F(CurveProject, OpenAndClosedObjectsRoundTripThroughProjectFile)
{
    auto open = MakePlacedObject(Zigzag(7));
    open->SetName("open path");
    Peer::MoveBy(*open, Vec3d(1.0, 2.0, 3.0));
    SetParams(*open, kSevenPointParams);
    auto closed = LoadedObject(ClosedPentagonForm());
    const std::vector<QZ_Nurbs*> originals = {open.get(), closed.get()};

    const std::string pattern = MakeTemporaryFolder("qz_curve_project_");
    ASSERT_FALSE(pattern.empty());
    const fs::path path = fs::path(pattern) / "paths.vxp";
    std::string error;
    ASSERT_TRUE(SaveProject(path.string(), {open.get(), closed.get()}, &error)) << error;
    std::vector<Plugged*> loaded;
    const bool ok = LoadProject(path.string(), &loaded, &error);
    fs::remove_all(pattern);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(loaded.size(), 2u);
    m_scene.insert(m_scene.end(), loaded.begin(), loaded.end()); // owned by the fixture

    for (std::size_t k = 0; k < originals.size(); ++k) {
        SCOPED_TRACE(k);
        QZ_Nurbs* copy = Loaded(k);
        ASSERT_NE(copy, nullptr);
        QZ_Nurbs& original = *originals[k];
        EXPECT_FALSE(Peer::Creating(*copy));
        EXPECT_EQ(SavedBytes(*copy), SavedBytes(original)); // name, transform, whole block
        ExpectParams(ReadParams(*copy), ReadParams(original));
        EXPECT_TRUE(copy->Valid());
        EXPECT_GT(original.CurveLength(), 0.0);
        EXPECT_EQ(copy->CurveLength(), original.CurveLength());
        Vec3d p1, t1, b1, p2, t2, b2;
        EXPECT_EQ(copy->EvaluatePoint(0.3, p1, t1, b1), original.EvaluatePoint(0.3, p2, t2, b2));
        EXPECT_EQ(p1, p2);
        EXPECT_EQ(t1, t2);
    }
    EXPECT_TRUE(Peer::Closed(*Loaded(1)));
}

// The old parameter layouts, each written by the test from its table: the stored order, and
// what the object then sets to defaults.
namespace {
enum class Stored {
    DiscardedInt,
    NumPoints,
    Flip,
    CurveColor,
    PointsColor,
    Drop,
    GroundOffset,
    SelectLow,
    SelectHigh,
    GroundReference
};

struct OldLayout
{
    int version;
    std::vector<Stored> order;
    int hostCount; // OldVersionNumParams: one more than the values stored
};

using S = Stored;
const std::vector<OldLayout> kOldLayouts = {
    {1, {S::DiscardedInt, S::NumPoints}, 3},
    {2, {S::DiscardedInt, S::NumPoints, S::DiscardedInt, S::DiscardedInt}, 5},
    {3,
     {S::DiscardedInt, S::NumPoints, S::DiscardedInt, S::DiscardedInt, S::Flip, S::CurveColor,
      S::PointsColor},
     8},
    {4,
     {S::DiscardedInt, S::NumPoints, S::DiscardedInt, S::DiscardedInt, S::Flip, S::CurveColor,
      S::PointsColor, S::Drop, S::GroundOffset, S::SelectLow, S::SelectHigh},
     12},
    {5,
     {S::DiscardedInt, S::NumPoints, S::DiscardedInt, S::DiscardedInt, S::Flip, S::CurveColor,
      S::PointsColor, S::Drop, S::GroundOffset, S::SelectLow, S::SelectHigh, S::GroundReference},
     13},
    {6,
     {S::NumPoints, S::DiscardedInt, S::DiscardedInt, S::Flip, S::CurveColor, S::PointsColor,
      S::Drop, S::GroundOffset, S::SelectLow, S::SelectHigh, S::GroundReference},
     12},
};

// Stored values, none equal to a default or to kJunk; a discarded integer read into "Num Points"
// would show as 555.
constexpr int kDiscarded = 555;
const AllParams kStoredValues = {9, 1,   Color(0.1, 0.2, 0.3), Color(0.4, 0.5, 0.6), 1, 2.5, 2,
                                 5, 7.25};
// What parameters missing from a layout get.
const AllParams kDefaults = {0, 0, Color(1.0, 0.0, 0.0), Color(0.5, 0.5, 0.5), 0, 0.0, 0, 0, 0.0};
// In the parameters before loading, so that a default that is not set shows.
const AllParams kJunk = {33, 7, Color(9.0, 9.0, 9.0), Color(8.0, 8.0, 8.0), 6, -4.0, 11, 12, -9.0};

bool Has(const OldLayout& layout, Stored item)
{
    return std::find(layout.order.begin(), layout.order.end(), item) != layout.order.end();
}

std::vector<std::uint8_t> OldLayoutBytes(const OldLayout& layout)
{
    VexaMemoryOutputStream s;
    const AllParams& v = kStoredValues;
    for (Stored item : layout.order) {
        switch (item) {
        case S::DiscardedInt:
            s << kDiscarded;
            break;
        case S::NumPoints:
            s << v.numPoints;
            break;
        case S::Flip:
            s << v.flip;
            break;
        case S::CurveColor:
            s << v.curveColor;
            break;
        case S::PointsColor:
            s << v.pointsColor;
            break;
        case S::Drop:
            s << v.drop;
            break;
        case S::GroundOffset:
            s << v.groundOffset;
            break;
        case S::SelectLow:
            s << v.selectLow;
            break;
        case S::SelectHigh:
            s << v.selectHigh;
            break;
        case S::GroundReference:
            s << v.groundReference;
            break;
        }
    }
    return s.Bytes();
}

AllParams ExpectedAfter(const OldLayout& layout)
{
    const AllParams& v = kStoredValues;
    const AllParams& d = kDefaults;
    return AllParams{v.numPoints,
                     Has(layout, S::Flip) ? v.flip : d.flip,
                     Has(layout, S::CurveColor) ? v.curveColor : d.curveColor,
                     Has(layout, S::PointsColor) ? v.pointsColor : d.pointsColor,
                     Has(layout, S::Drop) ? v.drop : d.drop,
                     Has(layout, S::GroundOffset) ? v.groundOffset : d.groundOffset,
                     Has(layout, S::SelectLow) ? v.selectLow : d.selectLow,
                     Has(layout, S::SelectHigh) ? v.selectHigh : d.selectHigh,
                     Has(layout, S::GroundReference) ? v.groundReference : d.groundReference};
}

class OldParamLayout : public ::testing::TestWithParam<OldLayout>
{
};
} // namespace

TEST_P(OldParamLayout, ReadsStoredOrderAndSetsDefaults)
{
    const OldLayout& layout = GetParam();
    QZ_Nurbs object;
    SetParams(object, kJunk);
    VexaInputStream s(OldLayoutBytes(layout));
    EXPECT_EQ(object.OldVersionParamLoad(layout.version, s), 1);
    EXPECT_EQ(s.Remaining(), 0u);
    ExpectParams(ReadParams(object), ExpectedAfter(layout));
    EXPECT_EQ(object.OldVersionNumParams(layout.version), layout.hostCount);
}

// A layout cut short changes no parameter and is reported.
TEST_P(OldParamLayout, CutLayoutChangesNothing)
{
    const OldLayout& layout = GetParam();
    const std::vector<std::uint8_t> whole = OldLayoutBytes(layout);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        QZ_Nurbs object;
        SetParams(object, kJunk);
        VexaInputStream s(std::vector<std::uint8_t>(whole.begin(), whole.begin() + size));
        EXPECT_EQ(object.OldVersionParamLoad(layout.version, s), 0);
        ExpectParams(ReadParams(object), kJunk);
    }
}

// The host's path: an old record, its block of 9 points, PostLoad. A version 3 object keeps
// the select range 0 to 0 that its defaults give, not the last point.
TEST_P(OldParamLayout, LoadsThroughProjectFile)
{
    const OldLayout& layout = GetParam();
    globalCore.RegisterFactory(new CurveFactory());
    StoredForm form;
    form.count = 9;
    form.points = Zigzag(9);
    VexaMemoryOutputStream record;
    record << kCurveClassId << layout.version << layout.hostCount;
    const std::vector<std::uint8_t> values = OldLayoutBytes(layout);
    record.WriteBytes(values.data(), values.size());
    Write(record, form);

    std::vector<Plugged*> scene;
    std::string error;
    VexaInputStream s(Project({record.Bytes()}));
    ASSERT_TRUE(LoadProjectFromStream(s, kSource, &scene, &error)) << error;
    ASSERT_EQ(scene.size(), 1u);
    std::unique_ptr<Plugged> owned(scene[0]);
    auto* object = dynamic_cast<QZ_Nurbs*>(owned.get());
    ASSERT_NE(object, nullptr);
    const AllParams expected = ExpectedAfter(layout);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kSelectLowParam), expected.selectLow);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kSelectHighParam), expected.selectHigh);
    EXPECT_EQ(P(*object, QZ_Nurbs::kCurveColorParam)->GetColor(nullptr), expected.curveColor);
    EXPECT_EQ(UserPoints(*object), form.points);
}

INSTANTIATE_TEST_SUITE_P(Object, OldParamLayout, ::testing::ValuesIn(kOldLayouts),
                         [](const ::testing::TestParamInfo<OldLayout>& info) {
                             return "Version" + std::to_string(info.param.version);
                         });

TEST(ParamVersions, AnswersForKnownAndUnknownVersions)
{
    QZ_Nurbs object;
    EXPECT_EQ(object.ParamVersion(), 7);
    for (const int version : {-1, 0, 7, 8}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(object.OldVersionNumParams(version), -1);
        // Unknown versions read nothing and change nothing.
        SetParams(object, kJunk);
        VexaInputStream s(OldLayoutBytes(kOldLayouts[5]));
        EXPECT_EQ(object.OldVersionParamLoad(version, s), 0);
        EXPECT_EQ(s.Position(), 0u);
        ExpectParams(ReadParams(object), kJunk);
    }
    EXPECT_EQ(object.ParamVersionConvert(5, 3), 2);
    EXPECT_EQ(object.ParamVersionConvert(1, 0), -1); // the dropped leading parameter
    EXPECT_EQ(object.ParamVersionConvert(6, 3), 3);
    EXPECT_EQ(object.ParamVersionConvert(7, 8), 8);
}

// Damaged blocks: Load answers 0 and the object keeps exactly what it had, base data included.
namespace {
class DamagedBlock : public ::testing::Test
{
protected:
    void SetUp() override { MakeTarget(); }

    // A placed four-point object, named and moved, and what it stores.
    void MakeTarget()
    {
        m_target = MakePlacedObject(Zigzag(4));
        m_target->SetName("target");
        Peer::MoveBy(*m_target, Vec3d(-5.0, 6.0, 7.0));
        m_before = SavedBytes(*m_target);
        m_curveBefore = Peer::Curve(*m_target);
    }

    void ExpectRefused(const std::vector<std::uint8_t>& bytes)
    {
        VexaInputStream s(bytes);
        EXPECT_EQ(m_target->Load(s), 0);
        EXPECT_EQ(Peer::Curve(*m_target), m_curveBefore);
        EXPECT_EQ(Peer::NumPoints(*m_target), 4u);
        EXPECT_EQ(SavedBytes(*m_target), m_before);
    }

    std::unique_ptr<QZ_Nurbs> m_target;
    std::vector<std::uint8_t> m_before;
    SP_NurbsCurve* m_curveBefore = nullptr;
};
} // namespace

TEST_F(DamagedBlock, BlockCutAtEveryByteIsRefused)
{
    const std::vector<std::uint8_t> whole = Bytes(ClosedPentagonForm());
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        ExpectRefused(std::vector<std::uint8_t>(whole.begin(), whole.begin() + size));
    }
    VexaInputStream s(whole);
    EXPECT_EQ(m_target->Load(s), 1);
}

// The largest count is refused from the length of the stream, before any point is read.
TEST_F(DamagedBlock, HugeCountFailsBeforeReadingPoints)
{
    StoredForm form;
    form.count = 0xFFFFFFFFu;
    form.points = Zigzag(3);
    const std::vector<std::uint8_t> bytes = Bytes(form);
    VexaInputStream s(bytes);
    EXPECT_EQ(m_target->Load(s), 0);
    EXPECT_EQ(s.Position(), BaseBytes(form) + kBlockHeaderBytes);
    EXPECT_EQ(SavedBytes(*m_target), m_before);
}

TEST_F(DamagedBlock, CountBeyondStreamOrNonFinitePointIsRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        std::uint32_t count;
        int badPoint; // -1: none
        Vec3d badValue;
    };
    const Case cases[] = {
        {"one point missing", 5, -1, Vec3d()},
        {"NaN", 4, 2, Vec3d(0.0, nan, 0.0)},
        {"infinity", 4, 0, Vec3d(0.0, 0.0, inf)},
        {"negative infinity", 4, 3, Vec3d(-inf, 1.0, 1.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoredForm form;
        form.count = c.count;
        form.points = Zigzag(4);
        if (c.badPoint >= 0)
            form.points[static_cast<std::size_t>(c.badPoint)] = c.badValue;
        ExpectRefused(Bytes(form));
    }
}

// Finite coordinates can still give a curve whose answers are not: squares that overflow make
// its lengths infinite or NaN. Such a block is refused like a damaged one (open and closed);
// coordinates far out whose squares stay finite load.
TEST_F(DamagedBlock, PointsWhoseCurveIsNotFiniteAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<Vec3d> points;
        bool closed;
        bool loads;
    };
    const Case cases[] = {
        {"squares overflow",
         {Vec3d(0, 0, 0), Vec3d(1e155, 0, 0), Vec3d(2e155, 1e155, 0), Vec3d(3e155, 0, 0)},
         false,
         false},
        {"near the largest double",
         {Vec3d(1e300, 0, 0), Vec3d(1e300, 1e300, 0), Vec3d(0, 1e300, 0), Vec3d(0, 0, 1e300)},
         true,
         false},
        {"equal points at 1e200", std::vector<Vec3d>(5, Vec3d(1e200, -1e200, 1e200)), false, false},
        {"two points 1e160 apart", {Vec3d(0, 0, 0), Vec3d(0, 1e160, 0)}, false, false},
        {"far but sound",
         {Vec3d(0, 0, 0), Vec3d(1e140, 0, 0), Vec3d(2e140, 1e140, 0), Vec3d(3e140, 0, 0)},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTarget();
        StoredForm form;
        form.count = static_cast<std::uint32_t>(c.points.size());
        form.closed = c.closed;
        form.points = c.points;
        if (!c.loads) {
            ExpectRefused(Bytes(form));
            continue;
        }
        VexaInputStream s(Bytes(form));
        EXPECT_EQ(m_target->Load(s), 1);
        EXPECT_EQ(UserPoints(*m_target), c.points);
        EXPECT_TRUE(std::isfinite(m_target->CurveLength()));
    }
}

// "Num Points" is read before the block and the update adopts it: a value outside 4 … 64 is
// only accepted as the count of the stored row itself.
TEST_F(DamagedBlock, NumPointsThatCannotGoWithStoredPointsIsRefused)
{
    struct Case
    {
        int numPoints;
        std::uint32_t count;
        int expected;
    };
    const Case cases[] = {{0, 4, 0},     {1000, 4, 0}, {3, 4, 0}, {-5, 4, 0},
                          {65, 64, 0},   {0, 0, 0},    {2, 0, 0}, {2, 2, 1},
                          {100, 100, 1}, {64, 4, 1},   {4, 0, 1}, {4, 70, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numPoints) + " for " + std::to_string(c.count));
        MakeTarget();
        SetIntParam(*m_target, QZ_Nurbs::kNumPointsParam, c.numPoints);
        StoredForm form;
        form.count = c.count;
        form.points = Zigzag(static_cast<int>(c.count));
        if (c.expected == 0) {
            VexaInputStream s(Bytes(form));
            EXPECT_EQ(m_target->Load(s), 0);
            EXPECT_EQ(Peer::Curve(*m_target), m_curveBefore);
            EXPECT_EQ(SavedBytes(*m_target), m_before);
        } else {
            VexaInputStream s(Bytes(form));
            EXPECT_EQ(m_target->Load(s), 1);
            EXPECT_EQ(Peer::NumPoints(*m_target), c.count);
        }
    }
}

// Counts outside the 4 … 64 the user works with still load when the stream holds the points: 0
// drops the old curve, 1 to 3 use the doubled end records, above 64 are taken as they are.
TEST_F(DamagedBlock, UnusualCountsTheStreamHoldsAreLoaded)
{
    for (const std::uint32_t count : {0u, 1u, 2u, 3u, 65u, 100u}) {
        SCOPED_TRACE(count);
        MakeTarget();
        StoredForm form;
        form.count = count;
        form.points = Zigzag(static_cast<int>(count));
        VexaInputStream s(Bytes(form));
        EXPECT_EQ(m_target->Load(s), 1);
        EXPECT_EQ(Peer::NumPoints(*m_target), count);
        EXPECT_EQ(Peer::Curve(*m_target) == nullptr, count == 0);
        EXPECT_EQ(UserPoints(*m_target), form.points);
        StoredForm saved;
        ASSERT_TRUE(Parse(SavedBytes(*m_target), saved));
        EXPECT_EQ(saved.count, count);
        EXPECT_EQ(saved.points, form.points);
    }
}

// A stored row of two or three points with another "Num Points" is resampled by the update after
// loading, from its first point to its last. On the x axis the curve is the segment itself, so
// the new points are evenly spaced along it.
TEST(CurvePersistence, StoredShortRowIsResampledFromFirstToLastPoint)
{
    constexpr double kMetricResolution = 1e-6; // scene units, on segments 10 long
    for (const std::vector<double>& xs : {std::vector<double>{0, 10}, {0, 3, 10}}) {
        SCOPED_TRACE(xs.size());
        StoredForm form;
        form.count = static_cast<std::uint32_t>(xs.size());
        for (double x : xs)
            form.points.push_back(Vec3d(x, 0.0, 0.0));
        QZ_Nurbs object;
        SetIntParam(object, QZ_Nurbs::kNumPointsParam, 6);
        VexaInputStream s(Bytes(form));
        ASSERT_EQ(object.Load(s), 1);
        TList<Plugged*> objects;
        EXPECT_EQ(object.PostLoad(&objects), 1);
        ASSERT_EQ(Peer::NumPoints(object), 6u);
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(
                Near(Peer::GetGlobalPoint(object, i), Vec3d(2.0 * i, 0.0, 0.0), kMetricResolution))
                << "point " << i;
    }
}

// A file of a few kilobytes must not make the object allocate gigabytes of sample tables: a
// stored count beyond 1024 points is refused even when the stream holds every point.
TEST_F(DamagedBlock, CountBeyondTheStoredLimitIsRefusedAlthoughPresent)
{
    StoredForm form;
    form.count = 1025;
    form.points = Zigzag(1025);
    ExpectRefused(Bytes(form));
}

// The loader refuses the whole file with a message naming the object, and the caller's scene
// keeps what it had.
TEST_F(CurveProject, UnloadableObjectsRefuseTheFile)
{
    StoredForm form;
    form.name = "path";
    form.count = 7;
    form.points = Zigzag(7);
    const std::vector<std::uint8_t> good = CurrentRecord(kSevenPointParams, form);

    AllParams tooMany = kSevenPointParams;
    tooMany.numPoints = 1000;
    AllParams notFinite = kSevenPointParams;
    notFinite.groundOffset = std::numeric_limits<double>::infinity();
    AllParams badColour = kSevenPointParams;
    badColour.pointsColor.g = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::uint8_t> cutBlock = good;
    cutBlock.resize(cutBlock.size() - 1); // the last coordinate loses a byte; the length agrees

    const std::string second =
        std::string(kSource) + ": object 2 of 2 (class 0x80000113 QZ_Nurbs): ";
    const std::string refused =
        "the object refused its stored data (a damaged block, or parameter values that do not "
        "fit it)";
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> record;
        std::string message;
    };
    const Case cases[] = {
        {"Num Points", CurrentRecord(tooMany, form), second + refused},
        {"Ground Offset", CurrentRecord(notFinite, form),
         second + "parameter 5 \"Ground Offset\" is not finite"},
        {"Points Color", CurrentRecord(badColour, form),
         second + "parameter 3 \"Points Color\" is not finite"},
        {"cut block", cutBlock, second + refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(Load(Project({good, c.record}), error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(m_scene, std::vector<Plugged*>{&m_sceneObject});
    }
    std::string error;
    EXPECT_TRUE(Load(Project({good, good}), error)) << error;
    EXPECT_EQ(m_scene.size(), 3u);
}

TEST_F(CurveProject, ProjectCutAtEveryByteIsRefused)
{
    StoredForm form;
    form.count = 4;
    form.points = Zigzag(4);
    AllParams params = kSevenPointParams;
    params.numPoints = 4;
    const std::vector<std::uint8_t> whole = Project({CurrentRecord(params, form)});
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        std::string error;
        EXPECT_FALSE(Load(std::vector<std::uint8_t>(whole.begin(), whole.begin() + size), error));
        EXPECT_EQ(m_scene, std::vector<Plugged*>{&m_sceneObject});
    }
}
