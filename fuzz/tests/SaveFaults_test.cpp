// A save onto a full disk, for real: a child process whose file size limit (what `ulimit -f`
// sets) lies below the size of the new project. The host's save must report the system's
// refusal and leave the previous project file byte for byte as it was, with no temporary file
// left beside it. (Simulated write limits, missing folders and parents that are files are tested
// with the host's project files.)

#include "NurbsProject.h"
#include "ProjectFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using namespace fuzzsupport;

// Below a 64-point project (about 1.8 KiB), above a 4-point one (about 300 bytes).
constexpr rlim_t kFileSizeLimit = 1024; // bytes

std::vector<Vec3d> Bent(int n)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(10.0 * i, 3.0 * std::sin(1.0 * i), 1.0);
    return points;
}

std::vector<std::uint8_t> FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

// Saves objects to path in a child process limited to kFileSizeLimit bytes per file. Returns
// the child's exit status (0: the save failed as it should) and its message.
int SaveUnderFileSizeLimit(const fs::path& path, const std::vector<Plugged*>& objects,
                           std::string& message)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of a signal
        const rlimit limit{kFileSizeLimit, kFileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool saved = SaveProject(path.string(), objects, &error);
        const ssize_t written = ::write(channel[1], error.data(), error.size());
        ::_exit(saved || written != static_cast<ssize_t>(error.size()) ? 1 : 0);
    }
    ::close(channel[1]);
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
} // namespace

TEST(SaveOntoFullDisk, ReportsTheFailureAndKeepsThePreviousFile)
{
    RegisterNurbsFactory();
    std::string pattern = (fs::temp_directory_path() / "qz_full_disk_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const fs::path path = folder / "scene.vxp";

    std::unique_ptr<QZ_Nurbs> small = ObjectThrough(Bent(4));
    std::unique_ptr<QZ_Nurbs> large = ObjectThrough(Bent(64));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    std::string error;
    ASSERT_TRUE(SaveProject(path.string(), {small.get()}, &error)) << error;
    const std::vector<std::uint8_t> previous = FileBytes(path);
    ASSERT_LT(previous.size(), kFileSizeLimit);
    ASSERT_GT(SavedProject({large.get()}).size(), kFileSizeLimit);

    std::string message;
    EXPECT_EQ(SaveUnderFileSizeLimit(path, {large.get()}, message), 0) << message;
    EXPECT_EQ(message, path.string() + ": cannot write: File too large; the previous file is "
                                       "unchanged");

    EXPECT_EQ(FileBytes(path), previous);
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path().filename());
    EXPECT_EQ(entries, std::vector<fs::path>{"scene.vxp"});
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
