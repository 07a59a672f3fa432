// Flights as a user makes them over the planet, run as processes: the steady default up, the
// smoothing, the clearance above the ground, the targeted views, the exact timing and the
// exports for globe tools parsed back against the keys.

#include "CapturedRun.h"
#if defined(QZ_TERRAIN_BUILT)
#include "GroundRasters.h"
#endif
#include "TestFolder.h"
#include "VexaTypes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {
using Json = nlohmann::json;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;
constexpr double kPlanetRadius = 6371000.0;
constexpr double kTwistPerFrame = 1.0; // degrees at 30 fps: the default up's twist limit
constexpr double kLimitSlack = 0.05;   // relative: the limit is applied per table step, not frame
constexpr double kLiftAcceleration = 4.905; // metres per second squared, the lift's bound
constexpr double kMetreRounding = 1e-6;     // metres, of positions at the planet's radius
constexpr double kUnitRounding = 1e-12;     // of unit vectors and quaternions

// A point latitude, longitude (degrees) and height (metres) over the sphere; z is north.
Vec3d Globe(double latitude, double longitude, double height)
{
    const double phi = latitude * kDegree;
    const double lambda = longitude * kDegree;
    return Vec3d(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                 std::sin(phi)) *
           (kPlanetRadius + height);
}

Vec3d AsVec(const Json& v)
{
    return Vec3d(v.at(0).get<double>(), v.at(1).get<double>(), v.at(2).get<double>());
}

// The angle (degrees) of the rotation between two keys' frames, from the trace of the relative
// rotation of their axes: independent of the quaternions the program writes.
double KeyTurn(const Json& a, const Json& b)
{
    const double trace = AsVec(a["forward"]).Dot(AsVec(b["forward"])) +
                         AsVec(a["up"]).Dot(AsVec(b["up"])) +
                         AsVec(a["right"]).Dot(AsVec(b["right"]));
    return std::acos(std::clamp(0.5 * (trace - 1.0), -1.0, 1.0)) / kDegree;
}

// Degrees between two directions, exact near 0 (unlike the arc cosine of their dot product).
double Angle(const Vec3d& a, const Vec3d& b)
{
    return std::atan2(a.Cross(b).Length(), a.Dot(b)) / kDegree;
}

std::string PointsText(const std::vector<Vec3d>& points)
{
    std::string text;
    char line[128];
    for (const Vec3d& p : points) {
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", p.x, p.y, p.z);
        text += line;
    }
    return text;
}

double Smooth(double x)
{
    const double c = std::clamp(x, 0.0, 1.0);
    return c * c * (3.0 - 2.0 * c);
}

// Level eastwards 1 km up at latitude and longitude 0, a pull-up to 89 degrees, the heading
// turned to north at that pitch, a levelling off and level northwards, 16 km in all: pitch and
// heading smooth in the distance, integrated in 1 m steps, a point every kilometre.
std::vector<Vec3d> ClimbTurningNorth()
{
    std::vector<Vec3d> points;
    Vec3d local(1000.0, 0.0, 0.0); // (up, east, north)
    for (int metre = 0; metre <= 16000; ++metre) {
        if (metre % 1000 == 0)
            points.emplace_back(kPlanetRadius + local.x, local.y, local.z);
        const double s = metre + 0.5;
        const double pitch =
            89.0 * kDegree * (Smooth((s - 3000.0) / 4000.0) - Smooth((s - 9000.0) / 4000.0));
        const double heading = 90.0 * kDegree * (1.0 - Smooth((s - 7000.0) / 2000.0));
        local += Vec3d(std::sin(pitch), std::cos(pitch) * std::sin(heading),
                       std::cos(pitch) * std::cos(heading));
    }
    return points;
}

// A closed loop of 3 km radius around latitude 46, longitude 7, between 300 and 900 m up.
std::vector<Vec3d> HillLoop()
{
    std::vector<Vec3d> points;
    for (int i = 0; i < 7; ++i) {
        const double a = 2.0 * kPi * i / 7;
        points.push_back(Globe(46.0 + 0.027 * std::sin(a), 7.0 + 0.039 * std::cos(a),
                               600.0 + 300.0 * std::sin(3.0 * a)));
    }
    return points;
}

