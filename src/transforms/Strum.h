#pragma once

#include "model/NoteData.h"

#include <cstdint>
#include <set>
#include <vector>

namespace quillotone
{

// How the Strum tool spreads each chord of a selection.
struct StrumSettings
{
    double amountBeats = 0.125;      // the whole spread of a chord
    int direction = 0;               // 0 Up (lowest first), 1 Down, 2 Random
    bool maintainEnds = true;        // the notes still end where they did (at least 1/32 beat kept)
    std::vector<PitchPoint> curve;   // timing curve: fraction = clamp (v + 1, 0, 1) at t = k / (m - 1)
    std::uint32_t seed = 42;         // the random order's
};

// One strummed note: where it now starts and how long it is.
struct StrummedNote
{
    int id = -1;
    double startBeat = 0.0, lengthBeats = 0.0;
};

// The selected notes split into chords (a start more than the tolerance after the previous one
// opens a new chord: 0.18 beat, or min (3.5 x the median start gap, 0.18) when that median is above
// 1e-6, and never below 0.02) and each chord of two or more notes spread by the settings, measured
// from the starts given. Nothing for an empty selection, fewer than two notes or an amount below
// 0.001 beat; one-note chords are not in the result.
std::vector<StrummedNote> strumNotes (const std::vector<NoteData>& notes, const std::set<int>& selection,
                                      const StrumSettings& settings);

// The chord tolerance of a set of starts, as above.
double strumChordTolerance (std::vector<double> starts);

} // namespace quillotone
