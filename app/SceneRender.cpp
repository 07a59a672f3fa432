#include "SceneRender.h"

#include "CommandError.h"
#include "GlMatrices.h"
#include "GroundMesh.h"
#include "GroundRasters.h"
#include "ObjectAccess.h"
#include "OutputFile.h"
#include "PlanetSurface.h"
#include "PngWriter.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = kPi / 180.0;

constexpr float kSky[3] = {0.02f, 0.03f, 0.08f};

constexpr int kFramingSamples = 201;         // curve samples per object, t from 0 to 1, for framing
constexpr double kFramingElevation = 55.0;   // degrees above the curve's horizon
constexpr double kFramingFieldOfView = 45.0; // degrees, vertical
constexpr double kFramingMargin = 1.15;      // distance factor beyond the one that just fits
constexpr double kMinNearShare = 1e-3;     // the near distance never drops below this share of the
                                           // eye's distance to the target
constexpr int kBoundsSamples = 64;         // curve samples per object, t from 0 to 1, for bounds
constexpr double kPathDepthMargin = 0.05;  // share of the paths' extent added before and behind
constexpr double kMinPathNearShare = 1e-7; // the paths' nearest plane, as a share of their
                                           // farthest (three slabs at most)
constexpr double kMinPlanetNearShare = 1e-12; // the planet's nearest plane, as a share of the
                                              // paths' farthest (four slabs at most; 1 mm at
                                              // 1e9 scene units)
constexpr double kPlanetNearMargin = 0.99;    // relative, below the planet's nearest depth
constexpr double kHighestGround = 9000.0;     // scene units above the sphere: no raster goes higher
constexpr double kGroundNearShare = 1e-6;     // the rasters' ground's near plane, of its far one
constexpr float kGroundDepthSlope = 1.0f; // the ground's depth pushed back by its slope per pixel
constexpr float kGroundDepthUnits = 4.0f; // and by this many steps of the depth buffer
constexpr double kMarksNearShare = 1e-7;  // the marks' near plane, of their far one
constexpr double kPointBoxMargin = 1e-4;  // of the distance, for a box of no extent
constexpr double kSlabRatio = 1000.0; // far over near of one depth slab: the 24-bit depth buffer
                                      // then resolves 6e-5 of the distance, well within a
                                      // pixel of any view

Vec3d Unit(const Vec3d& v, const Vec3d& fallback)
{
    const double length = v.Length();
    return length > 0.0 ? v / length : fallback;
}

// The user points of the object, as its "Num Points" says.
int PointCount(const PreviewObject& object)
{
    const int index = FindParam(object, "Num Points");
    return index < 0 ? 0 : object.GetParam(index)->GetInt();
}

// The distances along the view axis that hold box, with a margin; false when all of it lies
// behind the eye.
bool DepthRange(const Camera& camera, const BBox3d& box, double& nearDistance, double& farDistance)
{
    const Vec3d eye = camera.Eye();
    const Vec3d forward = camera.Forward();
    double nearest = std::numeric_limits<double>::infinity();
    double farthest = -nearest;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3d p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                      (corner & 4) ? box.max.z : box.min.z);
        const double depth = (p - eye).Dot(forward);
        nearest = std::min(nearest, depth);
        farthest = std::max(farthest, depth);
    }
    // A box of no extent (all points in one place) still gets a margin of its distance.
    const double margin = std::max((box.max - box.min).Length() * kPathDepthMargin,
                                   std::fabs(farthest) * kPointBoxMargin);
    farDistance = farthest + margin;
    if (!(farDistance > 0.0) || !std::isfinite(farDistance))
        return false;
    nearDistance = std::max(nearest - margin, farDistance * kMinPathNearShare);
    return true;
}

// The planet's surface seen by camera; the last one is kept, since the window draws frame after
// frame from one eye (idle, or while a point is dragged).
const PlanetSurface& SurfaceFor(const Camera& camera, bool textured)
{
    static std::unique_ptr<PlanetSurface> last;
    if (!last || !last->SameAs(camera, textured))
        last = std::make_unique<PlanetSurface>(camera, textured);
    return *last;
}

// The rasters' ground in the depth buffer over slab's range (no colour), pushed back by about a
// pixel's depth slope so that a path lying on it shows; depth testing stays on.
void DrawGroundDepth(const Camera& slab)
{
    if (GroundRasters::Installed() == nullptr)
        return;
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(kGroundDepthSlope, kGroundDepthUnits);
    PushCameraMatrices(slab, false);
    DrawGroundMesh(slab);
    PopCameraMatrices();
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LEQUAL);
}

