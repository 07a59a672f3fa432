// The program's outputs in hostile surroundings, run as a process: a file-size limit, a full
// disk, devices, FIFOs and links as output paths, standard output as a file, termination signals
// while files are being written, standard output that cannot be written.

#include "FifoReader.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
const char kStraightFour[] = "0 10 0\n10 10 0\n20 10 0\n30 10 0\n";
const char kProjectSignature[] = "\x89VXP\r\n\x1A\n";
const char kPngSignature[] = "\x89PNG\r\n\x1A\n";
constexpr std::size_t kSignatureBytes = 8;
constexpr rlim_t kNoLimit = RLIM_INFINITY;
constexpr rlim_t kSmallFileLimit = 1024; // bytes: above every old file here, below every output
constexpr rlim_t kMiB = 1024 * 1024;
// The address space a search for the least one a run needs starts from and stops at, and how
// close it comes: the program with its libraries maps some tens of MiB before its first line.
constexpr rlim_t kLeastAddressSpace = 8 * kMiB;
constexpr rlim_t kMostAddressSpace = 4096 * kMiB;
constexpr rlim_t kAddressSpaceStep = 2 * kMiB;
const char kTinyTrack[] = "tiny.gpx";
constexpr auto kPollInterval = std::chrono::milliseconds(1);
constexpr int kPollAttempts = 20000; // 20 s at most before a test gives up on an awaited file
// Time given to a signal the program should ignore: a handled one ends it within microseconds.
constexpr auto kIgnoredSignalGrace = std::chrono::milliseconds(100);

struct Options
{
    rlim_t fileSizeLimit = kNoLimit;
    rlim_t addressSpaceLimit = kNoLimit; // bytes of virtual memory
    bool ignoreHangUp = false;           // started as under nohup
    std::string standardOutput; // a file to write standard output to; empty: a capture file
    std::string searchPath;     // PATH for the program; empty: this process's
};

struct Finished
{
    int status = -1; // exit status; -1 when ended by a signal
    int signal = 0;  // the signal that ended it
    std::string out;
    std::string err;
};

// qzhost as a child process with its working folder, limits and standard output set up.
class Child
{
public:
    Child(const std::vector<std::string>& args, const std::string& folder,
          const std::string& captureFolder, const Options& options)
        : m_outPath(captureFolder + "/stdout"), m_errPath(captureFolder + "/stderr")
    {
        std::vector<std::string> all{QZHOST_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string outPath =
            options.standardOutput.empty() ? m_outPath : options.standardOutput;
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (options.searchPath.empty() || std::string(*entry).rfind("PATH=", 0) != 0)
                environment.push_back(*entry);
        if (!options.searchPath.empty())
            environment.push_back("PATH=" + options.searchPath);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        // Only async-signal-safe calls between fork and exec.
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE})
            std::signal(s, SIG_DFL); // whatever the test runner ignores
        if (options.ignoreHangUp)
            std::signal(SIGHUP, SIG_IGN);
        if (options.fileSizeLimit != kNoLimit) {
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.addressSpaceLimit != kNoLimit) {
            const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::execve(QZHOST_PATH, argv.data(), envp.data());
        ::_exit(127);
    }
    ~Child()
    {
        if (m_pid > 0 && !m_waited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Signal(int signalNumber) const { ::kill(m_pid, signalNumber); }
    bool Running() const
    {
        siginfo_t info = {};
        return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }
    Finished Wait()
    {
        Finished done;
        int status = 0;
        if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid) {
            m_waited = true;
            if (WIFEXITED(status))
                done.status = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                done.signal = WTERMSIG(status);
        }
        done.out = ReadWholeFile(m_outPath);
        done.err = ReadWholeFile(m_errPath);
        std::filesystem::remove(m_outPath);
        std::filesystem::remove(m_errPath);
        return done;
    }

private:
    std::string m_outPath;
    std::string m_errPath;
    pid_t m_pid = -1;
    bool m_waited = false;
};

bool IsOneLine(const std::string& text)
{
    return !text.empty() && text.find('\n') == text.size() - 1;
}

// Fills the file system of folder (a small tmpfs) with a file of zeros until a write fails.
void FillUp(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0) << std::strerror(errno);
    const std::vector<char> zeros(4096, 0);
    while (::write(descriptor, zeros.data(), zeros.size()) > 0) {
    }
    ::close(descriptor);
}

