// A struck note whose ring sounded for a good while and died out into a silence lasting up to the
// next note was held on into that silence: it ends just before the next note. A ring still heard
// at its end, one damped while still well heard, a sound coming back in the gap, a short ring, a
// held voice fading out, a gap too short to read and the last note keep their ends.

#include "JobOnSamples.h"
#include "extraction/RingsDyingOut.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillotone::extract;
using namespace jobtest;

TEST (RingsDyingOut, ARingThatDiesOutIntoSilenceIsHeldToTheNextNote)
{
    struct Case
    {
        const char* what;
        double decayDbPerSec;  // from the peak (-20 dB at 0.1 s); 0: held flat
        double endsAt;         // where the ring's note ends, the level dropping to silence there
        double endLevelDb;     // the level just after that end
        double murmurDb;       // the level from there to the next note
        double next;           // the next note's start
        double expectedEnd;
    };
    const Case cases[] = {
        {"a bell dying out long before the next note", 40.0, 1.4, -120.0, -120.0, 2.5, 2.42},
        {"a bar dying out close to the next note", 40.0, 1.4, -120.0, -120.0, 1.6, 1.52},
        {"a ring still heard at its end", 40.0, 1.4, -60.0, -120.0, 2.5, 1.4},
        {"a ring damped while still well heard", 15.0, 1.4, -120.0, -120.0, 2.5, 1.4},
        {"a sound coming back before the next note", 40.0, 1.4, -120.0, -55.0, 2.5, 1.4},
        {"a short ring", 150.0, 0.5, -120.0, -120.0, 2.5, 0.5},
        {"a held voice fading out", 0.0, 1.4, -120.0, -120.0, 2.5, 1.4},
        {"a gap too short to read", 40.0, 1.4, -120.0, -120.0, 1.42, 1.4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto ev = evidenceOfLevels (c.next + 1.0, [&] (double t)
        {
            if (t < 0.1)
                return -120.0;
            if (t >= c.next)
                return -18.0;
            if (t < c.endsAt)
                return std::max (-20.0 - c.decayDbPerSec * (t - 0.1), -120.0);
            return t < c.endsAt + 0.05 ? c.endLevelDb : c.murmurDb;
        });
        std::vector<ExtractedNote> notes{noteAt (69, 0.1, c.endsAt), noteAt (67, c.next, c.next + 0.6)};
        holdRingsThatDieOutToTheNextNote (notes, ev, 120.0, 0.0);
        jobtest::expectRingEndsAt (notes, c.expectedEnd, 1e-6, c.next);
    }
}

TEST (RingsDyingOut, TheLastNoteKeepsItsEnd)
{
    const auto ev = evidenceOfLevels (4.0, [] (double t)
    {
        if (t < 0.1 || t >= 1.4)
            return -120.0;
        return -20.0 - 40.0 * (t - 0.1);
    });
    std::vector<ExtractedNote> notes{noteAt (69, 0.1, 1.4)};
    holdRingsThatDieOutToTheNextNote (notes, ev, 120.0, 0.0);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_NEAR (endSec (notes[0]), 1.4, 1e-6) << jobtest::describe (notes);
}