// The planet's colour, then the rasters' ground over the sphere.
void DrawPlanetColour(const PlanetSurface& planet, const Camera& camera, bool textured)
{
    planet.DrawColour(camera);
    if (!textured || planet.Empty() || GroundRasters::Installed() == nullptr)
        return;
    // The rasters' ground over the sphere, hiding its own far slopes, with planes out to where
    // the highest ground beyond the horizon may show; the depth it leaves is cleared.
    const double radius = globalCore.PlanetRadius();
    const double eyeDistance = camera.Eye().Length();
    const double highest = radius + kHighestGround;
    const double farDistance = std::sqrt(eyeDistance * eyeDistance - radius * radius) +
                               std::sqrt(highest * highest - radius * radius);
    Camera ground = camera;
    ground.SetClipRange(farDistance * kGroundNearShare, farDistance);
    PushCameraMatrices(ground, false);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    DrawGroundMesh(ground);
    glDisable(GL_DEPTH_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    PopCameraMatrices();
}

void DrawObjectsOnce(const std::vector<PreviewObject*>& objects, DrawingContext& drawing,
                     bool textured)
{
    for (PreviewObject* object : objects) {
        if (textured)
            object->TextureDraw(&drawing);
        else
            object->WireDraw(&drawing);
    }
}

// The depths the slabs span: every object, and down to the planet's nearest depth in view so
// that no part of it in front of an object is clipped away by a slab's near plane; when one slab
// can hold the planet whole, out to its farthest, so that nothing of it is clipped at the far
// plane (clipping its patches costs more than drawing them). False when no object has a place.
bool SceneDepthRange(const std::vector<PreviewObject*>& objects, const Camera& camera,
                     const PlanetSurface& planet, double& nearest, double& farthest)
{
    BBox3d box;
    if (!PathBounds(objects, box) || !DepthRange(camera, box, nearest, farthest))
        return false;
    if (!planet.Empty()) {
        nearest = std::min(nearest, std::max(planet.NearestDepth(camera) * kPlanetNearMargin,
                                             farthest * kMinPlanetNearShare));
        const double planetFar = planet.FarthestDistance();
        if (planetFar > farthest && planetFar <= nearest * kSlabRatio)
            farthest = planetFar;
    }
    return true;
}

} // namespace

// The point at latitude and longitude (degrees) on the sphere of the given radius; z is north.
Vec3d SpherePoint(double radius, double latitude, double longitude)
{
    const double phi = latitude * kDegreesToRadians;
    const double lambda = longitude * kDegreesToRadians;
    return Vec3d(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                 std::sin(phi)) *
           radius;
}

void SphereCoordinates(const Vec3d& p, double& latitude, double& longitude, double& radius)
{
    radius = p.Length();
    const double horizontal = std::hypot(p.x, p.y);
    latitude = std::atan2(p.z, horizontal) / kDegreesToRadians;
    longitude = std::atan2(p.y, p.x) / kDegreesToRadians;
}

void DrawPlanet(const Camera& camera, bool textured)
{
    DrawPlanetColour(SurfaceFor(camera, textured), camera, textured);
}

bool PathBounds(const std::vector<PreviewObject*>& objects, BBox3d& box)
{
    bool any = false;
    const auto include = [&](const Vec3d& p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return;
        if (!any)
            box = BBox3d(p, p);
        box.Include(p);
        any = true;
    };
    for (PreviewObject* object : objects) {
        if (!object->Valid())
            continue;
        const int count = PointCount(*object);
        for (int i = 0; i < count; ++i)
            include(ToWorld(*object, object->GetGlobalPoint(i)));
        for (int i = 0; i <= kBoundsSamples; ++i) {
            Vec3d p, tangent, bend;
            if (object->EvaluatePoint(static_cast<double>(i) / kBoundsSamples, p, tangent, bend))
                include(ToWorld(*object, p));
        }
    }
    return any;
}

