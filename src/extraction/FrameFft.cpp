/*
 * Computes complex Fourier transforms of power-of-two sizes up to 2^20 in radix-4 stages, with one
 * radix-2 stage underneath when the size is not a power of four. makePlan works out the input
 * order, stages and twiddles, and objects of equal size share the result. perform gathers the
 * input in that order while running the deepest stage, then combines ever longer blocks in place
 * in the output. Wide-register loops do what they can and plain ones finish the rest. The
 * real-input and magnitude methods go through the object's own scratch, so one object must not run
 * two of them at once.
 */
#include "extraction/FrameFft.h"

#include "extraction/ComplexLanes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <mutex>

namespace quillotone::extract
{
    using namespace lanes;

    namespace
    {
        // The library's twiddle table: the first quarter from the angles, the rest by symmetry,
        // which may round differently from taking every angle (and so is kept as it is).
        std::vector<std::complex<float>> twiddleTable (int n, bool inverse)
        {
            // Entry k is the point k nths of a turn round the unit circle, clockwise forward and
            // anticlockwise for the inverse. For n = 8, entries 0 and 1 come from the angles, 2
            // and 3 from those by a quarter turn, and 5 to 7 mirror 3 to 1. Each step reads what
            // an earlier one filled, so their order matters.
            std::vector<std::complex<float>> table ((size_t)n);
            const double factor = (inverse ? 2.0 : -2.0) * juce::MathConstants<double>::pi / (double)n;
            const int direct = n <= 4 ? n : n / 4;
            for (int i = 0; i < direct; ++i)
            {
                const double phase = i * factor;
                table[(size_t)i] = {(float)std::cos (phase), (float)std::sin (phase)};
            }
            if (n > 4)
            {
                for (int i = n / 4; i < n / 2; ++i)
                {
                    const auto other = table[(size_t)(i - n / 4)];
                    // A quarter turn: x + iy times -i is y - ix forward, and times i is -y + ix
                    // for the inverse. Only swaps and sign changes, so no new rounding comes in.
                    table[(size_t)i] = {inverse ? -other.imag() : other.imag(), inverse ? other.real() : -other.real()};
                }
                // The loop below starts at n/2 and reads this entry before writing its conjugate
                // back, while the loop above stops just short of it, so it has to be set here.
                table[(size_t)n / 2] = {-1.0f, 0.0f};
                // The index read comes to n - i: for n = 8, entry 5 is the conjugate of entry 3.
                for (int i = n / 2; i < n; ++i)
                    table[(size_t)i] = std::conj (table[(size_t)(n / 2 - (i - n / 2))]);
            }
            return table;
        }

        // (ar + i ai)(br + i bi) as the compiler's unguarded complex product rounds it.
        struct Product
        {
            float re, im;
        };
        inline Product times (float ar, float ai, float br, float bi) noexcept
        {
            // Infinities and NaNs simply spread through these sums; nothing tries to recover them.
            return {ar * br - ai * bi, ar * bi + ai * br};
        }

        // Joins two finished transforms of length values, lying one after the other, into one of
        // twice the length, in place. The second is turned by its twiddles; then output i is the
        // sum and output i + length the difference.
        void butterfly2 (float* data, const float* tw, int length) noexcept
        {
            float* end = data + 2 * length;
            for (int i = 0; i < length; ++i)
            {
                const auto s = times (end[2 * i], end[2 * i + 1], tw[2 * i], tw[2 * i + 1]);
                // The outputs land on the inputs' places, so the first half's value is kept here
                // before either is overwritten.
                const float dr = data[2 * i], di = data[2 * i + 1];
                end[2 * i] = dr - s.re;
                end[2 * i + 1] = di - s.im;
                data[2 * i] = dr + s.re;
                data[2 * i + 1] = di + s.im;
            }
        }

