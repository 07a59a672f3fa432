#include "RasterTerrain.h"
#include "TestFolder.h"
#include "TestRasters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include <sys/stat.h>

namespace {
constexpr double kPi = 3.14159265358979323846;

// A tilted plane in degrees: bilinear interpolation reproduces it exactly.
double Plane(double longitude, double latitude)
{
    return 100.0 + 50.0 * longitude - 30.0 * latitude;
}

RasterLayout GeographicSquare(double west, double north, int cells, double cellDegrees)
{
    return GeographicRaster(west, north, cells, cells, cellDegrees);
}

RasterTerrain Opened(const std::vector<std::string>& paths)
{
    RasterTerrain terrain;
    for (const std::string& path : paths) {
        std::string error;
        EXPECT_TRUE(terrain.Add(path, error)) << error;
    }
    return terrain;
}
} // namespace

TEST(RasterTerrain, PlaneIsExactBetweenCellCentresAndTheSphereOutside)
{
    TestFolder folder;
    const RasterLayout layout = GeographicSquare(0.0, 10.0, 10, 0.1);
    WriteFormula(folder.Path("plane.tif"), layout, Plane);
    RasterTerrain terrain;
    std::string error;
    ASSERT_TRUE(terrain.Add(folder.Path("plane.tif"), error)) << error;

    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> longitude(0.05, 0.95);
    std::uniform_real_distribution<double> latitude(9.05, 9.95);
    for (int i = 0; i < 500; ++i) {
        const double lon = longitude(random);
        const double lat = latitude(random);
        EXPECT_NEAR(terrain.HeightAt(lat, lon), Plane(lon, lat), 1e-9) << lon << " " << lat;
        // A longitude a turn away is the same place.
        EXPECT_NEAR(terrain.HeightAt(lat, lon + 360.0), Plane(lon, lat), 1e-9);
    }
    for (const auto& [lat, lon] :
         {std::pair{9.5, -0.01}, {10.01, 0.5}, {8.99, 0.5}, {9.5, 1.01}, {-9.5, 0.5}, {9.5, 180.5}})
        EXPECT_EQ(terrain.HeightAt(lat, lon), 0.0) << lat << " " << lon;
    // Between the edge and the first cell centres the edge cells hold: no run-out to 0.
    EXPECT_NEAR(terrain.HeightAt(9.5, 0.01), Plane(0.05, 9.5), 1e-9);
    EXPECT_NEAR(terrain.HeightAt(9.5, 0.99), Plane(0.95, 9.5), 1e-9);
    EXPECT_NEAR(terrain.HeightAt(9.99, 0.5), Plane(0.5, 9.95), 1e-9);
    EXPECT_TRUE(terrain.ReadFault().empty()) << terrain.ReadFault();
}

TEST(RasterTerrain, ReadsHgtTilesAndAsciiGridsAsTheirFormatsLayThemOut)
{
    TestFolder folder;
    // A 3-arc-second tile of 1201 x 1201 samples, its edges on whole degrees: the samples sit
    // on the grid lines, so the cells' corners lie half a sample outside.
    const double step = 1.0 / 1200.0;
    RasterLayout tile;
    tile.width = 1201;
    tile.height = 1201;
    tile.geoTransform = {7.0 - step / 2, step, 0.0, 47.0 + step / 2, 0.0, -step};
    const auto plane = [](double lon, double lat) {
        return 1000.0 + 700.0 * (lon - 7.0) + 300.0 * (lat - 46.0);
    };
    WriteFormula(folder.Path("N46E007.hgt"), tile, plane, "SRTMHGT");
    WriteFormula(folder.Path("grid.asc"), GeographicSquare(7.0, 47.0, 50, 0.02), plane, "AAIGrid");
    // Whole metres in the tile: its heights are 16-bit integers.
    for (const auto& [name, tolerance] :
         {std::pair{std::string("N46E007.hgt"), 0.5}, {std::string("grid.asc"), 1e-6}}) {
        RasterTerrain terrain = Opened({folder.Path(name)});
        for (const auto& [lat, lon] : {std::pair{46.5, 7.5}, {46.01, 7.99}, {46.93, 7.12}})
            EXPECT_NEAR(terrain.HeightAt(lat, lon), plane(lon, lat), tolerance)
                << name << " " << lat << " " << lon;
    }
}

