#include "PlanetSurface.h"

#include "GlMatrices.h"
#include "GroundRasters.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = kPi / 180.0;

constexpr int kRootStep = 10;      // degrees of latitude and longitude per root patch
constexpr int kPatchGrid = 4;      // cells along each side of a drawn patch
constexpr int kMaxPatchDepth = 30; // halvings of a root patch: 10 degrees / 2^30 is about 1 mm
// A patch is halved while its size exceeds this share of its nearest distance from the eye (so a
// cell spans at most about a quarter radian of the view)...
constexpr double kPatchViewShare = 1.0;
// ...or while its cells' chords sink further below the sphere than this share of that distance
// (relative: a third of a pixel of a 45-degree, 1000-pixel view, so the horizon stays within a
// pixel of where the sphere puts it; about 400 patches for a globe filling the view).
constexpr double kPatchSagShare = 3e-4;

constexpr int kGridLineStep = 10;  // degrees between the grid lines of the wire-frame globe
constexpr int kGridRootPiece = 2;  // degrees of latitude or longitude per root piece of a line
constexpr int kMaxPieceDepth = 30; // halvings of a root piece
constexpr double kNearShare = 0.5; // the planet's near plane, as a share of the eye's height

constexpr double kAmbient = 0.35;    // share of the globe colour lit without the sun
constexpr double kDiffuse = 0.65;    // share lit by the sun, which shines from the eye
constexpr double kHighLand = 3000.0; // terrain height (scene units) drawn in the highland colour
constexpr double kSea[3] = {0.10, 0.24, 0.45};
constexpr double kLowLand[3] = {0.16, 0.38, 0.18};
constexpr double kHighLandColour[3] = {0.45, 0.40, 0.30};
constexpr double kGridColour[3] = {0.25, 0.35, 0.55};

Vec3d UnitAt(double latitude, double longitude)
{
    return Vec3d(std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude),
                 std::sin(latitude));
}

// The angle between unit vectors, accurate for tiny angles too (radians).
double Angle(const Vec3d& a, const Vec3d& b)
{
    return std::atan2(a.Cross(b).Length(), a.Dot(b));
}

// What a piece of the sphere looks like from the eye: whether any of it may lie on the eye's
// side of the horizon, and a lower bound on its distance from the eye (scene units).
struct PieceView
{
    bool seen = false;
    double nearestDistance = 0.0;
    double size = 0.0; // an upper bound on the piece's extent, scene units
};

// centre is unit; bound is the piece's angular radius about it (radians).
PieceView ViewOfPiece(const Vec3d& centre, double bound, const Vec3d& nadir, double horizonAngle,
                      double radius, double height)
{
    PieceView view;
    const double nearest = std::max(0.0, Angle(centre, nadir) - bound);
    if (nearest > horizonAngle)
        return view;
    // The eye at distance E = R + h from the centre, a sphere point at angle b from the nadir:
    // distance^2 = h^2 + 4 R E sin^2(b / 2), without the cancellation of the cosine form.
    const double s = std::sin(0.5 * nearest);
    view.seen = true;
    view.nearestDistance = std::sqrt(height * height + 4.0 * radius * (radius + height) * s * s);
    view.size = 2.0 * bound * radius;
    return view;
}

bool TooCoarse(const PieceView& view, double cell, double radius)
{
    return view.size > kPatchViewShare * view.nearestDistance ||
           cell * cell / (8.0 * radius) > kPatchSagShare * view.nearestDistance;
}

