// A soft key played between two louder ones, under the first one's ring, leaves a gap between the
// notes found: the gap gets a note of the soft key, from the first note's end up to the next note.
// Where the gap holds only the first note's ring, or the next note's attack reaching back into it,
// no note is added.
// A soft run step before a key that still rings from a note before it is found the same way.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/QuietGapKeys.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat
    constexpr double kLoudFrom = 0.2, kSoftFrom = 0.5, kNextFrom = 0.6, kNextTo = 0.9;

    enum class Gap
    {
        softKey,   // a soft key sounds in the gap under the loud key's ring
        ringOnly,  // the loud key's ring alone
        nextEarly  // the next key sounds from within the gap, its note read late
    };

    // A loud ringing key, then what the gap holds, then the next key; the notes found are the loud
    // key's up to the gap and the next key's from its end.
    std::vector<ExtractedNote> loudKeyThenAGap (std::vector<float>& samples, int loud, int soft, int next, Gap gap)
    {
        synth::addSwellingKey (samples, loud, kLoudFrom, kSoftFrom, 0.005, 0.15);
        if (gap == Gap::softKey)
            synth::addSwellingKey (samples, soft, kSoftFrom, kNextFrom, 0.005, 0.03, 0.4);
        synth::addSwellingKey (samples, next, gap == Gap::nextEarly ? kSoftFrom + 0.02 : kNextFrom, kNextTo, 0.005, 0.03,
                               0.5);
        return {jobtest::noteAt (loud, kLoudFrom, kSoftFrom), jobtest::noteAt (next, kNextFrom, kNextTo)};
    }
} // namespace

