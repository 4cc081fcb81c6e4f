#pragma once

// On a voice whose notes swell in slowly over the release of the one before (a pad, a choir, a slow
// ensemble), a new key's first frames are read at the old key: its release still stands louder
// there than the new key's partials, so the note takes the key of the note it touches and the
// repeat passes join the two. What tells them apart is what changed at the start: a repeat climbs
// at its own key again, while here the own key only fades and another key's sum grows several
// times over, at partials of its own. Such a note takes the key that grew (or the key an octave under
// it, where that key's odd partials grew as well). Runs on the extraction worker, once the first
// onset and decay passes have placed the notes, before the repeats without an attack are joined.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void keyRepeatsByTheKeyThatGrewAtTheirStart (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                 double sampleRate, double tempoBpm, double startBeat);

    // The same across a short rest: the note before ends, its release rings on through the rest,
    // and the next key swelling in under it is read at the old key again. A repeat played after
    // the rest climbs at its own key; here the own key only fades while the new one grows.
    void keyRepeatsAfterAShortRestByTheKeyThatGrew (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm,
                                                    double startBeat);
} // namespace quillotone::extract
