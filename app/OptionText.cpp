#include "OptionText.h"

#include "NumberText.h"
#include "StrictNumber.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace {
constexpr double kMaxFieldOfView = 180.0; // degrees, excluded

// Empty parts are kept, so n separators give n + 1 parts: "1::2" becomes "1", "" and "2". The
// callers' part counts and number checks then reject stray separators.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

bool ParseWhole(const std::string& text, int& value)
{
    int parsed = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, parsed);
    // from_chars stops at the first character it cannot use, so the end test refuses "12a"; a
    // value too large for int sets ec. Leading spaces and a plus sign are refused too.
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return false;
    value = parsed;
    return true;
}
} // namespace

bool ParseFiniteNumber(const std::string& text, double& value)
{
    return ParseStrictNumber(text, value);
}

bool ParseOptionNumber(const std::string& text, double& value)
{
    double parsed = 0.0;
    if (!ParseFiniteNumber(text, parsed) || !(std::fabs(parsed) <= kLargestOptionNumber))
        return false;
    value = parsed;
    return true;
}

bool ParseWholeNumber(const std::string& text, long long& value)
{
    long long parsed = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, parsed);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return false;
    value = parsed;
    return true;
}

bool IsWholeNumberText(const std::string& text)
{
    const std::size_t digits = !text.empty() && text.front() == '-' ? 1 : 0;
    return text.size() > digits &&
           text.find_first_not_of("0123456789", digits) == std::string::npos;
}

std::string OptionNumberFault(const std::string& text, bool whole)
{
    if (text.find_first_of(" \t\n\r\f\v") != std::string::npos)
        return "not a number (it holds spaces): '" + text + "'";
    double value = 0.0;
    if (ParseFiniteNumber(text, value)) {
        if (whole && !IsWholeNumberText(text))
            return "not a whole number: " + text;
        if (!(std::fabs(value) <= kLargestOptionNumber))
            return "must be at most " + NumberText(kLargestOptionNumber) + " in size: " + text;
        return std::string();
    }
    // What the C library makes of the rest: hexadecimal is a number in another notation;
    // infinities, NaN and overflows are numbers without a finite value.
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size())
        return "not a number: " + text;
    if (errno == ERANGE && std::fabs(read) < 1.0) // an exact 0 is read; this one underflows
        return "too near 0 for a double: " + text;
    return (std::isfinite(read) ? "not a decimal number: " : "not a finite number: ") + text;
}

bool ParseSelectRange(const std::string& text, int& low, int& high, std::string& why)
{
    const std::vector<std::string> parts = Split(text, ':');
    int a = 0;
    int b = 0;
    if (parts.size() != 2 || !ParseWhole(parts[0], a) || !ParseWhole(parts[1], b)) {
        why = "expected LOW:HIGH, two point indices";
        return false;
    }
    // With LOW at least 0, HIGH at most 63 and LOW not above HIGH, both values are bounded: 5:5
    // passes, 7:3 and 0:64 do not.
    if (a < 0 || b > kMaxSelectIndex || a > b) {
        why = "needs 0 <= LOW <= HIGH <= " + std::to_string(kMaxSelectIndex);
        return false;
    }
    low = a;
    high = b;
    return true;
}

bool ParseImageSize(const std::string& text, int& width, int& height, std::string& why)
{
    const std::vector<std::string> parts = Split(text, 'x');
    int w = 0;
    int h = 0;
    if (parts.size() != 2 || !ParseWhole(parts[0], w) || !ParseWhole(parts[1], h)) {
        why = "expected WxH in pixels, such as 800x600";
        return false;
    }
    if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide) {
        why = "width and height must be 1 to " + std::to_string(kMaxImageSide) + " pixels";
        return false;
    }
    width = w;
    height = h;
    return true;
}

bool ParseVector(const std::string& text, Vec3d& v, std::string& why)
{
    const std::vector<std::string> parts = Split(text, ',');
    double c[3];
    if (parts.size() != 3 || !ParseOptionNumber(parts[0], c[0]) ||
        !ParseOptionNumber(parts[1], c[1]) || !ParseOptionNumber(parts[2], c[2])) {
        why = "expected x,y,z, three finite numbers of at most " +
              NumberText(kLargestOptionNumber) + " in size";
        return false;
    }
    v = Vec3d(c[0], c[1], c[2]);
    return true;
}

bool ParseCameraText(const std::string& text, Vec3d& eye, Vec3d& target, double& fovY,
                     std::string& why)
{
    const std::vector<std::string> parts = Split(text, ':');
    if (parts.size() != 3) {
        why = "expected EYE:TARGET:FOV, such as 0,-50,20:0,0,0:45";
        return false;
    }
    Vec3d e;
    Vec3d t;
    double f = 0.0;
    if (!ParseVector(parts[0], e, why) || !ParseVector(parts[1], t, why))
        return false;
    // Both ends are excluded, so 0 and 180 are refused while 179.9 passes.
    if (!ParseFiniteNumber(parts[2], f) || !(f > 0.0) || !(f < kMaxFieldOfView)) {
        why = "the field of view must be a number of degrees between 0 and 180";
        return false;
    }
    // Equal points would leave no viewing direction. The comparison comes after parsing, so
    // "0,0,0" and "0.0,0,0" count as the same point.
    if (e == t) {
        why = "the eye and the target must differ";
        return false;
    }
    eye = e;
    target = t;
    fovY = f;
    return true;
}

bool ParseGlobePoint(const std::string& text, double& latitude, double& longitude, double& height,
                     std::string& why)
{
    const std::vector<std::string> parts = Split(text, ',');
    double c[3];
    if (parts.size() != 3 || !ParseOptionNumber(parts[0], c[0]) ||
        !ParseOptionNumber(parts[1], c[1]) || !ParseOptionNumber(parts[2], c[2])) {
        why = "expected LAT,LON,HEIGHT, degrees and metres, each of at most " +
              NumberText(kLargestOptionNumber) + " in size";
        return false;
    }
    if (std::fabs(c[0]) > 90.0 || std::fabs(c[1]) > 360.0) {
        why = "latitude must be -90 to 90 and longitude -360 to 360 degrees";
        return false;
    }
    latitude = c[0];
    longitude = c[1];
    height = c[2];
    return true;
}

bool ParseChaseOffset(const std::string& text, double& back, double& up, std::string& why)
{
    const std::vector<std::string> parts = Split(text, ',');
    double b = 0.0;
    double u = 0.0;
    if (parts.size() != 2 || !ParseOptionNumber(parts[0], b) || !ParseOptionNumber(parts[1], u)) {
        why = "expected BACK,UP, two finite numbers of scene units of at most " +
              NumberText(kLargestOptionNumber) + " in size";
        return false;
    }
    if (b == 0.0 && u == 0.0) { // exact: only the path point itself is refused
        why = "BACK and UP cannot both be 0 (the camera would sit on the point it looks at)";
        return false;
    }
    back = b;
    up = u;
    return true;
}
