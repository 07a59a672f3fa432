#include "CommandError.h"
#include "Commands.h"

#include <memory>

// The window's command: its work is the window's own library (viewer/), passed in the setup.
namespace {
struct ViewArguments
{
    ViewOptions options;
    std::string sizeText;   // --size WxH, when given
    std::string cameraText; // --camera EYE:TARGET:FOV, when given
};
} // namespace

void AddViewCommand(CLI::App& app, const CommandSetup& setup)
{
    auto window = std::make_shared<ViewArguments>();
    CLI::App* command =
        app.add_subcommand("view", "the editing window: place, edit and save paths with the mouse");
    command->add_option("PROJECT", window->options.project, "project file to open")
        ->type_name("FILE");
    command
        ->add_option("--script", window->options.script,
                     "run the input events of FILE, one frame per line, then close")
        ->type_name("FILE");
    CLI::Option* sizeOption =
        AddSizeOption(*command, window->sizeText, "window size (default 1280x800)");
    CLI::Option* cameraOption =
        AddCameraOption(*command, window->cameraText,
                        "eye and target (x,y,z world) and vertical field of view (degrees) of "
                        "the first view; default: a view of every path");
    AddTerrainOption(*command, window->options.terrain);
    command->callback([window, sizeOption, cameraOption, &setup] {
        ViewOptions& options = window->options;
        ReadSize(sizeOption, window->sizeText, options.width, options.height);
        ReadCamera(cameraOption, window->cameraText, options.camera);
        setup.run = [window, &setup](std::ostream& o) {
            if (setup.viewRunner == nullptr)
                Fail("view: this build of qzhost has no window");
            setup.viewRunner(window->options, setup.modulePath, o);
        };
    });
}
