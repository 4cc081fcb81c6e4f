#pragma once

#include "processor/TransportState.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace quillotone
{
    // What one block learns from the host's play head.
    struct HostTransport
    {
        bool hasPosition = false;
        double ppq = 0.0;
        std::optional<double> bpm;
        bool isPlaying = false;
        bool isLooping = false; // counts only with a loop longer than 1e-6 beats
        double loopStart = 0.0;
        double loopEnd = 0.0;
        uint32_t timeSignature = 0; // packed, 0 when absent or unusable

        static HostTransport fromPlayHead (juce::AudioPlayHead* playHead) noexcept;
    };

    // The processor's own transport. The interface starts, stops and locates it through the atomics.
    struct InternalTransport
    {
        std::atomic<bool> playing{false};
        std::atomic<double> position{0.0};
        std::atomic<bool> stopRequest{false};
        double returnPosition = 0.0; // where a stop sends the transport back to
    };

    // An audition plays a note list on the internal transport over its own range.
    struct AuditionTransport
    {
        std::atomic<bool> active{false};
        std::atomic<uint32_t> generation{0};
        int source = 0;
        double start = 0.0;
        double end = 0.0;
        bool loop = false;
    };

    // Trigger playback runs the internal transport on behalf of trigger cues.
    struct TriggerTransport
    {
        bool active = false;
        int startedState = 0; // 1 right after the first trigger start
        bool started = false; // a trigger has started since playback began
        bool monoMode = false;
        bool loopWhileHeld = true;
        double lastPlayedNoteEnd = 0.0; // end of the last note of the played list
        bool hasCue = false;
        double cueStart = 0.0;
        double cueEnd = -1.0;
        double cueLoopBack = -1.0;
    };

    // Per-block inputs that are not transport state.
    struct BlockSettings
    {
        double sampleRate = 44100.0;
        int numSamples = 0;
        double storedTempo = 120.0; // "tempoBpm"
        uint32_t storedTimeSignature = packTimeSignature (4, 4);
        double loopStartBar = 1.0;          // 1 means sketch beat 0 is the host's first bar
        double loopCount = 0.0;             // 0 or less loops for ever
        int playOffsetMs = 0;               // positive plays the sketch later
        bool snapshotHasBoundNotes = false; // the played snapshot carries a stored state's notes
        bool patternSwitchPending = false;
        bool stateIndexPending = false;
    };

    // One stretch of the play engine's range within the block.
    struct EngineStretch
    {
        double startBeat = 0.0;
        double endBeat = 0.0;
        int firstSample = 0;
        int numSamples = 0;
    };

    struct BlockPlan
    {
        double tempo = 120.0;
        uint32_t timeSignature = 0;
        double unfoldedPosition = 0.0;
        double position = 0.0; // the block's beat in the sketch
        double blockBeats = 0.0;
        bool hostPlaying = false;
        bool plays = false;            // the transport runs in this block
        bool effectivePlaying = false; // plays, or the stop tail still runs
        bool internalStopped = false;  // this block stopped the internal transport
        bool resyncRequested = false;  // the play offset changed while playing
        double offsetBeats = 0.0;
        int numStretches = 0; // 0 when the block does not play
        EngineStretch stretches[2];
        bool split = false;
        double pendingWrapShift = 0.0;  // beats folded back in trigger playback
        bool triggerGateClosed = false; // mono trigger playback ran past its last note
    };

    // The transport side of the audio block: reads the host's position, maps it onto the sketch
    // (start bar, counted pattern loop, range override), advances the internal transport, runs the
    // stop tail and the play offset, and splits the engine's range at the loop end. Audio thread only;
    // it carries a few values from block to block and allocates nothing.
    class BlockTransport
    {
    public:
        BlockPlan process (const HostTransport& host, const TransportBlock& loop, const BlockSettings& settings,
                           InternalTransport& internal, AuditionTransport& audition,
                           TriggerTransport& trigger) noexcept;

        // Back to the stopped state (after a stop request or a new prepare).
        void reset() noexcept;

        // Carried values, for the pattern gate of the next block and the interface.
        bool loopWrapped() const noexcept { return wrapped; }
        bool gateWrapped() const noexcept { return gateWrappedFlag; }
        bool barBoundary() const noexcept { return barBoundaryFlag; }
        bool loopSplit() const noexcept { return loopSplitFlag; }
        int stopTailSamples() const noexcept { return stopTail; }
        double lastPlayOffsetEnd() const noexcept { return lastOffsetEnd; }

    private:
        bool wrapped = false;
        double previousBlockPosition = -1.0;
        double lastOffsetEnd = -1.0;
        double lastEngineStart = -1.0;
        bool wasPlaying = false;
        int stopTail = 0;
        bool previousPlaying = false;
        int lastPlayOffsetMs = 0;
        bool gateWrappedFlag = false;
        bool loopSplitFlag = false;
        bool barBoundaryFlag = false;
    };
} // namespace quillotone
