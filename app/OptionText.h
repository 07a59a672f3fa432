#pragma once

#include "VexaTypes.h"

#include <string>

// Option values of the command line that are more than one number. Each parser returns false,
// with why set and the outputs unchanged, on malformed or non-finite text.

constexpr int kMaxSelectIndex = 63; // the select-range parameters' upper bound
constexpr int kMaxImageSide = 8192; // pixels; rendering asks the offscreen view for this much

// "LOW:HIGH", two point indices with 0 <= LOW <= HIGH <= 63.
bool ParseSelectRange(const std::string& text, int& low, int& high, std::string& why);
// "WxH", two whole numbers of pixels from 1 to kMaxImageSide.
bool ParseImageSize(const std::string& text, int& width, int& height, std::string& why);
// "x,y,z": three finite numbers.
bool ParseVector(const std::string& text, Vec3d& v, std::string& why);
// "EX,EY,EZ:TX,TY,TZ:FOV": eye, target (distinct) and the vertical field of view in degrees,
// strictly between 0 and 180.
bool ParseCameraText(const std::string& text, Vec3d& eye, Vec3d& target, double& fovY,
                     std::string& why);
// A whole finite double, as in a command-line number (the shared strict reading,
// ParseStrictNumber).
bool ParseFiniteNumber(const std::string& text, double& value);
