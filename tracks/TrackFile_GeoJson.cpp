#include "JsonTree.h"
#include "TrackReaders.h"
#include "TrackText.h"

namespace {
constexpr int kMaxNesting = 64; // collections within collections; deeper files are refused
constexpr std::size_t kShownPointerChars = 80; // longer JSON pointers are cut in messages
constexpr std::size_t kQuotedValueBytes = 24;  // of the file's text, for a value that is wrong

using Index = JsonTree::Index;

// Faults are named by the line and column of the value and by its JSON pointer
// ("/features/0/geometry/coordinates/3"), which says where it stands in the structure.
class GeoJsonReader
{
public:
    GeoJsonReader(const JsonTree& tree, const std::string& text, const std::string& sourceName,
                  std::string& error)
        : m_tree(tree), m_text(text), m_source(sourceName), m_error(error)
    {
    }

    bool Read(Index value, const std::string& pointer, const std::string& name,
              TrackDocument& document, int depth = 0)
    {
        if (depth > kMaxNesting)
            return Fail(value, pointer,
                        "collections nested deeper than " + std::to_string(kMaxNesting));
        if (m_tree.Kind(value) != JsonKind::Object)
            return Fail(value, pointer, "a GeoJSON object is expected");
        const Index type = m_tree.Member(value, "type");
        if (type == JsonTree::kNone || m_tree.Kind(type) != JsonKind::String)
            return Fail(value, pointer, "a GeoJSON object without a \"type\"");
        const std::string& kind = m_tree.String(type);
        if (kind == "FeatureCollection")
            return ReadList(value, pointer, "features", name, document, depth);
        if (kind == "GeometryCollection")
            return ReadList(value, pointer, "geometries", name, document, depth);
        if (kind == "Feature") {
            const Index geometry = m_tree.Member(value, "geometry");
            if (geometry == JsonTree::kNone || m_tree.Kind(geometry) == JsonKind::Null)
                return true;
            return Read(geometry, pointer + "/geometry", FeatureName(value), document, depth + 1);
        }
        if (kind == "LineString") {
            TrackLine line;
            line.kind = kind;
            line.name = name;
            const Index positions = Coordinates(value, pointer);
            if (positions == JsonTree::kNone ||
                !ReadPositions(positions, pointer + "/coordinates", line))
                return false;
            document.lines.push_back(std::move(line));
            return true;
        }
        if (kind == "MultiLineString") {
            const Index lines = Coordinates(value, pointer);
            if (lines == JsonTree::kNone)
                return false;
            std::size_t i = 0;
            for (Index l = m_tree.First(lines); l != JsonTree::kNone; l = m_tree.Next(l), ++i) {
                TrackLine line;
                line.kind = kind;
                line.name = name;
                if (!ReadPositions(l, pointer + "/coordinates/" + std::to_string(i), line))
                    return false;
                document.lines.push_back(std::move(line));
            }
            return true;
        }
        return true; // points and polygons are not paths
    }

private:
    bool Fail(Index value, const std::string& pointer, const std::string& what)
    {
        std::string shown = pointer.empty() ? "/" : pointer;
        if (shown.size() > kShownPointerChars) // deep nesting: the end says where
        {
            const std::size_t cut = shown.size() - kShownPointerChars;
            const std::size_t from = shown.find('/', cut); // at a whole step of the pointer
            shown = "..." + shown.substr(from == std::string::npos ? cut : from);
        }
        m_error = TextPosition(m_source, m_text, m_tree.Offset(value)) + ": " + shown + ": " + what;
        return false;
    }

    bool ReadList(Index value, const std::string& pointer, const char* key, const std::string& name,
                  TrackDocument& document, int depth)
    {
        const Index list = m_tree.Member(value, key);
        if (list == JsonTree::kNone || m_tree.Kind(list) != JsonKind::Array)
            return Fail(list == JsonTree::kNone ? value : list, pointer,
                        std::string("\"") + key + "\" must be an array");
        std::size_t i = 0;
        for (Index item = m_tree.First(list); item != JsonTree::kNone; item = m_tree.Next(item))
            if (!Read(item, pointer + "/" + key + "/" + std::to_string(i++), name, document,
                      depth + 1))
                return false;
        return true;
    }