        // One radix-4 butterfly at position i of a block: tw holds the block's first, second and
        // third twiddles, length apart.
        template <bool inverse>
        inline void butterfly4At (float* data, const float* tw, int length, int i) noexcept
        {
            // A block is four quarters of length complex values, so the quarters start 2 * length
            // floats apart. The twiddles have the same spacing but only three runs, since the
            // first quarter is not turned.
            float* d1 = data + 2 * length;
            float* d2 = data + 4 * length;
            float* d3 = data + 6 * length;
            const float* w1 = tw + 2 * i;
            const float* w2 = tw + 2 * (length + i);
            const float* w3 = tw + 2 * (2 * length + i);
            const auto s0 = times (d1[2 * i], d1[2 * i + 1], w1[0], w1[1]);
            const auto s1 = times (d2[2 * i], d2[2 * i + 1], w2[0], w2[1]);
            const auto s2 = times (d3[2 * i], d3[2 * i + 1], w3[0], w3[1]);
            // With unit twiddles and inputs 0, 1, 0, 0, s3 and s4 are both 1 while a and s5 are 0.
            // The forward outputs are then 1, -i, -1, i: s3 makes outputs 0 and 2, and s4 turned
            // by a quarter makes 1 and 3.
            const float s3r = s0.re + s2.re, s3i = s0.im + s2.im;
            const float s4r = s0.re - s2.re, s4i = s0.im - s2.im;
            const float s5r = data[2 * i] - s1.re, s5i = data[2 * i + 1] - s1.im;
            const float ar = data[2 * i] + s1.re, ai = data[2 * i + 1] + s1.im;
            d2[2 * i] = ar - s3r;
            d2[2 * i + 1] = ai - s3i;
            data[2 * i] = ar + s3r;
            data[2 * i + 1] = ai + s3i;
            // Forward, output 1 is s5 - i s4 and output 3 is s5 + i s4; the inverse swaps the two
            // signs. Twiddles of one direction with the branch of the other would give neither
            // transform.
            if constexpr (inverse)
            {
                d1[2 * i] = s5r - s4i;
                d1[2 * i + 1] = s5i + s4r;
                d3[2 * i] = s5r + s4i;
                d3[2 * i + 1] = s5i - s4r;
            }
            else
            {
                d1[2 * i] = s5r + s4i;
                d1[2 * i + 1] = s5i - s4r;
                d3[2 * i] = s5r - s4i;
                d3[2 * i + 1] = s5i + s4r;
            }
        }

#if defined(QUILLOTONE_EXTRACT_AVX)
        // The positions from 0 in fours while four remain; returns the first position left.
        template <bool inverse>
        __attribute__ ((target ("avx"))) int butterfly4InFours (float* data, const float* tw, int length, int count) noexcept
        {
            // Compiled for AVX by its attribute, whatever the rest of the build targets, so
            // callers must ask processorHasAvx() first. Loads and stores are the unaligned kind,
            // so neither data nor tw needs more than float alignment.
            float* d1 = data + 2 * length;
            float* d2 = data + 4 * length;
            float* d3 = data + 6 * length;
            const float* w1 = tw;
            const float* w2 = tw + 2 * length;
            const float* w3 = tw + 4 * length;
            const int s = (int)0x80000000;
            // _mm256_set_epi32 lists the highest lane first, so the forward mask flips the odd
            // floats (imaginary parts) and the inverse one the even floats (real parts).
            const __m256 turn = _mm256_castsi256_ps (inverse ? _mm256_set_epi32 (0, s, 0, s, 0, s, 0, s)
                                                             : _mm256_set_epi32 (s, 0, s, 0, s, 0, s, 0));
            int i = 0;
            for (; i + 4 <= count; i += 4)
            {
                const __m256 s0 = times4 (_mm256_loadu_ps (d1 + 2 * i), _mm256_loadu_ps (w1 + 2 * i));
                const __m256 s1 = times4 (_mm256_loadu_ps (d2 + 2 * i), _mm256_loadu_ps (w2 + 2 * i));
                const __m256 s2 = times4 (_mm256_loadu_ps (d3 + 2 * i), _mm256_loadu_ps (w3 + 2 * i));
                const __m256 d0 = _mm256_loadu_ps (data + 2 * i);
                const __m256 s3 = _mm256_add_ps (s0, s2);
                const __m256 s4 = _mm256_sub_ps (s0, s2);
                const __m256 s5 = _mm256_sub_ps (d0, s1);
                const __m256 a = _mm256_add_ps (d0, s1);
                _mm256_storeu_ps (d2 + 2 * i, _mm256_sub_ps (a, s3));
                _mm256_storeu_ps (data + 2 * i, _mm256_add_ps (a, s3));
                // The shuffle swaps real and imaginary parts and the mask negates one of them,
                // which multiplies s4 by -i or i without a product. One value then serves both
                // outputs, added for the second quarter and subtracted for the fourth.
                const __m256 turned = _mm256_xor_ps (_mm256_shuffle_ps (s4, s4, _MM_SHUFFLE (2, 3, 0, 1)), turn);
                _mm256_storeu_ps (d1 + 2 * i, _mm256_add_ps (s5, turned));
                _mm256_storeu_ps (d3 + 2 * i, _mm256_sub_ps (s5, turned));
            }
            return i;
        }
#endif

