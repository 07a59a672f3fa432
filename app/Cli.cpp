#include "Cli.h"

#include "CommandError.h"
#include "Commands.h"
#include "DisplayText.h"
#include "HostSession.h"
#include "OptionChecks.h"
#include "OptionText.h"
#include "OutputFile.h"
#include "TrackCommands.h"
#include "VideoEncoder.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace {
constexpr int kExitDone = 0;
constexpr int kMinPathCount = 2;      // the start and the end
constexpr int kMaxPathCount = 100000; // bounds the output
constexpr int kMinNumPoints = 4;      // "Num Points" range
constexpr int kMaxNumPoints = 64;
constexpr int kMinFps = 1;
constexpr int kMaxFps = 240;
constexpr double kMaxFlightFrames = 1000000.0; // duration * fps; bounds the keys and the renders

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One line of valid UTF-8 for the terminal, whatever the text holds (names and file names are
// quoted as they came): line breaks as spaces, other control characters written out.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return VisibleText(text);
}

// A word of the command line that reads as a number that is not finite ("-inf", "-nan"), and
// what it is the value of: the parser takes words that start with '-' for options, so they surface
// as a missing value or an unknown option. The owner is the nearest option before it with only
// numbers between (a value of --nearest X Y Z), else the subcommand's positionals; empty when no
// word is such a number.
struct NonFiniteWord
{
    std::string word;
    std::string owner;
};

bool ReadsAsNumber(const std::string& word)
{
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size();
}

NonFiniteWord FindNonFiniteWord(const CLI::App& app, int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word.front() != '-' || !ReadsAsNumber(word) ||
            std::isfinite(std::strtod(word.c_str(), nullptr)))
            continue;
        int before = i - 1;
        while (before > 0 && ReadsAsNumber(argv[before]))
            --before;
        const std::string option = before > 0 ? argv[before] : "";
        if (option.size() > 1 && option.front() == '-' && option.find('=') == std::string::npos)
            return {word, option};
        std::string positionals;
        for (const CLI::App* command : app.get_subcommands())
            for (const CLI::Option* o : command->get_options())
                if (o->get_positional() && o->get_name() != "PROJECT")
                    positionals += (positionals.empty() ? "" : " ") + o->get_name();
        return {word, positionals};
    }
    return {};
}

// A parser of a structured option value, run once the option is read.
CLI::Validator StructuredValue(std::function<bool(const std::string&, std::string&)> check,
                               const std::string& name)
{
    return CLI::Validator(
        [check](std::string& text) {
            std::string why;
            return check(text, why) ? std::string() : text + ": " + why;
        },
        name);
}

// Standard output is checked once everything is printed: a report that did not arrive (a full
// disk, a closed pipe) fails the run with one line, unless it failed already.
int FlushOutput(int status, std::ostream& out, std::ostream& err)
{
    errno = 0;
    out.flush();
    if (out || status != kExitDone)
        return status;
    err << "qzhost: standard output: cannot write"
        << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << "\n";
    return CommandError::Failure;
}

// The chosen subcommand's work, stored by its callback once the command line is read.
using Run = std::function<void(std::ostream&)>;

// Checks of the structured option values; the same parsers read the values once checked.
const CLI::Validator kImageSize = StructuredValue(
    [](const std::string& text, std::string& why) {
        int w = 0;
        int h = 0;
        return ParseImageSize(text, w, h, why);
    },
    "");
const CLI::Validator kCameraText = StructuredValue(
    [](const std::string& text, std::string& why) {
        Vec3d eye;
        Vec3d target;
        double fov = 0.0;
        return ParseCameraText(text, eye, target, fov, why);
    },
    "");
const CLI::Validator kSelectRange = StructuredValue(
    [](const std::string& text, std::string& why) {
        int low = 0;
        int high = 0;
        return ParseSelectRange(text, low, high, why);
    },
    "");

// The project file every query and edit reads, a required positional.
void AddProjectArgument(CLI::App& command, std::string& project)
{
    command.add_option("PROJECT", project, "project file")->required()->type_name("FILE");
}

