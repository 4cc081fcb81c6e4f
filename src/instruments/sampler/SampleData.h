#pragma once

// One decoded sample and the description of how it is played. Shared by the sampler's zones and the
// drum kit's pads. A record is immutable once it has been published to the audio thread: every
// change is made on a copy (which shares the decoded frames) and the copy is published instead.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <utility>

struct SampleData
{
    std::shared_ptr<const juce::AudioBuffer<float>> audio;
    const float* left = nullptr;  // channel 0 of audio
    const float* right = nullptr; // channel 1, or channel 0 for mono audio
    double sampleRate = 44100.0;
    int rootNote = 60;
    int tuneCents = 0;
    int length = 0;
    int numChannels = 1;
    juce::String name;
    int loopMode = 0; // 0 off, 1 forward, 2 ping-pong (the kit uses 0 and 1)
    int loopStart = 0;
    int loopEnd = 0; // the loop is [loopStart, loopEnd)
    int crossfadeLength = 512;
    int playStart = 0;
    int playEnd = 0; // 0 plays to the end
    juce::AudioBuffer<float> crossfadeBuffer;

    // Installs decoded audio and sets the pointers, length and channel count from it.
    void setAudio (std::shared_ptr<const juce::AudioBuffer<float>> buffer);

    bool hasAudio() const noexcept { return left != nullptr && length > 0; }
    bool hasValidLoop() const noexcept { return loopMode != 0 && loopEnd > loopStart; }
};

// Builds the equal-power loop crossfade of a forward loop into the record's crossfade buffer (or
// empties it when the record has no forward loop with room for one).
void rebuildLoopCrossfade (SampleData& data);

// Root note of channel 0 by YIN pitch tracking over up to a second of the sample (the median of its
// periodic frames), or -1 when nothing periodic is found (silence, noise, too short).
int detectRootNote (const SampleData& data);

// The strict zero crossing nearest target within 256 samples (the lower one on a tie), else target.
int findZeroCrossing (const float* x, int n, int target);

// Loop points chosen around the second and third quarter of the sample, at zero crossings with a
// matching slope. Returns {start, end}.
std::pair<int, int> findAutomaticLoop (const SampleData& data);

// Decodes an audio file (WAV, AIFF, FLAC, Ogg Vorbis, MP3) into a new record: at most ten minutes,
// at most maxChannels channels (maxChannels <= 0 keeps them all). None when the file cannot be read.
std::shared_ptr<SampleData> loadSampleData (const juce::File& file, int maxChannels = 2);

// Name shown for a sample: the text after the last "/" or "\" (files written on either platform)
// up to the last full stop when that comes after the first character.
juce::String sampleNameFromPath (const juce::String& path);
