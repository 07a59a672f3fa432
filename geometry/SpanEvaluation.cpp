#include "SpanEvaluation.h"

namespace {

constexpr int kMaxOrder = 16;      // degree 15; this system uses order 3
constexpr int kMaxDerivatives = 8; // derivatives asked of one evaluation

bool EmptySpan(const double* knots, int order, int j)
{
    return !(knots[j + order - 2] < knots[j + order - 1]);
}

// De Boor's scheme on one coordinate: value at t of the degree-p piece whose p + 1 coefficients
// are in c (destroyed) and whose 2 p local knots are in knots.
double DeBoor(int p, const double* knots, double* c, double t)
{
    for (int s = 1; s <= p; ++s) {
        for (int i = p; i >= s; --i) {
            const double left = knots[i - 1];
            const double alpha = (t - left) / (knots[i + p - s] - left);
            c[i] = (1.0 - alpha) * c[i - 1] + alpha * c[i];
        }
    }
    return c[p];
}

} // namespace

int FindKnotSpan(int order, int cvCount, const double* knots, double t, int side, int hint)
{
    const int last = cvCount - order;
    if (last < 0 || knots == nullptr)
        return 0;
    const int offset = order - 2; // span j runs from knots[j + offset] to knots[j + offset + 1]
    int j;
    if (hint >= 0 && hint <= last && knots[hint + offset] <= t && t < knots[hint + offset + 1]) {
        j = hint;
    } else if (!(t < knots[last + offset + 1])) {
        j = last; // at or beyond the end (and not a number): the last non-empty span
        while (j > 0 && EmptySpan(knots, order, j))
            --j;
    } else if (t < knots[offset + 1]) {
        j = 0; // in the first span or before the domain: the first non-empty span
        while (j < last && EmptySpan(knots, order, j))
            ++j;
    } else {
        // knots[lo + offset] <= t < knots[hi + offset + 1]; the largest such lo is non-empty.
        int lo = 0;
        int hi = last;
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (knots[mid + offset] <= t)
                lo = mid;
            else
                hi = mid - 1;
        }
        j = lo;
    }
    if (side < 0 && j > 0 && t == knots[j + offset]) { // exact on purpose: t lies on the knot
        int left = j - 1;
        while (left > 0 && EmptySpan(knots, order, left))
            --left;
        if (!EmptySpan(knots, order, left))
            j = left;
    }
    return j;
}

bool EvaluateNurbsSpan(int dimension, bool rational, int order, const double* knots, int cvStride,
                       const double* cv, int derivativeCount, double t, int outStride, double* out)
{
    if (order < 2 || order > kMaxOrder || derivativeCount < 0 ||
        derivativeCount > kMaxDerivatives || dimension < 1 || dimension > kMaxDimension ||
        outStride < dimension || knots == nullptr || cv == nullptr || out == nullptr)
        return false;
    const int degree = order - 1;
    if (!(knots[degree - 1] < knots[degree]))
        return false;

    const int homogeneous = rational ? dimension + 1 : dimension;
    const int polynomialDerivatives = derivativeCount < degree ? derivativeCount : degree;
    double values[kMaxDerivatives + 1][kMaxDimension + 1] = {};
    for (int c = 0; c < homogeneous; ++c) {
        // Coefficients of the r-th derivative piece, built by differencing (accurate where the
        // vertices are large and close together, as on a planet-sized path).
        double coefficients[kMaxOrder];
        for (int i = 0; i <= degree; ++i)
            coefficients[i] = cv[i * cvStride + c];
        for (int r = 0; r <= polynomialDerivatives; ++r) {
            if (r > 0) {
                const double factor = static_cast<double>(degree - r + 1);
                for (int i = 0; i <= degree - r; ++i)
                    coefficients[i] = factor * (coefficients[i + 1] - coefficients[i]) /
                                      (knots[i + degree] - knots[i + r - 1]);
            }
            double work[kMaxOrder];
            for (int i = 0; i <= degree - r; ++i)
                work[i] = coefficients[i];
            values[r][c] = DeBoor(degree - r, knots + r, work, t);
        }
    }

    if (!rational) {
        for (int r = 0; r <= derivativeCount; ++r)
            for (int c = 0; c < dimension; ++c)
                out[r * outStride + c] = values[r][c];
        return true;
    }

    const double w = values[0][dimension];
    if (w == 0.0) // exact on purpose: only a vanishing weight has no quotient
        return false;
    // Quotient rule: Q(k) = (A(k) - sum_{i=1..k} binom(k, i) w(i) Q(k - i)) / w.
    double quotient[kMaxDerivatives + 1][kMaxDimension] = {};
    for (int k = 0; k <= derivativeCount; ++k) {
        for (int c = 0; c < dimension; ++c) {
            double v = values[k][c];
            double binomial = 1.0;
            for (int i = 1; i <= k; ++i) {
                binomial = binomial * static_cast<double>(k - i + 1) / static_cast<double>(i);
                v -= binomial * values[i][dimension] * quotient[k - i][c];
            }
            quotient[k][c] = v / w;
        }
    }
    for (int r = 0; r <= derivativeCount; ++r)
        for (int c = 0; c < dimension; ++c)
            out[r * outStride + c] = quotient[r][c];
    return true;
}
