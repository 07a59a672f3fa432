// The edit history: every step restores the object's stored record byte for byte, also across
// additions and removals and past a hundred steps.

#include "EditDocument.h"
#include "ObjectAccess.h"

#include <gtest/gtest.h>

namespace {
constexpr int kLongHistory = 120; // steps undone in one go: above the hundred a user may take

// A session with the module and one path made by a creation drag from (0,0,0) to (30,0,0).
class OnePath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_session.LoadModule(QZ_MODULE_PATH, error)) << error;
        PreviewObject* made = m_document.CreateObject(error);
        ASSERT_NE(made, nullptr) << error;
        made->MouseDown(Vec3d(0.0, 0.0, 0.0), &globalCore.currentContext, Matrix::Identity());
        made->MouseUp(Vec3d(30.0, 0.0, 0.0), &globalCore.currentContext);
        m_document.AddedObject(0);
    }
    EditDocument::Record Record(std::size_t index)
    {
        return EditDocument::Snapshot(*m_document.Objects().at(index));
    }

    HostSession m_session;
    EditDocument m_document{m_session};
};

TEST_F(OnePath, UndoAndRedoOfManyParameterEditsRestoreEveryRecord)
{
    std::vector<EditDocument::Record> records{Record(0)};
    for (int i = 0; i < kLongHistory; ++i) {
        const int count = 5 + (i * 7) % 60; // 5 to 64, never 4 (the start) nor twice the same
        ASSERT_TRUE(
            m_document.Edit(0, [&](PreviewObject& o) { SetIntParam(o, "Num Points", count); }))
            << "edit " << i;
        records.push_back(Record(0));
    }
    std::string error;
    for (int i = kLongHistory; i > 0; --i) {
        ASSERT_TRUE(m_document.Undo(error)) << error;
        ASSERT_EQ(Record(0), records[static_cast<std::size_t>(i - 1)]) << "after undo to " << i - 1;
    }
    for (int i = 1; i <= kLongHistory; ++i) {
        ASSERT_TRUE(m_document.Redo(error)) << error;
        ASSERT_EQ(Record(0), records[static_cast<std::size_t>(i)]) << "after redo to " << i;
    }
    EXPECT_FALSE(m_document.CanRedo());
}

TEST_F(OnePath, AnEditThatChangesNothingIsNoStep)
{
    const std::size_t steps = m_document.UndoSteps();
    EXPECT_FALSE(m_document.Edit(0, [](PreviewObject&) {}));
    EXPECT_EQ(m_document.UndoSteps(), steps);
}

TEST_F(OnePath, AdditionsAndRemovalsAreStepsToo)
{
    const EditDocument::Record original = Record(0);
    std::string error;
    ASSERT_TRUE(m_document.Duplicate(0, error)) << error;
    ASSERT_EQ(m_document.Objects().size(), 2u);
    m_document.Delete(0);
    ASSERT_EQ(m_document.Objects().size(), 1u);
    ASSERT_TRUE(m_document.Undo(error)) << error; // the deleted original comes back first
    ASSERT_EQ(m_document.Objects().size(), 2u);
    EXPECT_EQ(Record(0), original);
    ASSERT_TRUE(m_document.Undo(error)) << error; // then the copy goes
    ASSERT_EQ(m_document.Objects().size(), 1u);
    EXPECT_EQ(Record(0), original);
    ASSERT_TRUE(m_document.Undo(error)) << error; // and the creation itself
    EXPECT_TRUE(m_document.Objects().empty());
    EXPECT_EQ(m_document.SelectedObject(), nullptr);
    ASSERT_TRUE(m_document.Redo(error)) << error;
    ASSERT_EQ(m_document.Objects().size(), 1u);
    EXPECT_EQ(Record(0), original);
    EXPECT_TRUE(m_document.Dirty());
}

TEST_F(OnePath, ANewEditDropsWhatCouldBeRedone)
{
    std::string error;
    m_document.Edit(0, [](PreviewObject& o) { SetIntParam(o, "Num Points", 6); });
    ASSERT_TRUE(m_document.Undo(error));
    EXPECT_TRUE(m_document.CanRedo());
    m_document.Edit(0, [](PreviewObject& o) { SetIntParam(o, "Num Points", 5); });
    EXPECT_FALSE(m_document.CanRedo());
}
} // namespace
