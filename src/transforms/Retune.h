#pragma once

#include "model/NoteData.h"
#include "model/NoteSequence.h"
#include "transforms/Tunings.h"

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

namespace quillotone
{

// Applying a tuning to notes: a note keeps its key and gains, or has moved, pitch points so that it
// sounds at the tuned pitch. Edits go through the sequence's locked edits inside one batch, so a
// whole retune publishes once; the caller pushes the undo step before and resyncs after. Message
// thread.

// Retunes the notes with these ids. Roots come from fixedRootPc (0..11) when useFixedRoot is set,
// else from the lowest pitch sounding among the chosen notes at the note's start (or at each point).
void retuneSequenceNotes (NoteSequence&, const std::set<int>& noteIds, const TuningPreset&, bool useFixedRoot,
                          int fixedRootPc, double referenceHz);

// Retunes one note, or the points of it the filter names (null: all), against the roll's notes,
// which give the root when fixedRoot is negative. True when something changed; changes below 1e-4
// semitones are not written.
bool retuneNoteToTuning (NoteSequence&, int noteId, const TuningPreset&, const std::vector<NoteData>& contextNotes,
                         double referenceHz, int fixedRoot, const std::set<int>* pointFilter = nullptr);

// The preview line of one note: "E5   -13.7¢  (flatter)", or "C5   no change" within 0.01 cents.
// keyOverride, when 0 or more, stands for the note's key.
juce::String describeNoteRetune (const NoteData&, const TuningPreset&, int root, double referenceHz, int keyOverride = -1);

} // namespace quillotone
