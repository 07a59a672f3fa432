#pragma once

// The nested Clenshaw-Curtis rule behind Integrator::Integrate, as a template so that a caller
// with an inline integrand (the curve's arc-length tables) runs the very same arithmetic without
// a virtual call per value. Not part of the integrator's public interface.

#include <cmath>

namespace clenshaw_curtis {

constexpr int kTableLength = 100;         // top index of the weight blocks
constexpr int kTableSize = 110;           // doubles of a table (10 spare)
constexpr int kWorkSize = 17;             // entries 0..16: sample sums of a running integration
constexpr double kStartQuarter = 0.25;    // q of the raw-sum test before the first refinement
constexpr double kQuarterPerLevel = 0.25; // each refinement multiplies q by this
constexpr int kFirstPairs = 2;            // l of the first refinement: 5 points to 9

// The first test's error estimate of a refinement that added l pairs: 10 l |I - previous I|.
inline double LevelError(int l, double I, double previousI)
{
    return static_cast<double>(10 * l) * std::fabs(I - previousI);
}

// Both tests of a level: e against rootEps eref (errb), the raw sums' errir against eps eref
// (erra), eref being half the sum of |f| over the 5-point rule's values, the ends halved.
inline bool LevelConverged(double e, double errir, double erra, double errb)
{
    return e <= errb && errir <= erra;
}

// The weights of the first two levels (5 and 9 points) in a table built by
// Integrator::BuildWeightTable(100), and where their nodes lie, as fractions of the half
// interval (b - a) / 2 from either end.
struct FirstLevels
{
    explicit FirstLevels(const double* w)
        : offset5(w[kTableLength]), end5(w[kTableLength - 1]), mid5(w[kTableLength - 2]),
          pair5(w[kTableLength - 3]), offset9(w[kTableLength - 4]), end9(w[kTableLength - 5]),
          mid9(w[kTableLength - 6]), pair9(w[kTableLength - 7]), nearEnds9(w[kTableLength - 8]),
          nearMiddle9(w[kTableLength - 9])
    {
    }
    double offset5; // 1 - cos(pi / 4): the 5-point pair a + d, b - d
    double end5;    // 5 points: weight of f(a) / 2 + f(b) / 2
    double mid5;    // ... of f at the midpoint
    double pair5;   // ... of the pair's sum
    double offset9; // 1 - cos(pi / 8): the new 9-point pair near the ends (the other one lies
                    // 1 - cos(3 pi / 8) from them, placed by each caller in its own way)
    double end9;    // 9 points: weight of f(a) / 2 + f(b) / 2
    double mid9;
    double pair9;       // ... of the 5-point pair's sum
    double nearEnds9;   // ... of the sum at the pair offset9 from the ends
    double nearMiddle9; // ... of the sum at the pair nearer the midpoint
};

// The integrand at the first two levels' nodes. Where the nodes lie to the last bit is the
// caller's: the integrator steps from one to the next by its refinement recurrence, the curve's
// tables evaluate their span polynomial at offsets from the span's start.
struct FirstSamples
{
    double fa;         // f(a)
    double fb;         // f(b)
    double left;       // f(a + d), d = offset5 (b - a) / 2
    double right;      // f(b - d)
    double mid;        // f at the midpoint
    double nearEnds;   // f(a + x) + f(b - x), x = offset9 (b - a) / 2
    double nearMiddle; // the same sum at the pair 1 - cos(3 pi / 8) from the ends
};

// The sums of the 5-point rule: the halved ends, the pair (the integrator's work entries 0 and 2).
inline double EndSum(const FirstSamples& s)
{
    return s.fa / 2 + s.fb / 2;
}
inline double PairSum(const FirstSamples& s)
{
    return s.left + s.right;
}

// The 9-point mean of f over [a, b]: the integral is its product with b - a.
inline double NinePointMean(const FirstLevels& w, const FirstSamples& s)
{
    return EndSum(s) * w.end9 + s.mid * w.mid9 + s.nearEnds * w.nearEnds9 + PairSum(s) * w.pair9 +
           s.nearMiddle * w.nearMiddle9;
}

// What the first refinement leaves for the next: the 9-point mean and raw sum, the first test's
// error estimate and both tests' bounds, and whether the tests pass.
struct FirstEstimates
{
    double mean9;
    double raw9; // the 9 values summed, the ends halved
    double e;    // LevelError of the first refinement
    double erra; // eps eref
    double errb; // rootEps eref
    bool converged;
};

// The 5- and 9-point levels from their samples, and the convergence test after the first
// refinement, in the integrator's order of operations.
inline FirstEstimates EstimateFirstLevels(const FirstLevels& w, const FirstSamples& s, double eps,
                                          double rootEps)
{
    const double eref = 0.5 * (std::fabs(s.fa / 2) + std::fabs(s.mid) + std::fabs(s.left) +
                               std::fabs(s.fb / 2) + std::fabs(s.right));
    const double ends = EndSum(s);
    const double pair = PairSum(s);
    const double raw5 = ends + s.mid + pair;
    const double mean5 = ends * w.end5 + pair * w.pair5 + s.mid * w.mid5;
    FirstEstimates out;
    out.mean9 = NinePointMean(w, s);
    out.raw9 = raw5 + s.nearEnds + s.nearMiddle;
    out.e = LevelError(kFirstPairs, out.mean9, mean5);
    out.erra = eps * eref;
    out.errb = rootEps * eref;
    const double errir = std::fabs(out.raw9 - 2 * raw5) * (kStartQuarter * kQuarterPerLevel);
    out.converged = LevelConverged(out.e, errir, out.erra, out.errb);
    return out;
}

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
    const FirstLevels levels(w);

