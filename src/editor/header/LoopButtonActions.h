#pragma once

#include "model/NoteSequence.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>

namespace quillotone
{
struct SketchSettings;

// The sketch's loop as the loop button sees it: "loopWrapStart", "loopEndBeat", "loopEndManual"
// (the loop has a range) and "loopMarkerGhosted" (the loop is off).
struct LoopValues
{
    double wrapStart = 0.0, endBeat = -1.0;
    bool endManual = false, ghosted = true;
    bool isOn() const noexcept { return !ghosted; }
};

LoopValues readLoopValues (const SketchSettings&);
void writeLoopValues (SketchSettings&, const LoopValues&);

// The beat span of the selected notes, when any is selected.
std::optional<std::pair<double, double>> selectedNotesSpan (const NoteSequence::NoteList& notes, const std::set<int>& ids,
                                                            int primaryId);
// The end of the last note, rounded up to whole bars (one bar for no notes).
double notesEndInWholeBars (const NoteSequence::NoteList& notes, double beatsPerBar);

// Whether a click would loop the selection: it exists and differs from the loop that is on.
bool selectionMakesNewLoop (const LoopValues&, std::optional<std::pair<double, double>> selection);

// What one click on the loop button does to the values; the message to show, if any.
struct LoopClickResult
{
    LoopValues values;
    juce::String message; // "Loop on  a - b b" or "Loop off" (shown 1500 ms), or empty
};
LoopClickResult clickLoopButton (LoopValues, std::optional<std::pair<double, double>> selection, double notesEndBars,
                                 double playbackEnd);

// The loop button's tooltip for the loop state.
juce::String describeLoopState (const LoopValues&, bool hostLoopInCharge);
} // namespace quillotone
