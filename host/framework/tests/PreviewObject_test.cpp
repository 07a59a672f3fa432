/*
 * Checks that a PreviewObject survives saving, loading, cloning and copying, and that a load which
 * fails leaves the object as it was. Shape stands for a module's class, and the fixture gives it a
 * name, an invertible transform and a parameter value that differ from the defaults. The damage
 * tests save that shape, overwrite chosen bytes with the help of EntryOffset, and load the result
 * into a fresh object. Cloning goes through globalCore, so the fixture empties the registry after
 * each test.
 */
#include "VexaCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr unsigned kShapeID = 0x7E570001u; // a class identifier no module uses

// A host object class as a module would write it: one double parameter.
class Shape : public PreviewObject
{
public:
    Shape()
    {
        m_numParams = 1;
        m_params = new Param*[1];
        m_params[0] = new SParam<double>(this, 1.0);
        m_params[0]->name = "Size";
    }
    unsigned UniqueID() override { return kShapeID; }
    std::string ClassName() override { return "Shape"; }
    // Reports a hit for a positive x only, and writes the hit point in either case, so a caller
    // has to go by the return value.
    int QuickHit(const Vec3d& origin, const Vec3d&, Vec3d& hit) override
    {
        hit = origin;
        return origin.x > 0.0 ? 1 : 0;
    }
};

class ShapeFactory : public Plugin
{
public:
    unsigned UniqueID() override { return kShapeID; }
    Plugged* Create() override { return new Shape(); }
};

// A placed, named shape whose transform has a turn, a scale and a move.
class PlacedShape : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_shape.SetName("Shape 7");
        ASSERT_TRUE(m_shape.SetTransform(Matrix::Rotation(Vec3d(1.0, 1.0, 0.0), 0.3) *
                                         Matrix::Scaling(2.0) *
                                         Matrix::Translation(Vec3d(4.0, 5.0, 6.0))));
        // Differs from the default 1.0, so a copy that merely constructed a new Shape would be
        // found out.
        m_shape.GetParam(0)->SetDouble(3.5, nullptr);
    }
    void TearDown() override { globalCore.ClearFactories(); }

    std::vector<std::uint8_t> Saved()
    {
        VexaMemoryOutputStream out;
        EXPECT_EQ(m_shape.Save(out), 1);
        return out.Bytes();
    }

    Shape m_shape;
};

// Expects the state of a newly made shape, which shows that a refused load stored neither the name
// nor either matrix.
void ExpectUnchangedFresh(const Shape& shape)
{
    EXPECT_EQ(shape.Name(), "");
    EXPECT_EQ(shape.Transform(), Matrix());
    EXPECT_EQ(shape.InverseTransform(), Matrix());
}

// Offset of transform entry (r, c) in the stored base data of a shape named "Shape 7".
std::size_t EntryOffset(int r, int c)
{
    // The name takes a 4-byte length and 7 characters, then come 8-byte entries row by row. Entry
    // (2, 1) is number 9, so it starts at 4 + 7 + 72 = 83.
    return 4 + 7 + 8 * (4 * r + c);
}
} // namespace

TEST_F(PlacedShape, BaseDataRoundTrips)
{
    const std::vector<std::uint8_t> bytes = Saved();
    // This makes 139 bytes. The parameter value is not among them; the base data holds only name
    // and transform.
    EXPECT_EQ(bytes.size(), 4u + 7u + 16u * 8u);
    Shape loaded;
    VexaInputStream in(bytes);
    EXPECT_EQ(loaded.Load(in), 1);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(loaded.Name(), "Shape 7");
    EXPECT_EQ(loaded.Transform(), m_shape.Transform());
    EXPECT_EQ(loaded.InverseTransform(), m_shape.InverseTransform());
    EXPECT_EQ(loaded.PostLoad(nullptr), 1);
}

TEST_F(PlacedShape, LoadOfAShortStreamChangesNothing)
{
    const std::vector<std::uint8_t> bytes = Saved();
    // The cuts fall before everything, inside the name's length, inside its characters, after nine
    // matrix entries, and one byte before the end. In the later cases the name is already
    // complete, yet it must not be stored.
    for (std::size_t length :
         {std::size_t(0), std::size_t(3), std::size_t(8), EntryOffset(2, 1), bytes.size() - 1}) {
        SCOPED_TRACE(length);
        Shape loaded;
        VexaInputStream in(bytes.data(), length);
        EXPECT_EQ(loaded.Load(in), 0);
        ExpectUnchangedFresh(loaded);
    }
}

