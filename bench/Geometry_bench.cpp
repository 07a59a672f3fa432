// The curve's own cost: a rebuild as every drag step runs it, and the table queries the host's
// animation system makes every frame.

#include "BenchCases.h"
#include "BruteForce.h"

#include "CurveWorkspace.h"
#include "FullSampleTables.h"
#include "Integrator.h"
#include "SP_NurbsCurve.h"
#include "SampleFill.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace bench {
namespace {
constexpr double kDragNudge = 0.01;   // scene units a point moves between two rebuilds
constexpr double kHoverStep = 0.0001; // curve parameter: the hover walk's finest step
constexpr int kPreviewCount = 1001;   // the preview polyline's samples, t from 0 to 1
constexpr int kScenePaths = 32;       // paths of a scene whose animation asks each in turn
constexpr double kNearFraction = 0.1; // nearest-point positions lie within this many mean
                                      // chords of the curve in every coordinate

// A curve built through the row's first n points: open, or the loop through them.
std::unique_ptr<SP_NurbsCurve> BuiltCurve(Row row, int n, bool closed = false)
{
    auto curve = std::make_unique<SP_NurbsCurve>(kCurveOrder, static_cast<unsigned>(n), closed);
    const std::vector<Vec3d> points = RowPoints(row, n);
    for (int i = 0; i < n; ++i)
        curve->SetPoint(i, points[static_cast<std::size_t>(i)]);
    curve->Rebuild();
    return curve;
}

std::vector<double> UniformArguments(double low, double high)
{
    Random random(kSeed);
    std::vector<double> arguments(kArgumentCount);
    for (double& a : arguments)
        a = random.Uniform(low, high);
    return arguments;
}

// A drag step: one point moves, the whole curve is rebuilt. The point goes back and forth so
// that every rebuild sees a change, as a drag does. With full, the rebuild also fills the full
// tables (points, tangents and bends of every sample), as the curve once did.
void RebuildCase(benchmark::State& state, Row row, int n, bool full, bool closed = false)
{
    const std::vector<Vec3d> points = RowPoints(row, n);
    SP_NurbsCurve curve(kCurveOrder, static_cast<unsigned>(n), closed);
    for (int i = 0; i < n; ++i)
        curve.SetPoint(i, points[static_cast<std::size_t>(i)]);
    curve.Rebuild(); // a new curve's first rebuild is not a drag step
    FullSampleTables tables(curve);
    const int moved = n / 2;
    const Vec3d home = points[static_cast<std::size_t>(moved)];
    const Vec3d nudged = home + Vec3d(kDragNudge, kDragNudge, kDragNudge);
    bool away = false;
    for (auto _ : state) {
        away = !away;
        curve.SetPoint(moved, away ? nudged : home);
        curve.Rebuild();
        if (full)
            tables.Fill();
        benchmark::ClobberMemory();
    }
    state.counters["tableBytesPerPoint"] =
        static_cast<double>(full ? tables.Bytes() : FullSampleTables::CurveTableBytes(curve)) / n;
}

void Rebuild(benchmark::State& state, Row row, int n)
{
    RebuildCase(state, row, n, false);
}

void RebuildFull(benchmark::State& state, Row row, int n)
{
    RebuildCase(state, row, n, true);
}

// The drag step with the sample fill forced onto one path (skipped where the processor lacks it).
void RebuildOnPath(benchmark::State& state, Row row, int n, SampleFillPath path)
{
    if (!ForceSampleFillPath(path)) {
        state.SkipWithError("this processor has no such path");
        return;
    }
    RebuildCase(state, row, n, false);
    ForceSampleFillPath(SampleFillPath::Automatic);
}

void RebuildScalar(benchmark::State& state, Row row, int n)
{
    RebuildOnPath(state, row, n, SampleFillPath::Scalar);
}

void RebuildSse2(benchmark::State& state, Row row, int n)
{
    RebuildOnPath(state, row, n, SampleFillPath::Sse2);
}

void RebuildAvx2(benchmark::State& state, Row row, int n)
{
    RebuildOnPath(state, row, n, SampleFillPath::Avx2);
}

// The same drag step on the loop through the row's points (closed by a chord back to point 0).
void LoopRebuild(benchmark::State& state, Row row, int n)
{
    RebuildCase(state, row, n, false, true);
}

// The table queries, on the curve (full false) or on the full tables of the same curve.
void LengthAtCase(benchmark::State& state, Row row, int n, bool full)
{
    const std::unique_ptr<SP_NurbsCurve> curve = BuiltCurve(row, n);
    const FullSampleTables tables(*curve);
    const std::vector<double> t = UniformArguments(0.0, 1.0);
    unsigned k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(full ? tables.LengthAt(t[k]) : curve->LengthAt(t[k]));
        k = (k + 1) & kArgumentMask;
    }
}

