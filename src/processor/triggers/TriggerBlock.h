#pragma once

#include "processor/midi/MidiRecorder.h"
#include "processor/playengine/MultiChannelMapper.h"
#include "processor/SketchSettings.h"
#include "processor/triggers/TriggerClipPlayer.h"
#include "processor/triggers/TriggerPlayback.h"
#include "processor/triggers/TriggerState.h"

#include "model/NoteSequence.h"

#include <atomic>
#include <limits>
#include <span>
#include <utility>

namespace quillotone
{
    // What the audio block keeps for trigger playback, MIDI recording and the multi-channel output
    // mapping (TriggerBlock.cpp): the settings it loads every block, the published cue and route
    // snapshots, and the objects the audio thread runs. Everything is sized at construction or by the message
    // thread's prepare, so the block never allocates for it.
    struct TriggerBlockState
    {
        // Sketch settings the block loads (message thread writes through applySettings).
        std::atomic<int> polyMode{0};          // "triggerPolyMode"
        std::atomic<int> triggerNote{-1};      // "triggerNote"
        std::atomic<bool> loopWhileHeld{true}; // "triggerLoopWhileHeld"
        std::atomic<bool> tieAtLoop{false};    // "triggerTieAtLoop"
        std::atomic<bool> multiChannelOut{false};
        std::atomic<int> multiChLo{1}, multiChHi{8};

        // Kept set by the playlist while its trigger-clip sequence holds notes.
        std::atomic<bool> triggerClipsPresent{false};
        // Record switches of the MIDI record settings.
        RecorderControls record;

        TriggerStatePublisher publisher;
        TriggerPlayback playback;
        TriggerClipPlayer clips;
        MidiRecorder recorder;
        MultiChannelMapper mapper;

        // Published for the interface: the sketch beat the latest poly slot plays, NaN when none.
        std::atomic<double> polyDisplayBeat{std::numeric_limits<double>::quiet_NaN()};

        // Audio-thread state carried between blocks.
        double pendingWrapShift = 0.0;
        // The snapshots the current block pinned (null outside trigger playback).
        const PublishedTriggerCues* blockCues = nullptr;
        const PublishedTriggerModRoutes* blockRoutes = nullptr;
        double recordClockMs = 0.0; // audio time of sample 0 of the block, from the samples processed

        void applySettings (const SketchSettings& s) noexcept
        {
            polyMode.store (s.triggerPolyMode);
            triggerNote.store (s.triggerNote);
            loopWhileHeld.store (s.triggerLoopWhileHeld);
            tieAtLoop.store (s.triggerTieAtLoop);
            multiChannelOut.store (s.multiChannelOut);
            multiChLo.store (s.multiChLo);
            multiChHi.store (s.multiChHi);
        }
    };

    // The trigger snapshots and the trigger-clip notes one block holds; released when the block ends.
    class TriggerBlockHold
    {
    public:
        TriggerBlockHold() = default;
        explicit TriggerBlockHold (TriggerStatePublisher& p) noexcept : publisher (&p)
        {
            cues = p.pinCues();
            routes = p.pinRoutes();
        }
        TriggerBlockHold (TriggerBlockHold&& other) noexcept
            : publisher (std::exchange (other.publisher, nullptr)), cues (other.cues), routes (other.routes),
              clipNotes (std::move (other.clipNotes))
        {
        }
        TriggerBlockHold& operator= (TriggerBlockHold&&) = delete;
        TriggerBlockHold (const TriggerBlockHold&) = delete;
        ~TriggerBlockHold()
        {
            if (publisher != nullptr)
            {
                publisher->releaseCues();
                publisher->releaseRoutes();
            }
        }

        TriggerStatePublisher* publisher = nullptr;
        const PublishedTriggerCues* cues = nullptr;
        const PublishedTriggerModRoutes* routes = nullptr;
        NoteSequence::SnapshotGuard clipNotes;
    };
} // namespace quillotone