// --object INDEX: which object of the project, 0 for the first.
void AddObjectOption(CLI::App& command, std::size_t& object)
{
    command.add_option("--object", object, "index of the object in the project")
        ->type_name("INDEX")
        ->transform(WholeNumber(0, kLargestIndex))
        ->default_str("0");
}

CLI::Option* AddSizeOption(CLI::App& command, std::string& text, const std::string& help)
{
    return command.add_option("--size", text, help)->type_name("WxH")->check(kImageSize);
}

CLI::Option* AddCameraOption(CLI::App& command, std::string& text, const std::string& help)
{
    return command.add_option("--camera", text, help)
        ->type_name("EYE:TARGET:FOV")
        ->check(kCameraText);
}

// The size and camera options, read into the options once given (their text is checked already).
void ReadSize(const CLI::Option* option, const std::string& text, int& width, int& height)
{
    std::string why;
    if (option->count() > 0)
        ParseImageSize(text, width, height, why);
}

void ReadCamera(const CLI::Option* option, const std::string& text,
                std::optional<CameraPlacement>& camera)
{
    if (option->count() == 0)
        return;
    CameraPlacement placement;
    std::string why;
    ParseCameraText(text, placement.eye, placement.target, placement.fovY, why);
    camera = placement;
}

// Each subcommand's setup: its options, and a callback that checks what the options cannot
// check one by one and stores the work into run. The options live as long as the callbacks
// (shared with them); modulePath is read when the work runs.

void AddDemoCommand(CLI::App& app, const std::string& modulePath, Run& run)
{
    auto demo = std::make_shared<DemoOptions>();
    CLI::App* command = app.add_subcommand(
        "demo", "place a path on a globe, edit it with mouse and parameters, report, and write "
                "DIR/demo.qzp, DIR/wire.png and DIR/textured.png");
    command->add_option("--out", demo->outFolder, "output folder")
        ->type_name("DIR")
        ->default_str(demo->outFolder);
    command->callback([demo, &modulePath, &run] {
        run = [demo, &modulePath](std::ostream& o) { RunDemo(*demo, modulePath, o); };
    });
}

void AddNewCommand(CLI::App& app, const std::string& modulePath, Run& run)
{
    auto made = std::make_shared<NewOptions>();
    CLI::App* command =
        app.add_subcommand("new", "a project with one path object through the points of a file");
    command->add_option("--points", made->pointsPath, "text file, one \"x y z\" per line")
        ->required()
        ->type_name("FILE");
    command->add_flag("--closed", made->closed,
                      "make a closed path: a loop through every point and back to the first, "
                      "3 points or more");
    command->add_option("-o,--output", made->output, "project file to write")
        ->required()
        ->type_name("PROJECT");
    command->callback([made, &modulePath, &run] {
        run = [made, &modulePath](std::ostream& o) { RunNew(*made, modulePath, o); };
    });
}

void AddInfoCommand(CLI::App& app, const std::string& modulePath, Run& run)
{
    auto info = std::make_shared<InfoOptions>();
    CLI::App* command = app.add_subcommand("info", "every object of a project");
    AddProjectArgument(*command, info->project);
    command->add_flag("--json", info->json, "print JSON");
    command->callback([info, &modulePath, &run] {
        run = [info, &modulePath](std::ostream& o) { RunInfo(*info, modulePath, o); };
    });
}

struct AtArguments
{
    AtOptions options;
    double t = 0.0; // --t, when given
    double s = 0.0; // --s, when given
};

void AddAtCommand(CLI::App& app, const std::string& modulePath, Run& run)
{
    auto at = std::make_shared<AtArguments>();
    CLI::App* command =
        app.add_subcommand("at", "point, tangent and bend at a parameter or a distance");
    AddProjectArgument(*command, at->options.project);
    CLI::Option* tOption = command->add_option("--t", at->t, "curve parameter, 0 to 1")
                               ->type_name("T")
                               ->check(kFinite)
                               ->check(kZeroToOne);
    CLI::Option* sOption =
        command
            ->add_option("--s", at->s,
                         "distance along the path from its start, 0 to the length (a closed "
                         "path: any, taken modulo the lap)")
            ->type_name("S")
            ->check(kFinite);
    tOption->excludes(sOption);
    AddObjectOption(*command, at->options.object);
    command->add_flag("--json", at->options.json, "print JSON");
    command->callback([at, tOption, sOption, &modulePath, &run] {
        if (tOption->count() == 0 && sOption->count() == 0)
            throw CLI::RequiredError("--t or --s");
        if (tOption->count() > 0)
            at->options.t = at->t;
        else
            at->options.s = at->s;
        run = [at, &modulePath](std::ostream& o) { RunAt(at->options, modulePath, o); };
    });
}

