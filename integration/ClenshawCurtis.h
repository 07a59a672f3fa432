#pragma once

// The nested Clenshaw-Curtis rule behind Integrator::Integrate, as a template so that a caller
// with an inline integrand (the curve's arc-length tables) runs the very same arithmetic without
// a virtual call per value. Not part of the integrator's public interface.

#include <cmath>

namespace clenshaw_curtis {

constexpr int kTableLength = 100;      // top index of the weight blocks
constexpr int kTableSize = 110;        // doubles of a table (10 spare)
constexpr int kWorkSize = 17;          // entries 0..16: sample sums of a running integration
constexpr double kStartQuarter = 0.25; // q of the raw-sum test before the first refinement

// Integral of f from a to b, given fa = f(a) and fb = f(b) already evaluated (in that order).
// weights: a table built by Integrator::BuildWeightTable(100); work: kWorkSize doubles owned by
// the caller (may be the same array as weights). rootEps must be std::sqrt(eps). f is called
// for the remaining points in the rule's order: a + d, b - d, the midpoint, then each
// refinement's pairs, a + X before b - X. *err as Integrator::Integrate.
template <class Function>
double IntegrateNested(const double* weights, double* work, Function& f, double a, double b,
                       double fa, double fb, double eps, double rootEps, double* err)
{
    const double* w = weights;
    double* T = work;
    const int L = kTableLength;
    const double half = (b - a) / 2;

    const double d = half * w[L];
    const double s0 = fa / 2;
    const double s3 = fb / 2;
    const double s2 = f(a + d);
    const double s4 = f(b - d);
    const double s1 = f(a + half);
    const double eref =
        0.5 * (std::fabs(s0) + std::fabs(s1) + std::fabs(s2) + std::fabs(s3) + std::fabs(s4));

    T[0] = s0 + s3; // end points, each weighted one half
    T[1] = s1;      // midpoint
    T[2] = s2 + s4; // the pair
    double R = T[0] + T[1] + T[2];
    double I = T[0] * w[L - 1] + T[2] * w[L - 3] + T[1] * w[L - 2];

    const double erra = eps * eref;
    const double errb = rootEps * eref;
    int k = L - 5;
    int l = 2;
    double q = kStartQuarter;
    double ss = 2 * w[L];
    double e = 0.0;
    double errir = 0.0;
    bool converged = false;
    for (;;) {
        const double previousI = I;
        const double previousR = R;
        double X = half * w[k + 1];
        double Y = 0.0;
        I = T[0] * w[k];
        for (int j = 1; j <= l; ++j) {
            X = X + Y;
            Y = Y + ss * (half - X);
            const double left = f(a + X);
            const double fx = left + f(b - X);
            R = R + fx;
            I = I + T[j] * w[k - j] + fx * w[k - l - j];
            T[l + j] = fx;
        }
        ss = 2 * w[k + 1];
        e = static_cast<double>(10 * l) * std::fabs(I - previousI);
        q = q * 0.25;
        errir = std::fabs(R - 2 * previousR) * q;
        *err = e;
        k = k - 2 * l - 2;
        l = 2 * l;
        if (e <= errb && errir <= erra) {
            converged = true;
            break;
        }
        if (!(k > 4 * l))
            break;
    }
    I = I * (b - a);
    if (converged)
        *err = erra * std::fabs(b - a);
    else
        *err = -std::fabs(b - a) * e;
    return I;
}

} // namespace clenshaw_curtis