void SampleAtCase(benchmark::State& state, Row row, int n, bool full)
{
    const std::unique_ptr<SP_NurbsCurve> curve = BuiltCurve(row, n);
    const FullSampleTables tables(*curve);
    const std::vector<double> t = UniformArguments(0.0, 1.0);
    unsigned k = 0;
    Vec3d tangent;
    Vec3d bend;
    for (auto _ : state) {
        const Vec3d point =
            full ? tables.SampleAt(t[k], tangent, bend) : curve->SampleAt(t[k], tangent, bend);
        benchmark::DoNotOptimize(point);
        benchmark::DoNotOptimize(tangent);
        benchmark::DoNotOptimize(bend);
        k = (k + 1) & kArgumentMask;
    }
}

// SampleAt as a scene's animation asks it: each query on the next of kScenePaths paths, so that
// no path's tables stay in the caches from one query to its next (as in a frame that moves many
// objects), unlike SampleAt, whose one curve's tables may all fit.
void SampleAtSceneCase(benchmark::State& state, Row row, int n, bool full)
{
    std::vector<std::unique_ptr<SP_NurbsCurve>> curves;
    std::vector<std::unique_ptr<FullSampleTables>> tables;
    for (int i = 0; i < kScenePaths; ++i) {
        curves.push_back(BuiltCurve(row, n));
        if (full)
            tables.push_back(std::make_unique<FullSampleTables>(*curves.back()));
    }
    const std::vector<double> t = UniformArguments(0.0, 1.0);
    unsigned k = 0;
    Vec3d tangent;
    Vec3d bend;
    for (auto _ : state) {
        const std::size_t path = k % kScenePaths;
        const Vec3d point = full ? tables[path]->SampleAt(t[k], tangent, bend)
                                 : curves[path]->SampleAt(t[k], tangent, bend);
        benchmark::DoNotOptimize(point);
        benchmark::DoNotOptimize(tangent);
        benchmark::DoNotOptimize(bend);
        k = (k + 1) & kArgumentMask;
    }
}

void ParameterAtLengthCase(benchmark::State& state, Row row, int n, bool full, bool closed = false)
{
    const std::unique_ptr<SP_NurbsCurve> curve = BuiltCurve(row, n, closed);
    const FullSampleTables tables(*curve);
    const std::vector<double> s = UniformArguments(0.0, curve->LengthAt(1.0));
    unsigned k = 0;
    Vec3d point;
    Vec3d tangent;
    Vec3d bend;
    for (auto _ : state) {
        benchmark::DoNotOptimize(full ? tables.ParameterAtLength(s[k], point, tangent, bend)
                                      : curve->ParameterAtLength(s[k], point, tangent, bend));
        benchmark::DoNotOptimize(point);
        k = (k + 1) & kArgumentMask;
    }
}

// The hover's walk along the curve at its finest step: sample points at t = 0, 1e-4, ... < 1,
// each one's distance to a line (one walk per iteration).
void HoverWalkCase(benchmark::State& state, Row row, int n, bool full)
{
    const std::unique_ptr<SP_NurbsCurve> curve = BuiltCurve(row, n);
    const FullSampleTables tables(*curve);
    const Vec3d origin = curve->SamplePointAt(0.5) + Vec3d(1.0, 2.0, 3.0);
    const Vec3d direction = Vec3d(1.0, -2.0, 0.5) / Vec3d(1.0, -2.0, 0.5).Length();
    for (auto _ : state) {
        double best = 1e300;
        for (double t = 0.0; t < 1.0; t += kHoverStep) {
            const Vec3d p = full ? tables.SamplePointAt(t) : curve->SamplePointAt(t);
            const double d = (origin - p).Cross(direction).LengthSquared();
            best = d < best ? d : best;
        }
        benchmark::DoNotOptimize(best);
    }
}

