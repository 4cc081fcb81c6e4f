// A sampled voice's note ended at a dip of its loop, well before the next note, runs on to its
// key-up while its level keeps the course a longer note of its key took. A note let go where it was
// ended, a note with no longer note of its key, a longer note that holds on through the dip, a ring
// dying away, and a next note close by keep their ends.

#include "JobOnSamples.h"
#include "extraction/KeyCourseEnds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    // One key-down of a voice: its level t seconds after the start, held to keyUp seconds after the
    // start and then falling at releaseDbPerSec.
    struct KeyDown
    {
        double start, keyUp, gainDb;
        double dipAt;          // where its loop dips 10 dB (seconds after the start); 0: no dip
        double fallDbPerSec;   // the held course's own fall: a ring's decay; 0 for a held sample
        double releaseDbPerSec;

        double dbAt (double t) const
        {
            const double tau = t - start;
            if (tau < 0.0)
                return -200.0;
            const double attack = tau < 0.03 ? -20.0 * (1.0 - tau / 0.03) : 0.0;
            const double dip = dipAt > 0.0 ? -10.0 * std::exp (-std::pow ((tau - dipAt) / 0.04, 2.0)) : 0.0;
            const double held = -20.0 + gainDb + attack + dip - fallDbPerSec * tau;
            return tau < keyUp ? held : held - releaseDbPerSec * (tau - keyUp);
        }
    };

    double sumDb (const std::vector<KeyDown>& keys, double t)
    {
        double power = 1e-12;
        for (const auto& k : keys)
            power += std::pow (10.0, k.dbAt (t) / 10.0);
        return std::max (-120.0, 10.0 * std::log10 (power));
    }
} // namespace

TEST (KeyCourseEnds, ANoteEndedAtItsLoopsDipRunsOnToItsKeyUp)
{
    struct Case
    {
        const char* what;
        double keyUp;      // the note's key-up, after its start at 0.2 s (it was ended at 0.3 after)
        double gainDb;     // its level against the longer note's
        int longerKey;     // the key of the note held longer, from 1.5 s for 1 s
        double longerDip;  // where that note's loop dips, after its start
        double fall;       // both notes' held course falls this much a second (a ring)
        double release;    // the note's fall after its key-up
        double next;       // the next note's start
        double expectedEnd;
    };
    const Case cases[] = {
        {"a note ended at its loop's dip", 0.5, 0.0, 69, 0.35, 0.0, 150.0, 0.9, 0.7},
        {"the same, played softer", 0.5, -8.0, 69, 0.35, 0.0, 150.0, 0.9, 0.7},
        {"a note let go where it was ended", 0.3, 0.0, 69, 0.35, 0.0, 150.0, 0.9, 0.5},
        {"no longer note of its key", 0.5, 0.0, 71, 0.35, 0.0, 150.0, 0.9, 0.5},
        {"a longer note holding on through the dip", 0.5, 0.0, 69, 0.7, 0.0, 150.0, 0.9, 0.5},
        {"a ring dying away past a soft damper", 0.5, 0.0, 69, 0.0, 30.0, 30.0, 0.9, 0.5},
        {"a next note close by", 0.5, 0.0, 69, 0.35, 0.0, 150.0, 0.55, 0.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double dip = c.fall > 0.0 ? 0.0 : 0.35;
        const std::vector<KeyDown> keys{
            {0.2, c.keyUp, c.gainDb, dip, c.fall, c.release},
            {c.next, 0.4, 0.0, 0.0, 0.0, 150.0},
            {1.5, 1.0, 0.0, c.longerDip > 0.0 && c.fall == 0.0 ? c.longerDip : 0.0, c.fall, 150.0},
            {2.8, 0.5, 0.0, 0.0, 0.0, 150.0},
        };
        const auto ev = evidenceOfLevels (3.8, [&] (double t) { return sumDb (keys, t); });
        std::vector<ExtractedNote> notes{noteAt (69, 0.2, 0.5), noteAt (65, c.next, c.next + 0.4),
                                         noteAt (c.longerKey, 1.5, 2.5), noteAt (60, 2.8, 3.3)};
        const auto before = notes;
        runNotesOnWhileTheyKeepTheCourseOfTheirKeysLongerNotes (notes, ev, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 4u) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), 0.2, 1e-9);
        EXPECT_NEAR (endSec (notes[0]), c.expectedEnd, 0.03) << describe (notes);
        EXPECT_LT (endSec (notes[0]), c.next) << describe (notes);
        const std::vector<ExtractedNote> rest (notes.begin() + 1, notes.end()), restBefore (before.begin() + 1, before.end());
        expectNotesUnchanged (rest, restBefore);
    }
}
