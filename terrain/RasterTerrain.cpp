#include "RasterTerrain.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = 180.0 / kPi;
// Degrees a corner may lie past +-90 or +-180 and still count as on the line (rounding of a
// transformation, a raster edge exactly at the antimeridian).
constexpr double kCornerSlack = 1e-9;
// Share of a raster's extent added around its bounds before a point is transformed into it:
// a projected raster's edges are curved in latitude and longitude, its corners' box is not
// quite its bounds.
constexpr double kBoundsMargin = 0.02;
// Metres above the sphere that ground may have: below the deepest ocean floor (about -11 km) and
// far above the highest mountain of any planet (about 22 km), the plausible range of track heights
// too. Outside it a cell holds no ground.
constexpr double kLowestGround = -12000.0;
constexpr double kHighestGround = 1000000.0;
// Points taken along each edge of a projected raster for its bounds: its edges are curves in
// latitude and longitude and may reach further than its corners (towards a pole, most).
constexpr int kEdgeSamples = 64;

void RegisterDrivers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        // GDAL's own cache of raster blocks is kept small: the terrain keeps the blocks it uses.
        GDALSetCacheMax64(8 * 1024 * 1024);
    });
}

// GDAL's message for the last failure about the file at path, or fallback when it gave none.
// GDAL names the file itself ("<path>: …", "`<path>' not recognized …", "<path>, band 1: …");
// our messages name it once, in front, so those mentions are left out.
std::string GdalReason(const std::string& path, const std::string& fallback)
{
    const char* message = CPLGetLastErrorMsg();
    if (message == nullptr || *message == '\0')
        return fallback;
    std::string reason = message;
    for (const std::string& mention : {path + ": ", "`" + path + "' ", path + ", "}) {
        const std::size_t at = reason.find(mention);
        if (at != std::string::npos)
            reason.erase(at, mention.size());
    }
    return reason;
}

// Quiet while GDAL runs: its messages come back through GdalReason, never on standard error.
class QuietGdal
{
public:
    QuietGdal()
    {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
};

// Longitude in [-180, 180).
double WrapLongitude(double longitude)
{
    double wrapped = std::fmod(longitude + 180.0, 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;
    return wrapped - 180.0;
}

OGRSpatialReferenceH NewLonLat()
{
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRSetWellKnownGeogCS(srs, "WGS84");
    OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER); // x longitude, y latitude
    return srs;
}
} // namespace

struct RasterTerrain::Raster
{
    GDALDatasetH dataset = nullptr;
    GDALRasterBandH band = nullptr;
    std::string path;
    int width = 0; // cells
    int height = 0;
    int blockWidth = 0;
    int blockHeight = 0;
    int blocksAcross = 0;
    double toPlane[6] = {}; // cell (column, row) to the raster's coordinates
    double toCell[6] = {};  // the inverse
    bool lonLat = false;    // the raster's coordinates are longitude and latitude already
    OGRCoordinateTransformationH fromLonLat = nullptr; // longitude, latitude to the raster's
    OGRCoordinateTransformationH toLonLat = nullptr;   // the raster's to longitude, latitude
    bool hasNoData = false;
    double noData = 0.0; // as stored, before the scale and offset
    double scale = 1.0;  // metres = stored * scale + offset
    double offset = 0.0;
    Bounds bounds;
    double searchWest = 0.0; // bounds widened by kBoundsMargin, in degrees
    double searchEast = 0.0;
    double searchSouth = 0.0;
    double searchNorth = 0.0;

    struct Block
    {
        std::vector<double> values; // row by row, blockWidth wide (the last blocks are cut)
        int width = 0;
        std::uint64_t lastUse = 0;
    };
    std::unordered_map<long, Block> blocks; // by row of blocks * blocksAcross + column

    ~Raster()
    {
        if (fromLonLat != nullptr)
            OCTDestroyCoordinateTransformation(fromLonLat);
        if (toLonLat != nullptr)
            OCTDestroyCoordinateTransformation(toLonLat);
        if (dataset != nullptr)
            GDALClose(dataset);
    }

    // Longitude, latitude (degrees) to the raster's cell coordinates (column, row; cell (c, r)
    // covers [c, c + 1) x [r, r + 1)); false when the transformation fails.
    bool CellOf(double longitude, double latitude, double& column, double& row) const
    {
        double x = longitude;
        double y = latitude;
        if (!lonLat && !OCTTransform(fromLonLat, 1, &x, &y, nullptr))
            return false;
        column = toCell[0] + x * toCell[1] + y * toCell[2];
        row = toCell[3] + x * toCell[4] + y * toCell[5];
        return std::isfinite(column) && std::isfinite(row);
    }

