/*
 * Maps each call onto its POSIX counterpart, leaving errno as the failing system call set it.
 */
#include "FileCalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t kNewFileMode = 0666; // narrowed by the process's umask, as a plain open would be
} // namespace

int FileCreateNew(const std::string& path)
{
    // O_EXCL fails with EEXIST when the name is taken, even by a dangling link, so no existing
    // file is opened.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
}

int FileOpenToWrite(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

long FileWrite(int descriptor, const void* bytes, std::size_t size)
{
    for (;;) {
        const ssize_t written = ::write(descriptor, bytes, size);
        // Only an interruption before any byte was written is retried; a short count goes back to
        // the caller, who must write the rest.
        if (written >= 0 || errno != EINTR)
            return static_cast<long>(written);
    }
}

bool FileSync(int descriptor)
{
    return ::fsync(descriptor) == 0;
}

bool FileClose(int descriptor)
{
    return ::close(descriptor) == 0;
}

bool FileKeepPermissions(int descriptor, const std::string& model)
{
    struct stat info;
    if (::stat(model.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return true; // a new file keeps the default permissions
    // The mask drops the file type and keeps the permission, set-id and sticky bits; fchmod
    // ignores the umask.
    return ::fchmod(descriptor, info.st_mode & 07777) == 0;
}

bool FileReplace(const std::string& from, const std::string& to)
{
    // Both paths must be on one file system, otherwise rename fails with EXDEV.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool FileRemove(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

void FolderSync(const std::string& folder)
{
    // A rename changes the folder, so syncing the file alone may not preserve it through a crash.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

unsigned long CurrentProcessNumber()
{
    return static_cast<unsigned long>(::getpid());
}
