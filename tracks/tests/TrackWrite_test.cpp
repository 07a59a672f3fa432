// Written files read back by the readers: the same samples to the written precision.

#include "TrackFile.h"
#include "TrackWrite.h"

#include <gtest/gtest.h>

namespace {
// Rounding moves a value by at most this much: 46.123456789012 is written as 46.1234567890, which
// is 1.2e-12 off.
constexpr double kAngleWritten = 0.5e-10; // degrees: half the last written decimal
constexpr double kLengthWritten = 0.5e-4; // metres

TEST(TrackWrite, EveryFormatReadsBackAsTheSamples)
{
    // Longitudes on both sides of the 180 degree line have to come back as they are, not wrapped
    // to the other sign.
    const std::vector<GeoSample> samples = {{0.0, 46.123456789012, 7.5, 1200.12345},
                                            {10.0, -89.9999, 179.99999999, -3.5},
                                            {20.0, 0.0, -180.0, 0.0}};
    for (ExportFormat format : {ExportFormat::Gpx, ExportFormat::Kml, ExportFormat::GeoJson}) {
        SCOPED_TRACE(static_cast<int>(format));
        // The name holds characters that XML or JSON must escape, so it survives only if writer
        // and reader agree on the escaping.
        const std::string text = TrackFileText(format, samples, "a <\"name\"> & more");
        TrackDocument document;
        std::string error;
        ASSERT_TRUE(ParseTrackText(text, "written", document, error)) << error;
        ASSERT_EQ(document.lines.size(), 1u);
        EXPECT_EQ(document.lines[0].name, "a <\"name\"> & more");
        ASSERT_EQ(document.lines[0].points.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const TrackPoint& p = document.lines[0].points[i];
            EXPECT_NEAR(p.latitude, samples[i].latitude, kAngleWritten);
            EXPECT_NEAR(p.longitude, samples[i].longitude, kAngleWritten);
            // Also holds for the last sample, whose height of 0 must be written out and not left
            // off.
            EXPECT_TRUE(p.hasHeight);
            EXPECT_NEAR(p.height, samples[i].height, kLengthWritten);
        }
    }
}

// Both tiny negatives round to zero at the written precision, where plain formatting would keep
// the sign and give -0.0000.
TEST(TrackWrite, CsvHasOneRowPerSampleAndNoNegativeZero)
{
    const std::vector<GeoSample> samples = {{0.0, -1e-12, 2.0, -1e-9}, {1.5, 3.0, 4.0, 5.0}};
    EXPECT_EQ(TrackFileText(ExportFormat::Csv, samples, "ignored"),
              "s,latitude,longitude,height\n"
              "0.0000,0.0000000000,2.0000000000,0.0000\n"
              "1.5000,3.0000000000,4.0000000000,5.0000\n");
}
} // namespace
