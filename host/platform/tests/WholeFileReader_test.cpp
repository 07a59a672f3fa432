#include "WholeFileReader.h"

#include "FileFaults.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t kBound = 4096; // bytes; small, so files on each side of it are cheap

// A file is read whole up to the bound, the bound included, and refused one byte past it, with
// nothing handed back.
TEST(WholeFileReader, ReadsUpToTheBoundAndRefusesPastIt)
{
    TestFolder folder;
    for (const std::size_t size : {std::size_t{0}, kBound - 1, kBound, kBound + 1}) {
        SCOPED_TRACE(size);
        std::string content(size, 'x');
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>(i * 7 % 251); // every byte value, no text mode
        const std::string path = folder.Write("input", content);
        std::string bytes = "kept on failure";
        std::string error;
        const bool read = ReadWholeFile(path, "points file", kBound, bytes, error);
        if (size <= kBound) {
            EXPECT_TRUE(read) << error;
            EXPECT_TRUE(bytes == content);
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(error, path + ": larger than 4096 bytes, refused");
            EXPECT_EQ(bytes, "kept on failure");
        }
    }
}

// A file whose size is known to be over the bound is refused before a single read: a read
// planted to fail is never reached.
TEST(WholeFileReader, RefusesAKnownSizeOverTheBoundWithoutReading)
{
    TestFolder folder;
    const std::string path = folder.Write("big.gpx", std::string(kBound + 1, 'x'));
    platform::FailNextCall(platform::FileCall::Read, EIO);
    std::string bytes;
    std::string error;
    EXPECT_FALSE(ReadWholeFile(path, "track file", kBound, bytes, error));
    EXPECT_EQ(error, path + ": larger than 4096 bytes, refused");
    int planted = 0;
    EXPECT_TRUE(platform::TakePlantedFailure(platform::FileCall::Read, planted))
        << "the file was read before it was refused";
}

TEST(WholeFileReader, NamesThePathAndTheFaultInOneSetOfMessages)
{
    TestFolder folder;
    const std::string readable = folder.Write("scene.qzp", "bytes");
    std::string bytes;
    std::string error;
    EXPECT_FALSE(ReadWholeFile(folder.Root().string(), "project file", kBound, bytes, error));
    EXPECT_EQ(error, folder.Root().string() + ": is a folder, not a project file");
    EXPECT_FALSE(ReadWholeFile(folder.Path("absent"), "project file", kBound, bytes, error));
    EXPECT_EQ(error, folder.Path("absent") + ": cannot open: " + std::strerror(ENOENT));
    platform::FailNextCall(platform::FileCall::Read, EIO);
    EXPECT_FALSE(ReadWholeFile(readable, "project file", kBound, bytes, error));
    EXPECT_EQ(error, readable + ": cannot read: " + std::strerror(EIO));
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(ReadWholeFile(readable, "project file", kBound, bytes, error)) << error;
    EXPECT_EQ(bytes, "bytes");
    EXPECT_EQ(ByteCountText(256u << 20), "256 MB");
    EXPECT_EQ(ByteCountText((1u << 20) + 1), "1048577 bytes");
}

} // namespace