bool PlanetHides(const Camera& camera, const Vec3d& p)
{
    const double radius = globalCore.PlanetRadius();
    const Vec3d eye = camera.Eye();
    const Vec3d d = p - eye;
    const double length = d.Length();
    if (!(radius > 0.0) || !(length > 0.0) || !std::isfinite(length))
        return false;
    // The pixel's size at p's distance from the eye, as the drawing sinks its depth.
    const double lowered =
        radius - kPlanetDepthPixels * camera.PixelSize(eye + camera.Forward()) * length;
    if (!(lowered > 0.0) || !(eye.Length() > radius))
        return false;
    // The segment's point nearest to the centre.
    const Vec3d u = d / length;
    const double t = std::clamp(-eye.Dot(u), 0.0, length);
    return (eye + u * t).LengthSquared() < lowered * lowered;
}

bool PointVisible(const Camera& camera, const Vec3d& p)
{
    return (p - camera.Eye()).Dot(camera.Forward()) > 0.0 && !PlanetHides(camera, p);
}

void PrepareContext(OffscreenContext& context, int width, int height)
{
    if (context.Valid()) {
        if (context.Width() == width && context.Height() == height && context.MakeCurrent())
            return;
        Fail("OpenGL: the offscreen view cannot change its size");
    }
    if (!context.Create(width, height))
        Fail("OpenGL: cannot create an offscreen view of " + std::to_string(width) + "x" +
             std::to_string(height) + ": " + context.ErrorText());
}

