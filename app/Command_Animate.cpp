#include "ChildProcess.h"
#include "CommandError.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "FlightCamera.h"
#include "FlightExport.h"
#include "FrameFolder.h"
#include "GlobeAngles.h"
#include "GroundHeight.h"
#include "GroundLift.h"
#include "GroundRasters.h"
#include "NumberText.h"
#include "ObjectAccess.h"
#include "ObjectPath.h"
#include "OptionText.h"
#include "OutputFile.h"
#include "PathFrames.h"
#include "PathMotion.h"
#include "ProgressBar.h"
#include "SceneRender.h"
#include "TextOutput.h"
#include "VideoEncoder.h"

#include <cmath>
#include <memory>
#include <optional>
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
                                 // (twice that for ping-pong: out and back)
    bool easeIn = false;
    bool easeOut = false;
    bool pingPong = false;
    bool rmf = false; // rotation-minimising up; radial otherwise
    bool bank = false;
    double lookAhead = 0.0;           // scene units, >= 0
    double smooth = 0.25;             // seconds of orientation smoothing, >= 0; 0 for none
    std::optional<double> clearance;  // scene units the camera keeps above the ground
    std::optional<Vec3d> lookAt;      // latitude, longitude (degrees), height above the sphere
    bool chase = false;               // follow behind and above the path point, looking at it
    double chaseBack = 0.0;           // scene units
    double chaseUp = 0.0;             // scene units
    std::string kmlTour;              // KML tour file, empty for none
    std::string czml;                 // CZML file, empty for none
    std::string keys;                 // keyframe file, empty for none
    bool keysJson = false;            // .json; .csv otherwise
    std::string framesFolder;         // rendered frames, empty for none
    std::string video;                // MP4 file, empty for none
    int width = 640;                  // pixels
    int height = 360;                 // pixels
    std::vector<std::string> terrain; // elevation rasters: the ground flown over and drawn
};

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;      // radians
constexpr double kEaseShare = 0.25;          // of the duration, for each eased end
constexpr double kFlightFieldOfView = 60.0;  // degrees, vertical
constexpr double kNearShare = 1e-4;          // near clipping distance, relative to the length
constexpr double kTargetShare = 1e-2;        // the camera's target ahead, relative to the length
constexpr double kStartUpRadius = 0.5;       // share of the planet radius beyond which the
                                             // rotation-minimising frame starts radially up
constexpr int kProgressMinFrames = 20;       // fewer frames render without a progress bar
constexpr double kMinRelativeLength = 1e-12; // of the points' distance from the origin: a shorter
                                             // path is rounding around coincident points
// The default up turns about forward, beyond the path's own turn, at most this fast: radians
// per second of flight at the cruise speed (30 degrees a second, 1 degree a frame at 30 fps).
constexpr double kMaxTwistSpeed = 30.0 * kDegree;
// The clearance's lift accelerates at most this much: scene units (metres) per second squared,
// half the gravity, so a lifted camera rises and levels off as gently as a lift does.
constexpr double kLiftAcceleration = 4.905;
constexpr int kReportDigits = 6;  // significant digits of the figures in messages
constexpr int kPathSamples = 256; // points of the path in the exported line, ends included

// A flight of round(duration * fps) frames at times k / fps: a video of exactly the duration,
// and a lap of a closed path never shows its first frame twice.
int FrameCount(double duration, int fps)
{
    return static_cast<int>(std::llround(duration * fps));
}

GlobePoint PointOnGlobe(const Vec3d& p)
{
    Frame frame;
    frame.position = p;
    frame.forward = Vec3d(0.0, 0.0, -1.0);
    frame.up = Vec3d(1.0, 0.0, 0.0);
    const GlobeCamera c = GlobeAngles(frame, globalCore.PlanetRadius());
    return {c.latitude, c.longitude, c.height};
}

struct FlightKey
{
    double time = 0.0; // seconds
    CameraPose pose;
    Quaternion orientation;
    GlobeCamera globe;
    double angularSpeed = 0.0; // degrees per second, from the previous frame; 0 at the first
};