void CollectPatches(const PlanetPatch& patch, int depth, const Vec3d& nadir, double horizonAngle,
                    double radius, double height, std::vector<PlanetPatch>& out)
{
    const double latMid = 0.5 * (patch.lat0 + patch.lat1);
    const double lonMid = 0.5 * (patch.lon0 + patch.lon1);
    const Vec3d centre = UnitAt(latMid, lonMid);
    // A patch's farthest points from its centre are its corners: along each edge the angle from
    // the centre grows towards the ends.
    double bound = 0.0;
    for (double latitude : {patch.lat0, patch.lat1})
        for (double longitude : {patch.lon0, patch.lon1})
            bound = std::max(bound, Angle(centre, UnitAt(latitude, longitude)));
    const PieceView view = ViewOfPiece(centre, bound, nadir, horizonAngle, radius, height);
    if (!view.seen)
        return;
    if (depth >= kMaxPatchDepth || !TooCoarse(view, view.size / kPatchGrid, radius)) {
        out.push_back(patch);
        out.back().nearestDistance = view.nearestDistance;
        return;
    }
    const PlanetPatch quarters[4] = {{patch.lat0, latMid, patch.lon0, lonMid, 0.0},
                                     {patch.lat0, latMid, lonMid, patch.lon1, 0.0},
                                     {latMid, patch.lat1, patch.lon0, lonMid, 0.0},
                                     {latMid, patch.lat1, lonMid, patch.lon1, 0.0}};
    for (const PlanetPatch& quarter : quarters)
        CollectPatches(quarter, depth + 1, nadir, horizonAngle, radius, height, out);
}

void Push(std::vector<double>& to, const Vec3d& v)
{
    to.push_back(v.x);
    to.push_back(v.y);
    to.push_back(v.z);
}

// The grid vertices of a patch on the unit sphere, row by row ((kPatchGrid + 1)^2 of them).
std::vector<Vec3d> PatchGrid(const PlanetPatch& patch)
{
    std::vector<Vec3d> grid;
    grid.reserve((kPatchGrid + 1) * (kPatchGrid + 1));
    for (int i = 0; i <= kPatchGrid; ++i) {
        const double latitude = patch.lat0 + (patch.lat1 - patch.lat0) * i / kPatchGrid;
        for (int j = 0; j <= kPatchGrid; ++j)
            grid.push_back(
                UnitAt(latitude, patch.lon0 + (patch.lon1 - patch.lon0) * j / kPatchGrid));
    }
    return grid;
}

// Calls emit(k) for the grid indices of every cell's two triangles that has a corner on the
// eye's side of the horizon (facing: one flag per grid vertex).
template <class Emit> void PatchTriangles(const std::vector<bool>& facing, Emit emit)
{
    const int row = kPatchGrid + 1;
    for (int i = 0; i < kPatchGrid; ++i) {
        for (int j = 0; j < kPatchGrid; ++j) {
            const int a = i * row + j;
            const int b = a + 1;
            const int c = a + row + 1;
            const int d = a + row;
            if (!facing[a] && !facing[b] && !facing[c] && !facing[d])
                continue;
            for (int k : {a, b, c, a, c, d})
                emit(k);
        }
    }
}

// The first count vertices (x, y, z each) of vertices.
void DrawVertices(GLenum mode, const std::vector<double>& vertices, std::size_t count)
{
    if (count == 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, 0, vertices.data());
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void DrawArray(GLenum mode, const std::vector<double>& vertices, const std::vector<double>* colours)
{
    if (vertices.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, 0, vertices.data());
    if (colours != nullptr) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_DOUBLE, 0, colours->data());
    }
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size() / 3));
    if (colours != nullptr)
        glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
} // namespace

PlanetSurface::PlanetSurface(const Camera& camera, bool textured) : m_textured(textured)
{
    m_radius = globalCore.PlanetRadius();
    m_eye = camera.Eye();
    m_pixelShare = camera.PixelSize(m_eye + camera.Forward()); // at unit distance ahead
    const double eyeDistance = m_eye.Length();
    m_height = eyeDistance - m_radius;
    if (!(m_radius > 0.0) || !(m_height > 0.0) || !std::isfinite(eyeDistance))
        return;
    m_empty = false;
    m_nadir = m_eye / eyeDistance;
    m_horizonAngle = std::atan2(std::sqrt(m_height * (2.0 * m_radius + m_height)), m_radius);

    std::vector<PlanetPatch> patches;
    const double step = kRootStep * kDegreesToRadians;
    for (int latitude = -90; latitude < 90; latitude += kRootStep)
        for (int longitude = -180; longitude < 180; longitude += kRootStep) {
            const PlanetPatch root{
                latitude * kDegreesToRadians, latitude * kDegreesToRadians + step,
                longitude * kDegreesToRadians, longitude * kDegreesToRadians + step};
            CollectPatches(root, 0, m_nadir, m_horizonAngle, m_radius, m_height, patches);
        }
    if (textured)
        BuildShaded(patches);
    else
        BuildGrid();
    BuildDepth(patches);
}