// Eastwards along the equator for 20 km, dipping through the sphere in the middle: heights
// from +400 to -600 m.
std::vector<Vec3d> DippingLine()
{
    const double heights[] = {300.0, 150.0, -400.0, -600.0, -100.0, 200.0, 400.0, 300.0};
    std::vector<Vec3d> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(Globe(0.0, 0.18 * i / 7, heights[i]));
    return points;
}

class QzhostFlight : public ::testing::Test
{
protected:
    void SetUp() override { std::filesystem::create_directories(m_capture.Root()); }

    ProcessResult Q(const std::vector<std::string>& args)
    {
        return RunCaptured(QZHOST_PATH, args, m_capture.Root().string(), {});
    }
    std::string NewProject(const std::string& name, const std::vector<Vec3d>& points,
                           bool closed = false)
    {
        const std::string project = m_files.Path(name + ".qzp");
        std::vector<std::string> args{
            "new", "--points", m_files.Write(name + ".txt", PointsText(points)), "-o", project};
        if (closed)
            args.push_back("--closed");
        const ProcessResult run = Q(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return project;
    }
    std::string DemoProject()
    {
        const ProcessResult run = Q({"demo", "--out", m_files.Path("demo")});
        EXPECT_EQ(run.status, 0) << run.err;
        return m_files.Path("demo/demo.qzp");
    }
    // The keys of a flight of the project with the extra options; the run's error text in err.
    Json Keys(const std::string& project, std::vector<std::string> extra,
              std::string* err = nullptr)
    {
        const std::string path = m_files.Path("keys.json");
        std::vector<std::string> args{"animate", project, "--keys", path};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessResult run = Q(args);
        EXPECT_EQ(run.status, 0) << run.err;
        if (err != nullptr)
            *err = run.err;
        return Json::parse(ReadWholeFile(path))["frames"];
    }

    TestFolder m_files;
    TestFolder m_capture;
};

struct NamedPath
{
    const char* name;
    std::vector<Vec3d> points;
    bool closed;
};

std::vector<NamedPath> SteadyPaths()
{
    return {{"climb", ClimbTurningNorth(), false}, {"loop", HillLoop(), true}};
}

// Without smoothing the default up turns the view at most by the flight direction's own turn
// plus the twist limit, every frame, on the climb, the demo flight and a loop; the climb stays
// under 3 degrees a frame.
TEST_F(QzhostFlight, DefaultUpTurnsNoFasterThanThePathPlusTheLimit)
{
    std::vector<NamedPath> paths = SteadyPaths();
    for (const NamedPath& path : paths) {
        SCOPED_TRACE(path.name);
        const std::string project = NewProject(path.name, path.points, path.closed);
        // The climb also with a look-ahead, which turns forward off the tangent there.
        for (const char* ahead : {"0", "300"}) {
            SCOPED_TRACE(ahead);
            const Json keys = Keys(project, {"--duration", "10", "--fps", "30", "--smooth", "0",
                                             "--look-ahead", ahead});
            ASSERT_EQ(keys.size(), 300u);
            double largest = 0.0;
            for (std::size_t k = 1; k < keys.size(); ++k) {
                const double turn = KeyTurn(keys[k - 1], keys[k]);
                const double pathTurn =
                    Angle(AsVec(keys[k - 1]["forward"]), AsVec(keys[k]["forward"]));
                EXPECT_LE(turn, pathTurn + kTwistPerFrame * (1.0 + kLimitSlack)) << k;
                EXPECT_NEAR(keys[k]["angular_speed"].get<double>(), 30.0 * turn, 1e-5) << k;
                largest = std::max(largest, turn);
            }
            if (std::string(path.name) == "climb") {
                EXPECT_LT(largest, 3.0);
            }
        }
    }
    const Json demo = Keys(DemoProject(), {"--duration", "10", "--fps", "30", "--smooth", "0"});
    for (std::size_t k = 1; k < demo.size(); ++k)
        EXPECT_LE(KeyTurn(demo[k - 1], demo[k]),
                  Angle(AsVec(demo[k - 1]["forward"]), AsVec(demo[k]["forward"])) +
                      kTwistPerFrame * (1.0 + kLimitSlack))
            << k;
}

// Smoothing over a window w: the angular speed changes per frame by at most 4 max|omega| / (w
// fps) (the raised cosine's slope integrated), where without it the turn rate jumps at the
// knots; the eye stays on the path point, and the view is never further from the unsmoothed one
// than the unsmoothed view turns within half the window.
TEST_F(QzhostFlight, SmoothingBoundsTheChangeOfAngularSpeedWithoutLagging)
{
    constexpr double kWindow = 1.0; // seconds
    constexpr int kFps = 30;
    std::vector<NamedPath> paths = SteadyPaths();
    paths.push_back({"demo", {}, false});
    for (const NamedPath& path : paths) {
        SCOPED_TRACE(path.name);
        const std::string project =
            path.points.empty() ? DemoProject() : NewProject(path.name, path.points, path.closed);
        const std::vector<std::string> timing{"--duration", "10", "--fps", "30"};
        std::vector<std::string> smooth = timing;
        smooth.insert(smooth.end(), {"--smooth", "1"});
        std::vector<std::string> raw = timing;
        raw.insert(raw.end(), {"--smooth", "0"});
        const Json smoothed = Keys(project, smooth);
        const Json plain = Keys(project, raw);
        ASSERT_EQ(smoothed.size(), plain.size());
        double fastest = 0.0;
        for (std::size_t k = 1; k < plain.size(); ++k) {
            fastest = std::max(fastest, smoothed[k]["angular_speed"].get<double>());
        }
        const double bound = 4.0 * fastest / (kWindow * kFps);
        double smoothJump = 0.0;
        const int half = static_cast<int>(kWindow * kFps / 2);
        for (std::size_t k = 0; k < plain.size(); ++k) {
            EXPECT_EQ(AsVec(smoothed[k]["position"]).x, AsVec(plain[k]["position"]).x) << k;
            if (k >= 2)
                smoothJump =
                    std::max(smoothJump, std::fabs(smoothed[k]["angular_speed"].get<double>() -
                                                   smoothed[k - 1]["angular_speed"].get<double>()));
            double within = 0.0;
            for (int j = -half; j <= half; ++j) {
                const int i =
                    std::clamp(static_cast<int>(k) + j, 0, static_cast<int>(plain.size()) - 1);
                within = std::max(within, KeyTurn(plain[k], plain[static_cast<std::size_t>(i)]));
            }
            EXPECT_LE(KeyTurn(plain[k], smoothed[k]), within + 1e-6) << k;
        }
        EXPECT_LE(smoothJump, bound * 1.05);
    }
}

// Through a dip 600 m below the sphere: with --clearance every frame's camera is at least that
// high, lifted by what the keys say, with the lift's acceleration bounded; without it the first
// frame below the ground is reported with its depth.
TEST_F(QzhostFlight, ClearanceLiftsTheCameraSmoothlyAboveTheGround)
{
    const std::string project = NewProject("dip", DippingLine());
    std::string err;
    const Json plain = Keys(project, {"--duration", "20", "--fps", "30"}, &err);
    const Json lifted = Keys(project, {"--duration", "20", "--fps", "30", "--clearance", "150"});
    ASSERT_EQ(plain.size(), 600u);
    ASSERT_EQ(lifted.size(), 600u);
    std::size_t firstBelow = plain.size();
    for (std::size_t k = 0; k < plain.size(); ++k) {
        SCOPED_TRACE(k);
        const double height = plain[k]["height"].get<double>();
        if (height < 0.0 && firstBelow == plain.size())
            firstBelow = k;
        const Vec3d eye = AsVec(lifted[k]["position"]);
        EXPECT_GE(eye.Length() - kPlanetRadius, 150.0 - kMetreRounding);
        const double lift = lifted[k]["lift"].get<double>();
        EXPECT_GE(lift, 0.0);
        EXPECT_NEAR(lifted[k]["height"].get<double>(), height + lift, kMetreRounding);
        EXPECT_EQ(plain[k]["lift"].get<double>(), 0.0);
        if (k >= 1 && k + 1 < lifted.size()) {
            const double acceleration = (lifted[k + 1]["lift"].get<double>() - 2.0 * lift +
                                         lifted[k - 1]["lift"].get<double>()) *
                                        30.0 * 30.0;
            EXPECT_LE(std::fabs(acceleration), kLiftAcceleration * (1.0 + 1e-6));
        }
    }
    ASSERT_LT(firstBelow, plain.size());
    char when[64];
    std::snprintf(when, sizeof when, "below the ground at %.6g s (%.6g below it",
                  plain[firstBelow]["time"].get<double>(),
                  -plain[firstBelow]["height"].get<double>());
    EXPECT_NE(err.find(when), std::string::npos) << err;
}

// A clearance or chase offset that would put the camera past the range of doubles (its distance
// from the planet centre no longer squares) is refused as the option's value, exit 2, before
// anything is written: no keys of NaN.
TEST_F(QzhostFlight, CameraBeyondTheRangeOfNumbersIsRefusedAndWritesNothing)
{
    const std::string project = NewProject("dip", DippingLine());
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--clearance", "1e200"},
                                                  {"--chase", "1e200,10"},
                                                  {"--chase", "10,1e160"}}) {
        const std::string keys = m_files.Path("far.csv");
        const std::string czml = m_files.Path("far.czml");
        std::vector<std::string> args{"animate", project,  "--duration", "2",      "--fps",
                                      "2",       "--keys", keys,         "--czml", czml};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessResult run = Q(args);
        EXPECT_EQ(run.status, 2) << extra[0] << " " << extra[1];
        EXPECT_EQ(run.err.rfind("qzhost: " + extra[0] + ": ", 0), 0u) << run.err;
        EXPECT_FALSE(std::filesystem::exists(keys));
        EXPECT_FALSE(std::filesystem::exists(czml));
    }
}