    // The longitude and latitude of a place given in cell coordinates.
    bool LonLatOf(double column, double row, double& longitude, double& latitude) const
    {
        longitude = toPlane[0] + column * toPlane[1] + row * toPlane[2];
        latitude = toPlane[3] + column * toPlane[4] + row * toPlane[5];
        if (!lonLat && !OCTTransform(toLonLat, 1, &longitude, &latitude, nullptr))
            return false;
        return std::isfinite(longitude) && std::isfinite(latitude);
    }

    bool Open(std::string& fault);
    bool ReadPlacement(std::string& fault);
    bool FindBounds(std::string& fault);
    void WidenToProjectedEdges();
    bool ReadBlockLayout(std::string& fault);

    // Whether the searched bounds hold the place; longitude (in [-180, 180)) moved by a turn
    // where the raster reaches past the antimeridian and holds it there.
    bool Holds(double& longitude, double latitude) const
    {
        if (latitude < searchSouth || latitude > searchNorth)
            return false;
        for (const double turn : {0.0, 360.0, -360.0}) {
            if (longitude + turn >= searchWest && longitude + turn <= searchEast) {
                longitude += turn;
                return true;
            }
        }
        return false;
    }
};

RasterTerrain::RasterTerrain() = default;
RasterTerrain::~RasterTerrain() = default;
RasterTerrain::RasterTerrain(RasterTerrain&&) noexcept = default;
RasterTerrain& RasterTerrain::operator=(RasterTerrain&&) noexcept = default;

// The steps of RasterTerrain::Add, each false with fault (without the path) saying why.

// The dataset and its first band, with its size in cells.
bool RasterTerrain::Raster::Open(std::string& fault)
{
    // GDAL seeks in what it reads and would wait for ever on a FIFO without a writer. A path
    // that names nothing here (GDAL's virtual paths, a missing file) is left to GDAL's reason;
    // a folder format is given by its header file (an ESRI grid by its hdr.adf).
    std::error_code statusError;
    const std::filesystem::file_status status = std::filesystem::status(path, statusError);
    if (!statusError && std::filesystem::exists(status) &&
        !std::filesystem::is_regular_file(status)) {
        fault = "not a regular file (a raster is read by seeking in it)";
        return false;
    }
    dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    if (dataset == nullptr) {
        fault = GdalReason(path, "GDAL cannot open it");
        return false;
    }
    if (GDALGetRasterCount(dataset) < 1) {
        fault = "it holds no raster band";
        return false;
    }
    band = GDALGetRasterBand(dataset, 1);
    width = GDALGetRasterXSize(dataset);
    height = GDALGetRasterYSize(dataset);
    if (width < 1 || height < 1) {
        fault = "the raster has no cells";
        return false;
    }
    int hasNoDataValue = 0;
    noData = GDALGetRasterNoDataValue(band, &hasNoDataValue);
    hasNoData = hasNoDataValue != 0;
    int hasScale = 0;
    int hasOffset = 0;
    const double bandScale = GDALGetRasterScale(band, &hasScale);
    const double bandOffset = GDALGetRasterOffset(band, &hasOffset);
    scale = hasScale != 0 && std::isfinite(bandScale) ? bandScale : 1.0;
    offset = hasOffset != 0 && std::isfinite(bandOffset) ? bandOffset : 0.0;
    return true;
}