// The keyframes, row by row: CSV with a header, or JSON {"frames": [...]} one frame a line.
class KeyWriter
{
public:
    KeyWriter(const std::string& path, bool json) : m_out(path), m_json(json)
    {
        if (json) {
            m_out.Write("{\"frames\": [");
            return;
        }
        std::string header = "time,s";
        for (const char* name : {"position", "forward", "up", "right"})
            header += std::string(",") + name + "_x," + name + "_y," + name + "_z";
        header += ",quaternion_w,quaternion_x,quaternion_y,quaternion_z,latitude,longitude,"
                  "height,heading,tilt,roll,lift,angular_speed\n";
        m_out.Write(header);
    }

    void Row(const FlightKey& k)
    {
        const Frame& f = k.pose.frame;
        const Quaternion& q = k.orientation;
        const GlobeCamera& g = k.globe;
        if (m_json) {
            const nlohmann::ordered_json row = {
                {"time", k.time},
                {"s", k.pose.s},
                {"position", VectorJson(f.position)},
                {"forward", VectorJson(f.forward)},
                {"up", VectorJson(f.up)},
                {"right", VectorJson(f.right)},
                {"quaternion", nlohmann::ordered_json::array({q.w, q.x, q.y, q.z})},
                {"latitude", g.latitude},
                {"longitude", g.longitude},
                {"height", g.height},
                {"heading", g.heading},
                {"tilt", g.tilt},
                {"roll", g.roll},
                {"lift", k.pose.lift},
                {"angular_speed", k.angularSpeed}};
            m_out.Write((m_rows++ == 0 ? "\n" : ",\n") + row.dump());
            return;
        }
        std::string line = NumberText(k.time) + "," + NumberText(k.pose.s);
        for (const Vec3d* v : {&f.position, &f.forward, &f.up, &f.right})
            line += "," + NumberText(v->x) + "," + NumberText(v->y) + "," + NumberText(v->z);
        for (double value : {q.w, q.x, q.y, q.z, g.latitude, g.longitude, g.height, g.heading,
                             g.tilt, g.roll, k.pose.lift, k.angularSpeed})
            line += "," + NumberText(value);
        m_out.Write(line + "\n");
        ++m_rows;
    }

    void Finish()
    {
        if (m_json)
            m_out.Write("\n]}\n");
        m_out.Finish();
    }
    TextOutput& Output() { return m_out; }

private:
    TextOutput m_out;
    bool m_json;
    long long m_rows = 0;
};

// The camera of a key: at the eye, looking along forward with the frame's up.
Camera KeyCamera(const Frame& frame, double length, int width, int height)
{
    Camera camera;
    const Vec3d eye = frame.position;
    camera.Set(eye, eye + frame.forward * (kTargetShare * length), frame.up, kFlightFieldOfView,
               width, height);
    const double planet = globalCore.PlanetRadius();
    camera.SetClipRange(kNearShare * length,
                        std::max(2.0 * length, eye.Length() + (planet > 0.0 ? planet : 0.0)));
    return camera;
}

// The frames and the video of a flight, one frame at a time.
class FlightRender
{
public:
    FlightRender(const AnimateOptions& options, HostSession& session, int total, std::ostream& err)
        : m_options(options), m_session(session), m_folder(options.framesFolder),
          m_progress(err, total, total >= kProgressMinFrames && StandardErrorIsTerminal())
    {
        m_view.textured = true;
        if (!options.framesFolder.empty())
            m_folder.Open(total);
        if (!options.video.empty())
            m_video.Open(options.video, options.width, options.height, options.fps);
    }