struct PathArguments
{
    PathOptions options;
    int count = 0;              // --count, when given
    double step = 0.0;          // --step, when given
    std::string format = "csv"; // csv or json
};

void AddPathCommand(CLI::App& app, const std::string& modulePath, Run& run)
{
    auto path = std::make_shared<PathArguments>();
    CLI::App* command =
        app.add_subcommand("path", "samples at equal arc-length spacing from start to end");
    AddProjectArgument(*command, path->options.project);
    CLI::Option* countOption =
        command
            ->add_option("--count", path->count,
                         "number of samples, start and end included (a closed path: one lap "
                         "from point 0, which is not repeated), 2 to 100000")
            ->type_name("N")
            ->transform(WholeNumber(kMinPathCount, kMaxPathCount));
    CLI::Option* stepOption =
        command->add_option("--step", path->step, "spacing of the samples along the path, above 0")
            ->type_name("DIST")
            ->check(kFinite)
            ->check(kAboveZero);
    countOption->excludes(stepOption);
    command->add_option("--format", path->format, "output format")
        ->type_name("csv|json")
        ->check(Quiet(CLI::IsMember({"csv", "json"})))
        ->default_str("csv");
    command->add_flag("--world", path->options.world, "world coordinates (default: the object's)");
    AddObjectOption(*command, path->options.object);
    command->add_option("-o,--output", path->options.output, "file to write instead of printing")
        ->type_name("FILE");
    command->callback([path, countOption, stepOption, &modulePath, &run] {
        if (countOption->count() == 0 && stepOption->count() == 0)
            throw CLI::RequiredError("--count or --step");
        if (countOption->count() > 0)
            path->options.count = path->count;
        else
            path->options.step = path->step;
        path->options.json = path->format == "json";
        run = [path, &modulePath](std::ostream& o) { RunPath(path->options, modulePath, o); };
    });
}

struct ClosestArguments
{
    ClosestOptions options;
    std::vector<double> nearest; // --nearest X Y Z, when given
};

void AddClosestCommand(CLI::App& app, const std::string& modulePath, Run& run)
{
    auto closest = std::make_shared<ClosestArguments>();
    Vec3d& position = closest->options.position;
    CLI::App* command = app.add_subcommand(
        "closest", "the path point nearest to the line through a position and the planet "
                   "centre (the world origin), as the host asks; prints found: false and "
                   "no point when the line passes far from the path. With --nearest, the path "
                   "point nearest to the position itself, and its distance");
    AddProjectArgument(*command, closest->options.project);
    CLI::Option* xOption =
        command->add_option("X", position.x, "position in the path's own coordinates")
            ->type_name("NUMBER")
            ->check(kFinite);
    command->add_option("Y", position.y)->type_name("NUMBER")->check(kFinite);
    // Positionals fill in order: a Z means all three.
    CLI::Option* zOption =
        command->add_option("Z", position.z)->type_name("NUMBER")->check(kFinite);
    CLI::Option* nearestOption =
        command
            ->add_option("--nearest", closest->nearest,
                         "instead of X Y Z: the path point nearest to this position (path's own "
                         "coordinates), over the whole path")
            ->type_name("NUMBER")
            ->expected(3)
            ->check(kFinite);
    AddObjectOption(*command, closest->options.object);
    command->add_flag("--json", closest->options.json, "print JSON");
    command->callback([closest, xOption, zOption, nearestOption, &modulePath, &run] {
        if (nearestOption->count() > 0) {
            if (xOption->count() > 0)
                throw CLI::ValidationError("--nearest", "takes the place of X Y Z");
            const std::vector<double>& n = closest->nearest;
            closest->options.position = Vec3d(n[0], n[1], n[2]);
            closest->options.nearest = true;
        } else if (zOption->count() == 0) {
            throw CLI::RequiredError("X Y Z (or --nearest X Y Z)");
        }
        run = [closest, &modulePath](std::ostream& o) {
            RunClosest(closest->options, modulePath, o);
        };
    });
}

