#pragma once
// Complex products several to a register, for the extraction's transforms: lane for lane the sums
// the compiler forms for an unguarded product (real lanes ar br - ai bi, imaginary lanes
// ai br + ar bi), so vector and plain loops give the same values.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quillotone::extract::lanes
{
#if defined(__SSE2__)
    // Two floats (one complex value) into the low half, the high half zero: an unaligned load,
    // where a double load of float memory would claim an alignment it does not have.
    inline __m128 loadTwoFloats (const void* p) noexcept { return _mm_castsi128_ps (_mm_loadu_si64 (p)); }

    // Two complex products, interleaved re/im.
    inline __m128 times2 (__m128 a, __m128 b) noexcept
    {
        const __m128 real = _mm_shuffle_ps (b, b, _MM_SHUFFLE (2, 2, 0, 0));
        const __m128 imag = _mm_shuffle_ps (b, b, _MM_SHUFFLE (3, 3, 1, 1));
        const __m128 swapped = _mm_shuffle_ps (a, a, _MM_SHUFFLE (2, 3, 0, 1));
        const __m128 negateReal = _mm_castsi128_ps (_mm_set_epi32 (0, (int)0x80000000, 0, (int)0x80000000));
        return _mm_add_ps (_mm_mul_ps (a, real), _mm_xor_ps (_mm_mul_ps (swapped, imag), negateReal));
    }
#endif

#if defined(__SSE2__) && defined(__x86_64__)
#define QUILLOTONE_EXTRACT_AVX 1
    // Whether this processor runs the AVX paths (checked once).
    inline bool processorHasAvx() noexcept
    {
        static const bool has = []
        {
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx") != 0;
        }();
        return has;
    }

    // times2 on four products.
    __attribute__ ((target ("avx"))) inline __m256 times4 (__m256 a, __m256 b) noexcept
    {
        const __m256 real = _mm256_shuffle_ps (b, b, _MM_SHUFFLE (2, 2, 0, 0));
        const __m256 imag = _mm256_shuffle_ps (b, b, _MM_SHUFFLE (3, 3, 1, 1));
        const __m256 swapped = _mm256_shuffle_ps (a, a, _MM_SHUFFLE (2, 3, 0, 1));
        const int s = (int)0x80000000;
        const __m256 negateReal = _mm256_castsi256_ps (_mm256_set_epi32 (0, s, 0, s, 0, s, 0, s));
        return _mm256_add_ps (_mm256_mul_ps (a, real), _mm256_xor_ps (_mm256_mul_ps (swapped, imag), negateReal));
    }
#endif
} // namespace quillotone::extract::lanes
