#pragma once

// A held key of a voice that strikes its notes clearly can still lose its pitch or show a release
// for a moment partway through (a pad's swell, a lead's vibrato trough), and the note is read as
// the key played twice. A key really played again opens with the voice's attack: its partials
// jump together over what the held note carried, as at the melody's steps to other keys. A piece
// whose partials hardly rise over the held note before it, in a melody whose steps all open
// sharply, is the same note run on. In a voice whose keys swell in, a repeat's partials rise as
// gently; there a long body is the held note where nothing new sounds anywhere in the spectrum at
// its start and it does not open again as the note opened (a key played again brings its opening
// in over the last one's release). Runs on the extraction worker, last.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Each note following one of its key within 0.25 s joins it (the earlier note runs on to the
    // later one's end) where the rise of the key's partials about its start stands less than
    // e^0.4 times over their median frame-to-frame rise inside the earlier note, and the melody's
    // steps to another key rise, in their median, over e^1.2 times. Every join is judged on the
    // notes as given. notes are in beats at tempoBpm, startBeat being sample 0 of samples, in
    // order of start. Where the steps rise less, only a later note lasting over 0.8 s joins, and
    // only where the rise of the whole spectrum (50 Hz up) about its start stands less than e^0.2
    // times over its median inside the earlier note and its opening's band levels are not nearer
    // the earlier note's opening than that note's last moments (by over 0.5 dB).
    void joinRepeatsThatOpenWithoutTheVoicesAttack (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm,
                                                    double startBeat);
} // namespace quillotone::extract
