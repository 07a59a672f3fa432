#include "ChildProcess.h"
#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "FrameFolder.h"
#include "GroundRasters.h"
#include "NumberText.h"
#include "ObjectAccess.h"
#include "ObjectPath.h"
#include "OutputFile.h"
#include "PathFrames.h"
#include "PathMotion.h"
#include "ProgressBar.h"
#include "SceneRender.h"
#include "VideoEncoder.h"

#include <cmath>
#include <memory>
#include <sstream>

namespace {
constexpr int kMinFps = 1;
constexpr int kMaxFps = 240;
constexpr double kMaxFlightFrames = 1000000.0; // duration * fps; bounds the keys and the renders

struct AnimateOptions
{
    std::string project;
    std::size_t object = 0;
    double duration = 0.0;       // seconds, > 0
    int fps = 0;                 // 1 to 240
    std::optional<double> speed; // scene units per second; default: the length in the duration
    bool easeIn = false;
    bool easeOut = false;
    bool pingPong = false;
    bool rmf = false; // rotation-minimising up; radial otherwise
    bool bank = false;
    double lookAhead = 0.0;           // scene units, >= 0
    std::string keys;                 // keyframe file, empty for none
    bool keysJson = false;            // .json; .csv otherwise
    std::string framesFolder;         // rendered frames, empty for none
    std::string video;                // MP4 file, empty for none
    int width = 640;                  // pixels
    int height = 360;                 // pixels
    std::vector<std::string> terrain; // elevation rasters: the ground flown over and drawn
};

constexpr double kEaseShare = 0.25;          // of the duration, for each eased end
constexpr double kFrameCountRounding = 1e-9; // relative: duration * fps this close above a whole
                                             // number is that number (0.1 s at 30 fps: 3 steps)
constexpr double kFlightFieldOfView = 60.0;  // degrees, vertical
constexpr double kNearShare = 1e-4;          // near clipping distance, relative to the length
constexpr double kTargetShare = 1e-2;        // the camera's target ahead, relative to the length
constexpr double kStartUpRadius = 0.5;       // share of the planet radius beyond which the
                                             // rotation-minimising frame starts radially up
constexpr int kProgressMinFrames = 20;       // fewer frames render without a progress bar
constexpr double kMinRelativeLength = 1e-12; // of the points' distance from the origin: a shorter
                                             // path is rounding around coincident points

struct Key
{
    double time = 0.0; // seconds
    double s = 0.0;    // along the path, scene units
    Frame frame;       // world coordinates
    Quaternion orientation;
};

int StepCount(double duration, int fps)
{
    const double steps = duration * fps;
    return static_cast<int>(std::ceil(steps - kFrameCountRounding * steps));
}

std::vector<Key> FlightKeys(const AnimateOptions& options, const PathSampler& path,
                            const FrameOptions& frameOptions)
{
    MotionOptions motion;
    motion.length = path.Length();
    motion.duration = options.duration;
    motion.speed = options.speed ? *options.speed : path.Length() / options.duration;
    motion.easeIn = options.easeIn ? kEaseShare * options.duration : 0.0;
    motion.easeOut = options.easeOut ? kEaseShare * options.duration : 0.0;
    motion.closed = path.Closed();
    motion.pingPong = options.pingPong;
    const PathMotion timing(motion);
    const PathFrames frames(path, frameOptions);

    std::vector<Key> keys;
    const int steps = StepCount(options.duration, options.fps);
    for (int k = 0; k <= steps; ++k) {
        Key key;
        key.time = k == steps ? options.duration : static_cast<double>(k) / options.fps;
        const MotionState state = timing.At(key.time);
        key.s = state.s;
        key.frame = frames.At(state.s, state.direction, state.speed);
        key.orientation = CameraQuaternion(key.frame);
        // q and -q are the same turn; the sign follows the previous key so that tools
        // interpolating between keys take the short way.
        if (!keys.empty()) {
            const Quaternion& p = keys.back().orientation;
            Quaternion& q = key.orientation;
            if (p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z < 0.0)
                q = {-q.w, -q.x, -q.y, -q.z};
        }
        keys.push_back(key);
    }
    return keys;
}

std::string KeysText(const std::vector<Key>& keys, bool json)
{
    if (json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const Key& k : keys) {
            const Quaternion& q = k.orientation;
            list.push_back({{"time", k.time},
                            {"s", k.s},
                            {"position", VectorJson(k.frame.position)},
                            {"forward", VectorJson(k.frame.forward)},
                            {"up", VectorJson(k.frame.up)},
                            {"right", VectorJson(k.frame.right)},
                            {"quaternion", nlohmann::ordered_json::array({q.w, q.x, q.y, q.z})}});
        }
        return JsonText({{"frames", list}});
    }
    std::ostringstream csv;
    csv << "time,s";
    for (const char* name : {"position", "forward", "up", "right"})
        csv << "," << name << "_x," << name << "_y," << name << "_z";
    csv << ",quaternion_w,quaternion_x,quaternion_y,quaternion_z\n";
    for (const Key& k : keys) {
        csv << NumberText(k.time) << "," << NumberText(k.s);
        for (const Vec3d* v : {&k.frame.position, &k.frame.forward, &k.frame.up, &k.frame.right})
            csv << "," << NumberText(v->x) << "," << NumberText(v->y) << "," << NumberText(v->z);
        const Quaternion& q = k.orientation;
        csv << "," << NumberText(q.w) << "," << NumberText(q.x) << "," << NumberText(q.y) << ","
            << NumberText(q.z) << "\n";
    }
    return csv.str();
}

