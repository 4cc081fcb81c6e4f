// A slowly climbing voice's note after a short rest, hidden under the last note's release until
// its climb outsounds that release, starts back where its climb began: the first note's climb
// out of silence says how long the climb took to reach the trough's level. A quick voice, a pad's
// swell, a legato step, a start already at its climb's foot and audio that opens inside a sound
// leave every start where it is.

#include "extraction/HiddenSlowAttacks.h"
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
        double rampSec;      // each tone's climb
        double firstOnset;   // the first tone's, sounding to 1.0 s (its release from 0.9 s)
        double firstEndSec;  // the first note's end as placed
        double secondPlaced; // the second note's start as placed (its tone sounds from 0.95 s)
        double secondExpected;
    };
} // namespace

TEST (HiddenSlowAttacks, ANoteHiddenUnderTheLastReleaseStartsWhereTheFirstNotesClimbSaysItBegan)
{
    const Case cases[] = {
        {"a slow climb taken up at its trough under the release", 0.1, 0.3, 0.9, 0.995, 0.95},
        {"a slow climb taken up just before its trough", 0.1, 0.3, 0.9, 0.985, 0.95},
        // Guards: nothing moves.
        {"a quick voice", 0.005, 0.3, 0.9, 0.995, 0.995},
        {"a pad's swell", 0.3, 0.3, 0.9, 0.995, 0.995},
        {"a legato step, the first note run on near the next", 0.1, 0.3, 0.97, 0.995, 0.995},
        {"a start placed at its climb's foot", 0.1, 0.3, 0.9, 0.955, 0.955},
        {"audio opening inside a sound", 0.1, 0.0, 0.9, 0.995, 0.995},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render ({synth::climbingVoiceOf (60, c.firstOnset, 1.0 - c.firstOnset, c.rampSec),
                                             synth::climbingVoiceOf (64, 0.95, 0.6, c.rampSec)},
                                            1.7, kRate);
        std::vector<ExtractedNote> notes{noteAt (60, c.firstOnset + 0.01, c.firstEndSec),
                                         noteAt (64, c.secondPlaced, 1.45)};
        const auto firstStart = startSec (notes[0]);
        startSlowAttacksWhereTheirClimbUnderTheLastReleaseBegan (notes, samples.data(), (int64_t)samples.size(), kRate,
                                                                 120.0, 0.0);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), c.secondExpected, 0.012) << describe (notes);
        EXPECT_NEAR (endSec (notes[1]), 1.45, 1e-9) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), firstStart, 1e-9) << describe (notes);
        EXPECT_NEAR (endSec (notes[0]), c.firstEndSec, 1e-9) << describe (notes);
        EXPECT_EQ (notes[1].midiNote, 64);
    }
}
