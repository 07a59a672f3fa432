#include "ViewerText.h"

#include "NumberText.h"
#include "OptionText.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr double kMetresPerKilometre = 1000.0;
constexpr double kWholeKilometres = 100.0; // from here on, km without decimals

// Whole number with a comma between groups of three digits.
std::string Grouped(long long whole)
{
    std::string digits = std::to_string(whole < 0 ? -whole : whole);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return (whole < 0 ? "-" : "") + digits;
}

std::string Printed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
} // namespace

std::string LengthText(double metres)
{
    if (!std::isfinite(metres))
        return Printed("%g", metres) + " m";
    const double size = std::fabs(metres);
    if (size < 1.0)
        return Printed("%.3f", metres) + " m";
    if (size < kMetresPerKilometre)
        return Printed("%.3g", metres) + " m";
    const double kilometres = metres / kMetresPerKilometre;
    if (std::fabs(kilometres) < kWholeKilometres)
        return Printed("%.3g", kilometres) + " km";
    return Grouped(std::llround(kilometres)) + " km";
}

std::string LatitudeLongitudeText(double latitude, double longitude)
{
    return Printed("%.4f", std::fabs(latitude)) + "\u00b0 " + (latitude < 0.0 ? "S" : "N") + ", " +
           Printed("%.4f", std::fabs(longitude)) + "\u00b0 " + (longitude < 0.0 ? "W" : "E");
}

bool RangeValue(const std::string& text, double low, double high, bool whole, double& value,
                std::string& clamped, std::string& why)
{
    double number = 0.0;
    if (!ParseFiniteNumber(text, number)) {
        why = "\"" + text + "\" is not a number";
        return false;
    }
    if (whole && number != std::floor(number)) { // exact on purpose: 9.5 is no count
        why = text + " is not a whole number";
        return false;
    }
    clamped.clear();
    if (number > high)
        clamped = text + " is above " + NumberText(high) + "; set to " + NumberText(high);
    else if (number < low)
        clamped = text + " is below " + NumberText(low) + "; set to " + NumberText(low);
    value = number > high ? high : number < low ? low : number;
    return true;
}
