#include "SP_NurbsCurve.h"

#include "ClenshawCurtis.h"
#include "CurveWorkspace.h"
#include "Integrator.h"
#include "SpanEvaluation.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kCurveOrder = 3;           // the rebuild makes quadratic curves only
constexpr double kLengthAccuracy = 1e-8; // relative, asked of every span integration
constexpr int kBendHalfWindow = 100;     // tangent differences m = i - 100 .. i + 99 are averaged
constexpr int kSpeedRing = 128;          // speeds kept for the lagging bend (> kBendHalfWindow)

// Speed |C'(x)| on one span, from its power form.
struct SpanSpeed
{
    const PowerSpan* span;
    double operator()(double x) const
    {
        const double u = x - span->start;
        const double dx = span->d1.x + u * span->d2.x;
        const double dy = span->d1.y + u * span->d2.y;
        const double dz = span->d1.z + u * span->d2.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

// Arc length of one span piece [a, b] with its end speeds known.
double PieceLength(const PowerSpan& span, double a, double b, double fa, double fb,
                   double rootAccuracy)
{
    double work[clenshaw_curtis::kWorkSize];
    double err = 0.0;
    SpanSpeed speed{&span};
    return clenshaw_curtis::IntegrateNested(Integrator::SharedWeights(), work, speed, a, b, fa, fb,
                                            kLengthAccuracy, rootAccuracy, &err);
}

// Arc length over [a, b] summed span by span in increasing order, each piece integrated on its
// own as the arc-length integrand does; used where a sample step meets a knot or the domain's end.
double StepAcrossSpans(const CurveWorkspace& ws, int span, double a, double b, double rootAccuracy)
{
    int j = span;
    while (j > ws.firstSpan && ws.spans[static_cast<std::size_t>(j)].start > a)
        --j;
    double out = 0.0;
    for (; j <= ws.lastSpan; ++j) {
        const PowerSpan& s = ws.spans[static_cast<std::size_t>(j)];
        if (!(s.start < s.end))
            continue;
        if (b < s.start)
            break;
        if (a > s.end)
            continue;
        const double lo = a <= s.start ? s.start : a;
        const double hi = b >= s.end ? s.end : b;
        if (lo == hi) // exact on purpose: a piece of zero length adds exactly nothing
            continue;
        const SpanSpeed speed{&s};
        const double fa = speed(lo);
        const double fb = speed(hi);
        out = out + PieceLength(s, lo, hi, fa, fb, rootAccuracy);
    }
    return out;
}

double Distance(const Vec3d& a, const Vec3d& b)
{
    return (a - b).Length();
}

} // namespace

void SP_NurbsCurve::Rebuild()
{
    const int n = static_cast<int>(m_pointCount);
    if (!m_usable || m_order != kCurveOrder || m_knots == nullptr || m_vertices == nullptr ||
        m_vertexCount != n || n < kCurveOrder)
        return;
    CurveWorkspace& ws = *m_workspace;
    ws.powerFormValid = false;

    // Chord-length parameters; uniform ones when the chords sum to zero or to no number.
    double* t = ws.parameters.data();
    t[0] = 0.0;
    double total = 0.0;
    for (int i = 1; i < n; ++i)
        total += Distance(m_points[static_cast<std::size_t>(i)].position,
                          m_points[static_cast<std::size_t>(i - 1)].position);
    if (total > 0.0) {
        for (int i = 1; i <= n - 2; ++i)
            t[i] = t[i - 1] + Distance(m_points[static_cast<std::size_t>(i)].position,
                                       m_points[static_cast<std::size_t>(i - 1)].position) /
                                  total;
    } else {
        for (int i = 1; i <= n - 2; ++i)
            t[i] = static_cast<double>(i) / static_cast<double>(n - 1);
    }
    t[n - 1] = 1.0;

    // Interior knots by averaging two parameters; clamped ends.
    for (int j = 0; j <= n - 4; ++j)
        m_knots[j + 2] = (t[j + 1] + t[j + 2]) / 2;
    m_knots[0] = 0.0;
    m_knots[1] = 0.0;
    m_knots[n - 1] = 1.0;
    m_knots[n] = 1.0;

    SolveVertices();
    UpdatePowerForm();

    m_bounds = BBox3d(); // grows from the origin, as the host expects
    std::memset(m_sampleReady.data(), 0, m_sampleCount);
    BuildSampleTables();
    m_tablesBuilt = true;
    UpdateRecords();
}

void SP_NurbsCurve::UpdatePowerForm()
{
    CurveWorkspace& ws = *m_workspace;
    const int spanCount = static_cast<int>(ws.spans.size());
    ws.firstSpan = -1;
    ws.lastSpan = 0;
    for (int j = 0; j < spanCount; ++j) {
        PowerSpan& s = ws.spans[static_cast<std::size_t>(j)];
        const double k0 = m_knots[j];
        const double k1 = m_knots[j + 1];
        const double k2 = m_knots[j + 2];
        const double k3 = m_knots[j + 3];
        s = PowerSpan{};
        s.start = k1;
        s.end = k2;
        if (!(k1 < k2))
            continue;
        const Vec3d& v0 = ws.solution[static_cast<std::size_t>(j)];
        const Vec3d& v1 = ws.solution[static_cast<std::size_t>(j + 1)];
        const Vec3d& v2 = ws.solution[static_cast<std::size_t>(j + 2)];
        // Derivative vertices of the span; differences keep large, close vertices accurate.
        const Vec3d first = (v1 - v0) / (k2 - k0);
        const Vec3d second = (v2 - v1) / (k3 - k1);
        const Vec3d change = (second - first) / (k2 - k1);
        s.point = v0 + first * (k1 - k0);
        s.d1 = first * 2.0;
        s.halfD2 = change;
        s.d2 = change * 2.0;
        if (ws.firstSpan < 0)
            ws.firstSpan = j;
        ws.lastSpan = j;
    }
    if (ws.firstSpan < 0)
        ws.firstSpan = 0;
    ws.powerFormValid = true;
}

void SP_NurbsCurve::BuildSampleTables()
{
    CurveWorkspace& ws = *m_workspace;
    const int count = static_cast<int>(m_sampleCount);
    const double h = m_sampleStep;
    const double rootAccuracy = std::sqrt(kLengthAccuracy);
    Vec3d* points = m_samplePoints.data();
    Vec3d* tangents = m_sampleTangents.data();
    Vec3d* bends = m_sampleBends.data();
    double* lengths = m_sampleLengths.data();

    double speeds[kSpeedRing];
    // Bend of sample b: mean change of the first derivative per step over the window of
    // differences m = b - 100 .. b + 99 within 1 .. N - 1 (a telescoping sum: two reads), divided
    // by the speed; (0, 0, 0) where the speed is zero.
    auto bendAt = [&](int b) {
        const int low = b - kBendHalfWindow < 1 ? 1 : b - kBendHalfWindow;
        const int high = b + kBendHalfWindow - 1 > count - 1 ? count - 1 : b + kBendHalfWindow - 1;
        const double speed = speeds[b & (kSpeedRing - 1)];
        if (high < low || !(speed > 0.0)) {
            bends[b] = Vec3d();
            return;
        }
        const Vec3d change = tangents[high] - tangents[low - 1];
        bends[b] = change * (1.0 / (static_cast<double>(high - low + 1) * speed));
    };

    int span = ws.firstSpan;
    double t = 0.0; // accumulated by addition, as the table's parameters are defined
    double previousSpeed = 0.0;
    for (int i = 0; i < count; ++i) {
        while (span < ws.lastSpan && !(t < ws.spans[static_cast<std::size_t>(span)].end))
            ++span;
        const PowerSpan& s = ws.spans[static_cast<std::size_t>(span)];
        const double u = t - s.start;
        const Vec3d d1(s.d1.x + u * s.d2.x, s.d1.y + u * s.d2.y, s.d1.z + u * s.d2.z);
        points[i] = Vec3d(s.point.x + u * (s.d1.x + u * s.halfD2.x),
                          s.point.y + u * (s.d1.y + u * s.halfD2.y),
                          s.point.z + u * (s.d1.z + u * s.halfD2.z));
        tangents[i] = d1;
        const double speed = std::sqrt(d1.x * d1.x + d1.y * d1.y + d1.z * d1.z);
        speeds[i & (kSpeedRing - 1)] = speed;

        if (i == 0) {
            lengths[0] = 0.0;
        } else {
            const double a = t - h;
            double step;
            if (a >= s.start && t <= s.end)
                step = PieceLength(s, a, t, previousSpeed, speed, rootAccuracy);
            else
                step = StepAcrossSpans(ws, span, a, t, rootAccuracy);
            lengths[i] = lengths[i - 1] + step;
        }
        previousSpeed = speed;
        if (i >= kBendHalfWindow - 1)
            bendAt(i - (kBendHalfWindow - 1));
        t += h;
    }
    for (int b = count > kBendHalfWindow - 1 ? count - (kBendHalfWindow - 1) : 0; b < count; ++b)
        bendAt(b);
    std::memset(m_sampleReady.data(), 1, m_sampleCount);
}

void SP_NurbsCurve::UpdateRecords()
{
    const CurveWorkspace& ws = *m_workspace;
    for (std::uint32_t r = 0; r < m_pointCount; ++r) {
        GlobalPointInfo& record = m_points[r];
        m_bounds.Include(record.position);
        // The interpolation parameter: the curve passes through the record exactly there.
        record.parameter = ws.parameters[r];
        SampleAt(record.parameter, record.tangent, record.bend);
        record.length = LengthAt(record.parameter);
    }
}

void SP_NurbsCurve::EvaluatePowerForm(double t, Vec3d& point, Vec3d& d1, int& span) const
{
    const CurveWorkspace& ws = *m_workspace;
    span = FindKnotSpan(m_order, m_vertexCount, m_knots, t, 0, span);
    const PowerSpan& s = ws.spans[static_cast<std::size_t>(span)];
    const double u = t - s.start;
    point =
        Vec3d(s.point.x + u * (s.d1.x + u * s.halfD2.x), s.point.y + u * (s.d1.y + u * s.halfD2.y),
              s.point.z + u * (s.d1.z + u * s.halfD2.z));
    d1 = Vec3d(s.d1.x + u * s.d2.x, s.d1.y + u * s.d2.y, s.d1.z + u * s.d2.z);
}
