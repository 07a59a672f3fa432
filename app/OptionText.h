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
// "LAT,LON,HEIGHT": a point over the planet, latitude -90 to 90 and longitude -360 to 360
// degrees, height in scene units above the sphere.
bool ParseGlobePoint(const std::string& text, double& latitude, double& longitude, double& height,
                     std::string& why);
// "BACK,UP": a chase camera's offset from the path point in scene units, not both 0.
bool ParseChaseOffset(const std::string& text, double& back, double& up, std::string& why);