// A fixed point of interest and a chase view: the view points at the target from every frame,
// the up stays radial (the right vector level), and the chase eye sits behind and above the path
// point of the on-path view.
TEST_F(QzhostFlight, LookAtAndChaseLookAtTheirTargets)
{
    const std::string project = NewProject("loop", HillLoop(), true);
    const std::vector<std::string> timing{"--duration", "6", "--fps", "5", "--smooth", "0"};
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.begin(), timing.begin(), timing.end());
        return Keys(project, extra);
    };
    const Json path = with({});
    const Json lookAt = with({"--look-at", "46,7,450"});
    const Json chase = with({"--chase", "400,150"});
    const Vec3d target = Globe(46.0, 7.0, 450.0);
    for (std::size_t k = 0; k < path.size(); ++k) {
        SCOPED_TRACE(k);
        for (const Json* keys : {&lookAt, &chase}) {
            const Vec3d eye = AsVec((*keys)[k]["position"]);
            const Vec3d right = AsVec((*keys)[k]["right"]);
            EXPECT_LT(std::fabs(right.Dot(eye / eye.Length())), kUnitRounding);
            EXPECT_LT(std::fabs((*keys)[k]["roll"].get<double>()), 1e-9);
        }
        const Vec3d eye = AsVec(lookAt[k]["position"]);
        EXPECT_EQ(eye.x, AsVec(path[k]["position"]).x);
        EXPECT_LT(Angle(AsVec(lookAt[k]["forward"]), target - eye), 1e-9);
        const Vec3d point = AsVec(path[k]["position"]);
        const Vec3d behind =
            point - AsVec(path[k]["forward"]) * 400.0 + AsVec(path[k]["up"]) * 150.0;
        EXPECT_LT((AsVec(chase[k]["position"]) - behind).Length(), kMetreRounding);
        EXPECT_LT(Angle(AsVec(chase[k]["forward"]), point - behind), 1e-9);
    }
}

