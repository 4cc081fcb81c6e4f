// A key change read where the last key stops rather than where the new key sounds: the new note
// opens over a stretch where its own partials are silent, and they climb steeply only after it.
// The new note starts just before that climb, and the last note, when it ran up to the new one,
// runs on to there. A note placed at its climb, a repeat of the last key, a note after a rest, an
// opening that already sounds its key, a slow swell from the placed start and a key sounding only
// long after the placed start leave the notes as placed.

#include "extraction/SilentKeyOpenings.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;

    // The voice: three partials, a quick attack and a release a little slower (a pad's key-up).
    synth::Tone toneOf (int key, double onset, double seconds, double level, double rampSec)
    {
        auto t = synth::voiceOf (key, onset, seconds, 0.3 * level, rampSec);
        t.releaseRamp = 0.03;
        return t;
    }

    struct Case
    {
        const char* what;
        int nextKey;          // the next tone's key
        double nextToneSec;   // where the next tone sounds
        double nextRampSec;   // its attack
        double earlyLevel;    // the next key's level (of the tone's) from the placed start to its tone
        double lastEndSec;    // the last note's end as placed (its tone sounds 0.1 s to 0.56 s)
        double nextPlacedSec; // the next note's start as placed
        bool moves;
    };
} // namespace

TEST (SilentKeyOpenings, AKeyChangeReadBeforeItsKeySoundsStartsAtItsClimb)
{
    const Case cases[] = {
        {"a key change read at the last key's release, 80 ms early", 64, 0.63, 0.01, 0.0, 0.55, 0.55, true},
        {"one read 80 ms early, a little after the last note's end", 64, 0.65, 0.01, 0.0, 0.56, 0.57, true},
        {"one a fifth up read 90 ms early", 67, 0.64, 0.01, 0.0, 0.55, 0.55, true},
        // Guards: nothing moves.
        {"a note placed at its climb", 64, 0.63, 0.01, 0.0, 0.62, 0.62, false},
        {"a repeat of the last key", 60, 0.63, 0.01, 0.0, 0.55, 0.55, false},
        {"a note after a rest", 64, 0.63, 0.01, 0.0, 0.5, 0.55, false},
        {"an opening that sounds its own key", 64, 0.63, 0.01, 0.15, 0.55, 0.55, false},
        {"a slow swell from the placed start", 64, 0.55, 0.15, 0.0, 0.55, 0.55, false},
        {"a key sounding only long after the placed start", 64, 0.72, 0.01, 0.0, 0.55, 0.55, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<synth::Tone> tones{toneOf (60, 0.1, 0.46, 1.0, 0.01),
                                       toneOf (c.nextKey, c.nextToneSec, 1.2 - c.nextToneSec, 1.0, c.nextRampSec)};
        if (c.earlyLevel > 0.0)
            tones.push_back (toneOf (c.nextKey, c.nextPlacedSec, c.nextToneSec - c.nextPlacedSec + 0.03, c.earlyLevel,
                                     0.005));
        const auto samples = synth::render (tones, 1.5, kRate);
        std::vector<ExtractedNote> notes{noteAt (60, 0.1, c.lastEndSec), noteAt (c.nextKey, c.nextPlacedSec, 1.2)};
        startNotesOpenedBeforeTheirKeySoundsAtItsClimb (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0,
                                                        0.0);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        if (c.moves)
        {
            EXPECT_NEAR (startSec (notes[1]), c.nextToneSec - 0.015, 0.02) << describe (notes);
            const bool touched = c.lastEndSec >= c.nextPlacedSec;
            EXPECT_NEAR (endSec (notes[0]), touched ? startSec (notes[1]) : c.lastEndSec, 1e-9) << describe (notes);
        }
        else
        {
            EXPECT_NEAR (startSec (notes[1]), c.nextPlacedSec, 1e-9) << describe (notes);
            EXPECT_NEAR (endSec (notes[0]), c.lastEndSec, 1e-9) << describe (notes);
        }
        EXPECT_NEAR (endSec (notes[1]), 1.2, 1e-9) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-9) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 60);
        EXPECT_EQ (notes[1].midiNote, c.nextKey);
    }
}

TEST (SilentKeyOpenings, EveryKeyChangeOfALineReadAtTheKeyUpsMoves)
{
    // A line of key changes, each read at the last key's key-up 80 ms before its key sounds, and
    // one placed right among them that stays.
    const int keys[] = {60, 64, 67, 62, 65};
    const double toneAt[] = {0.1, 0.6, 1.1, 1.6, 2.1};
    const double placedAt[] = {0.1, 0.52, 1.02, 1.6, 2.02};
    std::vector<synth::Tone> tones;
    std::vector<ExtractedNote> notes;
    for (size_t i = 0; i < 5; ++i)
    {
        tones.push_back (toneOf (keys[i], toneAt[i], 0.42, 1.0, 0.01));
        const double end = i + 1 < 5 ? placedAt[i + 1] : toneAt[i] + 0.42;
        notes.push_back (noteAt (keys[i], placedAt[i], end));
    }
    const auto samples = synth::render (tones, 3.0, kRate);
    startNotesOpenedBeforeTheirKeySoundsAtItsClimb (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
    ASSERT_EQ (notes.size(), 5u) << describe (notes);
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        if (placedAt[i] == toneAt[i])
        {
            EXPECT_NEAR (startSec (notes[i]), placedAt[i], 1e-9) << describe (notes);
        }
        else
        {
            EXPECT_NEAR (startSec (notes[i]), toneAt[i] - 0.015, 0.02) << describe (notes);
        }
        if (i + 1 < 5)
        {
            EXPECT_NEAR (endSec (notes[i]), startSec (notes[i + 1]), 1e-9) << describe (notes);
        }
        EXPECT_EQ (notes[i].midiNote, keys[i]);
    }
}
