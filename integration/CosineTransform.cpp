#include "Integrator.h"

#include <vector>

namespace {

constexpr int kStackScratch = 256; // doubles; enough for every n up to 64 without the heap

// y[k] = sum_{j=0..n} a[j] cos(pi j k / n), k = 0..n, in place, for n a power of two (n >= 1),
// (wr, wi) = (cos(pi / n), sin(pi / n)). scratch: 2 n + 2 log2(n) + 2 doubles.
//
// The sequence is folded about its middle: the sums give the even outputs as a transform of half
// the size; the differences, scaled by 2 cos(pi j / n), give a half-size transform whose entries
// are y[2m + 1] + y[2m - 1], from which the odd outputs follow starting at the directly summed
// end value y[1].
void HalvingTransform(int n, double wr, double wi, double* a, double* scratch)
{
    if (n == 1) {
        const double a0 = a[0];
        const double a1 = a[1];
        a[0] = a0 + a1;
        a[1] = a0 - a1;
        return;
    }
    const int h = n / 2;
    double* sums = scratch;
    double* differences = scratch + h + 1;
    double* deeper = scratch + 2 * h + 2;

    double c = 1.0; // cos(pi j / n)
    double s = 0.0; // sin(pi j / n)
    double first = 0.0;
    for (int j = 0; j < h; ++j) {
        sums[j] = a[j] + a[n - j];
        const double difference = a[j] - a[n - j];
        first += difference * c;
        differences[j] = 2 * c * difference;
        const double nextC = c * wr - s * wi;
        s = s * wr + c * wi;
        c = nextC;
    }
    sums[h] = a[h];
    differences[h] = 0.0; // a[h] - a[n - h] vanishes

    // Twiddle pair for the half size by the double-angle rule.
    const double halfWr = 1 - 2 * wi * wi;
    const double halfWi = 2 * wr * wi;
    HalvingTransform(h, halfWr, halfWi, sums, deeper);
    HalvingTransform(h, halfWr, halfWi, differences, deeper);

    for (int m = 0; m <= h; ++m)
        a[2 * m] = sums[m];
    a[1] = first;
    for (int m = 1; m < h; ++m)
        a[2 * m + 1] = differences[m] - a[2 * m - 1];
}

} // namespace

void Integrator::CosineTransform(int n, double wr, double wi, double* a)
{
    if (n < 1 || (n & (n - 1)) != 0)
        return; // only powers of two are defined
    const int needed = 2 * n + 64;
    if (needed <= kStackScratch) {
        double scratch[kStackScratch];
        HalvingTransform(n, wr, wi, a, scratch);
        return;
    }
    std::vector<double> scratch(static_cast<std::size_t>(needed));
    HalvingTransform(n, wr, wi, a, scratch.data());
}
