#include "StrictNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The readings that the options and the track files shared before they had one parser, and the
// one where they differed ("+-1", which a coordinate took as -1).
TEST(StrictNumber, ReadsWholeFiniteDecimalsOnly)
{
    struct Case
    {
        const char* text;
        double value;
    };
    const Case good[] = {{"0", 0.0},       {"-0.25", -0.25},
                         {"+7", 7.0},      {"1e5", 1e5},
                         {".5", 0.5},      {"5.", 5.0},
                         {"-1E-3", -1e-3}, {"1.7976931348623157e308", 1.7976931348623157e308}};
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        double value = 3.0;
        ASSERT_TRUE(ParseStrictNumber(c.text, value));
        EXPECT_EQ(value, c.value); // exact: each text names one double
    }
    const char* const bad[] = {"",      "+",      "-",  "+-1", "++1", "-+1", " 5",
                               "5 ",    "0x10",   "1x", "1,5", "nan", "inf", "-inf",
                               "1e400", "-1e400", "1e", "e5",  "1_0", "\t1"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        double value = 3.0;
        EXPECT_FALSE(ParseStrictNumber(text, value));
        EXPECT_EQ(value, 3.0);
    }
}

} // namespace