TEST(RasterTerrain, ConeFollowsItsFormulaWithinOneCellOfSlope)
{
    TestFolder folder;
    const RasterLayout layout = GeographicSquare(7.0, 47.0, 40, 0.025);
    const auto cone = [](double lon, double lat) {
        const double distance = std::hypot(lon - 7.5, lat - 46.5); // degrees
        return std::max(0.0, 3000.0 - 6000.0 * distance);          // 6000 m a degree
    };
    WriteFormula(folder.Path("cone.tif"), layout, cone);
    RasterTerrain terrain = Opened({folder.Path("cone.tif")});
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> offset(-0.45, 0.45);
    for (int i = 0; i < 500; ++i) {
        const double lon = 7.5 + offset(random);
        const double lat = 46.5 + offset(random);
        EXPECT_NEAR(terrain.HeightAt(lat, lon), cone(lon, lat), 6000.0 * 0.025)
            << lon << " " << lat;
    }
}

// Holes marked without a declared no-data value, as the largest float either way: no ground
// has such heights, so they read as the sphere too.
TEST(RasterTerrain, UndeclaredHoleMarksAreTheSphere)
{
    TestFolder folder;
    RasterLayout layout = GeographicSquare(0.0, 10.0, 10, 0.1);
    layout.float32 = true;
    const double largest = 3.4028234663852886e38;
    WriteRaster(folder.Path("marked.tif"), layout, [&](int c, int r) {
        return c == 4 && r == 4 ? largest : c == 6 && r == 6 ? -largest : 500.0;
    });
    RasterTerrain terrain = Opened({folder.Path("marked.tif")});
    EXPECT_NEAR(terrain.HeightAt(9.55, 0.45), 0.0, 1e-9);   // cell (4, 4)
    EXPECT_NEAR(terrain.HeightAt(9.35, 0.65), 0.0, 1e-9);   // cell (6, 6)
    EXPECT_NEAR(terrain.HeightAt(9.85, 0.15), 500.0, 1e-9); // cell (1, 1)
}

TEST(RasterTerrain, NoDataCellsAreTheSphere)
{
    TestFolder folder;
    RasterLayout layout = GeographicSquare(0.0, 10.0, 10, 0.1);
    layout.noData = -32768.0;
    WriteRaster(folder.Path("holes.tif"), layout,
                [](int c, int r) { return c == 4 && r == 4 ? -32768.0 : 500.0; });
    RasterTerrain terrain = Opened({folder.Path("holes.tif")});
    EXPECT_NEAR(terrain.HeightAt(9.55, 0.45), 0.0, 1e-9);   // the centre of cell (4, 4)
    EXPECT_NEAR(terrain.HeightAt(9.85, 0.15), 500.0, 1e-9); // the centre of cell (1, 1)
    EXPECT_NEAR(terrain.HeightAt(9.55, 0.40), 250.0, 1e-9); // halfway to cell (3, 4)
}

TEST(RasterTerrain, TilesWithSamplesOnTheAntimeridianAndThePoleOverhangThem)
{
    TestFolder folder;
    // Samples on whole degrees, as in .hgt tiles: the tiles east of 179 E and west of 180 W, and
    // a cap whose first row lies on the pole, all reach half a cell past +-180 or 90.
    const double cell = 0.05;
    const auto eastward = [](double lon, double lat) {
        const double east = lon < 0.0 ? lon + 360.0 : lon; // degrees east, on across the line
        return 1000.0 + 4.0 * (east - 179.0) + 20.0 * (lat - 59.0); // within any ground's heights
    };
    WriteFormula(folder.Path("east.tif"),
                 GeographicRaster(179.0 - cell / 2, 60.0 + cell / 2, 21, 21, cell), eastward);
    WriteFormula(folder.Path("west.tif"),
                 GeographicRaster(-180.0 - cell / 2, 60.0 + cell / 2, 21, 21, cell), eastward);
    WriteFormula(folder.Path("cap.tif"), GeographicRaster(9.0, 90.0 + cell / 2, 20, 21, cell),
                 eastward);

    // Alone, each tile's last samples hold out to its edge beyond the line.
    for (const auto& [name, lon] : {std::pair{std::string("east.tif"), 180.0},
                                    {std::string("east.tif"), -180.0},
                                    {std::string("east.tif"), -179.99},
                                    {std::string("west.tif"), 179.99},
                                    {std::string("west.tif"), -180.0}})
        EXPECT_NEAR(Opened({folder.Path(name)}).HeightAt(59.5, lon), eastward(180.0, 59.5), 1e-9)
            << name << " " << lon;
    RasterTerrain both = Opened({folder.Path("east.tif"), folder.Path("west.tif")});
    for (double lon : {179.97, 179.999, 180.0, -179.999, -179.98})
        EXPECT_NEAR(both.HeightAt(59.52, lon), eastward(lon, 59.52), 1e-9) << lon;
    RasterTerrain cap = Opened({folder.Path("cap.tif")});
    EXPECT_NEAR(cap.HeightAt(90.0, 9.5), eastward(9.5, 90.0), 1e-9);
    EXPECT_EQ(cap.RasterBounds()[0].north, 90.0); // its area ends at the pole
}

