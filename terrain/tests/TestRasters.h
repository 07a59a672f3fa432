#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Elevation rasters made by the tests themselves with GDAL, from a formula, so that what the
// terrain reads can be checked against the formula that made it.

struct RasterLayout
{
    int width = 10;  // cells
    int height = 10; // cells
    // Cell (column, row) to the raster's coordinates, as GDAL's geotransform: x = g0 + c g1 +
    // r g2, y = g3 + c g4 + r g5 at the cell's upper-left corner. Default: one degree of
    // longitude and latitude from (0, 10) south-east in tenths.
    std::vector<double> geoTransform{0.0, 0.1, 0.0, 10.0, 0.0, -0.1};
    std::string srs = "EPSG:4326"; // empty: none
    bool placed = true;            // false: no geotransform
    std::optional<double> noData;
    std::vector<std::string> creationOptions; // GeoTIFF creation options, "NAME=VALUE"
    bool float32 = false;                     // Float32 cells; Float64 otherwise
    // The band's scale and offset: a cell stores (metres - offset) / scale.
    std::optional<double> scale;
    std::optional<double> offset;
};

// Writes a GeoTIFF at path whose cell (column, row) holds value(column, row); with no value, no
// cell is written (a sparse file reads as its no-data value).
void WriteRaster(const std::string& path, const RasterLayout& layout,
                 const std::function<double(int, int)>& value);

// The raster of layout written in another of GDAL's formats ("SRTMHGT" for a .hgt tile,
// "AAIGrid" for an ASCII grid with its .prj), as that format's own writer lays it out.
void WriteRasterAs(const std::string& driver, const std::string& path, const RasterLayout& layout,
                   const std::function<double(int, int)>& value);

// A raster in latitude and longitude: columns x rows cells of cell degrees, its north-west corner
// at north, west.
RasterLayout GeographicRaster(double west, double north, int columns, int rows, double cell);

// WriteRaster (or WriteRasterAs with a driver) of formula(longitude, latitude) at every cell's
// centre.
void WriteFormula(const std::string& path, const RasterLayout& layout,
                  const std::function<double(double, double)>& formula,
                  const std::string& driver = "GTiff");

// The longitude and latitude (degrees, WGS 84) of the centre of cell (column, row).
void CellCentre(const RasterLayout& layout, int column, int row, double& longitude,
                double& latitude);
