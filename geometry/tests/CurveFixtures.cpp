/*
 * Makes the point rows the curve tests run on and recomputes a curve's sample tables the slow,
 * direct way for comparison. A test picks a row, passes it through Build, and can then ask
 * LiteralTables for points, tangents, lengths and bends; the lengths come from LiteralLength,
 * which integrates Speed over each knot span. The rows are deterministic: the random ones depend
 * only on their count and seed. The last three functions are small measures for tolerances and
 * shape checks.
 */
#include "CurveFixtures.h"

#include "Integrator.h"

#include <cmath>

namespace fixtures {
namespace {

constexpr double kDegrees = kPi / 180.0;
constexpr double kSampleAccuracy = 1e-8; // asked of every step integration, as the curve does

// The speed of the curve at x, by its exact first derivative.
class Speed : public IntegratorFunction
{
public:
    explicit Speed(const SP_NurbsCurve& curve) : m_curve(curve) {}
    double Value(double x, void* context) override
    {
        // The context is the caller's span guess. Working on a copy keeps whatever the evaluation
        // stores in it from reaching the next call, so each value depends on x and the same
        // starting guess alone.
        int hint = *static_cast<int*>(context);
        Vec3d point;
        Vec3d d1;
        m_curve.EvaluateD1(x, point, d1, 0, &hint);
        return std::sqrt(d1.x * d1.x + d1.y * d1.y + d1.z * d1.z);
    }

private:
    const SP_NurbsCurve& m_curve;
};

// Arc length over [a, b], span by span, each piece with a new integrator.
double LiteralLength(const SP_NurbsCurve& curve, double a, double b)
{
    double out = 0.0;
    // The curve's domain runs from knot Degree - 1 to knot VertexCount - 1; with degree 3 and 8
    // vertices the spans start at knots 2 to 6.
    for (int i = curve.Degree() - 1; i < curve.VertexCount() - 1; ++i) {
        const double start = curve.KnotAt(i);
        const double end = curve.KnotAt(i + 1);
        if (start >= end)
            continue;
        // Knots ascend, so no later span can reach [a, b]. A span that only touches it at an end
        // passes both tests and is integrated over a range of zero width.
        if (b < start)
            break;
        if (a > end)
            continue;
        Speed speed(curve);
        Integrator integrator(&speed);
        double err = 0.0;
        int hint = i;
        // Clips the span to [a, b]. Integrating each span apart keeps the knots, where the speed
        // is less smooth, at the ends of the pieces.
        out = out + integrator.Integrate(&hint, a <= start ? start : a, b >= end ? end : b,
                                         kSampleAccuracy, &err);
    }
    return out;
}

} // namespace

std::vector<Vec3d> HelixRow(int n)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i) {
        const double angle = 30.0 * kDegrees * i;
        // One turn is 12 points: point 3 is (0, 100, 7.5) and point 12 is back over point 0 at
        // height 30, up to rounding.
        points.push_back(
            Vec3d(100.0 * std::cos(angle), 100.0 * std::sin(angle), 30.0 * angle / (2.0 * kPi)));
    }
    return points;
}

std::vector<Vec3d> PlanetRow(int n)
{
    const double latitude = 47.0 * kDegrees;
    const double longitude = 8.0 * kDegrees;
    const double heading = 60.0 * kDegrees;
    // start, north and east are unit vectors at right angles to each other, so ahead is a unit
    // tangent at start, and start cos + ahead sin stays on the unit sphere until it is scaled.
    const Vec3d start(std::cos(latitude) * std::cos(longitude),
                      std::cos(latitude) * std::sin(longitude), std::sin(latitude));
    const Vec3d north(-std::sin(latitude) * std::cos(longitude),
                      -std::sin(latitude) * std::sin(longitude), std::cos(latitude));
    const Vec3d east(-std::sin(longitude), std::cos(longitude), 0.0);
    const Vec3d ahead = north * std::cos(heading) + east * std::sin(heading);
    const double radius = 6371000.0;
    const double arc = 500000.0 / radius;
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i) {
        // Dividing by n - 1 puts the last point at the end of the arc, so n must be at least 2; a
        // single point would be 0 / 0.
        const double angle = arc * i / (n - 1);
        const double height = 50.0 * std::sin(1.3 * i + 0.4);
        points.push_back((start * std::cos(angle) + ahead * std::sin(angle)) * (radius + height));
    }
    return points;
}

std::vector<Vec3d> SmoothRandomRow(int n, std::uint64_t seed)
{
    Random random(seed);
    double amplitude[3][3];
    double frequency[3][3];
    double phase[3][3];
    // These 27 draws come before any draw for spacing, so a seed gives the same curve for every n.
    // Reordering the draws would change the row of every seed.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) {
            amplitude[c][k] = 20.0 + 60.0 * random.Uniform();
            frequency[c][k] = 0.5 + 2.5 * random.Uniform();
            phase[c][k] = 2.0 * kPi * random.Uniform();
        }
    std::vector<Vec3d> points;
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        double v[3];
        for (int c = 0; c < 3; ++c) {
            v[c] = 0.0;
            for (int k = 0; k < 3; ++k)
                v[c] += amplitude[c][k] * std::sin(frequency[c][k] * s + phase[c][k]);
        }
        points.push_back(Vec3d(v[0], v[1], v[2]));
        // The step averages 4 / n, so the row covers about 4 units of s whatever n is; with n = 8
        // a step lies between 0.25 and 0.75.
        s += (0.5 + random.Uniform()) * 4.0 / n; // uneven steps along the curve
    }
    return points;
}

