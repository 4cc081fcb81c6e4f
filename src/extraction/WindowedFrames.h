#pragma once
// Short windowed frames of a note's samples, for the passes that compare a note's spectrum just
// before and after a moment (a restrike, a struck note in a gap).

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillotone::windowedframes
{
// A periodic Hann window of `size` samples.
inline std::vector<float> hannWindow (int size)
{
    std::vector<float> w ((size_t)size);
    for (int i = 0; i < size; ++i)
        w[(size_t)i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float)i / (float)size);
    return w;
}

// The window laid over the samples from sample `from` into out's first window.size() values (zero
// outside the samples): all that a transform of the window's size reads.
inline void windowSamples (const std::vector<float>& window, const float* samples, int64_t count, int64_t from, float* out)
{
    const int size = (int)window.size();
    const float* w = window.data();
    if (from >= 0 && from + size <= count)
    {
        // The whole window inside the samples, as nearly every one is: no edge to test.
        const float* x = samples + from;
        for (int i = 0; i < size; ++i)
            out[i] = x[i] * w[i];
        return;
    }
    for (int i = 0; i < size; ++i)
    {
        const int64_t at = from + i;
        out[i] = at >= 0 && at < count ? samples[at] * w[i] : 0.0f;
    }
}

// The window laid over the samples from sample `from` into the front of `buffer` (zero outside
// the samples and past the window), ready for a transform in place.
inline void fillWindowed (const std::vector<float>& window, const float* samples, int64_t count, int64_t from, std::vector<float>& buffer)
{
    windowSamples (window, samples, count, from, buffer.data());
    std::fill (buffer.begin() + (std::ptrdiff_t)std::min (window.size(), buffer.size()), buffer.end(), 0.0f);
}
} // namespace quillotone::windowedframes
