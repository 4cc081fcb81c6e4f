#pragma once

#include "processor/playengine/ClapEvents.h"

#include <juce_core/juce_core.h>

// What the processor tells hosts about itself: name, tail, the Bitwig Studio test and the CLAP
// capability answers, as plain functions the processor's overrides (and a CLAP wrapper) forward to.
namespace quillotone
{
    juce::String processorName (bool midiEffectBuild);
    double processorTailLengthSeconds() noexcept;

    // True when the host executable's path names Bitwig Studio.
    bool hostPathIsBitwig (const juce::String& hostPath);
    // Asked of the framework once per process; every later call returns the stored answer.
    bool isHostBitwig();

    namespace clapcaps
    {
        // The only audio input, "Voice Sidechain", is published as the main input port.
        bool isInputMainPort (int portIndex) noexcept;
        // The processor writes its outbound events itself while CLAP note output is on, and keeps doing
        // so until the event writer has closed its note output (so held notes get their note-offs).
        bool supportsOutboundEvents (bool clapNoteOutputOn, bool writerOutputOpen) noexcept;
        bool supportsClapNoteDialect (bool isInputPort, bool hostIsBitwig) noexcept;
        bool prefersClapNoteDialect (bool isInputPort, bool hostIsBitwig, bool clapNoteOutputOn) noexcept;
    } // namespace clapcaps

    // The event writer's note routines. Each event is pushed on its own; a refused push is dropped.
    void sendClapNoteEvent (clap::OutputEventQueue& queue, std::uint16_t type, std::uint32_t time, std::int32_t noteId,
                            int channel, int key, double velocity) noexcept;
    void sendClapNoteExpression (clap::OutputEventQueue& queue, std::uint32_t time, std::int32_t expressionId,
                                 std::int32_t noteId, int channel, int key, double value) noexcept;
    void releaseAllClapNotes (clap::NoteTracker& tracker, clap::OutputEventQueue& queue, std::uint32_t time) noexcept;
    void releaseClapNotesOfChannel (clap::NoteTracker& tracker, clap::OutputEventQueue& queue, std::uint32_t time,
                                    int channel) noexcept;
    void sendClapChannelExpression (const clap::NoteTracker& tracker, clap::OutputEventQueue& queue, std::uint32_t time,
                                    int channel, std::int32_t expressionId, double value) noexcept;
} // namespace quillotone
