#pragma once

#include "VexaTypes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text files of path points: one point "x y z" per line (numbers separated by spaces or tabs),
// '#' starts a comment that runs to the end of the line, blank lines are skipped, and a line may
// end in "\r\n". A file holds 2 to 64 points; every number is finite.

constexpr std::size_t kMinPathPoints = 2;
constexpr std::size_t kMaxPathPoints = 64;
constexpr std::size_t kMaxPointsFileBytes = 1u << 20; // far above 64 commented lines

struct PointsError
{
    int line = 0; // 1-based line of the fault; 0 when the fault is the file as a whole
    std::string message;
};

// Reads the points of a file's text. On failure returns false, fills error and leaves points
// as it was. Never reads past text and stops at the first fault.
bool ParsePoints(std::string_view text, std::vector<Vec3d>& points, PointsError& error);

// Reads and parses a file; on failure the message names the file and, for a fault in its text,
// the line: "path:3: 'abc' is not a number".
bool ReadPointsFile(const std::string& path, std::vector<Vec3d>& points, std::string& message);
