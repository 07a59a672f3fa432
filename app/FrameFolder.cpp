/*
 * Collects numbered frame images in a temporary folder inside the target folder and moves them
 * into place once the set is complete. Callers run Open, write each frame to its
 * TemporaryFramePath, then call Commit. Without a Commit the destructor deletes the temporary
 * folder, so an abandoned run leaves the earlier frames as they were. A non-empty m_temporary
 * marks a run in progress.
 */
#include "FrameFolder.h"

#include "CommandError.h"

#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {
constexpr int kMinDigits = 4;
constexpr int kNameAttempts = 100; // random names tried for the temporary folder
const char kPrefix[] = "frame_";
const char kSuffix[] = ".png";

// The number of an earlier frame file name ("frame_" digits ".png"), or 0.
long FrameNumber(const std::string& name)
{
    // sizeof counts the closing zero of the array, hence the minus one.
    const std::size_t prefix = sizeof kPrefix - 1;
    const std::size_t suffix = sizeof kSuffix - 1;
    // The length test demands at least one digit and keeps the suffix position below from wrapping
    // around.
    if (name.size() <= prefix + suffix || name.compare(0, prefix, kPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kSuffix) != 0)
        return 0;
    const std::string digits = name.substr(prefix, name.size() - prefix - suffix);
    // Nine digits fit even a 32-bit long, so stol cannot throw. "frame_0012.png" gives 12, while
    // "frame_0000.png" gives 0 like a foreign name.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stol(digits);
}
} // namespace

FrameFolder::FrameFolder(std::string folder) : m_folder(std::move(folder)) {}

FrameFolder::~FrameFolder()
{
    if (!m_temporary.empty()) {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code code;
        fs::remove_all(m_temporary, code);
    }
}

void FrameFolder::Open(int frameCount)
{
    m_count = frameCount;
    m_digits = kMinDigits;
    // 9999 frames keep 4 digits, 10000 need 5. The cap at 9 digits also stops limit at 1000000000,
    // which still fits an int.
    for (int limit = 10000; frameCount >= limit && m_digits < 9; limit *= 10)
        ++m_digits;
    std::error_code code;
    if (fs::exists(m_folder, code) && !fs::is_directory(m_folder, code))
        Fail(m_folder + ": not a folder");
    fs::create_directories(m_folder, code);
    if (code)
        Fail(m_folder + ": cannot create the folder: " + code.message());
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const fs::path candidate =
            fs::path(m_folder) / (".frames.tmp-" + std::to_string(random() % 1000000000u));
        // False without an error means a folder of that name already exists, so another name is
        // tried; a real error ends the search at once.
        if (fs::create_directory(candidate, code)) {
            m_temporary = candidate.string();
            return;
        }
        if (code)
            Fail(m_folder + ": cannot create a folder in it: " + code.message());
    }
    Fail(m_folder + ": cannot create a temporary folder in it");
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
    // Frames are numbered from 1, and each one up to m_count must have been written or its rename
    // fails. Frames moved before such a failure stay in the target.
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
        // After a run of 12 frames, "frame_0013.png" goes for its number and "frame_00005.png" for
        // its width, since 5 is now written "frame_0005.png". Other file names give 0 and are
        // kept.
        if (number > 0 && entry.is_regular_file(code) &&
            (number > m_count || name != FrameName(static_cast<int>(number))))
            fs::remove(entry.path(), code);
    }
    fs::remove_all(m_temporary, code);
    // Clearing the name leaves the destructor nothing to remove.
    m_temporary.clear();
}
