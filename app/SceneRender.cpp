#include "SceneRender.h"

#include "CommandError.h"
#include "GroundMesh.h"
#include "GroundRasters.h"
#include "ObjectAccess.h"
#include "OutputFile.h"
#include "PngWriter.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = kPi / 180.0;

constexpr int kGlobeShadeStep = 2;   // degrees of latitude and longitude per shaded globe patch
constexpr int kGlobeLineStep = 10;   // degrees between the grid lines of the wire-frame globe
constexpr int kGlobeLineSegment = 2; // degrees of latitude or longitude per grid line segment
constexpr double kAmbient = 0.35;    // share of the globe colour lit without the sun
constexpr double kDiffuse = 0.65;    // share lit by the sun, which shines from the eye
constexpr double kHighLand = 3000.0; // terrain height (scene units) drawn in the highland colour
constexpr float kSky[3] = {0.02f, 0.03f, 0.08f};
constexpr double kSea[3] = {0.10, 0.24, 0.45};
constexpr double kLowLand[3] = {0.16, 0.38, 0.18};
constexpr double kHighLandColour[3] = {0.45, 0.40, 0.30};
constexpr double kGridColour[3] = {0.25, 0.35, 0.55};

constexpr int kFramingSamples = 201;         // curve samples per object, t from 0 to 1, for framing
constexpr double kFramingElevation = 55.0;   // degrees above the curve's horizon
constexpr double kFramingFieldOfView = 45.0; // degrees, vertical
constexpr double kFramingMargin = 1.15;      // distance factor beyond the one that just fits
constexpr double kMinNearShare = 1e-3;     // the near distance never drops below this share of the
                                           // eye's distance to the target
constexpr double kEyeOutsideMargin = 1e-6; // relative; an eye this close to the surface is inside

Vec3d Unit(const Vec3d& v, const Vec3d& fallback)
{
    const double length = v.Length();
    return length > 0.0 ? v / length : fallback;
}

bool FacesEye(const Vec3d& p, const Vec3d& eye)
{
    return (eye - p).Dot(p) > 0.0;
}

void LoadCameraMatrices(const Camera& camera)
{
    const Matrix projection = camera.ProjectionMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixd(&projection.m[0][0]);
    const Matrix view = camera.ViewMatrix(); // row-vector layout is OpenGL's column-major one
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(&view.m[0][0]);
}

void RestoreMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// The surface colour at p, lit by a sun behind the eye.
void GlobeVertex(const Vec3d& p, const Vec3d& eye, double radius)
{
    const double* base = kSea;
    double mixed[3];
    // A procedural terrain colours the globe itself; rasters draw their own mesh over the sphere,
    // which keeps the sea's colour elsewhere.
    if (globalCore.HasTerrain() && GroundRasters::Installed() == nullptr) {
        FunContext context = globalCore.currentContext;
        context.evalPosition = p;
        const double share = std::clamp(globalCore.PlanetHeight(&context, 0) / kHighLand, 0.0, 1.0);
        for (int i = 0; i < 3; ++i)
            mixed[i] = kLowLand[i] + (kHighLandColour[i] - kLowLand[i]) * share;
        base = mixed;
    }
    const double light =
        kAmbient + kDiffuse * std::max(0.0, (p / radius).Dot(Unit(eye, Vec3d(0.0, 0.0, 1.0))));
    glColor3d(base[0] * light, base[1] * light, base[2] * light);
    glVertex3d(p.x, p.y, p.z);
}

void DrawShadedGlobe(const Vec3d& eye, double radius)
{
    glBegin(GL_TRIANGLES);
    for (int latitude = -90; latitude < 90; latitude += kGlobeShadeStep) {
        for (int longitude = -180; longitude < 180; longitude += kGlobeShadeStep) {
            const Vec3d a = SpherePoint(radius, latitude, longitude);
            const Vec3d b = SpherePoint(radius, latitude, longitude + kGlobeShadeStep);
            const Vec3d c =
                SpherePoint(radius, latitude + kGlobeShadeStep, longitude + kGlobeShadeStep);
            const Vec3d d = SpherePoint(radius, latitude + kGlobeShadeStep, longitude);
            if (!FacesEye(a, eye) && !FacesEye(b, eye) && !FacesEye(c, eye) && !FacesEye(d, eye))
                continue;
            for (const Vec3d* v : {&a, &b, &c, &a, &c, &d})
                GlobeVertex(*v, eye, radius);
        }
    }
    glEnd();
}

void GridSegment(const Vec3d& a, const Vec3d& b, const Vec3d& eye)
{
    if (!FacesEye(a, eye) || !FacesEye(b, eye))
        return;
    glVertex3d(a.x, a.y, a.z);
    glVertex3d(b.x, b.y, b.z);
}

void DrawGlobeGrid(const Vec3d& eye, double radius)
{
    glColor3dv(kGridColour);
    glBegin(GL_LINES);
    for (int latitude = -90 + kGlobeLineStep; latitude < 90; latitude += kGlobeLineStep)
        for (int longitude = -180; longitude < 180; longitude += kGlobeLineSegment)
            GridSegment(SpherePoint(radius, latitude, longitude),
                        SpherePoint(radius, latitude, longitude + kGlobeLineSegment), eye);
    for (int longitude = -180; longitude < 180; longitude += kGlobeLineStep)
        for (int latitude = -90; latitude < 90; latitude += kGlobeLineSegment)
            GridSegment(SpherePoint(radius, latitude, longitude),
                        SpherePoint(radius, latitude + kGlobeLineSegment, longitude), eye);
    glEnd();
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

// The planet as the views show it behind the objects: shaded in the textured view, a grid of
// latitudes and longitudes in the wire-frame view. Without depth testing the objects, drawn
// later, always lie in front.
void DrawPlanet(const Camera& camera, bool textured)
{
    const double radius = globalCore.PlanetRadius();
    const Vec3d eye = camera.Eye();
    if (!(radius > 0.0) || eye.Length() <= radius * (1.0 + kEyeOutsideMargin))
        return;
    LoadCameraMatrices(camera);
    if (textured) {
        DrawShadedGlobe(eye, radius);
        // The rasters' ground hides its own far slopes; the objects still draw over everything.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        DrawGroundMesh(camera);
        glDisable(GL_DEPTH_TEST);
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        DrawGlobeGrid(eye, radius);
    }
    RestoreMatrices();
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

void DrawObjects(const std::vector<PreviewObject*>& objects, Camera& camera,
                 const ViewSettings& view)
{
    DrawingContext drawing;
    drawing.uiState = view.uiState;
    drawing.viewportWidth = camera.Width();
    drawing.viewportHeight = camera.Height();
    drawing.camera = &camera;
    for (PreviewObject* object : objects) {
        object->UpdatePreview(&camera, &globalCore.currentContext);
        if (view.textured)
            object->TextureDraw(&drawing);
        else
            object->WireDraw(&drawing);
    }
    if (view.overlay) {
        BeginOverlay(drawing);
        for (PreviewObject* object : objects)
            object->Draw2DUI(&drawing);
    }
}

std::vector<std::uint8_t> RenderScene(OffscreenContext& context,
                                      const std::vector<PreviewObject*>& objects, Camera& camera,
                                      const ViewSettings& view)
{
    PrepareContext(context, camera.Width(), camera.Height());
    CurrentCameraScope current(&camera);
    ClearView(camera.Width(), camera.Height());
    DrawPlanet(camera, view.textured);
    DrawObjects(objects, camera, view);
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
