#pragma once

// A plucked or struck voice's soft note played while the note before still rings may bring no
// click at all: the band's flux hardly moves and the pitch frames stay with the louder ring, so
// the strike passes read the new note as the last one's tail. What does show is the new key's own
// harmonics, those standing clear of the ringing key's: they leap from the floor to their full
// level within a few milliseconds, while the ringing key only goes on decaying. A ring's partials
// never leap up of themselves. This pass follows, inside each note of such a voice, the clear
// harmonics of the keys a run's step away and cuts the note where one key's leap up, the part
// after taking that key. Runs on the extraction worker, last, once every pass has placed the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order.
    void splitRingingNotesWhereAnotherKeysHarmonicsLeapIn (std::vector<ExtractedNote>& notes, const float* samples,
                                                           int64_t count, double sampleRate, double tempoBpm,
                                                           double startBeat, double minNoteSec);
} // namespace quillotone::extract