struct EditArguments
{
    EditOptions options;
    int numPoints = 0;      // --num-points, when given
    std::string selectText; // --select LOW:HIGH, when given
    double offset = 0.0;    // --offset, when given
};

void AddEditCommand(CLI::App& app, const std::string& modulePath, Run& run)
{
    auto edit = std::make_shared<EditArguments>();
    CLI::App* command =
        app.add_subcommand("edit", "parameter changes as the parameter panel sends them");
    AddProjectArgument(*command, edit->options.project);
    CLI::Option* numPointsOption =
        command->add_option("--num-points", edit->numPoints, "resample to N points, 4 to 64")
            ->type_name("N")
            ->transform(WholeNumber(kMinNumPoints, kMaxNumPoints));
    command->add_flag("--flip", edit->options.flip, "reverse the point order");
    CLI::Option* selectOption =
        command->add_option("--select", edit->selectText, "select points LOW to HIGH, 0 to 63")
            ->type_name("LOW:HIGH")
            ->check(kSelectRange);
    command->add_flag("--drop", edit->options.drop, "drop the selected points to the ground");
    CLI::Option* offsetOption =
        command
            ->add_option("--offset", edit->offset,
                         "\"Ground Offset\": height above the ground for the drop")
            ->type_name("H")
            ->check(kFinite);
    AddObjectOption(*command, edit->options.object);
    command->add_option("-o,--output", edit->options.output, "project file to write")
        ->required()
        ->type_name("OUT");
    command->callback([edit, numPointsOption, selectOption, offsetOption, &modulePath, &run] {
        EditOptions& options = edit->options;
        if (numPointsOption->count() > 0)
            options.numPoints = edit->numPoints;
        if (selectOption->count() > 0) {
            int low = 0;
            int high = 0;
            std::string why;
            ParseSelectRange(edit->selectText, low, high, why);
            options.selectLow = low;
            options.selectHigh = high;
        }
        if (offsetOption->count() > 0)
            options.offset = edit->offset;
        run = [edit, &modulePath](std::ostream& o) { RunEdit(edit->options, modulePath, o); };
    });
}

struct RenderArguments
{
    RenderOptions options;
    std::string view;       // wire or textured
    std::string sizeText;   // --size WxH, when given
    std::string cameraText; // --camera EYE:TARGET:FOV, when given
};

void AddRenderCommand(CLI::App& app, const std::string& modulePath, Run& run)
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
    CLI::Option* cameraOption =
        AddCameraOption(*command, render->cameraText,
                        "eye and target (x,y,z world) and vertical field of view (degrees); "
                        "default: a camera that frames every curve");
    command->add_option("-o,--output", render->options.output, "PNG file to write")
        ->required()
        ->type_name("FILE.png");
    command->callback([render, sizeOption, cameraOption, &modulePath, &run] {
        RenderOptions& options = render->options;
        options.textured = render->view == "textured";
        ReadSize(sizeOption, render->sizeText, options.width, options.height);
        ReadCamera(cameraOption, render->cameraText, options.camera);
        run = [render, &modulePath](std::ostream& o) { RunRender(render->options, modulePath, o); };
    });
}

struct AnimateArguments
{
    AnimateOptions options;
    std::string up = "radial"; // radial or rmf
    std::string sizeText;      // --size WxH, when given
    double speed = 0.0;        // --speed, when given
};

