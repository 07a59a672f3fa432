// Fuzz target: bytes as the text of a GeoJSON file through its reader, with the readers' promises
// checked, and the JSON parser held against the JSON library: a text the parser takes is one the
// library takes too (the parser refuses more: repeated keys, numbers beyond a double, depth).

#include "JsonTree.h"
#include "TrackCheck.h"
#include "TrackFile.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
// ASCII without NUL: the library ends its input at a NUL byte.
bool Ascii(const std::string& text)
{
    for (const char c : text)
        if (c == '\0' || static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TrackDocument before = SentinelDocument();
    TrackDocument document = before;
    std::string error;
    const bool parsed = ParseTrackText(text, "t.geojson", document, error);
    CheckTrackParse(parsed, document, before, "t.geojson", error);

    // The library refuses bytes that are not UTF-8 inside strings, which the parser passes on,
    // and stops at a NUL byte: the comparison holds for ASCII texts without NUL.
    if (!Ascii(text))
        return 0;
    JsonTree tree;
    std::size_t offset = 0;
    std::string what;
    const bool ours = tree.Parse(text, offset, what);
    const bool library = nlohmann::json::accept(text);
    if (ours)
        Expect(library);
    else if (library)
        Expect(what.find("appears twice") != std::string::npos ||
               what.find("beyond the range") != std::string::npos ||
               what.find("nested deeper") != std::string::npos);
    if (!ours)
        Expect(offset <= text.size());
    return 0;
}
