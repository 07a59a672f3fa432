/*
 * Loads a track file into memory within a size bound, tells its format from the first meaningful
 * character and hands the text to the XML or the GeoJSON reader. ReadTrackFile does the file work
 * and ends in ParseTrackText, which also serves text that is already in memory. Every failure
 * returns false with a message in error and leaves the caller's document as it was.
 */
#include "TrackFile.h"

#include "TrackReaders.h"
#include "TrackText.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {
constexpr std::size_t kReadChunkBytes = 1u << 20;

// Byte-order mark and white space before the first meaningful character.
std::size_t ContentStart(const std::string& text)
{
    std::size_t i = 0;
    // On a text shorter than three bytes compare looks at what is there, so an empty text is no
    // special case.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    return i;
}
std::string SizeText(std::size_t bytes)
{
    // Only whole megabytes are shortened, so a bound is not rounded in a message: 268435456 gives
    // "256 MB", 1500000 gives "1500000 bytes".
    constexpr std::size_t kMegabyte = 1u << 20;
    if (bytes >= kMegabyte && bytes % kMegabyte == 0)
        return std::to_string(bytes / kMegabyte) + " MB";
    return std::to_string(bytes) + " bytes";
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

// Read in chunks up to one byte past the bound, so that a FIFO or a device without a size is
// refused as soon as it passes it, and a growing file cannot slip past a size checked earlier.
bool ReadTrackFile(const std::string& path, TrackDocument& document, std::string& error,
                   std::size_t maxBytes)
{
    std::error_code code;
    // The error_code form does not throw; a path that does not exist gives false here and is
    // reported by the open below.
    if (std::filesystem::is_directory(path, code)) {
        error = path + ": is a folder, not a track file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    std::string text;
    std::string chunk(kReadChunkBytes, '\0');
    while (in) {
        // The last read usually comes up short and sets the fail bit, yet gcount still tells how
        // many bytes arrived, so they are appended before the loop tests the stream again.
        in.read(&chunk[0], static_cast<std::streamsize>(chunk.size()));
        text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        // Checked after each chunk, so text holds at most one chunk more than maxBytes; exactly
        // maxBytes is accepted.
        if (text.size() > maxBytes) {
            error = path + ": larger than " + SizeText(maxBytes) + ", refused";
            return false;
        }
    }
    // Reaching the end also sets the fail bit, so only bad() tells a real read error from a normal
    // end.
    if (in.bad()) {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    return ParseTrackText(text, path, document, error);
}
