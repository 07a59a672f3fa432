/*
 * Checks who owns the parameters of a ParamObj and how SParam stores, converts, streams and
 * evaluates values. TwoParamObject fills the base's arrays in its constructor and leaves freeing
 * them to the base. Copies must therefore clone each parameter and point it at the new owner, and
 * a destruction counter shows when the originals go. The later tests use SParam without an owner,
 * and rely on the stored value and an attached function staying separate.
 */
#include "VexaCore.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {
// Runs on through the whole test program, so tests look at the difference from a value taken at
// their start.
int g_destroyedParams = 0;

// An int parameter that counts its destructions, to see who frees it.
class CountedParam : public SParam<int>
{
public:
    CountedParam(ParamObj* owner, int value) : SParam<int>(owner, value) {}
    ~CountedParam() override { ++g_destroyedParams; }
};

// A host object with an int and a colour parameter and two sub-plugs, built the way module
// objects build theirs (arrays from new[], handed to the base).
class TwoParamObject : public ParamObj
{
public:
    TwoParamObject()
    {
        m_numParams = 2;
        m_params = new Param*[2];
        auto* count = new CountedParam(this, 3);
        count->name = "Count";
        count->SetRange(1, 9);
        count->editorKind = 0;
        count->group = 2;
        count->indexFlag = 1;
        m_params[0] = count;
        auto* colour = new SParam<Color>(this, Color(0.1, 0.2, 0.3));
        colour->name = "Tint";
        colour->evalFlag = 1;
        // The function returns a number from the context instead of the stored colour, so a copy
        // that lost it would be noticed on evaluation.
        colour->AttachFunction([](FunContext* context) { return context->presetValue; });
        m_params[1] = colour;
        m_numSubPlugs = 2;
        m_subPlugNames = new std::string[2]{"A", "B"};
    }
};

// Compares the descriptive fields as well as the value, since a clone that carried only the value
// would lose its name, range, flags or function.
void ExpectSameParameter(const Param& copy, const Param& original)
{
    EXPECT_NE(&copy, &original);
    EXPECT_EQ(copy.Type(), original.Type());
    EXPECT_EQ(copy.name, original.name);
    EXPECT_EQ(copy.editorKind, original.editorKind);
    EXPECT_EQ(copy.group, original.group);
    EXPECT_EQ(copy.indexFlag, original.indexFlag);
    EXPECT_EQ(copy.evalFlag, original.evalFlag);
    EXPECT_EQ(copy.converter, original.converter);
    EXPECT_EQ(copy.LowDouble(), original.LowDouble());
    EXPECT_EQ(copy.HighDouble(), original.HighDouble());
    EXPECT_EQ(copy.GetColor(nullptr), original.GetColor(nullptr));
    EXPECT_EQ(copy.HasFunction(), original.HasFunction());
}
} // namespace

TEST(ParamObj, CopyOwnsItsOwnParametersAndSubPlugNames)
{
    TwoParamObject original;
    // Puts one entry in the original's log, so that an empty log in the copy means something.
    original.PrepareForParameterSetChanged();
    const TwoParamObject copy(original);
    ASSERT_EQ(copy.NumParams(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ExpectSameParameter(*copy.GetParam(i), *original.GetParam(i));
        // A clone that still named the original as its owner would point to an object that may die
        // before the copy does.
        EXPECT_EQ(copy.GetParam(i)->Owner(), &copy);
    }
    EXPECT_EQ(copy.NumSubPlugs(), 2);
    EXPECT_EQ(copy.SubPlugName(1), "B");
    EXPECT_TRUE(copy.Notifications().empty()); // the log is the object's own history

    // Writing through the copy must leave the original at 3; shared parameters would show 7 in
    // both.
    copy.GetParam(0)->SetInt(7, nullptr);
    EXPECT_EQ(original.GetParam(0)->GetInt(), 3);
    FunContext context;
    context.presetValue = 0.75;
    EXPECT_EQ(copy.GetParam(1)->Evaluate(&context), 0.75); // the attached function came along
}

TEST(ParamObj, BaseFreesTheParametersOnDestructionAndAssignment)
{
    const int before = g_destroyedParams;
    {
        TwoParamObject a;
        TwoParamObject b;
        b.GetParam(0)->SetInt(5, nullptr);
        a = b; // a's own counted parameter goes; the clone of b's is a plain SParam
        EXPECT_EQ(g_destroyedParams, before + 1);
        EXPECT_EQ(a.GetParam(0)->GetInt(), 5);
        EXPECT_EQ(a.GetParam(0)->Owner(), &a);
        EXPECT_NE(a.GetParam(0), b.GetParam(0));
        // Self-assignment must not free the parameters before reading them, or the value 5 would
        // be lost.
        a = a;
        EXPECT_EQ(a.GetParam(0)->GetInt(), 5);
    }
    // Two in total: a's counted parameter at the assignment and b's at the end of the block. The
    // clone held by a is not a CountedParam and adds nothing.
    EXPECT_EQ(g_destroyedParams, before + 2); // b's, through the base destructor
}

TEST(ParamObj, OutOfRangeAccessGivesNothing)
{
    TwoParamObject object;
    EXPECT_EQ(object.GetParam(-1), nullptr);
    // The object has parameters 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(object.GetParam(2), nullptr);
    EXPECT_EQ(object.SubPlugName(-1), "");
    EXPECT_EQ(object.SubPlugName(2), "");
    // This object has no arrays at all, so even index 0 must be refused before anything is read.
    const ParamObj empty;
    EXPECT_EQ(empty.GetParam(0), nullptr);
    EXPECT_EQ(empty.SubPlugName(0), "");
}

TEST(ParamObj, LogsNotificationsInCallOrder)
{
    TwoParamObject object;
    object.PrepareForParameterSetChanged();
    object.ParameterSetChanged();
    object.TellDependsOn(4, nullptr);
    object.Update(1, nullptr);
    object.Update(-1, nullptr);
    // Each of the five calls adds exactly one entry; the two Update calls are kept apart and not
    // merged.
    const std::vector<ParamNotification>& log = object.Notifications();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].kind, ParamNotification::Prepare);
    EXPECT_EQ(log[1].kind, ParamNotification::Changed);
    EXPECT_EQ(log[2].kind, ParamNotification::DependsOn);
    EXPECT_EQ(log[2].value, 4);
    EXPECT_EQ(log[3].kind, ParamNotification::Update);
    EXPECT_EQ(log[3].value, 1);
    EXPECT_EQ(log[4].value, -1);
    object.ClearNotifications();
    EXPECT_TRUE(object.Notifications().empty());
}

