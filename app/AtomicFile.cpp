#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
constexpr mode_t kNewFileMode = 0666; // narrowed by the process's umask, as a plain open would be

std::string ErrnoText()
{
    return std::strerror(errno);
}

// The permissions the committed file gets: those of the file it replaces, or the default for a
// new file. A temporary file starts with owner-only permissions.
mode_t TargetMode(const std::string& target)
{
    struct stat info;
    if (::stat(target.c_str(), &info) == 0)
        return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return kNewFileMode & ~mask;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
} // namespace

AtomicFile::AtomicFile(std::string target) : m_target(std::move(target)) {}

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Open(std::string& error)
{
    Discard();
    const std::filesystem::path target(m_target);
    if (target.filename().empty()) {
        error = m_target + ": not a file name";
        return false;
    }
    std::error_code code;
    if (std::filesystem::is_directory(target, code)) {
        error = m_target + ": is a folder";
        return false;
    }
    const std::filesystem::path folder =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    std::string pattern = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = m_target + ": cannot create a file in " + folder.string() + ": " + ErrnoText();
        return false;
    }
    m_temporary = name.data();
    const bool moded = ::fchmod(fd, TargetMode(m_target)) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!moded) {
        errno = savedErrno;
        error = m_target + ": cannot set permissions: " + ErrnoText();
        Discard();
        return false;
    }
    return true;
}

bool AtomicFile::Commit(std::string& error)
{
    if (m_temporary.empty()) {
        error = m_target + ": nothing to write";
        return false;
    }
    const int fd = ::open(m_temporary.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        error = m_target + ": cannot write: " + ErrnoText();
        if (fd >= 0)
            ::close(fd);
        Discard();
        return false;
    }
    ::close(fd);
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        error = m_target + ": cannot replace: " + ErrnoText();
        Discard();
        return false;
    }
    m_temporary.clear();
    return true;
}

void AtomicFile::Discard()
{
    if (m_temporary.empty())
        return;
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

bool WriteTextFileAtomically(const std::string& path, const std::string& text, std::string& error)
{
    AtomicFile file(path);
    if (!file.Open(error))
        return false;
    const int fd = ::open(file.TemporaryPath().c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) {
        error = path + ": cannot write: " + ErrnoText();
        return false;
    }
    const bool written = WriteAll(fd, text.data(), text.size());
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        errno = written ? errno : savedErrno;
        error = path + ": cannot write: " + ErrnoText();
        return false;
    }
    return file.Commit(error);
}
