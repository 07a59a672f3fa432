#include "TrackReaders.h"
#include "TrackText.h"

#include <pugixml.hpp>

#include <string_view>

namespace {
// KML's extension elements (gx:Track, gx:coord) are known by this namespace, whatever prefix a
// file binds to it.
constexpr const char* kKmlExtensionNamespace = "http://www.google.com/kml/ext/2.2";
// ReadKmlElement takes a stack frame per level, so this limit also bounds the stack a file can
// use.
constexpr int kMaxKmlNesting = 256; // elements within elements; deeper files are refused

// "gx:Track" gives "Track" and "trk" stays as it is. The view points into the pugixml tree.
std::string_view LocalName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The namespace of an element: the nearest xmlns (or xmlns:prefix) declaration in scope, the
// empty string without one.
std::string_view NamespaceOf(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    // For "gx:Track" the attribute sought is "xmlns:gx", for "trk" plain "xmlns". It is built as a
    // std::string because the lookup needs a terminated C string.
    const std::string attribute =
        colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
    // Climbing from the element itself lets an inner declaration override an outer one, as XML
    // scoping demands.
    for (pugi::xml_node n = node; n; n = n.parent())
        if (const pugi::xml_attribute a = n.attribute(attribute.c_str()))
            return a.value();
    // Files without any declaration still work: the root's namespace is then empty too, and Is
    // compares empty with empty.
    return std::string_view();
}

// The namespace comes last because finding it climbs the ancestors; the local name rules out
// unrelated elements first.
bool Is(const pugi::xml_node& node, std::string_view ns, std::string_view local)
{
    return node.type() == pugi::node_element && LocalName(node) == local && NamespaceOf(node) == ns;
}

// Looks at direct children only and returns the first match, or a null node, which callers test or
// pass to TextOf to get empty text.
pugi::xml_node Child(const pugi::xml_node& node, std::string_view ns, std::string_view local)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (Is(c, ns, local))
            return c;
    return pugi::xml_node();
}

// The whole text of an element (its text and CDATA pieces joined; comments and processing
// instructions between them are not part of it) and where each piece stands in the file.
class ElementText
{
public:
    explicit ElementText(const pugi::xml_node& node)
        : m_elementOffset(static_cast<std::size_t>(node.offset_debug()))
    {
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata)
                continue;
            const std::string_view piece = c.value();
            m_pieces.push_back({m_text.size(), static_cast<std::size_t>(c.offset_debug())});
            if (m_pieces.size() == 1) {
                m_text = piece; // the usual single piece is not copied
            } else {
                if (m_pieces.size() == 2)
                    m_joined.assign(m_text.data(), m_text.size());
                m_joined.append(piece.data(), piece.size());
                m_text = m_joined;
            }
        }
    }
    ElementText(const ElementText&) = delete;
    ElementText& operator=(const ElementText&) = delete;

    std::string_view Text() const { return m_text; }
    // The file offset of the byte at index i of Text(); the element's own offset when it holds
    // no text.
    std::size_t Offset(std::size_t i) const
    {
        if (m_pieces.empty())
            return m_elementOffset;
        std::size_t k = 0;
        while (k + 1 < m_pieces.size() && m_pieces[k + 1].joinedAt <= i)
            ++k;
        return m_pieces[k].fileOffset + (i - m_pieces[k].joinedAt);
    }

private:
    struct Piece
    {
        std::size_t joinedAt;   // index of its first byte in Text()
        std::size_t fileOffset; // of its first byte in the file
    };
    std::size_t m_elementOffset;
    std::vector<Piece> m_pieces;
    std::string m_joined; // only when there are several pieces
    std::string_view m_text;
};

// Exactly the characters XML counts as white space, independent of the locale.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reports in leading how many bytes were cut in front, so that a caller can add them to the text's
// offset: "  7 " gives "7" and 2. Text of white space alone gives an empty view.
std::string_view Trimmed(std::string_view text, std::size_t* leading = nullptr)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsSpace(text[begin]))
        ++begin;
    std::size_t end = text.size();
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    if (leading != nullptr)
        *leading = begin;
    return text.substr(begin, end - begin);
}

class XmlReader
{
public:
    XmlReader(const std::string& text, const std::string& sourceName, std::string& error)
        : m_text(text), m_source(sourceName), m_error(error)
    {
    }

