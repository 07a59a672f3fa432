#include "LoadedModule.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>

namespace {
// A new curve object made by the module's factory, seen only through the host's interface.
class NewObject : public LoadedModule
{
protected:
    void SetUp() override
    {
        LoadedModule::SetUp();
        if (HasFatalFailure())
            return;
        Plugin* factory = RegisteredFactory();
        ASSERT_NE(factory, nullptr);
        m_plugged = factory->Create();
        m_object = dynamic_cast<PreviewObject*>(m_plugged);
        ASSERT_NE(m_object, nullptr);
    }

    void TearDown() override
    {
        delete m_plugged; // before the module goes
        LoadedModule::TearDown();
    }

    Plugged* m_plugged = nullptr;
    PreviewObject* m_object = nullptr;
};

// The parameter panel as the user sees it; ranges of colours are those of the red component.
struct ParamRow
{
    const char* name;
    ParamType type;
    double value; // int and double parameters
    Color colour; // colour parameters
    double low;
    double high;
    int editorKind;
    int group;
    int indexFlag;
    int evalFlag;
};

constexpr double kIntLow = INT_MIN;
constexpr double kIntHigh = INT_MAX;
const ParamRow kParamRows[] = {
    {"Num Points", ParamType::Int, 4, {}, 4, 64, 11, -1, 0, 0},
    {"Flip Direction !", ParamType::Int, 0, {}, kIntLow, kIntHigh, 12, -1, 0, 0},
    {"Curve Color", ParamType::Color, 0, Color(1, 0, 0), 0, 1, 2, -1, 0, 0},
    {"Points Color", ParamType::Color, 0, Color(0.5, 0.5, 0.5), 0, 1, 2, -1, 0, 0},
    {"Drop to ground !", ParamType::Int, 0, {}, kIntLow, kIntHigh, 12, 0, 0, 0},
    {"Ground Offset", ParamType::Double, 0, {}, -DBL_MAX, DBL_MAX, 11, 0, 0, 0},
    // The default -1 lies below the range on purpose: the first update replaces it.
    {"Select Range Low", ParamType::Int, -1, {}, 0, 63, 0, 0, 1, 0},
    {"Select Range High", ParamType::Int, -1, {}, 0, 63, 0, 0, 1, 0},
    {"Ground Reference", ParamType::Double, 0, {}, -DBL_MAX, DBL_MAX, 11, 0, 0, 1},
};
} // namespace

TEST_F(NewObject, HasTheNineParametersOfThePanel)
{
    ASSERT_EQ(m_object->NumParams(), 9);
    for (int i = 0; i < 9; ++i) {
        const ParamRow& row = kParamRows[i];
        SCOPED_TRACE(row.name);
        const Param* param = m_object->GetParam(i);
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param->name, row.name);
        EXPECT_EQ(param->Type(), row.type);
        if (row.type == ParamType::Color)
            EXPECT_EQ(param->GetColor(nullptr), row.colour);
        else
            EXPECT_EQ(param->GetDouble(), row.value);
        EXPECT_EQ(param->LowDouble(), row.low);
        EXPECT_EQ(param->HighDouble(), row.high);
        EXPECT_EQ(param->editorKind, row.editorKind);
        EXPECT_EQ(param->group, row.group);
        EXPECT_EQ(param->indexFlag, row.indexFlag);
        EXPECT_EQ(param->evalFlag, row.evalFlag);
        EXPECT_EQ(param->Owner(), m_object);
        EXPECT_EQ(param->converter, &globalConverter);
        EXPECT_FALSE(param->HasFunction());
    }
    EXPECT_EQ(m_object->GetParam(9), nullptr);
}

TEST_F(NewObject, HasOneSubPlugNamedDrop)
{
    EXPECT_EQ(m_object->NumSubPlugs(), 1);
    EXPECT_EQ(m_object->SubPlugName(0), "Drop");
}

TEST_F(NewObject, HasNoCurveAndSendsNothingOnCreation)
{
    EXPECT_FALSE(m_object->Valid());
    EXPECT_EQ(m_object->CurveLength(), 0.0);
    Vec3d point(1.0, 2.0, 3.0);
    Vec3d tangent;
    Vec3d bend;
    EXPECT_FALSE(m_object->EvaluatePoint(0.5, point, tangent, bend));
    EXPECT_EQ(point, Vec3d(1.0, 2.0, 3.0));
    EXPECT_TRUE(m_object->Notifications().empty());
    EXPECT_EQ(m_object->Transform(), Matrix());
}

