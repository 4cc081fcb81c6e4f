#pragma once

// Whether a stretch of sound is a struck voice ringing: a bar, a bell, a hammered or plucked string
// falls from its attack's peak with no sustain, steadily (no swell climbs back far over the lowest
// it has fallen to), and its high partials die first, so the sound grows darker as it rings. A
// held voice (a pad, a bowed string, a pipe, a choir) holds its level and its colour, or swells.
// The struck-voice passes ask this before they split or move what a held voice would also show.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    struct RingShape
    {
        // dB from the attack's peak down to the stretch's last blocks, and that fall per second.
        double fallDb = 0.0;
        double fallDbPerSec = 0.0;
        // The most (dB) the level climbs back over the lowest it had fallen to since the peak.
        double mostClimbDb = 0.0;
        // How much darker (dB of the mean square slope over the mean square level) the stretch's
        // last blocks are than the attack's.
        double darkeningDb = 0.0;
        // False where the stretch is too short or too quiet to tell.
        bool measured = false;
    };

    // The shape of samples [from, to) (sample indices, clipped to the samples), the attack's peak
    // sought in its first blocks.
    RingShape ringShapeOf (const float* samples, int64_t count, double sampleRate, int64_t from, int64_t to);

    // The median shape of the notes (in beats at tempoBpm, startBeat being sample 0) long enough to
    // tell, over their first stretch each (fallDb left unset); not measured when none is.
    RingShape voiceRingShapeOf (const std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                double sampleRate, double tempoBpm, double startBeat);

    // Whether a voice of that median shape rings like a struck one: it falls, steadily, darkening.
    bool ringsLikeAStruckOne (const RingShape& voice);

    // Whether the voice playing the notes (in beats at tempoBpm, startBeat being sample 0) rings like
    // a struck one: the median shape of its notes long enough to tell falls, steadily, darkening.
    bool voiceRingsLikeAStruckOne (const std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                   double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