    void Add(int index, const Frame& frame, double length)
    {
        Camera camera = KeyCamera(frame, length, m_options.width, m_options.height);
        const std::vector<std::uint8_t> pixels =
            RenderScene(m_context, m_session.Objects(), camera, m_view);
        if (!m_options.framesFolder.empty()) {
            try {
                WritePngFile(m_folder.TemporaryFramePath(index + 1), m_options.width,
                             m_options.height, pixels);
            } catch (const CommandError& e) { // named as the frame will be
                throw CommandError(e.kind(), m_folder.AsInFolder(e.what()));
            }
        }
        if (!m_options.video.empty())
            m_video.Add(pixels);
        m_progress.Update(index + 1);
    }

    void Finish()
    {
        m_progress.Finish();
        if (!m_options.video.empty())
            m_video.Finish();
    }
    void Commit()
    {
        if (!m_options.video.empty())
            m_video.Commit();
        if (!m_options.framesFolder.empty())
            m_folder.Commit();
    }

private:
    const AnimateOptions& m_options;
    HostSession& m_session;
    FrameFolder m_folder;
    VideoEncoder m_video;
    ViewSettings m_view;
    OffscreenContext m_context;
    ProgressBar m_progress;
};

// Where a flight without --clearance first goes below the ground, and how deep it goes.
struct Underground
{
    bool found = false;
    double firstTime = 0.0;  // seconds
    double firstDepth = 0.0; // scene units below the ground then
    double deepest = 0.0;    // scene units
    double deepestTime = 0.0;

    void Check(double time, const Vec3d& eye)
    {
        double height = 0.0;
        if (!HeightAboveGround(eye, height) ||
            !(height < -kGroundRounding * globalCore.PlanetRadius()))
            return;
        if (!found) {
            found = true;
            firstTime = time;
            firstDepth = -height;
        }
        if (-height > deepest) {
            deepest = -height;
            deepestTime = time;
        }
    }
};

// The lift that keeps every frame's eye at least clearance above the ground: the eyes are
// found in a first pass, one number a frame.
std::shared_ptr<std::vector<double>> ClearanceLift(const FlightCamera& camera, int frames, int fps,
                                                   double clearance)
{
    std::vector<double> deficit(static_cast<std::size_t>(frames), 0.0);
    for (int k = 0; k < frames; ++k) {
        double height = 0.0;
        if (HeightAboveGround(camera.UnliftedEye(static_cast<double>(k) / fps), height))
            deficit[static_cast<std::size_t>(k)] = clearance - height;
    }
    return std::make_shared<std::vector<double>>(GroundLift(deficit, 1.0 / fps, kLiftAcceleration));
}

// The pose's rotation, its sign following the previous one so that tools interpolating between
// keys take the short way (q and -q are the same turn), and the angle turned since it.
void Orient(FlightKey& key, const FlightKey* previous, int fps)
{
    key.orientation = CameraQuaternion(key.pose.frame);
    if (previous == nullptr)
        return;
    const Quaternion& p = previous->orientation;
    Quaternion& q = key.orientation;
    double dot = p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
    if (dot < 0.0) {
        q = {-q.w, -q.x, -q.y, -q.z};
        dot = -dot;
    }
    key.angularSpeed = 2.0 * std::acos(std::min(dot, 1.0)) / kDegree * fps;
}

std::vector<GlobePoint> PathOnGlobe(const PathSampler& path)
{
    std::vector<GlobePoint> points;
    for (int i = 0; i <= kPathSamples; ++i) {
        Vec3d point, tangent;
        path.Sample(i == kPathSamples ? path.Length() : path.Length() * i / kPathSamples, point,
                    tangent);
        points.push_back(PointOnGlobe(point));
    }
    if (path.Closed()) // a loop's line ends on its first point exactly, so map tools show no gap
        points.back() = points.front();
    return points;
}

CameraOptions CameraChoice(const AnimateOptions& options)
{
    CameraOptions camera;
    camera.smooth = options.smooth;
    if (options.lookAt) {
        camera.aim = CameraAim::LookAt;
        GlobeCamera at;
        at.latitude = options.lookAt->x;
        at.longitude = options.lookAt->y;
        at.height = options.lookAt->z;
        camera.target = GlobeFrame(at, globalCore.PlanetRadius()).position;
    } else if (options.chase) {
        camera.aim = CameraAim::Chase;
        camera.chaseBack = options.chaseBack;
        camera.chaseUp = options.chaseUp;
    }
    return camera;
}

