#pragma once

#include "model/NoteSequence.h"

#include <set>

// Whether an export range has anything in it: the export panel, the drag-out button and the MIDI
// writer ask before they render. Ranges as the "exportMidiRange" setting numbers them: 0 the whole
// sketch, 1 the loop, 2 the selection, 3 the song. Pure functions; the roll forwards to them.
namespace quillotone::renderrange
{
    struct Inputs
    {
        double sketchLengthBeats = 0.0; // the loop end while a loop is set, 999999 when unbounded
        double loopStart = 0.0;
        const NoteSequence::NoteList* notes = nullptr;
        const std::set<int>* selectedIds = nullptr;
        bool hasProcessor = false, playlistOn = false, playlistTrivial = true;
    };

    bool hasRenderRange (int range, const Inputs&);
    // A note that is not ghosted, or the song range of a playlist that adds something.
    bool hasRenderableNotes (int exportRange, const Inputs&);
} // namespace quillotone::renderrange