// What the animate options cannot check one by one: an output, the keys file's kind, at most one
// output on standard output, a size and a program for a video, and the number of frames.
void CheckAnimateOutputs(const AnimateOptions& animate)
{
    if (animate.keys.empty() && animate.framesFolder.empty() && animate.video.empty())
        throw CLI::ValidationError("animate", "--keys, --frames or --video is required");
    if (!animate.keys.empty()) {
        if (!animate.keysJson && !EndsWith(animate.keys, ".csv") &&
            !OutputFile::IsStandardOutputPath(animate.keys)) // "-" prints CSV
            throw CLI::ValidationError("--keys", "the file name must end in .csv or .json");
    }
    if (OutputFile::IsStandardOutputPath(animate.keys) &&
        OutputFile::IsStandardOutputPath(animate.video)) // the two would mix in one stream
        throw CLI::ValidationError("--video", "- and --keys - both write to standard output");
    if (!animate.video.empty()) {
        if (animate.width % 2 != 0 || animate.height % 2 != 0)
            throw CLI::ValidationError("--size", "a video needs an even width and height");
        std::string why;
        if (!VideoAvailable(why))
            throw CLI::ValidationError("--video", why);
    }
    if (animate.duration * animate.fps > kMaxFlightFrames)
        throw CLI::ValidationError("--duration", "more than 1000000 frames at this rate");
}

// The flight's timing, motion and frame; the --speed option is returned for the callback.
CLI::Option* AddFlightOptions(CLI::App& command, AnimateArguments& animate)
{
    AnimateOptions& options = animate.options;
    command.add_option("--duration", options.duration, "length of the flight in seconds")
        ->required()
        ->type_name("SEC")
        ->check(kFinite)
        ->check(kAboveZero);
    command.add_option("--fps", options.fps, "frames per second, 1 to 240")
        ->required()
        ->type_name("N")
        ->transform(WholeNumber(kMinFps, kMaxFps));
    CLI::Option* speedOption =
        command
            .add_option("--speed", animate.speed,
                        "scene units per second (default: the whole path in the duration)")
            ->type_name("V")
            ->check(kFinite)
            ->check(kAboveZero);
    command.add_flag("--ease-in", options.easeIn, "start from rest");
    command.add_flag("--ease-out", options.easeOut, "come to rest at the end");
    command.add_flag("--ping-pong", options.pingPong,
                     "back and forth between the ends (default: an open path stops at "
                     "its end, a closed one goes round lap after lap)");
    command
        .add_option("--up", animate.up,
                    "up away from the planet centre, or carried "
                    "along without twist")
        ->type_name("radial|rmf")
        ->check(Quiet(CLI::IsMember({"radial", "rmf"})))
        ->default_str("radial");
    command.add_flag("--bank", options.bank, "roll into turns");
    command
        .add_option("--look-ahead", options.lookAhead,
                    "look at the path point this far ahead (scene units)")
        ->type_name("DIST")
        ->check(kFinite)
        ->check(kZeroOrMore);
    return speedOption;
}

void AddAnimateCommand(CLI::App& app, const std::string& modulePath, std::ostream& err, Run& run)
{
    auto animate = std::make_shared<AnimateArguments>();
    AnimateOptions& options = animate->options;
    CLI::App* command = app.add_subcommand(
        "animate", "a flight along a path: keyframes, rendered frames or a video");
    AddProjectArgument(*command, options.project);
    CLI::Option* speedOption = AddFlightOptions(*command, *animate);
    AddObjectOption(*command, options.object);
    command->add_option("--keys", options.keys, "keyframes to write, CSV or JSON")
        ->type_name("FILE.csv|FILE.json");
    command
        ->add_option("--frames", options.framesFolder,
                     "folder for the rendered frames frame_0001.png, ...")
        ->type_name("DIR");
    command->add_option("--video", options.video, "H.264 video to write (needs ffmpeg)")
        ->type_name("FILE.mp4");
    CLI::Option* sizeOption =
        AddSizeOption(*command, animate->sizeText, "rendered size in pixels (default 640x360)");
    command->callback([animate, speedOption, sizeOption, &modulePath, &err, &run] {
        AnimateOptions& options = animate->options;
        options.rmf = animate->up == "rmf";
        if (speedOption->count() > 0)
            options.speed = animate->speed;
        ReadSize(sizeOption, animate->sizeText, options.width, options.height);
        options.keysJson = !options.keys.empty() && EndsWith(options.keys, ".json");
        CheckAnimateOutputs(options);
        run = [animate, &modulePath, &err](std::ostream& o) {
            RunAnimate(animate->options, modulePath, o, err);
        };
    });
}