TEST(RasterTerrain, ScaledCellsAreReadInMetres)
{
    TestFolder folder;
    // Heights stored as decimetres above 1000 m, as compact DEMs store them.
    RasterLayout layout = GeographicSquare(0.0, 10.0, 10, 0.1);
    layout.scale = 0.1;
    layout.offset = 1000.0;
    layout.noData = -32768.0;
    WriteRaster(folder.Path("scaled.tif"), layout,
                [](int c, int r) { return c == 4 && r == 4 ? -32768.0 : 10.0 * c; });
    RasterTerrain terrain = Opened({folder.Path("scaled.tif")});
    EXPECT_NEAR(terrain.HeightAt(9.85, 0.15), 1001.0, 1e-9); // the centre of cell (1, 1)
    EXPECT_NEAR(terrain.HeightAt(9.85, 0.80), 1007.5, 1e-9); // between cells (7, 1) and (8, 1)
    // No-data is a stored value: compared before the scale, and still the sphere.
    EXPECT_NEAR(terrain.HeightAt(9.55, 0.45), 0.0, 1e-9);

    // A scale or offset that is no number is no scale: the cells read as stored.
    layout.scale = std::nan("");
    layout.offset = std::nan("");
    WriteRaster(folder.Path("broken.tif"), layout, [](int c, int) { return 10.0 * c; });
    EXPECT_NEAR(Opened({folder.Path("broken.tif")}).HeightAt(9.85, 0.15), 10.0, 1e-9);
}

TEST(RasterTerrain, EveryCellCentreReadsItsCellInRotatedAndPolarRasters)
{
    TestFolder folder;
    // Each cell holds its own number, so a centre read from a wrong cell, or not found, shows.
    const auto cellValue = [](int c, int r) { return 1000.0 + 7.0 * c + 1.0 / 64.0 * r; };
    RasterLayout rotated = GeographicSquare(10.0, 20.0, 30, 0.01);
    rotated.geoTransform = {10.0, 0.008, 0.006, 20.0, 0.006, -0.008}; // turned by about 37 deg
    // North polar stereographic: 300 km about the pole each way, the pole inside; and a strip
    // 100 to 600 km from it, whose edge nearest the pole reaches 4 degrees further north than
    // its corners.
    RasterLayout pole;
    pole.srs = "EPSG:3995";
    pole.width = 120;
    pole.height = 120;
    pole.geoTransform = {-300000.0, 5000.0, 0.0, 300000.0, 0.0, -5000.0};
    RasterLayout strip = pole;
    strip.width = 100;
    strip.height = 50;
    strip.geoTransform = {-500000.0, 10000.0, 0.0, 600000.0, 0.0, -10000.0};
    // UTM zone 60 north, 200 km across the antimeridian at 60 degrees north.
    RasterLayout across;
    across.srs = "EPSG:32660";
    across.width = 40;
    across.height = 40;
    across.geoTransform = {550000.0, 5000.0, 0.0, 6800000.0, 0.0, -5000.0};
    // UTM zone 31 north, across the prime meridian at 45 degrees north.
    RasterLayout prime = across;
    prime.srs = "EPSG:32631";
    prime.width = 28;
    prime.geoTransform = {200000.0, 5000.0, 0.0, 5100000.0, 0.0, -5000.0};
    const struct
    {
        std::string name;
        RasterLayout layout;
    } cases[] = {{"rotated.tif", rotated},
                 {"pole.tif", pole},
                 {"strip.tif", strip},
                 {"across.tif", across},
                 {"prime.tif", prime}};
    for (const auto& c : cases) {
        WriteRaster(folder.Path(c.name), c.layout, cellValue);
        RasterTerrain terrain = Opened({folder.Path(c.name)});
        for (int row = 0; row < c.layout.height; row += 7) {
            for (int column = 0; column < c.layout.width; column += 3) {
                double longitude = 0.0;
                double latitude = 0.0;
                CellCentre(c.layout, column, row, longitude, latitude);
                ASSERT_NEAR(terrain.HeightAt(latitude, longitude), cellValue(column, row), 1e-6)
                    << c.name << " cell " << column << ", " << row;
            }
        }
    }
    // The pole itself lies between the middle four cells, from every longitude; the polar
    // raster's area is the cap about the pole, the strip's stays below it.
    RasterTerrain terrain = Opened({folder.Path("pole.tif"), folder.Path("strip.tif"),
                                    folder.Path("across.tif"), folder.Path("prime.tif")});
    const std::vector<RasterTerrain::Bounds> bounds = terrain.RasterBounds();
    EXPECT_EQ(bounds[0].north, 90.0);
    EXPECT_EQ(bounds[0].west, -180.0);
    EXPECT_EQ(bounds[0].east, 180.0);
    EXPECT_LT(bounds[1].north, 89.5);
    EXPECT_GT(bounds[1].north, 88.5); // the edge 100 km from the pole, not the corners
    // The short way across the line (about 177.9 E to 181.6 E), not the long way round.
    EXPECT_GT(bounds[2].west, 177.0);
    EXPECT_LT(bounds[2].east, 183.0);
    EXPECT_LT(bounds[3].west, 0.0); // and straight across the prime meridian
    EXPECT_GT(bounds[3].east, 0.0);
    EXPECT_LT(bounds[3].east - bounds[3].west, 3.0);
    const double middle =
        0.25 * (cellValue(59, 59) + cellValue(60, 59) + cellValue(59, 60) + cellValue(60, 60));
    for (double longitude : {-180.0, -45.0, 0.0, 120.0})
        EXPECT_NEAR(terrain.HeightAt(90.0, longitude), middle, 1e-6) << longitude;
}

