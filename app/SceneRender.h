#pragma once

#include "OffscreenContext.h"
#include "VexaCore.h"

#include <cstdint>
#include <string>
#include <vector>

// Drawing the scene the way the host's views do: the planet (when the eye is outside it), then
// every object's preview and 3D drawing through the host interface, then optionally the 2D
// overlay. Rendering happens in an offscreen OpenGL context.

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
// planet behind everything (nothing when the eye is inside it) with camera's clip range;
// DrawObjects gives every object its preview and 3D drawing, then optionally the overlay.
void ClearView(int width, int height);
void DrawPlanet(const Camera& camera, bool textured);
void DrawObjects(const std::vector<PreviewObject*>& objects, Camera& camera,
                 const ViewSettings& view);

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
