// The sample fill's runs 4 samples wide, for processors with AVX2.

#include "SampleFill.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace {
struct Lanes
{
    using V = __m256d;
    static constexpr int kCount = 4;
    static V Set(double x) { return _mm256_set1_pd(x); }
    static V Sqrt(V v) { return _mm256_sqrt_pd(v); }
    static V ShiftIn(V v, double x)
    {
        // (v3, v0, v1, v2), then x in lane 0.
        return _mm256_blend_pd(_mm256_permute4x64_pd(v, 0x93), _mm256_set1_pd(x), 0x1);
    }
};
} // namespace

#include "SampleFillLanes.h"

SampleRunFill SampleRunFillAvx2()
{
    return FillRuns<Lanes>;
}

#else

SampleRunFill SampleRunFillAvx2()
{
    return nullptr;
}

#endif
