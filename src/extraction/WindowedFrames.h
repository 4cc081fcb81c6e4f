#pragma once
// Short windowed frames of a note's samples, for the passes that compare a note's spectrum just
// before and after a moment (a restrike, a struck note in a gap).

#include <juce_core/juce_core.h>

#include <cmath>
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

// The window laid over the samples from sample `from` into the front of `buffer` (zero outside
// the samples and past the window), ready for a transform in place.
inline void fillWindowed (const std::vector<float>& window, const float* samples, int64_t count, int64_t from, std::vector<float>& buffer)
{
    const int size = (int)window.size();
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    for (int i = 0; i < size; ++i)
        if (const int64_t at = from + i; at >= 0 && at < count)
            buffer[(size_t)i] = samples[at] * window[(size_t)i];
}
} // namespace quillotone::windowedframes
