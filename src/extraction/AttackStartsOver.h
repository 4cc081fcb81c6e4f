#pragma once

// A held voice (a pad, a choir, a bowed or blown section, an organ) played again at the same key
// with little or no rest: the new note's attack rises under the old note's release, so the level
// barely dips and the pitch runs on, and the note is read as one. Yet the new note's attack is the
// same as the note's first one: its partials and its high band go through the same course over the
// first quarter second (a sample played from its start, a bow or breath starting again), where a
// held note's vibrato and tremolo move them in other ways. This pass cuts a note where its first
// attack's course starts over after a dip, with a fresh burst in the high band, or, where the band
// stays under the release (a bow starting again on a sample of a slow attack), with the spectrum
// leaving its own course as the new attack sounds over the old release. Where the release beats
// against the new attack (two voices of one key sounding together), the course starts over only
// in part; a burst whose level climbs far out of the dip, further than the note's own swells
// climb, is the new attack all the same. Runs on the extraction worker, last: the joins before it
// would take the parts back for one held note.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void splitNotesWhereTheirAttackStartsOver (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                               double sampleRate, double tempoBpm, double startBeat,
                                               double minNoteSec);
} // namespace quillotone::extract