TEST (QuietGapKeys, ASoftKeyUnderTheRingBeforeItFillsTheGap)
{
    struct Case
    {
        const char* what;
        int loud, soft, next;
    };
    const Case cases[] = {
        {"rising by a tone", 64, 66, 68},
        {"falling by a minor third", 76, 73, 71},
        {"a leap down by a tritone", 70, 64, 66},
    };
    for (const auto& c : cases)
    {
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        auto notes = loudKeyThenAGap (samples, c.loud, c.soft, c.next, Gap::softKey);
        addQuietKeysInGapsBetweenNotes (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        ASSERT_EQ (notes.size(), 3u) << c.what << ": " << jobtest::describe (notes);
        EXPECT_EQ (notes[0].midiNote, c.loud) << c.what;
        EXPECT_EQ (notes[1].midiNote, c.soft) << c.what;
        EXPECT_EQ (notes[2].midiNote, c.next) << c.what;
        EXPECT_NEAR (jobtest::startSec (notes[1]), kSoftFrom, 1e-6) << c.what;
        EXPECT_NEAR (jobtest::endSec (notes[1]), kNextFrom, 1e-6) << c.what;
    }
}

TEST (QuietGapKeys, NoNoteIsAddedWhereTheGapHoldsOnlyTheRingOrTheNextAttack)
{
    for (const auto gap : {Gap::ringOnly, Gap::nextEarly})
    {
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        auto notes = loudKeyThenAGap (samples, 64, 66, 68, gap);
        const auto before = notes;
        addQuietKeysInGapsBetweenNotes (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        jobtest::expectNotesUnchanged (notes, before);
    }
}

namespace
{
    // A run turning back: the next key sounds first, its ring still fading under a loud key, then
    // a soft key for one run step after the loud key-up, then the next key again, loud. The notes
    // found are the two loud keys'.
    constexpr double kStepTo = kSoftFrom + 0.09, kRunNextTo = kStepTo + 0.2;

    std::vector<ExtractedNote> softStepOfARunTurningBack (std::vector<float>& samples, int loud, int soft, int next,
                                                          Gap gap)
    {
        synth::addSwellingKey (samples, next, 0.0, kLoudFrom, 0.005, 0.1);
        synth::addSwellingKey (samples, loud, kLoudFrom, kSoftFrom, 0.005, 0.15);
        if (gap == Gap::softKey)
            synth::addSwellingKey (samples, soft, kSoftFrom, kStepTo, 0.005, 0.03, 0.3);
        synth::addSwellingKey (samples, next, gap == Gap::nextEarly ? kSoftFrom + 0.02 : kStepTo, kRunNextTo, 0.005,
                               0.03);
        return {jobtest::noteAt (next, 0.0, kLoudFrom), jobtest::noteAt (loud, kLoudFrom, kSoftFrom),
                jobtest::noteAt (next, kStepTo, kRunNextTo)};
    }
} // namespace

TEST (QuietGapKeys, ASoftRunStepFillsTheGapWhereTheNextKeyStillRingsFromBefore)
{
    struct Case
    {
        const char* what;
        int loud, soft, next;
        Gap gap;
    };
    const Case cases[] = {
        {"down a major third, then up a sixth", 65, 61, 68, Gap::softKey},
        {"down a major third, then up a fourth", 62, 58, 65, Gap::softKey},
        {"down a minor third, then up a fifth", 67, 64, 71, Gap::softKey},
        {"down a fourth, then up a sixth", 72, 67, 74, Gap::softKey},
        {"down a minor third, then up a sixth", 58, 55, 62, Gap::softKey},
        {"the ring alone", 65, 61, 68, Gap::ringOnly},
        {"the next key early", 62, 58, 65, Gap::nextEarly},
    };
    for (const auto& c : cases)
    {
        std::vector<float> samples ((size_t)(1.2 * kRate), 0.0f);
        auto notes = softStepOfARunTurningBack (samples, c.loud, c.soft, c.next, c.gap);
        const auto before = notes;
        addQuietKeysInGapsBetweenNotes (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        if (c.gap != Gap::softKey)
        {
            jobtest::expectNotesUnchanged (notes, before);
            continue;
        }
        EXPECT_EQ (notes.size(), 4u) << c.what << ": " << jobtest::describe (notes);
        if (notes.size() != 4u)
            continue;
        EXPECT_EQ (notes[2].midiNote, c.soft) << c.what;
        EXPECT_NEAR (jobtest::startSec (notes[2]), kSoftFrom, 1e-6) << c.what;
        EXPECT_NEAR (jobtest::endSec (notes[2]), kStepTo, 1e-6) << c.what;
    }
}

namespace
{
    // A fast run: a loud key, a soft one for one step under its ring, then the next key, loud. The
    // notes found are the loud key's, read on over the soft key's first half step, and the next
    // key's from its key-down.
    constexpr double kRunFrom = 0.3, kStepSec = 0.1;

    enum class RunGap
    {
        softStep,   // the soft key sounds its step
        ringOnly,   // no key between: the loud key's ring alone
        nextEarly,  // the next key sounds from within the gap, its note read late
        longNotes   // the same soft key between two held steps, not a run
    };

    std::vector<ExtractedNote> softStepInAFastRun (std::vector<float>& samples, int loud, int soft, int next,
                                                   double softLevel, RunGap gap)
    {
        const double step = gap == RunGap::longNotes ? 3.0 * kStepSec : kStepSec;
        const double softFrom = kRunFrom + step, nextFrom = softFrom + kStepSec, nextTo = nextFrom + step;
        synth::addSwellingKey (samples, loud, kRunFrom, softFrom, 0.005, 0.15);
        if (gap != RunGap::ringOnly)
            synth::addSwellingKey (samples, soft, softFrom, nextFrom, 0.005, 0.03, softLevel);
        synth::addSwellingKey (samples, next, gap == RunGap::nextEarly ? softFrom + 0.06 : nextFrom, nextTo, 0.005,
                               0.03);
        return {jobtest::noteAt (loud, kRunFrom, softFrom + 0.5 * kStepSec), jobtest::noteAt (next, nextFrom, nextTo)};
    }
} // namespace

TEST (QuietGapKeys, ASoftStepOfAFastRunUnderALoudRingTakesItsStepFromTheNoteBefore)
{
    struct Case
    {
        const char* what;
        int loud, soft, next;
        double softLevel;
        RunGap gap;
    };
    const Case cases[] = {
        {"rising by tones, 16 dB under", 60, 62, 64, 0.15, RunGap::softStep},
        {"rising by tones, 14 dB under", 60, 62, 64, 0.2, RunGap::softStep},
        {"falling by a minor third and a tone, 16 dB under", 67, 64, 62, 0.15, RunGap::softStep},
        {"rising by a minor third and a tone, 20 dB under", 55, 58, 60, 0.1, RunGap::softStep},
        {"the ring alone", 60, 62, 64, 0.15, RunGap::ringOnly},
        {"the next key early", 60, 62, 64, 0.15, RunGap::nextEarly},
        {"a key over both of the run's", 60, 66, 64, 0.15, RunGap::softStep},
        {"a key under both of the run's", 62, 59, 64, 0.15, RunGap::softStep},
        {"between held steps", 60, 62, 64, 0.1, RunGap::longNotes},
    };
    for (const auto& c : cases)
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        auto notes = softStepInAFastRun (samples, c.loud, c.soft, c.next, c.softLevel, c.gap);
        const auto before = notes;
        addQuietKeysInGapsBetweenNotes (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        const bool added = c.gap == RunGap::softStep && c.soft > std::min (c.loud, c.next)
                           && c.soft < std::max (c.loud, c.next);
        if (!added)
        {
            jobtest::expectNotesUnchanged (notes, before);
            continue;
        }
        ASSERT_EQ (notes.size(), 3u) << c.what << ": " << jobtest::describe (notes);
        EXPECT_EQ (notes[1].midiNote, c.soft) << c.what;
        EXPECT_NEAR (jobtest::endSec (notes[0]), kRunFrom + kStepSec, 1e-6) << c.what;
        EXPECT_NEAR (jobtest::startSec (notes[1]), kRunFrom + kStepSec, 1e-6) << c.what;
        EXPECT_NEAR (jobtest::endSec (notes[1]), kRunFrom + 2.0 * kStepSec, 1e-6) << c.what;
        EXPECT_EQ (notes[2].midiNote, c.next) << c.what;
    }
}
