#include "SP_NurbsCurve.h"

#include "CurveWorkspace.h"
#include "SpanEvaluation.h"

#include <cfloat>
#include <cmath>

// The nearest point of the curve to a line or to a position, as a branch-and-bound search over
// the curve's knot spans (one per record, less two), each cut to the range searched:
//
// 1. The first pass offers the curve point at the start of every span piece and at the end of
//    the range: the best of them bounds the answer from above.
// 2. A piece of parameter width w is a quadratic arc that lies within w^2 / 8 |C''| of its chord
//    (the error of linear interpolation; C'' is constant on a span), so no point of it comes
//    nearer than the chord's distance less that. A piece is searched only when that bound lies
//    below the best distance found, by more than the stop tolerance.
// 3. On a piece the squared distance is a quartic in the parameter; its interior minima are the
//    roots of a cubic, found to a few units in the last place of the parameter, evaluated
//    exactly and offered.
//
// So the result is the true minimum to within the stop tolerance whatever the shape: every
// stretch that may hold a nearer point is tried, and the ends of the range are points like any
// other. The cost grows with the number of spans, not with the table's resolution.

namespace {

constexpr double kBoxMargin = 500.0; // scene units around the bounds for the quick rejection
// Relative to the curve's size (the diagonal of its records' box): a piece is searched only when
// it may come nearer than the best point found by more than this fraction of the size, so the
// result lies within it of the true minimum.
constexpr double kRelativeStop = 1e-10;
// A root of the distance's derivative is polished until its bracket is this many units in the
// last place of the parameter wide.
constexpr double kRootUlps = 4.0;
// Newton steps with bisection as the fallback: halving alone narrows any bracket within [0, 1]
// to the last place of its parameter in about 60 steps, Newton's quadratic convergence in a few.
constexpr int kMaxRootSteps = 100;

// a * b = high + low exactly (Dekker's product, without fused multiply-adds: the curve's sources
// are compiled without contraction). Factors beyond about 1e300 overflow the split and give no
// number.
void ExactProduct(double a, double b, double& high, double& low)
{
    constexpr double kSplitter = 134217729.0; // 2^27 + 1: halves a double's 53 bits
    const auto split = [](double x, double& head, double& tail) {
        const double c = kSplitter * x;
        head = c - (c - x);
        tail = x - head;
    };
    double ah;
    double al;
    double bh;
    double bl;
    split(a, ah, al);
    split(b, bh, bl);
    high = a * b;
    low = ((ah * bh - high) + ah * bl + al * bh) + al * bl;
}

// The point of the line {origin + u direction} nearest to target, exact to the rounding of its
// own coordinates: the product u direction is taken without rounding, and only u is rounded,
// which moves the point along the line, not off it. From a far origin the sum with the product's
// high part cancels without rounding (the two lie within a factor of two of each other); from a
// near one it rounds at the foot's own scale. A line asked from far away so keeps its place
// beside the curve to the curve's own rounding, where origin + u direction rounded would carry the
// rounding of the far origin. From an origin beyond about 1e300 the foot has no number; the
// search then keeps the start of its range, as it would measuring from there.
Vec3d LineFoot(const Vec3d& origin, const Vec3d& direction, const Vec3d& target)
{
    const double u = (target - origin).Dot(direction) / direction.LengthSquared();
    double foot[3];
    const double o[3] = {origin.x, origin.y, origin.z};
    const double d[3] = {direction.x, direction.y, direction.z};
    for (int c = 0; c < 3; ++c) {
        double product;
        double productError;
        ExactProduct(u, d[c], product, productError);
        foot[c] = (o[c] + product) + productError;
    }
    return Vec3d(foot[0], foot[1], foot[2]);
}

// Distances to the line {origin + u direction}, as distances in the plane normal to it: Offset
// gives a point's offset from the line in that plane's basis (e1, e2), Along a vector's part in
// it. The third coordinate is 0. Offsets are measured from the line's point nearest to near (a
// point of the curve's box), so that each difference is of the curve's size and exact.
class LineMetric
{
public:
    LineMetric(const Vec3d& origin, const Vec3d& direction, const Vec3d& near)
        : m_origin(LineFoot(origin, direction, near))
    {
        const Vec3d u = direction / direction.Length();
        // The axis least aligned with the line gives the best-conditioned normal.
        const double ax = std::fabs(u.x);
        const double ay = std::fabs(u.y);
        const double az = std::fabs(u.z);
        const Vec3d axis =
            ax <= ay && ax <= az ? Vec3d(1, 0, 0) : (ay <= az ? Vec3d(0, 1, 0) : Vec3d(0, 0, 1));
        const Vec3d normal = u.Cross(axis);
        m_e1 = normal / normal.Length();
        m_e2 = u.Cross(m_e1);
    }
    Vec3d Offset(const Vec3d& p) const
    {
        const Vec3d r = p - m_origin; // near the line the difference is exact
        return Vec3d(r.Dot(m_e1), r.Dot(m_e2), 0.0);
    }
    Vec3d Along(const Vec3d& v) const { return Vec3d(v.Dot(m_e1), v.Dot(m_e2), 0.0); }
    // Half the extent, in the plane's basis, of the projection of a box of the given half
    // extents along the axes.
    Vec3d Spread(const Vec3d& half) const
    {
        return Vec3d(
            half.x * std::fabs(m_e1.x) + half.y * std::fabs(m_e1.y) + half.z * std::fabs(m_e1.z),
            half.x * std::fabs(m_e2.x) + half.y * std::fabs(m_e2.y) + half.z * std::fabs(m_e2.z),
            0.0);
    }

private:
    Vec3d m_origin; // the line's point nearest to the curve's box centre
    Vec3d m_e1;
    Vec3d m_e2;
};

// Distances to a position: the offset is the difference itself.
class PointMetric
{
public:
    explicit PointMetric(const Vec3d& position) : m_position(position) {}
    Vec3d Offset(const Vec3d& p) const { return p - m_position; }
    Vec3d Along(const Vec3d& v) const { return v; }
    Vec3d Spread(const Vec3d& half) const { return half; }

private:
    Vec3d m_position;
};

// Squared distance from the origin to the box of the given centre and half extents (each
// coordinate's gap beyond the box, 0 inside it), squared scene units.
double BoxGap2(const Vec3d& centre, const Vec3d& half)
{
    const double x = std::fabs(centre.x) - half.x;
    const double y = std::fabs(centre.y) - half.y;
    const double z = std::fabs(centre.z) - half.z;
    const double gx = x > 0.0 ? x : 0.0;
    const double gy = y > 0.0 ? y : 0.0;
    const double gz = z > 0.0 ? z : 0.0;
    return gx * gx + gy * gy + gz * gz;
}

// Squared distance from the origin to the segment [a, b].
double SegmentDistance2(const Vec3d& a, const Vec3d& b)
{
    const Vec3d u = b - a;
    const double uu = u.LengthSquared();
    double s = -a.Dot(u) / uu;
    s = s > 0.0 ? (s < 1.0 ? s : 1.0) : 0.0; // a chord seen end on (0 / 0) takes its start
    return (a + u * s).LengthSquared();
}

// g(v) = a v^3 + b v^2 + c v + d: half the derivative of the squared distance along a piece.
struct Cubic
{
    double a;
    double b;
    double c;
    double d;
    double operator()(double v) const { return ((a * v + b) * v + c) * v + d; }
    double Slope(double v) const { return (3.0 * a * v + 2.0 * b) * v + c; }
};

// The root of g in [l, r], where g(l) < 0 < g(r) and g rises on the whole bracket; the
// parameter is origin + v.
double RisingRoot(const Cubic& g, double l, double r, double gl, double gr, double origin)
{
    double v = l + (r - l) * (-gl / (gr - gl)); // the secant's root starts Newton
    if (!(v > l && v < r))
        v = 0.5 * (l + r);
    for (int step = 0; step < kMaxRootSteps; ++step) {
        const double gv = g(v);
        if (gv < 0.0)
            l = v;
        else
            r = v;
        if (!(r - l > kRootUlps * DBL_EPSILON * (std::fabs(origin) + std::fabs(r))))
            break;
        double next = v - gv / g.Slope(v);
        if (!(next > l && next < r))
            next = 0.5 * (l + r);
        v = next;
    }
    return v;
}

// The interior local minima over v in (0, width) of f(v) = |q0 + v q1 + v^2 q2|^2, the squared
// distance along one quadratic piece whose parameter is origin + v: offer(v) for each root of
// g = f' / 2 where g crosses from below zero to above. There are at most two.
template <class Offer>
void PieceMinima(const Vec3d& q0, const Vec3d& q1, const Vec3d& q2, double origin, double width,
                 const Offer& offer)
{
    const Cubic g{2.0 * q2.Dot(q2), 3.0 * q1.Dot(q2), q1.Dot(q1) + 2.0 * q0.Dot(q2), q0.Dot(q1)};

    // g is monotone between the roots of its slope 3a v^2 + 2b v + c (a >= 0).
    double breaks[4];
    int count = 0;
    breaks[count++] = 0.0;
    const double s2 = 3.0 * g.a;
    const double s1 = 2.0 * g.b;
    const double disc = s1 * s1 - 4.0 * s2 * g.c;
    if (s2 > 0.0 && disc > 0.0) {
        const double q = -0.5 * (s1 + std::copysign(std::sqrt(disc), s1));
        double low = q / s2;
        double high = g.c / q; // q is not 0: the discriminant is positive
        if (low > high) {
            const double swap = low;
            low = high;
            high = swap;
        }
        if (low > 0.0 && low < width)
            breaks[count++] = low;
        if (high > 0.0 && high < width && high > low)
            breaks[count++] = high;
    }
    breaks[count++] = width;

    double gl = g(0.0);
    for (int i = 0; i + 1 < count; ++i) {
        const double gr = g(breaks[i + 1]);
        if (gl < 0.0 && gr > 0.0)
            offer(RisingRoot(g, breaks[i], breaks[i + 1], gl, gr, origin));
        gl = gr;
    }
}

struct Found
{
    double t = 0.0;
    Vec3d point;
    double distance2 = DBL_MAX; // squared scene units
};

// The curve as the search reads it, span by span: the power form of the last rebuild, or, when
// the tables were not built, the container's own evaluation (on the quadratic, unit-weight
// curve a rebuild makes, its second derivative is constant on a span as well).
class SearchCurve
{
public:
    SearchCurve(const SP_NurbsCurve& curve, const CurveWorkspace& ws, bool built)
        : m_curve(curve), m_ws(ws), m_built(built), m_knots(curve.Knots()), m_order(curve.Order()),
          m_vertexCount(curve.VertexCount())
    {
    }
    bool Shaped() const { return m_knots != nullptr && m_order >= 2 && m_vertexCount >= m_order; }
    // Spans first .. last; Span gives the parameters of one, false when it is empty.
    int FirstSpan() const { return m_built ? m_ws.firstSpan : 0; }
    int LastSpan() const { return m_built ? m_ws.lastSpan : m_vertexCount - m_order; }
    bool Span(int j, double& start, double& end) const
    {
        if (m_built) {
            const PowerSpan& s = m_ws.spans[static_cast<std::size_t>(j)];
            start = s.start;
            end = s.end;
        } else {
            start = m_knots[j + m_order - 2];
            end = m_knots[j + m_order - 1];
        }
        return start < end;
    }

