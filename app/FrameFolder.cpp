#include "FrameFolder.h"

#include "CommandError.h"
#include "FileSystem.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
constexpr int kMinDigits = 4; // of the frame numbers, whatever the count
constexpr int kMaxDigits = 9; // of the frame numbers, for any count an int holds below 1e9
const char kPrefix[] = "frame_";
const char kSuffix[] = ".png";

// The number of a name a run may have written ("frame_", 4 to 9 digits, ".png"), or 0 for any
// other name (frame_01.png is a user's: no run writes fewer than 4 digits).
long FrameNumber(const std::string& name)
{
    const std::size_t prefix = sizeof kPrefix - 1;
    const std::size_t suffix = sizeof kSuffix - 1;
    if (name.size() <= prefix + suffix || name.compare(0, prefix, kPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kSuffix) != 0)
        return 0;
    const std::string digits = name.substr(prefix, name.size() - prefix - suffix);
    if (digits.size() < static_cast<std::size_t>(kMinDigits) ||
        digits.size() > static_cast<std::size_t>(kMaxDigits) ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stol(digits);
}
} // namespace

FrameFolder::FrameFolder(std::string folder) : m_folder(std::move(folder)) {}

FrameFolder::~FrameFolder()
{
    if (!m_temporary.empty())
        platform::RemoveTemporaryFolder(m_temporary);
}

void FrameFolder::Open(int frameCount)
{
    m_count = frameCount;
    m_digits = kMinDigits;
    for (int limit = 10000; frameCount >= limit && m_digits < kMaxDigits; limit *= 10)
        ++m_digits;
    std::error_code code;
    if (fs::exists(m_folder, code) && !fs::is_directory(m_folder, code))
        Fail(m_folder + ": not a folder");
    fs::create_directories(m_folder, code);
    if (code)
        Fail(m_folder + ": cannot create the folder: " + code.message());
    int errorNumber = 0;
    if (!platform::CreateTemporaryFolder(m_folder, "frames", m_temporary, errorNumber))
        Fail(m_folder + ": cannot create a folder in it: " + platform::ErrorText(errorNumber));
}

std::string FrameFolder::FrameName(int index) const
{
    std::string number = std::to_string(index);
    // With 4 digits, 7 becomes "frame_0007.png"; a longer number is kept whole.
    if (static_cast<int>(number.size()) < m_digits)
        number.insert(0, static_cast<std::size_t>(m_digits) - number.size(), '0');
    return kPrefix + number + kSuffix;
}

std::string FrameFolder::TemporaryFramePath(int index) const
{
    return (fs::path(m_temporary) / FrameName(index)).string();
}

std::string FrameFolder::AsInFolder(std::string text) const
{
    // An empty search text would match everywhere and the loop would not advance properly, so text
    // is returned unchanged before Open and after Commit.
    if (m_temporary.empty())
        return text;
    // The search resumes behind the inserted folder name, so replaced text is not scanned again.
    for (std::size_t at = text.find(m_temporary); at != std::string::npos;
         at = text.find(m_temporary, at + m_folder.size()))
        text.replace(at, m_temporary.size(), m_folder);
    return text;
}

void FrameFolder::Commit()
{
    std::error_code code;
    for (int i = 1; i <= m_count; ++i) {
        fs::rename(TemporaryFramePath(i), fs::path(m_folder) / FrameName(i), code);
        if (code)
            Fail(m_folder + ": cannot move " + FrameName(i) + " into place: " + code.message());
    }
    // Frames of an earlier run that this one does not replace: beyond its count, or numbered
    // with another width.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folder, code)) {
        const std::string name = entry.path().filename().string();
        const long number = FrameNumber(name);
        if (number > 0 && entry.is_regular_file(code) &&
            (number > m_count || name != FrameName(static_cast<int>(number))))
            fs::remove(entry.path(), code);
    }
    platform::RemoveTemporaryFolder(m_temporary);
    m_temporary.clear();
}
