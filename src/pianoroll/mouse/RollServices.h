#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/RollState.h"

#include <juce_core/juce_core.h>

#include <functional>

// Small roll services the press and release reach: the loop range, the notes' end in whole bars
// and the preview audition's restart with its log line. Message thread.
namespace quillotone
{
    using StatusFn = std::function<void (const juce::String& text, int durationMs)>;

    // Loop start = max (0, start), end = max (end, start + 1); looping turns on and the status line
    // says "Loop <start> - <end> b" (two decimals) for 4000 ms.
    void setLoopRange (RollState&, double startBeat, double endBeat, const StatusFn& status);

    // The end of the last note raised to a whole number of bars, at least one bar.
    double getNotesEndInWholeBars (const NoteSequence::NoteList&, double beatsPerBar) noexcept;

    // Restarts the preview audition (when one is installed) and writes the line to the debug log.
    void logRestartAudition (const std::function<void()>& restart, const std::function<void (const juce::String&)>& log = {});
} // namespace quillotone
