#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Tracks as map tools write them: GPX 1.0 and 1.1, KML 2.2 and GeoJSON, read into lines of
// latitude, longitude and (where the file gives one) height. The format is told by the content,
// not by the file name.

struct TrackPoint
{
    double latitude = 0.0;  // degrees, -90 to 90
    double longitude = 0.0; // degrees, as the file gives it (-180 to 180)
    double height = 0.0;    // metres above the host's sphere; meaningful when hasHeight
    bool hasHeight = false;
};

// One line of a file: a GPX track (its segments joined in order) or route, a KML LineString or
// gx:Track, a GeoJSON LineString or one line of a MultiLineString.
struct TrackLine
{
    std::string name; // may be empty
    std::string kind; // "track", "route", "LineString", "gx:Track", ...
    std::vector<TrackPoint> points;
};

enum class TrackFormat { Gpx, Kml, GeoJson };

struct TrackDocument
{
    TrackFormat format = TrackFormat::Gpx;
    std::vector<TrackLine> lines;
};

// Input files above this size are refused: a file whose size is known before any byte is read,
// a FIFO or a device once it has sent more.
constexpr std::size_t kMaxTrackFileBytes = 256u * 1024u * 1024u;

// Reads and parses a file: false with one line naming the file (and the line and column of the
// fault where the text has one) when it cannot be read, is larger than maxBytes, is no
// track file, is malformed, holds a coordinate out of range or holds no line at all.
bool ReadTrackFile(const std::string& path, TrackDocument& document, std::string& error,
                   std::size_t maxBytes = kMaxTrackFileBytes);
// The same for text in memory; messages start with sourceName.
bool ParseTrackText(const std::string& text, const std::string& sourceName, TrackDocument& document,
                    std::string& error);

const char* FormatName(TrackFormat format);
