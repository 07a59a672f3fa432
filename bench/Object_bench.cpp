// The object's cost as the host meets it: closest-point queries, the hover test of every mouse
// move, the preview refresh of every redraw, and saving and loading a project.

#include "BenchCases.h"
#include "BenchObjects.h"
#include "BruteForce.h"

#include "ProjectFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bench {
namespace {
constexpr double kNearFraction = 0.1;      // closest-point queries lie within this many mean chords
                                           // of the curve in every coordinate
constexpr int kMoveEvent = 3;              // host mouse event kind
constexpr int kEditingLevel = 2;           // the lowest UI level at which the object edits
constexpr double kMidSpanLow = 1.0 / 3.0;  // hover positions on the curve lie in the middle
constexpr double kMidSpanHigh = 2.0 / 3.0; // third between two points, away from the points
constexpr int kImageSamples = 10001;       // curve samples, t in [0, 1], for its length on screen

std::unique_ptr<QZ_Nurbs> PlacedOrSkip(benchmark::State& state, Row row, int n)
{
    std::unique_ptr<QZ_Nurbs> object = PlaceObject(RowPoints(row, n));
    if (!object)
        state.SkipWithError("the object did not take the points");
    return object;
}

// Where to look at the row from: the helix from the side and above, the planet arc from above.
Vec3d ViewDirection(Row row, int n)
{
    if (row == Row::Helix)
        return Vec3d(0.6, -1.0, 0.8);
    return RowPoints(row, n)[static_cast<std::size_t>(n / 2)]; // radial: straight down
}

// The length of the curve's image in pixels: about the number of samples a hover test walks.
double ImagePixels(QZ_Nurbs& object, const Camera& camera)
{
    double pixels = 0.0;
    Vec2d previous;
    for (int i = 0; i < kImageSamples; ++i) {
        Vec3d point;
        Vec3d tangent;
        Vec3d bend;
        Vec2d screen;
        if (!object.EvaluatePoint(static_cast<double>(i) / (kImageSamples - 1), point, tangent,
                                  bend) ||
            !camera.WorldToScreen(point, screen))
            return 0.0;
        if (i > 0)
            pixels += std::hypot((screen.x - previous.x) * camera.Width(),
                                 (screen.y - previous.y) * camera.Height());
        previous = screen;
    }
    return pixels;
}

// Makes camera the core's current camera for one case and restores the previous one.
class CurrentCamera
{
public:
    explicit CurrentCamera(Camera* camera) : m_previous(globalCore.currentCamera)
    {
        globalCore.currentCamera = camera;
    }
    ~CurrentCamera() { globalCore.currentCamera = m_previous; }
    CurrentCamera(const CurrentCamera&) = delete;
    CurrentCamera& operator=(const CurrentCamera&) = delete;

private:
    Camera* m_previous;
};

// The worst excess of the object's answers over the true minimum, relative to the curve's size,
// for the first kAccuracyQueries positions: the line of each runs through it towards the world
// origin, as the object draws it with the identity transform. Computed once per row and size.
double ClosestPointMiss(QZ_Nurbs& object, Row row, int n, const std::vector<Vec3d>& positions)
{
    static std::map<std::pair<Row, int>, double> known;
    const auto found = known.find({row, n});
    if (found != known.end())
        return found->second;
    const std::vector<Vec3d> points = RowPoints(row, n);
    SP_NurbsCurve exact(3, static_cast<unsigned>(n), false);
    for (int i = 0; i < n; ++i)
        exact.SetPoint(i, points[static_cast<std::size_t>(i)]);
    exact.Rebuild();
    const double size = ExactCurveSize(exact);
    double worst = 0.0;
    for (unsigned k = 0; k < kAccuracyQueries && k < positions.size(); ++k) {
        const Vec3d p = positions[k];
        const Vec3d direction = p / p.Length();
        const Distance distance = [&](const Vec3d& q) {
            const Vec3d r = q - p;
            return (r - direction * r.Dot(direction)).Length();
        };
        Vec3d closest;
        double t = 0.0;
        object.GetClosestPoint(p, closest, t);
        worst = std::max(worst, (distance(closest) - BruteForceMinimum(exact, distance)) / size);
    }
    known[{row, n}] = worst;
    return worst;
}

void ClosestPoint(benchmark::State& state, Row row, int n)
{
    const std::unique_ptr<QZ_Nurbs> object = PlacedOrSkip(state, row, n);
    if (!object)
        return;
    const double reach = kNearFraction * MeanChord(RowPoints(row, n));
    Random random(kSeed);
    std::vector<Vec3d> positions(kArgumentCount);
    for (Vec3d& p : positions) {
        Vec3d tangent;
        Vec3d bend;
        object->EvaluatePoint(random.Uniform(), p, tangent, bend);
        p += Vec3d(random.Uniform(-reach, reach), random.Uniform(-reach, reach),
                   random.Uniform(-reach, reach));
    }
    unsigned k = 0;
    Vec3d closest;
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(object->GetClosestPoint(positions[k], closest, t));
        benchmark::DoNotOptimize(closest);
        benchmark::DoNotOptimize(t);
        k = (k + 1) & kArgumentMask;
    }
    state.counters["miss"] = ClosestPointMiss(*object, row, n, positions);
}

