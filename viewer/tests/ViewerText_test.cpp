#include "ViewerText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
TEST(ViewerText, LengthsCarryTheirUnit)
{
    struct Case
    {
        double metres;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.000 m"},          {0.25, "0.250 m"},
        {-0.5, "-0.500 m"},        {1.0, "1 m"},
        {812.4, "812 m"},          {999.4, "999 m"},
        {1000.0, "1 km"},          {12400.0, "12.4 km"},
        {99940.0, "99.9 km"},      {100000.0, "100 km"},
        {1214670.0, "1,215 km"},   {43131000.0, "43,131 km"},
        {-1214670.0, "-1,215 km"}, {HUGE_VAL, "inf m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        EXPECT_EQ(LengthText(c.metres), c.text);
    }
}

TEST(ViewerText, LatitudeAndLongitudeNameTheirHemisphere)
{
    EXPECT_EQ(LatitudeLongitudeText(45.5, -7.25), "45.5000\u00b0 N, 7.2500\u00b0 W");
    EXPECT_EQ(LatitudeLongitudeText(-0.00001, 180.0), "0.0000\u00b0 S, 180.0000\u00b0 E");
}

TEST(ViewerText, TypedValuesAreClampedToTheirRangeAndSaySo)
{
    struct Case
    {
        const char* text;
        bool whole;
        bool accepted;
        double value;
        const char* said; // the clamp message, or why it is refused
    };
    const Case cases[] = {
        {"9", true, true, 9.0, ""},
        {"100", true, true, 64.0, "100 is above 64; set to 64"},
        {"3", true, true, 4.0, "3 is below 4; set to 4"},
        {"64", true, true, 64.0, ""},
        {"4", true, true, 4.0, ""},
        {"9.5", true, false, 0.0, "9.5 is not a whole number"},
        {"9.5", false, true, 9.5, ""},
        {"1e3", false, true, 64.0, "1e3 is above 64; set to 64"},
        {"abc", false, false, 0.0, "\"abc\" is not a number"},
        {"nan", false, false, 0.0, "\"nan\" is not a number"},
        {"", false, false, 0.0, "\"\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0.0;
        std::string clamped = "left over";
        std::string why;
        const bool accepted = RangeValue(c.text, 4.0, 64.0, c.whole, value, clamped, why);
        ASSERT_EQ(accepted, c.accepted);
        EXPECT_EQ(accepted ? clamped : why, c.said);
        if (accepted) {
            EXPECT_EQ(value, c.value);
        }
    }
}
} // namespace