// Where the cells lie: the geotransform both ways and the transformations between the raster's
// coordinates and longitude, latitude (none needed for longitude, latitude on WGS 84).
bool RasterTerrain::Raster::ReadPlacement(std::string& fault)
{
    if (GDALGetGeoTransform(dataset, toPlane) != CE_None || !GDALInvGeoTransform(toPlane, toCell)) {
        fault = "the raster has no georeference (no placement of its cells)";
        return false;
    }
    OGRSpatialReferenceH rasterSrs = GDALGetSpatialRef(dataset);
    if (rasterSrs == nullptr) {
        fault = "the raster has no georeference (no coordinate system; an ASCII grid gets one "
                "from a .prj file beside it)";
        return false;
    }
    OGRSpatialReferenceH planeSrs = OSRClone(rasterSrs);
    OSRSetAxisMappingStrategy(planeSrs, OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReferenceH lonLatSrs = NewLonLat();
    lonLat = OSRIsGeographic(planeSrs) && OSRIsSameGeogCS(planeSrs, lonLatSrs);
    if (!lonLat) {
        fromLonLat = OCTNewCoordinateTransformation(lonLatSrs, planeSrs);
        toLonLat = OCTNewCoordinateTransformation(planeSrs, lonLatSrs);
    }
    OSRDestroySpatialReference(planeSrs);
    OSRDestroySpatialReference(lonLatSrs);
    if (!lonLat && (fromLonLat == nullptr || toLonLat == nullptr)) {
        fault = GdalReason(path, "no transformation of its coordinates to latitude and longitude");
        return false;
    }
    return true;
}

// The corners in latitude and longitude, all within the globe's ranges, and the bounds searched.
bool RasterTerrain::Raster::FindBounds(std::string& fault)
{
    bounds.south = std::numeric_limits<double>::infinity();
    bounds.north = -bounds.south;
    bounds.west = bounds.south;
    bounds.east = -bounds.south;
    const double corners[4][2] = {{0.0, 0.0},
                                  {static_cast<double>(width), 0.0},
                                  {0.0, static_cast<double>(height)},
                                  {static_cast<double>(width), static_cast<double>(height)}};
    // Samples on the pole or the antimeridian, as in tiles whose samples lie on whole degrees,
    // put the corners of their cells half a cell beyond it.
    const double longitudeSlack =
        kCornerSlack + (lonLat ? 0.5 * (std::fabs(toPlane[1]) + std::fabs(toPlane[2])) : 0.0);
    const double latitudeSlack =
        kCornerSlack + (lonLat ? 0.5 * (std::fabs(toPlane[4]) + std::fabs(toPlane[5])) : 0.0);
    for (const auto& corner : corners) {
        double longitude = 0.0;
        double latitude = 0.0;
        if (!LonLatOf(corner[0], corner[1], longitude, latitude)) {
            fault = GdalReason(path, "a corner cannot be transformed to latitude and longitude");
            return false;
        }
        if (std::fabs(latitude) > 90.0 + latitudeSlack ||
            std::fabs(longitude) > 180.0 + longitudeSlack) {
            fault = "a corner lies at latitude " + std::to_string(latitude) + ", longitude " +
                    std::to_string(longitude) + ", beyond +-90 and +-180 degrees";
            return false;
        }
        bounds.south = std::min(bounds.south, latitude);
        bounds.north = std::max(bounds.north, latitude);
        bounds.west = std::min(bounds.west, longitude);
        bounds.east = std::max(bounds.east, longitude);
    }
    if (!lonLat)
        WidenToProjectedEdges();
    bounds.south = std::max(bounds.south, -90.0); // nothing lies past a pole
    bounds.north = std::min(bounds.north, 90.0);
    bounds.cellDegrees = (bounds.north - bounds.south) / height;
    const double marginLatitude = (bounds.north - bounds.south) * kBoundsMargin;
    const double marginLongitude = (bounds.east - bounds.west) * kBoundsMargin;
    searchSouth = bounds.south - marginLatitude;
    searchNorth = bounds.north + marginLatitude;
    searchWest = bounds.west - marginLongitude;
    searchEast = bounds.east + marginLongitude;
    return true;
}

// Widens the bounds from the corners to the points along a projected raster's edges, the short
// way across the antimeridian when the raster lies across it (east then past 180), and to a whole
// polar cap when a pole lies inside the raster (its edges then circle the pole).
void RasterTerrain::Raster::WidenToProjectedEdges()
{
    std::vector<double> longitudes{bounds.west, bounds.east};
    for (int i = 0; i <= kEdgeSamples; ++i) {
        const double share = static_cast<double>(i) / kEdgeSamples;
        const double edges[4][2] = {{share * width, 0.0},
                                    {share * width, static_cast<double>(height)},
                                    {0.0, share * height},
                                    {static_cast<double>(width), share * height}};
        for (const auto& edge : edges) {
            double longitude = 0.0;
            double latitude = 0.0;
            // A point between good corners that does not transform adds nothing.
            if (!LonLatOf(edge[0], edge[1], longitude, latitude))
                continue;
            bounds.south = std::min(bounds.south, latitude);
            bounds.north = std::max(bounds.north, latitude);
            longitudes.push_back(longitude);
        }
    }
    // The same longitudes counted from 0 to 360 east: narrower when they straddle +-180.
    double west = longitudes.front();
    double east = west;
    double westFrom0 = std::numeric_limits<double>::infinity();
    double eastFrom0 = -westFrom0;
    for (const double longitude : longitudes) {
        west = std::min(west, longitude);
        east = std::max(east, longitude);
        const double from0 = longitude < 0.0 ? longitude + 360.0 : longitude;
        westFrom0 = std::min(westFrom0, from0);
        eastFrom0 = std::max(eastFrom0, from0);
    }
    const bool across = eastFrom0 - westFrom0 < east - west;
    bounds.west = across ? westFrom0 : west;
    bounds.east = across ? eastFrom0 : east;
    for (const double pole : {90.0, -90.0}) {
        double column = 0.0;
        double row = 0.0;
        if (!CellOf(0.0, pole, column, row) || column < 0.0 || row < 0.0 || column > width ||
            row > height)
            continue;
        bounds.south = std::min(bounds.south, pole);
        bounds.north = std::max(bounds.north, pole);
        bounds.west = -180.0;
        bounds.east = 180.0;
    }
}

// The blocks the raster is stored in: each read whole when a cell of it is asked for.
bool RasterTerrain::Raster::ReadBlockLayout(std::string& fault)
{
    GDALGetBlockSize(band, &blockWidth, &blockHeight);
    if (blockWidth < 1 || blockHeight < 1) {
        fault = "the raster reports no block size";
        return false;
    }
    const double blockBytes =
        static_cast<double>(blockWidth) * static_cast<double>(blockHeight) * sizeof(double);
    if (blockBytes > static_cast<double>(kMaxBlockBytes)) {
        fault = "the raster is stored in blocks of " + std::to_string(blockWidth) + " x " +
                std::to_string(blockHeight) +
                " cells, too large to read in pieces (rewrite it tiled, e.g. as a GeoTIFF with "
                "TILED=YES)";
        return false;
    }
    blocksAcross = (width + blockWidth - 1) / blockWidth;
    return true;
}

bool RasterTerrain::Add(const std::string& path, std::string& error)
{
    RegisterDrivers();
    QuietGdal quiet;
    auto raster = std::make_unique<Raster>();
    raster->path = path;
    std::string fault;
    if (!raster->Open(fault) || !raster->ReadPlacement(fault) || !raster->FindBounds(fault) ||
        !raster->ReadBlockLayout(fault)) {
        error = path + ": " + fault;
        return false;
    }
    m_rasters.push_back(std::move(raster));
    return true;
}

double RasterTerrain::HeightAt(double latitude, double longitude) const
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return 0.0;
    longitude = WrapLongitude(longitude);
    for (std::size_t i = 0; i < m_rasters.size(); ++i) {
        double height = 0.0;
        if (Interpolate(i, longitude, latitude, height))
            return height;
    }
    return 0.0;
}