// A straight flight 300 m up over a point of interest on the ground right below its middle: the
// view passes through looking straight down and rolls over smoothly instead of flipping.
TEST_F(QzhostFlight, LookAtPassesOverTheTargetWithoutSpinning)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < 5; ++i)
        points.push_back(Globe(0.0, -0.01 + 0.005 * i, 300.0));
    const std::string project = NewProject("over", points);
    const Json keys =
        Keys(project, {"--duration", "10", "--fps", "30", "--smooth", "0", "--look-at", "0,0,0"});
    double largest = 0.0;
    double straightDown = 180.0;
    for (std::size_t k = 1; k < keys.size(); ++k) {
        largest = std::max(largest, KeyTurn(keys[k - 1], keys[k]));
        straightDown = std::min(straightDown, keys[k]["tilt"].get<double>());
    }
    EXPECT_LT(straightDown, 1.0); // it does pass nearly over the target
    // Degrees a frame: the roll-over spread across the band turns the view about 19 at most here
    // (at 220 m/s, 300 m up); an up taken radially throughout turns 180 in one frame.
    EXPECT_LT(largest, 25.0);
}

// A path laid on the ground, its points at height 0 and 100 m apart, sags under the sphere by a
// fifth of a millimetre between them: on the ground, not below it, so no warning.
TEST_F(QzhostFlight, APathOnTheGroundIsNotBelowIt)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < 6; ++i)
        points.push_back(Globe(30.0, 10.0 + 0.0009 * i, 0.0));
    std::string err;
    Keys(NewProject("ground", points), {"--duration", "2", "--fps", "30"}, &err);
    EXPECT_EQ(err, "");
}

