// The same queries answered by general curve libraries, each given the very curve the rebuild
// made (its knots and vertices), so that the table queries can be weighed against what a library
// user would write: a point with its first two derivatives at a parameter (SampleAt, the preview's
// sweep), points alone (the hover's walk) and the point at an arc length (ParameterAtLength).
// Built only where bench/run found the libraries; never linked into the module or the program.

#include "BenchCases.h"

#include "SP_NurbsCurve.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#ifdef QZ_PEER_SISL
#include <sisl.h>
#endif
#ifdef QZ_PEER_OCCT
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#endif
#ifdef QZ_PEER_EIGEN
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/tools/roots.hpp>
#include <unsupported/Eigen/Splines>
#endif

namespace bench {
namespace {
constexpr double kHoverStep = 0.0001; // as the curve's HoverWalk case
constexpr int kPreviewCount = 1001;   // as the curve's PreviewSweep case
// What the peers are asked of an arc length: the curve's own integration accuracy (relative).
constexpr double kLengthTolerance = 1e-8;
constexpr unsigned kKronrodDepth = 15; // bisections the adaptive Gauss-Kronrod rule may take

// The quadratic curve the rebuild made through the row's first n points, as a textbook B-spline:
// n vertices and the n + 3 knots, clamped (the container omits the first and the last).
struct CurveData
{
    std::vector<double> knots;
    std::vector<Vec3d> vertices;
    double length = 0.0;
};

CurveData RebuiltCurve(Row row, int n)
{
    SP_NurbsCurve curve(kCurveOrder, static_cast<unsigned>(n), false);
    const std::vector<Vec3d> points = RowPoints(row, n);
    for (int i = 0; i < n; ++i)
        curve.SetPoint(i, points[static_cast<std::size_t>(i)]);
    curve.Rebuild();
    CurveData data;
    data.knots.push_back(curve.KnotAt(0));
    for (int i = 0; i < curve.KnotCount(); ++i)
        data.knots.push_back(curve.KnotAt(i));
    data.knots.push_back(curve.KnotAt(curve.KnotCount() - 1));
    for (int i = 0; i < curve.VertexCount(); ++i) {
        Vec3d v;
        curve.GetVertex(i, v);
        data.vertices.push_back(v);
    }
    data.length = curve.LengthAt(1.0);
    return data;
}

std::vector<double> Arguments(double low, double high)
{
    Random random(kSeed);
    std::vector<double> arguments(kArgumentCount);
    for (double& a : arguments)
        a = random.Uniform(low, high);
    return arguments;
}

// The four cases of one library, from its evaluators: point and two derivatives at t (into
// three doubles each), the point alone, and the parameter at an arc length (negative where the
// library has no such query).
template <class Peer> void SampleAtCase(benchmark::State& state, Row row, int n)
{
    const Peer peer(RebuiltCurve(row, n));
    const std::vector<double> t = Arguments(0.0, 1.0);
    unsigned k = 0;
    double out[9];
    for (auto _ : state) {
        peer.Derivatives(t[k], out);
        benchmark::DoNotOptimize(out);
        k = (k + 1) & kArgumentMask;
    }
}

template <class Peer> void PreviewSweepCase(benchmark::State& state, Row row, int n)
{
    const Peer peer(RebuiltCurve(row, n));
    std::vector<double> polyline(3 * kPreviewCount);
    const double h = 1.0 / (kPreviewCount - 1);
    for (auto _ : state) {
        for (int i = 0; i < kPreviewCount; ++i) {
            double out[9];
            peer.Derivatives(i * h, out);
            polyline[static_cast<std::size_t>(3 * i)] = out[0];
            polyline[static_cast<std::size_t>(3 * i + 1)] = out[1];
            polyline[static_cast<std::size_t>(3 * i + 2)] = out[2];
        }
        benchmark::ClobberMemory();
    }
}

template <class Peer> void HoverWalkCase(benchmark::State& state, Row row, int n)
{
    const Peer peer(RebuiltCurve(row, n));
    double middle[3];
    peer.Point(0.5, middle);
    const Vec3d origin = Vec3d(middle[0], middle[1], middle[2]) + Vec3d(1.0, 2.0, 3.0);
    const Vec3d direction = Vec3d(1.0, -2.0, 0.5) / Vec3d(1.0, -2.0, 0.5).Length();
    for (auto _ : state) {
        double best = 1e300;
        for (double t = 0.0; t < 1.0; t += kHoverStep) {
            double p[3];
            peer.Point(t, p);
            const double d = (origin - Vec3d(p[0], p[1], p[2])).Cross(direction).LengthSquared();
            best = d < best ? d : best;
        }
        benchmark::DoNotOptimize(best);
    }
}

template <class Peer> void ParameterAtLengthCase(benchmark::State& state, Row row, int n)
{
    const CurveData data = RebuiltCurve(row, n);
    const Peer peer(data);
    const std::vector<double> s = Arguments(0.0, data.length);
    unsigned k = 0;
    for (auto _ : state) {
        double out[9];
        const double t = peer.ParameterAtLength(s[k]);
        peer.Derivatives(t, out);
        benchmark::DoNotOptimize(out);
        k = (k + 1) & kArgumentMask;
    }
}

#ifdef QZ_PEER_SISL
// s1221: the B-spline's value and derivatives from its knots and vertices.
class Sisl
{
public:
    explicit Sisl(const CurveData& data)
    {
        std::vector<double> knots = data.knots;
        std::vector<double> coefficients;
        for (const Vec3d& v : data.vertices)
            coefficients.insert(coefficients.end(), {v.x, v.y, v.z});
        m_curve = newCurve(static_cast<int>(data.vertices.size()), kCurveOrder, knots.data(),
                           coefficients.data(), 1, 3, 1); // polynomial, 3-D, copied
    }
    ~Sisl() { freeCurve(m_curve); }
    Sisl(const Sisl&) = delete;
    Sisl& operator=(const Sisl&) = delete;
    void Derivatives(double t, double* out) const { Evaluate(2, t, out); }
    void Point(double t, double* out) const { Evaluate(0, t, out); }

private:
    void Evaluate(int derivatives, double t, double* out) const
    {
        int status = 0;
        s1221(m_curve, derivatives, t, &m_left, out, &status);
    }
    SISLCurve* m_curve;
    mutable int m_left = 0; // the knot interval of the last evaluation, a hint for the next
};
#endif

#ifdef QZ_PEER_OCCT
// Geom_BSplineCurve's D0 and D2; GCPnts_AbscissaPoint for the point at an arc length.
class Occt
{
public:
    explicit Occt(const CurveData& data)
    {
        const int n = static_cast<int>(data.vertices.size());
        TColgp_Array1OfPnt poles(1, n);
        for (int i = 0; i < n; ++i) {
            const Vec3d& v = data.vertices[static_cast<std::size_t>(i)];
            poles.SetValue(i + 1, gp_Pnt(v.x, v.y, v.z));
        }
        // Distinct knots with their multiplicities.
        std::vector<double> distinct;
        std::vector<int> multiplicity;
        for (const double knot : data.knots) {
            if (!distinct.empty() && knot == distinct.back()) { // exact: repeated knots
                ++multiplicity.back();
            } else {
                distinct.push_back(knot);
                multiplicity.push_back(1);
            }
        }
        TColStd_Array1OfReal knots(1, static_cast<int>(distinct.size()));
        TColStd_Array1OfInteger mults(1, static_cast<int>(distinct.size()));
        for (std::size_t i = 0; i < distinct.size(); ++i) {
            knots.SetValue(static_cast<int>(i) + 1, distinct[i]);
            mults.SetValue(static_cast<int>(i) + 1, multiplicity[i]);
        }
        m_curve = new Geom_BSplineCurve(poles, knots, mults, kCurveOrder - 1);
        m_adaptor = std::make_unique<GeomAdaptor_Curve>(m_curve);
    }
    void Derivatives(double t, double* out) const
    {
        gp_Pnt p;
        gp_Vec d1;
        gp_Vec d2;
        m_curve->D2(t, p, d1, d2);
        const double values[9] = {p.X(),  p.Y(),  p.Z(),  d1.X(), d1.Y(),
                                  d1.Z(), d2.X(), d2.Y(), d2.Z()};
        std::copy(values, values + 9, out);
    }
    void Point(double t, double* out) const
    {
        const gp_Pnt p = m_curve->Value(t);
        out[0] = p.X();
        out[1] = p.Y();
        out[2] = p.Z();
    }
    double ParameterAtLength(double s) const
    {
        GCPnts_AbscissaPoint point(*m_adaptor, s, 0.0, kLengthTolerance * s);
        return point.IsDone() ? point.Parameter() : 0.0;
    }

private:
    Handle(Geom_BSplineCurve) m_curve;
    std::unique_ptr<GeomAdaptor_Curve> m_adaptor;
};
#endif

#ifdef QZ_PEER_EIGEN
// Eigen's spline for the values and derivatives; Boost.Math's adaptive Gauss-Kronrod rule for
// the arc length and its TOMS 748 bracketing solver for the parameter at a length.
class EigenBoost
{
public:
    using Spline = Eigen::Spline<double, 3, 2>;
    explicit EigenBoost(const CurveData& data)
        : m_spline(Knots(data), Vertices(data)), m_length(data.length)
    {
    }
    void Derivatives(double t, double* out) const
    {
        const auto d = m_spline.derivatives(t, 2);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                out[3 * j + i] = d(i, j);
    }
    void Point(double t, double* out) const
    {
        const Spline::PointType p = m_spline(t);
        out[0] = p(0);
        out[1] = p(1);
        out[2] = p(2);
    }
    double LengthTo(double t) const
    {
        const auto speed = [this](double u) {
            return m_spline.derivatives(u, 1).col(1).matrix().norm();
        };
        return boost::math::quadrature::gauss_kronrod<double, 15>::integrate(
            speed, 0.0, t, kKronrodDepth, kLengthTolerance);
    }
    double ParameterAtLength(double s) const
    {
        std::uintmax_t iterations = 64;
        const auto [low, high] = boost::math::tools::toms748_solve(
            [this, s](double t) { return LengthTo(t) - s; }, 0.0, 1.0, -s, m_length - s,
            boost::math::tools::eps_tolerance<double>(26), iterations);
        return (low + high) / 2;
    }

private:
    static Spline::KnotVectorType Knots(const CurveData& data)
    {
        Spline::KnotVectorType knots(static_cast<Eigen::Index>(data.knots.size()));
        for (std::size_t i = 0; i < data.knots.size(); ++i)
            knots(static_cast<Eigen::Index>(i)) = data.knots[i];
        return knots;
    }
    static Spline::ControlPointVectorType Vertices(const CurveData& data)
    {
        Spline::ControlPointVectorType vertices(3, static_cast<Eigen::Index>(data.vertices.size()));
        for (std::size_t i = 0; i < data.vertices.size(); ++i) {
            const Eigen::Index c = static_cast<Eigen::Index>(i);
            vertices(0, c) = data.vertices[i].x;
            vertices(1, c) = data.vertices[i].y;
            vertices(2, c) = data.vertices[i].z;
        }
        return vertices;
    }
    Spline m_spline;
    double m_length;
};
#endif

void RegisterCase(const std::string& name, void (*run)(benchmark::State&, Row, int),
                  benchmark::TimeUnit unit)
{
    for (const Row row : kRows)
        benchmark::RegisterBenchmark(CaseName(name.c_str(), row, kLargestCount).c_str(), run, row,
                                     kLargestCount)
            ->Unit(unit);
}

// "<query>Peer<library>", on the 64-point curves.
template <class Peer> void RegisterPeer(const std::string& library)
{
    RegisterCase("SampleAtPeer" + library, SampleAtCase<Peer>, benchmark::kNanosecond);
    RegisterCase("PreviewSweepPeer" + library, PreviewSweepCase<Peer>, benchmark::kMicrosecond);
    RegisterCase("HoverWalkPeer" + library, HoverWalkCase<Peer>, benchmark::kMicrosecond);
}

template <class Peer> void RegisterPeerLengths(const std::string& library)
{
    RegisterCase("ParameterAtLengthPeer" + library, ParameterAtLengthCase<Peer>,
                 benchmark::kNanosecond);
}

} // namespace

void RegisterPeerCases()
{
#ifdef QZ_PEER_SISL
    RegisterPeer<Sisl>("Sisl"); // no point at an arc length among its curve routines
#endif
#ifdef QZ_PEER_OCCT
    RegisterPeer<Occt>("Occt");
    RegisterPeerLengths<Occt>("Occt");
#endif
#ifdef QZ_PEER_EIGEN
    RegisterPeer<EigenBoost>("EigenBoost");
    RegisterPeerLengths<EigenBoost>("EigenBoost");
#endif
}

} // namespace bench