// The surface colour at unit direction u, lit by a sun behind the eye.
void PlanetSurface::BuildShaded(const std::vector<PlanetPatch>& patches)
{
    // A procedural terrain colours the globe itself; rasters draw their own mesh over the sphere,
    // which keeps the sea's colour elsewhere.
    const bool terrain = globalCore.HasTerrain() && GroundRasters::Installed() == nullptr;
    for (const PlanetPatch& patch : patches) {
        const std::vector<Vec3d> grid = PatchGrid(patch);
        std::vector<bool> facing(grid.size());
        std::vector<Vec3d> colours(grid.size());
        for (std::size_t k = 0; k < grid.size(); ++k) {
            const Vec3d p = grid[k] * m_radius;
            facing[k] = (m_eye - p).Dot(p) > 0.0;
            const double* base = kSea;
            double mixed[3];
            if (terrain) {
                FunContext context = globalCore.currentContext;
                context.evalPosition = p;
                const double share =
                    std::clamp(globalCore.PlanetHeight(&context, 0) / kHighLand, 0.0, 1.0);
                for (int i = 0; i < 3; ++i)
                    mixed[i] = kLowLand[i] + (kHighLandColour[i] - kLowLand[i]) * share;
                base = mixed;
            }
            const double light = kAmbient + kDiffuse * std::max(0.0, grid[k].Dot(m_nadir));
            colours[k] = Vec3d(base[0] * light, base[1] * light, base[2] * light);
        }
        PatchTriangles(facing, [&](int k) {
            Push(m_colourVertices, grid[static_cast<std::size_t>(k)] * m_radius - m_eye);
            Push(m_colours, colours[static_cast<std::size_t>(k)]);
        });
    }
}

// Grid lines every kGridLineStep degrees, in pieces halved while they are coarse against their
// distance from the eye; a piece is drawn when both its ends face the eye.
void PlanetSurface::BuildGrid()
{
    struct Piece
    {
        bool parallel; // a parallel (fixed latitude), else a meridian (fixed longitude)
        double fixed;  // radians
        double from;   // radians along the line
        double to;
    };
    const auto at = [](const Piece& piece, double along) {
        return piece.parallel ? UnitAt(piece.fixed, along) : UnitAt(along, piece.fixed);
    };
    std::vector<std::pair<Piece, int>> pending;
    const double rootPiece = kGridRootPiece * kDegreesToRadians;
    for (int latitude = -90 + kGridLineStep; latitude < 90; latitude += kGridLineStep)
        for (int longitude = -180; longitude < 180; longitude += kGridRootPiece)
            pending.push_back({{true, latitude * kDegreesToRadians, longitude * kDegreesToRadians,
                                longitude * kDegreesToRadians + rootPiece},
                               0});
    for (int longitude = -180; longitude < 180; longitude += kGridLineStep)
        for (int latitude = -90; latitude < 90; latitude += kGridRootPiece)
            pending.push_back({{false, longitude * kDegreesToRadians, latitude * kDegreesToRadians,
                                latitude * kDegreesToRadians + rootPiece},
                               0});
    while (!pending.empty()) {
        const auto [piece, depth] = pending.back();
        pending.pop_back();
        const double middle = 0.5 * (piece.from + piece.to);
        const Vec3d centre = at(piece, middle);
        const Vec3d a = at(piece, piece.from);
        const Vec3d b = at(piece, piece.to);
        const double bound = std::max(Angle(centre, a), Angle(centre, b));
        const PieceView view =
            ViewOfPiece(centre, bound, m_nadir, m_horizonAngle, m_radius, m_height);
        if (!view.seen)
            continue;
        if (depth < kMaxPieceDepth && TooCoarse(view, view.size, m_radius)) {
            pending.push_back({{piece.parallel, piece.fixed, piece.from, middle}, depth + 1});
            pending.push_back({{piece.parallel, piece.fixed, middle, piece.to}, depth + 1});
            continue;
        }
        const Vec3d pa = a * m_radius;
        const Vec3d pb = b * m_radius;
        if ((m_eye - pa).Dot(pa) > 0.0 && (m_eye - pb).Dot(pb) > 0.0) {
            Push(m_colourVertices, pa - m_eye);
            Push(m_colourVertices, pb - m_eye);
        }
    }
}