// The camera of a key: at the path point, looking along forward with the frame's up.
Camera KeyCamera(const Key& key, double length, int width, int height)
{
    Camera camera;
    const Vec3d eye = key.frame.position;
    camera.Set(eye, eye + key.frame.forward * (kTargetShare * length), key.frame.up,
               kFlightFieldOfView, width, height);
    const double planet = globalCore.PlanetRadius();
    camera.SetClipRange(kNearShare * length,
                        std::max(2.0 * length, eye.Length() + (planet > 0.0 ? planet : 0.0)));
    return camera;
}

void RenderFlight(const AnimateOptions& options, HostSession& session, const std::vector<Key>& keys,
                  double length, std::ostream& err)
{
    FrameFolder folder(options.framesFolder);
    if (!options.framesFolder.empty())
        folder.Open(static_cast<int>(keys.size()));
    VideoEncoder video;
    if (!options.video.empty())
        video.Open(options.video, options.width, options.height, options.fps);
    ViewSettings view;
    view.textured = true;
    OffscreenContext context;
    const int total = static_cast<int>(keys.size());
    ProgressBar progress(err, total, total >= kProgressMinFrames && StandardErrorIsTerminal());
    for (int i = 0; i < total; ++i) {
        Camera camera =
            KeyCamera(keys[static_cast<std::size_t>(i)], length, options.width, options.height);
        const std::vector<std::uint8_t> pixels =
            RenderScene(context, session.Objects(), camera, view);
        if (!options.framesFolder.empty()) {
            try {
                WritePngFile(folder.TemporaryFramePath(i + 1), options.width, options.height,
                             pixels);
            } catch (const CommandError& e) { // named as the frame will be
                throw CommandError(e.kind(), folder.AsInFolder(e.what()));
            }
        }
        if (!options.video.empty())
            video.Add(pixels);
        progress.Update(i + 1);
    }
    progress.Finish();
    if (!options.video.empty())
        video.Finish();
    if (!options.framesFolder.empty())
        folder.Commit();
}

void RunAnimate(const AnimateOptions& options, const std::string& modulePath, std::ostream& out,
                std::ostream& err)
{
    HostSession session;
    OpenProjectOrFail(session, modulePath, options.project);
    PreviewObject& object = RequireCurveObject(session, options.object, options.project);
    const GroundRasters ground(options.terrain);
    const double length = object.CurveLength();
    double size = 0.0;
    for (const Vec3d& p : WorldPoints(object))
        size = std::max(size, p.Length());
    if (!(length > kMinRelativeLength * size) || !std::isfinite(length))
        Fail(options.project + ": object " + std::to_string(options.object) +
             " has a path without length");
    PathBlock block;
    if (!ReadPathBlock(object, block))
        Fail(options.project + ": object " + std::to_string(options.object) +
             " is not a path object");
    const ObjectPath path(object, length, block.closed);

    FrameOptions frameOptions;
    frameOptions.up = options.rmf ? UpMode::RotationMinimising : UpMode::Radial;
    frameOptions.bank = options.bank;
    frameOptions.lookAhead = options.lookAhead;
    Vec3d start, tangent;
    path.Sample(0.0, start, tangent);
    const double planet = globalCore.PlanetRadius();
    if (planet > 0.0 && start.Length() >= kStartUpRadius * planet)
        frameOptions.startUp = start;
    const std::vector<Key> keys = FlightKeys(options, path, frameOptions);
    ground.RequireReadable();

    if (!options.keys.empty()) {
        WriteOutput(options.keys, KeysText(keys, options.keysJson), out);
        if (!OutputFile::IsStandardOutputPath(options.keys))
            out << "wrote " << options.keys << ": " << keys.size() << " frames\n";
    }
    if (!options.framesFolder.empty() || !options.video.empty()) {
        RenderFlight(options, session, keys, length, err);
        if (!options.framesFolder.empty())
            out << "wrote " << keys.size() << " frames of " << options.width << "x"
                << options.height << " to " << options.framesFolder << "\n";
        if (!options.video.empty() && !OutputFile::IsStandardOutputPath(options.video))
            out << "wrote " << options.video << ": " << keys.size() << " frames at " << options.fps
                << " fps, " << options.width << "x" << options.height << "\n";
    }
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
} // namespace

void AddAnimateCommand(CLI::App& app, const CommandSetup& setup)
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
    AddTerrainOption(*command, options.terrain);
    command->callback([animate, speedOption, sizeOption, &setup] {
        AnimateOptions& options = animate->options;
        options.rmf = animate->up == "rmf";
        if (speedOption->count() > 0)
            options.speed = animate->speed;
        ReadSize(sizeOption, animate->sizeText, options.width, options.height);
        options.keysJson = !options.keys.empty() && EndsWith(options.keys, ".json");
        CheckAnimateOutputs(options);
        setup.run = [animate, &setup](std::ostream& o) {
            RunAnimate(animate->options, setup.modulePath, o, setup.err);
        };
    });
}
