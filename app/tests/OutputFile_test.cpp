#include "OutputFile.h"

#include "FileFaults.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(OutputFile, ReplacesTheTargetOnlyOnCommit)
{
    TestFolder folder;
    const std::string target = folder.Write("out.csv", "old");
    std::string error;
    {
        OutputFile file(target);
        ASSERT_TRUE(file.Open(error)) << error;
        ASSERT_TRUE(file.Write("half", 4, error)) << error;
        ASSERT_TRUE(file.Finish(error)) << error; // written and flushed, not yet in place
        EXPECT_EQ(ReadWholeFile(target), "old");
    } // dropped without a commit
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_EQ(folder.Listing(), "out.csv\n");

    ASSERT_TRUE(WriteOutputFile(target, std::string("new"), error)) << error;
    EXPECT_EQ(ReadWholeFile(target), "new");
    EXPECT_EQ(folder.Listing(), "out.csv\n");
}

// Each temporary file is forgotten once it has replaced its target or been dropped: a process
// may write any number of files, one after another.
TEST(OutputFile, WritesManyFilesInTurn)
{
    TestFolder folder;
    const std::string target = folder.Path("again.csv");
    for (int i = 0; i < 40; ++i) {
        std::string error;
        ASSERT_TRUE(WriteOutputFile(target, std::to_string(i), error)) << i << ": " << error;
        OutputFile dropped(folder.Path("dropped.csv"));
        ASSERT_TRUE(dropped.Open(error)) << i << ": " << error;
    }
    EXPECT_EQ(ReadWholeFile(target), "39");
    EXPECT_EQ(folder.Listing(), "again.csv\n");
}

// An existing file is replaced (a plain rename refuses that on some systems), and every byte
// arrives as written: no newline translation turns 0x0A into 0x0D 0x0A or drops a 0x0D.
TEST(OutputFile, ReplacesAnExistingFileWithTheExactBytes)
{
    TestFolder folder;
    const std::string target = folder.Write("rows.csv", "an old and longer content\n");
    const std::string bytes("a\nb\r\nc\rd\n\n\r\x1a"
                            "e",
                            12);
    std::string error;
    ASSERT_TRUE(WriteOutputFile(target, bytes, error)) << error;
    EXPECT_EQ(ReadWholeFile(target), bytes);
    EXPECT_EQ(folder.Listing(), "rows.csv\n");
}

TEST(OutputFile, RefusesUnwritablePlacesWithThePathInTheMessage)
{
    TestFolder folder;
    const std::string plainFile = folder.Write("plain", "x");
    const std::string targets[] = {folder.Path("missing/out.csv"), plainFile + "/out.csv",
                                   folder.Root().string()};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        std::string error;
        EXPECT_FALSE(WriteOutputFile(target, std::string("text"), error));
        EXPECT_EQ(error.rfind(target + ": ", 0), 0u) << error;
    }
    EXPECT_EQ(folder.Listing(), "plain\n");
    EXPECT_EQ(ReadWholeFile(plainFile), "x");
}

// Each of the writer's calls after the bytes fails once, as a disk that loses its connection
// makes it fail: the write fails with a message naming the file and the call, the old file
// stays byte for byte, and no temporary file is left beside it.
TEST(OutputFile, AFailedWriteSyncCloseOrRenameKeepsTheOldFile)
{
    struct Case
    {
        platform::FileCall call;
        const char* said; // in the message, before the system's text
    };
    const Case cases[] = {
        {platform::FileCall::Write, "cannot write"},
        {platform::FileCall::Sync, "cannot flush to the disk"},
        {platform::FileCall::Close, "cannot close"},
        {platform::FileCall::Replace, "cannot replace"},
    };
    TestFolder folder;
    const std::string target = folder.Write("out.csv", "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        platform::FailNextCall(c.call, EIO);
        std::string error;
        EXPECT_FALSE(WriteOutputFile(target, std::string("new"), error));
        EXPECT_EQ(error, target + ": " + c.said + ": " + std::strerror(EIO) +
                             "; the previous file is unchanged");
        EXPECT_EQ(ReadWholeFile(target), "old");
        EXPECT_EQ(folder.Listing(), "out.csv\n");
        int unused = 0;
        EXPECT_FALSE(platform::TakePlantedFailure(c.call, unused)) << "the fault was not reached";
    }
    std::string error;
    ASSERT_TRUE(WriteOutputFile(target, std::string("new"), error)) << error; // one fault each
    EXPECT_EQ(ReadWholeFile(target), "new");
}

} // namespace
