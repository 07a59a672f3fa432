#include "OptionText.h"

#include <gtest/gtest.h>

namespace {

TEST(OptionText, SelectRangeKeepsIndicesOrderedAndInRange)
{
    int low = -7;
    int high = -7;
    std::string why;
    ASSERT_TRUE(ParseSelectRange("2:5", low, high, why));
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 5);
    // The widest accepted range also sets the 0 and 63 that must survive every refusal below; 0:64
    // is one past the end.
    ASSERT_TRUE(ParseSelectRange("0:63", low, high, why));
    for (const char* bad : {"5:2", "-1:3", "0:64", "3", "1:2:3", "a:b", "1 :2", ":", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseSelectRange(bad, low, high, why));
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 63);
    }
}

TEST(OptionText, ImageSizeIsWholePixelsWithinTheLimit)
{
    int width = 0;
    int height = 0;
    std::string why;
    ASSERT_TRUE(ParseImageSize("320x240", width, height, why));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    for (const char* bad : {"0x10", "10x0", "8193x10", "-5x10", "10", "10x10x10", "1.5x2", "x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseImageSize(bad, width, height, why));
        EXPECT_EQ(width, 320);
    }
}

TEST(OptionText, CameraNeedsDistinctEyeAndTargetAndAnOpenAngle)
{
    Vec3d eye;
    Vec3d target;
    double fov = 0.0;
    std::string why;
    ASSERT_TRUE(ParseCameraText("0,-50,20:1.5,+2,-3e2:45", eye, target, fov, why)) << why;
    EXPECT_EQ(eye, Vec3d(0.0, -50.0, 20.0));
    EXPECT_EQ(target, Vec3d(1.5, 2.0, -300.0));
    EXPECT_EQ(fov, 45.0);
    // The first text has eye and target in one place, which gives no viewing direction; angles of
    // 0 and 180 are both excluded.
    for (const char* bad :
         {"0,0,0:0,0,0:45", "0,0,1:0,0,0:0", "0,0,1:0,0,0:180", "0,0,1:0,0,0", "0,0:0,0,0:45",
          "0,0,nan:0,0,0:45", "0,0,1:0,0,inf:45", "0,0,1:0,0,0:45:1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseCameraText(bad, eye, target, fov, why));
        EXPECT_EQ(fov, 45.0);
    }
}

TEST(OptionText, FiniteNumbersOnly)
{
    double value = 3.0;
    // 1e999 is beyond the largest double, about 1.8e308. "+-1" checks that accepting a leading
    // plus does not let a second sign through.
    for (const char* bad : {"nan", "inf", "-inf", "1e999", "", "+", "+-1", "1x", " 1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseFiniteNumber(bad, value));
    }
    EXPECT_EQ(value, 3.0);
    ASSERT_TRUE(ParseFiniteNumber("-0.25", value));
    EXPECT_EQ(value, -0.25);
}

// Each row: an option's text, whether the option is a whole number, and the message (empty:
// accepted). Hexadecimal, spaces, signs and exponents are what the C library would read.
struct NumberFaultCase
{
    const char* text;
    bool whole;
    const char* fault;
};

TEST(OptionText, NumberFaultsSayWhatIsWrong)
{
    const NumberFaultCase cases[] = {
        {"2.5", false, ""},
        {"-1e150", false, ""},
        {"1e150", true, "not a whole number: 1e150"},
        {"1.000000000000001e150", false, "must be at most 1e+150 in size: 1.000000000000001e150"},
        {"-1e308", false, "must be at most 1e+150 in size: -1e308"},
        {"1e400", false, "not a finite number: 1e400"},
        {"-1e-400", false, "too near 0 for a double: -1e-400"},
        {"4e-320", false, ""}, // a subnormal is a double
        {"-inf", false, "not a finite number: -inf"},
        {"nan", true, "not a finite number: nan"},
        {"0x10", false, "not a decimal number: 0x10"},
        {"0x10", true, "not a decimal number: 0x10"},
        {" 5", true, "not a number (it holds spaces): ' 5'"},
        {"5\t", false, "not a number (it holds spaces): '5\t'"},
        {"abc", true, "not a number: abc"},
        {"", false, "not a number: "},
        {"12", true, ""},
        {"-12", true, ""},
        {"2.0", true, "not a whole number: 2.0"},
        {"+3", true, "not a whole number: +3"},
    };
    for (const NumberFaultCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OptionNumberFault(c.text, c.whole), c.fault);
    }
}

TEST(OptionText, WholeNumbersAreDecimalDigits)
{
    long long value = 7;
    for (const char* bad :
         {"", "-", "+1", " 1", "1 ", "0x1", "1e2", "1.0", "9223372036854775808"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseWholeNumber(bad, value));
    }
    EXPECT_EQ(value, 7);
    ASSERT_TRUE(ParseWholeNumber("010", value));
    EXPECT_EQ(value, 10);
    ASSERT_TRUE(ParseWholeNumber("-9223372036854775808", value));
    EXPECT_EQ(value, -9223372036854775807LL - 1);
}

} // namespace
