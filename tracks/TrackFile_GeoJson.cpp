/*
 * Parses GeoJSON text and collects its line geometries as track lines. ParseGeoJsonTrack turns the
 * text into a JSON tree and reports syntax errors by line and column; GeoJsonReader then walks the
 * tree from the root, going down through collections and features until it meets lines. The first
 * fault stops the walk: Fail writes the message and its false is passed up through every level.
 * Lines found before a fault stay in the document, so a caller must discard it when the result is
 * false.
 */
#include "TrackReaders.h"
#include "TrackText.h"

#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::json;
// The root has depth 0 and each list entry or feature geometry adds one, so depth 64 is still read
// and 65 is refused. This bounds the recursion of Read.
constexpr int kMaxNesting = 64; // collections within collections; deeper files are refused
constexpr std::size_t kShownPointerChars = 80; // longer JSON pointers are cut in messages

// JSON values carry no position once parsed, so faults in the structure are named by the JSON
// pointer of the value ("/features/0/geometry/coordinates/3"); syntax errors get the line and
// column of the parser's byte offset.
class GeoJsonReader
{
public:
    GeoJsonReader(const std::string& sourceName, std::string& error)
        : m_source(sourceName), m_error(error)
    {
    }

    // Dispatches on "type" and calls itself for nested objects. pointer grows with each step down
    // and serves the messages; name is that of the enclosing feature and is handed on unchanged
    // through collections, so all lines of a GeometryCollection inside a feature share it.
    bool Read(const Json& value, const std::string& pointer, const std::string& name,
              TrackDocument& document, int depth = 0)
    {
        if (depth > kMaxNesting)
            return Fail(pointer, "collections nested deeper than " + std::to_string(kMaxNesting));
        if (!value.is_object())
            return Fail(pointer, "a GeoJSON object is expected");
        const auto type = value.find("type");
        if (type == value.end() || !type->is_string())
            return Fail(pointer, "a GeoJSON object without a \"type\"");
        const std::string kind = type->get<std::string>();
        if (kind == "FeatureCollection")
            return ReadList(value, pointer, "features", name, document, depth);
        if (kind == "GeometryCollection")
            return ReadList(value, pointer, "geometries", name, document, depth);
        if (kind == "Feature") {
            const auto geometry = value.find("geometry");
            // A feature may have no place, so a missing or null geometry is skipped without an
            // error.
            if (geometry == value.end() || geometry->is_null())
                return true;
            // The feature's own name replaces the inherited one, even when it is empty.
            return Read(*geometry, pointer + "/geometry", FeatureName(value), document, depth + 1);
        }
        if (kind == "LineString") {
            TrackLine line;
            line.kind = kind;
            line.name = name;
            if (!ReadPositions(Coordinates(value, pointer), pointer + "/coordinates", line))
                return false;
            // Added only once all its positions have been read, so no half-filled line gets into
            // the document.
            document.lines.push_back(std::move(line));
            return true;
        }
        if (kind == "MultiLineString") {
            const Json* lines = Coordinates(value, pointer);
            if (lines == nullptr)
                return false;
            for (std::size_t i = 0; i < lines->size(); ++i) {
                TrackLine line;
                line.kind = kind;
                line.name = name;
                const std::string at = pointer + "/coordinates/" + std::to_string(i);
                if (!ReadPositions(&(*lines)[i], at, line))
                    return false;
                document.lines.push_back(std::move(line));
            }
            return true;
        }
        // A type that is not known ends here too and is passed over without an error.
        return true; // points and polygons are not paths
    }

private:
    bool Fail(const std::string& pointer, const std::string& what)
    {
        std::string shown = pointer.empty() ? "/" : pointer;
        if (shown.size() > kShownPointerChars) // deep nesting: the end says where
        {
            // For a pointer of 100 characters cut is 20; if the next slash is at 25, the message
            // shows "..." and the last 75 characters. Without a slash after the cut, exactly the
            // last 80 are kept.
            const std::size_t cut = shown.size() - kShownPointerChars;
            const std::size_t from = shown.find('/', cut); // at a whole step of the pointer
            shown = "..." + shown.substr(from == std::string::npos ? cut : from);
        }
        m_error = m_source + ": " + shown + ": " + what;
        return false;
    }

