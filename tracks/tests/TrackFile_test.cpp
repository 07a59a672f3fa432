// The readers on small files made for each feature, with the points they hold written out by
// hand, and on every kind of bad input.

#include "TrackFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// A bound of zero makes EXPECT_NEAR pass only on equal values, so a reader that goes through float
// or rounds on the way fails.
constexpr double kExact = 0.0; // decimal text read back as the nearest double, both sides

// hasHeight tells a missing height from a height of 0. Where it is false, the 0 written in the
// tables is a filler and is not compared.
struct Expected
{
    double latitude;
    double longitude;
    double height;
    bool hasHeight;
};

// kind and name are compared as text. A geometry of several parts appears as several entries that
// repeat its kind, as MultiLineString does below.
struct ExpectedLine
{
    const char* kind;
    const char* name;
    std::vector<Expected> points;
};

// lines stand in the order in which the reader must deliver them, since they are compared index by
// index.
struct FixtureCase
{
    const char* file;
    TrackFormat format;
    std::vector<ExpectedLine> lines;
};

// The folder comes from the macro QZ_TRACK_FIXTURES, which must be defined as a string for this
// file to compile.
std::string Fixture(const char* name)
{
    return std::string(QZ_TRACK_FIXTURES) + "/" + name;
}

class TrackFixtures : public ::testing::TestWithParam<FixtureCase>
{
};

TEST_P(TrackFixtures, ReadsEveryLineWithItsPoints)
{
    const FixtureCase c = GetParam();
    TrackDocument document;
    std::string error;
    ASSERT_TRUE(ReadTrackFile(Fixture(c.file), document, error)) << error;
    EXPECT_EQ(document.format, c.format);
    // The loop below indexes document.lines by the expected count, so a mismatch has to end the
    // test here; with EXPECT a short result would be read past its end.
    ASSERT_EQ(document.lines.size(), c.lines.size());
    for (std::size_t l = 0; l < c.lines.size(); ++l) {
        SCOPED_TRACE("line " + std::to_string(l));
        const TrackLine& line = document.lines[l];
        EXPECT_EQ(line.kind, c.lines[l].kind);
        EXPECT_EQ(line.name, c.lines[l].name);
        // Stops for the same reason: the loop runs to the count that was read but also indexes the
        // expected points.
        ASSERT_EQ(line.points.size(), c.lines[l].points.size());
        for (std::size_t i = 0; i < line.points.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            const Expected& e = c.lines[l].points[i];
            EXPECT_NEAR(line.points[i].latitude, e.latitude, kExact);
            EXPECT_NEAR(line.points[i].longitude, e.longitude, kExact);
            EXPECT_EQ(line.points[i].hasHeight, e.hasHeight);
            // For a point without a height only the flag is checked, which leaves the reader free
            // in what it stores as the number.
            if (e.hasHeight) {
                EXPECT_NEAR(line.points[i].height, e.height, kExact);
            }
        }
    }
}

