// qz_rebuild_once [helix|planet] [points]: one drag-step rebuild of a curve, for counting its
// instructions. Only MeasuredRebuild is meant to be counted (bench/run does this):
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='MeasuredRebuild*'
//            qz_rebuild_once helix 64

#include "BenchRows.h"

#include "SP_NurbsCurve.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr int kOrder = 3;          // the object's curves are quadratic
constexpr int kDefaultPoints = 64; // the largest curve the object makes
constexpr int kMinPoints = 4;
constexpr int kMaxPoints = 64;
constexpr double kDragNudge = 0.01; // scene units the middle point moves before the rebuild
} // namespace

// Out of line and outside any namespace, so that the instruction counter finds it by name.
__attribute__((noinline)) void MeasuredRebuild(SP_NurbsCurve& curve)
{
    curve.Rebuild();
}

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
    SP_NurbsCurve curve(kOrder, static_cast<unsigned>(n), false);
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
