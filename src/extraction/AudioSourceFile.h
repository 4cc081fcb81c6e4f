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

    // The samples per channel that a reader's file of fileBytes can really hold: the header's claim,
    // cut to the data bytes for an uncompressed file (a cut-off one keeps what it holds), or -1 when
    // a compressed file claims more than any encoder packs into its bytes. A damaged header's claim
    // would otherwise be allocated whole and read as silence.
    // A FLAC file's frames tell how many samples it holds: given the file's bytes, its claim is
    // also cut to the samples of the frames found in them.
    juce::int64 plausibleLength (const juce::AudioFormatReader& reader, juce::int64 fileBytes,
                                 juce::InputStream* bytes = nullptr);

    // The samples of every FLAC frame header in the bytes whose CRC holds: no fewer than a decoder
    // can give from them (a header found by chance inside coded audio adds to it, rarely).
    juce::int64 flacFrameSamples (juce::InputStream& bytes);

    // channelChoice: 0 mixes all channels, 1 takes the first, 2 the second (the first when mono).
    AudioSourceLoad loadAudioSource (const juce::File& file, double projectBpm, double beatOffset,
                                     int channelChoice = 0);
    // The same for a file's bytes in memory (kept by the caller for the call); the file name's
    // extension chooses the formats tried, as a file's does.
    AudioSourceLoad loadAudioSource (const void* data, size_t size, const juce::String& fileName, double projectBpm,
                                     double beatOffset, int channelChoice = 0);
} // namespace quillotone::extract
