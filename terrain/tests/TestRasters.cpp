#include "TestRasters.h"

#include <cpl_string.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <stdexcept>

namespace {
OGRSpatialReferenceH NewSrs(const std::string& text)
{
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    if (OSRSetFromUserInput(srs, text.c_str()) != OGRERR_NONE)
        throw std::runtime_error("unknown coordinate system " + text);
    OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}
} // namespace

void WriteRaster(const std::string& path, const RasterLayout& layout,
                 const std::function<double(int, int)>& value)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    char** options = nullptr;
    for (const std::string& option : layout.creationOptions)
        options = CSLAddString(options, option.c_str());
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), layout.width, layout.height, 1,
                                      layout.float32 ? GDT_Float32 : GDT_Float64, options);
    CSLDestroy(options);
    if (dataset == nullptr)
        throw std::runtime_error("cannot create " + path);
    if (layout.placed) {
        std::vector<double> transform = layout.geoTransform;
        GDALSetGeoTransform(dataset, transform.data());
    }
    if (!layout.srs.empty()) {
        OGRSpatialReferenceH srs = NewSrs(layout.srs);
        GDALSetSpatialRef(dataset, srs);
        OSRDestroySpatialReference(srs);
    }
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    if (layout.noData)
        GDALSetRasterNoDataValue(band, *layout.noData);
    if (layout.scale)
        GDALSetRasterScale(band, *layout.scale);
    if (layout.offset)
        GDALSetRasterOffset(band, *layout.offset);
    if (!value) {
        GDALClose(dataset);
        return;
    }
    std::vector<double> row(static_cast<std::size_t>(layout.width));
    for (int r = 0; r < layout.height; ++r) {
        for (int c = 0; c < layout.width; ++c)
            row[static_cast<std::size_t>(c)] = value(c, r);
        if (GDALRasterIO(band, GF_Write, 0, r, layout.width, 1, row.data(), layout.width, 1,
                         GDT_Float64, 0, 0) != CE_None)
            throw std::runtime_error("cannot write " + path);
    }
    GDALClose(dataset);
}

void WriteRasterAs(const std::string& driver, const std::string& path, const RasterLayout& layout,
                   const std::function<double(int, int)>& value)
{
    const std::string staged = path + ".staged.tif";
    WriteRaster(staged, layout, value);
    GDALDatasetH source = GDALOpen(staged.c_str(), GA_ReadOnly);
    GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName(driver.c_str()), path.c_str(), source,
                                       FALSE, nullptr, nullptr, nullptr);
    GDALClose(source);
    GDALDeleteDataset(GDALGetDriverByName("GTiff"), staged.c_str());
    if (copy == nullptr)
        throw std::runtime_error("cannot write " + path + " as " + driver);
    GDALClose(copy);
}

void CellCentre(const RasterLayout& layout, int column, int row, double& longitude,
                double& latitude)
{
    const std::vector<double>& g = layout.geoTransform;
    const double c = column + 0.5;
    const double r = row + 0.5;
    double x = g[0] + c * g[1] + r * g[2];
    double y = g[3] + c * g[4] + r * g[5];
    if (layout.srs == "EPSG:4326") { // already longitude and latitude
        longitude = x;
        latitude = y;
        return;
    }
    OGRSpatialReferenceH from = NewSrs(layout.srs);
    OGRSpatialReferenceH to = NewSrs("EPSG:4326");
    OGRCoordinateTransformationH transform = OCTNewCoordinateTransformation(from, to);
    OCTTransform(transform, 1, &x, &y, nullptr);
    OCTDestroyCoordinateTransformation(transform);
    OSRDestroySpatialReference(from);
    OSRDestroySpatialReference(to);
    longitude = x;
    latitude = y;
}

RasterLayout GeographicRaster(double west, double north, int columns, int rows, double cell)
{
    RasterLayout layout;
    layout.width = columns;
    layout.height = rows;
    layout.geoTransform = {west, cell, 0.0, north, 0.0, -cell};
    return layout;
}

void WriteFormula(const std::string& path, const RasterLayout& layout,
                  const std::function<double(double, double)>& formula, const std::string& driver)
{
    const auto atCentre = [&](int c, int r) {
        double longitude = 0.0;
        double latitude = 0.0;
        CellCentre(layout, c, r, longitude, latitude);
        return formula(longitude, latitude);
    };
    if (driver == "GTiff")
        WriteRaster(path, layout, atCentre);
    else
        WriteRasterAs(driver, path, layout, atCentre);
}