// The preview polyline: SampleAt at 1001 equal parameter steps from 0 to 1.
void PreviewSweepCase(benchmark::State& state, Row row, int n, bool full)
{
    const std::unique_ptr<SP_NurbsCurve> curve = BuiltCurve(row, n);
    const FullSampleTables tables(*curve);
    std::vector<Vec3d> polyline(kPreviewCount);
    const double h = 1.0 / (kPreviewCount - 1);
    for (auto _ : state) {
        for (int i = 0; i < kPreviewCount; ++i) {
            Vec3d tangent;
            Vec3d bend;
            polyline[static_cast<std::size_t>(i)] = full ? tables.SampleAt(i * h, tangent, bend)
                                                         : curve->SampleAt(i * h, tangent, bend);
        }
        benchmark::ClobberMemory();
    }
}

// Each case twice: on the curve, and on the full tables as the reference ("...Full").
#define QZ_TABLE_CASES(Name)                                                                       \
    void Name(benchmark::State& state, Row row, int n)                                             \
    {                                                                                              \
        Name##Case(state, row, n, false);                                                          \
    }                                                                                              \
    void Name##Full(benchmark::State& state, Row row, int n)                                       \
    {                                                                                              \
        Name##Case(state, row, n, true);                                                           \
    }
QZ_TABLE_CASES(LengthAt)
QZ_TABLE_CASES(SampleAt)
QZ_TABLE_CASES(SampleAtScene)
QZ_TABLE_CASES(ParameterAtLength)
QZ_TABLE_CASES(HoverWalk)
QZ_TABLE_CASES(PreviewSweep)
#undef QZ_TABLE_CASES

void LoopParameterAtLength(benchmark::State& state, Row row, int n)
{
    ParameterAtLengthCase(state, row, n, false, true);
}

// The worst excess of NearestPoint's answers over the true minimum, relative to the curve's size,
// for the first kAccuracyQueries positions; computed once per row and size.
double NearestPointMiss(const SP_NurbsCurve& curve, Row row, int n,
                        const std::vector<Vec3d>& positions)
{
    static std::map<std::pair<Row, int>, double> known;
    const auto found = known.find({row, n});
    if (found != known.end())
        return found->second;
    const double size = ExactCurveSize(curve);
    double worst = 0.0;
    for (unsigned k = 0; k < kAccuracyQueries && k < positions.size(); ++k) {
        const Vec3d p = positions[k];
        const Distance distance = [&](const Vec3d& q) { return (q - p).Length(); };
        double t = 0.0;
        Vec3d nearest;
        curve.NearestPoint(p, t, nearest);
        worst = std::max(worst, (distance(nearest) - BruteForceMinimum(curve, distance)) / size);
    }
    known[{row, n}] = worst;
    return worst;
}

// Positions within kNearFraction mean chords of the curve, as the track import measures them.
void NearestPoint(benchmark::State& state, Row row, int n)
{
    const std::unique_ptr<SP_NurbsCurve> curve = BuiltCurve(row, n);
    const double reach = kNearFraction * MeanChord(RowPoints(row, n));
    Random random(kSeed);
    std::vector<Vec3d> positions(kArgumentCount);
    for (Vec3d& p : positions)
        p = curve->SamplePointAt(random.Uniform()) + Vec3d(random.Uniform(-reach, reach),
                                                           random.Uniform(-reach, reach),
                                                           random.Uniform(-reach, reach));
    unsigned k = 0;
    double t = 0.0;
    Vec3d nearest;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve->NearestPoint(positions[k], t, nearest));
        benchmark::DoNotOptimize(nearest);
        benchmark::DoNotOptimize(t);
        k = (k + 1) & kArgumentMask;
    }
    state.counters["miss"] = NearestPointMiss(*curve, row, n, positions);
}

