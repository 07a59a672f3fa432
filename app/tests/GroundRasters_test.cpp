// Elevation rasters given with --terrain, as a user gives them: made by the test with GDAL from
// a formula, then the program's drop, render and refusals checked against that formula.

#include "CapturedRun.h"
#include "TestFolder.h"
#include "TestImage.h"
#include "TestRasters.h"
#include "VexaTypes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 6371000.0; // the core's planet radius
constexpr double kMetresPerDegree = kPi / 180.0 * kRadius;

Vec3d SphereAt(double latitude, double longitude, double height)
{
    const double phi = latitude * kPi / 180.0;
    const double lambda = longitude * kPi / 180.0;
    return Vec3d(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                 std::sin(phi)) *
           (kRadius + height);
}

// A tilted plane over 7 to 8 degrees east, 46 to 47 north: bilinear interpolation between its
// cells gives it exactly.
double Plane(double longitude, double latitude)
{
    return 800.0 + 400.0 * (longitude - 7.0) + 900.0 * (latitude - 46.0);
}

// A cone 3,000 m high around 46.5 N 7.5 E, falling 1 m in 10 m of ground distance.
constexpr double kConeLatitude = 46.5;
constexpr double kConeLongitude = 7.5;
double Cone(double longitude, double latitude)
{
    const double east =
        (longitude - kConeLongitude) * std::cos(kConeLatitude * kPi / 180.0) * kMetresPerDegree;
    const double north = (latitude - kConeLatitude) * kMetresPerDegree;
    return std::max(0.0, 3000.0 - 0.1 * std::hypot(east, north));
}

class GroundRastersCommand : public ::testing::Test
{
protected:
    ProcessResult Run(const std::vector<std::string>& args)
    {
        return RunCaptured(QZHOST_PATH, args, m_files.Root().string());
    }
    std::string Path(const std::string& name) const { return m_files.Path(name); }

    // A project of a path through points at latitude, longitude (degrees) and height (metres).
    std::string PathProject(const std::vector<std::array<double, 3>>& places)
    {
        std::ostringstream text;
        text << std::setprecision(17);
        for (const auto& place : places) {
            const Vec3d p = SphereAt(place[0], place[1], place[2]);
            text << p.x << " " << p.y << " " << p.z << "\n";
        }
        m_files.Write("points.txt", text.str());
        const ProcessResult made =
            Run({"new", "--points", Path("points.txt"), "-o", Path("path.qzp")});
        EXPECT_EQ(made.status, 0) << made.err;
        return Path("path.qzp");
    }

    std::vector<Vec3d> PointsOf(const std::string& project)
    {
        const ProcessResult info = Run({"info", project, "--json"});
        EXPECT_EQ(info.status, 0) << info.err;
        std::vector<Vec3d> points;
        const nlohmann::json document = nlohmann::json::parse(info.out);
        for (const auto& p : document["objects"][0]["points"])
            points.emplace_back(p[0].get<double>(), p[1].get<double>(), p[2].get<double>());
        return points;
    }

    TestFolder m_files;
};
} // namespace

TEST_F(GroundRastersCommand, DropPutsEverySelectedPointAtTheRasterHeightPlusTheOffset)
{
    // Two tiles that meet at 7.5 east: the drop reads across the seam as from one raster.
    const double cell = 0.01;
    WriteFormula(Path("west.tif"), GeographicRaster(7.0, 47.0, 50, 100, cell), Plane);
    WriteFormula(Path("east.tif"), GeographicRaster(7.5, 47.0, 50, 100, cell), Plane);
    const std::string project = PathProject({{46.2, 7.1, 5000.0},
                                             {46.4, 7.3, 5000.0},
                                             {46.5, 7.497, 5000.0},
                                             {46.6, 7.503, 5000.0},
                                             {46.7, 7.7, 5000.0},
                                             {46.8, 7.9, 5000.0}});
    const ProcessResult dropped =
        Run({"edit", project, "--select", "1:4", "--offset", "250", "--drop", "--terrain",
             Path("west.tif"), Path("east.tif"), "-o", Path("dropped.qzp")});
    ASSERT_EQ(dropped.status, 0) << dropped.err;

    const std::vector<Vec3d> points = PointsOf(Path("dropped.qzp"));
    ASSERT_EQ(points.size(), 6u);
    const double tolerance = 1e-6 * cell * kMetresPerDegree;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3d& p = points[i];
        const double latitude = std::atan2(p.z, std::hypot(p.x, p.y)) * 180.0 / kPi;
        const double longitude = std::atan2(p.y, p.x) * 180.0 / kPi;
        const double height = p.Length() - kRadius;
        const bool selected = i >= 1 && i <= 4;
        EXPECT_NEAR(height, selected ? Plane(longitude, latitude) + 250.0 : 5000.0, tolerance)
            << "point " << i;
    }
}

