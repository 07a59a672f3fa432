#include "FileDialog.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
// Folders first, then projects, each by name; hidden names never; other files on request.
TEST(FileDialog, ListsFoldersThenProjects)
{
    TestFolder folder("qzdialog_");
    for (const char* name : {"b.qzp", "a.qzp", "notes.txt", ".hidden.qzp", "qzp"})
        folder.Write(name, "x");
    for (const char* name : {"zeta", "alpha.qzp", ".cache"})
        std::filesystem::create_directories(folder.Path(name));
    std::vector<FileDialog::Entry> entries;
    std::string why;
    ASSERT_TRUE(FileDialog::List(folder.Path(""), false, entries, why)) << why;
    const std::vector<std::pair<std::string, bool>> projects{
        {"alpha.qzp", true}, {"zeta", true}, {"a.qzp", false}, {"b.qzp", false}};
    ASSERT_EQ(entries.size(), projects.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, projects[i].first);
        EXPECT_EQ(entries[i].folder, projects[i].second);
    }
    ASSERT_TRUE(FileDialog::List(folder.Path(""), true, entries, why)) << why;
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[4].name, "notes.txt");
    EXPECT_EQ(entries[5].name, "qzp");

    entries.assign(1, FileDialog::Entry{"kept", false});
    EXPECT_FALSE(FileDialog::List(folder.Path("missing"), false, entries, why));
    EXPECT_NE(why.find(folder.Path("missing")), std::string::npos) << why;
    EXPECT_EQ(entries.size(), 1u);
}

TEST(FileDialog, TypedNamesAreTakenInTheFolderShown)
{
    using Mode = FileDialog::Mode;
    struct Case
    {
        const char* typed;
        Mode mode;
        const char* path;
    };
    const Case cases[] = {
        {"trip.qzp", Mode::Open, "/data/maps/trip.qzp"},
        {"trip", Mode::Open, "/data/maps/trip"},
        {"trip", Mode::Save, "/data/maps/trip.qzp"},
        {"trip.old", Mode::Save, "/data/maps/trip.old"},
        {"../other/trip.qzp", Mode::Save, "/data/other/trip.qzp"},
        {"/elsewhere/x", Mode::Save, "/elsewhere/x.qzp"},
        {"sub/./y.qzp", Mode::Open, "/data/maps/sub/y.qzp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(FileDialog::Resolve("/data/maps", c.typed, c.mode), c.path);
    }
}
} // namespace
