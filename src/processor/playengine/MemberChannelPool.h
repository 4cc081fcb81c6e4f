#pragma once

#include "processor/playengine/EngineMidi.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace quillotone
{
    // One member channel of the lower MPE zone. Index i (0..13) is MIDI channel i + 2.
    struct MemberChannel
    {
        bool active = false;
        int noteId = -1;     // id exactly as in the played notes (trigger slot bits included)
        int noteNumber = 0;  // the note-on's note number, reused by the note-off
        double start = 0.0;  // note start in beats when the channel took the note (or last updated)
        double end = 0.0;    // note end in beats, same
        int lastBend = 8192; // last values sent on the channel
        int lastPressure = 0;
        int lastSlide = 0;
        int lastPan = 0;
        int noteOnSample = -1;  // sample of the note-on inside the current call, -1 outside it
        int refreshSample = -1; // sample at which the next expression step is forced, -1 for none
        std::uint64_t releaseSeq = 0;
        std::uint64_t noteOnSeq = 0;
    };

    // The 14 member channels of the MPE output: hands a free channel to each starting note (the one
    // released longest ago, so recent release tails are left alone), steals the oldest note started
    // before the current call when all are busy, and releases channels on stops, resets and trigger
    // releases. Audio thread only, except activeCount, which other threads read.
    class MemberChannelPool
    {
    public:
        static constexpr int numChannels = 14;

        // Status nibble of a member channel index (MIDI channels 2..15).
        static constexpr int nibbleOf (int index) noexcept { return index + 1; }

        // The writing operations take a juce::MidiBuffer or the play engine's event list
        // (enginemidi::EngineEvents).

        // A free channel, or a stolen one (with a note-off at sample), or -1.
        template <typename Out> int allocate (Out& out, int sample) noexcept;

        // Note-off (velocity 0) at sample for every active channel, counted; activeCount becomes 0.
        template <typename Out> void releaseAll (Out& out, int sample = 0) noexcept;
        // Note-offs for the active channels, then reset.
        template <typename Out> void resetWithNoteOffs (Out& out) noexcept;
        // Every channel to its reset values, rotation 0, activeCount 0; counters keep growing.
        void reset() noexcept;
        // Releases the channels whose note id carries the trigger slot; returns how many.
        template <typename Out> int releaseTriggerSlot (Out& out, int sample, int slot) noexcept;

        // Note-off with velocity on the channel at sample, then the counted-release bookkeeping.
        template <typename Out> void release (Out& out, int index, int sample, int velocity) noexcept;

        // Marks the channel as sounding a new note and returns its note-on sequence number.
        std::uint64_t startNote (int index, int noteId, int noteNumber, double start, double end) noexcept;

        // Channels started from now on cannot be stolen until the next call begins.
        void beginCall() noexcept { stealThreshold = noteOnCounter + 1; }

        int countActive() const noexcept;
        // Stores the active count for other threads (the play engine calls it after changes).
        void storeActiveCount (int count) noexcept { activeCount.exchange (count); }
        void refreshActiveCount() noexcept { storeActiveCount (countActive()); }
        int getActiveCount() const noexcept { return activeCount.load (std::memory_order_relaxed); }

        // Index of the active channel holding the note id, or -1.
        int findActive (int noteId) const noexcept;

        MemberChannel& channel (int index) noexcept { return channels[(size_t)index]; }
        const MemberChannel& channel (int index) const noexcept { return channels[(size_t)index]; }
        int getRotation() const noexcept { return rotation; }
        std::uint64_t getNoteOnCounter() const noexcept { return noteOnCounter; }
        std::uint64_t getReleaseCounter() const noexcept { return releaseCounter; }

    private:
        void markReleased (int index) noexcept;

        std::array<MemberChannel, numChannels> channels{};
        int rotation = 0;
        std::uint64_t releaseCounter = 0;
        std::uint64_t noteOnCounter = 0;
        std::uint64_t stealThreshold = 1;
        std::atomic<int> activeCount{0};
    };
} // namespace quillotone
