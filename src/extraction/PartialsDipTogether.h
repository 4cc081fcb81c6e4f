#pragma once

// A held voice played again at its key with hardly a rest: the key-up's release pulls every partial
// down by the same envelope, the new attack lifts them all again within a few frames, and the new
// bow, breath or sample start flares in the high band, while the pitch runs on and the note is
// read as one. A held note's vibrato or chorus moves its partials apart instead (some fall while
// others rise), and a tremolo, which moves them together, leaves the high band to swing with them
// by a few dB. This pass cuts a note where nearly all of its partials dip together, by more than the
// note's own course dips them about that point, and the high band climbs far out of the dip.
// Runs on the extraction worker, after the joins, which would take the parts back for one note.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void splitNotesWherePartialsDipTogether (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat, double minNoteSec);
} // namespace quillotone::extract
