// Written files read back by the readers: the same samples exactly, and names as valid text.

#include "TrackFile.h"
#include "TrackWrite.h"

#include <gtest/gtest.h>

namespace {
const char kFffd[] = "\xEF\xBF\xBD"; // U+FFFD

const ExportFormat kLineFormats[] = {ExportFormat::Gpx, ExportFormat::Kml, ExportFormat::GeoJson};

// Every number reads back as the same double: the shortest form loses nothing, however many
// digits (a latitude with 17 significant digits, a longitude one ulp from 180, heights from the
// smallest normal size to far beyond any decimal budget of a fixed-point form).
TEST(TrackWrite, EveryFormatReadsBackTheSamplesExactly)
{
    const std::vector<GeoSample> samples = {{0.0, 46.123456789012345, 7.5, 1200.12345},
                                            {10.0, -89.9999, 179.99999999999997, -3.5},
                                            {20.0, 0.0, -180.0, 2.2250738585072014e-308},
                                            {30.0, 1e-7, 0.1, 123456.78901234567}};
    for (ExportFormat format : kLineFormats) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::string text = TrackFileText(format, samples, "a <\"name\"> & more");
        TrackDocument document;
        std::string error;
        ASSERT_TRUE(ParseTrackText(text, "written", document, error)) << error;
        ASSERT_EQ(document.lines.size(), 1u);
        EXPECT_EQ(document.lines[0].name, "a <\"name\"> & more");
        ASSERT_EQ(document.lines[0].points.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const TrackPoint& p = document.lines[0].points[i];
            EXPECT_EQ(p.latitude, samples[i].latitude);
            EXPECT_EQ(p.longitude, samples[i].longitude);
            EXPECT_TRUE(p.hasHeight);
            EXPECT_EQ(p.height, samples[i].height);
        }
    }
}

TEST(TrackWrite, CsvNumbersAreShortestAndZeroHasNoSign)
{
    const std::vector<GeoSample> samples = {
        {0.0, -0.0, 2.0, -1e-9}, {1.5, 3.0, 4.25, 1e100}, {1e17, -1e-12, 0.1, -6370968.377212011}};
    EXPECT_EQ(TrackFileText(ExportFormat::Csv, samples, "ignored"),
              "s,latitude,longitude,height\n"
              "0,0,2,-1e-09\n"
              "1.5,3,4.25,1e+100\n"
              "1e+17,-1e-12,0.1,-6370968.377212011\n");
}

// Stored names as they came from elsewhere, and the name each line format reads back as. Bytes
// that are no UTF-8 become U+FFFD everywhere; JSON keeps every control character as an escape,
// XML keeps tab, line feed and carriage return as references and cannot carry the rest.
struct NameCase
{
    std::string stored;
    std::string xmlReadBack;
    std::string jsonReadBack;
};

TEST(TrackWrite, NamesAreWrittenAsValidTextOfTheFormat)
{
    const NameCase cases[] = {
        {"Z\xFCrich", std::string("Z") + kFffd + "rich", std::string("Z") + kFffd + "rich"},
        {"Z\xC3\xBCrich", "Z\xC3\xBCrich", "Z\xC3\xBCrich"},
        {"cut \xE2\x82", std::string("cut ") + kFffd, std::string("cut ") + kFffd},
        {"bell\x07"
         "esc\x1b[0m",
         std::string("bell") + kFffd + "esc" + kFffd + "[0m",
         "bell\x07"
         "esc\x1b[0m"},
        {"tab\tline\nreturn\r.", "tab\tline\nreturn\r.", "tab\tline\nreturn\r."},
        {"not a char \xEF\xBF\xBE", std::string("not a char ") + kFffd, "not a char \xEF\xBF\xBE"},
        {"nor \xEF\xBF\xBF", std::string("nor ") + kFffd, "nor \xEF\xBF\xBF"},
        {"quote \" back \\ end", "quote \" back \\ end", "quote \" back \\ end"},
    };
    for (const NameCase& c : cases) {
        for (ExportFormat format : kLineFormats) {
            SCOPED_TRACE(c.jsonReadBack + " " + std::to_string(static_cast<int>(format)));
            const std::string text =
                TrackFileText(format, {{0.0, 1.0, 2.0, 3.0}, {1.0, 1.5, 2.5, 3.5}}, c.stored);
            TrackDocument document;
            std::string error;
            ASSERT_TRUE(ParseTrackText(text, "written", document, error)) << error;
            ASSERT_EQ(document.lines.size(), 1u);
            EXPECT_EQ(document.lines[0].name,
                      format == ExportFormat::GeoJson ? c.jsonReadBack : c.xmlReadBack);
            const bool xml = format != ExportFormat::GeoJson;
            for (char byte : text) { // no other C0 control: JSON escapes them, XML cannot hold them
                const unsigned char u = static_cast<unsigned char>(byte);
                EXPECT_TRUE(u >= 0x20 || u == '\n' || (xml && u == '\t')) << static_cast<int>(u);
            }
        }
    }
}
} // namespace
