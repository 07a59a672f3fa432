#include "CommandError.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "NumberText.h"
#include "ObjectAccess.h"
#include "OutputFile.h"
#include "SceneRender.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {
struct DemoOptions
{
    std::string outFolder = "demo-out";
};

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = kPi / 180.0;

// The path is dragged out across part of the globe, from A to B (latitude, longitude, degrees).
constexpr double kStartLatitude = 39.0;
constexpr double kStartLongitude = 5.0;
constexpr double kEndLatitude = 44.0;
constexpr double kEndLongitude = 17.0;
// The camera looks at the middle of that stretch from above and from the south (scene units).
constexpr double kViewLatitude = 41.5;
// Midway between the two ends, (5 + 17) / 2, as the latitude is (39 + 44) / 2 = 41.5. Both have to
// follow when the ends are moved, or the path drifts out of the middle of the picture.
constexpr double kViewLongitude = 11.0;
constexpr double kEyeHeight = 800000.0;
// Together with the height this puts the eye about 1.6 million units from the target, looking down
// at roughly 30 degrees below the horizontal there.
constexpr double kEyeSouth = 1400000.0;
constexpr double kFieldOfView = 45.0; // degrees, vertical
constexpr int kWidth = 800;           // pixels
constexpr int kHeight = 600;          // pixels

// Points are numbered from 0, so the numbers below have to stay under 8, and under 9 for the one
// that is used after the insertion.
constexpr int kDemoPoints = 8;
constexpr int kPlainDragPoint = 3;
// On the 800 by 600 picture this is a shift of 24 pixels in x and 30 in y.
const Vec2d kPlainDragBy{0.03, -0.05}; // viewport fractions
constexpr int kSphereDragPoint = 5;
const Vec2d kSphereDragBy{0.04, 0.03};
constexpr int kInsertAfterPoint = 1; // the press lands on the curve halfway to the next point
constexpr int kDeletePoint = 7;      // counted after the insertion
constexpr int kDropLow = 2;
constexpr int kDropHigh = 5;
constexpr double kDropOffset = 250.0; // scene units above the terrain
constexpr int kHoverPoint = 4;        // the textured view's overlay shows the cursor over it

// Terrain: rolling hills of 0 to 2400 scene units over the base sphere, a smooth function
// of the direction from the planet centre, so that every run gives the same heights.
constexpr double kHillBase = 1200.0;
// The two sets of ridges add up to at most 1 + 0.5 = 1.5 in size, and 800 * 1.5 = 1200 equals the
// base height. That is what keeps the lowest valley at 0 and the highest hill at 2400; raising
// this value alone would push valleys below the sphere.
constexpr double kHillAmplitude = 800.0;
constexpr double kHillFrequency = 150.0; // ridges per radian of the unit direction
constexpr double kCrossRidges = 2.3;     // frequency of the second set of ridges, relative
constexpr double kCrossHeight = 0.5;     // height of the second set, relative

constexpr int kEditLevel = 2; // UI level at which the object edits with the mouse

double DemoTerrainHeight(const Vec3d& p)
{
    const double length = p.Length();
    // The planet centre has no direction, so it gets the base height instead of a division by
    // zero. The negated test sends a length that is not a number the same way.
    if (!(length > 0.0))
        return kHillBase;
    // Scaling to unit length makes the height depend on the direction alone: a point on the ground
    // and one high above it get the same value.
    const Vec3d u = p / length;
    return kHillBase +
           kHillAmplitude * (std::sin(kHillFrequency * u.x) * std::cos(kHillFrequency * u.y) +
                             kCrossHeight * std::sin(kCrossRidges * kHillFrequency * u.z));
}

Camera DemoCamera(double radius)
{
    const double phi = kViewLatitude * kDegreesToRadians;
    const double lambda = kViewLongitude * kDegreesToRadians;
    const Vec3d target = SpherePoint(radius, kViewLatitude, kViewLongitude);
    const Vec3d up = target / target.Length();
    // The derivative of the unit direction by latitude, which is a unit vector along the ground
    // towards the north pole; at latitude 0 and longitude 0 it is (0, 0, 1). Subtracting it below
    // therefore moves the eye south.
    const Vec3d north(-std::sin(phi) * std::cos(lambda), -std::sin(phi) * std::sin(lambda),
                      std::cos(phi));
    Camera camera;
    camera.Set(target + up * kEyeHeight - north * kEyeSouth, target, up, kFieldOfView, kWidth,
               kHeight);
    SetSceneClipRange(camera, target, kEyeHeight);
    return camera;
}

