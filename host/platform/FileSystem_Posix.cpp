#include "FileFaults.h"
#include "FileSystem.h"
#include "TemporaryRegistry.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr mode_t kNewFileMode = 0666; // narrowed by the process's umask, as a plain open would be
constexpr int kMaxLinkHops = 40;      // as many links as the kernel follows in one path
constexpr int kMaxTemporaries = 16;   // temporary files alive at once (a command writes at most 3)
constexpr int kMaxTemporaryFolders = 2; // temporary folders alive at once (a flight makes one)
constexpr std::size_t kMaxTemporaryPath = 4096; // bytes with the final zero, as PATH_MAX
constexpr std::size_t kFolderEntryBlock = 4096; // bytes of folder entries read at a time
constexpr int kMaxFolderPasses = 64; // listings of a folder being emptied, at most: a bound for a
                                     // folder that something else keeps filling
const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

platform::TemporaryRegistry<char, kMaxTemporaries, kMaxTemporaryPath> g_temporaries;
platform::TemporaryRegistry<char, kMaxTemporaryFolders, kMaxTemporaryPath> g_temporaryFolders;

// One pass over the listing of an open folder, read raw (readdir may allocate, which a signal's
// handler must not): every entry but "." and ".." is unlinked. True when any was.
bool RemoveListedEntries(int folder)
{
    alignas(8) char entries[kFolderEntryBlock];
    bool removed = false;
    ::lseek(folder, 0, SEEK_SET);
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (got <= 0)
            return removed;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (::unlinkat(folder, name, 0) == 0)
                removed = true;
        }
    }
}

// Removes the files of a folder, then the folder, with async-signal-safe calls only. POSIX leaves
// open what a listing shows once entries go while it is read: one pass empties the folder on
// ext4 and tmpfs (a test removes 3,000 files), and the listing is read again until a pass
// removes nothing for file systems that skip.
void EmptyAndRemoveFolder(const char* folder)
{
    const int descriptor = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        for (int pass = 0; pass < kMaxFolderPasses && RemoveListedEntries(descriptor); ++pass) {
        }
        ::close(descriptor);
    }
    ::rmdir(folder);
}

extern "C" void RemoveTemporariesAndResignal(int signalNumber)
{
    g_temporaries.ForEachUsed([](const char* path) { ::unlink(path); });
    g_temporaryFolders.ForEachUsed(EmptyAndRemoveFolder);
    // The handler was installed to run once: the signal raised here, pending until the handler
    // returns, then ends the process with the default action and the status a shell expects.
    ::raise(signalNumber);
}

// Blocks the cleanup signals for its lifetime, so that a file and its registration appear
// together.
class CleanupSignalsBlocked
{
public:
    CleanupSignalsBlocked()
    {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signalNumber : kCleanupSignals)
            sigaddset(&blocked, signalNumber);
        ::sigprocmask(SIG_BLOCK, &blocked, &m_previous);
    }
    ~CleanupSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
    CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

private:
    sigset_t m_previous;
};

// The permissions the new file gets: those of the regular file it replaces, or the default for
// a new file.
mode_t TargetMode(const std::string& target)
{
    struct stat info;
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return kNewFileMode & ~mask;
}

void SyncFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}
} // namespace

namespace platform {

PathKind KindOf(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return PathKind::Missing;
    if (S_ISREG(info.st_mode))
        return PathKind::Regular;
    if (S_ISDIR(info.st_mode))
        return PathKind::Folder;
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))
        return PathKind::Stream;
    return PathKind::Other;
}

bool SameFile(const std::string& first, const std::string& second)
{
    struct stat a;
    struct stat b;
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool FollowLinks(const std::string& path, std::string& target, int& errorNumber)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = current; // not a link, or nothing there yet: the file to make
            return true;
        }
        std::vector<char> content(static_cast<std::size_t>(info.st_size) + 1);
        const ssize_t size = ::readlink(current.c_str(), content.data(), content.size());
        if (size < 0 || static_cast<std::size_t>(size) >= content.size()) {
            errorNumber = size < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        const std::string next(content.data(), static_cast<std::size_t>(size));
        current = !next.empty() && next.front() == '/' ? next : FolderOf(current) + "/" + next;
    }
    errorNumber = ELOOP;
    return false;
}

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string NameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