double RasterTerrain::HeightOver(const Vec3d& world) const
{
    const double radius = world.Length();
    if (!(radius > 0.0))
        return 0.0;
    const double latitude = std::asin(std::clamp(world.z / radius, -1.0, 1.0)) * kDegrees;
    const double longitude = std::atan2(world.y, world.x) * kDegrees;
    return HeightAt(latitude, longitude);
}

std::vector<RasterTerrain::Bounds> RasterTerrain::RasterBounds() const
{
    std::vector<Bounds> all;
    for (const auto& raster : m_rasters)
        all.push_back(raster->bounds);
    return all;
}

std::size_t RasterTerrain::CachedBytes() const
{
    return m_cachedBytes;
}

bool RasterTerrain::Interpolate(std::size_t index, double longitude, double latitude,
                                double& height) const
{
    const Raster& raster = *m_rasters[index];
    if (!raster.Holds(longitude, latitude))
        return false;
    double column = 0.0;
    double row = 0.0;
    if (!raster.CellOf(longitude, latitude, column, row) || column < 0.0 || row < 0.0 ||
        column > raster.width || row > raster.height)
        return false;
    // Cell centres lie at half cells: the four around the point, with the point's share of each.
    const double u = column - 0.5;
    const double v = row - 0.5;
    const double c0 = std::floor(u);
    const double r0 = std::floor(v);
    const double fu = u - c0;
    const double fv = v - r0;
    const long c = static_cast<long>(c0);
    const long r = static_cast<long>(r0);
    const double h00 = CellHeight(index, c, r);
    const double h10 = CellHeight(index, c + 1, r);
    const double h01 = CellHeight(index, c, r + 1);
    const double h11 = CellHeight(index, c + 1, r + 1);
    height = (h00 * (1.0 - fu) + h10 * fu) * (1.0 - fv) + (h01 * (1.0 - fu) + h11 * fu) * fv;
    return true;
}

