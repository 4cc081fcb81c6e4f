#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/RollState.h"
#include "processor/ProcessorRecords.h"

#include <juce_core/juce_core.h>

#include <functional>

// Small roll services the press and release reach: the loop range, the notes' end in whole bars
// and the preview audition's restart with its log line. Message thread.
namespace quillotone
{
    using StatusFn = std::function<void (const juce::String& text, int durationMs)>;

    // The loop over the roll's fields: loopEndSet (with loopRangeSet) says markers exist, unbounded
    // says the loop is switched off (its markers ghosted); loopOn follows !unbounded for the transport.
    enum class LoopKind { set, automatic, switchedOff, none };
    LoopKind loopKindOf (const RollState&) noexcept;
    void setLoopGhosted (RollState&, bool ghosted) noexcept;

    // Loop start = max (0, start), end = max (end, start + 1); the loop is set and the status line
    // says "Loop <start> - <end> b" (two decimals) for 4000 ms.
    void setLoopRange (RollState&, double startBeat, double endBeat, const StatusFn& status);

    // No markers: start 0, no end, switched off; "Loop markers cleared" for 4000 ms.
    void clearLoopMarkers (RollState&, const StatusFn& status);

    // The end of the last note raised to a whole number of bars, at least one bar; four bars
    // without notes.
    double getNotesEndInWholeBars (const NoteSequence::NoteList&, double beatsPerBar) noexcept;
    // The same from the notes' latest end (start + length) already known, and whether there are none.
    double getNotesEndInWholeBarsFrom (double notesEnd, bool noNotes, double beatsPerBar) noexcept;

    // The time selection has a length (beyond 1e-6 beats).
    bool timeSelectionCounts (const RollState&) noexcept;
    // The selection would make a loop other than the one playing.
    bool canLoopSelection (const RollState&) noexcept;

    // The loop button's tooltip: the first of the host's loop, the selection, no markers, the loop
    // on (what a click does), the loop off.
    juce::String describeLoopState (const RollState&, double sketchLengthBeats, bool hostLoopInCharge);

    // The loop button's click: loops the selection, makes a loop to notesEndBars, or switches the
    // loop; sketchLength gives the length after the switch for the "Loop on" message.
    void toggleLoop (RollState&, double notesEndBars, const std::function<double()>& sketchLength, const StatusFn& status);

    // beat / bar + 1 with two decimals, trailing zeros and point dropped: "1", "1.5", "3.25".
    juce::String formatBarPosition (double beatsPerBar, double beat);

    // The first note 48..127 no cue takes (a cue takes its note, and an enabled all-octaves cue its
    // whole pitch class); -1 when every one is taken.
    int firstFreeTriggerNote (const std::vector<TriggerCue>&) noexcept;

    // Restarts the preview audition (when one is installed) and writes the line to the debug log.
    void logRestartAudition (const std::function<void()>& restart, const std::function<void (const juce::String&)>& log = {});
} // namespace quillotone