// The inner braces are latitude, longitude, height, hasHeight. KML and GeoJSON write the longitude
// first, so a reader that did not swap them would give 8.1, 47.2 for the first Ridge point instead
// of 47.2, 8.1.
INSTANTIATE_TEST_SUITE_P(
    Formats, TrackFixtures,
    ::testing::Values(
        // Segments joined in order; waypoints and extensions (with their own trkpt) are no
        // lines; the route follows as a second line, its first point without a height.
        FixtureCase{"segments_extensions.gpx",
                    TrackFormat::Gpx,
                    {{"track",
                      "Two segments",
                      {{46.5, 7.25, 1200.5, true},
                       {46.501, 7.251, 1201, true},
                       {46.502, 7.253, 1203.25, true}}},
                     {"route", "Route", {{-33.9, 18.4, 0, false}, {-34.0, 18.5, 20, true}}}}},
        // GPX 1.0; an element of another namespace named trkpt is not a point.
        FixtureCase{"no_heights_1_0.gpx",
                    TrackFormat::Gpx,
                    {{"track",
                      "",
                      {{60.1, 24.9, 0, false}, {60.2, 25.0, 0, false}, {60.3, 25.1, 15, true}}}}},
        // Prefixes other than the usual ones; the extension track is found by its namespace,
        // and a "gx:" prefix bound elsewhere is not it.
        FixtureCase{
            "placemarks_namespaces.kml",
            TrackFormat::Kml,
            {{"LineString", "Ridge", {{47.2, 8.1, 500, true}, {47.3, 8.2, 510.5, true}}},
             {"LineString", "Ridge", {{47.4, 8.3, 0, false}, {47.5, 8.4, 0, false}}},
             {"gx:Track", "Flight", {{37.6, -122.4, 150, true}, {37.7, -122.5, 300.25, true}}}}},
        // Points are no lines; a Feature without geometry is skipped; a MultiLineString gives
        // one line per part.
        FixtureCase{
            "collection.geojson",
            TrackFormat::GeoJson,
            {{"LineString", "Canal", {{52.37, 4.89, -2, true}, {52.38, 4.9, -1.5, true}}},
             {"MultiLineString", "", {{48.85, 2.35, 0, false}, {48.86, 2.36, 0, false}}},
             {"MultiLineString", "", {{48.87, 2.37, 35, true}, {48.88, 2.38, 36, true}}}}}));

// label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. message carries its own colon and place, as it is appended directly to the name
// "t".
struct BadCase
{
    const char* label;
    const char* text;
    const char* message; // what follows "name:" in the error
};

class TrackBadInput : public ::testing::TestWithParam<BadCase>
{
};

// The whole error text is compared, so rewording a message in the reader, or a change in the text
// it passes on from an XML or JSON parser, needs the same change in the table.
TEST_P(TrackBadInput, RefusesWithThePlaceOfTheFault)
{
    const BadCase c = GetParam();
    TrackDocument document;
    // One line put in beforehand shows whether a failing parse clears or fills the caller's
    // document: either would change the count of 1.
    document.lines.resize(1);
    std::string error;
    EXPECT_FALSE(ParseTrackText(c.text, "t", document, error));
    EXPECT_EQ(error, std::string("t") + c.message);
    EXPECT_EQ(document.lines.size(), 1u); // left as it was
}

