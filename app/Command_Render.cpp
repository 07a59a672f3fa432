#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "GroundRasters.h"
#include "OutputFile.h"
#include "SceneRender.h"

#include <memory>

namespace {
struct RenderOptions
{
    std::string project;
    bool textured = false; // --view textured; wire otherwise
    bool overlay = false;
    int width = 800;  // pixels
    int height = 600; // pixels
    std::optional<CameraPlacement> camera;
    std::vector<std::string> terrain; // elevation rasters: the ground drawn
    std::string output;
};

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

void RunRender(const RenderOptions& options, const std::string& modulePath, std::ostream& out)
{
    RequireOutputApartFromInputs(options.output, InputAndTerrain(options.project, options.terrain));
    HostSession session;
    OpenProjectOrFail(session, modulePath, options.project);
    const GroundRasters ground(options.terrain);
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
    ground.RequireReadable();
    WritePngFile(options.output, options.width, options.height, pixels);
    if (OutputFile::IsStandardOutputPath(options.output))
        return;
    out << "wrote " << options.output << ": " << (options.textured ? "textured" : "wire-frame")
        << " view, " << options.width << "x" << options.height << "\n";
}

struct RenderArguments
{
    RenderOptions options;
    std::string view;       // wire or textured
    std::string sizeText;   // --size WxH, when given
    std::string cameraText; // --camera EYE:TARGET:FOV, when given
};
} // namespace

void AddRenderCommand(CLI::App& app, const CommandSetup& setup)
{
    auto render = std::make_shared<RenderArguments>();
    CLI::App* command = app.add_subcommand("render", "the view as a PNG image");
    AddProjectArgument(*command, render->options.project);
    command->add_option("--view", render->view, "wire-frame or textured view")
        ->type_name("wire|textured")
        ->required()
        ->check(Quiet(CLI::IsMember({"wire", "textured"})));
    command->add_flag("--overlay", render->options.overlay,
                      "the 2D overlay with both modifier keys held: a ring at every point");
    CLI::Option* sizeOption =
        AddSizeOption(*command, render->sizeText, "image size in pixels (default 800x600)");
    AddTerrainOption(*command, render->options.terrain);
    CLI::Option* cameraOption =
        AddCameraOption(*command, render->cameraText,
                        "eye and target (x,y,z world) and vertical field of view (degrees); "
                        "default: a camera that frames every curve");
    command->add_option("-o,--output", render->options.output, "PNG file to write")
        ->required()
        ->type_name("FILE.png");
    command->callback([render, sizeOption, cameraOption, &setup] {
        RenderOptions& options = render->options;
        options.textured = render->view == "textured";
        ReadSize(sizeOption, render->sizeText, options.width, options.height);
        ReadCamera(cameraOption, render->cameraText, options.camera);
        setup.run = [render, &setup](std::ostream& o) {
            RunRender(render->options, setup.modulePath, o);
        };
    });
}
