#include "FileCalls.h"
#include "WideText.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace {
constexpr int kNewFilePermissions = _S_IREAD | _S_IWRITE; // no POSIX bits: read-write
constexpr std::size_t kLargestWrite = INT_MAX;            // _write counts in unsigned int

// errno for the last Windows error of a file call, for messages through strerror.
void SetErrnoFromLastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        errno = EACCES;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        errno = EEXIST;
        break;
    default:
        errno = EIO;
        break;
    }
}
} // namespace

int FileCreateNew(const std::string& path)
{
    return _wopen(WideFromUtf8(path).c_str(),
                  _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, kNewFilePermissions);
}

int FileOpenToWrite(const std::string& path)
{
    return _wopen(WideFromUtf8(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

long FileWrite(int descriptor, const void* bytes, std::size_t size)
{
    const unsigned count = static_cast<unsigned>(size < kLargestWrite ? size : kLargestWrite);
    return static_cast<long>(_write(descriptor, bytes, count));
}

bool FileSync(int descriptor)
{
    return _commit(descriptor) == 0; // needs write access: a read-only descriptor fails
}

bool FileClose(int descriptor)
{
    return _close(descriptor) == 0;
}

bool FileKeepPermissions(int, const std::string&)
{
    return true; // no permission bits to keep; the replacement gets the folder's inherited ones
}

bool FileReplace(const std::string& from, const std::string& to)
{
    // rename() refuses an existing target on Windows; this replaces it in one step and returns
    // only once the move is on the disk.
    if (MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    SetErrnoFromLastError();
    return false;
}

bool FileRemove(const std::string& path)
{
    return _wunlink(WideFromUtf8(path).c_str()) == 0;
}

void FolderSync(const std::string&)
{
    // Deliberately nothing: folders cannot be flushed on Windows; MOVEFILE_WRITE_THROUGH covers
    // the rename.
}

unsigned long CurrentProcessNumber()
{
    return static_cast<unsigned long>(GetCurrentProcessId());
}
