#pragma once

#include "VexaTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Ground from elevation rasters (GeoTIFF, SRTM .hgt tiles, ASCII grids, whatever GDAL opens), in
// geographic coordinates or any projection GDAL can transform to latitude and longitude on
// WGS 84. The planet here is a sphere, not the ellipsoid: a raster's heights are taken as metres
// above the sphere of the planet's radius, and its latitudes and longitudes as those of the
// sphere.
//
// Heights are interpolated bilinearly between cell centres. Outside every raster, and on
// no-data cells, the height is 0 (the sphere). Several rasters (adjacent tiles) are used
// together: where a point's four cells reach past the edge of its raster, the cells beyond are
// taken from the raster that holds them, so the ground runs on across a seam without a step.
//
// Rasters are read by blocks on demand, never whole; at most kCacheBytes of blocks are kept.
class RasterTerrain
{
public:
    // The most bytes of raster blocks kept in memory at once, and the largest single block a
    // raster may have (a raster stored as one huge block cannot be read in pieces).
    static constexpr std::size_t kCacheBytes = 64u * 1024 * 1024;
    static constexpr std::size_t kMaxBlockBytes = 16u * 1024 * 1024;

    RasterTerrain();
    ~RasterTerrain();
    RasterTerrain(const RasterTerrain&) = delete;
    RasterTerrain& operator=(const RasterTerrain&) = delete;
    RasterTerrain(RasterTerrain&&) noexcept;
    RasterTerrain& operator=(RasterTerrain&&) noexcept;

    // Opens the raster at path and adds it. False, and nothing added, when GDAL cannot open it,
    // it has no georeference or no transformation to latitude and longitude, a corner lies
    // beyond +-90 degrees of latitude or +-180 of longitude, or its blocks are too large to read;
    // error then reads "<path>: <reason>" with GDAL's own words where GDAL gave them.
    bool Add(const std::string& path, std::string& error);

    std::size_t RasterCount() const { return m_rasters.size(); }

    // Metres above the sphere at latitude and longitude (degrees; longitude taken modulo 360).
    double HeightAt(double latitude, double longitude) const;
    // The same over a world position: the latitude and longitude of its direction from the
    // planet centre (the world origin). What the core's terrain function answers.
    double HeightOver(const Vec3d& world) const;

    // Where the rasters lie: each one's bounds in degrees and its cell size in degrees of
    // latitude (the finest detail worth drawing).
    struct Bounds
    {
        double south = 0.0;
        double north = 0.0;
        double west = 0.0;
        double east = 0.0;
        double cellDegrees = 0.0;
    };
    std::vector<Bounds> RasterBounds() const;

    // Bytes of raster blocks held now (at most kCacheBytes plus one block).
    std::size_t CachedBytes() const;
    // The first failure to read a block ("<path>: <reason>"), empty while there was none. Such a
    // block reads as the sphere; a command checks this before it writes anything.
    const std::string& ReadFault() const { return m_readFault; }

private:
    struct Raster;
    // The height of cell (column, row) of raster index, taken from another raster that holds
    // that place when the cell lies beyond raster index's edge; the nearest edge cell when none.
    double CellHeight(std::size_t index, long column, long row) const;
    // The bilinear height in raster index at raster pixel coordinates, or false when the point
    // lies outside it.
    bool Interpolate(std::size_t index, double longitude, double latitude, double& height) const;

    // Drops the block used longest ago; false when none is held.
    bool EvictOldest() const;

    std::vector<std::unique_ptr<Raster>> m_rasters;
    mutable std::string m_readFault;
    mutable std::size_t m_cachedBytes = 0;
    mutable std::uint64_t m_clock = 0; // ages the cached blocks
};
