/*
 * Gives file-based tests a scratch directory whose lifetime is that of a stack object, plus
 * helpers to fill it, list it and read files back byte for byte.
 */
#pragma once

#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A fresh folder under the system's temporary directory for one test, removed afterwards.
class TestFolder
{
public:
    TestFolder()
    {
        // Null outside a running test, so construct this in a test body or fixture, one at a time:
        // a second would get the same path and empty it.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("qzhost_") + test->test_suite_name() + "_" + test->name() +
                           "_" + std::to_string(ProcessId());
        // Parameterised tests have slashes in their names, which would nest folders: "Inst/Suite"
        // and "Case/0" in process 42 give "qzhost_Inst_Suite_Case_0_42".
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_path = std::filesystem::temp_directory_path() / name;
        // Clears leftovers of a run that ended before its destructor, should the process id recur.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TestFolder() { std::filesystem::remove_all(m_path); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    std::string Path(const std::string& name) const { return (m_path / name).string(); }
    std::string Write(const std::string& name, const std::string& text) const
    {
        // The temporary stream closes at the semicolon, so the text is flushed before the path is
        // returned.
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    const std::filesystem::path& Root() const { return m_path; }
    // The names in the folder, sorted, one per line (to show leftover temporary files).
    std::string Listing() const { return ListingOf(m_path); }
    static std::string ListingOf(const std::filesystem::path& folder)
    {
        std::vector<std::string> sorted;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            sorted.push_back(entry.path().filename().string());
        // Directory iteration order is unspecified; sorting makes the result comparable with a
        // fixed string.
        std::sort(sorted.begin(), sorted.end());
        std::string names;
        for (const std::string& name : sorted)
            names += name + "\n";
        return names;
    }

private:
    std::filesystem::path m_path;
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
