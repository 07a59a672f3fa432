// The edit history: every step restores the object's stored record byte for byte, also across
// additions and removals and past a hundred steps.

#include "EditDocument.h"
#include "ObjectAccess.h"
#include "TestFolder.h"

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

// The unsaved mark names the scene, not the count of edits: undoing back to the saved scene
// clears it, redoing past it sets it again, and so does an edit made after undoing below it.
TEST_F(OnePath, TheUnsavedMarkFollowsUndoBackToTheSavedScene)
{
    TestFolder folder("qzdoc_");
    std::string error;
    EXPECT_TRUE(m_document.Dirty()); // the creation is not saved
    ASSERT_TRUE(m_document.Save(folder.Path("a.qzp"), error)) << error;
    EXPECT_FALSE(m_document.Dirty());
    m_document.Edit(0, [](PreviewObject& o) { SetIntParam(o, "Num Points", 6); });
    m_document.Edit(0, [](PreviewObject& o) { SetIntParam(o, "Num Points", 7); });
    EXPECT_TRUE(m_document.Dirty());
    ASSERT_TRUE(m_document.Undo(error));
    EXPECT_TRUE(m_document.Dirty());
    ASSERT_TRUE(m_document.Undo(error));
    EXPECT_FALSE(m_document.Dirty());
    ASSERT_TRUE(m_document.Undo(error)); // below the saved scene: the creation undone
    EXPECT_TRUE(m_document.Dirty());
    ASSERT_TRUE(m_document.Redo(error));
    EXPECT_FALSE(m_document.Dirty());
    ASSERT_TRUE(m_document.Redo(error));
    EXPECT_TRUE(m_document.Dirty());
    // Saved at six points, then the same six reached by another edit: another scene by history.
    ASSERT_TRUE(m_document.Save(folder.Path("a.qzp"), error)) << error;
    ASSERT_TRUE(m_document.Undo(error));
    m_document.Edit(0, [](PreviewObject& o) { SetIntParam(o, "Num Points", 6); });
    EXPECT_TRUE(m_document.Dirty());
    // Opening marks the opened scene as the saved one, with no history below it.
    ASSERT_TRUE(m_document.Open(folder.Path("a.qzp"), error)) << error;
    EXPECT_FALSE(m_document.Dirty());
    m_document.Edit(0, [](PreviewObject& o) { SetIntParam(o, "Num Points", 9); });
    ASSERT_TRUE(m_document.Undo(error));
    EXPECT_FALSE(m_document.Dirty());
}

// Past the history's length the oldest steps go: undoing all that is left does not reach the
// scene saved before them.
TEST_F(OnePath, TheUnsavedMarkStaysWhenTheSavedSceneLeftTheHistory)
{
    TestFolder folder("qzdoc_");
    std::string error;
    ASSERT_TRUE(m_document.Save(folder.Path("a.qzp"), error)) << error;
    ASSERT_TRUE(m_document.Open(folder.Path("a.qzp"), error)) << error; // no step below it
    for (int i = 0; i < 300; ++i) // more than the 250 steps kept
        m_document.Edit(0, [i](PreviewObject& o) { SetIntParam(o, "Num Points", 5 + i % 2); });
    while (m_document.CanUndo()) {
        ASSERT_TRUE(m_document.Undo(error)) << error;
        EXPECT_TRUE(m_document.Dirty());
    }
}

TEST_F(OnePath, CancelledEditPutsTheRecordBackWithoutAStep)
{
    const EditDocument::Record original = Record(0);
    const std::size_t steps = m_document.UndoSteps();
    m_document.BeginEdit(0);
    SetIntParam(*m_document.Objects()[0], "Num Points", 9);
    ASSERT_NE(Record(0), original);
    std::string error;
    ASSERT_TRUE(m_document.CancelEdit(error)) << error;
    EXPECT_EQ(Record(0), original);
    EXPECT_EQ(m_document.UndoSteps(), steps);
    EXPECT_FALSE(m_document.Editing());
    EXPECT_FALSE(m_document.EndEdit()); // nothing left to end
}

// New paths take the number after the highest in use, whatever the factory counted (it counts
// every object it makes, the history's copies too).
TEST_F(OnePath, NewPathsAreNumberedOneAfterTheHighest)
{
    std::string error;
    ASSERT_EQ(m_document.Objects()[0]->Name(), "QZ_Nurbs 1");
    for (int i = 0; i < 5; ++i) { // the history reads records back: objects the factory counts
        m_document.Edit(0, [i](PreviewObject& o) { SetIntParam(o, "Num Points", 5 + i); });
        ASSERT_TRUE(m_document.Undo(error)) << error;
    }
    PreviewObject* second = m_document.CreateObject(error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ(second->Name(), "QZ_Nurbs 2");
    second->SetName("QZ_Nurbs 7");
    m_document.Objects()[0]->SetName("QZ_Nurbs 12x"); // not a number of the series
    PreviewObject* third = m_document.CreateObject(error);
    ASSERT_NE(third, nullptr) << error;
    EXPECT_EQ(third->Name(), "QZ_Nurbs 8");
}
} // namespace