    // The curve point at t on span j (t within it), exact to rounding.
    Vec3d Point(int j, double t) const
    {
        if (!m_built) {
            Vec3d p;
            Vec3d d1;
            int hint = j;
            m_curve.EvaluateD1(t, p, d1, 0, &hint);
            return p;
        }
        const PowerSpan& s = m_ws.spans[static_cast<std::size_t>(j)];
        const double u = t - s.start;
        return Vec3d(s.point.x + u * (s.d1.x + u * s.halfD2.x),
                     s.point.y + u * (s.d1.y + u * s.halfD2.y),
                     s.point.z + u * (s.d1.z + u * s.halfD2.z));
    }
    // The non-empty span holding t: on a knot the one to its right (side 0) or left (side < 0).
    int SpanOf(double t, int side) const
    {
        return FindKnotSpan(m_order, m_vertexCount, m_knots, t, side, FirstSpan());
    }
    // |C'' / 2|^2 on span j from t on: constant on the rebuilt curve's spans.
    double HalfBend2(int j, double t) const
    {
        if (m_built)
            return 0.25 * m_ws.spans[static_cast<std::size_t>(j)].speed2;
        Vec3d point;
        Vec3d d1;
        Vec3d halfD2;
        Expand(j, t, point, d1, halfD2);
        return halfD2.LengthSquared();
    }

