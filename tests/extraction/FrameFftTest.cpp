// The extraction passes' transform gives the library's transform's values bit for bit, so moving a
// pass onto it cannot move a note: forward, inverse and real, over the sizes the passes use and
// the small ones whose tables are built another way, and the magnitudes taken from them.

#include "extraction/FrameFft.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <bit>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

using namespace quillotone::extract;

namespace
{
    std::vector<std::complex<float>> noise (int size, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::normal_distribution<float> n (0.0f, 0.3f);
        std::vector<std::complex<float>> x ((size_t)size);
        for (auto& v : x)
            v = {n (rng), n (rng)};
        return x;
    }

    // The first place two buffers of floats differ in their bits, or -1.
    int firstDifference (const float* a, const float* b, int count)
    {
        for (int i = 0; i < count; ++i)
            if (std::bit_cast<uint32_t> (a[i]) != std::bit_cast<uint32_t> (b[i]))
                return i;
        return -1;
    }
} // namespace

TEST (FrameFft, ComplexTransformsMatchTheLibraryBitForBit)
{
    for (int order = 0; order <= 14; ++order)
        for (const bool inverse : {false, true})
        {
            const int size = 1 << order;
            const auto x = noise (size, (unsigned)(order * 2 + (inverse ? 1 : 0)));
            std::vector<std::complex<float>> ours ((size_t)size), theirs ((size_t)size);
            FrameFft fft (order);
            ASSERT_EQ (fft.getSize(), size);
            fft.perform (x.data(), ours.data(), inverse);
            juce::dsp::FFT (order).perform (x.data(), theirs.data(), inverse);
            EXPECT_EQ (firstDifference (reinterpret_cast<const float*> (ours.data()),
                                        reinterpret_cast<const float*> (theirs.data()), 2 * size),
                       -1)
                << "order " << order << (inverse ? " inverse" : " forward");
        }
}

TEST (FrameFft, TheFirstOutputsAskedForMatchTheLibrary)
{
    // Only the top stage is cut short: outputs in and past each of its four quarters asked for.
    for (const int order : {3, 4, 11, 13})
        for (const bool inverse : {false, true})
        {
            const int size = 1 << order;
            const auto x = noise (size, 300u + (unsigned)order);
            std::vector<std::complex<float>> theirs ((size_t)size);
            juce::dsp::FFT (order).perform (x.data(), theirs.data(), inverse);
            FrameFft fft (order);
            for (const int wanted : {1, 3, size / 4 - 1, size / 4 + 1, size / 2 + 3, size})
            {
                std::vector<std::complex<float>> ours ((size_t)size);
                fft.perform (x.data(), ours.data(), inverse, wanted);
                EXPECT_EQ (firstDifference (reinterpret_cast<const float*> (ours.data()),
                                            reinterpret_cast<const float*> (theirs.data()), 2 * wanted),
                           -1)
                    << "order " << order << (inverse ? " inverse" : " forward") << ", " << wanted << " wanted";
            }
        }
}

TEST (FrameFft, RealForwardTransformMatchesTheLibraryBitForBit)
{
    for (const int order : {1, 2, 3, 10, 11, 12, 13})
    {
        const int size = 1 << order;
        const auto x = noise (size, 100u + (unsigned)order);
        std::vector<float> ours ((size_t)size * 2, 0.0f), theirs;
        for (int i = 0; i < size; ++i)
            ours[(size_t)i] = x[(size_t)i].real();
        theirs = ours;
        FrameFft (order).performRealOnlyForwardTransform (ours.data());
        juce::dsp::FFT (order).performRealOnlyForwardTransform (theirs.data(), true);
        EXPECT_EQ (firstDifference (ours.data(), theirs.data(), 2 * size), -1) << "order " << order;
    }
}

TEST (FrameFft, MagnitudesMatchTheLibraryBitForBit)
{
    for (const int order : {1, 2, 11, 12})
        for (const bool positiveOnly : {true, false})
        {
            const int size = 1 << order;
            const auto x = noise (size, 200u + (unsigned)order);
            std::vector<float> ours ((size_t)size * 2, 0.5f), theirs;
            for (int i = 0; i < size; ++i)
                ours[(size_t)i] = x[(size_t)i].imag();
            theirs = ours;
            FrameFft (order).performFrequencyOnlyForwardTransform (ours.data(), positiveOnly);
            juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (theirs.data(), positiveOnly);
            EXPECT_EQ (firstDifference (ours.data(), theirs.data(), 2 * size), -1)
                << "order " << order << (positiveOnly ? " positive" : " all");
        }
}

TEST (FrameFft, ATransformIsThatOfItsInput)
{
    // A sanity check against a library that might itself be wrong: a tone at bin 5 of 64 lands
    // there alone, and the inverse brings the samples back.
    constexpr int order = 6, size = 1 << order;
    std::vector<std::complex<float>> x ((size_t)size), spectrum ((size_t)size), back ((size_t)size);
    for (int n = 0; n < size; ++n)
        x[(size_t)n] = std::polar (1.0f, 2.0f * juce::MathConstants<float>::pi * 5.0f * (float)n / (float)size);
    FrameFft fft (order);
    fft.perform (x.data(), spectrum.data(), false);
    for (int k = 0; k < size; ++k)
        EXPECT_NEAR (std::abs (spectrum[(size_t)k]), k == 5 ? (float)size : 0.0f, 1e-3f) << "bin " << k;
    fft.perform (spectrum.data(), back.data(), true);
    for (int n = 0; n < size; ++n)
        EXPECT_NEAR (std::abs (back[(size_t)n] - x[(size_t)n]), 0.0f, 1e-5f) << "sample " << n;
}
