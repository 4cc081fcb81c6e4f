// A key played again softly a short break after a louder note of the same key, its attack lost in
// that note's release, gets a note from the break to where its hold falls away. Where the gap
// holds only the release, another key, the key an octave over, the note before sounding on, or
// the take's tail after its last note, no note is added.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/SoftRepeatHolds.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat
    constexpr double kLoudFrom = 0.2, kLoudTo = 0.5, kSoftFrom = 0.53, kSoftTo = 0.9, kNextFrom = 1.1, kNextTo = 1.4;

    struct Take
    {
        std::vector<float> samples;
        std::vector<ExtractedNote> notes;
    };

    // A loud key ended at its release, what sounds in the gap after it (soft at softLevel of the
    // loud key's level, none where softLevel is 0), then the next note at nextKey (none below 0).
    // The notes found are the loud key's up to its release and the next key's.
    Take loudKeyThenAGap (int loud, int soft, double softLevel, double loudFadeSec, int nextKey)
    {
        Take take;
        take.samples.assign ((size_t)(1.6 * kRate), 0.0f);
        synth::addSwellingKey (take.samples, loud, kLoudFrom, kLoudTo, 0.01, loudFadeSec);
        if (softLevel > 0.0)
            synth::addSwellingKey (take.samples, soft, kSoftFrom, kSoftTo, 0.04, 0.01, softLevel);
        take.notes.push_back (jobtest::noteAt (loud, kLoudFrom, kLoudTo));
        if (nextKey >= 0)
        {
            synth::addSwellingKey (take.samples, nextKey, kNextFrom, kNextTo, 0.01, 0.01);
            take.notes.push_back (jobtest::noteAt (nextKey, kNextFrom, kNextTo));
        }
        return take;
    }

    void addRepeats (Take& take)
    {
        addSoftRepeatsHeldUnderTheLastRelease (take.notes, take.samples.data(), (int64_t)take.samples.size(), kRate,
                                               kTempo, 0.0);
    }
} // namespace

TEST (SoftRepeatHolds, ASoftRepeatUnderTheReleaseGetsItsNote)
{
    struct Case
    {
        const char* what;
        int key;
        double softLevel;
    };
    const Case cases[] = {
        {"middle C, 20 dB softer", 60, 0.1},
        {"an octave up, 26 dB softer", 72, 0.05},
        {"a high key, 20 dB softer", 76, 0.1},
    };
    for (const auto& c : cases)
    {
        auto take = loudKeyThenAGap (c.key, c.key, c.softLevel, 0.01, c.key + 3);
        addRepeats (take);
        ASSERT_EQ (take.notes.size(), 3u) << c.what << ": " << jobtest::describe (take.notes);
        EXPECT_EQ (take.notes[1].midiNote, c.key) << c.what;
        EXPECT_NEAR (jobtest::startSec (take.notes[1]), kSoftFrom, 0.03) << c.what;
        EXPECT_NEAR (jobtest::endSec (take.notes[1]), kSoftTo, 0.04) << c.what;
        EXPECT_LE (jobtest::endSec (take.notes[1]), kNextFrom + 1e-9) << c.what;
        EXPECT_NEAR (jobtest::endSec (take.notes[0]), kLoudTo, 1e-9) << c.what;
        EXPECT_LT (take.notes[1].velocity, take.notes[0].velocity) << c.what;
    }
}

TEST (SoftRepeatHolds, NoNoteIsAddedWhereTheGapHoldsNoSoftRepeat)
{
    struct Case
    {
        const char* what;
        int soft;
        double softLevel, loudFadeSec;
        int next;
    };
    const Case cases[] = {
        {"only a slow release", 60, 0.0, 0.15, 63},
        {"another key (a tone up)", 62, 0.1, 0.01, 65},
        {"the key an octave over", 72, 0.1, 0.01, 63},
        {"the note before sounding on, hardly softer", 60, 0.5, 0.01, 63},
        {"the take's tail after its last note", 60, 0.1, 0.01, -1},
    };
    for (const auto& c : cases)
    {
        auto take = loudKeyThenAGap (60, c.soft, c.softLevel, c.loudFadeSec, c.next);
        const auto before = take.notes;
        addRepeats (take);
        SCOPED_TRACE (c.what);
        jobtest::expectNotesUnchanged (take.notes, before);
    }
}