        // The butterflies of positions [0, count) of a block of 4 length (count at most length).
        template <bool inverse>
        void butterfly4 (float* data, const float* tw, int length, int count) noexcept
        {
            // One position counter runs through all the loops, each starting where the one before
            // stopped. With both register widths at hand and a count of 7, positions 0 to 3 go in
            // one step, 4 and 5 in the next and 6 alone.
            int i = 0;
#if defined(QUILLOTONE_EXTRACT_AVX)
            // The AVX code may only be entered on a processor that has it; testing count first
            // spares short runs the question and the call.
            if (count >= 4 && processorHasAvx())
                i = butterfly4InFours<inverse> (data, tw, length, count);
#endif
#if defined(__SSE2__)
            // Two positions at a time; every lane's sums are those of butterfly4At.
            float* d1 = data + 2 * length;
            float* d2 = data + 4 * length;
            float* d3 = data + 6 * length;
            const float* w1 = tw;
            const float* w2 = tw + 2 * length;
            const float* w3 = tw + 4 * length;
            // (x, y) -> (y, -x) forward, (-y, x) inverse: the +-i s4 of the outer outputs.
            const __m128 turn = _mm_castsi128_ps (inverse ? _mm_set_epi32 (0, (int)0x80000000, 0, (int)0x80000000)
                                                          : _mm_set_epi32 ((int)0x80000000, 0, (int)0x80000000, 0));
            for (; i + 2 <= count; i += 2)
            {
                const __m128 s0 = times2 (_mm_loadu_ps (d1 + 2 * i), _mm_loadu_ps (w1 + 2 * i));
                const __m128 s1 = times2 (_mm_loadu_ps (d2 + 2 * i), _mm_loadu_ps (w2 + 2 * i));
                const __m128 s2 = times2 (_mm_loadu_ps (d3 + 2 * i), _mm_loadu_ps (w3 + 2 * i));
                const __m128 d0 = _mm_loadu_ps (data + 2 * i);
                const __m128 s3 = _mm_add_ps (s0, s2);
                const __m128 s4 = _mm_sub_ps (s0, s2);
                const __m128 s5 = _mm_sub_ps (d0, s1);
                const __m128 a = _mm_add_ps (d0, s1);
                _mm_storeu_ps (d2 + 2 * i, _mm_sub_ps (a, s3));
                _mm_storeu_ps (data + 2 * i, _mm_add_ps (a, s3));
                const __m128 turned = _mm_xor_ps (_mm_shuffle_ps (s4, s4, _MM_SHUFFLE (2, 3, 0, 1)), turn);
                _mm_storeu_ps (d1 + 2 * i, _mm_add_ps (s5, turned));
                _mm_storeu_ps (d3 + 2 * i, _mm_sub_ps (s5, turned));
            }
#endif
            // Takes an odd last position, or all of them where SSE2 is not built in.
            for (; i < count; ++i)
                butterfly4At<inverse> (data, tw, length, i);
        }

#if defined(QUILLOTONE_EXTRACT_AVX)
        // Four values at p and the four a block of sixteen on, as one register, and back.
        __attribute__ ((target ("avx"))) inline __m256 pairOfBlocks (const float* p) noexcept
        {
            // A block here is four quarters of two complex values, sixteen floats, so p + 16 is
            // the same quarter of the next block.
            return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (p)), _mm_loadu_ps (p + 16), 1);
        }
        __attribute__ ((target ("avx"))) inline void storePairOfBlocks (float* p, __m256 v) noexcept
        {
            _mm_storeu_ps (p, _mm256_castps256_ps128 (v));
            _mm_storeu_ps (p + 16, _mm256_extractf128_ps (v, 1));
        }

        // The complex values of in at from[o], from[o + step], from[o + 2 step], from[o + 3 step].
        __attribute__ ((target ("avx"))) inline __m256 gatherFour (const float* in, const int* from, int o, int step) noexcept
        {
            // from counts complex samples, hence the doubled index into floats. The first sample
            // goes to the lowest lanes and the fourth to the highest, the order in which the
            // stores below expect their blocks.
            const __m128 low = _mm_loadh_pi (loadTwoFloats (in + 2 * from[o]), reinterpret_cast<const __m64*> (in + 2 * from[o + step]));
            const __m128 high = _mm_loadh_pi (loadTwoFloats (in + 2 * from[o + 2 * step]),
                                              reinterpret_cast<const __m64*> (in + 2 * from[o + 3 * step]));
            return _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);
        }

        // The deepest two-point stage gathered straight into registers, four blocks at a time while
        // four remain: lane for lane the sums of the plain loop. Returns the first output left.
        __attribute__ ((target ("avx"))) int deepestTwosInFours (float* data, const float* in, const int* from, int size,
                                                                float wr, float wi) noexcept
        {
            // The stage has length 1, so one twiddle serves every block and is repeated across the
            // register, real part in the lower lane of each pair.
            const __m256 w = _mm256_set_ps (wi, wr, wi, wr, wi, wr, wi, wr);
            int o = 0;
            for (; o + 8 <= size; o += 8)
            {
                // A block is two outputs, first member at o and second at o + 1; a step of 2
                // therefore collects the same member of four neighbouring blocks.
                const __m256 a = gatherFour (in, from, o, 2);
                const __m256 sb = times4 (gatherFour (in, from, o + 1, 2), w);
                // The casts to double do no arithmetic: they let the unpacks below move a complex
                // value, two floats, as one unit.
                const __m256d plus = _mm256_castps_pd (_mm256_add_ps (a, sb)), minus = _mm256_castps_pd (_mm256_sub_ps (a, sb));
                // (p0 m0 | p2 m2) and (p1 m1 | p3 m3) to (p0 m0 p1 m1) and (p2 m2 p3 m3).
                const __m256d even = _mm256_unpacklo_pd (plus, minus), odd = _mm256_unpackhi_pd (plus, minus);
                _mm256_storeu_ps (data + 2 * o, _mm256_castpd_ps (_mm256_permute2f128_pd (even, odd, 0x20)));
                _mm256_storeu_ps (data + 2 * o + 8, _mm256_castpd_ps (_mm256_permute2f128_pd (even, odd, 0x31)));
            }
            // o is a multiple of 8. A size of 2 gets 0 back, and the whole stage is left to the
            // caller.
            return o;
        }

        // The deepest four-point stage gathered straight into registers, four blocks at a time (one
        // block a lane) while four remain: lane for lane the sums of butterfly4 on each block.
        // Returns the first output left.
        template <bool inverse>
        __attribute__ ((target ("avx"))) int deepestFoursInFours (float* data, const float* in, const int* from, int size,
                                                                 const float* tw) noexcept
        {
            // Each block has a single position, so tw holds just three complex values, one for
            // each quarter after the first, and each fills a register.
            const __m256 w1 = _mm256_set_ps (tw[1], tw[0], tw[1], tw[0], tw[1], tw[0], tw[1], tw[0]);
            const __m256 w2 = _mm256_set_ps (tw[3], tw[2], tw[3], tw[2], tw[3], tw[2], tw[3], tw[2]);
            const __m256 w3 = _mm256_set_ps (tw[5], tw[4], tw[5], tw[4], tw[5], tw[4], tw[5], tw[4]);
            const int s = (int)0x80000000;
            const __m256 turn = _mm256_castsi256_ps (inverse ? _mm256_set_epi32 (0, s, 0, s, 0, s, 0, s)
                                                             : _mm256_set_epi32 (s, 0, s, 0, s, 0, s, 0));
            int o = 0;
            for (; o + 16 <= size; o += 16)
            {
                // A step of 4 collects one member from each of four neighbouring blocks, so d0
                // holds their first inputs, and the offsets 1, 2 and 3 below bring the others.
                const __m256 d0 = gatherFour (in, from, o, 4);
                const __m256 s0 = times4 (gatherFour (in, from, o + 1, 4), w1);
                const __m256 s1 = times4 (gatherFour (in, from, o + 2, 4), w2);
                const __m256 s2 = times4 (gatherFour (in, from, o + 3, 4), w3);
                const __m256 s3 = _mm256_add_ps (s0, s2);
                const __m256 s4 = _mm256_sub_ps (s0, s2);
                const __m256 s5 = _mm256_sub_ps (d0, s1);
                const __m256 a = _mm256_add_ps (d0, s1);
                const __m256 turned = _mm256_xor_ps (_mm256_shuffle_ps (s4, s4, _MM_SHUFFLE (2, 3, 0, 1)), turn);
                const __m256d out0 = _mm256_castps_pd (_mm256_add_ps (a, s3)), out2 = _mm256_castps_pd (_mm256_sub_ps (a, s3));
                const __m256d out1 = _mm256_castps_pd (_mm256_add_ps (s5, turned)), out3 = _mm256_castps_pd (_mm256_sub_ps (s5, turned));
                // Outputs by block (lane) to blocks of outputs: a four by four turned over.
                const __m256d t0 = _mm256_unpacklo_pd (out0, out1), t1 = _mm256_unpackhi_pd (out0, out1);
                const __m256d t2 = _mm256_unpacklo_pd (out2, out3), t3 = _mm256_unpackhi_pd (out2, out3);
                // t0 and t2 hold blocks 0 and 2 in their low and high halves, t1 and t3 blocks 1
                // and 3. Selector 0x20 joins low halves and 0x31 high ones, so the four stores
                // write blocks 0, 1, 2 and 3 in order.
                _mm256_storeu_ps (data + 2 * o, _mm256_castpd_ps (_mm256_permute2f128_pd (t0, t2, 0x20)));
                _mm256_storeu_ps (data + 2 * o + 8, _mm256_castpd_ps (_mm256_permute2f128_pd (t1, t3, 0x20)));
                _mm256_storeu_ps (data + 2 * o + 16, _mm256_castpd_ps (_mm256_permute2f128_pd (t0, t2, 0x31)));
                _mm256_storeu_ps (data + 2 * o + 24, _mm256_castpd_ps (_mm256_permute2f128_pd (t1, t3, 0x31)));
            }
            return o;
        }

        // butterfly4OfTwo's blocks two at a time (one block a register half) while two remain;
        // returns the first block left.
        template <bool inverse>
        __attribute__ ((target ("avx"))) int butterfly4OfTwoInPairs (float* data, const float* tw, int blocks) noexcept
        {
            // Each twiddle run is two complex values, exactly half a register, and is copied to
            // both halves because the two blocks use the same ones.
            const __m256 w1 = _mm256_broadcast_ps (reinterpret_cast<const __m128*> (tw));
            const __m256 w2 = _mm256_broadcast_ps (reinterpret_cast<const __m128*> (tw + 4));
            const __m256 w3 = _mm256_broadcast_ps (reinterpret_cast<const __m128*> (tw + 8));
            const int s = (int)0x80000000;
            const __m256 turn = _mm256_castsi256_ps (inverse ? _mm256_set_epi32 (0, s, 0, s, 0, s, 0, s)
                                                             : _mm256_set_epi32 (s, 0, s, 0, s, 0, s, 0));
            int b = 0;
            for (; b + 2 <= blocks; b += 2)
            {
                float* at = data + 16 * b;
                // Offsets 4, 8 and 12 are the block's second, third and fourth quarters, each two
                // complex values long.
                const __m256 s0 = times4 (pairOfBlocks (at + 4), w1);
                const __m256 s1 = times4 (pairOfBlocks (at + 8), w2);
                const __m256 s2 = times4 (pairOfBlocks (at + 12), w3);
                const __m256 d0 = pairOfBlocks (at);
                const __m256 s3 = _mm256_add_ps (s0, s2);
                const __m256 s4 = _mm256_sub_ps (s0, s2);
                const __m256 s5 = _mm256_sub_ps (d0, s1);
                const __m256 a = _mm256_add_ps (d0, s1);
                storePairOfBlocks (at + 8, _mm256_sub_ps (a, s3));
                storePairOfBlocks (at + 0, _mm256_add_ps (a, s3));
                const __m256 turned = _mm256_xor_ps (_mm256_shuffle_ps (s4, s4, _MM_SHUFFLE (2, 3, 0, 1)), turn);
                storePairOfBlocks (at + 4, _mm256_add_ps (s5, turned));
                storePairOfBlocks (at + 12, _mm256_sub_ps (s5, turned));
            }
            return b;
        }
