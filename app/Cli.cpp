#include "Cli.h"

#include "CommandError.h"
#include "Commands.h"
#include "HostSession.h"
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
#include <new>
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

// One line, whatever the text holds.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// A check that adds nothing to the option's type name in the help (the text says the range).
CLI::Validator Quiet(CLI::Validator validator)
{
    validator.description("");
    return validator;
}

// Bounds checked on the option's text and named as the help names them (the library's own checks
// print the largest double in full). Text that is not a number is left to the conversion.
CLI::Validator Bounded(std::function<bool(double)> inside, const std::string& range)
{
    return CLI::Validator(
        [inside, range](std::string& text) {
            double value = 0.0;
            if (!ParseFiniteNumber(text, value) || inside(value))
                return std::string();
            return "must be " + range + ": " + text;
        },
        "");
}

const CLI::Validator kZeroOrMore = Bounded([](double v) { return v >= 0.0; }, "0 or more");
const CLI::Validator kAboveZero = Bounded([](double v) { return v > 0.0; }, "above 0");
const CLI::Validator kZeroToOne =
    Bounded([](double v) { return v >= 0.0 && v <= 1.0; }, "from 0 to 1");

// What the C library makes of text that is no plain decimal number: "not a finite number" for
// infinities, NaN and overflows, "not a decimal number" for hexadecimal, else "not a number".
std::string NumberFault(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size())
        return "not a number: " + text;
    return (std::isfinite(value) ? "not a decimal number: " : "not a finite number: ") + text;
}

const CLI::Validator kFinite(
    [](std::string& text) {
        double value = 0.0;
        return ParseFiniteNumber(text, value) ? std::string() : NumberFault(text);
    },
    "");

// A word of the command line that reads as a number that is not finite ("-inf", "-nan"). The
// parser takes those that start with '-' for options, so they surface as a missing value.
std::string NonFiniteWord(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        if (!word.empty() && word.front() == '-' && end == word.c_str() + word.size() &&
            !std::isfinite(value))
            return word;
    }
    return std::string();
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

