// The sample fill's runs 8 samples wide, for processors with AVX-512 (the foundation set).

#include "SampleFill.h"

#if defined(__x86_64__) || defined(__i386__)

// GCC 12 warns that the placeholder some intrinsics pass for lanes a mask would leave alone may be
// used uninitialised; those intrinsics write every lane, so it is never read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

namespace {
struct Lanes
{
    using V = __m512d;
    static constexpr int kCount = 8;
    static V Set(double x) { return _mm512_set1_pd(x); }
    static V Sqrt(V v) { return _mm512_sqrt_pd(v); }
    static V ShiftIn(V v, double x)
    {
        // (v0, v0, v1, .. v6), then x in lane 0.
        const __m512i previous = _mm512_set_epi64(6, 5, 4, 3, 2, 1, 0, 0);
        return _mm512_mask_mov_pd(_mm512_permutexvar_pd(previous, v), 0x1, _mm512_set1_pd(x));
    }
};
} // namespace

#include "SampleFillLanes.h"

SampleRunFill SampleRunFillAvx512()
{
    return FillRuns<Lanes>;
}

#else

SampleRunFill SampleRunFillAvx512()
{
    return nullptr;
}

#endif