    bool ReadList(const Json& value, const std::string& pointer, const char* key,
                  const std::string& name, TrackDocument& document, int depth)
    {
        const auto list = value.find(key);
        // A missing list is a fault, while an empty one is read as nothing to do.
        if (list == value.end() || !list->is_array())
            return Fail(pointer, std::string("\"") + key + "\" must be an array");
        for (std::size_t i = 0; i < list->size(); ++i)
            if (!Read((*list)[i], pointer + "/" + key + "/" + std::to_string(i), name, document,
                      depth + 1))
                return false;
        return true;
    }

    static std::string FeatureName(const Json& feature)
    {
        const auto properties = feature.find("properties");
        // GeoJSON allows null properties, so the type is checked before looking inside. A name
        // that is not a string, such as a number, counts as no name.
        if (properties == feature.end() || !properties->is_object())
            return std::string();
        const auto name = properties->find("name");
        return name != properties->end() && name->is_string() ? name->get<std::string>()
                                                              : std::string();
    }

    const Json* Coordinates(const Json& geometry, const std::string& pointer)
    {
        const auto coordinates = geometry.find("coordinates");
        if (coordinates == geometry.end() || !coordinates->is_array()) {
            Fail(pointer, "\"coordinates\" must be an array");
            return nullptr;
        }
        // Points into the parsed tree, so it is valid only as long as that tree lives.
        return &*coordinates;
    }

    // Positions [longitude, latitude] or [longitude, latitude, height].
    bool ReadPositions(const Json* positions, const std::string& pointer, TrackLine& line)
    {
        // Null means that Coordinates has already written its message; returning at once keeps it.
        if (positions == nullptr)
            return false;
        // Needed for the entries of a MultiLineString, where only the outer array has been checked
        // so far.
        if (!positions->is_array())
            return Fail(pointer, "a line must be an array of positions");
        for (std::size_t i = 0; i < positions->size(); ++i) {
            const Json& p = (*positions)[i];
            const std::string at = pointer + "/" + std::to_string(i);
            // The size is checked before p[0] and p[1] are read, since indexing a const array past
            // its end is undefined.
            if (!p.is_array() || p.size() < 2)
                return Fail(at, "a position must be [longitude, latitude] or [longitude, "
                                "latitude, height]");
            // All entries are checked, even those after the height that are not used. Without
            // this, get<double> would throw a type error on a string, which the parse_error
            // handler does not cover.
            for (const Json& n : p)
                if (!n.is_number())
                    return Fail(at, "a position holds " + QuotedToken(n.dump()) + ", not a number");
            TrackPoint point;
            // GeoJSON puts longitude first: [7.5, 46.9] becomes latitude 46.9, longitude 7.5.
            point.longitude = p[0].get<double>();
            point.latitude = p[1].get<double>();
            if (p.size() >= 3) {
                point.height = p[2].get<double>();
                point.hasHeight = true;
            }
            const std::string fault = CoordinateFault(point.latitude, point.longitude);
            if (!fault.empty())
                return Fail(at, fault);
            line.points.push_back(point);
        }
        return true;
    }

    // Both are references to the caller's strings, which must outlive the reader.
    const std::string& m_source;
    std::string& m_error;
};

// "syntax error while parsing value - invalid literal; last read: 'x'" out of the parser's
// message, without its own position (the caller writes the one computed from the offset).
std::string SyntaxFault(const std::string& what)
{
    // The search for ": " starts at "column ", so an earlier colon is not taken for the end of the
    // position. A message without a column loses just its leading "[...] " tag, and one without
    // either is returned whole.
    const std::size_t column = what.find("column ");
    if (column != std::string::npos) {
        const std::size_t colon = what.find(": ", column);
        if (colon != std::string::npos)
            return what.substr(colon + 2);
    }
    const std::size_t bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}
} // namespace

bool ParseGeoJsonTrack(const std::string& text, const std::string& sourceName,
                       TrackDocument& document, std::string& error)
{
    Json value;
    try {
        value = Json::parse(text);
    } catch (const Json::parse_error& e) {
        // An e.byte of 5 gives offset 4; 0 stays 0, as subtracting would wrap to a huge offset.
        const std::size_t offset = e.byte > 0 ? e.byte - 1 : 0; // the parser counts from 1
        error =
            TextPosition(sourceName, text, offset) + ": malformed JSON: " + SyntaxFault(e.what());
        return false;
    }
    document.format = TrackFormat::GeoJson;
    GeoJsonReader reader(sourceName, error);
    return reader.Read(value, "", "", document);
}
