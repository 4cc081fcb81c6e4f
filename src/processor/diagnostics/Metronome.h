#pragma once

#include "processor/SketchSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// The metronome: on every beat of the time signature while the transport plays it either starts
// an audio click (mixed into the block after the FX chain) or sends a short MIDI note into the
// instrument stream; the first beat of each bar is accented. Every scheduled beat is also posted
// to a small ring so the interface can flash the beat when it is heard.
namespace quillotone
{
    // The built-in click recordings: mono, 16-bit resolution, 4500 samples at 48000 Hz.
    inline constexpr double metronomeClickSampleRate = 48000.0;
    inline constexpr int metronomeClickLength = 4500;

    // Fills the buffer with the normal or the accented click: a short woody knock (two decaying
    // partials over a seeded noise transient), the same samples on every call. Reallocates only
    // when the buffer's shape differs.
    void generateMetronomeClick (juce::AudioBuffer<float>& buffer, bool accent);

    // The normal and the accent sound of one of the two built-in pairs.
    struct MetronomeSoundPair
    {
        const juce::AudioBuffer<float>* normal = nullptr;
        const juce::AudioBuffer<float>* accent = nullptr;
    };

    // What the scheduling step needs to know about the block.
    struct MetronomeBlock
    {
        double startBeat = 0.0;   // quarter-note beats
        double lengthBeats = 0.0; // the block's length in beats
        int numSamples = 0;
        bool playing = false;
        uint32_t timeSignature = 0; // packed numerator (high 16 bits) / denominator (low 16 bits)
        double tempo = 120.0;       // the stored tempo; clamped to at least 20 where it is used
        double sampleRate = 44100.0;
        bool auditionFromSource1 = false; // such an audition plays without the metronome
    };

    class Metronome
    {
    public:
        // Milliseconds on the high-resolution clock; the beat ring's time base.
        using Clock = double (*)() noexcept;

        static constexpr int soundFirstPair = 0;
        static constexpr int soundSecondPair = 1;
        static constexpr int soundMidiClick = 2;
        static constexpr int ringSize = 8;

        // The MIDI-effect builds always send the MIDI click, whatever the sound setting.
        explicit Metronome (bool midiEffectBuild = false, Clock clock = nullptr);

        //==========================================================================================
        // Settings (any thread; read by the audio block).
        void setEnabled (bool on) noexcept { enabled.store (on); }
        bool isEnabled() const noexcept { return enabled.load(); }
        void setSound (int s) noexcept { sound.store (s); }
        int getSound() const noexcept { return sound.load(); }
        void setVolume (float v) noexcept { volume.store (v); }
        float getVolume() const noexcept { return volume.load(); }
        void setClickChannel (int ch) noexcept { clickChannel.store (ch); }
        void setClickNote (int n) noexcept { clickNote.store (n); }
        // Milliseconds added to the expected time of every posted beat (the interface's own delay).
        void setDisplayOffsetMs (double ms) noexcept { displayOffsetMs.store (ms); }
        // A count-in beat from the interface: the next block starts that click from its beginning,
        // whether or not the metronome or the transport runs (any thread).
        void requestCountInClick (bool accent) noexcept { (accent ? accentRequest : normalRequest).store (true); }
        // Copies "metroSound", "metroVol", "midiClickCh" and "midiClickNote" from the sketch.
        void applySettings (const SketchSettings& sketch) noexcept;

        //==========================================================================================
        // Audio thread. Allocation-free as long as the stream has room for a few more events.

        // Scheduling: delivers a pending MIDI note-off, then clicks the beat that falls in this block.
        void schedule (const MetronomeBlock& block, juce::MidiBuffer& instrumentStream) noexcept;

        // Mixing: adds the running normal and accent clicks to the first numSamples of the block,
        // from the pair that the sound setting chooses (the second pair when it is 1, else the first).
        void mix (juce::AudioBuffer<float>& block, int numSamples, const MetronomeSoundPair& firstPair,
                  const MetronomeSoundPair& secondPair) noexcept;

        // Sends a pending MIDI click note-off at the sample and forgets it (output switched off, the
        // stop branch). True when one was pending.
        bool deliverPendingNoteOff (juce::MidiBuffer& stream, int sample = 0) noexcept;

        // Forgets the running clicks, the pending note-off and the last beat (a new prepare).
        void reset() noexcept;

        //==========================================================================================
        // What the interface reads.
        struct PostedBeat
        {
            double expectedTimeMs = 0.0;
            int beatInBar = 0;
            int beatsPerBar = 0;
        };
        // Beats posted so far; the newest is readPostedBeat (count - 1).
        uint32_t getPostedBeatCount() const noexcept { return ringCounter.load (std::memory_order_acquire); }
        PostedBeat readPostedBeat (uint32_t index) const noexcept;

        // Inspection (audio thread, or a test that drives the audio calls).
        int getLastBeat() const noexcept { return lastBeat; }
        bool hasPendingNoteOff() const noexcept { return pendingRemaining >= 0; }
        int getPendingNoteOffRemaining() const noexcept { return pendingRemaining; }
        int getNormalVoicePosition() const noexcept { return normalVoice.position; }
        int getAccentVoicePosition() const noexcept { return accentVoice.position; }

        // The MIDI click's length in samples for a tempo and beat length (in quarter notes).
        static int midiClickDurationSamples (double tempo, double beatLength, double sampleRate) noexcept;

    private:
        struct Voice
        {
            int position = -1; // in its sound; -1 while silent
            int startOffset = 0;
        };

        void mixVoice (Voice& voice, const juce::AudioBuffer<float>* sound, juce::AudioBuffer<float>& block,
                       int numSamples, float gain) noexcept;
        void sendMidiClick (juce::MidiBuffer& stream, bool accent, int offset, const MetronomeBlock& block,
                            double beatLength) noexcept;
        void postBeat (int offset, int beatInBar, int beatsPerBar, const MetronomeBlock& block) noexcept;

        const bool midiEffect;
        const Clock clock;

        std::atomic<bool> enabled{false};
        std::atomic<int> sound{soundFirstPair};
        std::atomic<float> volume{1.0f};
        std::atomic<int> clickChannel{16};
        std::atomic<int> clickNote{69};
        std::atomic<double> displayOffsetMs{0.0};
        std::atomic<bool> normalRequest{false}, accentRequest{false};

        // Audio thread only.
        Voice normalVoice, accentVoice;
        int lastBeat = -1;
        int pendingRemaining = -1;
        int pendingNote = 0;
        int pendingChannel = 1;

        struct RingEntry
        {
            std::atomic<double> expectedTimeMs{0.0};
            std::atomic<int> beatInBar{0};
            std::atomic<int> beatsPerBar{0};
        };
        std::array<RingEntry, ringSize> ring;
        std::atomic<uint32_t> ringCounter{0};
    };
} // namespace quillotone
