/*
 * Builds the complete text of an export file in memory from a list of samples. TrackFileText picks
 * the builder for the format, and each builder writes a fixed head, one entry per sample in the
 * given order, and a fixed tail. Numbers go through Angle or Length, so a sample has the same
 * digits in every format, and the name goes through the escaping its syntax needs.
 */
#include "TrackWrite.h"

#include <cstdio>
#include <sstream>

namespace {
constexpr int kAngleDecimals = 10; // 1e-10 degree is 0.011 mm on a sphere of 6,371 km
constexpr int kLengthDecimals = 4; // 0.1 mm

std::string Fixed(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text(buffer);
    // -0.00001 with 4 decimals prints as "-0.0000", holds nothing but the characters listed and
    // loses its sign; "-0.0001" keeps it because of the 1.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1); // a value that rounds to zero is written without a sign
    return text;
}

std::string Angle(double degrees)
{
    return Fixed(degrees, kAngleDecimals);
}

std::string Length(double metres)
{
    return Fixed(metres, kLengthDecimals);
}

// Each input character is replaced once, so the ampersand that begins an inserted entity is not
// escaped again.
std::string XmlEscaped(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string JsonEscaped(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass for control characters without this cast.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (u < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
            escaped += buffer;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string Gpx(const std::vector<GeoSample>& samples, const std::string& name)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<gpx version=\"1.1\" creator=\"qzhost\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        << "  <trk>\n    <name>" << XmlEscaped(name) << "</name>\n    <trkseg>\n";
    for (const GeoSample& g : samples)
        out << "      <trkpt lat=\"" << Angle(g.latitude) << "\" lon=\"" << Angle(g.longitude)
            << "\"><ele>" << Length(g.height) << "</ele></trkpt>\n";
    out << "    </trkseg>\n  </trk>\n</gpx>\n";
    return out.str();
}

std::string Kml(const std::vector<GeoSample>& samples, const std::string& name)
{
    std::ostringstream out;
    // The absolute altitude mode makes viewers use the heights; by KML's default a line is clamped
    // to the ground.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n  <Placemark>\n    <name>"
        << XmlEscaped(name) << "</name>\n    <LineString>\n"
        << "      <altitudeMode>absolute</altitudeMode>\n      <coordinates>\n";
    // Longitude comes first, the reverse of the GPX builder, and the tuple holds no spaces because
    // white space separates tuples.
    for (const GeoSample& g : samples)
        out << "        " << Angle(g.longitude) << "," << Angle(g.latitude) << ","
            << Length(g.height) << "\n";
    out << "      </coordinates>\n    </LineString>\n  </Placemark>\n</kml>\n";
    return out.str();
}

std::string GeoJson(const std::vector<GeoSample>& samples, const std::string& name)
{
    std::ostringstream out;
    out << "{\n  \"type\": \"Feature\",\n  \"properties\": {\"name\": \"" << JsonEscaped(name)
        << "\"},\n  \"geometry\": {\n    \"type\": \"LineString\",\n    \"coordinates\": [\n";
    // Runs by index because JSON allows no comma after the last position: of two samples the first
    // ends with a comma, the second without.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const GeoSample& g = samples[i];
        out << "      [" << Angle(g.longitude) << ", " << Angle(g.latitude) << ", "
            << Length(g.height) << "]" << (i + 1 < samples.size() ? ",\n" : "\n");
    }
    out << "    ]\n  }\n}\n";
    return out.str();
}

// The only format that writes s, and the only one without the name. No field needs quoting, as all
// are numbers, and the header line is there even without samples.
std::string Csv(const std::vector<GeoSample>& samples)
{
    std::ostringstream out;
    out << "s,latitude,longitude,height\n";
    for (const GeoSample& g : samples)
        out << Length(g.s) << "," << Angle(g.latitude) << "," << Angle(g.longitude) << ","
            << Length(g.height) << "\n";
    return out.str();
}
} // namespace

std::string TrackFileText(ExportFormat format, const std::vector<GeoSample>& samples,
                          const std::string& name)
{
    switch (format) {
    case ExportFormat::Gpx:
        return Gpx(samples, name);
    case ExportFormat::Kml:
        return Kml(samples, name);
    case ExportFormat::GeoJson:
        return GeoJson(samples, name);
    case ExportFormat::Csv:
        return Csv(samples);
    }
    // Reached only by a value outside the cases above, which gives an empty text. With no default
    // label, compilers can warn when a new format is not handled.
    return std::string();
}
