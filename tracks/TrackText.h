#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Pieces the readers share: positions in the text and the numbers of coordinates.

// "name:line:column" of a byte offset into text (lines and columns count from 1, columns in
// bytes); offsets past the end give the position just after the last byte.
std::string TextPosition(const std::string& sourceName, std::string_view text, std::size_t offset);

// The token as it may appear in a one-line message: cut short, control bytes replaced, quoted.
std::string QuotedToken(std::string_view token);

// A decimal number of a coordinate (leading '+' allowed, no spaces; the shared strict reading,
// ParseStrictNumber); false when the token is no finite number.
bool ParseDecimal(std::string_view token, double& value);

// Shortest text that reads back to the same double.
std::string ShortNumber(double value);

// Range checks of one position; an empty string when it is fine, otherwise what is wrong.
std::string CoordinateFault(double latitude, double longitude);

// Heights a track may hold, metres above the sphere: from below the deepest ocean floor to well
// above the orbits of crewed stations. Anything beyond is a damaged or misread number.
constexpr double kLowestHeight = -12000.0;
constexpr double kHighestHeight = 1000000.0;
std::string HeightFault(double height);
