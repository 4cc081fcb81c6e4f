#pragma once

// A plucked or struck voice (a harp, a guitar, a piano, a bar) that is played again before its
// last note has died keeps ringing through the new stroke, so the level barely climbs and the pitch
// frames may follow the old note's ring: the new note is lost inside the old one. The stroke still
// breaks the old note's partials: their phases no longer run on as they did, and new partials
// start. This pass measures, on short frames over each note, how far the spectrum departs from
// the one its last two frames predict (the complex-domain onset measure) and cuts the note where
// that departure stands far above the note's own, giving the part after the cut the pitch its
// newly risen partials name. In a quick run every stroke departs as far as the last, so there a
// stroke is told by the level: it rises sharply over a ring that was dying away. Runs on the
// extraction worker, after the repeat joins.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void splitNotesAtRestrikes (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                double sampleRate, double tempoBpm, double startBeat, double minNoteSec);
} // namespace quillotone::extract
