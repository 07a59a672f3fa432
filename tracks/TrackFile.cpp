#include "TrackFile.h"

#include "TrackReaders.h"
#include "TrackText.h"
#include "WholeFileReader.h"

namespace {
// Byte-order mark and white space before the first meaningful character.
std::size_t ContentStart(const std::string& text)
{
    std::size_t i = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    return i;
}
} // namespace

const char* FormatName(TrackFormat format)
{
    switch (format) {
    case TrackFormat::Gpx:
        return "GPX";
    case TrackFormat::Kml:
        return "KML";
    case TrackFormat::GeoJson:
        return "GeoJSON";
    }
    return "?";
}

bool ParseTrackText(const std::string& text, const std::string& sourceName, TrackDocument& document,
                    std::string& error)
{
    const std::size_t start = ContentStart(text);
    if (start == text.size()) {
        error = sourceName + ": empty file, no GPX, KML or GeoJSON content";
        return false;
    }
    // The readers fill this local, which replaces document only after all checks; lines read
    // before a fault do not reach the caller.
    TrackDocument parsed;
    bool ok = false;
    if (text[start] == '<') {
        ok = ParseXmlTrack(text, sourceName, parsed, error);
    } else if (text[start] == '{') {
        parsed.format = TrackFormat::GeoJson;
        ok = ParseGeoJsonTrack(text, sourceName, parsed, error);
    } else {
        error = TextPosition(sourceName, text, start) + ": not a GPX, KML or GeoJSON file";
        return false;
    }
    if (!ok)
        return false;
    if (parsed.lines.empty()) {
        error = sourceName + ": the " + FormatName(parsed.format) + " file holds no line";
        return false;
    }
    document = std::move(parsed);
    return true;
}

bool ReadTrackFile(const std::string& path, TrackDocument& document, std::string& error,
                   std::size_t maxBytes)
{
    std::string text;
    if (!ReadWholeFile(path, "track file", maxBytes, text, error))
        return false;
    return ParseTrackText(text, path, document, error);
}