    // Returns false in every case so that callers can report and leave in one statement. An offset
    // of -1 from pugixml turns into a huge number, which TextPosition pulls back to the end of the
    // text.
    bool Fail(std::size_t offset, const std::string& what)
    {
        m_error = TextPosition(m_source, m_text, offset) + ": " + what;
        return false;
    }

    // GPX: tracks (segments joined in order) and routes, in file order; waypoints, metadata and
    // extensions are not lines. GPX elements are those of the root's namespace (1.0 and 1.1 alike).
    bool ReadGpx(const pugi::xml_node& root, TrackDocument& document)
    {
        const std::string_view ns = NamespaceOf(root);
        for (pugi::xml_node item = root.first_child(); item; item = item.next_sibling()) {
            TrackLine line;
            if (Is(item, ns, "trk")) {
                line.kind = "track";
                for (pugi::xml_node seg = item.first_child(); seg; seg = seg.next_sibling())
                    if (Is(seg, ns, "trkseg"))
                        for (pugi::xml_node p = seg.first_child(); p; p = p.next_sibling())
                            if (Is(p, ns, "trkpt") && !ReadGpxPoint(p, ns, line))
                                return false;
            } else if (Is(item, ns, "rte")) {
                line.kind = "route";
                for (pugi::xml_node p = item.first_child(); p; p = p.next_sibling())
                    if (Is(p, ns, "rtept") && !ReadGpxPoint(p, ns, line))
                        return false;
            } else {
                continue;
            }
            line.name = std::string(Trimmed(ElementText(Child(item, ns, "name")).Text()));
            document.lines.push_back(std::move(line));
        }
        return true;
    }

    // KML: every LineString and gx:Track wherever it stands (Placemark, Folder, Document,
    // MultiGeometry, gx:MultiTrack), in file order. KML elements are those of the root's
    // namespace.
    bool ReadKml(const pugi::xml_node& root, TrackDocument& document)
    {
        return ReadKmlElement(root, NamespaceOf(root), document);
    }

private:
    bool ReadGpxPoint(const pugi::xml_node& p, std::string_view ns, TrackLine& line)
    {
        const std::size_t at = static_cast<std::size_t>(p.offset_debug());
        TrackPoint point;
        if (!ReadAngleAttribute(p, "lat", at, point.latitude) ||
            !ReadAngleAttribute(p, "lon", at, point.longitude))
            return false;
        const std::string fault = CoordinateFault(point.latitude, point.longitude);
        if (!fault.empty())
            return Fail(at, fault);
        if (const pugi::xml_node ele = Child(p, ns, "ele")) {
            const ElementText t(ele);
            std::size_t leading = 0;
            const std::string_view value = Trimmed(t.Text(), &leading);
            if (!ParseDecimal(value, point.height))
                return Fail(t.Offset(leading), "ele " + QuotedToken(value) + " is not a number");
            const std::string heightFault = HeightFault(point.height);
            if (!heightFault.empty())
                return Fail(t.Offset(leading), heightFault);
            point.hasHeight = true;
        }
        line.points.push_back(point);
        return true;
    }

    bool ReadAngleAttribute(const pugi::xml_node& p, const char* name, std::size_t at,
                            double& value)
    {
        const pugi::xml_attribute a = p.attribute(name);
        if (!a)
            return Fail(at, std::string(p.name()) + " without a " + name + " attribute");
        if (!ParseDecimal(Trimmed(a.value()), value))
            return Fail(at, std::string(name) + " " + QuotedToken(a.value()) + " is not a number");
        return true;
    }

