#include "FileSystem.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A flight's hidden folder: made in its parent under a hidden name, and removed with the
// thousands of files a long flight leaves in it (more than one read of the listing holds).
TEST(TemporaryFolder, IsMadeHiddenInItsParentAndRemovedWithItsFiles)
{
    constexpr int kFiles = 3000;
    TestFolder parent;
    std::string folder;
    int errorNumber = 0;
    ASSERT_TRUE(
        platform::CreateTemporaryFolder(parent.Root().string(), "frames", folder, errorNumber))
        << platform::ErrorText(errorNumber);
    const std::filesystem::path made(folder);
    EXPECT_EQ(made.parent_path(), parent.Root());
    EXPECT_EQ(made.filename().string().rfind(".frames.tmp-", 0), 0u) << folder;
    for (int i = 1; i <= kFiles; ++i)
        std::ofstream(made / ("frame_" + std::to_string(i) + ".png")) << i;
    platform::RemoveTemporaryFolder(folder);
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_EQ(parent.Listing(), "");
}

} // namespace
