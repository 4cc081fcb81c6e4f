#pragma once

// A voice that plays string harmonics sounds each key at the fifth partial of a string plucked
// under it, and the pluck's own partials (the string and its first few harmonics) sound with it at
// every onset. A held note outlasts the pluck and is read at the harmonic, but a fast run's note
// ends while the string's partials still outsound it, and the frames read the whole note at the
// string, some 27.9 semitones under its key. The voice's held notes show the pattern: each opens
// with partials at a fifth, two fifths and three fifths of its pitch that die within a few tenths
// of a second. Where most of them do, a short note whose own partials rise to the read's fourth
// (the string's partial just under the harmonic) and hold the fifth (the harmonic) over the read's
// fundamental and every partial above it is read again at its fifth partial, where that lands on
// the line's keys. A voice whose held notes open cleanly, a held note, and a short note whose read
// shows another partial pattern stay as read. Runs on the extraction worker, last, on the notes as
// every other pass left them.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples; only keys and cents change.
    void raiseRunNotesReadAtTheStringUnderTheirHarmonic (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat);
} // namespace quillotone::extract