TEST(RasterTerrain, AdjacentTilesMeetWithoutAStep)
{
    TestFolder folder;
    WriteFormula(folder.Path("west.tif"), GeographicSquare(0.0, 10.0, 10, 0.1), Plane);
    WriteFormula(folder.Path("east.tif"), GeographicSquare(1.0, 10.0, 10, 0.1), Plane);
    WriteFormula(folder.Path("north.tif"), GeographicSquare(0.0, 11.0, 10, 0.1), Plane);
    for (const auto& order : {std::vector<std::string>{"west.tif", "east.tif", "north.tif"},
                              {"north.tif", "east.tif", "west.tif"}}) {
        std::vector<std::string> paths;
        for (const std::string& name : order)
            paths.push_back(folder.Path(name));
        RasterTerrain terrain = Opened(paths);
        // Across the west-east seam at longitude 1 and the west-north seam at latitude 10, the
        // plane runs on exactly: the cells beyond an edge come from the neighbour.
        for (double lon = 0.8; lon <= 1.2; lon += 0.001)
            EXPECT_NEAR(terrain.HeightAt(9.5, lon), Plane(lon, 9.5), 1e-9) << lon;
        for (double lat = 9.8; lat <= 10.2; lat += 0.001)
            EXPECT_NEAR(terrain.HeightAt(lat, 0.5), Plane(0.5, lat), 1e-9) << lat;
    }
}

