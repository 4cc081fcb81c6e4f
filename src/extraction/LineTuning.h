#pragma once

// The tuning a line sounds in, read from its own notes: the circular mean of their fractions of a
// semitone, each note weighted by its length. Passes that judge a read against the keys the voice
// plays use it, so that a voice tuned a little off A440 is measured by its own keys.

#include "extraction/NoteSegmenter.h"

#include <cmath>
#include <optional>
#include <vector>

namespace quillotone::extract
{
    // The fraction of a semitone (-0.5 to 0.5) the line's keys sit at; empty when the notes have
    // no length to weigh or their fractions cancel out.
    inline std::optional<double> lineTuning (const std::vector<ExtractedNote>& notes)
    {
        constexpr double twoPi = 6.283185307179586476925;
        double sx = 0.0, sy = 0.0;
        for (const auto& note : notes)
        {
            sx += note.lengthBeats * std::cos (twoPi * note.centsOffset / 100.0);
            sy += note.lengthBeats * std::sin (twoPi * note.centsOffset / 100.0);
        }
        if (!(std::hypot (sx, sy) > 0.0))
            return std::nullopt;
        return std::atan2 (sy, sx) / twoPi;
    }

    // How far a pitch (in semitones) lies from the nearest key of that tuning: 0 to 0.5.
    inline double offTuning (double tuning, double midi)
    {
        const double d = midi - tuning;
        return std::abs (d - std::round (d));
    }
} // namespace quillotone::extract
