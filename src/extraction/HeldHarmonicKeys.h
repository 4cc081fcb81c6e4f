#pragma once

// A low plucked voice's short run note can be read from a stray partial five to eleven semitones
// under its key, loud over the note's first tenth of a second. Passes that test the note alone (a
// rise in level, its own harmonics) decline it in a fast run, where the notes run into each other.
// The voice's held notes show what its tone is: a fundamental that leads and a second harmonic
// close under it, or its first three harmonics all at the top. A short note whose read sounds next
// to none of that second harmonic, or far less of the three than a key five to eleven semitones up,
// while that key sounds them, is read at the stray partial, and takes that key. Runs on the
// extraction worker, last of the passes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // In a take whose held notes (half a second or longer, at least two) sound their fundamental
    // at the top of their spectrum and their second harmonic close under it, a short note at or
    // near middle C or below whose read's second harmonic lies far under its fundamental moves up
    // to the key five to eleven semitones above whose fundamental and second harmonic both sound.
    // In a take whose held notes sound their first three harmonics all at the top, such a note
    // moves to the key there whose first three all sound, well over the read's weakest.
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void keyShortLowNotesByTheHarmonicsTheirVoiceHolds (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat);
} // namespace quillotone::extract