// Until the creation drag places it, an update brings no curve into being.
TEST_F(NewObject, StaysUnplacedThroughAnUpdate)
{
    m_object->Update(-1, &globalCore.currentContext);
    EXPECT_FALSE(m_object->Valid());
    EXPECT_EQ(m_object->GetParam(0)->GetInt(), 4);
}

TEST_F(NewObject, EachAnimationHookUpdatesTheWholeObjectOnce)
{
    using Hook = void (PreviewObject::*)();
    for (Hook hook : {&PreviewObject::AnimationStart, &PreviewObject::AnimationUpdate,
                      &PreviewObject::AnimationEnd}) {
        m_object->ClearNotifications();
        (m_object->*hook)();
        int updates = 0;
        for (const ParamNotification& entry : m_object->Notifications())
            if (entry.kind == ParamNotification::Update) {
                ++updates;
                EXPECT_EQ(entry.value, -1);
            }
        EXPECT_EQ(updates, 1);
    }
}

// Answered the same whatever the state; asked through the host's base class.
TEST_F(NewObject, ConstantAnswers)
{
    EXPECT_EQ(m_object->AddToPluginMenu(), 1);
    EXPECT_TRUE(m_object->DontUseScaleBBox());
    EXPECT_TRUE(m_object->WantDefaultRTRDrawing());
    EXPECT_TRUE(m_object->WantOwnUIMode());
    EXPECT_TRUE(m_object->WantUIHandling());
    EXPECT_FALSE(m_object->DoClickChangeToolThing());
    EXPECT_FALSE(m_object->IsCentrePointMovable());
    EXPECT_EQ(m_object->FindTransformCentre(), Vec3d(0.0, 0.0, 0.0));
    m_object->Translate(Vec3d(5.0, 6.0, 7.0), nullptr, nullptr);
    EXPECT_EQ(m_object->FindTransformCentre(), Vec3d(0.0, 0.0, 0.0));
}

// The host's stored form of a path: its base data, then the object's block of points.
std::vector<std::uint8_t> StoredPath(PreviewObject& object, const std::vector<Vec3d>& points)
{
    VexaMemoryOutputStream s;
    object.PreviewObject::Save(s);
    s << static_cast<unsigned>(points.size()) << false << Vec3d();
    for (const Vec3d& p : points)
        s << p;
    return s.Bytes();
}

// Through the host's interface only: finite coordinates whose curve answers with infinities or
// NaN are refused when loaded, and a drop that would lift the points there moves none of them.
TEST_F(NewObject, RefusesPointsWhoseCurveIsNotFinite)
{
    const std::vector<Vec3d> far = {Vec3d(1e300, 0, 0), Vec3d(0, 1e300, 0), Vec3d(0, 0, 1e300),
                                    Vec3d(1e300, 1e300, 0)};
    VexaInputStream farStream(StoredPath(*m_object, far));
    EXPECT_EQ(m_object->Load(farStream), 0);
    EXPECT_FALSE(m_object->Valid());

    const std::vector<Vec3d> near = {Vec3d(1000, 0, 0), Vec3d(0, 1000, 0), Vec3d(0, 0, 1000),
                                     Vec3d(1000, 1000, 0)};
    VexaInputStream nearStream(StoredPath(*m_object, near));
    ASSERT_EQ(m_object->Load(nearStream), 1);
    TList<Plugged*> objects;
    ASSERT_EQ(m_object->PostLoad(&objects), 1);
    const double length = m_object->CurveLength();
    EXPECT_TRUE(std::isfinite(length));

    m_object->GetParam(5)->SetDouble(1e200, &globalCore.currentContext); // "Ground Offset"
    m_object->GetParam(4)->SetInt(1, &globalCore.currentContext);        // "Drop to ground !"
    m_object->Update(4, &globalCore.currentContext);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_object->GetGlobalPoint(i), near[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(m_object->CurveLength(), length);
    EXPECT_EQ(m_object->GetParam(4)->GetInt(), 0);
}

// The parameters die with the object, so the host's delete through its base pointer reached
// every destructor: a token held by a function attached to a parameter is released.
TEST_F(NewObject, DeleteThroughTheHostBaseRunsEveryDestructor)
{
    auto token = std::make_shared<int>(0);
    m_object->GetParam(8)->AttachFunction([token](FunContext*) { return 0.0; });
    EXPECT_EQ(token.use_count(), 2);
    Plugged* base = m_plugged;
    m_plugged = nullptr;
    m_object = nullptr;
    delete base;
    EXPECT_EQ(token.use_count(), 1);
}
