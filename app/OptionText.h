#pragma once

#include "PathCurve.h"
#include "VexaTypes.h"

#include <string>

// Option values of the command line that are more than one number. Each parser returns false,
// with why set and the outputs unchanged, on malformed or non-finite text.

constexpr int kMaxSelectIndex = 63; // the select-range parameters' upper bound
// The largest size of a number on the command line: the largest coordinate of a path. Squares
// and products of two such numbers stay finite (1e300), so no option's product with another (a
// speed by a duration, a position by itself) reaches infinity.
constexpr double kLargestOptionNumber = kMaxPathCoordinate;
constexpr int kMaxImageSide = 8192; // pixels; rendering asks the offscreen view for this much

// "LOW:HIGH", two point indices with 0 <= LOW <= HIGH <= 63.
bool ParseSelectRange(const std::string& text, int& low, int& high, std::string& why);
// "WxH", two whole numbers of pixels from 1 to kMaxImageSide.
bool ParseImageSize(const std::string& text, int& width, int& height, std::string& why);
// "x,y,z": three option numbers (ParseOptionNumber).
bool ParseVector(const std::string& text, Vec3d& v, std::string& why);
// "EX,EY,EZ:TX,TY,TZ:FOV": eye, target (distinct) and the vertical field of view in degrees,
// strictly between 0 and 180.
bool ParseCameraText(const std::string& text, Vec3d& eye, Vec3d& target, double& fovY,
                     std::string& why);
// A whole finite double, as in a command-line number (the shared strict reading,
// ParseStrictNumber).
bool ParseFiniteNumber(const std::string& text, double& value);
// A finite double of at most kLargestOptionNumber in size, the numbers options take.
bool ParseOptionNumber(const std::string& text, double& value);
// Decimal digits with an optional leading '-' (no '+', spaces, exponent or base prefix), within
// the range of a long long.
bool ParseWholeNumber(const std::string& text, long long& value);
// Text of the form ParseWholeNumber reads, whatever its size.
bool IsWholeNumberText(const std::string& text);
// What is wrong with text as the value of a number option, in a few words and the text itself
// ("not a number: abc", "not a decimal number: 0x10", "not a finite number: -inf", "too near 0
// for a double: 1e-400", "not a whole number: 2.5" when whole, "must be at most 1e+150 in size:
// 1e200"); empty when it is fine.
std::string OptionNumberFault(const std::string& text, bool whole);
// "LAT,LON,HEIGHT": a point over the planet, latitude -90 to 90 and longitude -360 to 360
// degrees, height in scene units above the sphere.
bool ParseGlobePoint(const std::string& text, double& latitude, double& longitude, double& height,
                     std::string& why);
// "BACK,UP": a chase camera's offset from the path point in scene units, not both 0.
bool ParseChaseOffset(const std::string& text, double& back, double& up, std::string& why);
