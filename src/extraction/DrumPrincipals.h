#pragma once

// A kettle drum's stroke sounds its principal with a few strong modes close over it, at no
// harmonic of it (here some 7.5 and 9.5 semitones up), and more past the octave. The frames can
// settle on one of those near modes, or on a period an octave under the principal, and read the
// stroke there: several semitones over its key, or an octave under. One drum plays the whole
// line, so its strokes share one pattern of modes over the principal each read, and most strokes
// are read right: their risen peaks, placed against the peak at each read, pile up at the modes'
// places. Where that pattern holds a mode within the octave that no harmonic voice sounds and a
// second one off every harmonic, a stroke moves to a strong peak of its own several semitones
// under the read (or about an octave over it) where the pattern's modes are filled clearly better
// than from the read. Runs on the extraction worker, once every other pass has placed the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void keyDrumStrokesAtThePrincipalTheirModesPointTo (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat);
} // namespace quillotone::extract
