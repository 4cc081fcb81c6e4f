#pragma once

#include "model/NoteSequence.h"

// The roll benchmarks' sketch: 10,000 notes on even rows from 60 to 82, twelve per beat column,
// half of them curved.
namespace rollbench
{
    constexpr int kNotes = 10000;

    inline void fill (NoteSequence& seq)
    {
        NoteSequence::NoteList notes;
        notes.reserve (kNotes);
        for (int i = 0; i < kNotes; ++i)
        {
            NoteData n;
            n.id = i + 1;
            n.noteNumber = 60 + 2 * (i % 12);
            n.startBeat = (i / 12) * 1.0;
            n.lengthBeats = 0.5;
            if (i % 2 == 0)
                n.pitchPoints = {{0.0, 0.0}, {0.5, 0.4}, {1.0, 0.0}};
            notes.push_back (std::move (n));
        }
        seq.setNotes (notes);
    }
} // namespace rollbench
