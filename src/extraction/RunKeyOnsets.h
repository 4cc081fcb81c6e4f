#pragma once

// In a fast run on a slow-attack voice (a strings ensemble, a choir, a pad) each key's sound peaks
// only as the next key goes down, and the last key's ring keeps the lead over the new one for most
// of its span: the frames see one note over several of the run's keys. Yet each new key's partials
// begin to grow at its key-down, steeply against the key sounding before it. This pass follows the
// harmonic sums of the semitones near each such note and cuts it where a nearby key's sum has
// grown well past the sounding key's and come near the strongest, whether or not it ever leads;
// the part after takes that key. A run's short key passing under a note's last frames, the next key
// touching the note, never comes near the lead before the next key goes down: there a steeper rise
// is enough, and the note's end takes that key. Runs on the extraction worker, after the passes that
// split notes at key changes that lead and before the short run notes are keyed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    class KeptKeyFrames; // KeyFrames.h: the frames' sums kept over the extraction's passes

    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void splitRunNotesWhereANewKeyStartsRising (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat,
                                                double minNoteSec, KeptKeyFrames* kept = nullptr);

    // The same late in the list, on the notes as the passes since have placed them, where a key
    // that rises again after a run turned back to it (its ring from two steps before still in its
    // bins) is taken as a new key too.
    void splitRunNotesWhereAKeyTheyLeftRisesAgain (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm,
                                                   double startBeat, double minNoteSec, KeptKeyFrames* kept = nullptr);
} // namespace quillotone::extract
