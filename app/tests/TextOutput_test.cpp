#include "TextOutput.h"

#include "CommandError.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Pieces of every size around the buffer's (64 KiB): many small ones that fill it several times,
// one larger than it between them, and the bytes arrive in order, to a file and to a stream.
std::vector<std::string> Pieces()
{
    std::vector<std::string> pieces;
    for (int i = 0; i < 20000; ++i)
        pieces.push_back(std::to_string(i) + ",");
    pieces.insert(pieces.begin() + 7000, std::string(200 * 1024, 'L'));
    pieces.push_back(std::string(64 * 1024, 'E')); // exactly the buffer, last
    return pieces;
}

TEST(TextOutput, WritesEveryPieceInOrderToAFileOrAStream)
{
    std::string expected;
    for (const std::string& piece : Pieces())
        expected += piece;
    TestFolder folder;
    const std::string path = folder.Path("out.json");
    std::ostringstream unused;
    std::ostringstream stream;
    for (const bool toFile : {true, false}) {
        SCOPED_TRACE(toFile ? "file" : "stream");
        TextOutput output(toFile ? path : std::string(), toFile ? unused : stream);
        for (const std::string& piece : Pieces())
            output.Write(piece);
        output.Commit();
    }
    EXPECT_TRUE(ReadWholeFile(path) == expected);
    EXPECT_TRUE(stream.str() == expected);
    EXPECT_EQ(unused.str(), "");
}

// A failure part way (the command throws before Commit, also once the file is finished) leaves
// the old file and no temporary; a place that cannot be written fails at once, naming it.
TEST(TextOutput, WithoutCommitTheOldFileStays)
{
    TestFolder folder;
    const std::string path = folder.Write("out.csv", "old");
    std::ostringstream unused;
    for (const bool finished : {false, true}) { // finished: written and flushed, not in place
        SCOPED_TRACE(finished);
        TextOutput output(path);
        for (const std::string& piece : Pieces())
            output.Write(piece);
        if (finished)
            output.Finish();
    }
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(folder.Listing(), "out.csv\n");
    try {
        TextOutput output(folder.Root().string(), unused);
        FAIL() << "a folder was opened for writing";
    } catch (const CommandError& e) {
        EXPECT_EQ(std::string(e.what()), folder.Root().string() + ": is a folder");
        EXPECT_EQ(e.kind(), CommandError::Failure);
    }
}

} // namespace