class QzhostOutput : public ::testing::Test
{
protected:
    void SetUp() override { std::filesystem::create_directories(m_capture.Root()); }

    Finished Q(const std::vector<std::string>& args, const Options& options = {})
    {
        return Child(args, m_files.Root().string(), m_capture.Root().string(), options).Wait();
    }
    std::string NewProject(const std::string& name, const std::string& points)
    {
        const std::string project = m_files.Path(name + ".qzp");
        const Finished run =
            Q({"new", "--points", m_files.Write(name + ".txt", points), "-o", project});
        EXPECT_EQ(run.status, 0) << run.err;
        return project;
    }
    // The least address space (to kAddressSpaceStep) under which the program runs args to
    // success: what its libraries and a small run take on this machine and in this build.
    rlim_t AddressSpaceToRun(const std::vector<std::string>& args)
    {
        rlim_t failing = kLeastAddressSpace;
        rlim_t passing = kMostAddressSpace;
        while (passing - failing > kAddressSpaceStep) {
            Options options;
            options.addressSpaceLimit = failing + (passing - failing) / 2;
            (Q(args, options).status == 0 ? passing : failing) = options.addressSpaceLimit;
        }
        return passing;
    }
    static std::string ManyPoints(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += std::to_string(i) + " " + std::to_string(i % 7) + " 0\n";
        return text;
    }

    TestFolder m_files;
    TestFolder m_capture;
};

// A write past the limit fails (the program ignores the signal that would end it): exit 1
// naming the file, every old file byte for byte, no temporary file, and the demo replaces none
// of its three files.
TEST_F(QzhostOutput, FileSizeLimitFailsTheWriteAndKeepsTheOldFiles)
{
    const std::string project = NewProject("straight", kStraightFour);
    m_files.Write("many.txt", ManyPoints(64));
    std::filesystem::create_directories(m_files.Root() / "demo");
    std::filesystem::create_directories(m_files.Root() / "frames");
    std::vector<std::string> olds = {
        "out.png",       "out.qzp",       "out.csv",           "flight.mp4",
        "demo/demo.qzp", "demo/wire.png", "demo/textured.png", "frames/frame_0001.png"};
    for (const std::string& name : olds)
        m_files.Write(name, "previous " + name);
    const std::string listing = m_files.Listing();
    struct Case
    {
        std::vector<std::string> args;
        const char* file; // named in the message
    };
    std::vector<Case> cases = {
        {{"render", project, "--view", "wire", "-o", "out.png"}, "out.png"},
        {{"new", "--points", "many.txt", "-o", "out.qzp"}, "out.qzp"},
        {{"path", project, "--count", "100", "-o", "out.csv"}, "out.csv"},
        {{"demo", "--out", "demo"}, "wire.png"},
        {{"animate", project, "--duration", "2", "--fps", "30", "--keys", "out.csv"}, "out.csv"},
        {{"animate", project, "--duration", "1", "--fps", "2", "--size", "640x480", "--frames",
          "frames"},
         "frames/frame_0001.png"},
    };
    if (QZ_VIDEO_BUILT) // the real encoder, whose bytes pass through the program's writer
        cases.push_back({{"animate", project, "--duration", "1", "--fps", "10", "--size", "320x240",
                          "--video", "flight.mp4"},
                         "flight.mp4"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        Options limited;
        limited.fileSizeLimit = kSmallFileLimit;
        const Finished run = Q(c.args, limited);
        EXPECT_EQ(run.status, 1) << "signal " << run.signal << ": " << run.err;
        EXPECT_NE(run.err.find(std::string(c.file) + ": cannot write: File too large"),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(IsOneLine(run.err)) << run.err;
        for (const std::string& name : olds)
            EXPECT_EQ(ReadWholeFile(m_files.Path(name)), "previous " + name);
        EXPECT_EQ(m_files.Listing(), listing);
        EXPECT_EQ(ReadWholeFile(m_files.Path("demo/demo.qzp")), "previous demo/demo.qzp");
        EXPECT_EQ(TestFolder::ListingOf(m_files.Path("frames")), "frame_0001.png\n");
    }
}

// Long outputs are written as they are made: 100,000 samples as JSON (41 MB of text, several
// times that as a tree of values) come out complete with 32 MiB of address space above what the
// program needs for two samples. With less it either finishes or stops with the one line every
// command gives when memory runs out, never by a signal, and the old file stays.
TEST_F(QzhostOutput, LongOutputsFitInLittleMemoryAndRunningOutIsAFailure)
{
#ifdef QZ_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
    const std::string project = NewProject("straight", kStraightFour);
    const std::vector<std::string> args = {"path",     project, "--count", "100000",
                                           "--format", "json",  "-o",      "out.json"};
    ASSERT_EQ(Q(args).status, 0);
    const std::string expected = ReadWholeFile(m_files.Path("out.json"));
    const rlim_t base = AddressSpaceToRun({"path", project, "--count", "2"});
    for (const rlim_t above : {8 * kMiB, 16 * kMiB, 32 * kMiB}) {
        SCOPED_TRACE(above / kMiB);
        m_files.Write("out.json", "previous");
        Options options;
        options.addressSpaceLimit = base + above;
        const Finished run = Q(args, options);
        EXPECT_EQ(run.signal, 0);
        if (above == 32 * kMiB || run.status == 0) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(ReadWholeFile(m_files.Path("out.json")) == expected);
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "qzhost: out of memory\n");
            EXPECT_EQ(ReadWholeFile(m_files.Path("out.json")), "previous");
        }
    }
}

