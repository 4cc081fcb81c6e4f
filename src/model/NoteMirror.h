#pragma once

#include "model/NoteData.h"

#include <vector>

// Mirrors of a note's insides in time and in pitch (reverse and invert of a selection, Free
// Transform's time mirror). Plain functions on values.
namespace quillotone
{

// Each point's time t becomes 1 - t and its handles swap ends with x negated (new in = (-old out x,
// old out y), new out = (-old in x, old in y)); flags stay; then a stable sort by time. Returns the
// map from each old index to its new one.
std::vector<int> mirrorPointsInTime (std::vector<PitchPoint>& points);

// Everything inside the note runs backwards (its start is the caller's): the pitch and expression
// lanes, every LFO's range, levels, anchors and point lists, and the chop's range, slices, rhythm
// events, envelopes and anchors. Reversing twice gives the note back.
void reverseNoteInsides (NoteData&);

// The note mirrored about sum / 2 semitones: its number becomes round (sum - number) clamped to
// 0..127, the rest goes into an offset; pitch points and pitch LFO levels and generated points
// become offset - value with vertical handles negated. Micro-pitch and expression lanes stay.
void invertNotePitch (NoteData&, double sum);

} // namespace quillotone