// The speed of the curve, evaluated exactly: what the arc length of one sample step integrates.
class CurveSpeed : public IntegratorFunction
{
public:
    explicit CurveSpeed(const SP_NurbsCurve& curve) : m_curve(curve) {}
    double Value(double x, void*) override
    {
        Vec3d point;
        Vec3d d1;
        m_curve.EvaluateD1(x, point, d1, 0, nullptr);
        return d1.Length();
    }

private:
    const SP_NurbsCurve& m_curve; // not owned
};

void IntegratorConstruct(benchmark::State& state)
{
    const std::unique_ptr<SP_NurbsCurve> curve = BuiltCurve(Row::Helix, kPointCounts[0]);
    CurveSpeed speed(*curve);
    for (auto _ : state) {
        Integrator integrator(&speed);
        benchmark::DoNotOptimize(&integrator);
        benchmark::ClobberMemory();
    }
}

// A fresh integrator and the length of one sample step of the curve, at random steps.
void IntegrateSampleStep(benchmark::State& state, Row row, int n)
{
    const std::unique_ptr<SP_NurbsCurve> curve = BuiltCurve(row, n);
    CurveSpeed speed(*curve);
    const double h = curve->SampleStep();
    const std::vector<double> u = UniformArguments(0.0, 1.0);
    std::vector<double> starts(kArgumentCount);
    const double lastStart = static_cast<double>(curve->SampleCount() - 2u);
    for (unsigned k = 0; k < kArgumentCount; ++k)
        starts[k] = static_cast<double>(static_cast<unsigned>(u[k] * lastStart)) * h;
    unsigned k = 0;
    for (auto _ : state) {
        Integrator integrator(&speed);
        double error = 0.0;
        benchmark::DoNotOptimize(
            integrator.Integrate(nullptr, starts[k], starts[k] + h, kLengthAccuracy, &error));
        k = (k + 1) & kArgumentMask;
    }
}
} // namespace

void RegisterGeometryCases()
{
    struct Case
    {
        const char* name;
        void (*run)(benchmark::State&, Row, int);
        benchmark::TimeUnit unit;
    };
    const Case cases[] = {
        {"Rebuild", Rebuild, benchmark::kMicrosecond},
        {"RebuildFull", RebuildFull, benchmark::kMicrosecond},
        {"RebuildScalar", RebuildScalar, benchmark::kMicrosecond},
        {"RebuildSse2", RebuildSse2, benchmark::kMicrosecond},
        {"RebuildAvx2", RebuildAvx2, benchmark::kMicrosecond},
        {"LengthAt", LengthAt, benchmark::kNanosecond},
        {"LengthAtFull", LengthAtFull, benchmark::kNanosecond},
        {"SampleAt", SampleAt, benchmark::kNanosecond},
        {"SampleAtFull", SampleAtFull, benchmark::kNanosecond},
        {"SampleAtScene", SampleAtScene, benchmark::kNanosecond},
        {"SampleAtSceneFull", SampleAtSceneFull, benchmark::kNanosecond},
        {"ParameterAtLength", ParameterAtLength, benchmark::kNanosecond},
        {"ParameterAtLengthFull", ParameterAtLengthFull, benchmark::kNanosecond},
        {"HoverWalk", HoverWalk, benchmark::kMicrosecond},
        {"HoverWalkFull", HoverWalkFull, benchmark::kMicrosecond},
        {"PreviewSweep", PreviewSweep, benchmark::kMicrosecond},
        {"PreviewSweepFull", PreviewSweepFull, benchmark::kMicrosecond},
        {"NearestPoint", NearestPoint, benchmark::kNanosecond},
        {"Integrator", IntegrateSampleStep, benchmark::kNanosecond},
        {"LoopRebuild", LoopRebuild, benchmark::kMicrosecond},
        {"LoopParameterAtLength", LoopParameterAtLength, benchmark::kNanosecond},
    };
    for (const Case& c : cases)
        for (const Row row : kRows)
            for (const int n : kPointCounts)
                benchmark::RegisterBenchmark(CaseName(c.name, row, n).c_str(), c.run, row, n)
                    ->Unit(c.unit);
    benchmark::RegisterBenchmark("BM_IntegratorConstruct", IntegratorConstruct);
}

} // namespace bench
