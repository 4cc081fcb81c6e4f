#pragma once

#include "processor/playengine/ClapEvents.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// Hands the block's outgoing MIDI to a CLAP host. Normally every short message becomes a CLAP MIDI
// event; while CLAP note output is on, the MPE stream is turned into note events with note ids and
// per-note expressions (tuning, pressure, brightness, pan). Audio thread only, apart from
// requestReset, isOutputOpen and getNoteOnCount.
namespace quillotone
{
    // The MIDI settings the conversion reads; copied at the start of every call.
    struct ClapConversionSettings
    {
        double memberBendRange = 48.0;
        double managerBendRange = 2.0;
        double monoBendRange = 12.0;
        int outputMode = 0;
        bool multiChannel = false;
    };

    class ClapNoteConverter
    {
    public:
        struct ChannelState
        {
            double bend = 0.0; // semitones
            double pressure = 0.0;
            double brightness = 0.5;
            double pan = 0.5;
            bool pressureSeen = false;
            bool brightnessSeen = false;
            bool panSeen = false;
        };

        // clapNoteOutputOn: the processor's note-output flag; suspended: the processor's audio is
        // suspended, in which case the converting path writes nothing.
        void addOutboundEvents (clap::OutputEventQueue& queue, const juce::MidiBuffer& midi, int sampleOffset,
                                bool clapNoteOutputOn, bool suspended, const ClapConversionSettings& settings) noexcept;

        // Set by prepareToPlay and releaseResources: the next call ends every held note first.
        void requestReset() noexcept { resetRequested.store (true); }

        bool isOutputOpen() const noexcept { return outputOpen.load(); }
        std::uint64_t getNoteOnCount() const noexcept { return noteOnCount.load (std::memory_order_relaxed); }

        const clap::NoteTracker& getTracker() const noexcept { return tracker; }
        const ChannelState& getChannelState (int channel) const noexcept { return state[(size_t)channel]; }
        std::int32_t peekNextNoteId() const noexcept { return nextNoteId; }
        void setNextNoteIdForTesting (std::int32_t id) noexcept { nextNoteId = id; }

    private:
        bool isMpeLayout() const noexcept { return settings.outputMode == 0 && !settings.multiChannel; }
        bool isManager (int channel) const noexcept { return isMpeLayout() && channel == 0; }
        double tuningFor (int channel) const noexcept;
        void sendTuningToHeld (clap::OutputEventQueue& q, std::uint32_t time, int channel) noexcept;
        void pushMidi (clap::OutputEventQueue& q, std::uint32_t time, const std::uint8_t* data, int size) noexcept;
        void convert (clap::OutputEventQueue& q, std::uint32_t time, const std::uint8_t* data, int size) noexcept;
        std::int32_t takeNoteId() noexcept;

        clap::NoteTracker tracker;
        std::array<ChannelState, clap::NoteTracker::numChannels> state{};
        ClapConversionSettings settings;
        std::int32_t nextNoteId = 0;
        std::atomic<bool> outputOpen{false};
        std::atomic<bool> resetRequested{false};
        std::atomic<std::uint64_t> noteOnCount{0};
    };
} // namespace quillotone
