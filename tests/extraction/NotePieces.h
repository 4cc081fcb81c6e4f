#pragma once

// A note the passes after the segmenter take in, at a steady pitch, from fromSec to toSec at
// tempoBpm (beat 0 at 0 s): for tests of the passes that join pieces.

#include "extraction/NoteSegmenter.h"

namespace testpieces
{
    inline quillotone::extract::ExtractedNote piece (double fromSec, double toSec, int midi, double tempoBpm = 120.0)
    {
        quillotone::extract::ExtractedNote n;
        n.midiNote = midi;
        n.startBeat = fromSec * tempoBpm / 60.0;
        n.lengthBeats = (toSec - fromSec) * tempoBpm / 60.0;
        n.pitchCurve = {{0.0, 0.0, 1.0}, {1.0, 0.0, 1.0}};
        return n;
    }
} // namespace testpieces