const char kGpxHead[] = "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackBadInput,
    ::testing::Values(
        BadCase{"Empty", "  \n", ": empty file, no GPX, KML or GeoJSON content"},
        BadCase{"Text", "\n  lat,lon\n", ":2:3: not a GPX, KML or GeoJSON file"},
        BadCase{"UnclosedXml", "<gpx>\n<trk>\n</gpx>",
                ":3:3: malformed XML: Start-end tags mismatch"},
        BadCase{"OtherXml", "<?xml version=\"1.0\"?>\n<svg/>",
                ":2:2: XML root element 'svg' is neither GPX nor KML"},
        BadCase{"NoLine",
                "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"1\" lon=\"2\"/></gpx>",
                ": the GPX file holds no line"},
        BadCase{
            "LatitudeOutOfRange",
            "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
            "<trkpt lat=\"1\" lon=\"2\"/>\n  <trkpt lat=\"90.5\" lon=\"2\"/></trkseg></trk></gpx>",
            ":3:4: latitude 90.5 is beyond +-90 degrees"},
        BadCase{"LatitudeNotANumber",
                "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
                "<trkpt lat=\"4x\" lon=\"2\"/></trkseg></trk></gpx>",
                ":2:2: lat '4x' is not a number"},
        BadCase{"LatitudeMissing",
                "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
                "<trkpt lon=\"2\"/></trkseg></trk></gpx>",
                ":2:2: trkpt without a lat attribute"},
        BadCase{"HeightNotANumber",
                "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
                "<trkpt lat=\"1\" lon=\"2\"><ele> nan </ele></trkpt></trkseg></trk></gpx>",
                ":2:30: ele 'nan' is not a number"},
        BadCase{"KmlLongitudeOutOfRange",
                "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><LineString>\n"
                "<coordinates>1,2 400,3</coordinates></LineString></Placemark></kml>",
                ":2:18: longitude 400 is beyond +-360 degrees"},
        BadCase{"KmlNotANumber",
                "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><LineString>\n"
                "<coordinates>\n  1,2\n  3,abc</coordinates></LineString></Placemark></kml>",
                ":4:5: 'abc' is not a number"},
        BadCase{"KmlOneNumber",
                "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><LineString>"
                "<coordinates>1,2 3</coordinates></LineString></Placemark></kml>",
                ":1:85: coordinate '3' needs a longitude and a latitude"},
        BadCase{"KmlNoCoordinates",
                "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n <LineString/></kml>",
                ":2:3: LineString without coordinates"},
        BadCase{"MalformedJson",
                "{\"type\": \"LineString\",\n \"coordinates\": [[1, 2], [3, 4]]]\n}",
                ":2:33: malformed JSON: ']' where ',' or '}' is expected"},
        BadCase{"JsonLatitudeOutOfRange",
                "{\"type\": \"LineString\", \"coordinates\": [[1, 2], [3, -91]]}",
                ":1:48: /coordinates/1: latitude -91 is beyond +-90 degrees"},
        BadCase{"JsonNotANumber",
                "{\"type\": \"Feature\", \"geometry\": {\"type\": \"LineString\", \"coordinates\": "
                "[[1, \"2\"]]}}",
                ":1:76: /geometry/coordinates/0: a position holds '\"2\"', not a number"},
        BadCase{"JsonNoType", "{\"coordinates\": []}",
                ":1:1: /: a GeoJSON object without a \"type\""},
        BadCase{"JsonNoLine", "{\"type\": \"FeatureCollection\", \"features\": []}",
                ": the GeoJSON file holds no line"},
        // Beyond the range of a double, either sign: the reader's own fault, not an exception.
        BadCase{"JsonNumberOverflow",
                "{\"type\": \"LineString\",\n \"coordinates\": [[1, 2], [3, 1e400]]}",
                ":2:30: malformed JSON: the number '1e400' is beyond the range of a double"},
        BadCase{"JsonNegativeOverflow", "{\"a\": [-1E+400]}",
                ":1:8: malformed JSON: the number '-1E+400' is beyond the range of a double"},
        BadCase{
            "JsonRepeatedKey",
            "{\"type\": \"LineString\", \"coordinates\": [[1, 2], [3, 4]],\n \"type\": \"Point\"}",
            ":2:2: malformed JSON: the key 'type' appears twice in one object"},
        BadCase{"JsonRepeatedNestedKey",
                "{\"type\": \"Feature\", \"geometry\": {\"coordinates\": [], \"type\": "
                "\"LineString\", \"coordinates\": [[1, 2]]}}",
                ":1:75: malformed JSON: the key 'coordinates' appears twice in one object"},
        BadCase{"JsonControlInString", "{\"type\": \"Line\tString\"}",
                ":1:15: malformed JSON: a control character inside a string"},
        BadCase{"JsonPointWithoutDigits", "{\"a\": [1., 2]}",
                ":1:8: malformed JSON: '1.' is not a JSON number"},
        BadCase{"JsonExponentWithoutDigits", "{\"a\": [1e+]}",
                ":1:8: malformed JSON: '1e+' is not a JSON number"},
        BadCase{"JsonLeadingZero", "{\"a\": 01}",
                ":1:7: malformed JSON: '01' is not a JSON number"},
        BadCase{"JsonUnclosedString", "{\"type\": \"Line",
                ":1:10: malformed JSON: a string that is never closed"},
        BadCase{"JsonTrailingText", "{} x",
                ":1:4: malformed JSON: 'x' where the end of the text is expected"},
        BadCase{"JsonEndsEarly", "{\"type\": [1, ",
                ":1:14: malformed JSON: the text ends where a value is expected"},
        BadCase{"JsonLoneSurrogate", "{\"a\": \"\\udc00\"}",
                ":1:8: malformed JSON: '\\udc00' is half a surrogate pair"},
        BadCase{"JsonHeightOutOfRange",
                "{\"type\": \"LineString\", \"coordinates\": [[1, 2, 0], [3, 4, 1.2e29]]}",
                ":1:51: /coordinates/1: height 1.2e+29 m is outside -12000 to 1000000 m"},
        BadCase{"GpxHeightOutOfRange",
                "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
                "<trkpt lat=\"1\" lon=\"2\"><ele> 1e70</ele></trkpt></trkseg></trk></gpx>",
                ":2:30: height 1e+70 m is outside -12000 to 1000000 m"},
        BadCase{"GpxHeightBelowTheOceanFloor",
                "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
                "<trkpt lat=\"1\" lon=\"2\"><ele>-12000.5</ele></trkpt></trkseg></trk></gpx>",
                ":2:29: height -12000.5 m is outside -12000 to 1000000 m"},
        BadCase{"KmlHeightOutOfRange",
                "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><LineString>\n"
                "<coordinates>1,2,0 3,4,1000001</coordinates></LineString></Placemark></kml>",
                ":2:20: height 1000001 m is outside -12000 to 1000000 m"},
        // The element's text runs on after a comment: the fault is placed in the second piece.
        BadCase{"KmlNotANumberAfterAComment",
                "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><LineString>\n"
                "<coordinates>1,2 3,<!-- c -->4x</coordinates></LineString></Placemark></kml>",
                ":2:30: '4x' is not a number"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.label); });

