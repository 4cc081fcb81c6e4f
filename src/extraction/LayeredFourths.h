#pragma once

// Some synth leads layer their key with a second voice a fourth under it (the fifth of the octave
// below), the two about as loud. The frames' period, and the reads after it, settle on the lower
// voice (or an octave under it); the key is the upper one, whose partial stands a fourth above the read, with its own octave,
// where no harmonic of the read lies. Such a note moves up the fourth. Where many of the line's notes
// sound such a pair the voice layers every key, and a weaker pair will do, so long as
// nothing sounds a fourth under the read, where the lower voice of a key read right would lie.
// Runs on the extraction worker, once every note's span and pitch is placed, and again on a
// layered line near the end.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Whether the line's voice layers every key, as a run finds it from the notes' pairs; a run
    // again after the notes have moved reads the first run's answer rather than the moved notes.
    struct LayeredLineVoice
    {
        bool known = false;
        bool layered = false;
    };

    // notes are in beats at tempoBpm, startBeat being sample 0 of samples. With voice, a run reads
    // the line's voice from it once known, and leaves it there otherwise.
    void raiseNotesReadUnderALayeredFourth (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat,
                                            LayeredLineVoice* voice = nullptr);
} // namespace quillotone::extract
