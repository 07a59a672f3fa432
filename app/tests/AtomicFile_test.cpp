/*
 * Checks that a file is replaced in one step. Text goes to a temporary file first and reaches the
 * target on commit, so dropping the object or failing leaves the old content. Each test works in a
 * TestFolder and judges from outside, by content, permission bits and the folder listing, where a
 * leftover temporary file would show up.
 */
#include "AtomicFile.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include "TestPlatform.h"

#include <sys/stat.h>

namespace {

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit)
{
    TestFolder folder;
    const std::string target = folder.Write("out.csv", "old");
    {
        AtomicFile file(target);
        std::string error;
        ASSERT_TRUE(file.Open(error)) << error;
        // The unnamed stream closes at the end of this statement, so "half" is already in the
        // temporary file when the target is compared.
        std::ofstream(file.TemporaryPath()) << "half";
        EXPECT_EQ(ReadWholeFile(target), "old");
    } // dropped without a commit
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_EQ(folder.Listing(), "out.csv\n");

    std::string error;
    ASSERT_TRUE(WriteTextFileAtomically(target, "new", error)) << error;
    EXPECT_EQ(ReadWholeFile(target), "new");
    EXPECT_EQ(folder.Listing(), "out.csv\n");
}

TEST(AtomicFile, KeepsThePermissionsOfTheFileItReplaces)
{
    TestFolder folder;
    if (!HasPosixPermissions())
        GTEST_SKIP() << "files carry no POSIX permissions here";
    const std::string target = folder.Write("shared.json", "{}");
    // 0640 is neither the 0644 a new file gets under the common umask 022 nor the 0600 of mkstemp,
    // so finding it afterwards means it was carried over.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(WriteTextFileAtomically(target, "[]", error)) << error;
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// An existing file is replaced (a plain rename refuses that on some systems), and every byte
// arrives as written: no newline translation turns 0x0A into 0x0D 0x0A or drops a 0x0D.
TEST(AtomicFile, ReplacesAnExistingFileWithTheExactBytes)
{
    TestFolder folder;
    const std::string target = folder.Write("rows.csv", "an old and longer content\n");
    const std::string bytes("a\nb\r\nc\rd\n\n\r\x1a" "e", 12);
    std::string error;
    ASSERT_TRUE(WriteTextFileAtomically(target, bytes, error)) << error;
    EXPECT_EQ(ReadWholeFile(target), bytes);
    EXPECT_EQ(folder.Listing(), "rows.csv\n");
}

TEST(AtomicFile, RefusesUnwritablePlacesWithTheTargetInTheMessage)
{
    TestFolder folder;
    const std::string plainFile = folder.Write("plain", "x");
    // In turn: the parent folder is missing, the parent is a regular file, and the target itself
    // is a folder.
    const std::string targets[] = {folder.Path("missing/out.csv"), plainFile + "/out.csv",
                                   folder.Root().string()};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        std::string error;
        EXPECT_FALSE(WriteTextFileAtomically(target, "text", error));
        // rfind from position 0 can match only there, which makes this a starts-with test.
        EXPECT_EQ(error.rfind(target + ": ", 0), 0u) << error;
    }
    EXPECT_EQ(folder.Listing(), "plain\n");
    EXPECT_EQ(ReadWholeFile(plainFile), "x");
}

} // namespace
