// The child-process layer with ordinary programs: input passed through, a child that stops
// reading, one that fails with a message, one that does not exist.

#include "ChildProcess.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace {
// Several pipe buffers' worth, so writes must wait for the child.
const std::vector<char> kPayload(1 << 20, 'x');

TEST(ChildProcess, PassesAllInputToAChildThatReadsIt)
{
    TestFolder folder;
    const std::string copy = folder.Path("copy");
    ChildProcess child;
    std::string error;
    // dd writes what it reads to the file named, with no shell in between.
    ASSERT_TRUE(child.Start({"dd", "of=" + copy, "status=none"}, error)) << error;
    EXPECT_TRUE(child.Write(kPayload.data(), kPayload.size()));
    EXPECT_TRUE(child.Finish(error)) << error;
    EXPECT_EQ(ReadWholeFile(copy).size(), kPayload.size());
}

// cat gives back what it reads while it is still being written: a megabyte fills both pipes
// many times over, so the output must be taken during the writes or neither side moves.
TEST(ChildProcess, GivesTheChildsOutputToTheSinkWhileWriting)
{
    std::string received;
    const auto sink = [&received](const void* data, std::size_t size) {
        received.append(static_cast<const char*>(data), size);
        return true;
    };
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"cat"}, error, sink)) << error;
    EXPECT_TRUE(child.Write(kPayload.data(), kPayload.size()));
    EXPECT_TRUE(child.Finish(error)) << error;
    EXPECT_FALSE(child.OutputFailed());
    EXPECT_TRUE(received == std::string(kPayload.begin(), kPayload.end()));
}

// A sink that cannot take more (a failed write of the output file) fails the command even
// though the child would go on and exit with success.
TEST(ChildProcess, ASinkThatFailsStopsTheChildAndFailsTheRun)
{
    std::size_t taken = 0;
    const auto sink = [&taken](const void*, std::size_t size) {
        taken += size;
        return false;
    };
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"cat"}, error, sink)) << error;
    bool written = true;
    for (int i = 0; i < 16 && written; ++i)
        written = child.Write(kPayload.data(), kPayload.size());
    EXPECT_FALSE(written);
    EXPECT_FALSE(child.Finish(error));
    EXPECT_TRUE(child.OutputFailed());
    EXPECT_GT(taken, 0u);
}

TEST(ChildProcess, AChildThatStopsReadingFailsTheWriteWithoutEndingThisProcess)
{
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"true"}, error)) << error;
    bool written = true;
    for (int i = 0; i < 16 && written; ++i)
        written = child.Write(kPayload.data(), kPayload.size());
    EXPECT_FALSE(written);
    EXPECT_TRUE(child.Finish(error)) << error; // it exited with status 0 all the same
    // The signal's disposition is as it was before the child.
    struct sigaction now = {};
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(ChildProcess, FailureReportsTheLastLineTheChildWrote)
{
    TestFolder folder;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"ls", folder.Path("missing")}, error)) << error;
    EXPECT_FALSE(child.Finish(error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST(ChildProcess, AMissingProgramIsAnErrorAtStart)
{
    ChildProcess child;
    std::string error;
    EXPECT_FALSE(child.Start({"qz-no-such-program-here"}, error));
    EXPECT_NE(error.find("qz-no-such-program-here"), std::string::npos) << error;
}

} // namespace