// The installed terrain and the "Ground Reference" function last for the demo only.
class TerrainScope
{
public:
    TerrainScope() { globalCore.SetTerrain(DemoTerrainHeight); }
    // Also runs when a failing step throws, so the terrain does not outlive the demo in the global
    // core.
    ~TerrainScope() { globalCore.SetTerrain({}); }
    // A copy would clear the terrain at its own end while the first scope is still in use.
    TerrainScope(const TerrainScope&) = delete;
    TerrainScope& operator=(const TerrainScope&) = delete;
};

// Mouse events as the host's view sends them to the object being edited.
class Mouse
{
public:
    // Holds references, so the object and the camera have to outlive it.
    Mouse(PreviewObject& object, const Camera& camera) : m_object(object), m_camera(camera) {}

    // A move with the button held is sent as the same kind as a hover; what tells them apart is
    // the press that came before.
    void Move(const Vec2d& at, bool keyA = false, bool keyB = false) { Send(3, at, keyA, keyB); }
    void Press(const Vec2d& at, bool keyA = false, bool keyB = false) { Send(0, at, keyA, keyB); }
    void Release(const Vec2d& at, bool keyA = false, bool keyB = false) { Send(1, at, keyA, keyB); }
    // Hover, press, move to, release: the host's sequence for one drag.
    void Drag(const Vec2d& from, const Vec2d& to, bool keyA)
    {
        Move(from, keyA);
        Press(from, keyA);
        Move(to, keyA);
        Release(to, keyA);
    }
    // Fails for a point that cannot be projected, so that no event is sent to a meaningless
    // position.
    Vec2d ScreenOf(const Vec3d& world) const
    {
        Vec2d screen;
        if (!m_camera.WorldToScreen(world, screen))
            Fail("demo: a point of the path lies behind the camera");
        return screen;
    }

private:
    void Send(int kind, const Vec2d& at, bool keyA, bool keyB)
    {
        VexaMouseEvent event;
        event.kind = kind;
        event.state.x = at.x;
        event.state.y = at.y;
        event.state.modifiers.keyA = keyA;
        event.state.modifiers.keyB = keyB;
        event.state.level = kEditLevel;
        m_object.HandleUIMouseEvent(event);
    }

    PreviewObject& m_object;
    const Camera& m_camera;
};

Vec3d WorldPoint(PreviewObject& object, int index)
{
    // GetGlobalPoint answers in the object's own space, so the transform still has to be applied
    // before the point is projected or measured.
    return ToWorld(object, object.GetGlobalPoint(index));
}

int PointCount(const PreviewObject& object)
{
    return RequireParam(object, "Num Points").GetInt();
}

// Stops at the step that went wrong; with another count, the point numbers used further on would
// mean different points.
void ExpectCount(const PreviewObject& object, int expected, const char* step)
{
    if (PointCount(object) != expected)
        Fail(std::string("demo: ") + step + " left " + std::to_string(PointCount(object)) +
             " points, not " + std::to_string(expected));
}

Vec2d Offset(const Vec2d& a, const Vec2d& by)
{
    return Vec2d(a.x + by.x, a.y + by.y);
}

std::filesystem::path MakeOutputFolder(const std::string& outFolder)
{
    const std::filesystem::path folder(outFolder);
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code || !std::filesystem::is_directory(folder, code))
        Fail(outFolder + ": cannot make the output folder");
    return folder;
}

// Creation drag: press at A, drag, release at B. The object belongs to the session.
PreviewObject& PlaceByCreationDrag(HostSession& session, const std::string& modulePath,
                                   double radius, std::ostream& report)
{
    std::string error;
    PreviewObject* made = session.CreateObject(error);
    if (made == nullptr)
        Fail(modulePath + ": " + error);
    PreviewObject& object = *made;
    FunContext* context = &globalCore.currentContext;
    const Vec3d a = SpherePoint(radius, kStartLatitude, kStartLongitude);
    const Vec3d b = SpherePoint(radius, kEndLatitude, kEndLongitude);
    object.MouseDown(a, context, Matrix::Identity());
    object.MouseDrag((a + b) * 0.5, context);
    object.MouseUp(b, context);
    if (!object.Valid())
        Fail("demo: the creation drag made no curve");
    report << "  creation drag from " << VectorText(a) << " to " << VectorText(b) << " placed \""
           << object.Name() << "\" with " << PointCount(object) << " points\n";
    return object;
}