// Deep nesting is refused before it exhausts the stack, in one line of bounded length: nested
// collections by the reader, any JSON container (a position holding arrays 60,000 deep) by the
// parser, which keeps its open containers on the heap.
TEST(TrackBadInputNesting, RefusesCollectionsAndElementsNestedTooDeep)
{
    std::string collections;
    for (int i = 0; i < 100; ++i)
        collections += "{\"type\": \"GeometryCollection\", \"geometries\": [";
    for (int i = 0; i < 100; ++i)
        collections += "]}";
    std::string xml = "<kml xmlns=\"http://www.opengis.net/kml/2.2\">";
    for (int i = 0; i < 300; ++i)
        xml += "<Folder>";
    for (int i = 0; i < 300; ++i)
        xml += "</Folder>";
    xml += "</kml>";
    const std::string deepPosition = "{\"type\": \"LineString\", \"coordinates\": [[1, 2], " +
                                     std::string(60000, '[') + std::string(60000, ']') + "]}";
    TrackDocument document;
    std::string error;
    EXPECT_FALSE(ParseTrackText(collections, "t", document, error));
    EXPECT_EQ(error.rfind("t:1:2991: .../", 0), 0u) << error;
    EXPECT_NE(error.find("/0: collections nested deeper than 64"), std::string::npos) << error;
    EXPECT_LT(error.size(), 160u);
    EXPECT_FALSE(ParseTrackText(xml, "t", document, error));
    EXPECT_EQ(error, "t:1:2094: elements nested deeper than 256");
    EXPECT_FALSE(ParseTrackText(deepPosition, "t", document, error));
    EXPECT_EQ(error, "t:1:558: malformed JSON: containers nested deeper than 512");
}