void ClearView(int width, int height)
{
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glClearColor(kSky[0], kSky[1], kSky[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void DrawWorld(const std::vector<PreviewObject*>& objects, const Camera& camera,
               const ViewSettings& view)
{
    // Held for the whole drawing: nothing below asks for another surface.
    const PlanetSurface& planet = SurfaceFor(camera, view.textured);
    DrawPlanetColour(planet, camera, view.textured);
    Camera whole = camera;
    for (PreviewObject* object : objects)
        object->UpdatePreview(&whole, &globalCore.currentContext);

    DrawingContext drawing;
    drawing.uiState = view.uiState;
    drawing.viewportWidth = camera.Width();
    drawing.viewportHeight = camera.Height();
    drawing.camera = &whole;
    double nearest = 0.0;
    double farthest = 0.0;
    if (!SceneDepthRange(objects, camera, planet, nearest, farthest)) {
        DrawObjectsOnce(objects, drawing, view.textured); // nothing with a place to hide
        return;
    }
    // Far to near: what a nearer slab draws lies in front of everything drawn before it.
    for (double slabFar = farthest;;) {
        const double slabNear = std::max(nearest, slabFar / kSlabRatio);
        Camera slab = camera;
        slab.SetClipRange(slabNear, slabFar);
        glClear(GL_DEPTH_BUFFER_BIT);
        planet.DrawDepth(slab);
        DrawGroundDepth(slab);
        drawing.camera = &slab;
        DrawObjectsOnce(objects, drawing, view.textured);
        if (!(slabNear > nearest))
            break;
        slabFar = slabNear;
    }
    glDisable(GL_DEPTH_TEST);
}

Camera PlanetDepthForMarks(const std::vector<PreviewObject*>& objects, const Camera& camera,
                           bool textured)
{
    Camera marks = camera;
    const PlanetSurface& planet = SurfaceFor(camera, textured);
    double nearest = 0.0;
    double farthest = 0.0;
    if (!SceneDepthRange(objects, camera, planet, nearest, farthest))
        return marks;
    marks.SetClipRange(std::max(nearest, farthest * kMarksNearShare), farthest);
    glClear(GL_DEPTH_BUFFER_BIT);
    planet.DrawDepth(marks);
    DrawGroundDepth(marks);
    glDisable(GL_DEPTH_TEST);
    return marks;
}

bool ShownPointsCamera::WorldToScreen(const Vec3d& p, Vec2d& screen) const
{
    return PointVisible(*this, p) && Camera::WorldToScreen(p, screen);
}

void DrawOverlay(const std::vector<PreviewObject*>& objects, const Camera& camera,
                 const ViewSettings& view)
{
    if (!view.overlay)
        return;
    ShownPointsCamera shown(camera);
    CurrentCameraScope current(&shown);
    DrawingContext drawing;
    drawing.uiState = view.uiState;
    drawing.viewportWidth = camera.Width();
    drawing.viewportHeight = camera.Height();
    drawing.camera = &shown;
    BeginOverlay(drawing);
    for (PreviewObject* object : objects)
        object->Draw2DUI(&drawing);
}

std::vector<std::uint8_t> RenderScene(OffscreenContext& context,
                                      const std::vector<PreviewObject*>& objects, Camera& camera,
                                      const ViewSettings& view)
{
    PrepareContext(context, camera.Width(), camera.Height());
    CurrentCameraScope current(&camera);
    ClearView(camera.Width(), camera.Height());
    DrawWorld(objects, camera, view);
    DrawOverlay(objects, camera, view);
    glFinish();
    std::vector<std::uint8_t> pixels;
    if (!context.ReadPixels(pixels))
        Fail("OpenGL: cannot read the rendered view");
    return pixels;
}

void SetSceneClipRange(Camera& camera, const Vec3d& target, double radius)
{
    const double distance = (camera.Eye() - target).Length();
    double nearDistance = std::max((distance - radius) * 0.5, distance * kMinNearShare);
    double farDistance = distance + 2.0 * radius;
    const double planet = globalCore.PlanetRadius();
    const double eyeHeight = camera.Eye().Length() - planet;
    if (planet > 0.0 && eyeHeight > 0.0) {
        nearDistance = std::min(nearDistance, std::max(eyeHeight * 0.5, distance * kMinNearShare));
        farDistance = std::max(farDistance, camera.Eye().Length() + planet);
    }
    camera.SetClipRange(nearDistance, farDistance);
}

Camera FramingCamera(const std::vector<PreviewObject*>& objects, int width, int height)
{
    bool any = false;
    BBox3d box;
    for (PreviewObject* object : objects) {
        if (!object->Valid())
            continue;
        std::vector<Vec3d> points = WorldPoints(*object);
        for (int i = 0; i < kFramingSamples; ++i) {
            Vec3d p, tangent, bend;
            if (object->EvaluatePoint(static_cast<double>(i) / (kFramingSamples - 1), p, tangent,
                                      bend))
                points.push_back(ToWorld(*object, p));
        }
        for (const Vec3d& p : points) {
            if (!any)
                box = BBox3d(p, p);
            box.Include(p);
            any = true;
        }
    }
    const Vec3d centre = any ? (box.min + box.max) * 0.5 : Vec3d();
    double radius = any ? (box.max - box.min).Length() * 0.5 : 1.0;
    if (!(radius > 0.0))
        radius = std::max(1.0, centre.Length() * kMinNearShare);

    // Up is away from the planet centre for a path on the globe, else the world's z axis.
    const Vec3d up = centre.Length() > radius ? centre / centre.Length() : Vec3d(0.0, 0.0, 1.0);
    const Vec3d axis =
        std::fabs(up.x) <= std::fabs(up.y) && std::fabs(up.x) <= std::fabs(up.z)
            ? Vec3d(1.0, 0.0, 0.0)
            : (std::fabs(up.y) <= std::fabs(up.z) ? Vec3d(0.0, 1.0, 0.0) : Vec3d(0.0, 0.0, 1.0));
    const Vec3d back = Unit(axis - up * axis.Dot(up), Vec3d(1.0, 0.0, 0.0));
    const double elevation = kFramingElevation * kDegreesToRadians;
    const Vec3d toEye = up * std::sin(elevation) + back * std::cos(elevation);

    Camera camera;
    const double fovY = kFramingFieldOfView;
    const double halfY = 0.5 * fovY * kDegreesToRadians;
    const double halfX = std::atan(std::tan(halfY) * width / height);
    const double distance = radius / std::sin(std::min(halfX, halfY)) * kFramingMargin;
    camera.Set(centre + toEye * distance, centre, up, fovY, width, height);
    SetSceneClipRange(camera, centre, radius);
    return camera;
}

void WritePng(OutputFile& file, int width, int height, const std::vector<std::uint8_t>& pixels)
{
    // The encoder hands over its bytes without asking whether they arrived: the first failed
    // write is kept, later pieces are dropped, and the failure is reported once it returns.
    std::string error;
    bool written = true;
    const bool encoded = EncodePng(width, height, pixels, [&](const void* data, std::size_t size) {
        if (written)
            written = file.Write(data, size, error);
    });
    if (!written)
        Fail(error);
    if (!encoded)
        Fail(file.Path() + ": cannot encode the PNG image (out of memory)");
}

void WritePngFile(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& pixels)
{
    OutputFile file(path);
    std::string error;
    if (!file.Open(error))
        Fail(error);
    WritePng(file, width, height, pixels);
    if (!file.Commit(error))
        Fail(error);
}
