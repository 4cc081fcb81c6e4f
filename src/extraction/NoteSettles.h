#pragma once

// A plucked or struck sound's decay can stop falling well above silence: the sound settles to a
// quiet level it holds while the key is down (a pizzicato's or a timpani's sustain stage), where a
// key let go keeps falling to silence. The passes before end such a note at the fast fall that
// starts its decay, taking it for a release. This pass follows the level into the gap before the
// next note: a fall that levels off into a steady tail still well above silence, held right up to
// the next note, was the decay of a held key, and the note rings on to just before that note.
// Runs on the extraction worker, after the note-end passes.

#include "extraction/NoteSegmenter.h"

#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being frame 0's time in evidence, in order of start.
    void ringSettledDecaysOnToTheNextNote (std::vector<ExtractedNote>& notes, const PitchEvidence& evidence,
                                           double tempoBpm, double startBeat);
} // namespace quillotone::extract
