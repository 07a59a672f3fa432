/*
 * Tests of the binary streams, in memory and on files. Values go out through the << operators and
 * come back through >> in the same order, since the expected bytes carry no type tags. The other
 * main subject is failure: once a read or write does not fit, the stream stays failed, targets
 * keep their values and no further bytes are written. The file tests repeat this for opening,
 * closing and missing paths.
 */
#include "VexaStream.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

// Takes ints so that hex values and characters can share one list; each is cut to its low eight
// bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

// A file name in the system temporary directory, removed when the test ends.
class TempFile
{
public:
    // Only composes a name and creates no file. It must run inside a test, since
    // current_test_info() is null elsewhere; the test's name keeps tests that use the same stem
    // apart.
    explicit TempFile(const std::string& stem)
        : m_path(std::filesystem::temp_directory_path() /
                 (stem + "_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
    }
    // The tests declare their streams after the TempFile, so those are destroyed before this
    // removal. A path where no file exists is not an error for remove.
    ~TempFile() { std::filesystem::remove(m_path); }
    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

} // namespace

TEST(VexaStream, EveryOperatorRoundTripsInOrder)
{
    // The explicit length is needed: built from the literal alone, the string would end at the
    // embedded zero and hold just "a".
    const std::string text("a\0b\xC3\xA9", 5); // embedded zero and a two-byte character
    VexaMemoryOutputStream out;
    out << 0u << UINT_MAX << INT_MIN << -1 << 2.5 << -0.0 << std::numeric_limits<double>::infinity()
        << std::string() << text;
    out << true << false << Vec3d(1.0, -2.0, 1e300) << Color(0.25, 0.5, 1.0);
    ASSERT_FALSE(out.Failed());
    // 2 x 4 + 2 x 4 + 3 x 8 + (4 + 0) + (4 + 5) + 2 x 1 + 24 + 24
    EXPECT_EQ(out.BytesWritten(), 103u);
    EXPECT_EQ(out.Bytes().size(), 103u);

    VexaInputStream in(out.Bytes());
    // Each target starts with a value different from the one written, so a read that stores
    // nothing is noticed.
    unsigned u0 = 7, u1 = 7;
    int i0 = 7, i1 = 7;
    double d0 = 7.0, d1 = 7.0, d2 = 7.0;
    std::string s0 = "x", s1;
    bool b0 = false, b1 = true;
    Vec3d v;
    Color c;
    in >> u0 >> u1 >> i0 >> i1 >> d0 >> d1 >> d2 >> s0 >> s1 >> b0 >> b1 >> v >> c;
    ASSERT_FALSE(in.Failed());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(u0, 0u);
    EXPECT_EQ(u1, UINT_MAX);
    EXPECT_EQ(i0, INT_MIN);
    EXPECT_EQ(i1, -1);
    EXPECT_EQ(d0, 2.5);
    // -0.0 compares equal to 0.0, so this check alone would miss a lost sign.
    EXPECT_EQ(d1, 0.0);
    EXPECT_TRUE(std::signbit(d1)); // the sign of zero survives
    EXPECT_EQ(d2, std::numeric_limits<double>::infinity());
    EXPECT_EQ(s0, "");
    EXPECT_EQ(s1, text);
    EXPECT_TRUE(b0);
    EXPECT_FALSE(b1);
    EXPECT_EQ(v, Vec3d(1.0, -2.0, 1e300));
    EXPECT_EQ(c, Color(0.25, 0.5, 1.0));
}

// The byte layout is the stored format of project files: little-endian whatever the machine.
TEST(VexaStream, WritesLittleEndianEncodings)
{
    VexaMemoryOutputStream out;
    // The four bytes of the first value all differ, so any other byte order shows.
    out << 0x01020304u << -2 << 1.0 << std::string("ok") << true;
    const std::vector<std::uint8_t> expected =
        Bytes({0x04, 0x03, 0x02, 0x01,                         // unsigned
               0xFE, 0xFF, 0xFF, 0xFF,                         // int -2, two's complement
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, // 1.0 in IEEE 754
               0x02, 0x00, 0x00, 0x00, 'o',  'k',              // length, then the bytes
               0x01});                                         // bool
    EXPECT_EQ(out.Bytes(), expected);
}

// A value that runs past the end sets the failure state and leaves its target as it was; every
// later read fails too, even one that would fit.
struct ShortReadCase
{
    // Selects the operator under test and also forms the start of the test's name.
    const char* what;
    std::vector<std::uint8_t> bytes;
};

class ShortRead : public ::testing::TestWithParam<ShortReadCase>
{
};

// Works in two steps: the selected operator alone meets the short input and must fail, then every
// operator runs on the failed stream. The targets are compared only at the end, so both steps must
// have left them alone.
TEST_P(ShortRead, FailsAndLeavesEveryTargetUnchanged)
{
    VexaInputStream in(GetParam().bytes);
    unsigned u = 11;
    int i = 12;
    double d = 13.0;
    bool b = true;
    std::string s = "keep";
    Vec3d v(1.0, 2.0, 3.0);
    Color c(0.1, 0.2, 0.3);
    const std::string what = GetParam().what;
    if (what == "unsigned")
        in >> u;
    else if (what == "int")
        in >> i;
    else if (what == "double")
        in >> d;
    else if (what == "bool")
        in >> b;
    else if (what == "string")
        in >> s;
    else if (what == "Vec3d")
        in >> v;
    else
        in >> c;
    EXPECT_TRUE(in.Failed());
    in >> u >> i >> d >> b >> s >> v >> c;
    EXPECT_EQ(u, 11u);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(d, 13.0);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(v, Vec3d(1.0, 2.0, 3.0));
    EXPECT_EQ(c, Color(0.1, 0.2, 0.3));
}

// Each input stops short of what its type needs, for instance 3 bytes of 4 for unsigned. The two
// string cases differ: in the first the length says 5 but 2 bytes follow, in the second the length
// itself is cut off after 2 bytes.
INSTANTIATE_TEST_SUITE_P(
    VexaStream, ShortRead,
    ::testing::Values(ShortReadCase{"unsigned", Bytes({1, 2, 3})},
                      ShortReadCase{"int", Bytes({1, 2, 3})},
                      ShortReadCase{"double", Bytes({0, 0, 0, 0, 0, 0, 0xF0})},
                      ShortReadCase{"bool", Bytes({})},
                      ShortReadCase{"string", Bytes({5, 0, 0, 0, 'a', 'b'})},
                      ShortReadCase{"string", Bytes({2, 0})},
                      // two whole doubles of three: the first components are not taken either
                      ShortReadCase{"Vec3d", std::vector<std::uint8_t>(16 + 7, 0x40)},
                      ShortReadCase{"Color", std::vector<std::uint8_t>(16, 0x3F)}),
    [](const ::testing::TestParamInfo<ShortReadCase>& info) {
        std::string name = info.param.what;
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        // Test names must be unique and "string" occurs twice, so the index is appended: String4
        // and String5.
        return name + std::to_string(info.index);
    });

// A damaged length prefix must not make the reader allocate gigabytes.
TEST(VexaStream, RefusesAnImplausibleStringLength)
{
    // Read as little-endian this length is 0x7FFFFFFF, or 2147483647, while only 64 bytes follow.
    std::vector<std::uint8_t> bytes = Bytes({0xFF, 0xFF, 0xFF, 0x7F});
    bytes.resize(bytes.size() + 64, 'x');
    VexaInputStream in(bytes);
    std::string s = "keep";
    in >> s;
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(s, "keep");
}

TEST(VexaStream, ReadBytesCopiesNothingPastTheEnd)
{
    VexaInputStream in(Bytes({1, 2, 3}));
    // The nines show whether anything was copied: 4 bytes are requested and 3 exist, and the read
    // must not hand over a part or move the position.
    std::uint8_t buffer[4] = {9, 9, 9, 9};
    EXPECT_FALSE(in.ReadBytes(buffer, 4));
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(in.Position(), 0u);
    EXPECT_FALSE(in.ReadBytes(buffer, 1)); // failure is sticky
}

TEST(VexaStream, OutputFailsAtTheLimitAndWritesNothingAfter)
{
    VexaMemoryOutputStream out;
    out.FailAfter(6);
    out << 5u;  // 4 bytes: within the limit
    out << 1.0; // would reach 12 bytes: fails whole
    EXPECT_TRUE(out.Failed());
    EXPECT_EQ(out.BytesWritten(), 4u);
    EXPECT_EQ(out.Bytes(), Bytes({5, 0, 0, 0}));
    out << true; // 1 byte would fit the limit, but the stream has failed
    EXPECT_EQ(out.Bytes().size(), 4u);
}

TEST(VexaStream, OutputAcceptsAWriteEndingExactlyAtTheLimit)
{
    VexaMemoryOutputStream out;
    out.FailAfter(8);
    // Two ints take 4 + 4 = 8 bytes and land exactly on the limit; the bool after them would be
    // the ninth byte.
    out << 1 << 2;
    EXPECT_FALSE(out.Failed());
    out << true;
    EXPECT_TRUE(out.Failed());
}

TEST(VexaStream, OutputRefusesAStringTheReaderWouldRefuse)
{
    VexaMemoryOutputStream out;
    // One byte more than 2^20 = 1048576. The empty buffer checked below shows that the length
    // prefix is not written either.
    out << std::string((1u << 20) + 1, 'x');
    EXPECT_TRUE(out.Failed());
    EXPECT_TRUE(out.Bytes().empty());
}

TEST(VexaFileStream, RoundTripsThroughAFile)
{
    TempFile file("vexa_stream");
    {
        VexaFileOutputStream out(file.Path());
        ASSERT_TRUE(out.IsOpen());
        out << 42u << std::string("name") << Vec3d(1.5, 2.5, 3.5);
        // Closing before the reader opens the same path makes sure the data has reached the file;
        // the result tells whether all of it succeeded.
        EXPECT_TRUE(out.Close());
        EXPECT_FALSE(out.IsOpen());
    }
    VexaFileInputStream in(file.Path());
    ASSERT_TRUE(in.IsOpen());
    EXPECT_FALSE(in.Failed());
    unsigned u = 0;
    std::string s;
    Vec3d v;
    in >> u >> s >> v;
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(u, 42u);
    EXPECT_EQ(s, "name");
    EXPECT_EQ(v, Vec3d(1.5, 2.5, 3.5));
}

TEST(VexaFileStream, WriteAfterCloseFails)
{
    TempFile file("vexa_stream");
    VexaFileOutputStream out(file.Path());
    ASSERT_TRUE(out.Close());
    out << 1u;
    EXPECT_TRUE(out.Failed());
    // The first Close succeeded, but the write after it failed the stream, so a second Close
    // reports false.
    EXPECT_FALSE(out.Close());
}

TEST(VexaFileStream, MissingFileGivesAFailedEmptyStream)
{
    // No stream ever writes to this name, so the path does not exist when it is opened.
    TempFile file("vexa_stream_missing");
    VexaFileInputStream in(file.Path());
    EXPECT_FALSE(in.IsOpen());
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.Remaining(), 0u);
    int value = 3;
    in >> value;
    EXPECT_EQ(value, 3);
}

TEST(VexaFileStream, UnwritablePathFailsAndCloseSaysSo)
{
    // A directory cannot be opened as a file for writing.
    VexaFileOutputStream out(std::filesystem::temp_directory_path().string());
    EXPECT_FALSE(out.IsOpen());
    EXPECT_TRUE(out.Failed());
    out << 1u;
    // The write is not counted, because the stream was already failed when it arrived.
    EXPECT_EQ(out.BytesWritten(), 0u);
    EXPECT_FALSE(out.Close());
}