// The host stores what it is given; ranges are for user interfaces.
TEST(SParam, StoresValuesOutsideTheRange)
{
    TwoParamObject object;
    Param* count = object.GetParam(0);
    // The range is 1 to 9, yet -1 is kept as it is.
    count->SetInt(-1, nullptr);
    EXPECT_EQ(count->GetInt(), -1);
    count->SetDouble(64.9, nullptr);
    EXPECT_EQ(count->GetInt(), 64); // an int parameter keeps the whole part
    // An int takes the first colour component: 12, where an average of the three would give 4.
    count->SetColor(Color(12.0, 0.0, 0.0), nullptr);
    EXPECT_EQ(count->GetInt(), 12);
    EXPECT_EQ(count->LowDouble(), 1.0);
    EXPECT_EQ(count->HighDouble(), 9.0);
}

TEST(SParam, DefaultRangeIsTheTypesExtremes)
{
    SParam<double> value(nullptr, 0.5);
    // The lower end is -DBL_MAX, because DBL_MIN is the smallest positive normal number and not
    // the most negative one.
    EXPECT_EQ(value.LowDouble(), -DBL_MAX);
    EXPECT_EQ(value.HighDouble(), DBL_MAX);
    SParam<Color> colour(nullptr, Color());
    EXPECT_EQ(colour.High(), Color(1.0, 1.0, 1.0));
}

TEST(SParam, ValueRoundTripsThroughAStreamAndAShortStreamChangesNothing)
{
    // Two components lie outside 0 to 1, so clamping while saving or loading would be noticed.
    SParam<Color> saved(nullptr, Color(0.5, 2.0, -1.0));
    VexaMemoryOutputStream out;
    saved.SaveValue(out);
    SParam<Color> loaded(nullptr, Color());
    VexaInputStream in(out.Bytes());
    EXPECT_TRUE(loaded.LoadValue(in));
    EXPECT_EQ(loaded.Value(), Color(0.5, 2.0, -1.0));

    std::vector<std::uint8_t> truncated = out.Bytes();
    // Only the last component is incomplete. The first two could still be read, but they must not
    // reach the stored colour, so the value may be replaced only after the whole of it has
    // arrived.
    truncated.pop_back();
    VexaInputStream shortStream(truncated);
    SParam<Color> untouched(nullptr, Color(0.1, 0.1, 0.1));
    EXPECT_FALSE(untouched.LoadValue(shortStream));
    EXPECT_EQ(untouched.Value(), Color(0.1, 0.1, 0.1));
}

TEST(SParam, EvaluateReturnsTheValueOrTheAttachedFunction)
{
    SParam<double> value(nullptr, 2.5);
    FunContext context;
    context.evalPosition = Vec3d(0.0, 0.0, 3.0);
    EXPECT_EQ(value.Evaluate(&context), 2.5);
    value.AttachFunction([](FunContext* c) { return c->evalPosition.z * 2.0; });
    EXPECT_EQ(value.Evaluate(&context), 6.0);
    EXPECT_EQ(value.GetDouble(), 2.5); // the stored value is not the evaluated one
    // Attaching an empty function detaches the current one, and evaluation returns the stored
    // value again.
    value.AttachFunction({});
    EXPECT_FALSE(value.HasFunction());
    EXPECT_EQ(value.Evaluate(&context), 2.5);
}

TEST(SParam, CopyValueFromNeedsTheSameType)
{
    SParam<int> target(nullptr, 1);
    const SParam<double> other(nullptr, 9.0);
    // No conversion takes place between types: the int stays 1 and does not become 9.
    target.CopyValueFrom(other);
    EXPECT_EQ(target.Value(), 1);
    const SParam<int> same(nullptr, 4);
    target.CopyValueFrom(same);
    EXPECT_EQ(target.Value(), 4);
}
