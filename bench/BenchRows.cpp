#include "BenchRows.h"

#include <cmath>
#include <cstddef>

namespace bench {
namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0; // radians per degree

constexpr double kHelixRadius = 100.0;         // scene units
constexpr double kHelixPitch = 30.0;           // rise per full turn, scene units
constexpr double kHelixStep = 30.0 * kDegrees; // turn between consecutive points

constexpr double kPlanetRadius = 6371000.0;        // the host's default planet radius, scene units
constexpr double kArcLength = 500000.0;            // along the base sphere, first to last point
constexpr double kHeightAmplitude = 50.0;          // heights above the sphere stay within +-50
constexpr double kHeightFrequency = 1.3;           // radians of the height wave per point
constexpr double kHeightPhase = 0.4;               // radians; the first point is not at height 0
constexpr double kStartLatitude = 47.0 * kDegrees; // start of the arc; away from the axes and
constexpr double kStartLongitude = 8.0 * kDegrees; // poles so that no coordinate is special
constexpr double kHeading = 60.0 * kDegrees; // direction of the arc at its start, east of north

std::vector<Vec3d> HelixPoints(int n)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i) {
        const double angle = kHelixStep * i;
        points.push_back(Vec3d(kHelixRadius * std::cos(angle), kHelixRadius * std::sin(angle),
                               kHelixPitch * angle / (2.0 * kPi)));
    }
    return points;
}

// Points at equal angles along the great circle through the start point with the given heading.
std::vector<Vec3d> PlanetPoints(int n)
{
    const double cosLat = std::cos(kStartLatitude);
    const double sinLat = std::sin(kStartLatitude);
    const double cosLon = std::cos(kStartLongitude);
    const double sinLon = std::sin(kStartLongitude);
    const Vec3d start(cosLat * cosLon, cosLat * sinLon, sinLat);
    const Vec3d north(-sinLat * cosLon, -sinLat * sinLon, cosLat);
    const Vec3d east(-sinLon, cosLon, 0.0);
    const Vec3d ahead = north * std::cos(kHeading) + east * std::sin(kHeading);
    const double arcAngle = kArcLength / kPlanetRadius; // radians

    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i) {
        const double angle = n > 1 ? arcAngle * i / (n - 1) : 0.0;
        const Vec3d direction = start * std::cos(angle) + ahead * std::sin(angle);
        const double height = kHeightAmplitude * std::sin(kHeightFrequency * i + kHeightPhase);
        points.push_back(direction * (kPlanetRadius + height));
    }
    return points;
}
} // namespace

const char* RowName(Row row)
{
    return row == Row::Helix ? "helix" : "planet";
}

std::vector<Vec3d> RowPoints(Row row, int n)
{
    return row == Row::Helix ? HelixPoints(n) : PlanetPoints(n);
}

double MeanChord(const std::vector<Vec3d>& points)
{
    if (points.size() < 2)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        sum += (points[i] - points[i - 1]).Length();
    return sum / static_cast<double>(points.size() - 1);
}

std::uint64_t Random::Next()
{
    m_state += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

double Random::Uniform()
{
    constexpr double kTwoToMinus53 = 1.0 / 9007199254740992.0; // 53 random bits into [0, 1)
    return static_cast<double>(Next() >> 11) * kTwoToMinus53;
}

double Random::Uniform(double low, double high)
{
    return low + (high - low) * Uniform();
}

} // namespace bench
