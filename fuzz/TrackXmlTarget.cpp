// Fuzz target: bytes as the text of a GPX or KML file through the XML reader (and, for text that
// is no XML, the format detection in front of it), with the readers' promises checked.

#include "TrackCheck.h"
#include "TrackFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TrackDocument before = SentinelDocument();
    TrackDocument document = before;
    std::string error;
    const bool parsed = ParseTrackText(text, "t.gpx", document, error);
    CheckTrackParse(parsed, document, before, "t.gpx", error);
    return 0;
}