struct ViewArguments
{
    ViewOptions options;
    std::string sizeText;   // --size WxH, when given
    std::string cameraText; // --camera EYE:TARGET:FOV, when given
};

void AddViewCommand(CLI::App& app, const std::string& modulePath, ViewRunner viewRunner, Run& run)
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
    command->callback([window, sizeOption, cameraOption, viewRunner, &modulePath, &run] {
        ViewOptions& options = window->options;
        ReadSize(sizeOption, window->sizeText, options.width, options.height);
        ReadCamera(cameraOption, window->cameraText, options.camera);
        run = [window, viewRunner, &modulePath](std::ostream& o) {
            if (viewRunner == nullptr)
                Fail("view: this build of qzhost has no window");
            viewRunner(window->options, modulePath, o);
        };
    });
}

// A command line the parser refused: one line naming what is wrong.
int UsageFault(const CLI::App& app, const CLI::ParseError& error, int argc, const char* const* argv,
               std::ostream& err)
{
    const NonFiniteWord nonFinite = FindNonFiniteWord(app, argc, argv);
    if (!nonFinite.word.empty()) {
        err << "qzhost: " << OneLine(nonFinite.owner) << (nonFinite.owner.empty() ? "" : ": ")
            << OneLine(OptionNumberFault(nonFinite.word, false)) << " (see qzhost --help)\n";
        return CommandError::Usage;
    }
    const std::vector<std::string> unused = app.remaining();
    if (app.get_subcommands().empty() && !unused.empty() && unused.front().rfind('-', 0) != 0) {
        err << "qzhost: unknown subcommand '" << OneLine(unused.front())
            << "' (see qzhost --help)\n";
        return CommandError::Usage;
    }
    err << "qzhost: " << OneLine(error.what()) << " (see qzhost --help)\n";
    return CommandError::Usage;
}

// Runs the chosen work; a failure prints one line and gives its exit status.
int RunSelected(const Run& run, std::ostream& out, std::ostream& err)
{
    try {
        run(out);
    } catch (const CommandError& e) {
        err << "qzhost: " << OneLine(e.what()) << "\n";
        return e.kind();
    } catch (const std::bad_alloc&) {
        err << "qzhost: out of memory\n";
        return CommandError::Failure;
    } catch (const std::exception& e) {
        err << "qzhost: " << OneLine(e.what()) << "\n";
        return CommandError::Failure;
    }
    return kExitDone;
}
} // namespace

int RunQzhost(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
              ViewRunner viewRunner)
{
    CLI::App app{"Loads the QZ_Nurbs module and drives its path objects as the host does: "
                 "creation, editing, queries, rendering, saving.",
                 "qzhost"};
    app.require_subcommand(1);
    app.fallthrough();
    std::string modulePath = DefaultModulePath();
    app.add_option("--module", modulePath, "the module to load")
        ->type_name("PATH")
        ->default_str(modulePath);
    Run run;
    AddDemoCommand(app, modulePath, run);
    AddNewCommand(app, modulePath, run);
    AddInfoCommand(app, modulePath, run);
    AddAtCommand(app, modulePath, run);
    AddPathCommand(app, modulePath, run);
    AddClosestCommand(app, modulePath, run);
    AddEditCommand(app, modulePath, run);
    AddRenderCommand(app, modulePath, run);
    AddAnimateCommand(app, modulePath, err, run);
    AddViewCommand(app, modulePath, viewRunner, run);
    AddTrackCommands(app, modulePath, run);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return FlushOutput(app.exit(e, out, err), out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return FlushOutput(app.exit(e, out, err), out, err);
    } catch (const CLI::ParseError& e) {
        return UsageFault(app, e, argc, argv, err);
    }
    return FlushOutput(RunSelected(run, out, err), out, err);
}
