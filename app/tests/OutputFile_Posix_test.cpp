// Outputs onto what only POSIX systems have here: permission bits, symbolic links, FIFOs.
#include "OutputFile.h"

#include "FifoReader.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(OutputFile, KeepsThePermissionsOfTheFileItReplaces)
{
    TestFolder folder;
    const std::string target = folder.Write("shared.json", "{}");
    // A mode unlike the usual 0644 of a new file, so the final check can tell a kept mode from a
    // default one.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(WriteOutputFile(target, std::string("[]"), error)) << error;
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A link keeps pointing where it did; the file it leads to (through a relative link, a chain, or
// to a file not there yet) gets the new content, replaced in its own folder.
TEST(OutputFile, WritesThroughSymbolicLinksAndKeepsThem)
{
    TestFolder folder;
    std::filesystem::create_directories(folder.Root() / "real");
    const std::string file = folder.Write("real/data.csv", "old");
    const std::filesystem::path direct = folder.Root() / "direct.csv";
    const std::filesystem::path chained = folder.Root() / "chained.csv";
    const std::filesystem::path dangling = folder.Root() / "dangling.csv";
    // A relative link is resolved from the folder that holds it, not from the working folder, so
    // this one leads to real/data.csv under the test's root.
    std::filesystem::create_symlink("real/data.csv", direct);
    std::filesystem::create_symlink("direct.csv", chained);
    // The folder real exists but new.csv does not, so the write has to create the file where the
    // link points.
    std::filesystem::create_symlink("real/new.csv", dangling);
    struct Case
    {
        std::filesystem::path link;
        std::string target;
    };
    // The text carries the link's name because direct and chained end at the same file: "through
    // chained.csv" cannot be mistaken for what the direct case left there.
    for (const Case& c :
         {Case{direct, file}, Case{chained, file}, Case{dangling, folder.Path("real/new.csv")}}) {
        SCOPED_TRACE(c.link.string());
        std::string error;
        const std::string text = "through " + c.link.filename().string();
        ASSERT_TRUE(WriteOutputFile(c.link.string(), text, error)) << error;
        // is_symlink looks at the link itself; a rename onto the link's own path would have put a
        // regular file here.
        EXPECT_TRUE(std::filesystem::is_symlink(c.link));
        EXPECT_EQ(ReadWholeFile(c.target), text);
    }
    EXPECT_EQ(folder.Listing(), "chained.csv\ndangling.csv\ndirect.csv\nreal\n");
}

TEST(OutputFile, WritesThroughAFifoWithoutReplacingIt)
{
    TestFolder folder;
    const std::string fifo = folder.Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader must be open before the write, since opening a FIFO for writing waits for a
    // reader, or fails if told not to wait. The eight bytes fit in the pipe, so the writer can
    // finish before Drain runs.
    const FifoReader reader(fifo);
    ASSERT_TRUE(reader.IsOpen());
    std::string error;
    ASSERT_TRUE(WriteOutputFile(fifo, std::string("a,b\n1,2\n"), error)) << error;
    EXPECT_EQ(reader.Drain(), "a,b\n1,2\n");
    struct stat info;
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(folder.Listing(), "pipe\n");
}

TEST(OutputFile, RefusesALinkLoopWithThePathInTheMessage)
{
    TestFolder folder;
    // The link names itself, so following it never reaches a file and the write has to give up
    // with an error.
    std::filesystem::create_symlink("loop", folder.Root() / "loop");
    std::string error;
    EXPECT_FALSE(WriteOutputFile(folder.Path("loop"), std::string("text"), error));
    EXPECT_EQ(error.rfind(folder.Path("loop") + ": ", 0), 0u) << error;
    EXPECT_EQ(folder.Listing(), "loop\n");
}

} // namespace
