#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "OutputFile.h"
#include "SceneRender.h"

namespace {
// Up for a given camera: away from the planet centre at the target, unless that runs along the
// view; then the world's z axis, or its y axis when the view runs along z.
Vec3d CameraUp(const CameraPlacement& placement)
{
    const Vec3d view = placement.target - placement.eye;
    const Vec3d candidates[3] = {placement.target, Vec3d(0.0, 0.0, 1.0), Vec3d(0.0, 1.0, 0.0)};
    for (const Vec3d& up : candidates)
        if (up.Cross(view).Length() > 0.0)
            return up;
    return candidates[2];
}
} // namespace

void RunRender(const RenderOptions& options, const std::string& modulePath, std::ostream& out)
{
    RequireOutputApartFromInputs(options.output, {options.project});
    HostSession session;
    OpenProjectOrFail(session, modulePath, options.project);
    Camera camera;
    if (options.camera) {
        const CameraPlacement& placement = *options.camera;
        camera.Set(placement.eye, placement.target, CameraUp(placement), placement.fovY,
                   options.width, options.height);
        SetSceneClipRange(camera, placement.target, (placement.target - placement.eye).Length());
    } else {
        camera = FramingCamera(session.Objects(), options.width, options.height);
    }

    ViewSettings view;
    view.textured = options.textured;
    view.overlay = options.overlay;
    // With both modifier keys held the overlay rings every point of an object being edited.
    view.uiState.level = 2;
    view.uiState.modifiers.keyA = true;
    view.uiState.modifiers.keyB = true;

    OffscreenContext context;
    const std::vector<std::uint8_t> pixels = RenderScene(context, session.Objects(), camera, view);
    WritePngFile(options.output, options.width, options.height, pixels);
    if (OutputFile::IsStandardOutputPath(options.output))
        return;
    out << "wrote " << options.output << ": " << (options.textured ? "textured" : "wire-frame")
        << " view, " << options.width << "x" << options.height << "\n";
}