TEST_F(GroundRastersCommand, RenderShowsTheConeWhereTheCameraPutsIt)
{
    const RasterLayout layout = GeographicRaster(6.8, 47.0, 280, 200, 0.005);
    WriteFormula(Path("cone.tif"), layout, Cone);
    const std::string project = PathProject(
        {{46.0, 6.9, 100.0}, {46.1, 6.95, 100.0}, {46.2, 7.0, 100.0}, {46.3, 7.05, 100.0}});
    // Straight down onto the apex from 50 km above the sphere, north up, 60 degrees of view.
    const Vec3d eye = SphereAt(kConeLatitude, kConeLongitude, 50000.0);
    const Vec3d target = SphereAt(kConeLatitude, kConeLongitude, 0.0);
    std::ostringstream camera;
    camera << std::setprecision(17) << eye.x << "," << eye.y << "," << eye.z << ":" << target.x
           << "," << target.y << "," << target.z << ":60";
    const int size = 400;
    const ProcessResult rendered =
        Run({"render", project, "--view", "textured", "--size", "400x400", "--camera", camera.str(),
             "--terrain", Path("cone.tif"), "-o", Path("cone.png")});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const Image image = ReadPng(Path("cone.png"));
    ASSERT_EQ(image.width, size);

    // Along the middle row the ground turns from rock (blue about as strong as red) to earth
    // (blue weaker) where the cone is 1,900 m high, 11 km from its axis: at the depth of that
    // ring, 48.1 km below the eye, it lies 11,000 / 48,100 / tan 30 degrees of half the view
    // from the centre.
    const auto rocky = [&](int x) {
        const unsigned char* p = image.At(x, size / 2);
        return p[2] > 0.8 * p[0];
    };
    const double ringMetres = (3000.0 - 1900.0) / 0.1;
    const double expected =
        ringMetres / (50000.0 - 1900.0) / std::tan(30.0 * kPi / 180.0) * (size / 2.0);
    for (const int side : {-1, 1}) {
        int edge = 0;
        while (edge < size / 2 - 1 && rocky(size / 2 + side * edge))
            ++edge;
        EXPECT_NEAR(edge, expected, 4.0) << "side " << side;
    }
}

TEST_F(GroundRastersCommand, RefusesRastersThatCannotBeGroundAndWritesNothing)
{
    const std::string project = PathProject(
        {{46.0, 6.9, 100.0}, {46.1, 6.95, 100.0}, {46.2, 7.0, 100.0}, {46.3, 7.05, 100.0}});
    m_files.Write("notes.tif", "not a raster\n");
    RasterLayout unplaced = GeographicRaster(7.0, 47.0, 4, 4, 0.1);
    unplaced.placed = false;
    WriteRaster(Path("unplaced.tif"), unplaced, [](int, int) { return 1.0; });
    for (const std::string name : {"notes.tif", "unplaced.tif", "missing.tif"}) {
        const ProcessResult result = Run({"edit", project, "--select", "0:3", "--drop", "--terrain",
                                          Path(name), "-o", Path("out.qzp")});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.err.rfind("qzhost: " + Path(name) + ": ", 0), 0u) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        EXPECT_FALSE(std::ifstream(Path("out.qzp")).good()) << name;
    }
    // Without a drop the ground has nothing to do in an edit.
    const ProcessResult noDrop =
        Run({"edit", project, "--flip", "--terrain", Path("unplaced.tif"), "-o", Path("out.qzp")});
    EXPECT_EQ(noDrop.status, 2) << noDrop.err;
}