void ResampleToDemoCount(PreviewObject& object, std::ostream& report)
{
    SetIntParam(object, "Num Points", kDemoPoints);
    ExpectCount(object, kDemoPoints, "\"Num Points\"");
    report << "  \"Num Points\" " << kDemoPoints << ": resampled at equal arc length\n";
}

struct PointMove
{
    Vec3d before; // world
    Vec3d after;  // world
};

// Drags point index from where it shows by a viewport offset; fails unless the point moved.
PointMove DragPointBy(PreviewObject& object, Mouse& mouse, int index, const Vec2d& by, bool keyA,
                      const char* drag)
{
    PointMove move;
    move.before = WorldPoint(object, index);
    const Vec2d at = mouse.ScreenOf(move.before);
    mouse.Drag(at, Offset(at, by), keyA);
    move.after = WorldPoint(object, index);
    if (move.after == move.before)
        Fail(std::string("demo: the ") + drag + " did not move point " + std::to_string(index));
    return move;
}

void DragTwoPoints(PreviewObject& object, Mouse& mouse, const Camera& camera, std::ostream& report)
{
    const PointMove plain =
        DragPointBy(object, mouse, kPlainDragPoint, kPlainDragBy, false, "plain drag");
    report << "  plain drag moved point " << kPlainDragPoint << " by "
           << NumberText((plain.after - plain.before).Length()) << " at eye distance "
           << NumberText((plain.after - camera.Eye()).Length()) << "\n";

    const PointMove sphere =
        DragPointBy(object, mouse, kSphereDragPoint, kSphereDragBy, true, "sphere drag");
    report << "  sphere drag (keyA) moved point " << kSphereDragPoint << " by "
           << NumberText((sphere.after - sphere.before).Length())
           << ", distance from the planet centre " << NumberText(sphere.before.Length()) << " -> "
           << NumberText(sphere.after.Length()) << "\n";
}

// A click with keyB held: on the curve it inserts a point, on a point it deletes that point.
void ClickWithKeyB(Mouse& mouse, const Vec2d& at)
{
    mouse.Move(at, false, true);
    mouse.Press(at, false, true);
    mouse.Release(at, false, true);
}

void InsertThenDelete(PreviewObject& object, Mouse& mouse, std::ostream& report)
{
    // Insertion: a keyB press on the curve halfway between two points.
    GlobalPointInfo before{};
    GlobalPointInfo after{};
    object.GetGlobalPointInfo(kInsertAfterPoint, before);
    object.GetGlobalPointInfo(kInsertAfterPoint + 1, after);
    Vec3d onCurve, tangent, bend;
    object.EvaluatePoint(0.5 * (before.parameter + after.parameter), onCurve, tangent, bend);
    ClickWithKeyB(mouse, mouse.ScreenOf(ToWorld(object, onCurve)));
    ExpectCount(object, kDemoPoints + 1, "the keyB press on the curve");
    const int inserted = RequireParam(object, "Select Range Low").GetInt();

    ClickWithKeyB(mouse, mouse.ScreenOf(WorldPoint(object, kDeletePoint)));
    ExpectCount(object, kDemoPoints, "the keyB press on a point");
    report << "  keyB press on the curve inserted point " << inserted << ", keyB press on point "
           << kDeletePoint << " deleted it: " << PointCount(object) << " points\n";
}

void DropOntoTerrain(PreviewObject& object, std::ostream& report)
{
    // "Ground Reference" evaluates the terrain where the drop asks: the session plugged the
    // installed terrain into it when it made the object.
    SetSelectRange(object, kDropLow, kDropHigh);
    SetDoubleParam(object, "Ground Offset", kDropOffset);
    SetIntParam(object, "Drop to ground !", 1);
    report << "  dropped points " << kDropLow << " to " << kDropHigh
           << " onto the terrain at offset " << NumberText(kDropOffset) << "\n";
}