struct Selected
{
    std::function<void(std::ostream&)> run;
};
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
    Selected selected;

    DemoOptions demo;
    CLI::App* demoCommand = app.add_subcommand(
        "demo", "place a path on a globe, edit it with mouse and parameters, report, and write "
                "DIR/demo.qzp, DIR/wire.png and DIR/textured.png");
    demoCommand->add_option("--out", demo.outFolder, "output folder")
        ->type_name("DIR")
        ->default_str(demo.outFolder);
    demoCommand->callback(
        [&] { selected.run = [&](std::ostream& o) { RunDemo(demo, modulePath, o); }; });

    NewOptions made;
    CLI::App* newCommand =
        app.add_subcommand("new", "a project with one path object through the points of a file");
    newCommand->add_option("--points", made.pointsPath, "text file, one \"x y z\" per line")
        ->required()
        ->type_name("FILE");
    newCommand->add_flag("--closed", made.closed,
                         "make a closed path: a loop through every point and back to the first, "
                         "3 points or more");
    newCommand->add_option("-o,--output", made.output, "project file to write")
        ->required()
        ->type_name("PROJECT");
    newCommand->callback(
        [&] { selected.run = [&](std::ostream& o) { RunNew(made, modulePath, o); }; });

    InfoOptions info;
    CLI::App* infoCommand = app.add_subcommand("info", "every object of a project");
    infoCommand->add_option("PROJECT", info.project, "project file")->required()->type_name("FILE");
    infoCommand->add_flag("--json", info.json, "print JSON");
    infoCommand->callback(
        [&] { selected.run = [&](std::ostream& o) { RunInfo(info, modulePath, o); }; });

    AtOptions at;
    double atT = 0.0;
    double atS = 0.0;
    CLI::App* atCommand =
        app.add_subcommand("at", "point, tangent and bend at a parameter or a distance");
    atCommand->add_option("PROJECT", at.project, "project file")->required()->type_name("FILE");
    CLI::Option* tOption = atCommand->add_option("--t", atT, "curve parameter, 0 to 1")
                               ->type_name("T")
                               ->check(kFinite)
                               ->check(kZeroToOne);
    CLI::Option* sOption =
        atCommand
            ->add_option("--s", atS,
                         "distance along the path from its start, 0 to the length (a closed "
                         "path: any, taken modulo the lap)")
            ->type_name("S")
            ->check(kFinite);
    tOption->excludes(sOption);
    atCommand->add_option("--object", at.object, "index of the object in the project")
        ->type_name("INDEX")
        ->check(kZeroOrMore)
        ->default_str("0");
    atCommand->add_flag("--json", at.json, "print JSON");
    atCommand->callback([&] {
        if (tOption->count() == 0 && sOption->count() == 0)
            throw CLI::RequiredError("--t or --s");
        if (tOption->count() > 0)
            at.t = atT;
        else
            at.s = atS;
        selected.run = [&](std::ostream& o) { RunAt(at, modulePath, o); };
    });

    PathOptions path;
    int pathCount = 0;
    double pathStep = 0.0;
    std::string pathFormat = "csv";
    CLI::App* pathCommand =
        app.add_subcommand("path", "samples at equal arc-length spacing from start to end");
    pathCommand->add_option("PROJECT", path.project, "project file")->required()->type_name("FILE");
    CLI::Option* countOption =
        pathCommand
            ->add_option("--count", pathCount,
                         "number of samples, start and end included (a closed path: one lap "
                         "from point 0, which is not repeated), 2 to 100000")
            ->type_name("N")
            ->check(Quiet(CLI::Range(kMinPathCount, kMaxPathCount)));
    CLI::Option* stepOption =
        pathCommand
            ->add_option("--step", pathStep, "spacing of the samples along the path, above 0")
            ->type_name("DIST")
            ->check(kFinite)
            ->check(kAboveZero);
    countOption->excludes(stepOption);
    pathCommand->add_option("--format", pathFormat, "output format")
        ->type_name("csv|json")
        ->check(Quiet(CLI::IsMember({"csv", "json"})))
        ->default_str("csv");
    pathCommand->add_flag("--world", path.world, "world coordinates (default: the object's)");
    pathCommand->add_option("--object", path.object, "index of the object in the project")
        ->type_name("INDEX")
        ->check(kZeroOrMore)
        ->default_str("0");
    pathCommand->add_option("-o,--output", path.output, "file to write instead of printing")
        ->type_name("FILE");
    pathCommand->callback([&] {
        if (countOption->count() == 0 && stepOption->count() == 0)
            throw CLI::RequiredError("--count or --step");
        if (countOption->count() > 0)
            path.count = pathCount;
        else
            path.step = pathStep;
        path.json = pathFormat == "json";
        selected.run = [&](std::ostream& o) { RunPath(path, modulePath, o); };
    });

    ClosestOptions closest;
    std::vector<double> nearest;
    CLI::App* closestCommand = app.add_subcommand(
        "closest", "the path point nearest to the line through a position and the planet "
                   "centre (the world origin), as the host asks; prints found: false and "
                   "no point when the line passes far from the path. With --nearest, the path "
                   "point nearest to the position itself, and its distance");
    closestCommand->add_option("PROJECT", closest.project, "project file")
        ->required()
        ->type_name("FILE");
    CLI::Option* xOption =
        closestCommand
            ->add_option("X", closest.position.x, "position in the path's own coordinates")
            ->type_name("NUMBER")
            ->check(kFinite);
    closestCommand->add_option("Y", closest.position.y)->type_name("NUMBER")->check(kFinite);
    // Positionals fill in order: a Z means all three.
    CLI::Option* zOption =
        closestCommand->add_option("Z", closest.position.z)->type_name("NUMBER")->check(kFinite);
    CLI::Option* nearestOption =
        closestCommand
            ->add_option("--nearest", nearest,
                         "instead of X Y Z: the path point nearest to this position (path's own "
                         "coordinates), over the whole path")
            ->type_name("NUMBER")
            ->expected(3)
            ->check(kFinite);
    closestCommand->add_option("--object", closest.object, "index of the object in the project")
        ->type_name("INDEX")
        ->check(kZeroOrMore)
        ->default_str("0");
    closestCommand->add_flag("--json", closest.json, "print JSON");
    closestCommand->callback([&, xOption, zOption, nearestOption] {
        if (nearestOption->count() > 0) {
            if (xOption->count() > 0)
                throw CLI::ValidationError("--nearest", "takes the place of X Y Z");
            closest.position = Vec3d(nearest[0], nearest[1], nearest[2]);
            closest.nearest = true;
        } else if (zOption->count() == 0) {
            throw CLI::RequiredError("X Y Z (or --nearest X Y Z)");
        }
        selected.run = [&](std::ostream& o) { RunClosest(closest, modulePath, o); };
    });

    EditOptions edit;
    int numPoints = 0;
    std::string selectText;
    double offset = 0.0;
    CLI::App* editCommand =
        app.add_subcommand("edit", "parameter changes as the parameter panel sends them");
    editCommand->add_option("PROJECT", edit.project, "project file")->required()->type_name("FILE");
    CLI::Option* numPointsOption =
        editCommand->add_option("--num-points", numPoints, "resample to N points, 4 to 64")
            ->type_name("N")
            ->check(Quiet(CLI::Range(kMinNumPoints, kMaxNumPoints)));
    editCommand->add_flag("--flip", edit.flip, "reverse the point order");
    CLI::Option* selectOption =
        editCommand->add_option("--select", selectText, "select points LOW to HIGH, 0 to 63")
            ->type_name("LOW:HIGH")
            ->check(StructuredValue(
                [](const std::string& text, std::string& why) {
                    int low = 0;
                    int high = 0;
                    return ParseSelectRange(text, low, high, why);
                },
                ""));
    editCommand->add_flag("--drop", edit.drop, "drop the selected points to the ground");
    CLI::Option* offsetOption =
        editCommand
            ->add_option("--offset", offset,
                         "\"Ground Offset\": height above the ground for the drop")
            ->type_name("H")
            ->check(kFinite);
    editCommand->add_option("--object", edit.object, "index of the object in the project")
        ->type_name("INDEX")
        ->check(kZeroOrMore)
        ->default_str("0");
    editCommand->add_option("-o,--output", edit.output, "project file to write")
        ->required()
        ->type_name("OUT");
    editCommand->callback([&] {
        if (numPointsOption->count() > 0)
            edit.numPoints = numPoints;
        if (selectOption->count() > 0) {
            int low = 0;
            int high = 0;
            std::string why;
            ParseSelectRange(selectText, low, high, why);
            edit.selectLow = low;
            edit.selectHigh = high;
        }
        if (offsetOption->count() > 0)
            edit.offset = offset;
        selected.run = [&](std::ostream& o) { RunEdit(edit, modulePath, o); };
    });

    RenderOptions render;
    std::string view;
    std::string sizeText;
    std::string cameraText;
    CLI::App* renderCommand = app.add_subcommand("render", "the view as a PNG image");
    renderCommand->add_option("PROJECT", render.project, "project file")
        ->required()
        ->type_name("FILE");
    renderCommand->add_option("--view", view, "wire-frame or textured view")
        ->type_name("wire|textured")
        ->required()
        ->check(Quiet(CLI::IsMember({"wire", "textured"})));
    renderCommand->add_flag("--overlay", render.overlay,
                            "the 2D overlay with both modifier keys held: a ring at every point");
    CLI::Option* sizeOption =
        renderCommand->add_option("--size", sizeText, "image size in pixels (default 800x600)")
            ->type_name("WxH")
            ->check(StructuredValue(
                [](const std::string& text, std::string& why) {
                    int w = 0;
                    int h = 0;
                    return ParseImageSize(text, w, h, why);
                },
                ""));
    CLI::Option* cameraOption =
        renderCommand
            ->add_option("--camera", cameraText,
                         "eye and target (x,y,z world) and vertical field of view (degrees); "
                         "default: a camera that frames every curve")
            ->type_name("EYE:TARGET:FOV")
            ->check(StructuredValue(
                [](const std::string& text, std::string& why) {
                    Vec3d eye;
                    Vec3d target;
                    double fov = 0.0;
                    return ParseCameraText(text, eye, target, fov, why);
                },
                ""));
    renderCommand->add_option("-o,--output", render.output, "PNG file to write")
        ->required()
        ->type_name("FILE.png");
    renderCommand->callback([&] {
        render.textured = view == "textured";
        std::string why;
        if (sizeOption->count() > 0)
            ParseImageSize(sizeText, render.width, render.height, why);
        if (cameraOption->count() > 0) {
            CameraPlacement placement;
            ParseCameraText(cameraText, placement.eye, placement.target, placement.fovY, why);
            render.camera = placement;
        }
        selected.run = [&](std::ostream& o) { RunRender(render, modulePath, o); };
    });

    AnimateOptions animate;
    std::string upText = "radial";
    std::string animateSize;
    double animateSpeed = 0.0;
    CLI::App* animateCommand = app.add_subcommand(
        "animate", "a flight along a path: keyframes, rendered frames or a video");
    animateCommand->add_option("PROJECT", animate.project, "project file")
        ->required()
        ->type_name("FILE");
    animateCommand->add_option("--duration", animate.duration, "length of the flight in seconds")
        ->required()
        ->type_name("SEC")
        ->check(kFinite)
        ->check(kAboveZero);
    animateCommand->add_option("--fps", animate.fps, "frames per second, 1 to 240")
        ->required()
        ->type_name("N")
        ->check(Quiet(CLI::Range(kMinFps, kMaxFps)));
    CLI::Option* speedOption =
        animateCommand
            ->add_option("--speed", animateSpeed,
                         "scene units per second (default: the whole path in the duration)")
            ->type_name("V")
            ->check(kFinite)
            ->check(kAboveZero);
    animateCommand->add_flag("--ease-in", animate.easeIn, "start from rest");
    animateCommand->add_flag("--ease-out", animate.easeOut, "come to rest at the end");
    animateCommand->add_flag("--ping-pong", animate.pingPong,
                             "back and forth between the ends (default: an open path stops at "
                             "its end, a closed one goes round lap after lap)");
    animateCommand
        ->add_option("--up", upText,
                     "up away from the planet centre, or carried "
                     "along without twist")
        ->type_name("radial|rmf")
        ->check(Quiet(CLI::IsMember({"radial", "rmf"})))
        ->default_str("radial");
    animateCommand->add_flag("--bank", animate.bank, "roll into turns");
    animateCommand
        ->add_option("--look-ahead", animate.lookAhead,
                     "look at the path point this far ahead (scene units)")
        ->type_name("DIST")
        ->check(kFinite)
        ->check(kZeroOrMore);
    animateCommand->add_option("--object", animate.object, "index of the object in the project")
        ->type_name("INDEX")
        ->check(Quiet(CLI::NonNegativeNumber))
        ->default_str("0");
    animateCommand->add_option("--keys", animate.keys, "keyframes to write, CSV or JSON")
        ->type_name("FILE.csv|FILE.json");
    animateCommand
        ->add_option("--frames", animate.framesFolder,
                     "folder for the rendered frames frame_0001.png, ...")
        ->type_name("DIR");
    animateCommand->add_option("--video", animate.video, "H.264 video to write (needs ffmpeg)")
        ->type_name("FILE.mp4");
    CLI::Option* animateSizeOption =
        animateCommand
            ->add_option("--size", animateSize, "rendered size in pixels (default 640x360)")
            ->type_name("WxH")
            ->check(StructuredValue(
                [](const std::string& text, std::string& why) {
                    int w = 0;
                    int h = 0;
                    return ParseImageSize(text, w, h, why);
                },
                ""));
    animateCommand->callback([&] {
        animate.rmf = upText == "rmf";
        if (speedOption->count() > 0)
            animate.speed = animateSpeed;
        std::string why;
        if (animateSizeOption->count() > 0)
            ParseImageSize(animateSize, animate.width, animate.height, why);
        if (animate.keys.empty() && animate.framesFolder.empty() && animate.video.empty())
            throw CLI::ValidationError("animate", "--keys, --frames or --video is required");
        if (!animate.keys.empty()) {
            animate.keysJson = EndsWith(animate.keys, ".json");
            if (!animate.keysJson && !EndsWith(animate.keys, ".csv") &&
                !OutputFile::IsStandardOutputPath(animate.keys)) // "-" prints CSV
                throw CLI::ValidationError("--keys", "the file name must end in .csv or .json");
        }
        if (!animate.video.empty()) {
            if (animate.width % 2 != 0 || animate.height % 2 != 0)
                throw CLI::ValidationError("--size", "a video needs an even width and height");
            if (!VideoAvailable(why))
                throw CLI::ValidationError("--video", why);
        }
        if (animate.duration * animate.fps > kMaxFlightFrames)
            throw CLI::ValidationError("--duration", "more than 1000000 frames at this rate");
        selected.run = [&](std::ostream& o) { RunAnimate(animate, modulePath, o, err); };
    });

    ViewOptions window;
    std::string windowSize;
    CLI::App* viewCommand =
        app.add_subcommand("view", "the editing window: place, edit and save paths with the mouse");
    viewCommand->add_option("PROJECT", window.project, "project file to open")->type_name("FILE");
    viewCommand
        ->add_option("--script", window.script,
                     "run the input events of FILE, one frame per line, then close")
        ->type_name("FILE");
    CLI::Option* windowSizeOption =
        viewCommand->add_option("--size", windowSize, "window size (default 1280x800)")
            ->type_name("WxH")
            ->check(StructuredValue(
                [](const std::string& text, std::string& why) {
                    int w = 0;
                    int h = 0;
                    return ParseImageSize(text, w, h, why);
                },
                ""));
    std::string windowCamera;
    CLI::Option* windowCameraOption =
        viewCommand
            ->add_option("--camera", windowCamera,
                         "eye and target (x,y,z world) and vertical field of view (degrees) of "
                         "the first view; default: a view of every path")
            ->type_name("EYE:TARGET:FOV")
            ->check(StructuredValue(
                [](const std::string& text, std::string& why) {
                    Vec3d eye;
                    Vec3d target;
                    double fov = 0.0;
                    return ParseCameraText(text, eye, target, fov, why);
                },
                ""));
    viewCommand->callback([&] {
        std::string why;
        if (windowSizeOption->count() > 0)
            ParseImageSize(windowSize, window.width, window.height, why);
        if (windowCameraOption->count() > 0) {
            CameraPlacement placement;
            ParseCameraText(windowCamera, placement.eye, placement.target, placement.fovY, why);
            window.camera = placement;
        }
        selected.run = [&](std::ostream& o) {
            if (viewRunner == nullptr)
                Fail("view: this build of qzhost has no window");
            viewRunner(window, modulePath, o);
        };
    });

    AddTrackCommands(app, modulePath, selected.run);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return FlushOutput(app.exit(e, out, err), out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return FlushOutput(app.exit(e, out, err), out, err);
    } catch (const CLI::ParseError& e) {
        const std::string nonFinite = NonFiniteWord(argc, argv);
        if (!nonFinite.empty()) {
            err << "qzhost: " << OneLine(NumberFault(nonFinite)) << " (see qzhost --help)\n";
            return CommandError::Usage;
        }
        const std::vector<std::string> unused = app.remaining();
        if (app.get_subcommands().empty() && !unused.empty() && unused.front().rfind('-', 0) != 0) {
            err << "qzhost: unknown subcommand '" << OneLine(unused.front())
                << "' (see qzhost --help)\n";
            return CommandError::Usage;
        }
        err << "qzhost: " << OneLine(e.what()) << " (see qzhost --help)\n";
        return CommandError::Usage;
    }

    int status = kExitDone;
    try {
        selected.run(out);
    } catch (const CommandError& e) {
        err << "qzhost: " << OneLine(e.what()) << "\n";
        status = e.kind();
    } catch (const std::bad_alloc&) {
        err << "qzhost: out of memory\n";
        status = CommandError::Failure;
    } catch (const std::exception& e) {
        err << "qzhost: " << OneLine(e.what()) << "\n";
        status = CommandError::Failure;
    }
    return FlushOutput(status, out, err);
}
