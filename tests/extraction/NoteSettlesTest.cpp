// A note whose decay levels off into a steady tail still well above silence, held up to the next
// note, rings on to just before that note. A fall on into silence, a release falling at one pace, a
// tail that stays near the peak, a tail rising into the next note's swell, a gap too short to read
// and the last note keep their ends.

#include "JobOnSamples.h"
#include "extraction/NoteSettles.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillotone::extract;
using namespace jobtest;

TEST (NoteSettles, ADecayThatSettlesAboveSilenceRingsOnToTheNextNote)
{
    struct Case
    {
        const char* what;
        double fallDbPerSec;  // from 0.17 s, after a short held top at -20 dB
        double settlesAtDb;   // where the fall stops
        double tailDbPerSec;  // the level's course from there (negative: falling)
        double next;          // the next note's start
        double expectedEnd;
    };
    const Case cases[] = {
        {"a pluck settling 28 dB down", 250.0, -48.0, -25.0, 0.6, 0.525},
        {"a pluck settling 28 dB down before a fast note", 250.0, -48.0, -25.0, 0.4, 0.355},
        {"a pluck settling 28 dB down and holding", 250.0, -48.0, 0.0, 0.6, 0.525},
        {"a pluck settling 24 dB down, taken down by its key-up before the next note", 250.0, -44.0, -50.0, 0.45, 0.3975},
        {"released into silence", 250.0, -200.0, 0.0, 0.6, 0.18},
        {"released at one pace", 40.0, -200.0, 0.0, 0.6, 0.18},
        {"a release falling steeply on", 250.0, -48.0, -150.0, 0.6, 0.18},
        {"a softer layer ringing on near the peak", 250.0, -38.0, 0.0, 0.6, 0.18},
        {"the next note swelling in under the tail", 250.0, -48.0, 40.0, 0.6, 0.18},
        {"a gap too short to read", 250.0, -48.0, -25.0, 0.21, 0.18},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double settleAt = 0.17 + (-20.0 - c.settlesAtDb) / c.fallDbPerSec;
        const auto ev = evidenceOfLevels (c.next + 0.9, [&] (double t)
        {
            if (t < 0.1)
                return -120.0;
            if (t >= c.next)
                return -18.0;
            if (t < 0.17)
                return -20.0;
            if (t < settleAt)
                return -20.0 - c.fallDbPerSec * (t - 0.17);
            return std::max (c.settlesAtDb + c.tailDbPerSec * (t - settleAt), -120.0);
        });
        std::vector<ExtractedNote> notes{noteAt (69, 0.1, 0.18), noteAt (67, c.next, c.next + 0.6)};
        ringSettledDecaysOnToTheNextNote (notes, ev, 120.0, 0.0);
        jobtest::expectRingEndsAt (notes, c.expectedEnd, 1e-6, c.next);
    }
}
