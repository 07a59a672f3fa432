#pragma once

#include <string>
#include <vector>

// A path written out for map tools: samples in latitude, longitude and height above the host's
// sphere (not an ellipsoid).

struct GeoSample
{
    double s = 0.0;         // distance along the path from its start, metres
    double latitude = 0.0;  // degrees
    double longitude = 0.0; // degrees, -180 to 180
    double height = 0.0;    // metres above the sphere
};

enum class ExportFormat { Gpx, Kml, GeoJson, Csv };

// The whole file: a GPX track of one segment, a KML Placemark with a LineString (altitudeMode
// absolute), a GeoJSON Feature with a LineString, or CSV with the header s,latitude,longitude,
// height. Every number is in the shortest form that reads back to the same double. The name,
// stored as it came, is written as valid UTF-8 (ill-formed bytes as U+FFFD), with control
// characters escaped where the format can and replaced by U+FFFD where it cannot (C0 controls in
// XML other than tab, line feed and carriage return, which XML keeps).
std::string TrackFileText(ExportFormat format, const std::vector<GeoSample>& samples,
                          const std::string& name);
