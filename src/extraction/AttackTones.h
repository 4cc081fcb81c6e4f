#pragma once

// Notes whose attack is noise and whose tone only follows it. A slapped or picked bass, a plucked
// string struck hard, a short note of a fast run: the first tens of milliseconds are a broadband
// burst that leaves the pitch frames no period, and by the time a tone settles the note is nearly
// over, so the frames never voice it and the stroke's new partials (mostly noise) name no key.
// Inside the gaps between the notes found, a burst across the upper band is an attack; where a
// periodic tone follows it once the burst has passed, the attack starts a note at that tone's
// pitch. A burst with no tone after it starts nothing. Runs on the extraction worker, after the
// struck notes in gaps are added, so the passes after it treat the new notes as any other.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples; the new notes are merged
    // in start order.
    void addNotesWhoseToneFollowsANoisyAttack (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                               double sampleRate, double tempoBpm, double startBeat, double minNoteSec);
} // namespace quillotone::extract
