#include "SP_NurbsCurve.h"

#include "CurveWorkspace.h"
#include "LengthFcn.h"
#include "SpanEvaluation.h"

#include <cmath>

// The curve's own evaluation and the arc length of a parameter range by the integrator over the
// container's speed (IntervalLength, TotalLength, and the lazy tables' steps).

namespace {

// A span piece the integrator does not converge on (a hairpin's speed dips to near zero within
// it) is halved, and each half integrated again, until every piece converges. The budget only
// stops an accuracy no piece can reach (a tolerance at or below the rounding): it caps the
// integrations of one span, and with them the depth of the halving, at what a reversal whose
// speed dips a million times over needs (about two per halving) many times over.
constexpr int kMostPiecesPerSpan = 512;

// The integral of the bound integrand over [a, b], halved where it does not converge, the pieces
// added from left to right. budget: integrations left to the span.
double ConvergedIntegral(Integrator& integrator, void* context, double a, double b,
                         double tolerance, int& budget)
{
    double err = 0.0;
    const double value = integrator.Integrate(context, a, b, tolerance, &err);
    --budget;
    if (!(err < 0.0) || budget < 2)
        return value; // converged, or the last estimate where no piece could
    const double middle = 0.5 * (a + b);
    const double left = ConvergedIntegral(integrator, context, a, middle, tolerance, budget);
    return left + ConvergedIntegral(integrator, context, middle, b, tolerance, budget);
}

void CopyBlock(const double* block, int dimension, Vec3d& v)
{
    v.x = block[0];
    if (dimension > 1)
        v.y = block[1];
    if (dimension > 2)
        v.z = block[2];
}

} // namespace

double LengthFcn::Value(double x, void* context)
{
    const LengthContext* length = static_cast<const LengthContext*>(context);
    int hint = length->spanHint;
    Vec3d point;
    Vec3d d1;
    length->curve->EvaluateD1(x, point, d1, 0, &hint);
    return std::sqrt(d1.x * d1.x + d1.y * d1.y + d1.z * d1.z);
}

void SP_NurbsCurve::EvaluateD1(double t, Vec3d& point, Vec3d& d1, int side, int* hint) const
{
    point = Vec3d();
    d1 = Vec3d();
    const int dimension = Dimension();
    if (dimension < 1 || dimension > kMaxDimension)
        return;
    double buffer[2 * kMaxDimension] = {};
    EvaluateAt(t, 1, dimension, buffer, side, hint);
    CopyBlock(buffer, dimension, point);
    CopyBlock(buffer + dimension, dimension, d1);
}

void SP_NurbsCurve::EvaluateD2(double t, Vec3d& point, Vec3d& d1, Vec3d& d2, int side,
                               int* hint) const
{
    point = Vec3d();
    d1 = Vec3d();
    d2 = Vec3d();
    const int dimension = Dimension();
    if (dimension < 1 || dimension > kMaxDimension)
        return;
    double buffer[3 * kMaxDimension] = {};
    EvaluateAt(t, 2, dimension, buffer, side, hint);
    CopyBlock(buffer, dimension, point);
    CopyBlock(buffer + dimension, dimension, d1);
    CopyBlock(buffer + 2 * dimension, dimension, d2);
}

int SP_NurbsCurve::IntervalLength(double* out, double tolerance, const ParamInterval* range)
{
    if (out == nullptr)
        return 1;
    *out = 0.0;
    if (m_knots == nullptr || m_vertices == nullptr)
        return 1;
    LengthFcn speed;
    Integrator integrator(&speed);
    for (int i = Degree() - 1; i < VertexCount() - 1; ++i) {
        const double start = KnotAt(i);
        const double end = KnotAt(i + 1);
        if (start >= end)
            continue;
        double a = start;
        double b = end;
        if (range != nullptr) {
            if (range->Max() < start)
                break;
            if (range->Min() > end)
                continue;
            a = range->Min() <= start ? start : range->Min();
            b = range->Max() >= end ? end : range->Max();
        }
        LengthContext context{i, this};
        int budget = kMostPiecesPerSpan;
        *out = *out + ConvergedIntegral(integrator, &context, a, b, tolerance, budget);
    }
    return 1;
}

double SP_NurbsCurve::TotalLength()
{
    double length = 0.0;
    IntervalLength(&length, kLengthAccuracy, nullptr);
    return length;
}