TEST_F(PlacedShape, LoadRefusesANonFiniteOrSingularTransform)
{
    struct Damage
    {
        int r, c;
        double value;
    } damages[] = {{1, 1, std::numeric_limits<double>::quiet_NaN()},
                   {3, 2, std::numeric_limits<double>::infinity()},
                   {0, 3, -std::numeric_limits<double>::infinity()}};
    for (const Damage& damage : damages) {
        SCOPED_TRACE(::testing::Message() << damage.r << "," << damage.c);
        std::vector<std::uint8_t> bytes = Saved();
        std::memcpy(bytes.data() + EntryOffset(damage.r, damage.c), &damage.value, 8);
        Shape loaded;
        VexaInputStream in(bytes);
        EXPECT_EQ(loaded.Load(in), 0);
        ExpectUnchangedFresh(loaded);
    }
    // All three axis rows zero: no inverse.
    std::vector<std::uint8_t> bytes = Saved();
    // The position row stays intact and every entry is finite, so only a test for an inverse can
    // refuse this matrix.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            std::memset(bytes.data() + EntryOffset(r, c), 0, 8);
    Shape loaded;
    VexaInputStream in(bytes);
    EXPECT_EQ(loaded.Load(in), 0);
    ExpectUnchangedFresh(loaded);
}

TEST_F(PlacedShape, SaveReportsAFailedStream)
{
    VexaMemoryOutputStream out;
    // The name takes 11 bytes, so the failure comes early in the matrix, after part of the data
    // has been accepted.
    out.FailAfter(20);
    EXPECT_EQ(m_shape.Save(out), 0);
}

TEST_F(PlacedShape, CloneMakesTheSameClassThroughTheRegisteredFactory)
{
    // Clone finds the class by its UniqueID in the registry, so without a factory there is nothing
    // to make the new object.
    EXPECT_EQ(m_shape.Clone(0, 0), nullptr); // no factory yet
    globalCore.RegisterFactory(new ShapeFactory());
    Plugged* made = m_shape.Clone(0, 0);
    ASSERT_NE(made, nullptr);
    auto* clone = dynamic_cast<Shape*>(made);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, &m_shape);
    EXPECT_EQ(clone->Name(), "Shape 7");
    EXPECT_EQ(clone->Transform(), m_shape.Transform());
    EXPECT_EQ(clone->InverseTransform(), m_shape.InverseTransform());
    EXPECT_EQ(clone->GetParam(0)->GetDouble(), 3.5);
    EXPECT_NE(clone->GetParam(0), m_shape.GetParam(0));
    // The clone's parameter has to belong to the clone, because the shape it came from may be
    // deleted first.
    EXPECT_EQ(clone->GetParam(0)->Owner(), clone);
    // The pointer clone names the same object, so it must not be used or deleted after this.
    delete made; // through the host base: the whole object goes
}

TEST_F(PlacedShape, CopyAndAssignmentDeepCopyTheParameters)
{
    Shape copy(m_shape);
    EXPECT_NE(copy.GetParam(0), m_shape.GetParam(0));
    EXPECT_EQ(copy.GetParam(0)->Owner(), &copy);
    EXPECT_EQ(copy.Transform(), m_shape.Transform());
    Shape assigned;
    assigned = m_shape;
    EXPECT_EQ(assigned.GetParam(0)->GetDouble(), 3.5);
    EXPECT_EQ(assigned.GetParam(0)->Owner(), &assigned);
    EXPECT_EQ(assigned.Name(), "Shape 7");
}

TEST(PreviewObject, HitTestAsksQuickHit)
{
    Shape shape;
    Vec3d hit;
    EXPECT_TRUE(shape.HitTest(Vec3d(2.0, 0.0, 0.0), Vec3d(0.0, 0.0, 1.0), hit));
    EXPECT_EQ(hit, Vec3d(2.0, 0.0, 0.0));
    EXPECT_FALSE(shape.HitTest(Vec3d(-2.0, 0.0, 0.0), Vec3d(0.0, 0.0, 1.0), hit));
    PreviewObject plain;
    // The base class reports no hit, so a class without its own QuickHit cannot be picked this
    // way.
    EXPECT_FALSE(plain.HitTest(Vec3d(2.0, 0.0, 0.0), Vec3d(0.0, 0.0, 1.0), hit));
}
