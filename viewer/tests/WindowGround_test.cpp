// The window over elevation rasters given with --terrain, as a user gives them.

#include "TestRasters.h"
#include "WindowScript.h"

#include <cmath>
#include <filesystem>

namespace windowtest {

// A raster whose blocks cannot all be read (its file cut short) reads as the sphere there; the
// window says so once, naming the file, instead of letting a drop land there unannounced.
TEST_F(WindowScript, UnreadableRasterBlocksAreReportedOnce)
{
    constexpr double kDegrees = 180.0 / 3.14159265358979323846;
    const Vec3d p = m_before.paths.at(0).front();
    const double latitude = std::atan2(p.z, std::hypot(p.x, p.y)) * kDegrees;
    const double longitude = std::atan2(p.y, p.x) * kDegrees;
    RasterLayout layout;
    layout.width = 512;
    layout.height = 512;
    layout.float32 = true;
    layout.geoTransform = {longitude - 2.0, 4.0 / 512, 0.0, latitude + 2.0, 0.0, -4.0 / 512};
    const std::string raster = m_folder.Path("cut.tif");
    // The cloud-optimised layout keeps the raster's directory first, so the cut leaves a file
    // that opens and blocks that fail.
    WriteRasterAs("COG", raster, layout, [](int c, int r) { return 500.0 + c + r; });
    std::filesystem::resize_file(raster, std::filesystem::file_size(raster) / 2);

    const ProcessResult run = View("wait-frames 3\n", {Project(), "--terrain", raster});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string said = "the ground there reads as the sphere";
    const std::size_t at = run.err.find(said);
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(said, at + 1), std::string::npos) << "reported once: " << run.err;
    const std::size_t named = run.err.find(raster);
    ASSERT_NE(named, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(raster, named + 1), std::string::npos) << "named once: " << run.err;
}

} // namespace windowtest
