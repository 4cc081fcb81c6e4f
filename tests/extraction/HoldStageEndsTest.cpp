// A note ended in its sound's hold, soon after the strike, with a while to go to the next note,
// rings on to just before that note while its level is still heard and decaying; so do notes of a
// voice that keep ending the same time after their strikes however far apart they are played. A
// held voice let go, a ring damped on the way, a sound holding flat, a next note close by, and a
// held voice's notes ending where their keys went up keep their ends.

#include "JobOnSamples.h"
#include "extraction/HoldStageEnds.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillotone::extract;
using namespace jobtest;

TEST (HoldStageEnds, ANoteCutInItsHoldRingsOnToTheNextNote)
{
    struct Case
    {
        const char* what;
        double endsAt;       // where the note was ended (its level held flat from 0.1 up to 0.18)
        double decayDbPerSec; // after the hold, up to the next note; 0: held flat
        double releasedAt;   // where the level starts to fall to silence (a key-up or a damper); 0: never
        double next;         // the next note's start
        double expectedEnd;
        double within;       // the fall is read over 45 ms: a steep one shows as it begins
    };
    const Case cases[] = {
        {"a bell ringing on after its hold", 0.18, 30.0, 0.0, 0.6, 0.525, 0.012},
        {"a bar ringing on into a short gap", 0.18, 30.0, 0.0, 0.4, 0.355, 0.012},
        {"a held voice let go at the end", 0.18, 0.0, 0.18, 0.6, 0.18, 0.012},
        {"a ring damped on the way", 0.18, 30.0, 0.35, 0.6, 0.35, 0.04},
        {"a sound holding flat", 0.18, 0.0, 0.0, 0.6, 0.18, 0.012},
        {"a next note close by", 0.18, 30.0, 0.0, 0.26, 0.18, 0.012},
        {"a note ended after its hold", 0.4, 30.0, 0.0, 0.9, 0.4, 0.012},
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
            const double ring = -20.0 - c.decayDbPerSec * std::max (0.0, t - 0.18);
            // A key-up or a damper takes the sound down in a few tens of milliseconds.
            if (c.releasedAt > 0.0 && t >= c.releasedAt)
                return std::max (ring - 400.0 * (t - c.releasedAt), -120.0);
            return ring;
        });
        std::vector<ExtractedNote> notes{noteAt (69, 0.1, c.endsAt), noteAt (67, c.next, c.next + 0.6)};
        ringNotesEndedAtTheirSoundsHoldStage (notes, ev, 120.0, 0.0);
        jobtest::expectRingEndsAt (notes, c.expectedEnd, c.within, c.next);
    }
}

TEST (HoldStageEnds, AVoiceWhoseNotesEndTheSameTimeAfterTheirStrikesRingsOn)
{
    // Four strikes, each played a different while before the next, each holding 0.17 s and then
    // decaying; the last note sounds on to the end.
    const double starts[] = {0.2, 0.7, 1.4, 1.95, 2.75};
    for (const bool envelope : {true, false})
    {
        SCOPED_TRACE (envelope ? "ends at the voice's hold" : "ends where each key went up");
        // A held voice let go ends each note where the player did, later the longer it had.
        auto endOf = [&] (int i) { return envelope ? starts[i] + 0.17 : starts[i] + 0.17 + 0.06 * i; };
        const auto ev = evidenceOfLevels (4.0, [&] (double t)
        {
            if (t < starts[0])
                return -120.0;
            int i = 0;
            while (i + 1 < 5 && t >= starts[i + 1])
                ++i;
            if (i == 4)
                return -20.0;
            if (!envelope)
                return t < endOf (i) ? -20.0 - 5.0 * (t - starts[i]) : -120.0;
            return -20.0 - 30.0 * std::max (0.0, t - endOf (i));
        });
        std::vector<ExtractedNote> notes;
        for (int i = 0; i < 5; ++i)
            notes.push_back (noteAt (60 + i, starts[i], i < 4 ? endOf (i) : 3.5));
        ringNotesEndedAtTheirSoundsHoldStage (notes, ev, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 5u) << jobtest::describe (notes);
        for (int i = 0; i < 4; ++i)
        {
            const double gap = starts[i + 1] - starts[i];
            const double expected = envelope ? starts[i + 1] - std::min (0.08, 0.15 * gap) : endOf (i);
            EXPECT_NEAR (startSec (notes[(size_t)i]), starts[i], 1e-6);
            EXPECT_NEAR (endSec (notes[(size_t)i]), expected, 0.012) << i << ": " << jobtest::describe (notes);
        }
        EXPECT_NEAR (endSec (notes[4]), 3.5, 1e-6);
    }
}
