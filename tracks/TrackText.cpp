#include "TrackText.h"

#include "StrictNumber.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {
constexpr std::size_t kQuotedTokenChars = 24; // longer tokens are cut in messages
constexpr int kShortestDoubleChars = 32;      // any double in shortest form, sign included
constexpr double kMaxLatitude = 90.0;         // degrees
// Degrees either way; longitudes past one turn are refused rather than wrapped (files write
// -180 to 180, and anything much beyond is a swapped or damaged coordinate).
constexpr double kMaxLongitude = 360.0;
} // namespace

std::string ShortNumber(double value)
{
    char buffer[kShortestDoubleChars];
    // The longest results, such as -2.2250738585072014e-308, take 24 characters, so the buffer
    // suffices and the error code needs no look.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string TextPosition(const std::string& sourceName, std::string_view text, std::size_t offset)
{
    if (offset > text.size())
        offset = text.size();
    std::size_t line = 1;
    std::size_t lineStart = 0;
    // For "ab\ncd" and offset 4 the line is 2 and starts at 3, which gives column 2.
    for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return sourceName + ":" + std::to_string(line) + ":" + std::to_string(offset - lineStart + 1);
}

std::string QuotedToken(std::string_view token)
{
    std::string quoted;
    for (std::size_t i = 0; i < token.size() && i < kQuotedTokenChars; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        quoted += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    }
    if (token.size() > kQuotedTokenChars)
        quoted += "...";
    return "'" + quoted + "'";
}

bool ParseDecimal(std::string_view token, double& value)
{
    return ParseStrictNumber(token, value);
}

std::string CoordinateFault(double latitude, double longitude)
{
    // Written as a negated <= so that NaN, which fails every comparison, is refused too.
    if (!(std::fabs(latitude) <= kMaxLatitude))
        return "latitude " + ShortNumber(latitude) + " is beyond +-90 degrees";
    if (!(std::fabs(longitude) <= kMaxLongitude))
        return "longitude " + ShortNumber(longitude) + " is beyond +-360 degrees";
    return std::string();
}

std::string HeightFault(double height)
{
    if (!(height >= kLowestHeight && height <= kHighestHeight))
        return "height " + ShortNumber(height) + " m is outside " +
               std::to_string(static_cast<long>(kLowestHeight)) + " to " +
               std::to_string(static_cast<long>(kHighestHeight)) + " m";
    return std::string();
}
