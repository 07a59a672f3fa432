// qz_track_bench: the import of a long GPS track, from the file's text to the fitted path
// (parse, world positions, repeats dropped, simplification, fit, the deviation against every
// track point), as qzhost import does it without the module and the project file.

#include "SceneRender.h"
#include "TrackFile.h"
#include "TrackFit.h"
#include "TrackWrite.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {
constexpr double kPlanetRadius = 6371000.0;
constexpr int kTrackPoints = 100000;

// A recorded hike: 100,000 fixes one second apart along 120 km of winding route with hills,
// each fix off the route by up to 3 m of receiver noise, from a fixed seed.
std::string HikeGpx(int points)
{
    std::mt19937 random(18);
    std::uniform_real_distribution<double> noise(-3e-5, 3e-5); // degrees, about 3 m
    std::vector<GeoSample> track;
    for (int i = 0; i < points; ++i) {
        const double u = static_cast<double>(i) / (points - 1);
        track.push_back(GeoSample{0.0, 45.5 + 0.5 * u + 0.05 * std::sin(23.0 * u) + noise(random),
                                  7.0 + 1.2 * u + 0.04 * std::cos(31.0 * u) + noise(random),
                                  1500.0 + 600.0 * std::sin(9.0 * u)});
    }
    return TrackFileText(ExportFormat::Gpx, track, "hike");
}

void BM_TrackImport(benchmark::State& state)
{
    const std::string text = HikeGpx(static_cast<int>(state.range(0)));
    double deviation = 0.0;
    for (auto _ : state) {
        TrackDocument document;
        std::string error;
        if (!ParseTrackText(text, "hike.gpx", document, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::vector<Vec3d> world;
        world.reserve(document.lines[0].points.size());
        for (const TrackPoint& p : document.lines[0].points)
            world.push_back(SpherePoint(kPlanetRadius + p.height, p.latitude, p.longitude));
        FitResult result;
        FitTrack(DropDuplicates(world, 1e-3), FitOptions{}, result);
        deviation = result.deviation;
        benchmark::DoNotOptimize(result);
    }
    state.counters["deviation_m"] = deviation;
}
BENCHMARK(BM_TrackImport)->Arg(10000)->Arg(kTrackPoints)->Unit(benchmark::kMillisecond);

constexpr int kMillion = 1000000;

// Million-point tracks in world coordinates that make the fit work hardest, from fixed seeds:
//   0 a random walk (1 m steps in 3-D from a point on the planet);
//   1 a spiral of 160 turns, which no 64-point path can follow;
//   2 a receiver left lying: noise in a 10 m box, every point near the path's scribble;
//   3 1,000 parallel passes 1 m apart of 1,000 collinear points each (a field survey), whose
//     straight stretches the Douglas-Peucker ranking splits without gain.
std::vector<Vec3d> HardTrack(int family)
{
    std::mt19937 random(26);
    std::normal_distribution<double> step(0.0, 1.0);
    std::uniform_real_distribution<double> box(-5.0, 5.0);
    std::vector<Vec3d> track;
    track.reserve(kMillion);
    Vec3d p(kPlanetRadius, 0.0, 0.0);
    for (int i = 0; i < kMillion; ++i) {
        if (family == 0) {
            p = p + Vec3d(0.3 * step(random), step(random), step(random));
            track.push_back(p);
        } else if (family == 1) {
            const double a = 1e-3 * i;
            track.push_back(
                Vec3d((100.0 + 5.0 * a) * std::cos(a), (100.0 + 5.0 * a) * std::sin(a), 0.0));
        } else if (family == 2) {
            track.push_back(Vec3d(kPlanetRadius + box(random), box(random), box(random)));
        } else {
            const int pass = i / 1000;
            const int along = i % 1000;
            track.push_back(Vec3d(pass % 2 == 0 ? along : 999 - along, pass, 0.0));
        }
    }
    return track;
}

// The fit alone (repeats dropped, ranking, candidates, the deviation against every point) on
// each hard track: the target is 3 s for any million-point track on the reference machine.
void BM_TrackFitMillion(benchmark::State& state)
{
    const std::vector<Vec3d> track =
        DropDuplicates(HardTrack(static_cast<int>(state.range(0))), 1e-3);
    double deviation = 0.0;
    for (auto _ : state) {
        FitResult result;
        FitTrack(track, FitOptions{}, result);
        deviation = result.deviation;
        benchmark::DoNotOptimize(result);
    }
    state.counters["deviation_m"] = deviation;
}
BENCHMARK(BM_TrackFitMillion)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

BENCHMARK_MAIN();