void ReportUnderground(const Underground& below, std::ostream& err)
{
    if (!below.found)
        return;
    std::ostringstream text;
    text.precision(kReportDigits);
    text << "qzhost: animate: the camera goes below the ground at " << below.firstTime << " s ("
         << below.firstDepth << " below it; deepest " << below.deepest << " at "
         << below.deepestTime << " s); --clearance keeps it above\n";
    err << text.str();
}
// The path of the flight: the object's, with a length well above its rounding.
double FlightLength(const AnimateOptions& options, PreviewObject& object, bool& closed)
{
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
    closed = block.closed;
    return length;
}

MotionOptions FlightMotion(const AnimateOptions& options, double length, bool closed)
{
    MotionOptions motion;
    motion.length = length;
    motion.duration = options.duration;
    // Ping-pong without a speed goes out and back in the duration.
    motion.speed =
        options.speed ? *options.speed : (options.pingPong ? 2.0 : 1.0) * length / options.duration;
    motion.easeIn = options.easeIn ? kEaseShare * options.duration : 0.0;
    motion.easeOut = options.easeOut ? kEaseShare * options.duration : 0.0;
    motion.closed = closed;
    motion.pingPong = options.pingPong;
    return motion;
}

FrameOptions FlightFrame(const AnimateOptions& options, const ObjectPath& path,
                         const PathMotion& timing)
{
    FrameOptions frameOptions;
    frameOptions.up = options.rmf ? UpMode::RotationMinimising : UpMode::Radial;
    frameOptions.bank = options.bank;
    frameOptions.lookAhead = options.lookAhead;
    frameOptions.maxTwistRate = kMaxTwistSpeed / timing.CruiseSpeed();
    Vec3d start, tangent;
    path.Sample(0.0, start, tangent);
    const double planet = globalCore.PlanetRadius();
    if (planet > 0.0 && start.Length() >= kStartUpRadius * planet)
        frameOptions.startUp = start;
    return frameOptions;
}

// The camera lifted so that no frame comes closer to the ground than the clearance; linear
// between frames, exact on them.
void LiftAboveGround(FlightCamera& camera, int total, int fps, double clearance)
{
    const auto lift = ClearanceLift(camera, total, fps, clearance);
    camera.SetLift([lift, fps](double time) {
        const double at = time * fps;
        const std::size_t k = static_cast<std::size_t>(std::max(0.0, std::floor(at)));
        if (k + 1 >= lift->size())
            return lift->back();
        const double share = at - static_cast<double>(k);
        return (*lift)[k] * (1.0 - share) + (*lift)[k + 1] * share;
    });
}

// Every output the flight was asked for, fed frame by frame. Every output is finished before
// any replaces its file, so a failure leaves all as they were.
class FlightOutputs
{
public:
    FlightOutputs(const AnimateOptions& options, HostSession& session, int total, std::ostream& err)
        : m_options(options), m_total(total)
    {
        if (!options.keys.empty())
            m_keys.emplace(options.keys, options.keysJson);
        if (!options.kmlTour.empty()) {
            m_kmlFile.emplace(options.kmlTour);
            m_kml.emplace(*m_kmlFile);
        }
        if (!options.czml.empty()) {
            m_czmlFile.emplace(options.czml);
            m_czml.emplace(*m_czmlFile, static_cast<double>(total - 1) / options.fps);
        }
        if (!options.framesFolder.empty() || !options.video.empty())
            m_render = std::make_unique<FlightRender>(options, session, total, err);
    }

    void Add(int k, const FlightKey& key, double length)
    {
        if (m_keys)
            m_keys->Row(key);
        if (m_kml)
            m_kml->Step(k == 0 ? 0.0 : 1.0 / m_options.fps, key.globe);
        if (m_czml)
            m_czml->Step(key.time, key.globe, key.pose.frame);
        if (m_render)
            m_render->Add(k, key.pose.frame, length);
    }