// JSON as editors and exporters write it: a byte-order mark, escapes in names (a surrogate pair
// among them), numbers in every form the grammar allows, positions with a fourth number.
TEST(TrackText, ReadsGeoJsonWithAByteOrderMarkEscapesAndEveryNumberForm)
{
    const std::string json =
        "\xEF\xBB\xBF {\"type\": \"Feature\", \"properties\": {\"name\": "
        "\"Z\\u00fcrich \\\"\\ud83d\\ude00\\\" \\/\\t\"}, \"geometry\": "
        "{\"type\": \"LineString\", \"coordinates\": [[-0.5E1, 1e-0, 25.5e+1, 9], "
        "[0, -0.0]]}}\r\n";
    TrackDocument document;
    std::string error;
    ASSERT_TRUE(ParseTrackText(json, "t", document, error)) << error;
    ASSERT_EQ(document.lines.size(), 1u);
    EXPECT_EQ(document.lines[0].name, "Z\xC3\xBCrich \"\xF0\x9F\x98\x80\" /\t");
    ASSERT_EQ(document.lines[0].points.size(), 2u);
    EXPECT_EQ(document.lines[0].points[0].longitude, -5.0);
    EXPECT_EQ(document.lines[0].points[0].latitude, 1.0);
    EXPECT_EQ(document.lines[0].points[0].height, 255.0);
    EXPECT_FALSE(document.lines[0].points[1].hasHeight);
}

// Messages quote a short prefix of what is wrong, however long it is in the file.
TEST(TrackBadInputQuotes, QuoteAShortPrefixOfLongTokens)
{
    const std::string longName(1 << 20, 'n');
    const std::string texts[] = {
        "<" + longName + "/>",
        "{\"type\": \"LineString\", \"coordinates\": [[1, " + longName + "]]}",
        "{\"type\": \"LineString\", \"coordinates\": [[1, \"" + longName + "\"]]}",
        "{\"type\": \"LineString\", \"coordinates\": [[1, 1" + longName + "]]}",
        "{\"" + longName + "\": 1, \"" + longName + "\": 2}",
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg><trkpt lat=\"1\" lon=\"" +
            longName + "\"/></trkseg></trk></gpx>",
    };
    for (const std::string& text : texts) {
        TrackDocument document;
        std::string error;
        EXPECT_FALSE(ParseTrackText(text, "t", document, error));
        EXPECT_LT(error.size(), 120u) << error.substr(0, 200);
    }
}

// Heights are the element's whole text, whatever comments or CDATA sections split it; longitudes
// run on past 180 degrees as tracks across the antimeridian write them; the range's ends are
// heights.
TEST(TrackText, ReadsSplitHeightsLongitudesPastTheAntimeridianAndTheEndsOfTheRange)
{
    const std::string gpx =
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>"
        "<trkpt lat=\"1\" lon=\"179.5\"><ele>10<!-- x -->03</ele></trkpt>"
        "<trkpt lat=\"1\" lon=\"180.5\"><ele><![CDATA[-12]]>000</ele></trkpt>"
        "<trkpt lat=\"1\" lon=\"359.75\"><ele>1000000</ele></trkpt></trkseg></trk></gpx>";
    const std::string json =
        "{\"type\": \"LineString\", \"coordinates\": [[-359.5, 2, 1e-400], [360, -2, 5]]}";
    TrackDocument document;
    std::string error;
    ASSERT_TRUE(ParseTrackText(gpx, "t", document, error)) << error;
    const std::vector<TrackPoint>& points = document.lines.at(0).points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].height, 1003.0);
    EXPECT_EQ(points[1].height, -12000.0);
    EXPECT_EQ(points[2].height, 1000000.0);
    EXPECT_EQ(points[1].longitude, 180.5);
    EXPECT_EQ(points[2].longitude, 359.75);
    ASSERT_TRUE(ParseTrackText(json, "t", document, error)) << error;
    ASSERT_EQ(document.lines.at(0).points.size(), 2u);
    EXPECT_EQ(document.lines[0].points[0].longitude, -359.5);
    EXPECT_EQ(document.lines[0].points[0].height, 0.0); // below the smallest double: zero
    EXPECT_EQ(document.lines[0].points[1].longitude, 360.0);
}

