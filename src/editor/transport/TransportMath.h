#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace quillotone
{
    // What the editor's transport step reads from the processor once a tick.
    struct TransportReading
    {
        bool hostPlaying = false, ownPlaying = false;
        bool ownPreviewRunning = false; // an audition of kind 1 holds the own transport
        int playbackMode = 0;           // 1: trigger playback
        bool anyTriggerSlotActive = false;
        double hostBeats = 0.0, ownBeats = 0.0;
        double tempoBpm = 120.0;
        double nowMs = 0.0;            // millisecond counter
        double lastAudioBlockMs = 0.0; // 0 before the first block
        double beatsPerBar = 4.0;
        double loopStartBar = 1.0;
        // The roll's loop, and the sketch's counted loop.
        bool loopOn = false;
        double loopStart = 0.0, loopEnd = 0.0;
        double loopEndEffective = 16.0, loopCount = 0.0, loopWrapStart = 0.0;
    };

    // Carried between ticks: the jitter hold.
    struct TransportHold
    {
        bool playing = false;
        double heldBeat = 0.0;
    };

    struct TransportPosition
    {
        bool playingNow = false;
        bool ownCounts = false;
        bool stalled = false;
        bool triggerPlayback = false;
        bool stoppedThisTick = false;
        double transportBeat = 0.0;
    };

    // Playing, the audio stall, the loop wraps and the jitter hold of one tick.
    TransportPosition computeTransportPosition (const TransportReading& in, TransportHold& hold) noexcept;

    // The counted loop: with L the effective loop end, N the count and W the wrap start, a position
    // at or past L wraps to S + (p - S) mod (L - S) while N <= 0 (for ever) or p < (N - 1)(L - S) + L.
    double wrapCountedLoop (double position, double loopEndEffective, double loopCount, double loopWrapStart) noexcept;

    // How far back a playing position may step and still be held: 50 ms of the tempo, at least 0.02 beat.
    double jitterTolerance (double tempoBpm) noexcept;

    // The drawn playhead between transport updates. The tick stores where it drew and how fast it
    // runs; the display-refresh callback moves it on from there by the clock, at most half a second.
    struct PlayheadMotion
    {
        double lastBeat = -1.0;
        double lastSeconds = 0.0;
        double beatsPerSecond = 0.0;
        double loopEnd = -1.0;

        // lastBeat + clamp (now - lastSeconds, 0, 0.5) x rate, kept short of a positive loop end.
        double predict (double nowSeconds) const noexcept;
    };

    // The tick's drawn beat: near the prediction (within 0.25 beat) it eases towards the transport,
    // and a playhead already drawn up to 0.25 beat ahead stays where it is.
    double smoothedPlayheadBeat (double transportBeat, const PlayheadMotion& motion, double nowSeconds, double rate,
                                 double currentDrawnBeat) noexcept;

    // The x of the playhead in the roll: key area width + (width - key area) / visible beats x
    // (beat - view start), as a whole pixel.
    int playheadX (double beat, int keyAreaWidth, int rollWidth, double visibleBeats, double viewStartBeat) noexcept;

    // The strip to repaint when the playhead moves from oldX (-1: none) to newX, widened by the
    // margin; empty (width 0) when nothing moved. Full height is the caller's.
    struct PlayheadStrip
    {
        int x = 0, width = 0;
        bool empty() const noexcept { return width <= 0; }
    };
    PlayheadStrip playheadRepaintStrip (int oldX, int newX, int margin) noexcept;

    // The trigger slots' own playheads in the roll: each tick repaints only the strips they left and
    // the strips they are at.
    struct TriggerSlotStrips
    {
        static constexpr int count = 8;

        struct Slot
        {
            bool active = false;
            bool started = false; // the transport reached the slot's start
            double beat = 0.0;    // the slot's beat in the sketch; not finite when it draws nothing
        };

        std::array<int, count> x;
        std::array<bool, count> seen{};
        TriggerSlotStrips() { x.fill (-1); }

        // repaint (x, width) gets full-height strips; beatToX maps a sketch beat into the roll.
        void update (const std::array<Slot, count>& slots, const std::function<double (double)>& beatToX, int rollWidth,
                     int margin, const std::function<void (int x, int width)>& repaint);
    };
} // namespace quillotone

namespace quillotone
{
    // The metronome's beats as the header shows them: the processor stamps every beat it plays on
    // the high-resolution clock into a ring of 8; each tick shows those whose time has come.
    struct BeatFlash
    {
        static constexpr std::uint32_t ringSize = 8;

        struct Entry
        {
            double timeMs = 0.0;
            int beatInBar = 0, beatsPerBar = 0;
        };

        std::uint32_t readCount = 0;
        int beatIndex = -1, beatsPerBar = 0; // the tempo display's beat dots (-1: none)
        double lastTickMs = -1.0e9;          // the metronome button's flash
        bool accentTick = false;

        // One tick: returns whether the tempo display changed. count is the ring's entries written,
        // entry (i) reads entry i modulo 8.
        template <typename Read> bool update (std::uint32_t count, Read&& entry, double nowMs, bool playing)
        {
            bool changed = false;
            // A long stall: only the last 8 are still in the ring.
            if (count - readCount > ringSize && count - readCount < 0x80000000u)
                readCount = count - ringSize;
            while (readCount != count)
            {
                const Entry e = entry (readCount);
                if (e.timeMs > nowMs)
                    break;
                ++readCount;
                if (playing)
                {
                    beatIndex = e.beatInBar;
                    beatsPerBar = e.beatsPerBar;
                    lastTickMs = e.timeMs;
                    accentTick = e.beatInBar == 0;
                    changed = true;
                }
            }
            if (!playing && beatIndex >= 0)
            {
                beatIndex = -1;
                changed = true;
            }
            return changed;
        }
        // Whether the metronome button still draws its fading flash.
        bool flashing (double nowMs) const noexcept { return nowMs - lastTickMs < 220.0; }
    };
} // namespace quillotone
