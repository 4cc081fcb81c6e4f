#pragma once

// Decodes an audio file (WAV, FLAC, Ogg Vorbis, AIFF, MP3) into the mono samples of a source
// context, for extraction outside a scan layer (the console tool, benchmarks and tests).

#include "extraction/SpectralGrid.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <atomic>

#include <memory>

namespace quillotone::extract
{
    struct AudioSourceLoad
    {
        std::shared_ptr<SpectralSourceContext> source; // null on failure
        juce::String error;
    };

    // Reads count samples from start and reduces them to one channel: 1 the first channel, 2 the
    // second (the first when there is one), anything else the mean of all channels. False when the
    // reader fails or cancel is set between chunks.
    bool readMonoSamples (juce::AudioFormatReader& reader, juce::int64 start, int count, int channelChoice, float* dest,
                          const std::atomic<bool>* cancel = nullptr);

    // channelChoice: 0 mixes all channels, 1 takes the first, 2 the second (the first when mono).
    AudioSourceLoad loadAudioSource (const juce::File& file, double projectBpm, double beatOffset,
                                     int channelChoice = 0);
} // namespace quillotone::extract
