#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/RollSelection.h"
#include "pianoroll/scope/OscilloscopeWindows.h"

#include <utility>
#include <vector>

// What the roll's visualiser windows read of the roll, worked out from the roll's local copy of
// the notes (no lock: the copy is the message thread's own). Plain functions, so each rule can be
// checked on a handful of notes. Message thread.
namespace quillotone::scope
{
    // 440 x 2^((n + bend - 69) / 12) for the first note with the id, its bend at the playhead; 0
    // when no note has it.
    float noteFrequency (const NoteSequence::NoteList&, int noteId, double playheadBeat);
    // The primary note, else the smallest selected id, as (id, note number); (-1, -1) when
    // neither names a note there is.
    std::pair<int, int> focusedNote (const NoteSequence::NoteList&, const RollSelection&);
    // 0.5 while stopped or over a rest; else the largest pressure x velocity / 127 of the notes
    // (not ghosted) with start <= playhead < end.
    float playLevel (const NoteSequence::NoteList&, bool playing, double playheadBeat);
    // One hit for each note (not ghosted, list order) with from < start <= to.
    std::vector<OscilloscopeWindow::GrooveHit> grooveHits (const NoteSequence::NoteList&, double from, double to);
} // namespace quillotone::scope
