#include "PointsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Repeat(const std::string& line, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += line;
    return text;
}

TEST(ParsePoints, ReadsCommentsBlankLinesTabsAndLineEndings)
{
    const std::string text = "# a path\n"
                             "\n"
                             "0 0 0\r\n"
                             "\t+1.5  -2e3\t0.1   # after the numbers\n"
                             "   \n"
                             "1e-300 6371000 -0"; // no final line feed
    std::vector<Vec3d> points;
    PointsError error;
    ASSERT_TRUE(ParsePoints(text, points, error)) << error.message;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], Vec3d(0.0, 0.0, 0.0));
    EXPECT_EQ(points[1], Vec3d(1.5, -2000.0, 0.1));
    // "-0" may parse to negative zero, which compares equal to 0.0 as a double.
    EXPECT_EQ(points[2], Vec3d(1e-300, 6371000.0, 0.0));
}

TEST(ParsePoints, AcceptsTheCountLimits)
{
    // Both ends of the accepted range; 1 point and 65 points are refused in the tests below.
    for (int count : {2, 64}) {
        SCOPED_TRACE(count);
        std::vector<Vec3d> points;
        PointsError error;
        ASSERT_TRUE(ParsePoints(Repeat("1 2 3\n", count), points, error)) << error.message;
        EXPECT_EQ(points.size(), static_cast<std::size_t>(count));
    }
}

// One refused text with the line it is blamed on and a fragment that must occur somewhere in the
// message.
struct BadPoints
{
    const char* text;
    int line; // 0: the file as a whole
    const char* message;
};

class RefusedPoints : public ::testing::TestWithParam<BadPoints>
{
};

TEST_P(RefusedPoints, NamesTheLineAndLeavesThePointsAlone)
{
    const BadPoints c = GetParam();
    // A marker point. Several texts have a good first line before the bad one, so points must not
    // be filled until the whole text has been accepted.
    std::vector<Vec3d> points{Vec3d(7.0, 8.0, 9.0)};
    PointsError error;
    EXPECT_FALSE(ParsePoints(c.text, points, error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], Vec3d(7.0, 8.0, 9.0));
}

INSTANTIATE_TEST_SUITE_P(
    PointsFile, RefusedPoints,
    ::testing::Values(
        BadPoints{"", 0, "holds 0 points"}, BadPoints{"# only a comment\n\n", 0, "holds 0 points"},
        BadPoints{"1 2 3\n", 0, "holds 1 point,"},
        BadPoints{"1 2 3\n4 5 abc\n", 2, "'abc' is not a number"},
        BadPoints{"1 2 3\n4 5 6x\n", 2, "'6x' is not a number"},
        BadPoints{"1 2 3\n1,5 2 3\n", 2, "'1,5' is not a number"},
        BadPoints{"1 2 3\n+-4 5 6\n", 2, "'+-4' is not a number"},
        BadPoints{"1 2 3\n0x10 5 6\n", 2, "'0x10' is not a number"},
        BadPoints{"1 2 inf\n4 5 6\n", 1, "'inf' is not a finite number"},
        BadPoints{"1 2 3\n\n-nan 5 6\n", 3, "'-nan' is not a finite number"},
        BadPoints{"1 2 3\n1e999 5 6\n", 2, "out of the range"},
        BadPoints{"1 2\n4 5 6\n", 1, "found 2"}, BadPoints{"1 2 3 4\n4 5 6\n", 1, "found more"},
        BadPoints{"1 2 3\n4 5 \x01\n", 2, "'\\x01' is not a number"},
        BadPoints{"\xEF\xBB\xBF"
                  "1 2 3\n4 5 6\n",
                  1,
                  "'\\xEF\\xBB\\xBF1' is not a number (the file starts with a byte-order mark)"}));

TEST(ParsePoints, RefusesTheSixtyFifthPointOnItsLine)
{
    std::vector<Vec3d> points;
    PointsError error;
    EXPECT_FALSE(ParsePoints("# header\n" + Repeat("1 2 3\n", 65), points, error));
    EXPECT_EQ(error.line, 66);
    EXPECT_NE(error.message.find("more than 64 points"), std::string::npos) << error.message;
}

TEST(ParsePoints, ReadsNothingPastTheGivenText)
{
    // The view ends before the third number; what lies beyond must not complete the line.
    const std::string text = "1 2 3\n4 5 6";
    std::vector<Vec3d> points;
    PointsError error;
    // The text has 11 characters and the view 9, ending after "4 5"; the " 6" still sits in memory
    // right behind it.
    EXPECT_FALSE(ParsePoints(std::string_view(text.data(), text.size() - 2), points, error));
    EXPECT_EQ(error.line, 2);
}

// Gives each test a folder of its own in the system's temporary folder, named after the test so
// that the two do not share files, and removes it with its contents afterwards.
class PointsFileOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder =
            std::filesystem::temp_directory_path() /
            ("qz_points_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (m_folder / name).string();
        // Binary mode keeps line endings as given, and the unnamed stream closes here, so the file
        // is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path m_folder;
};

TEST_F(PointsFileOnDisk, MessagesNameTheFileAndTheLine)
{
    const std::string path = Write("bad.txt", "1 2 3\n4 five 6\n");
    std::vector<Vec3d> points;
    std::string message;
    EXPECT_FALSE(ReadPointsFile(path, points, message));
    EXPECT_EQ(message, path + ":2: 'five' is not a number");
}

TEST_F(PointsFileOnDisk, RefusesMissingFoldersAndHugeFiles)
{
    std::vector<Vec3d> points;
    std::string message;
    const std::string missing = (m_folder / "missing.txt").string();
    EXPECT_FALSE(ReadPointsFile(missing, points, message));
    EXPECT_EQ(message.rfind(missing + ": cannot open", 0), 0u) << message;

    EXPECT_FALSE(ReadPointsFile(m_folder.string(), points, message));
    EXPECT_NE(message.find("is a folder"), std::string::npos) << message;

    const std::string huge = Write("huge.txt", std::string(kMaxPointsFileBytes + 1, '#'));
    EXPECT_FALSE(ReadPointsFile(huge, points, message));
    EXPECT_NE(message.find("larger than"), std::string::npos) << message;
    EXPECT_TRUE(points.empty());
}

} // namespace
