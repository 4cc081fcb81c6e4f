#pragma once

// A sustained voice (a pad, a bowed string, a choir) played again at the same key while its last
// note is still releasing: the new note's slow attack rises under the old note's release, so the
// level barely dips and climbs, and the wave runs on at the same period. Many such voices still
// start each note with a short burst of noise or bright partials (a bow's scrape, a breath, a
// sample's own attack) that stands well above what the held sound carries in the high band. This
// pass cuts a note where its high band (above the voice's partials that carry the level) jumps
// over what it held just before, and either keeps more of it than the release held, or stands on
// a ring that only died away and lifts the whole level (a pluck or stroke played again, whose
// burst falls straight back). Runs on the extraction worker, last: the joins before it would
// take the parts back for one held note.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void splitNotesAtHighBandRestarts (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                       double sampleRate, double tempoBpm, double startBeat, double minNoteSec);
} // namespace quillotone::extract