double RasterTerrain::CellHeight(std::size_t index, long column, long row) const
{
    Raster& raster = *m_rasters[index];
    const bool inside = column >= 0 && row >= 0 && column < raster.width && row < raster.height;
    if (!inside) {
        // The neighbour tile's cell at this cell's centre, if one holds it.
        double longitude = 0.0;
        double latitude = 0.0;
        if (raster.LonLatOf(static_cast<double>(column) + 0.5, static_cast<double>(row) + 0.5,
                            longitude, latitude)) {
            longitude = WrapLongitude(longitude);
            for (std::size_t k = 0; k < m_rasters.size(); ++k) {
                if (k == index)
                    continue;
                const Raster& other = *m_rasters[k];
                double otherColumn = 0.0;
                double otherRow = 0.0;
                double otherLongitude = longitude;
                if (!other.Holds(otherLongitude, latitude) ||
                    !other.CellOf(otherLongitude, latitude, otherColumn, otherRow) ||
                    otherColumn < 0.0 || otherRow < 0.0 || otherColumn >= other.width ||
                    otherRow >= other.height)
                    continue;
                return CellHeight(k, static_cast<long>(otherColumn), static_cast<long>(otherRow));
            }
        }
        column = std::clamp(column, 0L, static_cast<long>(raster.width - 1));
        row = std::clamp(row, 0L, static_cast<long>(raster.height - 1));
    }

    const long blockColumn = column / raster.blockWidth;
    const long blockRow = row / raster.blockHeight;
    const long key = blockRow * raster.blocksAcross + blockColumn;
    auto found = raster.blocks.find(key);
    if (found == raster.blocks.end()) {
        Raster::Block block;
        const int x0 = static_cast<int>(blockColumn) * raster.blockWidth;
        const int y0 = static_cast<int>(blockRow) * raster.blockHeight;
        block.width = std::min(raster.blockWidth, raster.width - x0);
        const int blockHeight = std::min(raster.blockHeight, raster.height - y0);
        block.values.assign(static_cast<std::size_t>(block.width) * blockHeight, 0.0);
        QuietGdal quiet;
        if (GDALRasterIO(raster.band, GF_Read, x0, y0, block.width, blockHeight,
                         block.values.data(), block.width, blockHeight, GDT_Float64, 0,
                         0) != CE_None) {
            if (m_readFault.empty())
                m_readFault = raster.path + ": " +
                              GdalReason(raster.path, "a block of the raster cannot be read");
            std::fill(block.values.begin(), block.values.end(), 0.0);
        }
        const std::size_t bytes = block.values.size() * sizeof(double);
        while (m_cachedBytes + bytes > kCacheBytes && EvictOldest()) {
        }
        m_cachedBytes += bytes;
        found = raster.blocks.emplace(key, std::move(block)).first;
    }
    Raster::Block& block = found->second;
    block.lastUse = ++m_clock;
    const double value =
        block.values[static_cast<std::size_t>(row - blockRow * raster.blockHeight) * block.width +
                     static_cast<std::size_t>(column - blockColumn * raster.blockWidth)];
    // The no-data value is compared exactly, as stored: it marks cells, it is no measurement.
    if (!std::isfinite(value) || (raster.hasNoData && value == raster.noData))
        return 0.0; // no data: the sphere
    const double height = value * raster.scale + raster.offset;
    // A height no ground has is a hole marked without a declared no-data value (the largest
    // float, say): no data too.
    if (height < kLowestGround || height > kHighestGround)
        return 0.0;
    return height;
}

bool RasterTerrain::EvictOldest() const
{
    Raster* oldestRaster = nullptr;
    long oldestKey = 0;
    std::uint64_t oldestUse = std::numeric_limits<std::uint64_t>::max();
    for (const auto& raster : m_rasters) {
        for (const auto& [key, block] : raster->blocks) {
            if (block.lastUse < oldestUse) {
                oldestUse = block.lastUse;
                oldestKey = key;
                oldestRaster = raster.get();
            }
        }
    }
    if (oldestRaster == nullptr)
        return false;
    auto found = oldestRaster->blocks.find(oldestKey);
    m_cachedBytes -= found->second.values.size() * sizeof(double);
    oldestRaster->blocks.erase(found);
    return true;
}
