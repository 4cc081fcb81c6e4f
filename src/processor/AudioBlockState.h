#pragma once

#include "processor/InstrumentSelection.h"
#include "processor/midi/InterfaceMidi.h"
#include "processor/midi/MidiBookkeeping.h"
#include "processor/playengine/PlayEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace quillotone
{
    // What the audio block carries from one block to the next beside the transport: routing flags
    // copied from the sketch settings, requests from the interface, the MIDI tables and the values
    // it publishes for the interface. Flags and requests are atomics; the rest is audio-thread state.
    struct AudioBlockState
    {
        // Routing flags (message thread writes, the block loads).
        std::atomic<bool> outputEnabled{true};        // "outputEnabled"
        std::atomic<bool> midiOutputEnabled{true};    // "midiOutputEnabled"
        std::atomic<bool> internalAudioEnabled{true}; // "internalAudioEnabled"
        std::atomic<bool> switching{false};           // the output is being switched on or off
        std::atomic<bool> muted{false};               // the editor's mute button
        std::atomic<bool> managerWheel{false};
        std::atomic<int> managerBendRange{2};
        std::atomic<int> playbackMode{0};
        std::atomic<bool> internalAudioSuspendedByUs{false}; // message thread only in practice

        // Requests.
        std::atomic<bool> panicRequest{false};
        std::atomic<int> testToneRemaining{0};
        // Raised on the audio thread, taken by the processor's message-thread timer.
        std::atomic<bool> notesNeedPreparing{false};

        // Published for the interface.
        std::atomic<uint64_t> processedBlocks{0};
        std::atomic<bool> bypassed{false};
        std::atomic<bool> hostBypassed{false}; // by the host or its bypass parameter, not a suspension
        std::atomic<bool> effectivePlaying{false};
        std::atomic<double> lastCallbackMs{0.0}, lastBlockMs{0.0}, lastNoteMs{0.0};
        // The last learnable message: its code (controller, -1 bend, -2 pressure) in the low 16 bits
        // and its channel in the high 16, one word so that a reader never pairs the code of one
        // message with the channel of another. Stored before the counter is raised.
        std::atomic<uint32_t> learnPair{0};
        std::atomic<uint32_t> learnCounter{0};
        std::atomic<uint64_t> heldInputLow{0}, heldInputHigh{0};

        // Audio-thread state.
        int blockCounter = 0;
        bool firstBypassed = false;
        float lastPlayTrigger = 0.0f;
        int lastStateIndex = 0;
        bool lastInternalAudio = true;
        InstrumentSelectionState instrument;
        InterfaceMidiRouter interfaceRouter;
        ChannelNoteSet heldInput;
        std::array<float, 17> channelBend{};
        SentExpressionTable sentExpression;
        juce::MidiBuffer deviceMidi; // what the MIDI input devices played for this block
        PlayEngine engine;
        double testTonePhase = 0.0;
    };
} // namespace quillotone
