// qz_rebuild_once [helix|planet] [points] [kernel|lengths]: one drag-step rebuild of a curve, or
// with "kernel" one run of the limit kernel on the same points ("lengths": the lengths-only
// kernel), for counting instructions. Only
// MeasuredRebuild is meant to be counted (bench/run does this):
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='MeasuredRebuild*'
//            qz_rebuild_once helix 64

#include "BenchRows.h"

#include "LimitKernel.h"
#include "SP_NurbsCurve.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr int kDefaultPoints = 64; // the largest curve the object makes
constexpr int kMinPoints = 4;
constexpr int kMaxPoints = 64;
constexpr double kDragNudge = 0.01; // scene units the middle point moves before the rebuild
} // namespace

// Out of line and outside any namespace, so that the instruction counter finds them by name.
__attribute__((noinline)) void MeasuredRebuild(SP_NurbsCurve& curve)
{
    curve.Rebuild();
}

__attribute__((noinline)) bool MeasuredRebuild(const std::vector<Vec3d>& points,
                                               std::vector<Vec3d>& samplePoints,
                                               std::vector<Vec3d>& sampleTangents,
                                               std::vector<Vec3d>& sampleBends,
                                               std::vector<double>& sampleLengths)
{
    return limitkernel::BuildTables(points.data(), static_cast<int>(points.size()),
                                    samplePoints.data(), sampleTangents.data(), sampleBends.data(),
                                    sampleLengths.data());
}

__attribute__((noinline)) bool MeasuredRebuild(const std::vector<Vec3d>& points,
                                               std::vector<double>& sampleLengths)
{
    return limitkernel::BuildLengths(points.data(), static_cast<int>(points.size()),
                                     sampleLengths.data());
}

namespace {
// The lengths-only kernel as a drag step sees it.
int RunLengthsKernel(std::vector<Vec3d> points, bench::Row row)
{
    const int n = static_cast<int>(points.size());
    std::vector<double> sampleLengths(points.size() * limitkernel::kSamplesPerPoint);
    limitkernel::BuildLengths(points.data(), n, sampleLengths.data()); // not counted
    points[static_cast<std::size_t>(n / 2)] += Vec3d(kDragNudge, kDragNudge, kDragNudge);
    if (!MeasuredRebuild(points, sampleLengths)) {
        std::fprintf(stderr, "qz_rebuild_once: the lengths kernel refused the row or needs AVX2\n");
        return 1;
    }
    std::printf("%s/%d: lengths kernel length %.17g\n", bench::RowName(row), n,
                sampleLengths.back());
    return 0;
}

// The limit kernel as a drag step sees it: tables written once, then the moved row.
int RunKernel(std::vector<Vec3d> points, bench::Row row)
{
    const int n = static_cast<int>(points.size());
    const std::size_t samples = points.size() * limitkernel::kSamplesPerPoint;
    std::vector<Vec3d> samplePoints(samples);
    std::vector<Vec3d> sampleTangents(samples);
    std::vector<Vec3d> sampleBends(samples);
    std::vector<double> sampleLengths(samples);
    limitkernel::BuildTables(points.data(), n, samplePoints.data(), sampleTangents.data(),
                             sampleBends.data(), sampleLengths.data()); // not counted
    points[static_cast<std::size_t>(n / 2)] += Vec3d(kDragNudge, kDragNudge, kDragNudge);
    if (!MeasuredRebuild(points, samplePoints, sampleTangents, sampleBends, sampleLengths)) {
        std::fprintf(stderr, "qz_rebuild_once: the limit kernel refused the row\n");
        return 1;
    }
    std::printf("%s/%d: kernel length %.17g\n", bench::RowName(row), n, sampleLengths.back());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const bench::Row row =
        argc > 1 && std::strcmp(argv[1], "planet") == 0 ? bench::Row::Planet : bench::Row::Helix;
    const int n = argc > 2 ? std::atoi(argv[2]) : kDefaultPoints;
    if (n < kMinPoints || n > kMaxPoints) {
        std::fprintf(stderr, "qz_rebuild_once: points must be %d to %d\n", kMinPoints, kMaxPoints);
        return 2;
    }

    const std::vector<Vec3d> points = bench::RowPoints(row, n);
    if (argc > 3 && std::strcmp(argv[3], "kernel") == 0)
        return RunKernel(points, row);
    if (argc > 3 && std::strcmp(argv[3], "lengths") == 0)
        return RunLengthsKernel(points, row);

    SP_NurbsCurve curve(kCurveOrder, static_cast<unsigned>(n), false);
    for (int i = 0; i < n; ++i)
        curve.SetPoint(i, points[static_cast<std::size_t>(i)]);
    curve.Rebuild(); // the first rebuild of a new curve is not what a drag step costs
    const int moved = n / 2;
    curve.SetPoint(moved, points[static_cast<std::size_t>(moved)] +
                              Vec3d(kDragNudge, kDragNudge, kDragNudge));
    MeasuredRebuild(curve);
    std::printf("%s/%d: length %.17g\n", bench::RowName(row), n, curve.LengthAt(1.0));
    return 0;
}
