#pragma once

// A held or released voice's sound at one key can be read as a short second note of that key just
// after the first: a chorus or LFO swell in a pad's release, a breath's flutter, the tracker losing
// and finding the pitch again in a fading tail. A real repeat of the key, however soft, is a new
// attack: the key's partials climb out of the sound before it. A tail only decays or swings by a
// few dB, and read at another key (often an octave or a twelfth off, another of its partials) it
// lifts none of that key's partials. This pass drops a short note that follows a note of its own key
// closely, a longer one after a short rest, or a short one a leap of a major third or more from the
// note just before, when the note's own partials barely rise at its start, unless a short repeat's
// start clicks and bursts like a stroke, a soft one under the key's own ring. Runs on the extraction
// worker, once every other pass has placed and keyed the notes (just before the last, which only
// trims ends), and again near the end, where the notes' ends have been trimmed back: there a leap
// is looked at only while it is as short as a repeat is.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Which run reads the notes: the first, on the ends the onset passes gave them, or a later one,
    // on ends the end passes have since trimmed back.
    enum class UnrisenRepeatRun
    {
        first,
        afterTrimmedEnds
    };

    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void dropShortRepeatsWhoseKeyDoesNotRise (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                              double sampleRate, double tempoBpm, double startBeat,
                                              UnrisenRepeatRun run = UnrisenRepeatRun::first);
} // namespace quillotone::extract
