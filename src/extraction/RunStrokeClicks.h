#pragma once

// In a voice that rings like a struck one, a quick run's next stroke over the last one's ring
// reads alike to the spectrum and climbs little in level, so the join passes take it for a slip of
// the read or for the ring going on; but its mallet or hammer still clicks. The passes that join
// such pieces ask the same question of the click track.

#include "extraction/StrikeTransients.h"

namespace quillotone::extract
{
    // The upper band's bins rise over the ring's trend by kLeastRunClickDb or more within
    // kRunClickReachSec of the start, and the level climbs kLeastRunClickLevelRiseDb or more there
    // (a slip's read drifts over a ring that holds or falls). A lower click or level floor keeps
    // more slips apart (a music box's clatter, a bell's beating); a higher one joins more of a
    // run's real keys. Chosen on the train melodies' struck voices: of the pieces the join passes
    // took in, the real strokes' clicks lay at a median of about 4 dB, the slips' at about 1.
    inline constexpr double kLeastRunClickDb = 3.0;
    inline constexpr double kRunClickReachSec = 0.015;
    inline constexpr double kLeastRunClickLevelRiseDb = 1.5;

    // And the click stands kRunClickOverLevelDb or more over the level's own climb: a swell of the
    // whole ring lifts the upper band's bins as far as the level, a stroke's click lifts them
    // further.
    inline constexpr double kRunClickOverLevelDb = 1.0;

    // Whether a piece starting at atSec, the level climbing levelRiseDb into it, clicks like a
    // run's next stroke (the level's floor and the voice's ringing are the caller's to ask first:
    // they are cheaper).
    inline bool clicksLikeARunsNextStroke (const StrikeTransients& clicks, double atSec, double levelRiseDb)
    {
        const double click = clicks.mostRiseIn (atSec - kRunClickReachSec, atSec + kRunClickReachSec);
        return click >= kLeastRunClickDb && click >= levelRiseDb + kRunClickOverLevelDb;
    }
} // namespace quillotone::extract
