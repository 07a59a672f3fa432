#pragma once

#include <string>

// The words and numbers the window shows: lengths with their unit, numbers as the user typed
// them, positions on the globe.

// A length in metres (scene units) with its unit: "0.250 m", "812 m", "12.4 km", "1,215 km"
// (three significant digits below 100 km, whole kilometres above, thousands separated).
std::string LengthText(double metres);
// Latitude and longitude in degrees: "45.1234° N, 7.0300° E".
std::string LatitudeLongitudeText(double latitude, double longitude);

// A typed value checked against its range [low, high]: false with why when text is not a finite
// number (or not a whole one where whole says so); otherwise value is the number clamped to the
// range, and clamped says what happened ("100 is above 64; set to 64") or is left empty.
bool RangeValue(const std::string& text, double low, double high, bool whole, double& value,
                std::string& clamped, std::string& why);