// Move events over a framed curve: every other one at a random place of the view, the others on
// the curve's image between two points. Both kinds walk the whole curve; a hit on a point ends
// the test early, so positions near the points are avoided.
void HoverHit(benchmark::State& state, Row row, int n)
{
    const std::unique_ptr<QZ_Nurbs> object = PlacedOrSkip(state, row, n);
    if (!object)
        return;
    Camera camera;
    FrameCurve(*object, ViewDirection(row, n), camera);
    const CurrentCamera current(&camera);

    PreviewObject* host = object.get(); // the point records are public in the host's interface
    Random random(kSeed);
    std::vector<VexaMouseEvent> events(kArgumentCount);
    for (unsigned k = 0; k < kArgumentCount; ++k) {
        VexaMouseEvent& event = events[k];
        event.kind = kMoveEvent;
        event.state.level = kEditingLevel;
        event.state.x = random.Uniform();
        event.state.y = random.Uniform();
        if (k % 2 == 0)
            continue;
        const int span = static_cast<int>(random.Uniform() * (n - 1));
        GlobalPointInfo from{};
        GlobalPointInfo to{};
        host->GetGlobalPointInfo(span, from);
        host->GetGlobalPointInfo(span + 1, to);
        const double t = from.parameter + (to.parameter - from.parameter) *
                                              random.Uniform(kMidSpanLow, kMidSpanHigh);
        Vec3d point;
        Vec3d tangent;
        Vec3d bend;
        Vec2d screen(event.state.x, event.state.y);
        if (object->EvaluatePoint(t, point, tangent, bend))
            camera.WorldToScreen(point, screen);
        event.state.x = screen.x;
        event.state.y = screen.y;
    }

    int over = 0;
    for (const VexaMouseEvent& event : events)
        over += object->HandleUIMouseEvent(event) ? 1 : 0;
    state.counters["overCurve"] = static_cast<double>(over) / kArgumentCount;
    state.counters["curvePixels"] = ImagePixels(*object, camera);

    unsigned k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(object->HandleUIMouseEvent(events[k]));
        k = (k + 1) & kArgumentMask;
    }
}

void PreparePreview(benchmark::State& state, Row row, int n)
{
    const std::unique_ptr<QZ_Nurbs> object = PlacedOrSkip(state, row, n);
    if (!object)
        return;
    Camera camera;
    FrameCurve(*object, ViewDirection(row, n), camera);
    for (auto _ : state) {
        object->PreparePreview(&camera, &globalCore.currentContext);
        benchmark::ClobberMemory();
    }
}

void SaveObject(benchmark::State& state, Row row, int n)
{
    std::unique_ptr<QZ_Nurbs> object = PlacedOrSkip(state, row, n);
    if (!object)
        return;
    const std::vector<Plugged*> objects = {object.get()};
    std::string error;
    {
        VexaMemoryOutputStream probe;
        if (!SaveProjectToStream(probe, objects, &error)) {
            state.SkipWithError(("saving failed: " + error).c_str());
            return;
        }
        state.counters["bytes"] = static_cast<double>(probe.Bytes().size());
    }
    for (auto _ : state) {
        VexaMemoryOutputStream s;
        benchmark::DoNotOptimize(SaveProjectToStream(s, objects, &error));
        benchmark::DoNotOptimize(s.Bytes().data());
    }
}

// Loading makes the object through the registered factory and rebuilds its curve.
void LoadObject(benchmark::State& state, Row row, int n)
{
    RegisterFactory();
    std::unique_ptr<QZ_Nurbs> object = PlacedOrSkip(state, row, n);
    if (!object)
        return;
    std::string error;
    VexaMemoryOutputStream saved;
    if (!SaveProjectToStream(saved, {object.get()}, &error)) {
        state.SkipWithError(("saving failed: " + error).c_str());
        return;
    }
    const std::vector<std::uint8_t> bytes = saved.Bytes();
    {
        VexaInputStream probe(bytes);
        std::vector<Plugged*> loaded;
        const bool ok = LoadProjectFromStream(probe, "bench", &loaded, &error);
        for (Plugged* p : loaded)
            delete p;
        if (!ok || loaded.size() != 1) {
            state.SkipWithError(("loading failed: " + error).c_str());
            return;
        }
    }
    for (auto _ : state) {
        VexaInputStream s(bytes);
        std::vector<Plugged*> loaded;
        benchmark::DoNotOptimize(LoadProjectFromStream(s, "bench", &loaded, &error));
        for (Plugged* p : loaded)
            delete p;
    }
}
} // namespace

void RegisterObjectCases()
{
    struct Case
    {
        const char* name;
        void (*run)(benchmark::State&, Row, int);
        benchmark::TimeUnit unit;
        bool largestOnly; // the cost the host meets at 64 points only
    };
    const Case cases[] = {
        {"ClosestPoint", ClosestPoint, benchmark::kNanosecond, false},
        {"HoverHit", HoverHit, benchmark::kMicrosecond, true},
        {"PreparePreview", PreparePreview, benchmark::kMicrosecond, false},
        {"SaveObject", SaveObject, benchmark::kMicrosecond, true},
        {"LoadObject", LoadObject, benchmark::kMicrosecond, true},
    };
    for (const Case& c : cases)
        for (const Row row : kRows)
            for (const int n : kPointCounts)
                if (!c.largestOnly || n == kLargestCount)
                    benchmark::RegisterBenchmark(CaseName(c.name, row, n).c_str(), c.run, row, n)
                        ->Unit(c.unit);
}

} // namespace bench
