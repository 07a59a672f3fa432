#include "GroundLift.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace {
// The upper envelope max_j (d_j - c (k - j)^2) over the frames with d_j > 0, and 0 where it is
// below 0: the lower envelope of the parabolas c (k - j)^2 - d_j, found in one sweep.
std::vector<double> ParabolaEnvelope(const std::vector<double>& d, double c)
{
    const std::size_t n = d.size();
    std::vector<double> envelope(n, 0.0);
    std::vector<std::size_t> apex; // the parabolas of the envelope, left to right
    std::vector<double> from;      // where each starts to be the lowest
    for (std::size_t q = 0; q < n; ++q) {
        if (!(d[q] > 0.0))
            continue;
        const double fq = -d[q];
        double start = -std::numeric_limits<double>::infinity();
        while (!apex.empty()) {
            const std::size_t p = apex.back();
            const double fp = -d[p];
            const double dq = static_cast<double>(q);
            const double dp = static_cast<double>(p);
            // Where the parabolas of p and q cross.
            start = ((fq + c * dq * dq) - (fp + c * dp * dp)) / (2.0 * c * (dq - dp));
            if (start > from.back())
                break;
            apex.pop_back();
            from.pop_back();
            start = -std::numeric_limits<double>::infinity();
        }
        apex.push_back(q);
        from.push_back(start);
    }
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && !apex.empty(); ++k) {
        while (i + 1 < apex.size() && from[i + 1] <= static_cast<double>(k))
            ++i;
        const double offset = static_cast<double>(k) - static_cast<double>(apex[i]);
        envelope[k] = std::max(0.0, d[apex[i]] - c * offset * offset);
    }
    return envelope;
}

// The largest value within radius frames of each frame (the ends clipped).
std::vector<double> RunningMaximum(const std::vector<double>& v, std::size_t radius)
{
    const std::size_t n = v.size();
    std::vector<double> out(n);
    std::deque<std::size_t> window; // indices with decreasing values
    std::size_t next = 0;
    for (std::size_t k = 0; k < n; ++k) {
        for (; next < n && next <= k + radius; ++next) {
            while (!window.empty() && v[window.back()] <= v[next])
                window.pop_back();
            window.push_back(next);
        }
        while (window.front() + radius < k)
            window.pop_front();
        out[k] = v[window.front()];
    }
    return out;
}

// The mean over the 2 radius + 1 frames centred on each frame, the sequence continued past its
// ends by its end values: a true running mean, so that the lift near an end accelerates no more
// than in the middle.
std::vector<double> RunningMean(const std::vector<double>& v, std::size_t radius)
{
    const std::size_t n = v.size();
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t k = 0; k < n; ++k)
        prefix[k + 1] = prefix[k] + v[k];
    std::vector<double> out(n);
    const double count = static_cast<double>(2 * radius + 1);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t low = k > radius ? k - radius : 0;
        const std::size_t high = std::min(n - 1, k + radius);
        const double before = static_cast<double>(radius - (k - low));
        const double after = static_cast<double>(radius - (high - k));
        out[k] = (prefix[high + 1] - prefix[low] + before * v.front() + after * v.back()) / count;
    }
    return out;
}
} // namespace

std::vector<double> GroundLift(const std::vector<double>& deficit, double step,
                               double maxAcceleration)
{
    double deepest = 0.0;
    for (double d : deficit)
        deepest = std::max(deepest, d);
    if (!(deepest > 0.0))
        return std::vector<double>(deficit.size(), 0.0);
    // A rise to the deepest deficit from rest under maxAcceleration takes sqrt(2 D / a) seconds;
    // the two means of half that each keep every frame's lift above the envelope there, since
    // each mean only takes in values of the running maximum over the whole rise time.
    const double c = 0.5 * maxAcceleration * step * step;
    const double rise = std::sqrt(2.0 * deepest / maxAcceleration);
    const std::size_t half =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(0.5 * rise / step)));
    const std::vector<double> envelope = ParabolaEnvelope(deficit, c);
    std::vector<double> lift =
        RunningMean(RunningMean(RunningMaximum(envelope, 2 * half), half), half);
    // The means of values at least the deficit are at least the deficit but for the rounding of
    // their sums; the deficit itself closes that gap of a few units in the last place.
    for (std::size_t k = 0; k < lift.size(); ++k)
        lift[k] = std::max(lift[k], deficit[k]);
    return lift;
}