// round(duration x fps) frames at times k / fps: a video of exactly the duration; one lap of a
// loop in the duration never shows its first point twice; ping-pong without a speed goes out
// and back.
TEST_F(QzhostFlight, FramesAreTheDurationTimesTheRate)
{
    const std::string loop = NewProject("loop", HillLoop(), true);
    const std::string line = NewProject("dip", DippingLine());
    struct Timing
    {
        const char* duration;
        const char* fps;
        std::size_t frames;
    };
    for (const Timing t : {Timing{"10", "30", 300}, Timing{"0.1", "30", 3},
                           Timing{"1.05", "20", 21}, Timing{"2.49", "2", 5}}) {
        SCOPED_TRACE(t.duration);
        const Json keys = Keys(loop, {"--duration", t.duration, "--fps", t.fps});
        ASSERT_EQ(keys.size(), t.frames);
        for (std::size_t k = 0; k < keys.size(); ++k)
            EXPECT_DOUBLE_EQ(keys[k]["time"].get<double>(), k / std::stod(t.fps));
    }
    const ProcessResult info = Q({"info", loop, "--json"});
    const double length = Json::parse(info.out)["objects"][0]["length"].get<double>();
    const Json lap = Keys(loop, {"--duration", "10", "--fps", "30"});
    EXPECT_EQ(lap.front()["s"].get<double>(), 0.0);
    EXPECT_NEAR(lap.back()["s"].get<double>(), length * 299.0 / 300.0, 1e-9 * length);

    const Json pingPong = Keys(line, {"--duration", "10", "--fps", "10", "--ping-pong"});
    ASSERT_EQ(pingPong.size(), 100u);
    double farthest = 0.0;
    for (const Json& key : pingPong)
        farthest = std::max(farthest, key["s"].get<double>());
    const double end = pingPong[50]["s"].get<double>(); // half way: at the far end
    EXPECT_NEAR(end, farthest, 1e-9 * farthest);
    EXPECT_LT(pingPong[99]["s"].get<double>(), 0.03 * farthest); // nearly back
    EXPECT_LT(AsVec(pingPong[60]["forward"]).Dot(AsVec(pingPong[40]["forward"])), 0.0);
}

