#pragma once

#include "model/NoteData.h"

#include <vector>

// A note as a stack of detuned copies ("voices"), like a synthesizer's unison: the voices' offsets
// spread evenly over +-depth semitones (an odd count keeps one voice in tune), each copy's pitch
// curve raised by its offset times the depth curve's value (0..1) along the note.
namespace quillotone
{
// One unchanged copy when voices < 2 or depth < 0.0001. An empty depth curve is 1 everywhere.
std::vector<NoteData> buildUnisonNotes (const NoteData& source, int voices, double depth,
                                        const std::vector<PitchPoint>& depthCurve);

// The offsets of the voices, lowest first, in semitones.
std::vector<double> unisonOffsets (int voices, double depth);
} // namespace quillotone
