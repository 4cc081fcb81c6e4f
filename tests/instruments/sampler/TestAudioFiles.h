#pragma once

// Generated audio for the sampler and kit tests: tones written as WAV, FLAC or Ogg files into a
// test's temporary folder, and in-memory SampleData records.

#include "instruments/sampler/SampleData.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace sampletest
{
    using Channels = std::vector<std::vector<float>>;

    std::vector<float> sine (double hz, double rate, int frames, float amplitude = 0.5f);
    std::vector<float> constant (float value, int frames);

    // Writes the channels with the format chosen by the file's extension (.wav, .flac, .ogg).
    bool writeAudioFile (const juce::File& file, const Channels& channels, double rate);

    // A fresh folder below the test process's temporary folder.
    juce::File makeFolder (const char* prefix);

    // A record holding the channels directly (no file), root 60, loop end = length.
    std::shared_ptr<SampleData> makeSample (const Channels& channels, double rate);
} // namespace sampletest
