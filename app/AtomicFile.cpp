/*
 * Replaces a file's content in one step by writing a dot-named file beside it and renaming that
 * over the target. Open finds an unused name and creates the file, a caller writes through
 * TemporaryPath, and Commit syncs and renames. A non-empty m_temporary means there is a file to
 * remove, so it is cleared after the rename or left to Discard. Errors travel as errno, which must
 * be read before another call changes it.
 */
#include "AtomicFile.h"

#include "FileCalls.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {
constexpr int kTemporaryNameAttempts = 100; // names tried before the folder counts as full

std::string ErrnoText()
{
    return std::strerror(errno);
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    // A write may take only part of the data, so the loop goes on from the first byte not yet
    // written; with size 0 it succeeds without a call.
    while (size > 0) {
        const long written = FileWrite(fd, data, size);
        if (written < 0)
            return false;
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
    // Shared by all objects, so two AtomicFiles for the same target get different names; the
    // process number keeps other processes apart.
    static unsigned counter = 0;
    const std::string prefix = "." + target.filename().string() + ".tmp-" +
                               std::to_string(CurrentProcessNumber()) + "-";
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
        const std::string name = (folder / (prefix + std::to_string(counter++))).string();
        // Only EEXIST leads to another name; other errors end the search with errno kept for the
        // message.
        fd = FileCreateNew(name);
        if (fd >= 0)
            m_temporary = name;
        else if (errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = m_target + ": cannot create a file in " + folder.string() + ": " + ErrnoText();
        return false;
    }
    const bool moded = FileKeepPermissions(fd, m_target);
    const int savedErrno = errno;
    FileClose(fd);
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
    const int fd = FileOpenToWrite(m_temporary);
    if (fd < 0 || !FileSync(fd)) {
        error = m_target + ": cannot write: " + ErrnoText();
        if (fd >= 0)
            FileClose(fd);
        Discard();
        return false;
    }
    FileClose(fd);
    if (!FileReplace(m_temporary, m_target)) {
        error = m_target + ": cannot replace: " + ErrnoText();
        Discard();
        return false;
    }
    // The temporary name no longer exists after the rename; clearing it keeps the destructor from
    // trying to remove it.
    m_temporary.clear();
    return true;
}

void AtomicFile::Discard()
{
    if (m_temporary.empty())
        return;
    FileRemove(m_temporary);
    m_temporary.clear();
}

bool WriteTextFileAtomically(const std::string& path, const std::string& text, std::string& error)
{
    AtomicFile file(path);
    if (!file.Open(error))
        return false;
    const int fd = FileOpenToWrite(file.TemporaryPath());
    if (fd < 0) {
        error = path + ": cannot write: " + ErrnoText();
        return false;
    }
    const bool written = WriteAll(fd, text.data(), text.size());
    const int savedErrno = errno;
    const bool closed = FileClose(fd);
    if (!written || !closed) {
        // If the write failed, its errno counts; if only the close failed, the current one does.
        errno = written ? errno : savedErrno;
        error = path + ": cannot write: " + ErrnoText();
        return false;
    }
    return file.Commit(error);
}
