#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/RollView.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <set>

namespace quillotone
{

// Notes that could be joined into one: one ends where the next starts (within 1/32 beat) at nearly
// the same pitch (within 0.35 semitone at 7 samples across the joint). The earlier note of a pair is
// joinable, the later its partner; a note inside a chain is both.
struct JoinableNotes
{
    std::set<int> joinableNoteIds;
    std::set<int> joinPartnerNoteIds;
    std::uint64_t hash = 0;
    bool computed = false;

    bool empty() const noexcept { return joinableNoteIds.empty() && joinPartnerNoteIds.empty(); }
};

// Recomputes the two sets when the hash of the notes' timing and pitches changed.
void updateJoinableNotePairs (JoinableNotes&, const NoteSequence::NoteList& notes);
// Whether b starts where a ends at nearly a's pitch.
bool notesJoinable (const NoteData& a, const NoteData& b) noexcept;

// A joinable note is hatched with dark diagonals inside its shape; a partner only (not joinable
// itself) gets a dark and a light outline.
void drawJoinMark (juce::Graphics&, const juce::Path& noteShape, bool joinable, bool partner);

} // namespace quillotone
