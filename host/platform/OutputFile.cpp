#include "OutputFile.h"

#include "FileSystem.h"

#include <utility>

OutputFile::OutputFile(std::string path) : m_path(std::move(path)) {}

OutputFile::~OutputFile()
{
    Discard();
}

bool OutputFile::Open(std::string& error)
{
    Discard();
    int errorNumber = 0;
    if (IsStandardOutput()) {
        m_descriptor = platform::StandardOutput();
        m_mode = Mode::Through;
        return true;
    }
    switch (platform::KindOf(m_path)) {
    case platform::PathKind::Folder:
        error = m_path + ": is a folder";
        return false;
    case platform::PathKind::Other:
        error = m_path + ": is neither a file, a character device nor a FIFO";
        return false;
    case platform::PathKind::Stream:
        m_descriptor = platform::OpenStream(m_path, errorNumber);
        if (m_descriptor < 0)
            return Refuse("cannot open", errorNumber, error);
        m_ownsDescriptor = true;
        m_mode = Mode::Through;
        return true;
    case platform::PathKind::Regular:
    case platform::PathKind::Missing:
        break;
    }
    // A link stays a link: the file it leads to is the one replaced, from its own folder.
    if (!platform::FollowLinks(m_path, m_target, errorNumber))
        return Refuse("cannot follow the link", errorNumber, error);
    m_descriptor = platform::CreateTemporary(m_target, m_temporary, errorNumber);
    if (m_descriptor < 0)
        return Refuse("cannot create a file in " + platform::FolderOf(m_target), errorNumber,
                      error);
    m_ownsDescriptor = true;
    m_mode = Mode::Replace;
    return true;
}

bool OutputFile::Write(const void* data, std::size_t size, std::string& error)
{
    if (m_mode == Mode::Closed || m_finished) {
        error = m_path + ": not open for writing";
        return false;
    }
    int errorNumber = 0;
    if (!platform::WriteAll(m_descriptor, data, size, errorNumber))
        return Refuse("cannot write", errorNumber, error);
    return true;
}

bool OutputFile::Finish(std::string& error)
{
    if (m_mode == Mode::Closed) {
        error = m_path + ": nothing to write";
        return false;
    }
    if (m_finished)
        return true;
    int errorNumber = 0;
    if (m_mode == Mode::Replace && !platform::SyncFile(m_descriptor, errorNumber))
        return Refuse("cannot flush to the disk", errorNumber, error);
    if (m_ownsDescriptor) {
        m_ownsDescriptor = false;
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        if (!platform::CloseFile(descriptor, errorNumber))
            return Refuse("cannot close", errorNumber, error);
    }
    m_finished = true;
    return true;
}

bool OutputFile::Commit(std::string& error)
{
    if (!Finish(error))
        return false;
    if (m_mode == Mode::Replace) {
        int errorNumber = 0;
        if (!platform::ReplaceWith(m_temporary, m_target, errorNumber))
            return Refuse("cannot replace", errorNumber, error);
        m_temporary.clear();
    }
    m_mode = Mode::Closed;
    m_finished = false;
    return true;
}

// Every failure ends the file: the temporary is removed, and the message says that the old
// file (if any) is untouched.
bool OutputFile::Refuse(const std::string& what, int errorNumber, std::string& error)
{
    const bool replacing = m_mode == Mode::Replace;
    error = m_path + ": " + what + ": " + platform::ErrorText(errorNumber);
    if (replacing)
        error += "; the previous file is unchanged";
    Discard();
    return false;
}

void OutputFile::Discard()
{
    if (m_ownsDescriptor) {
        int ignored = 0;
        platform::CloseFile(m_descriptor, ignored);
    }
    m_ownsDescriptor = false;
    m_descriptor = -1;
    if (!m_temporary.empty())
        platform::RemoveTemporary(m_temporary);
    m_temporary.clear();
    m_finished = false;
    m_mode = Mode::Closed;
}

bool WriteOutputFile(const std::string& path, const void* data, std::size_t size,
                     std::string& error)
{
    OutputFile file(path);
    return file.Open(error) && file.Write(data, size, error) && file.Commit(error);
}