// Every vertex sunk towards the centre by kPlanetDepthPixels at its distance from the eye.
void PlanetSurface::BuildDepth(const std::vector<PlanetPatch>& unordered)
{
    std::vector<PlanetPatch> patches = unordered;
    std::sort(patches.begin(), patches.end(), [](const PlanetPatch& a, const PlanetPatch& b) {
        return a.nearestDistance < b.nearestDistance;
    });
    for (const PlanetPatch& patch : patches) {
        const std::vector<Vec3d> grid = PatchGrid(patch);
        std::vector<bool> facing(grid.size());
        std::vector<Vec3d> lowered(grid.size());
        for (std::size_t k = 0; k < grid.size(); ++k) {
            const Vec3d p = grid[k] * m_radius;
            facing[k] = (m_eye - p).Dot(p) > 0.0;
            const double sink = kPlanetDepthPixels * m_pixelShare * (p - m_eye).Length();
            lowered[k] = grid[k] * (m_radius - sink) - m_eye;
        }
        PatchTriangles(facing, [&](int k) {
            Push(m_depthVertices, lowered[static_cast<std::size_t>(k)]);
            m_farthest = std::max(m_farthest,
                                  (grid[static_cast<std::size_t>(k)] * m_radius - m_eye).Length());
        });
        m_depthNearest.push_back(patch.nearestDistance);
        m_depthEnds.push_back(m_depthVertices.size() / 3);
    }
}

void PlanetSurface::DrawColour(const Camera& camera) const
{
    if (m_empty)
        return;
    // Nothing of the planet is nearer than the eye's height; nothing drawn lies beyond the
    // farthest vertex.
    const double farthest = std::max(m_farthest, m_height);
    Camera planet = camera;
    planet.SetClipRange(kNearShare * m_height, farthest * (1.0 + kNearShare));
    PushCameraMatrices(planet, true);
    glDisable(GL_DEPTH_TEST);
    if (m_textured) {
        // Cells across the horizon overlap the ones in front of them near it, in nearly the
        // same colour: no depth test decides between them.
        DrawArray(GL_TRIANGLES, m_colourVertices, &m_colours);
    } else {
        glColor3dv(kGridColour);
        DrawArray(GL_LINES, m_colourVertices, nullptr);
    }
    PopCameraMatrices();
}

bool PlanetSurface::SameAs(const Camera& camera, bool textured) const
{
    // Exact on purpose: a surface is reused only for the very same eye and view.
    return !globalCore.HasTerrain() && textured == m_textured &&
           globalCore.PlanetRadius() == m_radius && camera.Eye().x == m_eye.x &&
           camera.Eye().y == m_eye.y && camera.Eye().z == m_eye.z &&
           camera.PixelSize(camera.Eye() + camera.Forward()) == m_pixelShare;
}

// No sphere point is nearer than the eye's height, and none in view lies further off the view
// axis than the corners of the view.
double PlanetSurface::NearestDepth(const Camera& camera) const
{
    if (m_empty)
        return 0.0;
    const double tanHalfHeight = std::tan(0.5 * camera.FieldOfView() * kDegreesToRadians);
    const double tanHalfWidth = tanHalfHeight * camera.Aspect();
    return m_height / std::sqrt(1.0 + tanHalfHeight * tanHalfHeight + tanHalfWidth * tanHalfWidth);
}

void PlanetSurface::DrawDepth(const Camera& camera) const
{
    glEnable(GL_DEPTH_TEST);
    if (!m_empty) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthFunc(GL_LESS);
        // A patch whose nearest distance exceeds far / cos(corner angle) lies beyond the far
        // plane wherever it is in view.
        double nearDistance = 0.0;
        double farDistance = 0.0;
        camera.ClipRange(nearDistance, farDistance);
        const double reach = farDistance * m_height / NearestDepth(camera);
        const std::size_t patches = static_cast<std::size_t>(
            std::upper_bound(m_depthNearest.begin(), m_depthNearest.end(), reach) -
            m_depthNearest.begin());
        PushCameraMatrices(camera, true);
        if (patches > 0)
            DrawVertices(GL_TRIANGLES, m_depthVertices, m_depthEnds[patches - 1]);
        PopCameraMatrices();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glDepthFunc(GL_LEQUAL);
}
