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
} // namespace

BENCHMARK_MAIN();
