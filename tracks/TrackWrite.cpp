#include "TrackWrite.h"

#include "DisplayText.h"
#include "TrackText.h"

#include <cstdio>
#include <sstream>

namespace {
// Numbers are written in the shortest form that reads back to the same double, so a file read
// back gives the samples exactly, at any size (1e100 is "1e+100"). Zero is written without a sign.
std::string Number(double value)
{
    return value == 0.0 ? std::string("0") : ShortNumber(value); // exact: -0 is written as 0
}

// Characters XML 1.0 can carry: tab, line feed, carriage return, U+0020 to U+D7FF (surrogates
// never reach here), U+E000 to U+FFFD and beyond U+FFFF.
bool IsXmlCharacter(char32_t c)
{
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

// Valid UTF-8 XML text: markup characters as entities, a carriage return as a character
// reference (a raw one reads back as a line feed, by XML's end-of-line handling), and what XML
// cannot carry at all (the C0 controls but tab and line feed, U+FFFE, U+FFFF) as U+FFFD, as
// ill-formed bytes are.
std::string XmlEscaped(const std::string& text)
{
    std::string escaped;
    ForEachCharacter(text, [&escaped](char32_t c, std::string_view bytes) {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '&')
            escaped += "&amp;";
        else if (c == '"')
            escaped += "&quot;";
        else if (c == '\r')
            escaped += "&#13;";
        else if (!IsXmlCharacter(c))
            escaped += kReplacementCharacter;
        else
            escaped += bytes;
    });
    return escaped;
}

// Valid UTF-8 JSON string content: quote and backslash escaped, C0 controls as \u00XX.
std::string JsonEscaped(const std::string& text)
{
    std::string escaped;
    ForEachCharacter(text, [&escaped](char32_t c, std::string_view bytes) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            escaped += buffer;
        } else {
            escaped += bytes;
        }
    });
    return escaped;
}

std::string Gpx(const std::vector<GeoSample>& samples, const std::string& name)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<gpx version=\"1.1\" creator=\"qzhost\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        << "  <trk>\n    <name>" << XmlEscaped(name) << "</name>\n    <trkseg>\n";
    for (const GeoSample& g : samples)
        out << "      <trkpt lat=\"" << Number(g.latitude) << "\" lon=\"" << Number(g.longitude)
            << "\"><ele>" << Number(g.height) << "</ele></trkpt>\n";
    out << "    </trkseg>\n  </trk>\n</gpx>\n";
    return out.str();
}

std::string Kml(const std::vector<GeoSample>& samples, const std::string& name)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n  <Placemark>\n    <name>"
        << XmlEscaped(name) << "</name>\n    <LineString>\n"
        << "      <altitudeMode>absolute</altitudeMode>\n      <coordinates>\n";
    for (const GeoSample& g : samples)
        out << "        " << Number(g.longitude) << "," << Number(g.latitude) << ","
            << Number(g.height) << "\n";
    out << "      </coordinates>\n    </LineString>\n  </Placemark>\n</kml>\n";
    return out.str();
}

std::string GeoJson(const std::vector<GeoSample>& samples, const std::string& name)
{
    std::ostringstream out;
    out << "{\n  \"type\": \"Feature\",\n  \"properties\": {\"name\": \"" << JsonEscaped(name)
        << "\"},\n  \"geometry\": {\n    \"type\": \"LineString\",\n    \"coordinates\": [\n";
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const GeoSample& g = samples[i];
        out << "      [" << Number(g.longitude) << ", " << Number(g.latitude) << ", "
            << Number(g.height) << "]" << (i + 1 < samples.size() ? ",\n" : "\n");
    }
    out << "    ]\n  }\n}\n";
    return out.str();
}

std::string Csv(const std::vector<GeoSample>& samples)
{
    std::ostringstream out;
    out << "s,latitude,longitude,height\n";
    for (const GeoSample& g : samples)
        out << Number(g.s) << "," << Number(g.latitude) << "," << Number(g.longitude) << ","
            << Number(g.height) << "\n";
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