    void FinishAndCommit(const ObjectPath& path)
    {
        if (m_kml || m_czml) {
            const std::vector<GlobePoint> line = PathOnGlobe(path);
            if (m_kml)
                m_kml->Finish(line);
            if (m_czml)
                m_czml->Finish(line);
        }
        if (m_keys)
            m_keys->Finish();
        if (m_kmlFile)
            m_kmlFile->Finish();
        if (m_czmlFile)
            m_czmlFile->Finish();
        if (m_render)
            m_render->Finish();
        if (m_keys)
            m_keys->Output().Commit();
        if (m_kmlFile)
            m_kmlFile->Commit();
        if (m_czmlFile)
            m_czmlFile->Commit();
        if (m_render)
            m_render->Commit();
    }

    void Report(std::ostream& out) const
    {
        const AnimateOptions& o = m_options;
        for (const std::string* file : {&o.keys, &o.kmlTour, &o.czml})
            if (!file->empty() && !OutputFile::IsStandardOutputPath(*file))
                out << "wrote " << *file << ": " << m_total << " frames\n";
        if (!o.framesFolder.empty())
            out << "wrote " << m_total << " frames of " << o.width << "x" << o.height << " to "
                << o.framesFolder << "\n";
        if (!o.video.empty() && !OutputFile::IsStandardOutputPath(o.video))
            out << "wrote " << o.video << ": " << m_total << " frames at " << o.fps << " fps, "
                << o.width << "x" << o.height << "\n";
    }

private:
    const AnimateOptions& m_options;
    int m_total;
    std::optional<KeyWriter> m_keys;
    std::optional<TextOutput> m_kmlFile;
    std::optional<KmlTourWriter> m_kml;
    std::optional<TextOutput> m_czmlFile;
    std::optional<CzmlWriter> m_czml;
    std::unique_ptr<FlightRender> m_render;
};

// Loads the path, sets up its motion, frame and camera (lifted with --clearance), then flies it
// frame by frame into every output asked for.
void RunAnimate(const AnimateOptions& options, const std::string& modulePath, std::ostream& out,
                std::ostream& err)
{
    for (const std::string* output : {&options.keys, &options.video})
        RequireOutputApartFromInputs(*output, InputAndTerrain(options.project, options.terrain));
    HostSession session;
    OpenProjectOrFail(session, modulePath, options.project);
    PreviewObject& object = RequireCurveObject(session, options.object, options.project);
    const GroundRasters ground(options.terrain);
    bool closed = false;
    const double length = FlightLength(options, object, closed);
    const ObjectPath path(object, length, closed);
    const PathMotion timing(FlightMotion(options, length, path.Closed()));
    const PathFrames frames(path, FlightFrame(options, path, timing));
    FlightCamera camera(frames, timing, options.duration, CameraChoice(options));
    const int total = FrameCount(options.duration, options.fps);
    if (options.clearance)
        LiftAboveGround(camera, total, options.fps, *options.clearance);

    FlightOutputs outputs(options, session, total, err);
    const double planet = globalCore.PlanetRadius();
    Underground below;
    FlightKey previous;
    for (int k = 0; k < total; ++k) {
        FlightKey key;
        key.time = static_cast<double>(k) / options.fps;
        key.pose = camera.At(key.time);
        Orient(key, k == 0 ? nullptr : &previous, options.fps);
        key.globe = GlobeAngles(key.pose.frame, planet);
        if (!options.clearance)
            below.Check(key.time, key.pose.frame.position);
        outputs.Add(k, key, length);
        previous = key;
    }
    ground.RequireReadable();
    outputs.FinishAndCommit(path);
    ReportUnderground(below, err);
    outputs.Report(out);
}

