/*
 * Computes a SHA-256 digest as hex text by one of two routes. sha256HexOf asks sha256UsesHardware,
 * which probes the processor on its first call and remembers the answer. On a yes, hardwareDigest
 * runs compress over the whole 64-byte blocks in the caller's memory and then over a padded tail,
 * with the eight-word state carried from one call to the next. Otherwise, or where the build
 * leaves the hardware code out, juce::SHA256 does the work. compress must not run without a
 * positive probe, because the processor would meet instructions it lacks.
 */
#include "sketch/Sha256.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <cpuid.h>
 #include <immintrin.h>
 #define QUILLOTONE_SHA_NI 1
#endif

namespace quillotone
{
    namespace
    {
#if QUILLOTONE_SHA_NI
        // compress reads these four at a time with an aligned load, which faults on an address
        // that is not a multiple of 16, so the alignas has to stay.
        alignas (16) constexpr std::uint32_t kRound[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

        bool hasShaExtensions() noexcept
        {
            unsigned a = 0, b = 0, c = 0, d = 0;
            if (__get_cpuid (1, &a, &b, &c, &d) == 0)
                return false;
            // Taken from c now, because the next cpuid call overwrites all four registers.
            const bool ssse3 = (c & (1u << 9)) != 0, sse41 = (c & (1u << 19)) != 0;
            if (__get_cpuid_count (7, 0, &a, &b, &c, &d) == 0)
                return false;
            return ssse3 && sse41 && (b & (1u << 29)) != 0;
        }

        // The target attribute enables these instructions for this function alone, so the rest of
        // the program still runs on processors without them. With blocks at 0 the state only
        // passes through the two reorderings and comes out unchanged.
        __attribute__ ((target ("sha,sse4.1,ssse3"))) void compress (std::uint32_t state[8],
                                                                     const std::uint8_t* data, std::size_t blocks)
        {
            // Reverses the bytes within each 32-bit word, since SHA-256 reads its message as
            // big-endian words.
            const __m128i byteSwap = _mm_set_epi64x (0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
            __m128i tmp = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (&state[0]));
            __m128i state1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (&state[4]));
            tmp = _mm_shuffle_epi32 (tmp, 0xB1);            // CDAB
            state1 = _mm_shuffle_epi32 (state1, 0x1B);      // EFGH
            __m128i state0 = _mm_alignr_epi8 (tmp, state1, 8); // ABEF
            state1 = _mm_blend_epi16 (state1, tmp, 0xF0);      // CDGH

            for (; blocks > 0; --blocks, data += 64)
            {
                const __m128i abefSaved = state0, cdghSaved = state1;
                __m128i w[4];
                // Each pass does four of the 64 rounds. w is a ring of the last 16 message words:
                // at i = 4, w[0] holds W[0..3], the oldest, and is replaced by W[16..19] once they
                // are computed.
                for (int i = 0; i < 16; ++i)
                {
                    __m128i words;
                    if (i < 4)
                        words = _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (data + 16 * i)),
                                                  byteSwap);
                    else
                    {
                        // W[t-16] + s0(W[t-15]), + W[t-7], then + s1(W[t-2]).
                        __m128i x = _mm_sha256msg1_epu32 (w[i & 3], w[(i + 1) & 3]);
                        x = _mm_add_epi32 (x, _mm_alignr_epi8 (w[(i + 3) & 3], w[(i + 2) & 3], 4));
                        words = _mm_sha256msg2_epu32 (x, w[(i + 3) & 3]);
                    }
                    w[i & 3] = words;
                    __m128i msg =
                        _mm_add_epi32 (words, _mm_load_si128 (reinterpret_cast<const __m128i*> (&kRound[4 * i])));
                    // The instruction does two rounds with the low two words of msg and returns
                    // the new ABEF; the old ABEF serves as the new CDGH. The variables thus swap
                    // roles here and swap back at the second call, after the shuffle has brought
                    // down the upper two words.
                    state1 = _mm_sha256rnds2_epu32 (state1, state0, msg);
                    msg = _mm_shuffle_epi32 (msg, 0x0E);
                    state0 = _mm_sha256rnds2_epu32 (state0, state1, msg);
                }
                state0 = _mm_add_epi32 (state0, abefSaved);
                state1 = _mm_add_epi32 (state1, cdghSaved);
            }

            tmp = _mm_shuffle_epi32 (state0, 0x1B);          // FEBA
            state1 = _mm_shuffle_epi32 (state1, 0xB1);       // DCHG
            state0 = _mm_blend_epi16 (tmp, state1, 0xF0);    // DCBA
            state1 = _mm_alignr_epi8 (state1, tmp, 8);       // HGFE
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (&state[0]), state0);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (&state[4]), state1);
        }

        juce::String hardwareDigest (const void* data, std::size_t size)
        {
            std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
            const auto* bytes = static_cast<const std::uint8_t*> (data);
            const std::size_t whole = size / 64;
            compress (state, bytes, whole);

            // The tail, the 0x80 marker, zeros and the length in bits, big-endian: one or two blocks.
            std::uint8_t tail[128] = {};
            const std::size_t rest = size - whole * 64;
            if (rest > 0)
                std::memcpy (tail, bytes + whole * 64, rest);
            tail[rest] = 0x80;
            // The marker takes 1 byte and the length 8. With 55 bytes left over, 55 + 1 + 8 = 64
            // fits one block; with 56 it is 65 and needs a second.
            const std::size_t tailBlocks = rest + 1 + 8 <= 64 ? 1 : 2;
            const std::uint64_t bits = (std::uint64_t)size * 8;
            for (int i = 0; i < 8; ++i)
                tail[tailBlocks * 64 - 1 - (std::size_t)i] = (std::uint8_t)(bits >> (8 * i));
            compress (state, tail, tailBlocks);

            static constexpr char hex[] = "0123456789abcdef";
            char text[64];
            for (int i = 0; i < 8; ++i)
                for (int k = 0; k < 8; ++k)
                    text[i * 8 + k] = hex[(state[i] >> (28 - 4 * k)) & 0xF];
            // text has no terminating zero, so the length must be passed.
            return juce::String (text, 64);
        }
#endif
    } // namespace

    bool sha256UsesHardware() noexcept
    {
#if QUILLOTONE_SHA_NI
        static const bool has = hasShaExtensions();
        return has;
#else
        return false;
#endif
    }

    juce::String sha256HexOf (const void* data, std::size_t size)
    {
#if QUILLOTONE_SHA_NI
        if (sha256UsesHardware())
            return hardwareDigest (data, size);
#endif
        return juce::SHA256 (data, size).toHexString();
    }
} // namespace quillotone