// The KML tour and the CZML document of a loop, parsed back: one step per key at the keys'
// times with their positions and angles, the CZML orientation turning the body's forward onto
// the key's, and the path as a line over the globe that closes on its first point.
TEST_F(QzhostFlight, KmlTourAndCzmlAgreeWithTheKeys)
{
    const std::string project = NewProject("loop", HillLoop(), true);
    const std::string kmlPath = m_files.Path("tour.kml");
    const std::string czmlPath = m_files.Path("flight.czml");
    const Json keys =
        Keys(project, {"--duration", "4", "--fps", "5", "--kml-tour", kmlPath, "--czml", czmlPath});
    ASSERT_EQ(keys.size(), 20u);

    pugi::xml_document kml;
    ASSERT_TRUE(kml.load_file(kmlPath.c_str()));
    const pugi::xml_node document = kml.child("kml").child("Document");
    const pugi::xml_node playlist = document.child("gx:Tour").child("gx:Playlist");
    std::size_t k = 0;
    double elapsed = 0.0;
    for (pugi::xml_node step : playlist.children("gx:FlyTo")) {
        SCOPED_TRACE(k);
        ASSERT_LT(k, keys.size());
        EXPECT_STREQ(step.child_value("gx:flyToMode"), "smooth");
        elapsed += step.child("gx:duration").text().as_double();
        EXPECT_NEAR(elapsed, keys[k]["time"].get<double>(), 1e-12);
        const pugi::xml_node camera = step.child("Camera");
        for (const char* field : {"latitude", "longitude", "heading", "tilt", "roll"})
            EXPECT_EQ(camera.child(field).text().as_double(), keys[k][field].get<double>())
                << field;
        EXPECT_EQ(camera.child("altitude").text().as_double(), keys[k]["height"].get<double>());
        EXPECT_STREQ(camera.child_value("altitudeMode"), "absolute");
        ++k;
    }
    EXPECT_EQ(k, keys.size());
    std::istringstream line(
        document.child("Placemark").child("LineString").child_value("coordinates"));
    std::vector<Vec3d> coordinates;
    double lon = 0.0, lat = 0.0, height = 0.0;
    char comma = 0;
    while (line >> lon >> comma >> lat >> comma >> height)
        coordinates.emplace_back(lon, lat, height);
    ASSERT_GT(coordinates.size(), 100u);
    EXPECT_LT((coordinates.front() - coordinates.back()).Length(), 1e-9);
    for (const Vec3d& c : coordinates) {
        EXPECT_NEAR(c.y, 46.0, 0.03);
        EXPECT_NEAR(c.x, 7.0, 0.04);
    }

    const Json czml = Json::parse(ReadWholeFile(czmlPath));
    ASSERT_TRUE(czml.is_array());
    EXPECT_EQ(czml[0]["id"], "document");
    std::vector<double> position;
    std::vector<double> orientation;
    for (const Json& packet : czml) {
        if (packet["id"] != "camera" || !packet.contains("position") ||
            !packet["position"].contains("cartographicDegrees"))
            continue;
        EXPECT_EQ(packet["position"]["epoch"], "2000-01-01T00:00:00Z");
        for (const Json& v : packet["position"]["cartographicDegrees"])
            position.push_back(v.get<double>());
        for (const Json& v : packet["orientation"]["unitQuaternion"])
            orientation.push_back(v.get<double>());
    }
    ASSERT_EQ(position.size(), 4 * keys.size());
    ASSERT_EQ(orientation.size(), 5 * keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(position[4 * i], keys[i]["time"].get<double>());
        EXPECT_EQ(position[4 * i + 1], keys[i]["longitude"].get<double>());
        EXPECT_EQ(position[4 * i + 2], keys[i]["latitude"].get<double>());
        EXPECT_EQ(position[4 * i + 3], keys[i]["height"].get<double>());
        EXPECT_EQ(orientation[5 * i], keys[i]["time"].get<double>());
        const Vec3d axis(orientation[5 * i + 1], orientation[5 * i + 2], orientation[5 * i + 3]);
        const double w = orientation[5 * i + 4];
        EXPECT_NEAR(axis.Dot(axis) + w * w, 1.0, kUnitRounding);
        // The body's x (forward) and z (up) turned by the quaternion: v + 2w (a x v) + 2a x (a x
        // v).
        auto turn = [&](const Vec3d& v) {
            const Vec3d c = axis.Cross(v);
            return v + c * (2.0 * w) + axis.Cross(c) * 2.0;
        };
        EXPECT_LT((turn(Vec3d(1, 0, 0)) - AsVec(keys[i]["forward"])).Length(), 1e-12);
        EXPECT_LT((turn(Vec3d(0, 0, 1)) - AsVec(keys[i]["up"])).Length(), 1e-12);
        // The globe position is the key's eye over the sphere.
        const Vec3d eye = AsVec(keys[i]["position"]);
        EXPECT_LT(
            (Globe(position[4 * i + 2], position[4 * i + 1], position[4 * i + 3]) - eye).Length(),
            kMetreRounding);
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true; // its shadow memory cannot live under an address limit
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The keys go out as a stream: 100,000 frames (30 MB of JSON) under a 250 MB address-space
// limit, of which the program's libraries (GL, GDAL) take about 175 MB; a document built whole
// before writing takes about 300 MB more.
TEST_F(QzhostFlight, KeysStreamInBoundedMemory)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "address limits and the address sanitizer do not mix";
    const std::string project = NewProject("dip", DippingLine());
    auto limited = [&](const std::vector<std::string>& args) {
        std::vector<std::string> shell{"-c", "ulimit -v 250000 && exec \"$0\" \"$@\"", QZHOST_PATH};
        shell.insert(shell.end(), args.begin(), args.end());
        return RunCaptured("/bin/sh", shell, m_capture.Root().string(), {});
    };
    const std::string keys = m_files.Path("keys.json");
    const ProcessResult streamed =
        limited({"animate", project, "--duration", "3333.3", "--fps", "30", "--keys", keys});
    ASSERT_EQ(streamed.status, 0) << streamed.err;
    const Json frames = Json::parse(ReadWholeFile(keys))["frames"];
    EXPECT_EQ(frames.size(), 99999u);
    EXPECT_DOUBLE_EQ(frames.back()["time"].get<double>(), 99998.0 / 30.0);
}
#if defined(QZ_TERRAIN_BUILT)
// The chase view of the alpine track over the made-up raster of the documents, 400 m above the
// track: with --clearance 150 every frame's eye is at least 150 m above the raster's ground as
// the raster itself gives it, where without the option some frames come closer.
TEST_F(QzhostFlight, ClearanceKeepsAboveTheTerrain)
{
    const std::string raster = std::string(QZ_DOCS_FOLDER) + "/alpine-ground.tif";
    const std::string project = m_files.Path("alpine.qzp");
    const ProcessResult imported =
        Q({"import", std::string(QZ_DOCS_FOLDER) + "/alpine-flight.gpx", "-o", project});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const std::vector<std::string> flight{"--duration", "8",        "--fps",     "10",
                                          "--chase",    "1500,400", "--terrain", raster};
    std::vector<std::string> lifted = flight;
    lifted.insert(lifted.end(), {"--clearance", "150"});
    const Json plain = Keys(project, flight);
    const Json kept = Keys(project, lifted);
    const GroundRasters ground({raster});
    double closest = 1e9;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        SCOPED_TRACE(k);
        const double under =
            ground.HeightAt(kept[k]["latitude"].get<double>(), kept[k]["longitude"].get<double>());
        EXPECT_GE(kept[k]["height"].get<double>() - under, 150.0 - kMetreRounding);
        closest = std::min(closest, plain[k]["height"].get<double>() -
                                        ground.HeightAt(plain[k]["latitude"].get<double>(),
                                                        plain[k]["longitude"].get<double>()));
    }
    EXPECT_LT(closest, 150.0); // the lift was needed
}
#endif
} // namespace