// A folder of its own under the system's temporary directory, removed afterwards.
class TrackFiles : public ::testing::Test
{
protected:
    // The test's name and the process id in the folder's name keep tests that run at the same time
    // in separate processes from sharing or removing each other's files.
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("tracks_" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                    "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    // Runs after a failed ASSERT in the test body too, and takes the FIFO away along with the
    // ordinary files.
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string Path(const char* name) const { return (m_folder / name).string(); }

    std::filesystem::path m_folder;
};

// Declared as an array, not a pointer, because the size test below takes its length with sizeof.
const char kSmallGpx[] = "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>"
                         "<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"1.5\" lon=\"2\"/>"
                         "</trkseg></trk></gpx>";

TEST_F(TrackFiles, RefusesFilesAboveTheBoundBeforeParsing)
{
    const std::string path = Path("big.gpx");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path) << kSmallGpx;
    // Without the terminating null, which sizeof counts but the stream does not write.
    const std::size_t size = sizeof kSmallGpx - 1;
    TrackDocument document;
    std::string error;
    // The bound is inclusive: a file of exactly that many bytes is read, and one byte less in the
    // bound refuses it.
    EXPECT_TRUE(ReadTrackFile(path, document, error, size)) << error;
    EXPECT_FALSE(ReadTrackFile(path, document, error, size - 1));
    EXPECT_EQ(error, path + ": larger than " + std::to_string(size - 1) + " bytes, refused");
}

// On POSIX systems a folder can be opened for reading and fails only when it is read, so it needs
// a check and a message of its own. The text for the missing file is the system's and depends on
// its language.
TEST_F(TrackFiles, RefusesMissingFilesAndFolders)
{
    TrackDocument document;
    std::string error;
    EXPECT_FALSE(ReadTrackFile(Path("absent.gpx"), document, error));
    EXPECT_EQ(error, Path("absent.gpx") + ": cannot open: No such file or directory");
    EXPECT_FALSE(ReadTrackFile(m_folder.string(), document, error));
    EXPECT_EQ(error, m_folder.string() + ": is a folder, not a track file");
}

// A FIFO has no size to check: the bound holds while reading, whatever the writer sends.
TEST_F(TrackFiles, ReadsAFifoAndBoundsWhatItSends)
{
    const std::string path = Path("fifo");
    // Must succeed before the writer starts, as the stream would otherwise create an ordinary file
    // under this name.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // The reader stops early; the writer then sees a closed pipe, not a signal.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    // Opening a FIFO waits until the other end is opened as well, so writing and reading in one
    // thread would block for good.
    std::thread writer([&] {
        std::ofstream out(path, std::ios::binary);
        out << kSmallGpx;
        // Some 57000 bytes of comments, far above the bound of 4096. Comments may follow the root
        // element in XML, so the size alone makes the input unacceptable.
        for (int i = 0; i < 1000; ++i)
            out << "<!-- padding padding padding padding padding padding -->\n";
    });
    TrackDocument document;
    std::string error;
    // The result is kept and checked only after the join: leaving the test while the thread is
    // still joinable would end the whole process.
    const bool read = ReadTrackFile(path, document, error, 4096);
    // Has to come before the signal handling is restored, since the writer may still be writing to
    // the closed pipe until it ends.
    writer.join();
    std::signal(SIGPIPE, previous);
    EXPECT_FALSE(read);
    EXPECT_EQ(error, path + ": larger than 4096 bytes, refused");

    // The same FIFO serves again with input below the bound, which shows that a source without a
    // size is not refused as such. The check after it is an EXPECT so that the join is always
    // reached.
    std::thread small([&] { std::ofstream(path, std::ios::binary) << kSmallGpx; });
    EXPECT_TRUE(ReadTrackFile(path, document, error, 4096)) << error;
    small.join();
    ASSERT_EQ(document.lines.size(), 1u);
    EXPECT_EQ(document.lines[0].points.size(), 2u);
}
} // namespace
