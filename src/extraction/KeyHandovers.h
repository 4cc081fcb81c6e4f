#pragma once

// In a fast run on a slow-attack voice (strings, a choir, a pad, an organ) one key can be passed
// over: the key before it is still ringing and keeps the lead into the short key's span, and the
// key after it, swelling in, takes the lead as soon as that one has it. The frames then read the
// key before on through the short one and the next note from about its start. Yet the short
// key's partials rise steeply where it goes down and its sum passes every neighbour's for a few
// frames around the hand-over to the next note. This pass looks at the last stretch of each note
// the next one touches or follows closely, and on into the next note's first frames, for a key other
// than the two notes' that climbs and briefly leads there; the note is cut where that key's climb
// was steepest, the part after taking that key. Runs on the extraction worker, last, on the notes
// as every other pass has placed them.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void splitNotesWhereAPassedOverKeyLeadsBeforeTheNext (std::vector<ExtractedNote>& notes, const float* samples,
                                                          int64_t count, double sampleRate, double tempoBpm,
                                                          double startBeat, double minNoteSec);
} // namespace quillotone::extract
