// The extraction passes' transform gives the library's transform's values bit for bit, so moving a
// pass onto it cannot move a note: forward, inverse and real, over the sizes the passes use and
// the small ones whose tables are built another way, and the magnitudes taken from them.

#include "extraction/FrameFft.h"
#include "extraction/WindowedFrames.h"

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

TEST (FrameFft, PositiveMagnitudesMatchTheLibraryBitForBit)
{
    // The sizes the passes read magnitudes at, over loud, quiet and partly silent frames (bins of
    // every size, exact zeros among them): each bin's root rounds as the library's does.
    struct Frame
    {
        float scale;
        bool silentHalf;
    };
    for (const int order : {1, 2, 3, 9, 10, 11, 12, 13})
        for (const Frame frame : {Frame{1.0f, false}, Frame{1.0e-5f, false}, Frame{30.0f, true}, Frame{0.0f, false}})
        {
            const int size = 1 << order;
            const auto x = noise (size, 400u + (unsigned)order);
            std::vector<float> ours ((size_t)size * 2, 0.25f), theirs ((size_t)size * 2, 0.0f);
            for (int i = 0; i < size; ++i)
                ours[(size_t)i] = theirs[(size_t)i] = frame.silentHalf && i >= size / 2 ? 0.0f : frame.scale * x[(size_t)i].real();
            FrameFft (order).performPositiveMagnitudesTransform (ours.data());
            juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (theirs.data(), true);
            EXPECT_EQ (firstDifference (ours.data(), theirs.data(), size / 2 + 1), -1)
                << "order " << order << ", scale " << frame.scale << (frame.silentHalf ? ", half silent" : "");
        }
}

TEST (FrameFft, TransformsOfEverySizeAliveAtOnceMatchTheLibrary)
{
    // Transforms of one size share their tables: made in a mixed order, two of a size at once,
    // each still gives its own size's values.
    std::vector<FrameFft> ffts;
    const std::vector<int> orders{12, 3, 9, 12, 0, 5, 3, 11, 9, 2};
    for (const int order : orders)
        ffts.emplace_back (order);
    for (size_t f = 0; f < ffts.size(); ++f)
    {
        const int order = orders[f], size = 1 << order;
        ASSERT_EQ (ffts[f].getSize(), size);
        const auto x = noise (size, 500u + (unsigned)f);
        std::vector<std::complex<float>> ours ((size_t)size), theirs ((size_t)size);
        ffts[f].perform (x.data(), ours.data(), false);
        juce::dsp::FFT (order).perform (x.data(), theirs.data(), false);
        EXPECT_EQ (firstDifference (reinterpret_cast<const float*> (ours.data()),
                                    reinterpret_cast<const float*> (theirs.data()), 2 * size),
                   -1)
            << "transform " << f << ", order " << order;
    }
}

TEST (WindowedFrames, AFrameIsTheWindowedSamplesZeroOutsideThemAndPastTheWindow)
{
    // Windows wholly inside the samples, reaching over either end, ending on the last sample and
    // lying past them all: each value the sample times the window, or zero.
    constexpr int size = 64;
    constexpr int64_t count = 200;
    const auto window = quillotone::windowedframes::hannWindow (size);
    std::vector<float> samples ((size_t)count);
    for (int64_t i = 0; i < count; ++i)
        samples[(size_t)i] = 0.01f * (float)(i + 1) * (i % 2 == 0 ? 1.0f : -1.0f);
    for (const int64_t from : {int64_t{10}, int64_t{0}, int64_t{-20}, count - size, count - size + 1, count - 5, count + 3, int64_t{-size}})
    {
        std::vector<float> buffer ((size_t)size * 2, 7.0f);
        quillotone::windowedframes::fillWindowed (window, samples.data(), count, from, buffer);
        for (int i = 0; i < 2 * size; ++i)
        {
            const int64_t at = from + i;
            const float expected = i < size && at >= 0 && at < count ? samples[(size_t)at] * window[(size_t)i] : 0.0f;
            ASSERT_EQ (std::bit_cast<uint32_t> (buffer[(size_t)i]), std::bit_cast<uint32_t> (expected))
                << "window from " << from << ", value " << i;
        }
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