    // Span j from t on as point + v d1 + v^2 halfD2 at parameter t + v.
    void Expand(int j, double t, Vec3d& point, Vec3d& d1, Vec3d& halfD2) const
    {
        if (!m_built) {
            Vec3d d2;
            int hint = j;
            m_curve.EvaluateD2(t, point, d1, d2, 0, &hint);
            halfD2 = d2 * 0.5;
            return;
        }
        const PowerSpan& s = m_ws.spans[static_cast<std::size_t>(j)];
        const double u = t - s.start;
        point = Point(j, t);
        d1 = Vec3d(s.d1.x + u * s.d2.x, s.d1.y + u * s.d2.y, s.d1.z + u * s.d2.z);
        halfD2 = s.halfD2;
    }

private:
    const SP_NurbsCurve& m_curve;
    const CurveWorkspace& m_ws;
    bool m_built;
    const double* m_knots;
    int m_order;
    int m_vertexCount;
};

// One span cut to the range, with the offset of the curve point at its start.
// One span cut to the range, with the offset of the curve point at its start. Left without
// initialisers on purpose: a search fills only the entries it uses of its array.
struct PieceStart
{
    int span;
    double a; // parameters of the piece
    double b;
    double qx; // the metric's offset of the curve point at a (not a Vec3d, whose constructor
    double qy; // would fill the whole array)
    double qz;
    double d2; // its squared length, squared scene units
    Vec3d Q() const { return Vec3d(qx, qy, qz); }
};

// Whether the segment [qa, qb] lies at least sqrt(limit2) from the origin, with qa and qb of
// squared lengths da2 and db2; no division, no root.
bool SegmentBeyond(const Vec3d& qa, const Vec3d& qb, double da2, double db2, double limit2)
{
    const Vec3d u = qb - qa;
    const double au = qa.Dot(u);
    const double uu = u.LengthSquared();
    if (!(au < 0.0)) // the segment leads away from the origin: qa is its nearest point
        return da2 >= limit2;
    if (-au >= uu) // the origin lies beyond qb
        return db2 >= limit2;
    return (da2 - limit2) * uu >= au * au; // the foot lies inside: da2 - au^2 / uu
}

template <class Metric> class NearestSearch
{
public:
    NearestSearch(const Metric& metric, const SearchCurve& curve, double stop)
        : m_metric(metric), m_curve(curve), m_stop(stop)
    {
    }

    // The nearest point over [tmin, tmax] (the point at tmin alone unless tmin < tmax): through
    // the tree of span bounds where the curve has one (tree non-null), else in groups of up to
    // kGroupSpans spans.
    Found Run(double tmin, double tmax, const CurveWorkspace* tree)
    {
        const Vec3d start = m_curve.Point(m_curve.SpanOf(tmin, 0), tmin);
        // The start stands even when no distance has a value (a line or curve of no number).
        Improved(Found{tmin, start, m_metric.Offset(start).LengthSquared()});
        if (!(tmin < tmax))
            return m_best;
        const int first = m_curve.SpanOf(tmin, 0);
        const int last = m_curve.SpanOf(tmax, -1);
        if (tree != nullptr) {
            SearchTree(*tree, first, last, tmin, tmax);
            return m_best;
        }
        for (int j = first; j <= last; j += kGroupSpans)
            SearchSpans(j, j + kGroupSpans - 1 < last ? j + kGroupSpans - 1 : last, tmin, tmax);
        return m_best;
    }

private:
    static constexpr int kGroupSpans = 128; // the pieces of the object's curves fit one group
    // The heap of open tree nodes: each opened node replaces itself by at most its two children,
    // so it never holds more than the tree's leaves plus one (see kMostTreeSpans).
    static constexpr int kMostOpenNodes = kMostTreeSpans + 1;

    // Best first through the tree: of an opened node's two children the nearer is opened at once
    // and the other kept, and the kept node whose box comes nearest is opened next; the search
    // ends when no node left may come nearer than the best point by more than the stop. Boxes
    // are compared by their squared gaps (the order of the gaps). A leaf's span piece (cut to
    // [tmin, tmax]) offers its two ends and is searched where its chord bound allows, as in
    // SearchSpans. Nodes wholly outside spans first .. last are never opened.
    void SearchTree(const CurveWorkspace& ws, int first, int last, double tmin, double tmax)
    {
        struct Open
        {
            double gap2; // squared scene units: no point of the node comes nearer
            int node;
        };
        Open heap[kMostOpenNodes];
        int size = 0;
        const SpanBound* tree = ws.boundTree.data();
        // The node's squared gap, or a negative value when it need not be opened.
        const auto gapOf = [&](int node) {
            const SpanBound& b = tree[node];
            if (b.lastSpan < first || b.firstSpan > last)
                return -1.0;
            const double gap2 = BoxGap2(m_metric.Offset(b.centre), m_metric.Spread(b.half));
            return gap2 < Reach2() ? gap2 : -1.0;
        };
        const auto push = [&](int node, double gap2) {
            int i = size++;
            while (i > 0 && heap[(i - 1) / 2].gap2 > gap2) { // sift up
                heap[i] = heap[(i - 1) / 2];
                i = (i - 1) / 2;
            }
            heap[i] = Open{gap2, node};
        };
        int node = gapOf(ws.boundRoot) < 0.0 ? -1 : ws.boundRoot;
        for (;;) {
            while (node >= 0 && tree[node].left >= 0) { // down to a leaf, nearer child first
                const double gapLeft = gapOf(tree[node].left);
                const double gapRight = gapOf(tree[node].right);
                int nearer = tree[node].left;
                if (gapRight >= 0.0 && (gapLeft < 0.0 || gapRight < gapLeft)) {
                    nearer = tree[node].right;
                    if (gapLeft >= 0.0)
                        push(tree[node].left, gapLeft);
                } else if (gapRight >= 0.0) {
                    push(tree[node].right, gapRight);
                }
                node = gapLeft < 0.0 && gapRight < 0.0 ? -1 : nearer;
            }
            if (node >= 0)
                SearchLeaf(tree[node].firstSpan, tmin, tmax);
            node = -1;
            while (node < 0 && size > 0) { // the nearest kept node still within reach
                const Open top = heap[0];
                const Open moved = heap[--size];
                int i = 0;
                for (;;) { // sift the last entry down from the root
                    int child = 2 * i + 1;
                    if (child >= size)
                        break;
                    if (child + 1 < size && heap[child + 1].gap2 < heap[child].gap2)
                        ++child;
                    if (!(heap[child].gap2 < moved.gap2))
                        break;
                    heap[i] = heap[child];
                    i = child;
                }
                heap[i] = moved;
                if (!(top.gap2 < Reach2()))
                    return; // every node kept lies at least as far
                node = top.node;
            }
            if (node < 0)
                return;
        }
    }

    // Span j cut to [tmin, tmax]: its ends offered, then searched unless its chord bound lies
    // beyond the reach.
    void SearchLeaf(int j, double tmin, double tmax)
    {
        double start = 0.0;
        double end = 0.0;
        m_curve.Span(j, start, end);
        PieceStart piece;
        piece.a = start > tmin ? start : tmin;
        piece.b = end < tmax ? end : tmax;
        if (!(piece.a < piece.b))
            return;
        piece.span = j;
        PieceStart after;
        after.span = j;
        Measure(piece, piece.a);
        Measure(after, piece.b);
        if (!Beyond(piece, after, Reach()))
            SearchPiece(piece);
    }

    double Reach() const { return std::sqrt(m_best.distance2) - m_stop; }
    // The reach squared, kept from the last change of the best point: 0 (nothing nearer can be
    // found) where the reach is not positive.
    double Reach2() const { return m_reach2; }
    void Improved(const Found& best)
    {
        m_best = best;
        const double reach = Reach();
        m_reach2 = reach > 0.0 ? reach * reach : 0.0;
    }

    // Spans first .. last: their piece starts and the last piece's end first, then every piece
    // whose bound comes below the best by more than the stop.
    void SearchSpans(int first, int last, double tmin, double tmax)
    {
        PieceStart pieces[kGroupSpans + 1];
        int n = 0;
        for (int j = first; j <= last; ++j) {
            PieceStart& p = pieces[n];
            double start = 0.0;
            double end = 0.0;
            if (!m_curve.Span(j, start, end))
                continue;
            p.a = start > tmin ? start : tmin;
            p.b = end < tmax ? end : tmax;
            if (!(p.a < p.b))
                continue;
            p.span = j;
            Measure(p, p.a);
            ++n;
        }
        if (n == 0)
            return;
        PieceStart& end = pieces[n];
        end.span = pieces[n - 1].span;
        Measure(end, pieces[n - 1].b);

        double reach = std::sqrt(m_best.distance2) - m_stop;
        for (int k = 0; k < n; ++k) {
            if (Beyond(pieces[k], pieces[k + 1], reach))
                continue;
            SearchPiece(pieces[k]);
            reach = std::sqrt(m_best.distance2) - m_stop;
        }
    }

    // The curve point at t on p's span: its offset into p, and offered.
    void Measure(PieceStart& p, double t)
    {
        const Vec3d point = m_curve.Point(p.span, t);
        const Vec3d q = m_metric.Offset(point);
        p.qx = q.x;
        p.qy = q.y;
        p.qz = q.z;
        p.d2 = q.LengthSquared();
        Offer(t, point, p.d2);
    }

    // Whether no point of the piece from s to e comes nearer than reach (scene units): its arc
    // lies within w^2 / 8 |C''| = w^2 |C'' / 2| / 4 of its chord.
    bool Beyond(const PieceStart& s, const PieceStart& e, double reach) const
    {
        const double w = s.b - s.a;
        const double deviation2 = w * w * w * w * m_curve.HalfBend2(s.span, s.a) / 16.0;
        // (reach + deviation)^2 <= 2 (reach^2 + deviation^2): a chord beyond that is beyond
        // reach + deviation, found without a root.
        if (SegmentBeyond(s.Q(), e.Q(), s.d2, e.d2, 2.0 * (reach * reach + deviation2)))
            return true;
        const double bound = std::sqrt(SegmentDistance2(s.Q(), e.Q())) - std::sqrt(deviation2);
        return !(bound < reach);
    }

    // Among equally near points the one of the smallest parameter stays, whatever the order the
    // spans are searched in.
    void Offer(double t, const Vec3d& point, double d2)
    {
        if (d2 < m_best.distance2 || (d2 == m_best.distance2 && t < m_best.t))
            Improved(Found{t, point, d2});
    }

    // Every interior minimum of the piece, offered.
    void SearchPiece(const PieceStart& p)
    {
        Vec3d point;
        Vec3d d1;
        Vec3d halfD2;
        m_curve.Expand(p.span, p.a, point, d1, halfD2);
        const double a = p.a;
        const double b = p.b;
        PieceMinima(m_metric.Offset(point), m_metric.Along(d1), m_metric.Along(halfD2), a, b - a,
                    [&](double v) {
                        const double t = a + v < b ? a + v : b;
                        const Vec3d at = m_curve.Point(p.span, t);
                        Offer(t, at, m_metric.Offset(at).LengthSquared());
                    });
    }

    const Metric m_metric;
    const SearchCurve& m_curve;
    double m_stop; // scene units: the tolerance of the result
    Found m_best;
    double m_reach2 = 0.0; // squared scene units (Reach2)
};

// The range searched: range intersected with [0, 1] (null: all of it); a range wholly outside
// gives its nearer end, and a bound that is not a number gives the end of [0, 1] on its side.
void SearchRange(const ParamInterval* range, double& tmin, double& tmax)
{
    tmin = 0.0;
    tmax = 1.0;
    if (range == nullptr)
        return;
    tmin = range->Min() > 0.0 ? range->Min() : 0.0;
    tmax = range->Max() < 1.0 ? range->Max() : 1.0;
    tmin = tmin < 1.0 ? tmin : 1.0; // wholly below 0, tmax < tmin = 0: the search takes tmin
}

bool Finite(const Vec3d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

template <class Metric>
void SP_NurbsCurve::SearchNearest(const Metric& metric, double size, double tmin, double tmax,
                                  double& t, Vec3d& point) const
{
    const CurveWorkspace& ws = *m_workspace;
    const SearchCurve curve(*this, ws, m_tablesBuilt && ws.powerFormValid);
    if (!curve.Shaped()) {
        t = tmin; // nothing to search: no knots or vertices
        point = Vec3d();
        return;
    }
    NearestSearch<Metric> search(metric, curve, kRelativeStop * size);
    const bool tree = m_tablesBuilt && ws.powerFormValid && ws.boundRoot >= 0;
    const Found found = search.Run(tmin, tmax, tree ? &ws : nullptr);
    t = found.t;
    point = found.point;
}

bool SP_NurbsCurve::ClosestPoint(const Vec3d* linePoint, const Vec3d* lineDir, double* tOut,
                                 Vec3d* pointOut, double /*maxDistance*/,
                                 const ParamInterval* range)
{
    if (!m_usable || linePoint == nullptr || lineDir == nullptr || tOut == nullptr ||
        pointOut == nullptr)
        return false;
    const Vec3d origin = *linePoint;
    const Vec3d direction = *lineDir;

    // The point of the line nearest to the world origin must lie in the widened bounds.
    const Vec3d foot = origin + direction * ((Vec3d() - origin).Dot(direction));
    const Vec3d margin(kBoxMargin, kBoxMargin, kBoxMargin);
    const BBox3d box(m_bounds.min - margin, m_bounds.max + margin);
    if (!box.Inside(foot)) {
        *tOut = 0.0;
        *pointOut = SamplePointAt(0.0);
        return false;
    }

    double tmin = 0.0;
    double tmax = 1.0;
    SearchRange(range, tmin, tmax);
    double t = tmin;
    Vec3d point;
    Vec3d low;
    Vec3d high;
    PointsBox(low, high);
    SearchNearest(LineMetric(origin, direction, (low + high) * 0.5), (high - low).Length(), tmin,
                  tmax, t, point);
    *tOut = t;
    *pointOut = point;
    return true;
}

bool SP_NurbsCurve::NearestPoint(const Vec3d& position, double& t, Vec3d& point,
                                 const ParamInterval* range) const
{
    if (!m_usable || !Finite(position))
        return false;
    double tmin = 0.0;
    double tmax = 1.0;
    SearchRange(range, tmin, tmax);
    double found = tmin;
    Vec3d nearest;
    Vec3d low;
    Vec3d high;
    PointsBox(low, high);
    SearchNearest(PointMetric(position), (high - low).Length(), tmin, tmax, found, nearest);
    t = found;
    point = nearest;
    return true;
}
