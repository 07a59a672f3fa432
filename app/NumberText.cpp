/*
 * Formats doubles with std::to_chars, which ignores the locale, so the decimal separator is always
 * a point.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace {
constexpr int kShortestDoubleChars = 32; // enough for any double in shortest form, sign included
}

std::string NumberText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0.0 ? "-inf" : "inf";
    char buffer[kShortestDoubleChars];
    // Without a precision argument to_chars picks the shortest round-trip form. It writes no
    // terminator, so result.ptr marks the end.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string VectorText(const Vec3d& v)
{
    return NumberText(v.x) + " " + NumberText(v.y) + " " + NumberText(v.z);
}
