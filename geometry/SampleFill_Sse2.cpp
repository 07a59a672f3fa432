// The sample fill's runs 2 samples wide, for processors with SSE2 (every x86-64 one).

#include "SampleFill.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

namespace {
struct Lanes
{
    using V = __m128d;
    static constexpr int kCount = 2;
    static V Set(double x) { return _mm_set1_pd(x); }
    static V Sqrt(V v) { return _mm_sqrt_pd(v); }
    static V ShiftIn(V v, double x) { return _mm_unpacklo_pd(_mm_set_sd(x), v); }
};
} // namespace

#include "SampleFillLanes.h"

SampleRunFill SampleRunFillSse2()
{
    return FillRuns<Lanes>;
}

#else

SampleRunFill SampleRunFillSse2()
{
    return nullptr;
}

#endif