TEST(RasterTerrain, ProjectedRasterGivesTheGeographicHeights)
{
    TestFolder folder;
    // Rolling ground over the Alps, 2 km high, of about 30 km wavelength.
    const auto hills = [](double lon, double lat) {
        return 1500.0 + 1000.0 * std::sin(lon * 2.0 * kPi / 0.4) * std::cos(lat * 2.0 * kPi / 0.3);
    };
    RasterLayout utm;
    utm.srs = "EPSG:32632"; // UTM zone 32 north
    utm.width = 200;
    utm.height = 200;
    utm.geoTransform = {500000.0, 100.0, 0.0, 5110000.0, 0.0, -100.0}; // 100 m cells
    WriteFormula(folder.Path("utm.tif"), utm, hills);
    const RasterLayout geographic = GeographicSquare(8.9, 46.2, 300, 0.001);
    WriteFormula(folder.Path("geographic.tif"), geographic, hills);
    RasterTerrain projected = Opened({folder.Path("utm.tif")});
    RasterTerrain plain = Opened({folder.Path("geographic.tif")});

    // Inside both: 9.05 to 9.15 east, 46.0 to 46.1 north. Interpolation over 100 m cells of
    // ground that bends by at most 1000 (2 pi / 30 km)^2 per metre squared errs by about
    // 1000 * (2 pi 100 / 30000)^2 / 8 = 0.055 m; the 0.001-degree grid by less.
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> lon(9.05, 9.15);
    std::uniform_real_distribution<double> lat(46.0, 46.1);
    for (int i = 0; i < 300; ++i) {
        const double x = lon(random);
        const double y = lat(random);
        EXPECT_NEAR(projected.HeightAt(y, x), hills(x, y), 0.2) << x << " " << y;
        EXPECT_NEAR(projected.HeightAt(y, x), plain.HeightAt(y, x), 0.2) << x << " " << y;
    }
}

TEST(RasterTerrain, RefusesWhatCannotBeGroundWithTheFileAndTheReason)
{
    TestFolder folder;
    std::ofstream(folder.Path("notes.tif")) << "not a raster\n";
    RasterLayout unplaced = GeographicSquare(0.0, 10.0, 4, 0.1);
    unplaced.placed = false;
    WriteRaster(folder.Path("unplaced.tif"), unplaced, [](int, int) { return 1.0; });
    RasterLayout noSystem = GeographicSquare(0.0, 10.0, 4, 0.1);
    noSystem.srs.clear();
    WriteRaster(folder.Path("nosystem.tif"), noSystem, [](int, int) { return 1.0; });
    WriteRaster(folder.Path("beyond.tif"), GeographicSquare(179.0, 10.0, 20, 0.1),
                [](int, int) { return 1.0; });
    RasterLayout oneBlock = GeographicSquare(0.0, 10.0, 2100, 0.0001);
    oneBlock.float32 = true;
    oneBlock.creationOptions = {"BLOCKYSIZE=2100", "COMPRESS=DEFLATE"};
    WriteRaster(folder.Path("oneblock.tif"), oneBlock, [](int, int) { return 0.0; });
    // GDAL seeks in what it reads: a FIFO with no writer would block it for ever.
    ASSERT_EQ(mkfifo(folder.Path("fifo.tif").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.Path("folder.tif"));

    const struct
    {
        std::string name;
        std::string reason;
    } cases[] = {
        {"missing.tif", "No such file"},         {"notes.tif", "not recognized"},
        {"unplaced.tif", "no georeference"},     {"nosystem.tif", "no coordinate system"},
        {"beyond.tif", "beyond +-90 and +-180"}, {"oneblock.tif", "too large to read in pieces"},
        {"fifo.tif", "not a regular file"},      {"folder.tif", "not a regular file"},
    };
    for (const auto& c : cases) {
        RasterTerrain terrain;
        std::string error;
        EXPECT_FALSE(terrain.Add(folder.Path(c.name), error)) << c.name;
        EXPECT_EQ(error.rfind(folder.Path(c.name) + ": ", 0), 0u) << error;
        EXPECT_EQ(error.find(folder.Path(c.name), 1), std::string::npos) << error; // named once
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(terrain.RasterCount(), 0u);
    }
}

TEST(RasterTerrain, LargeRasterIsReadByBlocksWithinTheCache)
{
    TestFolder folder;
    // 40,000 x 40,000 cells (6.4 GB as doubles), written sparse: the file stays small.
    RasterLayout large = GeographicSquare(0.0, 40.0, 40000, 0.001);
    large.float32 = true;
    large.creationOptions = {"TILED=YES", "SPARSE_OK=TRUE", "BIGTIFF=YES"};
    large.noData = -32768.0;
    WriteRaster(folder.Path("large.tif"), large, nullptr);
    RasterTerrain terrain = Opened({folder.Path("large.tif")});
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> degrees(0.0, 40.0);
    for (int i = 0; i < 3000; ++i) {
        EXPECT_EQ(terrain.HeightAt(degrees(random), degrees(random)), 0.0);
        ASSERT_LE(terrain.CachedBytes(),
                  RasterTerrain::kCacheBytes + RasterTerrain::kMaxBlockBytes);
    }
    EXPECT_TRUE(terrain.ReadFault().empty()) << terrain.ReadFault();
}
