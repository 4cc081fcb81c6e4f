#pragma once

#include "model/NoteData.h"

#include <vector>

// A note as a stack of detuned copies ("voices"), like a synthesizer's unison: the voices' offsets
// spread evenly over +-detune semitones (an odd count keeps one voice in tune), each copy's pitch
// curve raised by its offset times the depth envelope's value (clamped to 0..1) along the note.
// Pure; the dialog, the repeat of the last unison and the quick preview all build through it.
namespace quillotone
{
// The voices, lowest offset first, each with note id 0 (the inserting code hands out ids). One
// unchanged copy when voices < 2 or detune < 0.0001. An empty envelope is 1 everywhere. Only the
// pitch lane, the stack group and the pitch LFOs' spans, base values and curves change.
std::vector<NoteData> buildUnisonNotes (const NoteData& source, int voices, double detune,
                                        const std::vector<PitchPoint>& depthEnvelope);

// The offsets of the voices, lowest first, in semitones; empty below two voices.
std::vector<double> unisonOffsets (int voices, double detune);
} // namespace quillotone
