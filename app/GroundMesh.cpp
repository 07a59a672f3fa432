#include "GroundMesh.h"

#include "GroundRasters.h"
#include "SceneRender.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = kPi / 180.0; // times the radius
constexpr int kLeafGrid = 16;                    // quads per side of a drawn patch
constexpr double kQuadPixels = 6.0; // a quad this many pixels across needs no finer detail
constexpr int kMaxDepth = 14;       // halvings of a raster's area (a 1-degree tile: 0.2 s)
constexpr int kMaxPatches = 1500;   // patches drawn per raster and frame, whatever the view
constexpr double kAmbient = 0.35;   // as the globe: share lit without the sun
constexpr double kDiffuse = 0.65;   // share lit by the sun, which shines from the eye
// Height colours, metres above the sphere: lowland green, highland brown, rock grey, snow.
constexpr double kRampHeights[4] = {0.0, 1200.0, 2600.0, 4000.0};
constexpr double kRampColours[4][3] = {
    {0.16, 0.38, 0.18}, {0.45, 0.40, 0.30}, {0.55, 0.53, 0.50}, {0.92, 0.92, 0.95}};

struct Patch
{
    double south;
    double north;
    double west;
    double east;
    int depth;
};

void RampColour(double height, double colour[3])
{
    if (height <= kRampHeights[0]) {
        std::copy(kRampColours[0], kRampColours[0] + 3, colour);
        return;
    }
    for (int i = 1; i < 4; ++i) {
        if (height < kRampHeights[i]) {
            const double share =
                (height - kRampHeights[i - 1]) / (kRampHeights[i] - kRampHeights[i - 1]);
            for (int k = 0; k < 3; ++k)
                colour[k] =
                    kRampColours[i - 1][k] + (kRampColours[i][k] - kRampColours[i - 1][k]) * share;
            return;
        }
    }
    std::copy(kRampColours[3], kRampColours[3] + 3, colour);
}

// The patch's corners and centre on the ground, the widest distance from its centre to a
// corner, and whether any part may face the eye.
struct PatchShape
{
    Vec3d centre;
    double radius = 0.0; // metres
    bool facing = false;
};

PatchShape ShapeOf(const Patch& patch, const GroundRasters& ground, double planet, const Vec3d& eye)
{
    PatchShape shape;
    const double lat = 0.5 * (patch.south + patch.north);
    const double lon = 0.5 * (patch.west + patch.east);
    shape.centre = SpherePoint(planet + ground.HeightAt(lat, lon), lat, lon);
    const double corners[4][2] = {{patch.south, patch.west},
                                  {patch.south, patch.east},
                                  {patch.north, patch.west},
                                  {patch.north, patch.east}};
    for (const auto& c : corners) {
        const Vec3d p = SpherePoint(planet + ground.HeightAt(c[0], c[1]), c[0], c[1]);
        shape.radius = std::max(shape.radius, (p - shape.centre).Length());
        // Seen from above its horizon: the eye lies on the outer side of the tangent plane.
        shape.facing = shape.facing || (eye - p).Dot(p) > 0.0;
    }
    shape.facing = shape.facing || (eye - shape.centre).Dot(shape.centre) > -shape.radius * planet;
    return shape;
}

// sunDirection: unit, towards the sun; the globe's sun shines from the direction of the eye.
void DrawPatch(const Patch& patch, const GroundRasters& ground, double planet,
               const Vec3d& sunDirection)
{
    Vec3d points[kLeafGrid + 1][kLeafGrid + 1];
    double heights[kLeafGrid + 1][kLeafGrid + 1];
    for (int i = 0; i <= kLeafGrid; ++i) {
        const double lat = patch.south + (patch.north - patch.south) * i / kLeafGrid;
        for (int j = 0; j <= kLeafGrid; ++j) {
            const double lon = patch.west + (patch.east - patch.west) * j / kLeafGrid;
            heights[i][j] = ground.HeightAt(lat, lon);
            points[i][j] = SpherePoint(planet + heights[i][j], lat, lon);
        }
    }
    const auto vertex = [&](int i, int j) {
        // The normal from the neighbouring samples of the patch (its own edges one-sided).
        const Vec3d& east = points[i][std::min(j + 1, kLeafGrid)];
        const Vec3d& west = points[i][std::max(j - 1, 0)];
        const Vec3d& north = points[std::min(i + 1, kLeafGrid)][j];
        const Vec3d& south = points[std::max(i - 1, 0)][j];
        Vec3d normal = (east - west).Cross(north - south);
        const double length = normal.Length();
        normal = length > 0.0 ? normal / length : points[i][j] / points[i][j].Length();
        const double sun = std::max(0.0, normal.Dot(sunDirection));
        double colour[3];
        RampColour(heights[i][j], colour);
        const double light = kAmbient + kDiffuse * sun;
        glColor3d(colour[0] * light, colour[1] * light, colour[2] * light);
        glVertex3d(points[i][j].x, points[i][j].y, points[i][j].z);
    };
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < kLeafGrid; ++i) {
        for (int j = 0; j < kLeafGrid; ++j) {
            vertex(i, j);
            vertex(i, j + 1);
            vertex(i + 1, j + 1);
            vertex(i, j);
            vertex(i + 1, j + 1);
            vertex(i + 1, j);
        }
    }
    glEnd();
}
} // namespace

void DrawGroundMesh(const Camera& camera)
{
    const GroundRasters* ground = GroundRasters::Installed();
    const double planet = globalCore.PlanetRadius();
    if (ground == nullptr || !(planet > 0.0))
        return;
    const Vec3d eye = camera.Eye();
    for (const GroundRasters::Area& area : ground->Areas()) {
        const double cellMetres = area.cellDegrees * kMetresPerDegree * planet;
        // Breadth first, so that the budget of patches goes to the coarse levels first and a
        // view never loses a part of the raster, only detail.
        std::vector<Patch> level{{area.south, area.north, area.west, area.east, 0}};
        std::vector<Patch> leaves;
        while (!level.empty()) {
            std::vector<Patch> next;
            for (const Patch& patch : level) {
                const PatchShape shape = ShapeOf(patch, *ground, planet, eye);
                if (!shape.facing)
                    continue;
                const double quadMetres =
                    (patch.north - patch.south) * kMetresPerDegree * planet / kLeafGrid;
                const double nearest = std::max((shape.centre - eye).Length() - shape.radius, 1.0);
                const Vec3d nearPoint =
                    eye + (shape.centre - eye) * (nearest / (shape.centre - eye).Length());
                const double wanted = kQuadPixels * camera.PixelSize(nearPoint);
                const bool split =
                    patch.depth < kMaxDepth && quadMetres > cellMetres && quadMetres > wanted &&
                    leaves.size() + next.size() + 4 <= static_cast<std::size_t>(kMaxPatches);
                if (!split) {
                    leaves.push_back(patch);
                    continue;
                }
                const double lat = 0.5 * (patch.south + patch.north);
                const double lon = 0.5 * (patch.west + patch.east);
                const int depth = patch.depth + 1;
                next.push_back({patch.south, lat, patch.west, lon, depth});
                next.push_back({patch.south, lat, lon, patch.east, depth});
                next.push_back({lat, patch.north, patch.west, lon, depth});
                next.push_back({lat, patch.north, lon, patch.east, depth});
            }
            level = std::move(next);
        }
        const Vec3d sun = eye / eye.Length();
        for (const Patch& patch : leaves)
            DrawPatch(patch, *ground, planet, sun);
    }
}
