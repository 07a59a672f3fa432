#pragma once

#include "OffscreenContext.h"
#include "VexaCore.h"

#include <cstdint>
#include <string>
#include <vector>

// Drawing the scene the way the host's views do: the planet (when the eye is above it), then
// every object's preview and 3D drawing through the host interface, hidden where the planet is in
// front of it, then optionally the 2D overlay. Rendering happens in an offscreen OpenGL context.
//
// Depth: the planet's colour is drawn first with planes of its own (its surface is built around
// the eye, so it shows from a metre above the ground to far out in space). The objects are then
// drawn in depth slabs, far to near, each spanning at most a fixed ratio of distances so that a
// 24-bit depth buffer resolves a fixed share of the distance everywhere; each slab first lays
// down the planet's depth over its own range (and the nearest depth where the planet lies nearer
// than the slab). The planet's depth sits a pixel's size below its surface, so a path lying on the
// ground still shows; PlanetHides answers with the same tolerance.

struct ViewSettings
{
    bool textured = false; // the textured view; the wire-frame view otherwise
    bool overlay = false;  // draw each object's 2D overlay after the 3D view
    VexaUIState uiState;   // what the overlay is told about the keys held and the UI level
};

// Makes the context current at width x height (creating it on first use); throws a CommandError
// when OpenGL is not available.
void PrepareContext(OffscreenContext& context, int width, int height);

// Draws objects seen by camera into context and returns the pixels (RGBA, row 0 at the top).
// The camera is the core's current camera while drawing.
std::vector<std::uint8_t> RenderScene(OffscreenContext& context,
                                      const std::vector<PreviewObject*>& objects, Camera& camera,
                                      const ViewSettings& view);

// The pieces of RenderScene, drawing into the current OpenGL context (the window draws with
// them too). ClearView sets the viewport and clears to the sky colour; DrawPlanet draws the
// planet's colour alone (nothing when the eye is not above it); DrawWorld draws the planet and
// gives every object its preview and its 3D drawing with depth that matches the world (the
// camera's own clip range is not used: the planes are chosen here); DrawOverlay draws every
// object's 2D overlay when view.overlay is set.
void ClearView(int width, int height);
void DrawPlanet(const Camera& camera, bool textured);
void DrawWorld(const std::vector<PreviewObject*>& objects, const Camera& camera,
               const ViewSettings& view);
void DrawOverlay(const std::vector<PreviewObject*>& objects, const Camera& camera,
                 const ViewSettings& view);
// After DrawWorld, for marks drawn in 3D over the objects with a depth test: the depth buffer
// cleared and the planet's depth laid down again for one camera whose planes hold every object
// (coarser than the slabs', finer than a pixel's depth for marks at the objects), returned; depth
// testing is left off.
Camera PlanetDepthForMarks(const std::vector<PreviewObject*>& objects, const Camera& camera,
                           bool textured);

// The world bounds of the objects' points and sampled curves; false when there is nothing.
bool PathBounds(const std::vector<PreviewObject*>& objects, BBox3d& box);

// Whether the planet, as drawn, lies between camera's eye and p: the segment from the eye to p
// passes inside the planet sphere lowered by the drawing's depth tolerance (one pixel of the view
// at p's distance). False when there is no planet or the eye is not above the sphere (nothing of
// the planet is drawn then).
bool PlanetHides(const Camera& camera, const Vec3d& p);
// Whether camera shows p: in front of the eye plane and not hidden by the planet.
bool PointVisible(const Camera& camera, const Vec3d& p);

// The camera the 2D overlay is drawn with (as the core's current camera): it projects only what
// the view shows, so an object's marks at points behind the planet are left out as those at
// points behind the eye are.
class ShownPointsCamera : public Camera
{
public:
    explicit ShownPointsCamera(const Camera& camera) : Camera(camera) {}
    bool WorldToScreen(const Vec3d& p, Vec2d& screen) const override;
};

// A camera of width x height pixels that frames every curve of objects, looking down on it at
// an angle; "down" is towards the planet centre when the curves lie away from it.
Camera FramingCamera(const std::vector<PreviewObject*>& objects, int width, int height);

// The point at latitude and longitude (degrees) on the sphere of the given radius around the
// world origin; z points north.
Vec3d SpherePoint(double radius, double latitude, double longitude);
// The inverse: latitude and longitude (degrees, longitude in -180 to 180) of the direction of p
// and its distance from the world origin. The origin itself gives 0, 0 and 0.
void SphereCoordinates(const Vec3d& p, double& latitude, double& longitude, double& radius);

// Near and far distances that cover a scene of the given radius around target, and the planet
// when the eye is outside it.
void SetSceneClipRange(Camera& camera, const Vec3d& target, double radius);

class OutputFile;

// Encodes the pixels as a PNG into file (open, not yet finished); throws a CommandError naming
// the file when a write fails or the encoder runs out of memory.
void WritePng(OutputFile& file, int width, int height, const std::vector<std::uint8_t>& pixels);
// The pixels as a PNG file through an OutputFile; throws a CommandError naming path on failure.
void WritePngFile(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& pixels);

// While alive, camera is the core's current camera (hit tests and the overlay read it there).
class CurrentCameraScope
{
public:
    explicit CurrentCameraScope(Camera* camera) : m_previous(globalCore.currentCamera)
    {
        globalCore.currentCamera = camera;
    }
    ~CurrentCameraScope() { globalCore.currentCamera = m_previous; }
    CurrentCameraScope(const CurrentCameraScope&) = delete;
    CurrentCameraScope& operator=(const CurrentCameraScope&) = delete;

private:
    Camera* m_previous;
};
