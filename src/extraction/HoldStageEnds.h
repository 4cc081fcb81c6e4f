#pragma once

// Many struck and plucked sounds hold their level for a short while after the strike and only
// then start to decay (a sampled bell's, a bar's or a synth bass's envelope). The passes that look
// for a key-up take that first turn of the level for a release, and end the note there while it
// still rings loudly. A note cut that soon after its strike, with a while to go to the next note,
// and a voice whose notes keep ending the same time after their strikes however long the player
// left until the next note, are not being let go there: a key-up follows the playing, an
// envelope's stage does not. Such a note, its level still heard and decaying on, rings on to just
// before the next note, unless a damper's fall shows in between.
// Runs on the extraction worker, once the ring passes have placed the notes' ends.

#include "extraction/NoteSegmenter.h"

#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being frame 0's time in evidence, in order of start.
    void ringNotesEndedAtTheirSoundsHoldStage (std::vector<ExtractedNote>& notes, const PitchEvidence& evidence,
                                               double tempoBpm, double startBeat);
} // namespace quillotone::extract