int CreateTemporary(const std::string& target, std::string& temporaryPath, int& errorNumber)
{
    const std::string pattern = FolderOf(target) + "/." + NameOf(target) + ".tmp-XXXXXX";
    if (pattern.size() >= kMaxTemporaryPath) {
        errorNumber = ENAMETOOLONG;
        return -1;
    }
    const mode_t mode = TargetMode(target);
    const CleanupSignalsBlocked blocked;
    const int slot = g_temporaries.FreeSlot();
    if (slot < 0) {
        errorNumber = EMFILE;
        return -1;
    }
    char* name = g_temporaries.Path(slot);
    std::memcpy(name, pattern.c_str(), pattern.size() + 1);
    const int descriptor = ::mkostemp(name, O_CLOEXEC);
    if (descriptor < 0) {
        errorNumber = errno;
        return -1;
    }
    g_temporaries.Use(slot);
    temporaryPath = name;
    if (::fchmod(descriptor, mode) != 0) {
        errorNumber = errno;
        ::close(descriptor);
        RemoveTemporary(temporaryPath);
        return -1;
    }
    return descriptor;
}

bool ReplaceWith(const std::string& temporaryPath, const std::string& target, int& errorNumber)
{
    if (TakePlantedFailure(FileCall::Replace, errorNumber))
        return false;
    if (std::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        errorNumber = errno;
        return false;
    }
    g_temporaries.Forget(temporaryPath);
    SyncFolder(FolderOf(target));
    return true;
}

void RemoveTemporary(const std::string& temporaryPath)
{
    ::unlink(temporaryPath.c_str());
    g_temporaries.Forget(temporaryPath);
}

bool CreateTemporaryFolder(const std::string& parent, const std::string& stem,
                           std::string& folderPath, int& errorNumber)
{
    const std::string pattern = parent + "/." + stem + ".tmp-XXXXXX";
    if (pattern.size() >= kMaxTemporaryPath) {
        errorNumber = ENAMETOOLONG;
        return false;
    }
    const CleanupSignalsBlocked blocked;
    const int slot = g_temporaryFolders.FreeSlot();
    if (slot < 0) {
        errorNumber = EMFILE;
        return false;
    }
    char* name = g_temporaryFolders.Path(slot);
    std::memcpy(name, pattern.c_str(), pattern.size() + 1);
    if (::mkdtemp(name) == nullptr) {
        errorNumber = errno;
        return false;
    }
    g_temporaryFolders.Use(slot);
    folderPath = name;
    return true;
}

void RemoveTemporaryFolder(const std::string& folderPath)
{
    const CleanupSignalsBlocked blocked; // the handler and this call do not empty it together
    EmptyAndRemoveFolder(folderPath.c_str());
    g_temporaryFolders.Forget(folderPath);
}

int OpenStream(const std::string& path, int& errorNumber)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        errorNumber = errno;
    return descriptor;
}

int OpenForReading(const std::string& path, int& errorNumber)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        errorNumber = errno;
    return descriptor;
}

bool RegularFileSize(int descriptor, std::uint64_t& size)
{
    struct stat info;
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

long long ReadSome(int descriptor, void* data, std::size_t size, int& errorNumber)
{
    if (TakePlantedFailure(FileCall::Read, errorNumber))
        return -1;
    for (;;) {
        const ssize_t got = ::read(descriptor, data, size);
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            errorNumber = errno;
            return -1;
        }
    }
}

int StandardOutput()
{
    return STDOUT_FILENO;
}

bool WriteAll(int descriptor, const void* data, std::size_t size, int& errorNumber)
{
    if (TakePlantedFailure(FileCall::Write, errorNumber))
        return false;
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            errorNumber = errno;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool SyncFile(int descriptor, int& errorNumber)
{
    if (TakePlantedFailure(FileCall::Sync, errorNumber))
        return false;
    if (::fsync(descriptor) == 0)
        return true;
    errorNumber = errno;
    return false;
}

bool CloseFile(int descriptor, int& errorNumber)
{
    // After an interrupted close the descriptor is gone all the same; only other errors count.
    if (::close(descriptor) == 0 || errno == EINTR)
        return !TakePlantedFailure(FileCall::Close, errorNumber);
    errorNumber = errno;
    return false;
}

void RemoveTemporariesOnSignals()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    for (int signalNumber : kCleanupSignals) {
        struct sigaction previous = {};
        if (::sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue; // started as ignored (nohup, a background job): stays so
        struct sigaction cleanup = {};
        cleanup.sa_handler = RemoveTemporariesAndResignal;
        cleanup.sa_flags = SA_RESETHAND;
        sigemptyset(&cleanup.sa_mask);
        for (int other : kCleanupSignals)
            sigaddset(&cleanup.sa_mask, other);
        ::sigaction(signalNumber, &cleanup, nullptr);
    }
}

std::string ErrorText(int errorNumber)
{
    return std::strerror(errorNumber);
}

} // namespace platform
