// The yardstick of a rebuild: only its unavoidable arithmetic, writing the same four tables for
// the same rows, timed exactly as the Rebuild case (one point moving back and forth).

#include "BenchCases.h"

#include "LimitKernel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace bench {
namespace {
constexpr double kDragNudge = 0.01; // scene units, as in the Rebuild case

void LimitKernel(benchmark::State& state, Row row, int n)
{
    const std::vector<Vec3d> home = RowPoints(row, n);
    std::vector<Vec3d> nudged = home;
    nudged[static_cast<std::size_t>(n / 2)] += Vec3d(kDragNudge, kDragNudge, kDragNudge);
    const std::size_t samples = static_cast<std::size_t>(n) * limitkernel::kSamplesPerPoint;
    std::vector<Vec3d> points(samples);
    std::vector<Vec3d> tangents(samples);
    std::vector<Vec3d> bends(samples);
    std::vector<double> lengths(samples);
    if (!limitkernel::BuildTables(home.data(), n, points.data(), tangents.data(), bends.data(),
                                  lengths.data())) {
        state.SkipWithError("the limit kernel refused the row");
        return;
    }
    bool away = false;
    for (auto _ : state) {
        away = !away;
        benchmark::DoNotOptimize(limitkernel::BuildTables(away ? nudged.data() : home.data(), n,
                                                          points.data(), tangents.data(),
                                                          bends.data(), lengths.data()));
        benchmark::ClobberMemory();
    }
}

// The lengths-only kernel, the yardstick of the rebuild that keeps only lengths.
void LimitKernelLengths(benchmark::State& state, Row row, int n)
{
    const std::vector<Vec3d> home = RowPoints(row, n);
    std::vector<Vec3d> nudged = home;
    nudged[static_cast<std::size_t>(n / 2)] += Vec3d(kDragNudge, kDragNudge, kDragNudge);
    std::vector<double> lengths(static_cast<std::size_t>(n) * limitkernel::kSamplesPerPoint);
    if (!limitkernel::BuildLengths(home.data(), n, lengths.data())) {
        state.SkipWithError("the lengths kernel refused the row or needs AVX2");
        return;
    }
    bool away = false;
    for (auto _ : state) {
        away = !away;
        benchmark::DoNotOptimize(
            limitkernel::BuildLengths(away ? nudged.data() : home.data(), n, lengths.data()));
        benchmark::ClobberMemory();
    }
}
} // namespace

void RegisterLimitKernelCases()
{
    for (const Row row : kRows)
        for (const int n : kPointCounts)
            benchmark::RegisterBenchmark(CaseName("LimitKernel", row, n).c_str(), LimitKernel, row,
                                         n)
                ->Unit(benchmark::kMicrosecond);
    for (const Row row : kRows)
        for (const int n : kPointCounts)
            benchmark::RegisterBenchmark(CaseName("LimitKernelLengths", row, n).c_str(),
                                         LimitKernelLengths, row, n)
                ->Unit(benchmark::kMicrosecond);
}

} // namespace bench
