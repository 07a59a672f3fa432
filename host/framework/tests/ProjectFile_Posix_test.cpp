// Project loading from a FIFO, which only POSIX systems offer here.
#include "ProjectFile.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// A FIFO whose writer stays open: only the signature is read when it is wrong (reading on would
// wait for an end that never comes), and a stream that goes on past the bound is refused once
// the bound is passed, however much more would follow.
TEST(ProjectLoadingFromStreams, ReadsOnlyAsFarAsNeeded)
{
    const std::string folder = MakeTemporaryFolder("qz_project_stream_");
    ASSERT_FALSE(folder.empty());
    const fs::path fifo = fs::path(folder) / "scene.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<Plugged*> loaded;
    std::string error;
    {
        // Read and write ends at once, without waiting: the writer never closes while loading.
        const int writer = ::open(fifo.c_str(), O_RDWR);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, "NOTAPROJECT", 11), 11);
        EXPECT_FALSE(LoadProject(fifo.string(), &loaded, &error));
        EXPECT_EQ(error, fifo.string() + ": not a project file (wrong signature)");
        ::close(writer);
    }

    // The signature, then zeros: more than the bound, with the writer still going.
    const int drain = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK); // keeps a reader for the writer
    ASSERT_GE(drain, 0);
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        const int descriptor = ::open(fifo.c_str(), O_WRONLY);
        const std::vector<char> zeros(64 * 1024, 0);
        bool open = ::write(descriptor, kProjectSignature, sizeof kProjectSignature) > 0;
        for (std::size_t sent = 0; open && sent <= 2 * kProjectMaxStreamBytes; sent += zeros.size())
            open = ::write(descriptor, zeros.data(), zeros.size()) > 0;
        ::close(descriptor);
        writing = false;
    });
    EXPECT_FALSE(LoadProject(fifo.string(), &loaded, &error));
    EXPECT_EQ(error, fifo.string() + ": larger than 64 MB, refused");
    std::vector<char> sink(64 * 1024);
    for (bool done = false; !done;) { // the rest, so that the writer can finish
        done = !writing;
        while (::read(drain, sink.data(), sink.size()) > 0) {
        }
    }
    writer.join();
    ::close(drain);
    EXPECT_TRUE(loaded.empty());
    fs::remove_all(folder);
}

} // namespace
