#pragma once

// A sampled voice plays the same sound from every key-down of a key: its level takes the same
// course after each start, dips and swells of its loop included, up to where the key goes up. The
// passes that look for a key-up take such a dip for a release and end the note there, well before
// the next note. Another note of the same key held longer shows what the course does next: while a
// note's level keeps to that note's course (the same shape, a velocity's step apart) it is still
// held; a key-up leaves the course, falling away under it. Such a note runs on to where it leaves,
// or to where the longer note ends, short of the next note. Runs on the extraction worker, after
// every other pass has placed the notes' ends.

#include "extraction/NoteSegmenter.h"

#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being frame 0's time in evidence, in order of start.
    void runNotesOnWhileTheyKeepTheCourseOfTheirKeysLongerNotes (std::vector<ExtractedNote>& notes,
                                                                 const PitchEvidence& evidence, double tempoBpm,
                                                                 double startBeat);
} // namespace quillotone::extract
