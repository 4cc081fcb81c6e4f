#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/NoteTimeIndex.h"

#include <array>
#include <cstdint>

namespace quillotone
{

// The roll's own copies of one sequence's notes and CC lanes, so painting and hit tests need no
// lock, refreshed whenever the sequence's version moves. Message thread only; owned by the roll.
struct RollModel
{
    NoteSequence::NoteList localNotes;
    NoteSequence::CCLaneList localCcLanes;
    // The shared notes the local copies were last taken from: a note still shared at the same place
    // is unchanged (shared notes are immutable), so a resync copies only the notes that changed.
    SharedNoteList lastShared;
    std::uint64_t seenSequenceVersion = ~std::uint64_t{0};
    std::uint64_t seenCCVersion = ~std::uint64_t{0};
    std::array<std::uint64_t, 2> pitchesInUse{}; // bit n: MIDI n sounds in some local note
    int copies = 0; // how many times the copies were taken (for tests and the performance report)
    // The latest start + length of the local notes, and of the unghosted ones, as a walk taking the
    // larger from 0 finds it, kept with each copy: what the canvas, the scroll's end and the
    // sketch's length are measured from, read by every frame and press without a walk.
    double notesEnd = 0.0, unghostedEnd = 0.0;

private:
    mutable NoteTimeIndex index;

public:

    // Copies notes and lanes (two separate lock-and-copy steps) when the version moved.
    bool resyncFromSequence (NoteSequence& sequence);
    // Copies the CC lanes alone when their own version moved (lane edits leave the notes' version).
    bool resyncCCLanes (NoteSequence& sequence);
    void updatePitchesInUse() noexcept;
    void updateNotesEnd() noexcept;
    // The local notes' interval index over time, built at its first use after the copies were
    // taken (painting a part of the roll visits only the notes that meet it).
    const NoteTimeIndex& timeIndex() const;
    // The first local note with this id (list order), or null, from the index's ids.
    const NoteData* findLocal (int id) const;
    bool isPitchInUse (int note) const noexcept
    {
        return note >= 0 && note < 128 && ((pitchesInUse[(size_t) (note >> 6)] >> (note & 63)) & 1u) != 0;
    }
};

} // namespace quillotone