std::vector<Vec3d> CircleRow(int n, double radius)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i) {
        // Dividing by n, not n - 1, leaves out the repeat of point 0; a closed curve joins the
        // last point to the first itself.
        const double angle = 2.0 * kPi * i / n;
        points.push_back(Vec3d(radius * std::cos(angle), radius * std::sin(angle), 0.0));
    }
    return points;
}

std::vector<Vec3d> PlanetRing(int n)
{
    const double latitude = 47.0 * kDegrees;
    const double radius = 6371000.0;
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i) {
        const double longitude = 2.0 * kPi * i / n;
        points.push_back(Vec3d(std::cos(latitude) * std::cos(longitude),
                               std::cos(latitude) * std::sin(longitude), std::sin(latitude)) *
                         radius);
    }
    return points;
}

std::vector<Vec3d> RandomLoop(int n, std::uint64_t seed)
{
    Random random(seed);
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i) {
        // Jittered by less than half a step either way, so the angles keep their order.
        const double angle = 2.0 * kPi * (i + 0.8 * (random.Uniform() - 0.5)) / n;
        // Drawn in its own statement because the order in which function arguments are evaluated
        // is unspecified; with two draws inside the Vec3d call, a seed could give different rows.
        const double radius = 60.0 + 40.0 * random.Uniform();
        points.push_back(Vec3d(radius * std::cos(angle), radius * std::sin(angle),
                               40.0 * (random.Uniform() - 0.5)));
    }
    return points;
}

void Build(SP_NurbsCurve& curve, const std::vector<Vec3d>& points)
{
    // The rebuild comes once, after the last position is set. Its result is dropped, so a test
    // that needs it must call Rebuild itself.
    for (std::size_t i = 0; i < points.size(); ++i)
        curve.SetPoint(static_cast<int>(i), points[i]);
    curve.Rebuild();
}

Tables LiteralTables(const SP_NurbsCurve& curve)
{
    const std::size_t n = curve.SampleCount();
    const double h = curve.SampleStep();
    Tables tables;
    tables.points.resize(n);
    tables.tangents.resize(n);
    tables.bends.resize(n);
    tables.lengths.resize(n);
    // t is a running sum, not i * h, because the two round differently and the tables are compared
    // closely.
    double t = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // Holds the point, first and second derivative, three doubles each; the second derivative
        // is not used, as bends come from tangent differences.
        double buffer[9] = {};
        curve.EvaluateAt(t, 2, 3, buffer, 0, nullptr);
        tables.points[i] = Vec3d(buffer[0], buffer[1], buffer[2]);
        tables.tangents[i] = Vec3d(buffer[3], buffer[4], buffer[5]);
        tables.lengths[i] = i == 0 ? 0.0 : tables.lengths[i - 1] + LiteralLength(curve, t - h, t);
        t += h;
    }
    const long last = static_cast<long>(n) - 1;
    // A second pass, since the window of a bend reads tangents of later samples.
    for (long i = 0; i <= last; ++i) {
        Vec3d sum;
        int count = 0;
        // Around a loop sample N - 1 is sample 0 again: sample m is sample m modulo N - 1.
        auto wrapped = [last](long m) {
            // In C++ % keeps the sign of its left operand, hence the added last: with last = 8, m
            // = -3 gives -3, then 5, and m = 8 gives 0.
            return static_cast<std::size_t>((m % last + last) % last);
        };
        // The differences would telescope to two tangents, but the full sum is kept because it
        // rounds differently.
        for (long m = i - kBendHalfWindow; m < i + kBendHalfWindow; ++m) {
            if (curve.Closed()) {
                sum += tables.tangents[wrapped(m)] - tables.tangents[wrapped(m - 1)];
                ++count;
                continue;
            }
            // Near an open end the window loses terms and count shrinks with it, so the mean
            // covers only the differences that exist; at i = 0 they are m = 1 to kBendHalfWindow -
            // 1.
            if (m < 1 || m > last)
                continue;
            sum += tables.tangents[static_cast<std::size_t>(m)] -
                   tables.tangents[static_cast<std::size_t>(m - 1)];
            ++count;
        }
        const double speed =
            tables.tangents[curve.Closed() ? wrapped(i) : static_cast<std::size_t>(i)].Length();
        // The mean change of tangent per sample, divided by the speed. A sample at rest gets a
        // zero bend instead of a division by zero.
        tables.bends[static_cast<std::size_t>(i)] = speed > 0.0 ? (sum / count) / speed : Vec3d();
    }
    return tables;
}

double LargestNorm(const std::vector<Vec3d>& v, std::size_t n)
{
    double largest = 0.0;
    // n must not exceed the size of v. With n = 0 the result is 0, and a NaN length is passed over
    // because its comparison is false.
    for (std::size_t i = 0; i < n; ++i)
        largest = v[i].Length() > largest ? v[i].Length() : largest;
    return largest;
}

double LargestMagnitude(const std::vector<double>& v, std::size_t n)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        largest = std::fabs(v[i]) > largest ? std::fabs(v[i]) : largest;
    return largest;
}

double DistanceToLine(const Vec3d& p, const Vec3d& origin, const Vec3d& direction)
{
    // The foot of the perpendicular. From the origin along x, p = (3, 4, 0) has its foot at (3, 0,
    // 0) and distance 4; a direction not of unit length would misplace the foot.
    const Vec3d foot = origin + direction * ((p - origin).Dot(direction));
    return (foot - p).Length();
}

} // namespace fixtures
