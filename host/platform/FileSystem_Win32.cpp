#include "FileFaults.h"
#include "FileSystem.h"
#include "TemporaryRegistry.h"
#include "WideText.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <sys/stat.h>

namespace {
constexpr int kNewFilePermissions = _S_IREAD | _S_IWRITE; // Windows keeps no other bits
constexpr int kMaxTemporaries = 16; // temporary files alive at once (a command writes at most 3)
constexpr std::size_t kMaxTemporaryPath = 32768; // wide characters with the final zero
constexpr int kMaxTemporaryFolders = 2;     // temporary folders alive at once (a flight makes one)
constexpr int kTemporaryNameAttempts = 100; // names tried before the folder counts as full
constexpr unsigned kLargestWrite = INT_MAX; // _write counts in int
const int kCleanupSignals[] = {SIGINT, SIGTERM}; // the C runtime raises no hang-up signal

platform::TemporaryRegistry<wchar_t, kMaxTemporaries, kMaxTemporaryPath> g_temporaries;
platform::TemporaryRegistry<wchar_t, kMaxTemporaryFolders, kMaxTemporaryPath> g_temporaryFolders;

// Removes the files of a folder, then the folder. The runtime calls a signal's handler on a
// thread of its own, where the system's calls are safe.
void EmptyAndRemoveFolder(const wchar_t* folder)
{
    std::wstring pattern(folder);
    pattern += L"\\*";
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                continue; // "." and "..": the folder holds files only
            const std::wstring file = std::wstring(folder) + L"\\" + found.cFileName;
            DeleteFileW(file.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder);
}

extern "C" void RemoveTemporariesAndResignal(int signalNumber)
{
    g_temporaries.ForEachUsed([](const wchar_t* path) { _wunlink(path); });
    g_temporaryFolders.ForEachUsed(EmptyAndRemoveFolder);
    // The runtime resets the handler to the default before calling it: raising the signal again
    // ends the process as the signal would have.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// errno for the Windows error of a failed call, for messages through strerror.
int ErrnoFromWindowsError(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

std::filesystem::path WidePath(const std::string& path)
{
    return std::filesystem::path(WideFromUtf8(path));
}
} // namespace

namespace platform {

PathKind KindOf(const std::string& path)
{
    // Opened without access rights, which also reaches folders and devices such as NUL.
    HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return PathKind::Missing;
    PathKind kind = PathKind::Other;
    BY_HANDLE_FILE_INFORMATION information;
    switch (GetFileType(file)) {
    case FILE_TYPE_CHAR:
    case FILE_TYPE_PIPE:
        kind = PathKind::Stream;
        break;
    case FILE_TYPE_DISK:
        if (GetFileInformationByHandle(file, &information))
            kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                       ? PathKind::Folder
                       : PathKind::Regular;
        break;
    default:
        break;
    }
    CloseHandle(file);
    return kind;
}

namespace {
// The volume and file index of an existing path (a file, a folder or a device), or false.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& information)
{
    HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return known;
}
} // namespace

bool SameFile(const std::string& first, const std::string& second)
{
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    return FileIdentity(first, a) && FileIdentity(second, b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool FollowLinks(const std::string& path, std::string& target, int&)
{
    target = path; // Deliberate: the program makes no links on Windows and replaces what is there
    return true;
}

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path folder = WidePath(path).parent_path();
    return folder.empty() ? std::string(".") : Utf8FromWide(folder.wstring());
}

std::string NameOf(const std::string& path)
{
    return Utf8FromWide(WidePath(path).filename().wstring());
}

// Exclusive creation under a counter-made name (the C runtime has no mkstemp), in binary mode.
int CreateTemporary(const std::string& target, std::string& temporaryPath, int& errorNumber)
{
    static unsigned counter = 0;
    const std::filesystem::path folder = WidePath(FolderOf(target));
    const std::wstring prefix = L"." + WideFromUtf8(NameOf(target)) + L".tmp-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-";
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::wstring name = (folder / (prefix + std::to_wstring(counter++))).wstring();
        if (name.size() >= kMaxTemporaryPath) {
            errorNumber = ENAMETOOLONG;
            return -1;
        }
        const int slot = g_temporaries.FreeSlot();
        if (slot < 0) {
            errorNumber = EMFILE;
            return -1;
        }
        std::memcpy(g_temporaries.Path(slot), name.c_str(), (name.size() + 1) * sizeof(wchar_t));
        const int descriptor =
            _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   kNewFilePermissions);
        if (descriptor >= 0) {
            g_temporaries.Use(slot);
            temporaryPath = Utf8FromWide(name);
            return descriptor;
        }
        if (errno != EEXIST) {
            errorNumber = errno;
            return -1;
        }
    }
    errorNumber = EEXIST;
    return -1;
}

// rename() refuses an existing target on Windows; MoveFileExW replaces it in one step and, with
// MOVEFILE_WRITE_THROUGH, returns once the move is on the disk (there is no folder to flush).
bool ReplaceWith(const std::string& temporaryPath, const std::string& target, int& errorNumber)
{
    if (TakePlantedFailure(FileCall::Replace, errorNumber))
        return false;
    const std::wstring from = WideFromUtf8(temporaryPath);
    if (!MoveFileExW(from.c_str(), WideFromUtf8(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        errorNumber = ErrnoFromWindowsError(GetLastError());
        return false;
    }
    g_temporaries.Forget(from);
    return true;
}

void RemoveTemporary(const std::string& temporaryPath)
{
    const std::wstring path = WideFromUtf8(temporaryPath);
    _wunlink(path.c_str());
    g_temporaries.Forget(path);
}

// Exclusive creation under a counter-made name, as for temporary files.
bool CreateTemporaryFolder(const std::string& parent, const std::string& stem,
                           std::string& folderPath, int& errorNumber)
{
    static unsigned counter = 0;
    const std::wstring prefix =
        L"." + WideFromUtf8(stem) + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::wstring name =
            (WidePath(parent) / (prefix + std::to_wstring(counter++))).wstring();
        if (name.size() >= kMaxTemporaryPath) {
            errorNumber = ENAMETOOLONG;
            return false;
        }
        const int slot = g_temporaryFolders.FreeSlot();
        if (slot < 0) {
            errorNumber = EMFILE;
            return false;
        }
        std::memcpy(g_temporaryFolders.Path(slot), name.c_str(),
                    (name.size() + 1) * sizeof(wchar_t));
        if (_wmkdir(name.c_str()) == 0) {
            g_temporaryFolders.Use(slot);
            folderPath = Utf8FromWide(name);
            return true;
        }
        if (errno != EEXIST) {
            errorNumber = errno;
            return false;
        }
    }
    errorNumber = EEXIST;
    return false;
}

void RemoveTemporaryFolder(const std::string& folderPath)
{
    const std::wstring path = WideFromUtf8(folderPath);
    EmptyAndRemoveFolder(path.c_str());
    g_temporaryFolders.Forget(path);
}

int OpenStream(const std::string& path, int& errorNumber)
{
    const int descriptor = _wopen(WideFromUtf8(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0)
        errorNumber = errno;
    return descriptor;
}

int OpenForReading(const std::string& path, int& errorNumber)
{
    const int descriptor = _wopen(WideFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0)
        errorNumber = errno;
    return descriptor;
}

bool RegularFileSize(int descriptor, std::uint64_t& size)
{
    struct _stat64 info;
    if (_fstat64(descriptor, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)
        return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

long long ReadSome(int descriptor, void* data, std::size_t size, int& errorNumber)
{
    if (TakePlantedFailure(FileCall::Read, errorNumber))
        return -1;
    const unsigned count = size < kLargestWrite ? static_cast<unsigned>(size) : kLargestWrite;
    const int got = _read(descriptor, data, count);
    if (got < 0)
        errorNumber = errno;
    return got;
}

int StandardOutput()
{
    _setmode(1, _O_BINARY); // no newline translation of the bytes written there
    return 1;
}

bool WriteAll(int descriptor, const void* data, std::size_t size, int& errorNumber)
{
    if (TakePlantedFailure(FileCall::Write, errorNumber))
        return false;
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const unsigned count = size < kLargestWrite ? static_cast<unsigned>(size) : kLargestWrite;
        const int written = _write(descriptor, bytes, count);
        if (written < 0) {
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
    if (_commit(descriptor) == 0) // needs a descriptor open for writing
        return true;
    errorNumber = errno;
    return false;
}

bool CloseFile(int descriptor, int& errorNumber)
{
    if (_close(descriptor) != 0) {
        errorNumber = errno;
        return false;
    }
    return !TakePlantedFailure(FileCall::Close, errorNumber);
}

// Interrupt and terminate remove the temporary files; Windows has no file-size signal, and no
// hang-up signal reaches the C runtime.
void RemoveTemporariesOnSignals()
{
    for (int signalNumber : kCleanupSignals) {
        const auto previous = std::signal(signalNumber, RemoveTemporariesAndResignal);
        if (previous == SIG_IGN)
            std::signal(signalNumber, SIG_IGN); // started as ignored: stays so
    }
}

std::string ErrorText(int errorNumber)
{
    return std::strerror(errorNumber);
}

} // namespace platform