    std::string FeatureName(Index feature) const
    {
        const Index properties = m_tree.Member(feature, "properties");
        if (properties == JsonTree::kNone || m_tree.Kind(properties) != JsonKind::Object)
            return std::string();
        const Index name = m_tree.Member(properties, "name");
        return name != JsonTree::kNone && m_tree.Kind(name) == JsonKind::String
                   ? m_tree.String(name)
                   : std::string();
    }

    Index Coordinates(Index geometry, const std::string& pointer)
    {
        const Index coordinates = m_tree.Member(geometry, "coordinates");
        if (coordinates == JsonTree::kNone || m_tree.Kind(coordinates) != JsonKind::Array) {
            Fail(coordinates == JsonTree::kNone ? geometry : coordinates, pointer,
                 "\"coordinates\" must be an array");
            return JsonTree::kNone;
        }
        return coordinates;
    }

    // A bounded prefix of the value's own text in the file (never the whole value: it may be
    // nested without end).
    std::string Quoted(Index value) const
    {
        switch (m_tree.Kind(value)) {
        case JsonKind::String:
            return QuotedToken("\"" + m_tree.String(value) + "\"");
        case JsonKind::Null:
            return QuotedToken("null");
        case JsonKind::True:
            return QuotedToken("true");
        case JsonKind::False:
            return QuotedToken("false");
        default:
            return QuotedToken(
                std::string_view(m_text).substr(m_tree.Offset(value), kQuotedValueBytes));
        }
    }

    // Positions [longitude, latitude] or [longitude, latitude, height]; numbers after the
    // height (a time, a measure) are allowed and not read.
    bool ReadPositions(Index positions, const std::string& pointer, TrackLine& line)
    {
        if (m_tree.Kind(positions) != JsonKind::Array)
            return Fail(positions, pointer, "a line must be an array of positions");
        std::size_t i = 0;
        for (Index p = m_tree.First(positions); p != JsonTree::kNone; p = m_tree.Next(p), ++i) {
            double values[3] = {0.0, 0.0, 0.0};
            std::size_t count = 0;
            if (m_tree.Kind(p) == JsonKind::Array)
                for (Index n = m_tree.First(p); n != JsonTree::kNone; n = m_tree.Next(n), ++count) {
                    if (m_tree.Kind(n) != JsonKind::Number)
                        return Fail(n, pointer + "/" + std::to_string(i),
                                    "a position holds " + Quoted(n) + ", not a number");
                    if (count < 3)
                        values[count] = m_tree.Number(n);
                }
            if (count < 2)
                return Fail(p, pointer + "/" + std::to_string(i),
                            "a position must be [longitude, latitude] or [longitude, latitude, "
                            "height]");
            TrackPoint point;
            point.longitude = values[0];
            point.latitude = values[1];
            point.height = values[2];
            point.hasHeight = count >= 3;
            std::string fault = CoordinateFault(point.latitude, point.longitude);
            if (fault.empty() && point.hasHeight)
                fault = HeightFault(point.height);
            if (!fault.empty())
                return Fail(p, pointer + "/" + std::to_string(i), fault);
            line.points.push_back(point);
        }
        return true;
    }

    const JsonTree& m_tree;
    const std::string& m_text;
    // Both are references to the caller's strings, which must outlive the reader.
    const std::string& m_source;
    std::string& m_error;
};
} // namespace

bool ParseGeoJsonTrack(const std::string& text, const std::string& sourceName,
                       TrackDocument& document, std::string& error)
{
    JsonTree tree;
    std::size_t offset = 0;
    std::string what;
    if (!tree.Parse(text, offset, what)) {
        error = TextPosition(sourceName, text, offset) + ": malformed JSON: " + what;
        return false;
    }
    document.format = TrackFormat::GeoJson;
    GeoJsonReader reader(tree, text, sourceName, error);
    return reader.Read(tree.Root(), "", "", document);
}
