#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// What an oscilloscope window keeps between its 16 ms ticks: copies of the processor's two scope
// rings, a sample clock counted across ticks, the recent peak and the run of silent ticks, and the
// frequencies the Wave view's trigger follows (a smoothed lowest or highest sounding note, the
// locked note's live frequency). The tick's steps are plain functions on it so tests feed them
// rings and frequencies directly. Message thread.
namespace quillotone::scope
{
    inline constexpr int ringSize = 16384;
    inline constexpr int peakSpan = 4096;

    enum class TriggerMode
    {
        follow,
        midi,
        snap,
        free,
    };

    struct CaptureState
    {
        std::vector<float> left = std::vector<float> ((size_t) ringSize), right = std::vector<float> ((size_t) ringSize);
        int writePosition = 0;      // where the processor writes its next sample
        int lastWritePosition = -1; // -1 until the first capture
        std::int64_t sampleClock = 0;
        float peak = 0.0f;
        int silentTicks = 0;

        TriggerMode mode = TriggerMode::follow;
        bool followTop = false; // "High": the highest sounding note, else the lowest
        float followedHz = 0.0f, liveHz = 0.0f;
        int lockedNoteId = -1, lockedNoteNumber = -1;
        float lockedNoteHz = 0.0f;
        bool pickPending = false;

        double sampleRate = 44100.0, tempo = 120.0;
    };

    // A ring position taken into 0..16383, negative ones too.
    inline int wrap (int position) noexcept { return ((position % ringSize) + ringSize) % ringSize; }

    // With a pick pending: locks onto the note (frequency from its number), switches to MIDI and
    // ends the pick; true when it locked. Without a pending pick it does nothing.
    bool lockToNote (CaptureState&, int noteId, int noteNumber);
    // The pick step: asks pickedNote (note id, note number; id -1 none) while a pick is pending.
    bool completePick (CaptureState&, const std::function<std::pair<int, int>()>& pickedNote);
    // The live frequency: the locked note's (MIDI mode with a lock and noteFrequency) or the
    // processor's last note; kept unless the new value is above 20 Hz.
    void updateLiveFrequency (CaptureState&, const std::function<float (int)>& noteFrequency, float lastNoteHz);
    // Copies the rings (right only when given) at the write position read before the copy, and
    // advances the sample clock by the positions' distance modulo 16384.
    void captureRings (CaptureState&, const float* left, const float* right, int writePosition);
    // The largest magnitude over the 4096 samples before the write position (both copies when
    // asked), and the run of ticks it stayed below 0.0001.
    void measurePeak (CaptureState&, bool bothChannels);
    // Follow mode: the source above 20 Hz is taken, else the followed frequency falls by 4 %, and
    // below 15 Hz it is 0.
    void followFrequency (CaptureState&, float sourceHz);
    // What the Wave view shows as its frequency for the mode.
    float displayFrequency (const CaptureState&);
    // The root mean square of the left copy over trunc(length) samples (at least one) from
    // trunc(start), positions taken around the ring.
    float windowRms (const CaptureState&, float start, float length);

    // What the processor's transport said about the latest block, as the views read it each tick.
    struct TransportReading
    {
        bool blockPlaying = false; // the scope block's own playing flag
        int blockStart = 0;        // ring index where that block began
        double blockBeat = 0.0;    // beat at its start
        bool hostPlaying = false;
        double hostBeat = 0.0;
        bool internalRunning = false;
        double internalBeat = 0.0;
        int numerator = 4, denominator = 4;
    };
} // namespace quillotone::scope
