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
    bool smartVoices = true; // chords become one gliding note per chord tone
    std::uint32_t seed = 42;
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

// The base pitch plus the first (start) or last (end) pitch point's value.
double noteStartPitch (const NoteData&) noexcept;
double noteEndPitch (const NoteData&) noexcept;

// Notes in the order a join visits them: by start, equal starts by note number.
void sortForJoin (std::vector<NoteData>&);

// Smart joining's melodic lines over notes sorted for the join: each chord (notes starting within
// 0.02 beat of its first) is matched to the voices that have ended by then, nearest pitch first, by
// a least-cost alignment; tones left over start new voices. Voices in creation order.
std::vector<std::vector<NoteData>> splitJoinVoices (const std::vector<NoteData>& sortedNotes);

// The seed voice v (0-based) of a Smart join uses, so two voices never slide alike.
constexpr std::uint32_t joinVoiceSeed (std::uint32_t seed, int v) noexcept
{
    return seed ^ ((std::uint32_t) (v + 1) * 0x9E3779B9u);
}

// The index of a note's last point that is not a trailing automatic end point (-1 without points).
int lastRealPointIndex (const NoteData&) noexcept;

// Two notes welded at their touching points: A's points before its last real point a, a bridge
// point half-way (in time and pitch) between A's point a and B's first point, then B's other points;
// one note from A's start to B's end at A's pitch, with A's look, both notes' edited lanes and
// pitch LFOs. Its id is left to the model. False (and nothing written) without a positive span or
// when a or B's first point is missing.
bool bridgeJoinedNote (const NoteData& a, int lastIndex, const NoteData& b, NoteData& joined, double& bridgeTime);

// The points of the indices (sorted, valid) merged into one at their mean time and value, placed
// after the last remaining point not later than it; LFOs follow their anchors. The new point's
// index, or -1 when an index is out of range.
int mergePitchPoints (NoteData&, std::vector<int> indices);

// Joins the notes of the ids as the settings say (Plain: one group; Smart: one note per voice, a
// voice of one note left as it is). No undo step. Returns the resulting ids, in voice order.
std::vector<int> joinNotesBySettings (NoteSequence&, const std::vector<int>& ids, const JoinSettings&);

} // namespace quillotone
