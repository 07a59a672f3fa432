#include "TrackCheck.h"

#include "TrackText.h"

#include <cmath>
#include <cstdlib>

namespace {
// A message is the source name, a position, a fixed text and a few short quotes: far below this.
constexpr std::size_t kLongestMessage = 400;
constexpr double kMaxLatitude = 90.0;   // degrees
constexpr double kMaxLongitude = 360.0; // degrees either way

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

TrackDocument SentinelDocument()
{
    TrackDocument document;
    document.format = TrackFormat::Kml;
    document.lines.resize(1);
    document.lines[0].name = "sentinel";
    return document;
}

void CheckTrackParse(bool parsed, const TrackDocument& document, const TrackDocument& before,
                     const std::string& sourceName, const std::string& error)
{
    if (!parsed) {
        Expect(!error.empty() && error.rfind(sourceName, 0) == 0);
        Expect(error.size() <= kLongestMessage);
        Expect(error.find('\n') == std::string::npos);
        Expect(document.lines.size() == before.lines.size() &&
               document.lines[0].name == before.lines[0].name);
        return;
    }
    Expect(!document.lines.empty());
    for (const TrackLine& line : document.lines)
        for (const TrackPoint& p : line.points) {
            Expect(std::fabs(p.latitude) <= kMaxLatitude);
            Expect(std::fabs(p.longitude) <= kMaxLongitude);
            if (p.hasHeight)
                Expect(p.height >= kLowestHeight && p.height <= kHighestHeight);
            else
                Expect(p.height == 0.0);
        }
}