#endif

        // The radix-4 butterflies of blocks of two positions (eight values) each, the blocks side
        // by side: the same sums as butterfly4 on each block, its twiddles taken once.
        template <bool inverse>
        void butterfly4OfTwo (float* data, const float* tw, int blocks) noexcept
        {
            // The block counter is handed on from loop to loop as the position is in butterfly4.
            int b = 0;
#if defined(QUILLOTONE_EXTRACT_AVX)
            // A size of 8 has just one such block, which goes straight to the loops below.
            if (blocks >= 2 && processorHasAvx())
                b = butterfly4OfTwoInPairs<inverse> (data, tw, blocks);
#endif
#if defined(__SSE2__)
            const __m128 w1 = _mm_loadu_ps (tw), w2 = _mm_loadu_ps (tw + 4), w3 = _mm_loadu_ps (tw + 8);
            const __m128 turn = _mm_castsi128_ps (inverse ? _mm_set_epi32 (0, (int)0x80000000, 0, (int)0x80000000)
                                                          : _mm_set_epi32 ((int)0x80000000, 0, (int)0x80000000, 0));
            for (; b < blocks; ++b)
            {
                float* at = data + 16 * b;
                const __m128 s0 = times2 (_mm_loadu_ps (at + 4), w1);
                const __m128 s1 = times2 (_mm_loadu_ps (at + 8), w2);
                const __m128 s2 = times2 (_mm_loadu_ps (at + 12), w3);
                const __m128 d0 = _mm_loadu_ps (at);
                const __m128 s3 = _mm_add_ps (s0, s2);
                const __m128 s4 = _mm_sub_ps (s0, s2);
                const __m128 s5 = _mm_sub_ps (d0, s1);
                const __m128 a = _mm_add_ps (d0, s1);
                _mm_storeu_ps (at + 8, _mm_sub_ps (a, s3));
                _mm_storeu_ps (at, _mm_add_ps (a, s3));
                const __m128 turned = _mm_xor_ps (_mm_shuffle_ps (s4, s4, _MM_SHUFFLE (2, 3, 0, 1)), turn);
                _mm_storeu_ps (at + 4, _mm_add_ps (s5, turned));
                _mm_storeu_ps (at + 12, _mm_sub_ps (s5, turned));
            }
#endif
            // With SSE2 the loop above has already taken every block; without it, this does them
            // all.
            for (; b < blocks; ++b)
                butterfly4<inverse> (data + 16 * b, tw, 2, 2);
        }
    } // namespace

    namespace
    {
        // Lays out all that depends on the size alone, so that a transform only reads tables. A
        // size of 1 gives one gather entry and no stages, a case perform has to catch before it
        // looks at a stage.
        FrameFft::Plan makePlan (int size)
        {
            FrameFft::Plan plan;
            using Stage = FrameFft::Stage;
            // The library's factors: fours while they divide, then a two.
            struct Factor
            {
                int radix, length;
            };
            std::vector<Factor> factors;
            for (int n = size; n > 1;)
            {
                // Size 32 gives radices 4, 4, 2 with lengths 8, 2, 1, and size 16 gives 4, 4 with
                // lengths 4, 1. The last length is always 1, and a two can only come last, so once
                // the order is turned round it is the first stage run.
                const int radix = n % 4 == 0 ? 4 : 2;
                n /= radix;
                factors.push_back ({radix, n});
            }

            // Where the recursive stages leave each input sample before the first butterflies.
            plan.gather.assign ((size_t)size, 0);
            // Walks the recursion without transforming anything: in steps through the input by
            // stride, out through the output by the stage's length. The lambda calls itself
            // through the captured reference, so it must be a named std::function. For size 8 the
            // result is 0, 4, 1, 5, 2, 6, 3, 7.
            std::function<void (int, int, int, size_t)> place = [&] (int in, int out, int stride, size_t level)
            {
                if (level == factors.size())
                {
                    // Every factor is used up, so one input sample belongs to one output place;
                    // over the whole walk each place is filled once.
                    plan.gather[(size_t)out] = in;
                    return;
                }
                const auto f = factors[level];
                for (int j = 0; j < f.radix; ++j)
                    place (in + j * stride, out + j * f.length, stride * f.radix, level + 1);
            };
            place (0, 0, 1, 0);

            const auto forward = twiddleTable (size, false), inverse = twiddleTable (size, true);
            int stride = 1;
            std::vector<Stage> topDown;
            for (const auto& f : factors)
            {
                // stride is the product of the radices above, so radix * length * stride is always
                // the size. twiddleAt is the count of complex values stored so far, equal in both
                // tables as they grow together.
                Stage stage{f.radix, f.length, stride, plan.forwardTwiddles.size()};
                for (int q = 1; q < f.radix; ++q)
                    for (int i = 0; i < f.length; ++i)
                    {
                        // The index stays below size, as q is less than the radix and i less than
                        // the length. Runs are stored one q after another, length values each, the
                        // layout the butterflies step through.
                        plan.forwardTwiddles.push_back (forward[(size_t)(q * i * stride)]);
                        plan.inverseTwiddles.push_back (inverse[(size_t)(q * i * stride)]);
                    }
                topDown.push_back (stage);
                stride *= f.radix;
            }
            // The factors were found from the whole transform down, but the butterflies run from
            // the shortest blocks up.
            plan.stages.assign (topDown.rbegin(), topDown.rend());
            return plan;
        }
    } // namespace

    // An order outside 0 to 20 is quietly brought to the nearer end, so 25 gives a size of 2^20;
    // callers should go by size rather than by the order they passed.
    FrameFft::FrameFft (int order) : size (1 << juce::jlimit (0, 20, order))
    {
        // Guards the table below, shared by every object. Plans are const once made, so transforms
        // read them without the lock; a first use of a size builds its plan while holding it, and
        // other constructors wait meanwhile.
        static std::mutex lock;
        static std::shared_ptr<const Plan> plans[21];
        {
            const std::scoped_lock held (lock);
            // For a power of two, the trailing zero bits are its exponent: 2048 uses slot 11. The
            // clamp above keeps this within the 21 slots.
            auto& shared = plans[std::countr_zero ((unsigned)size)];
            if (shared == nullptr)
                shared = std::make_shared<const Plan> (makePlan (size));
            plan = shared;
        }
        // Sized once here, so the real-input transforms allocate nothing when they run.
        scratch.resize ((size_t)size);
    }

    void FrameFft::perform (const std::complex<float>* input, std::complex<float>* output, bool inverse) const noexcept
    {
        // Asking for every output makes this the full transform.
        perform (input, output, inverse, size);
    }

    void FrameFft::perform (const std::complex<float>* input, std::complex<float>* output, bool inverse,
                            int wanted) const noexcept
    {
        // wanted is how many leading outputs the caller will use. A value over size would send the
        // scaling at the end past the output, and zero or less is taken as one.
        wanted = std::clamp (wanted, 1, size);
        // One point is its own transform, and its plan has no stages, so stages.front() below must
        // not be reached.
        if (size == 1)
        {
            *output = *input;
            return;
        }
        // The stage below writes outputs while later inputs are still to be read in scattered
        // order, so input and output must not overlap. Output needs room for size values even when
        // fewer are wanted, because the stages work in it.
        auto* data = reinterpret_cast<float*> (output);
        const auto* twiddles = reinterpret_cast<const float*> (inverse ? plan->inverseTwiddles.data() : plan->forwardTwiddles.data());
        // The deepest stage's butterflies (each over one position) run as their inputs are
        // gathered: a loop of a few steps for each of thousands of blocks costs more than its sums.
        const auto& stages = plan->stages;
        const auto& deepest = stages.front();
        const float* in = reinterpret_cast<const float*> (input);
        const int* from = plan->gather.data();
        if (deepest.radix == 2)
        {
            // twiddleAt counts complex values and twiddles is an array of floats, hence the
            // doubling.
            const float wr = twiddles[2 * deepest.twiddleAt], wi = twiddles[2 * deepest.twiddleAt + 1];
            int o = 0;
#if defined(QUILLOTONE_EXTRACT_AVX)
            if (processorHasAvx())
                o = deepestTwosInFours (data, in, from, size, wr, wi);
#endif
#if defined(__SSE2__)
            // Two blocks at a time: (a0, a1) and (b0, b1) to registers, lane for lane the sums below.
            const __m128 w = _mm_set_ps (wi, wr, wi, wr);
            auto pairOf = [] (const float* p, const float* q)
            {
                return _mm_loadh_pi (lanes::loadTwoFloats (p),
                                     reinterpret_cast<const __m64*> (q));
            };
            for (; o + 4 <= size; o += 4)
            {
                // Outputs o and o + 2 are the first members of two neighbouring blocks; their
                // second members, at o + 1 and o + 3, go to b.
                const __m128 a = pairOf (in + 2 * from[o], in + 2 * from[o + 2]);
                const __m128 b = pairOf (in + 2 * from[o + 1], in + 2 * from[o + 3]);
                const __m128 sb = times2 (b, w);
                const __m128 plus = _mm_add_ps (a, sb), minus = _mm_sub_ps (a, sb);
                _mm_storeu_ps (data + 2 * o, _mm_movelh_ps (plus, minus));
                // _mm_movehl_ps puts its second argument's high half first, so the arguments are
                // turned round to store the second block's sum before its difference.
                _mm_storeu_ps (data + 2 * o + 4, _mm_movehl_ps (minus, plus));
            }
#endif
            // Size 2 always ends up here, as it is too short for either register loop.
            for (; o < size; o += 2)
            {
                const float* a = in + 2 * from[o];
                const float* b = in + 2 * from[o + 1];
                const auto s = times (b[0], b[1], wr, wi);
                const float dr = a[0], di = a[1];
                data[2 * o + 2] = dr - s.re;
                data[2 * o + 3] = di - s.im;
                data[2 * o] = dr + s.re;
                data[2 * o + 1] = di + s.im;
            }
        }
        else
        {
            const float* tw = twiddles + 2 * deepest.twiddleAt;
            int o = 0;
#if defined(QUILLOTONE_EXTRACT_AVX)
            if (processorHasAvx())
                o = inverse ? deepestFoursInFours<true> (data, in, from, size, tw)
                            : deepestFoursInFours<false> (data, in, from, size, tw);
#endif
#if defined(__SSE2__)
            // Two blocks of four at a time, gathered straight into registers (one block a lane
            // pair): lane for lane the sums of butterfly4 on each block.
            auto pairOf = [] (const float* p, const float* q)
            {
                return _mm_loadh_pi (lanes::loadTwoFloats (p), reinterpret_cast<const __m64*> (q));
            };
            const __m128 w1 = _mm_set_ps (tw[1], tw[0], tw[1], tw[0]);
            const __m128 w2 = _mm_set_ps (tw[3], tw[2], tw[3], tw[2]);
            const __m128 w3 = _mm_set_ps (tw[5], tw[4], tw[5], tw[4]);
            const __m128 turn = _mm_castsi128_ps (inverse ? _mm_set_epi32 (0, (int)0x80000000, 0, (int)0x80000000)
                                                          : _mm_set_epi32 ((int)0x80000000, 0, (int)0x80000000, 0));
            // Sizes of 16 and up are already finished if the AVX loop ran; size 4 is a single
            // block and passes to the plain code below.
            for (; o + 8 <= size; o += 8)
            {
                const __m128 d0 = pairOf (in + 2 * from[o], in + 2 * from[o + 4]);
                const __m128 s0 = times2 (pairOf (in + 2 * from[o + 1], in + 2 * from[o + 5]), w1);
                const __m128 s1 = times2 (pairOf (in + 2 * from[o + 2], in + 2 * from[o + 6]), w2);
                const __m128 s2 = times2 (pairOf (in + 2 * from[o + 3], in + 2 * from[o + 7]), w3);
                const __m128 s3 = _mm_add_ps (s0, s2);
                const __m128 s4 = _mm_sub_ps (s0, s2);
                const __m128 s5 = _mm_sub_ps (d0, s1);
                const __m128 a = _mm_add_ps (d0, s1);
                const __m128 out0 = _mm_add_ps (a, s3), out2 = _mm_sub_ps (a, s3);
                const __m128 turned = _mm_xor_ps (_mm_shuffle_ps (s4, s4, _MM_SHUFFLE (2, 3, 0, 1)), turn);
                const __m128 out1 = _mm_add_ps (s5, turned), out3 = _mm_sub_ps (s5, turned);
                // Each register holds one output of both blocks, so the low halves make up the
                // first block and the high halves the second.
                _mm_storeu_ps (data + 2 * o, _mm_movelh_ps (out0, out1));
                _mm_storeu_ps (data + 2 * o + 4, _mm_movelh_ps (out2, out3));
                _mm_storeu_ps (data + 2 * o + 8, _mm_movehl_ps (out1, out0));
                _mm_storeu_ps (data + 2 * o + 12, _mm_movehl_ps (out3, out2));
            }
#endif
            // What the register loops left is first put in gathered order, then transformed in
            // place a block of four at a time. Starting both steps at o keeps finished blocks from
            // being overwritten with raw input.
            for (int p = o; p < size; ++p)
                output[p] = input[from[p]];
            if (inverse)
                for (int b = o; b < size; b += 4)
                    butterfly4<true> (data + 2 * b, tw, 1, 1);
            else
                for (int b = o; b < size; b += 4)
                    butterfly4<false> (data + 2 * b, tw, 1, 1);
        }
        // Each stage needs the blocks of the one before complete. For size 32 the deepest stage
        // makes sixteen blocks of 2, and this loop then makes four of 8 and one of 32.
        for (size_t k = 1; k < stages.size(); ++k)
        {
            const auto& stage = stages[k];
            const int block = stage.radix * stage.length;
            const float* tw = twiddles + 2 * stage.twiddleAt;
            if (stage.radix == 4 && stage.length == 2)
            {
                // Thousands of blocks of two positions: one loop over them all.
                if (inverse)
                    butterfly4OfTwo<true> (data, tw, size / block);
                else
                    butterfly4OfTwo<false> (data, tw, size / block);
                // This path ignores wanted: for size 8 it is also the top stage, and all the
                // outputs are computed.
                continue;
            }
            // The top stage's butterflies past the outputs wanted write only outputs past them.
            const int count = k + 1 == stages.size() ? std::min (stage.length, wanted) : stage.length;
            // For size 2048 with 100 wanted, the top stage has length 512 and runs 100 positions,
            // so outputs 0 to 99 are finished while 100 to 511 keep values of the stage below.
            // From a quarter of the size upwards, wanted saves no butterflies.
            for (int b = 0; b < size; b += block)
            {
                float* at = data + 2 * b;
                if (stage.radix == 2)
                    butterfly2 (at, tw, stage.length);
                else if (inverse)
                    butterfly4<true> (at, tw, stage.length, count);
                else
                    butterfly4<false> (at, tw, stage.length, count);
            }
        }
        if (inverse)
        {
            // Makes a forward transform followed by an inverse one return the input, up to
            // rounding; the forward direction is left unscaled. Only the wanted outputs are
            // scaled, so those past them are not to be used even where they were computed.
            const float scale = 1.0f / (float)size;
            for (int i = 0; i < 2 * wanted; ++i)
                data[i] *= scale;
        }
    }

    // Takes size real samples at the start of d and leaves size complex values over them, so d
    // must hold 2 * size floats. The upper half of the spectrum is written too.
    void FrameFft::performRealOnlyForwardTransform (float* d) noexcept
    {
        if (size == 1)
            return;
        // The samples are copied out because perform cannot work with its input and output in the
        // same memory, and d is about to receive the output.
        for (int i = 0; i < size; ++i)
            scratch[(size_t)i] = {d[i], 0.0f};
        perform (scratch.data(), reinterpret_cast<std::complex<float>*> (d), false);
    }

    // Needs 2 * limit floats of spectrum in d and leaves limit magnitudes at its start; what lies
    // past them is not cleared. The loops must go upwards: bin 1 is read from d[2] and d[3] and
    // written to d[1], where part of bin 0 was.
    void FrameFft::magnitudesInPlace (float* d, int limit) noexcept
    {
        const auto* bins = reinterpret_cast<const std::complex<float>*> (d);
        // Each magnitude lands at or before the bin it was read from, after that bin is read.
        // std::abs of a complex float is hypotf, which rounds the root of the sum of squares taken
        // in double precision (exact squares, one rounded sum) to float: the same steps, two bins to
        // a register, give the same values without a library call a bin.
        int i = 0;
#if defined(__SSE2__)
        for (; i + 2 <= limit; i += 2)
        {
            const __m128 v = _mm_loadu_ps (d + 2 * i); // re0 im0 re1 im1
            const __m128d first = _mm_cvtps_pd (v), second = _mm_cvtps_pd (_mm_movehl_ps (v, v));
            const __m128d squares0 = _mm_mul_pd (first, first), squares1 = _mm_mul_pd (second, second);
            // The unpacks pair the two real squares and the two imaginary squares, so one addition
            // gives both bins' sums.
            const __m128d sums = _mm_add_pd (_mm_unpacklo_pd (squares0, squares1), _mm_unpackhi_pd (squares0, squares1));
            // The conversion leaves two floats in the low half, and only those are stored.
            _mm_storel_pi (reinterpret_cast<__m64*> (d + i), _mm_cvtpd_ps (_mm_sqrt_pd (sums)));
        }
#endif
        // For size 2048 with the negative frequencies left out, limit is 1025, so the last bin, at
        // half the sample rate, is done here.
        for (; i < limit; ++i)
            d[i] = std::abs (bins[i]);
    }

    void FrameFft::performFrequencyOnlyForwardTransform (float* d, bool ignoreNegativeFrequencies) noexcept
    {
        if (size == 1)
            return;
        performRealOnlyForwardTransform (d);
        // For real input the bins above size / 2 mirror those below it, so size / 2 + 1
        // magnitudes, from zero to half the sample rate, tell everything.
        const int limit = ignoreNegativeFrequencies ? size / 2 + 1 : size;
        magnitudesInPlace (d, limit);
        // Clears what is left of the complex spectrum. For size 2048 and limit 1025, that is
        // floats 1025 to 4095, so here too d must be 2 * size long.
        std::fill (d + limit, d + 2 * size, 0.0f);
    }

    // Gives the same first size / 2 + 1 magnitudes as the method above when it ignores negative
    // frequencies, but spares the clearing. What follows them in d is leftover spectrum, which
    // callers must not read as magnitudes.
    void FrameFft::performPositiveMagnitudesTransform (float* d) noexcept
    {
        if (size == 1)
            return;
        performRealOnlyForwardTransform (d);
        magnitudesInPlace (d, size / 2 + 1);
    }
} // namespace quillotone::extract
