// A slowly climbing voice's key change the frames read early, in the last key's warble: the new
// note opens while the last key still sounds, the level falls into a deep trough where the last
// key stops, and the new key climbs out of it. The new note starts at that climb and the last note
// runs on to there. A quick voice, a repeat, a note already placed at its climb, a note after a
// long rest, and an opening that sounds its own key leave the notes as placed.

#include "extraction/WarbleKeyChanges.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;

    struct Case
    {
        const char* what;
        double rampSec;       // every tone's climb
        int heldTone;         // the held tone's key, sounding 1.1 s to 1.65 s (its release from 1.55 s)
        int heldRead;         // the key it was read at
        int nextKey;          // the next tone's, from 1.66 s
        double lastEndSec;    // the held note's end as placed
        double nextPlacedSec; // the next note's start as placed
        double nextExpectedSec;
    };
} // namespace

TEST (WarbleKeyChanges, AKeyChangeReadInTheLastKeysWarbleStartsAtItsClimb)
{
    const Case cases[] = {
        {"a key change read 0.19 s early", 0.1, 62, 62, 60, 1.45, 1.47, 1.66},
        {"a key change read 0.12 s early, a little after the last note's end", 0.1, 62, 62, 60, 1.48, 1.54, 1.66},
        // Guards: nothing moves.
        {"a quick voice", 0.005, 62, 62, 60, 1.45, 1.47, 1.47},
        {"a repeat of the last key", 0.1, 62, 62, 62, 1.45, 1.47, 1.47},
        {"a note placed at its climb", 0.1, 62, 62, 60, 1.64, 1.67, 1.67},
        {"a note after a long rest", 0.1, 62, 62, 60, 1.3, 1.47, 1.47},
        {"an opening that sounds its own key", 0.1, 60, 62, 60, 1.45, 1.47, 1.47},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render ({synth::climbingVoiceOf (64, 0.3, 0.7, c.rampSec),
                                             synth::climbingVoiceOf (c.heldTone, 1.1, 0.55, c.rampSec),
                                             synth::climbingVoiceOf (c.nextKey, 1.66, 0.5, c.rampSec)},
                                            2.4, kRate);
        std::vector<ExtractedNote> notes{noteAt (64, 0.31, 0.9), noteAt (c.heldRead, 1.11, c.lastEndSec),
                                         noteAt (c.nextKey, c.nextPlacedSec, 2.06)};
        const bool moves = c.nextExpectedSec != c.nextPlacedSec;
        startKeyChangesReadInTheLastKeysWarbleAtTheirClimb (notes, samples.data(), (int64_t)samples.size(), kRate,
                                                            120.0, 0.0);
        ASSERT_EQ (notes.size(), 3u) << describe (notes);
        EXPECT_NEAR (startSec (notes[2]), c.nextExpectedSec, 0.015) << describe (notes);
        EXPECT_NEAR (endSec (notes[2]), 2.06, 1e-9) << describe (notes);
        EXPECT_NEAR (endSec (notes[1]), moves ? startSec (notes[2]) : c.lastEndSec, 1e-9) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), 1.11, 1e-9) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), 0.31, 1e-9) << describe (notes);
        EXPECT_NEAR (endSec (notes[0]), 0.9, 1e-9) << describe (notes);
        EXPECT_EQ (notes[2].midiNote, c.nextKey);
        EXPECT_EQ (notes[1].midiNote, c.heldRead);
    }
}