    // Goes depth first, which keeps the lines in file order. LineString and gx:Track are read on
    // the spot and not descended into; any other element is searched for them, whatever its name.
    bool ReadKmlElement(const pugi::xml_node& node, std::string_view ns, TrackDocument& document,
                        int depth = 0)
    {
        // The root has depth 0, so containers down to 256 levels below it are searched and one at
        // level 257 is refused, even when empty.
        if (depth > kMaxKmlNesting)
            return Fail(static_cast<std::size_t>(node.offset_debug()),
                        "elements nested deeper than " + std::to_string(kMaxKmlNesting));
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            if (Is(c, ns, "LineString")) {
                TrackLine line;
                line.kind = "LineString";
                line.name = PlacemarkName(c, ns);
                if (!ReadKmlCoordinates(Child(c, ns, "coordinates"), c, line))
                    return false;
                document.lines.push_back(std::move(line));
            } else if (Is(c, kKmlExtensionNamespace, "Track")) {
                TrackLine line;
                line.kind = "gx:Track";
                // The Placemark around a gx:Track belongs to the KML namespace, hence ns here and
                // not the extension's.
                line.name = PlacemarkName(c, ns);
                for (pugi::xml_node p = c.first_child(); p; p = p.next_sibling())
                    if (Is(p, kKmlExtensionNamespace, "coord") && !ReadTrackCoord(p, line))
                        return false;
                document.lines.push_back(std::move(line));
            } else if (!ReadKmlElement(c, ns, document, depth + 1)) {
                return false;
            }
        }
        return true;
    }

    static std::string PlacemarkName(pugi::xml_node node, std::string_view ns)
    {
        for (; node; node = node.parent())
            if (Is(node, ns, "Placemark"))
                return std::string(Trimmed(ElementText(Child(node, ns, "name")).Text()));
        return std::string();
    }

    // "lon,lat[,height]" tuples separated by white space.
    bool ReadKmlCoordinates(const pugi::xml_node& coordinates, const pugi::xml_node& owner,
                            TrackLine& line)
    {
        if (!coordinates)
            return Fail(static_cast<std::size_t>(owner.offset_debug()),
                        "LineString without coordinates");
        const ElementText t(coordinates);
        const std::string_view text = t.Text();
        std::size_t i = 0;
        while (i < text.size()) {
            if (IsSpace(text[i])) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && !IsSpace(text[end]))
                ++end;
            if (!ReadTuple(t, i, end - i, ',', line))
                return false;
            i = end;
        }
        return true;
    }

    // gx:coord: "lon lat height" separated by spaces.
    bool ReadTrackCoord(const pugi::xml_node& coord, TrackLine& line)
    {
        const ElementText t(coord);
        std::size_t leading = 0;
        const std::string_view value = Trimmed(t.Text(), &leading);
        return ReadTuple(t, leading, value.size(), ' ', line);
    }

    // The tuple at Text()[begin, begin + size) of an element.
    bool ReadTuple(const ElementText& t, std::size_t begin, std::size_t size, char separator,
                   TrackLine& line)
    {
        const std::string_view tuple = t.Text().substr(begin, size);
        const std::size_t at = t.Offset(begin);
        double values[3] = {0.0, 0.0, 0.0};
        int count = 0;
        std::size_t start = 0;
        while (start <= tuple.size()) {
            std::size_t end = tuple.find(separator, start);
            if (end == std::string_view::npos)
                end = tuple.size();
            const std::string_view token = tuple.substr(start, end - start);
            if (separator == ' ' && token.empty()) { // runs of spaces
                start = end + 1;
                continue;
            }
            if (count == 3)
                return Fail(at, "coordinate " + QuotedToken(tuple) + " has more than 3 numbers");
            if (!ParseDecimal(token, values[count]))
                return Fail(t.Offset(begin + start), QuotedToken(token) + " is not a number");
            ++count;
            start = end + 1;
        }
        if (count < 2)
            return Fail(at,
                        "coordinate " + QuotedToken(tuple) + " needs a longitude and a latitude");
        TrackPoint point;
        point.longitude = values[0];
        point.latitude = values[1];
        point.height = values[2];
        point.hasHeight = count == 3;
        std::string fault = CoordinateFault(point.latitude, point.longitude);
        if (fault.empty() && point.hasHeight)
            fault = HeightFault(point.height);
        if (!fault.empty())
            return Fail(at, fault);
        line.points.push_back(point);
        return true;
    }

    const std::string& m_text;
    const std::string& m_source;
    std::string& m_error;
};
} // namespace

bool ParseXmlTrack(const std::string& text, const std::string& sourceName, TrackDocument& document,
                   std::string& error)
{
    pugi::xml_document xml;
    const pugi::xml_parse_result result =
        xml.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        error = TextPosition(sourceName, text, static_cast<std::size_t>(result.offset)) +
                ": malformed XML: " + result.description();
        return false;
    }
    const pugi::xml_node root = xml.document_element();
    XmlReader reader(text, sourceName, error);
    if (LocalName(root) == "gpx") {
        document.format = TrackFormat::Gpx;
        return reader.ReadGpx(root, document);
    }
    if (LocalName(root) == "kml") {
        document.format = TrackFormat::Kml;
        return reader.ReadKml(root, document);
    }
    return reader.Fail(static_cast<std::size_t>(root.offset_debug()),
                       "XML root element " + QuotedToken(root.name()) + " is neither GPX nor KML");
}
