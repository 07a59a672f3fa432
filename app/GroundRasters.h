#pragma once

#include <memory>
#include <string>
#include <vector>

// The elevation rasters a user gives with --terrain, installed as the core's terrain function
// while alive: the object's drop ("Ground Reference" evaluates the core's terrain), the flights'
// clearance and the views' ground all see them through the core only. Heights are metres above
// the sphere of the planet's radius (our planet is a sphere, not the ellipsoid).
//
// Builds without GDAL (the Windows build) have no rasters: any path is refused.
class GroundRasters
{
public:
    // Opens every raster; throws a CommandError (exit 1) naming the file and GDAL's reason when
    // one cannot be used. With no paths nothing is installed and the core's terrain stays as it
    // was.
    explicit GroundRasters(const std::vector<std::string>& paths);
    ~GroundRasters(); // removes the terrain it installed
    GroundRasters(const GroundRasters&) = delete;
    GroundRasters& operator=(const GroundRasters&) = delete;

    // Throws a CommandError naming the raster when a block could not be read while the work ran
    // (such a block read as the sphere): called before a command writes its outputs.
    void RequireReadable() const;
    // The first such failure ("<file>: <reason>"), empty while there was none.
    std::string ReadFault() const;

    // The rasters installed now, or null.
    static const GroundRasters* Installed();

    // Where the rasters lie, in degrees, with the cell size in degrees of latitude.
    struct Area
    {
        double south = 0.0;
        double north = 0.0;
        double west = 0.0;
        double east = 0.0;
        double cellDegrees = 0.0;
    };
    std::vector<Area> Areas() const;
    // Metres above the sphere at latitude, longitude (degrees); 0 outside the rasters.
    double HeightAt(double latitude, double longitude) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