// A track file whose size is known to be over the bound (a sparse file: 300 MB of size, no disk
// taken) is refused at once, naming the bound, without reading 256 MB into the 64 MiB it has
// above what reading a small track takes.
TEST_F(QzhostOutput, ATrackFileKnownToBeTooLargeIsRefusedBeforeReading)
{
#ifdef QZ_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
#ifndef QZ_TRACK_FIXTURES
    GTEST_SKIP() << "this build imports no tracks";
#endif
    constexpr off_t kSparseBytes = 300 * 1024 * 1024;
    m_files.Write(kTinyTrack, "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/>"
                              "<trkpt lat=\"1.1\" lon=\"2\"/></trkseg></trk></gpx>");
    const std::string track = m_files.Write("huge.gpx", "<gpx>");
    ASSERT_EQ(::truncate(track.c_str(), kSparseBytes), 0) << std::strerror(errno);
    Options options;
    options.addressSpaceLimit = AddressSpaceToRun({"import", "--list", kTinyTrack}) + 64 * kMiB;
    const Finished run = Q({"import", "huge.gpx", "-o", "huge.qzp"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "qzhost: huge.gpx: larger than 256 MB, refused\n");
    EXPECT_FALSE(std::filesystem::exists(m_files.Path("huge.qzp")));
}

// A full disk, with nothing or 12 KiB left: the write fails with exit 1 and the old image stays.
TEST_F(QzhostOutput, FullDiskFailsTheWriteAndKeepsTheOldFile)
{
    const std::string project = NewProject("straight", kStraightFour);
    const std::string disk = m_files.Path("disk");
    std::filesystem::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=256k") != 0)
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here: " << std::strerror(errno);
    struct Unmount
    {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};

    const std::string old = "previous image";
    const std::string image = disk + "/k.png";
    std::ofstream(image) << old;
    const std::string video = disk + "/flight.mp4";
    std::ofstream(video) << "previous video";
    std::ofstream(disk + "/spare") << std::string(12 * 1024, 'x');
    FillUp(disk + "/filler");
    for (const bool freeSpare : {false, true}) {
        SCOPED_TRACE(freeSpare ? "12 KiB free" : "full");
        if (freeSpare)
            std::filesystem::remove(disk + "/spare");
        const Finished run =
            Q({"render", project, "--view", "textured", "--size", "2000x1500", "-o", image});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("k.png: cannot write: No space left on device"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadWholeFile(image), old);
        if (QZ_VIDEO_BUILT && !freeSpare) { // the encoder's bytes pass through the same writer
            const Finished encoded = Q({"animate", project, "--duration", "1", "--fps", "10",
                                        "--size", "320x240", "--video", video});
            EXPECT_EQ(encoded.status, 1) << encoded.err;
            EXPECT_NE(encoded.err.find("flight.mp4: cannot write: No space left on device"),
                      std::string::npos)
                << encoded.err;
            EXPECT_EQ(ReadWholeFile(video), "previous video");
        }
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 3u); // k.png, flight.mp4 and the filler, no temporary file
}

// Devices and FIFOs are written through, never replaced; a device's write errors are reported.
TEST_F(QzhostOutput, DevicesAndFifosAreWrittenThroughNotReplaced)
{
    const std::string project = NewProject("straight", kStraightFour);
    const std::string sink = m_files.Path("sink"); // a node of the null device
    const std::string full = m_files.Path("full"); // a node of the always-full device
    const std::string fifo = m_files.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const bool devices = ::mknod(sink.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 &&
                         ::mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
    const int probe = devices ? ::open(sink.c_str(), O_WRONLY) : -1;
    if (probe >= 0)
        ::close(probe);
    const auto isKind = [](const std::string& path, mode_t kind) {
        struct stat info;
        return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
    };

    const Finished printed = Q({"path", project, "--count", "5"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    const FifoReader reader(fifo);
    ASSERT_TRUE(reader.IsOpen());
    const Finished throughFifo = Q({"path", project, "--count", "5", "-o", fifo});
    EXPECT_EQ(throughFifo.status, 0) << throughFifo.err;
    EXPECT_EQ(reader.Drain(), printed.out);
    EXPECT_TRUE(isKind(fifo, S_IFIFO));

    if (probe < 0)
        GTEST_SKIP() << "cannot make or open a device node in the temporary folder: "
                     << std::strerror(errno);
    const std::vector<std::vector<std::string>> written = {
        {"path", project, "--count", "5", "-o", sink},
        {"new", "--points", m_files.Write("p.txt", kStraightFour), "-o", sink},
        {"edit", project, "--flip", "-o", sink},
        {"render", project, "--view", "wire", "-o", sink}};
    for (const std::vector<std::string>& args : written) {
        SCOPED_TRACE(args.front());
        const Finished run = Q(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(isKind(sink, S_IFCHR));
    }
    // A device is no input's file even when it is the input too (a terminal on both ends): the
    // points are read from it and found missing, not refused as an output onto its input.
    const Finished same = Q({"new", "--points", sink, "-o", sink});
    EXPECT_EQ(same.status, 1) << same.err;
    EXPECT_NE(same.err.find("holds 0 points"), std::string::npos) << same.err;
    const Finished failed = Q({"path", project, "--count", "5", "-o", full});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("full: cannot write: No space left on device"), std::string::npos)
        << failed.err;
    EXPECT_TRUE(IsOneLine(failed.err)) << failed.err;
    EXPECT_TRUE(isKind(full, S_IFCHR));
}

TEST_F(QzhostOutput, LinksKeepPointingAtTheReplacedFile)
{
    const std::string project = NewProject("straight", kStraightFour);
    std::filesystem::create_directories(m_files.Root() / "real");
    m_files.Write("real/flipped.qzp", "previous");
    std::filesystem::create_symlink("real/flipped.qzp", m_files.Root() / "link.qzp");
    const Finished run = Q({"edit", project, "--flip", "-o", "link.qzp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(m_files.Root() / "link.qzp"));
    EXPECT_EQ(ReadWholeFile(m_files.Path("real/flipped.qzp")).substr(0, kSignatureBytes),
              std::string(kProjectSignature, kSignatureBytes));
    EXPECT_EQ(Q({"info", "link.qzp"}).status, 0);
}

// "-" is standard output for every output option: the bytes of the file, and no report.
TEST_F(QzhostOutput, DashWritesToStandardOutput)
{
    const std::string project = NewProject("straight", kStraightFour);
    const std::string listing = m_files.Listing();
    const Finished printed = Q({"path", project, "--count", "3"});
    const Finished dashed = Q({"path", project, "--count", "3", "-o", "-"});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(dashed.out, printed.out);

    struct Case
    {
        std::vector<std::string> args;
        const char* signature;
    };
    const Case cases[] = {
        {{"new", "--points", "straight.txt", "-o", "-"}, kProjectSignature},
        {{"edit", project, "--flip", "-o", "-"}, kProjectSignature},
        {{"render", project, "--view", "wire", "--size", "40x30", "-o", "-"}, kPngSignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Finished run = Q(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.substr(0, kSignatureBytes), std::string(c.signature, kSignatureBytes));
        EXPECT_EQ(run.err, "");
    }
    const Finished made = Q({"new", "--points", "straight.txt", "-o", "-"});
    EXPECT_EQ(made.out, ReadWholeFile(project)); // the same bytes as the file
    EXPECT_EQ(m_files.Listing(), listing);       // and no file named "-"
}

// The demo blocks while opening its last output, a FIFO nobody reads, with the temporary files
// of the other two in place. A termination signal then removes them and ends the program by that
// signal; the old files are untouched.
TEST_F(QzhostOutput, TerminationSignalsRemoveTheTemporaryFiles)
{
    const std::string folder = m_files.Path("demo");
    std::filesystem::create_directories(folder);
    m_files.Write("demo/demo.qzp", "previous project");
    m_files.Write("demo/wire.png", "previous image");
    ASSERT_EQ(::mkfifo((folder + "/textured.png").c_str(), 0600), 0);
    const std::string listing = "demo.qzp\ntextured.png\nwire.png\n";
    ASSERT_EQ(TestFolder::ListingOf(folder), listing);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, 0}) {
        SCOPED_TRACE(signalNumber);
        Options options;
        options.ignoreHangUp = signalNumber == 0; // a hang-up ignored at start stays ignored
        Child child({"demo", "--out", "demo"}, m_files.Root().string(), m_capture.Root().string(),
                    options);
        int attempt = 0;
        for (; attempt < kPollAttempts; ++attempt) {
            const std::string now = TestFolder::ListingOf(folder);
            if (now.find(".demo.qzp.tmp-") != std::string::npos &&
                now.find(".wire.png.tmp-") != std::string::npos)
                break;
            std::this_thread::sleep_for(kPollInterval);
        }
        ASSERT_LT(attempt, kPollAttempts)
            << "no temporary files: " << TestFolder::ListingOf(folder);
        if (signalNumber == 0) {
            child.Signal(SIGHUP);
            std::this_thread::sleep_for(kIgnoredSignalGrace);
            EXPECT_TRUE(child.Running()) << "ended by an ignored hang-up";
        }
        const int sent = signalNumber == 0 ? SIGTERM : signalNumber;
        child.Signal(sent);
        const Finished run = child.Wait();
        EXPECT_EQ(run.signal, sent) << run.status << " " << run.err;
        EXPECT_EQ(TestFolder::ListingOf(folder), listing);
        EXPECT_EQ(ReadWholeFile(folder + "/demo.qzp"), "previous project");
        EXPECT_EQ(ReadWholeFile(folder + "/wire.png"), "previous image");
    }
}

// A long flight (18,001 frames, numbered with 5 digits) is stopped once its first frame is in
// the hidden folder: the signal removes
// that folder with the frames made so far, and the folder keeps what it had.
TEST_F(QzhostOutput, TerminationSignalsRemoveTheTemporaryFramesFolder)
{
    const std::string project = NewProject("straight", kStraightFour);
    const std::string folder = m_files.Path("frames");
    std::filesystem::create_directories(folder);
    m_files.Write("frames/frame_0001.png", "previous frame");
    const std::string listing = "frame_0001.png\n";
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        Child child({"animate", project, "--duration", "600", "--fps", "30", "--size", "320x240",
                     "--frames", "frames"},
                    m_files.Root().string(), m_capture.Root().string(), {});
        bool framed = false;
        for (int attempt = 0; attempt < kPollAttempts && !framed; ++attempt) {
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.path().filename().string().rfind(".frames.tmp-", 0) == 0 &&
                    std::filesystem::exists(entry.path() / "frame_00001.png"))
                    framed = true;
            if (!framed)
                std::this_thread::sleep_for(kPollInterval);
        }
        ASSERT_TRUE(framed) << "no frame in a hidden folder: " << TestFolder::ListingOf(folder);
        child.Signal(signalNumber);
        const Finished run = child.Wait();
        EXPECT_EQ(run.signal, signalNumber) << run.status << " " << run.err;
        EXPECT_EQ(TestFolder::ListingOf(folder), listing);
        EXPECT_EQ(ReadWholeFile(folder + "/frame_0001.png"), "previous frame");
    }
}

// The encoder's bytes are written beside the video from the start, to the same hidden temporary
// name as every output, which a termination signal removes; the old video stays. The encoder
// here takes no frame (so the flight waits at its first one) and says where it is to be ended.
TEST_F(QzhostOutput, TheVideoIsWrittenBesideItsTargetAndASignalRemovesIt)
{
    if (!QZ_VIDEO_BUILT)
        GTEST_SKIP() << "this build writes no videos";
    const std::string project = NewProject("straight", kStraightFour);
    const std::string bin = m_files.Path("fake-bin");
    std::filesystem::create_directories(bin);
    const std::string encoderId = m_files.Path("encoder.pid");
    std::ofstream(bin + "/ffmpeg")
        << "#!/bin/sh\necho $$ > '" << encoderId << "'\nexec /bin/sleep 60\n";
    std::filesystem::permissions(bin + "/ffmpeg", std::filesystem::perms::owner_all);
    m_files.Write("flight.mp4", "previous video");
    Options options;
    options.searchPath = bin;
    Child child({"animate", project, "--duration", "10", "--fps", "30", "--size", "320x240",
                 "--video", "flight.mp4"},
                m_files.Root().string(), m_capture.Root().string(), options);
    int attempt = 0;
    for (; attempt < kPollAttempts; ++attempt) {
        if (m_files.Listing().find(".flight.mp4.tmp-") != std::string::npos &&
            !ReadWholeFile(encoderId).empty())
            break;
        std::this_thread::sleep_for(kPollInterval);
    }
    const long encoder = std::atol(ReadWholeFile(encoderId).c_str());
    struct EndEncoder
    {
        long pid;
        ~EndEncoder()
        {
            if (pid > 0)
                ::kill(static_cast<pid_t>(pid), SIGKILL); // the fake encoder, by its own id
        }
    } endEncoder{encoder};
    ASSERT_LT(attempt, kPollAttempts) << "no temporary beside the video: " << m_files.Listing();
    child.Signal(SIGTERM);
    const Finished run = child.Wait();
    EXPECT_EQ(run.signal, SIGTERM) << run.status << " " << run.err;
    EXPECT_EQ(m_files.Listing(), "encoder.pid\nfake-bin\nflight.mp4\nstraight.qzp\nstraight.txt\n");
    EXPECT_EQ(ReadWholeFile(m_files.Path("flight.mp4")), "previous video");
}

// Standard output on a device that is always full: every command that prints fails with one
// line, however short its report.
TEST_F(QzhostOutput, UnwritableStandardOutputFailsTheCommand)
{
    const std::string project = NewProject("straight", kStraightFour);
    // A node of the always-full device of our own, never the machine's.
    const std::string device = m_files.Path("full");
    const int opened = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0
                           ? ::open(device.c_str(), O_WRONLY)
                           : -1;
    if (opened < 0)
        GTEST_SKIP() << "no device node can be made or opened here";
    ::close(opened);
    const std::vector<std::vector<std::string>> commands = {
        {"info", project},
        {"info", project, "--json"},
        {"path", project, "--count", "3"},
        {"at", project, "--t", "0.5"},
        {"closest", project, "15", "10", "0"},
        {"new", "--points", "straight.txt", "-o", "-"},
        {"demo", "--out", "demo"},
        {"--help"}};
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args.front() + " " + args.back());
        Options full;
        full.standardOutput = device; // only the program's own output goes there
        const Finished run = Q(args, full);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
        EXPECT_TRUE(IsOneLine(run.err)) << run.err;
    }
}

} // namespace