void ReportPath(PreviewObject& object, double radius, std::ostream& report)
{
    RequireFiniteCurve(object, 0, "demo");
    report << "points (world; height above the base sphere):\n";
    const std::vector<Vec3d> points = WorldPoints(object);
    for (std::size_t i = 0; i < points.size(); ++i)
        report << "  " << i << ": " << VectorText(points[i]) << "  ("
               << NumberText(points[i].Length() - radius) << ")\n";
    const double length = object.CurveLength();
    Vec3d half, tangent, bend;
    const double halfParameter =
        object.EvaluatePointAtMetricPosition(0.5 * length, half, tangent, bend);
    report << "length " << NumberText(length) << "\n"
           << "at half the length: t " << NumberText(halfParameter) << ", point "
           << VectorText(ToWorld(object, half)) << "\n";
}

struct DemoViews
{
    std::vector<std::uint8_t> wire;     // RGBA, kWidth x kHeight
    std::vector<std::uint8_t> textured; // RGBA, with the overlay over kHoverPoint
};

DemoViews RenderViews(HostSession& session, PreviewObject& object, Mouse& mouse, Camera& camera)
{
    OffscreenContext gl;
    DemoViews views;
    ViewSettings wire;
    views.wire = RenderScene(gl, session.Objects(), camera, wire);
    mouse.Move(mouse.ScreenOf(WorldPoint(object, kHoverPoint)));
    ViewSettings textured;
    textured.textured = true;
    textured.overlay = true;
    textured.uiState.level = kEditLevel;
    views.textured = RenderScene(gl, session.Objects(), camera, textured);
    return views;
}

void WriteOutputs(HostSession& session, const std::filesystem::path& folder, const DemoViews& views,
                  std::ostream& report)
{
    const std::string projectPath = (folder / "demo.qzp").string();
    const std::string wirePath = (folder / "wire.png").string();
    const std::string texturedPath = (folder / "textured.png").string();
    // All three files are written and flushed before the first of them replaces an old one.
    std::string error;
    std::vector<std::uint8_t> projectBytes;
    if (!session.ProjectBytes(projectPath, projectBytes, error))
        Fail(error);
    OutputFile project(projectPath);
    OutputFile wireFile(wirePath);
    OutputFile texturedFile(texturedPath);
    if (!project.Open(error) || !project.Write(projectBytes.data(), projectBytes.size(), error) ||
        !wireFile.Open(error))
        Fail(error);
    WritePng(wireFile, kWidth, kHeight, views.wire);
    if (!texturedFile.Open(error))
        Fail(error);
    WritePng(texturedFile, kWidth, kHeight, views.textured);
    for (OutputFile* file : {&project, &wireFile, &texturedFile})
        if (!file->Finish(error))
            Fail(error);
    for (OutputFile* file : {&project, &wireFile, &texturedFile})
        if (!file->Commit(error))
            Fail(error);
    report << "wrote " << projectPath << ", " << wirePath << ", " << texturedPath << "\n";
}

void RunDemo(const DemoOptions& options, const std::string& modulePath, std::ostream& out)
{
    const std::filesystem::path folder = MakeOutputFolder(options.outFolder);

    HostSession session;
    LoadModuleOrFail(session, modulePath);
    TerrainScope terrain;
    const double radius = globalCore.PlanetRadius();
    Camera camera = DemoCamera(radius);
    CurrentCameraScope current(&camera);
    std::ostringstream report;
    report << "qzhost demo: a path across part of a globe of radius " << NumberText(radius) << "\n";

    PreviewObject& object = PlaceByCreationDrag(session, modulePath, radius, report);
    ResampleToDemoCount(object, report);
    Mouse mouse(object, camera);
    DragTwoPoints(object, mouse, camera, report);
    InsertThenDelete(object, mouse, report);
    DropOntoTerrain(object, report);
    ReportPath(object, radius, report);
    const DemoViews views = RenderViews(session, object, mouse, camera);
    WriteOutputs(session, folder, views, report);
    out << report.str();
}
} // namespace

void AddDemoCommand(CLI::App& app, const CommandSetup& setup)
{
    auto demo = std::make_shared<DemoOptions>();
    CLI::App* command = app.add_subcommand(
        "demo", "place a path on a globe, edit it with mouse and parameters, report, and write "
                "DIR/demo.qzp, DIR/wire.png and DIR/textured.png");
    command->add_option("--out", demo->outFolder, "output folder")
        ->type_name("DIR")
        ->default_str(demo->outFolder);
    command->callback([demo, &setup] {
        setup.run = [demo, &setup](std::ostream& o) { RunDemo(*demo, setup.modulePath, o); };
    });
}
