#pragma once

// Values the audio block publishes for the interface at the end of a block: the held played notes
// per channel, the output meters,
// the oscilloscope rings with their beat markers, and the pitch of the outgoing notes for the tuner.
//
// Threads: every "publish", "meter", "write" and "track" call is the audio thread's and never
// allocates (the rings are made in the constructor). The interface reads with the getters; ring
// indices and counters are stored with release order after the entries they cover.

#include "instruments/synth/SynthParams.h"
#include "processor/midi/MidiBookkeeping.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace quillotone
{
    class BlockDisplay
    {
    public:
        static constexpr int scopeRingSize = 16384;

        BlockDisplay();

        // Set while an oscilloscope (a window or the header's) shows the processor's audio; the
        // scope rings and the tuner display are filled only then.
        void setScopeActive (bool on) noexcept { scopeActive.store (on); }
        bool isScopeActive() const noexcept { return scopeActive.load(); }

        // Held-input display: the pitch of the first held note of every channel (note number plus
        // the channel's bend times the bend range) and a mask of the channels that hold one (bit 0
        // is channel 1).
        void publishHeldInput (const ChannelNoteSet& held, const std::array<float, 17>& channelBend,
                               double bendRange) noexcept;
        uint32_t heldChannelMask() const noexcept { return heldChannels.load(); }
        float heldChannelPitch (int channel) const noexcept;

        // Output meters (the feedback-detection rings are the voice input's).
        void meter (const juce::AudioBuffer<float>& buffer) noexcept;
        float peakLeft() const noexcept { return left.load(); }
        float peakRight() const noexcept { return right.load(); }
        float peakOverall() const noexcept { return overall.load(); }

        // Oscilloscope: the block's first two channels into two rings, the block position, the
        // playing flag, the ring index where the block began and the ring index after it; while
        // playing, the first beat boundary in the block as a marker, once per beat.
        void writeScope (const juce::AudioBuffer<float>& buffer, double position, bool playing, double tempo,
                         double sampleRate) noexcept;
        int scopeIndex() const noexcept { return scopeWrite.load (std::memory_order_acquire); }
        const float* scopeRing (int channel) const noexcept { return (channel == 0 ? scopeLeft : scopeRight).get(); }
        double scopePosition() const noexcept { return scopeBlockPosition.load(); }
        bool scopePlaying() const noexcept { return scopeIsPlaying.load(); }
        int scopeBlockStart() const noexcept { return scopeStart.load(); }
        int beatMarkerIndex() const noexcept { return markerIndex.load(); }
        uint32_t beatMarkerCount() const noexcept { return markerCount.load (std::memory_order_acquire); }

        // Tuner display: note-ons and note-offs of channels 1 to 15 keep one record per channel,
        // pitch bends move it by the channel's range; the last touched channel's frequency and the
        // lowest and highest over the sounding channels are published.
        void trackPitch (const juce::MidiBuffer& midi, double offsetSemitones, double channelOneRange,
                         double memberRange) noexcept;
        void clearPitchRecords() noexcept;
        // The built-in synthesizer's transposition for the tuner: the lowest of its sounding
        // oscillators (and the sub), its tuning against 440 Hz and its global octave and semitone.
        static double synthPitchOffset (const SynthParams& p) noexcept;
        float lastFrequency() const noexcept { return lastHz.load(); }
        float lowestFrequency() const noexcept { return lowHz.load(); }
        float highestFrequency() const noexcept { return highHz.load(); }

    private:
        std::atomic<bool> scopeActive{false};
        std::array<std::atomic<float>, 16> heldPitch{};
        std::atomic<uint32_t> heldChannels{0};

        std::atomic<float> left{0.0f}, right{0.0f}, overall{0.0f};

        std::unique_ptr<float[]> scopeLeft, scopeRight;
        std::atomic<int> scopeWrite{0};
        std::atomic<int> scopeStart{0};
        std::atomic<double> scopeBlockPosition{0.0};
        std::atomic<bool> scopeIsPlaying{false};
        std::atomic<int> markerIndex{0};
        std::atomic<uint32_t> markerCount{0};
        double lastMarkedBeat = -1.0e300;

        struct PitchRecord
        {
            bool on = false;
            int note = 0;
            double bend = 0.0; // semitones
        };
        std::array<PitchRecord, 16> pitch{}; // channels 1..15 at 1..15
        int lastTouched = 0;
        std::atomic<float> lastHz{0.0f}, lowHz{0.0f}, highHz{0.0f};
    };
} // namespace quillotone