    // A refinement's nodes a + X, b - X, one pair after the other from Y = 0: X = X + Y, then
    // Y = Y + ss (half - X), ss being twice the previous level's first offset.
    auto nextPair = [&f, a, b, half](double& X, double& Y, double ss) {
        X = X + Y;
        Y = Y + ss * (half - X);
        const double left = f(a + X);
        return left + f(b - X);
    };

    FirstSamples s;
    s.fa = fa;
    s.fb = fb;
    const double d = half * levels.offset5;
    s.left = f(a + d);
    s.right = f(b - d);
    s.mid = f(a + half);
    double X = half * levels.offset9;
    double Y = 0.0;
    s.nearEnds = nextPair(X, Y, 2 * levels.offset5);
    s.nearMiddle = nextPair(X, Y, 2 * levels.offset5);
    const FirstEstimates first = EstimateFirstLevels(levels, s, eps, rootEps);
    if (first.converged) {
        *err = first.erra * std::fabs(b - a);
        return first.mean9 * (b - a);
    }

    // From the third level on: the sums so far in T, each new pair's sum stored after them.
    T[0] = EndSum(s);
    T[1] = s.mid;
    T[2] = PairSum(s);
    T[3] = s.nearEnds;
    T[4] = s.nearMiddle;
    double R = first.raw9;
    double I = first.mean9;
    int l = 2 * kFirstPairs;
    int k = L - 5 - 2 * kFirstPairs - 2;
    static_assert(kTableLength - 5 - 2 * kFirstPairs - 2 > 4 * (2 * kFirstPairs),
                  "the table has room for a third level");
    double q = kStartQuarter * kQuarterPerLevel;
    double ss = 2 * levels.offset9;
    double e = first.e;
    bool converged = false;
    for (;;) {
        const double previousI = I;
        const double previousR = R;
        X = half * w[k + 1];
        Y = 0.0;
        I = T[0] * w[k];
        for (int j = 1; j <= l; ++j) {
            const double fx = nextPair(X, Y, ss);
            R = R + fx;
            I = I + T[j] * w[k - j] + fx * w[k - l - j];
            T[l + j] = fx;
        }
        ss = 2 * w[k + 1];
        e = LevelError(l, I, previousI);
        q = q * kQuarterPerLevel;
        const double errir = std::fabs(R - 2 * previousR) * q;
        *err = e;
        k = k - 2 * l - 2;
        l = 2 * l;
        if (LevelConverged(e, errir, first.erra, first.errb)) {
            converged = true;
            break;
        }
        if (!(k > 4 * l))
            break;
    }
    I = I * (b - a);
    if (converged)
        *err = first.erra * std::fabs(b - a);
    else
        *err = -std::fabs(b - a) * e;
    return I;
}

} // namespace clenshaw_curtis
