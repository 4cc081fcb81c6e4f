#pragma once

#include "model/NoteData.h"

#include <cstdint>
#include <vector>

class NoteSequence;

namespace quillotone
{

// How joined notes slide from one pitch to the next: a fixed transition, or one drawn per
// transition from a range by a seeded hash (the same seed gives the same curve).
struct JoinSettings
{
    double transitionBeats = 0.5;
    bool randomize = false;
    double randomMinBeats = 0.01, randomMaxBeats = 1.0;
};

// The length of the k-th transition of a group (k counts the group's sorted events).
double joinTransitionLengthAt (const JoinSettings&, std::uint32_t seed, int k) noexcept;

// The joined pitch curve of notes sorted by start (relative to the first note's pitch, times of
// the joined span): each note's pitch held, its own points kept, a slide just before each start
// (and back when a note inside another ends). Empty when fewer than two notes or no span.
std::vector<PitchPoint> joinedPitchCurve (const std::vector<NoteData>& sortedNotes, const JoinSettings&, std::uint32_t seed);

// Replaces the notes in the model by one note spanning them, at the first note's pitch, with the
// joined curve, the edited expression lanes and the pitch LFOs carried over, and the first note's
// look (the last note's release velocity). Publishes once and records no undo step. Returns the
// new note's id, or -1 when fewer than two notes or no positive span.
int joinNoteGroup (NoteSequence&, std::vector<NoteData> notes, std::uint32_t seed, const JoinSettings&);

} // namespace quillotone
