#pragma once

// A slow voice (a bowed or sung ensemble, a pad) that moves to a new note keeps sounding the old
// one in its release while the new one swells, so the level shows no attack and the pitch frames
// follow the old note until the new one is the louder: the new note is placed late, by up to the
// length of its swell. Its own partials show where it begins: this pass measures, for a note that
// follows a note of another pitch, the energy at those of its harmonics that lie clear of the old
// note's, and moves its start back to where that energy began its rise from the floor it had
// under the old note (or, where the old note's leakage keeps them up all along, to where they
// climb from that raised floor). Runs on the extraction worker, after the onsets are refined.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples. A note moved earlier
    // cuts the one before it where it now starts.
    void startNotesWhereTheirPartialsRise (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                           double sampleRate, double tempoBpm, double startBeat, double minNoteSec);
} // namespace quillotone::extract