struct AnimateArguments
{
    AnimateOptions options;
    std::string up = "radial"; // radial or rmf
    std::string sizeText;      // --size WxH, when given
    double speed = 0.0;        // --speed, when given
    double clearance = 0.0;    // --clearance, when given
    std::string lookAtText;    // --look-at LAT,LON,HEIGHT, when given
    std::string chaseText;     // --chase BACK,UP, when given
};

const CLI::Validator kGlobePoint = StructuredValue(
    [](const std::string& text, std::string& why) {
        double latitude = 0.0;
        double longitude = 0.0;
        double height = 0.0;
        return ParseGlobePoint(text, latitude, longitude, height, why);
    },
    "");
const CLI::Validator kChaseOffset = StructuredValue(
    [](const std::string& text, std::string& why) {
        double back = 0.0;
        double up = 0.0;
        return ParseChaseOffset(text, back, up, why);
    },
    "");

// What the animate options cannot check one by one: an output, the keys file's kind, at most one
// output on standard output, a size and a program for a video, and the number of frames.
void CheckAnimateOutputs(const AnimateOptions& animate)
{
    if (animate.keys.empty() && animate.framesFolder.empty() && animate.video.empty() &&
        animate.kmlTour.empty() && animate.czml.empty())
        throw CLI::ValidationError("animate",
                                   "--keys, --frames, --video, --kml-tour or --czml is required");
    if (animate.lookAt && animate.chase)
        throw CLI::ValidationError("--look-at", "cannot be combined with --chase");
    if (std::llround(animate.duration * animate.fps) < 1)
        throw CLI::ValidationError("--duration", "shorter than half a frame at this rate");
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
    command
        .add_option("--smooth", options.smooth,
                    "seconds over which the view's turns are smoothed, 0 for none")
        ->type_name("SEC")
        ->check(kFinite)
        ->check(kZeroOrMore)
        ->default_str("0.25");
    command
        .add_option("--clearance", animate.clearance,
                    "keep the camera this far above the ground, lifting it smoothly (metres)")
        ->type_name("METRES")
        ->check(kFinite)
        ->check(kZeroOrMore);
    command
        .add_option("--look-at", animate.lookAtText,
                    "look at this point of interest (degrees, degrees, metres above the sphere)")
        ->type_name("LAT,LON,HEIGHT")
        ->check(kGlobePoint);
    command
        .add_option("--chase", animate.chaseText,
                    "follow this far behind and above the path point, looking at it (metres)")
        ->type_name("BACK,UP")
        ->check(kChaseOffset);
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
    command->add_option("--kml-tour", options.kmlTour, "KML tour of the camera for virtual globes")
        ->type_name("FILE.kml");
    command->add_option("--czml", options.czml, "CZML document of the camera for web globes")
        ->type_name("FILE.czml");
    CLI::Option* sizeOption =
        AddSizeOption(*command, animate->sizeText, "rendered size in pixels (default 640x360)");
    AddTerrainOption(*command, options.terrain);
    command->callback([animate, speedOption, sizeOption, command, &setup] {
        AnimateOptions& options = animate->options;
        options.rmf = animate->up == "rmf";
        if (speedOption->count() > 0)
            options.speed = animate->speed;
        if (command->count("--clearance") > 0)
            options.clearance = animate->clearance;
        // The texts are checked already; they are read into the options here.
        std::string why;
        double latitude = 0.0, longitude = 0.0, height = 0.0;
        if (!animate->lookAtText.empty() &&
            ParseGlobePoint(animate->lookAtText, latitude, longitude, height, why))
            options.lookAt = Vec3d(latitude, longitude, height);
        options.chase =
            !animate->chaseText.empty() &&
            ParseChaseOffset(animate->chaseText, options.chaseBack, options.chaseUp, why);
        ReadSize(sizeOption, animate->sizeText, options.width, options.height);
        options.keysJson = !options.keys.empty() && EndsWith(options.keys, ".json");
        CheckAnimateOutputs(options);
        setup.run = [animate, &setup](std::ostream& o) {
            RunAnimate(animate->options, setup.modulePath, o, setup.err);
        };
    });
}
