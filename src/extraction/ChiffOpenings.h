#pragma once

// Some blown pipes open every note with a chiff: a breathy overblown tone a little over two
// semitones above the key, as loud as the note's own tone or louder, for the first 70 to 150 ms
// before the pipe settles onto its key. The tracker reads a held note as a short piece at the
// chiff's pitch running into the note at its key, and a run's note, gone before its tone settles,
// at the chiff's pitch alone. Runs on the extraction worker, among the last passes.

#include "extraction/NoteSegmenter.h"

#include <vector>

namespace quillotone::extract
{
    // Where the melody shows a voice that chiffs (several short pieces, each running into a note
    // read on its key that lies the same part-key interval under it, between a whole tone and a
    // minor third), each such piece a little over two semitones above the note it runs into is
    // that note's opening: the note begins where the piece did, at its own key. A note left
    // shorter than the chiffs, or a little longer but read between two keys, is a run's note read
    // at its chiff: it takes the key the chiffs lie over. The notes alone say it (a spectrum
    // smears the chiff into the neighbouring keys at low pitches). notes are in beats at
    // tempoBpm, in order of start.
    void readChiffedOpeningsAtTheKeyTheySettleOn (std::vector<ExtractedNote>& notes, double tempoBpm);
} // namespace quillotone::extract
