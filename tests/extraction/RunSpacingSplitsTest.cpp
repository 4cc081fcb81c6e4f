// In a fast run on a slow voice whose keys ring on, a note read over two of the run's keys (the
// hidden one swelling in under the held one, never taking the lead) is split one run step after
// its start, the second part taking the hidden key; a note truly held over two steps stays whole.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/RunSpacingSplits.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat

    constexpr double kFirst = 0.2, kStepSec = 0.1;

    // Five keys a run step apart; each rings on well past its key-up, the third sinking slowly, so
    // it stays louder than the fourth's swell. The third note is read as one over the third and fourth.
    std::vector<ExtractedNote> runReadAsFour (std::vector<float>& samples, const int (&keys)[5], bool fourthHeld)
    {
        std::vector<ExtractedNote> notes;
        for (int k = 0; k < 5; ++k)
        {
            const double from = kFirst + k * kStepSec;
            if (fourthHeld && k == 3)
                continue;
            const double to = from + (fourthHeld && k == 2 ? 2.0 : 1.0) * kStepSec;
            synth::addRingingKey (samples, keys[k], from, to, k == 3 ? 0.06 : 0.1, 0.03, k == 2 ? 0.5 : 0.1, 0.3);
            if (k != 3)
                notes.push_back (jobtest::noteAt (keys[k], from, k == 2 ? from + 2.0 * kStepSec : to));
        }
        return notes;
    }

    // Five notes, one at each of the run's keys, each starting on its step.
    void expectTheRunsFiveSteps (const std::vector<ExtractedNote>& notes, const int (&keys)[5], const char* what)
    {
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_EQ (notes[(size_t)k].midiNote, keys[k]) << what << ", key " << k;
            EXPECT_NEAR (notes[(size_t)k].startBeat, (kFirst + k * kStepSec) / 0.5, 1e-6) << what << ", key " << k;
        }
    }

    // The pass over a run's read notes, at the run's tempo.
    void splitTheRun (std::vector<ExtractedNote>& notes, const std::vector<float>& samples)
    {
        splitNotesLastingTwoOfTheirRunsSteps (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.03);
    }

    // A run the pass must leave as read.
    void expectTheRunLeftWhole (std::vector<ExtractedNote> notes, const std::vector<float>& samples)
    {
        const auto before = notes;
        splitTheRun (notes, samples);
        jobtest::expectNotesUnchanged (notes, before);
    }

    struct RunCase
    {
        const char* what;
        int keys[5];
    };

    // Each case's five keys rendered and read as four notes by readRun (samples, keys), then split
    // into the run's five steps; more (notes, what), where given, looks further at the split.
    template <size_t N, typename ReadRun>
    void expectEachRunSplitIntoItsFiveSteps (
        const RunCase (&cases)[N], ReadRun&& readRun,
        const std::function<void (const std::vector<ExtractedNote>&, const char*)>& more = {})
    {
        for (const auto& c : cases)
        {
            std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
            auto notes = readRun (samples, c.keys);
            ASSERT_EQ (notes.size(), 4u) << c.what;
            splitTheRun (notes, samples);
            ASSERT_EQ (notes.size(), 5u) << c.what;
            expectTheRunsFiveSteps (notes, c.keys, c.what);
            if (more)
                more (notes, c.what);
        }
    }
} // namespace

TEST (RunSpacingSplits, ANoteOverTwoOfTheRunsStepsSplitsWhereTheHiddenKeyRises)
{
    const RunCase cases[] = {
        {"rising by a tone", {57, 59, 60, 62, 64}},
        {"rising by a minor third", {57, 59, 60, 63, 65}},
        {"falling by a tone", {69, 67, 65, 63, 62}},
    };
    expectEachRunSplitIntoItsFiveSteps (
        cases, [] (std::vector<float>& samples, const int (&keys)[5]) { return runReadAsFour (samples, keys, false); },
        [] (const std::vector<ExtractedNote>& notes, const char* what)
        { EXPECT_NEAR (notes[2].startBeat + notes[2].lengthBeats, notes[3].startBeat, 1e-6) << what; });
}

TEST (RunSpacingSplits, ANoteHeldOverTwoOfTheRunsStepsStaysWhole)
{
    const int keys[5] = {57, 59, 60, 62, 64};
    std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
    expectTheRunLeftWhole (runReadAsFour (samples, keys, true), samples);
}

namespace
{
    // Seven keys a run step apart, the fifth swelling in under the fourth's slow ring (read as one
    // note over both), and the third played short, so a rest lies before the fourth in the read:
    // the note before gives no run step, the touching notes around it do.
    std::vector<ExtractedNote> runWithARestBeforeTheTwoKeyNote (std::vector<float>& samples, const int (&keys)[7],
                                                                bool fifthHeld)
    {
        std::vector<ExtractedNote> notes;
        for (int k = 0; k < 7; ++k)
        {
            const double from = kFirst + k * kStepSec;
            if (fifthHeld && k == 4)
                continue;
            const double to = from + (k == 2 ? 0.5 : (fifthHeld && k == 3 ? 2.0 : 1.0)) * kStepSec;
            synth::addRingingKey (samples, keys[k], from, to, k == 4 ? 0.06 : 0.1, 0.03, k == 3 ? 0.5 : 0.1, 0.3);
            if (k != 4)
                notes.push_back (jobtest::noteAt (keys[k], from, k == 3 ? from + 2.0 * kStepSec : to));
        }
        return notes;
    }
} // namespace

TEST (RunSpacingSplits, AfterARestTheNeighboursStepPlacesTheHiddenKey)
{
    const int keys[7] = {57, 59, 60, 62, 64, 65, 67};
    std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
    auto notes = runWithARestBeforeTheTwoKeyNote (samples, keys, false);
    ASSERT_EQ (notes.size(), 6u);
    splitTheRun (notes, samples);
    ASSERT_EQ (notes.size(), 7u);
    for (int k = 0; k < 7; ++k)
    {
        EXPECT_EQ (notes[(size_t)k].midiNote, keys[k]) << "key " << k;
        EXPECT_NEAR (notes[(size_t)k].startBeat, (kFirst + k * kStepSec) / 0.5, 1e-6) << "key " << k;
    }
}

TEST (RunSpacingSplits, AfterARestANoteHeldOverTwoStepsStaysWhole)
{
    const int keys[7] = {57, 59, 60, 62, 64, 65, 67};
    std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
    expectTheRunLeftWhole (runWithARestBeforeTheTwoKeyNote (samples, keys, true), samples);
}

namespace
{
    // Five keys a run step apart; the third is read as one note with the fourth, keyed by the
    // fourth, which swells in more slowly and takes the lead over the third's slowly sinking ring. With
    // thirdPlayed false the third is silent and the fourth, starting a step early and swelling far
    // more slowly, is held over both steps under the second's ring.
    std::vector<ExtractedNote> runReadWithTheLaterKey (std::vector<float>& samples, const int (&keys)[5],
                                                       bool thirdPlayed)
    {
        std::vector<ExtractedNote> notes;
        for (int k = 0; k < 5; ++k)
        {
            const double from = kFirst + k * kStepSec;
            if (k == 2 && !thirdPlayed)
                continue;
            const double start = (k == 3 && !thirdPlayed) ? from - kStepSec : from;
            const double swell = k != 3 ? 0.03 : (thirdPlayed ? 0.06 : 0.3);
            synth::addRingingKey (samples, keys[k], start, from + kStepSec, 0.1, swell, k == 2 ? 0.5 : 0.1, 0.3);
            if (k == 2)
                continue;
            notes.push_back (jobtest::noteAt (keys[k], k == 3 ? from - kStepSec : from, from + kStepSec));
        }
        return notes;
    }
} // namespace

TEST (RunSpacingSplits, ANoteKeyedByTheLaterOfItsTwoKeysGivesItsFirstStepTheEarlierKey)
{
    const RunCase cases[] = {
        {"rising by a tone", {57, 59, 60, 62, 64}},
        {"falling by a minor third", {69, 67, 65, 62, 60}},
    };
    expectEachRunSplitIntoItsFiveSteps (cases, [] (std::vector<float>& samples, const int (&keys)[5])
                                        { return runReadWithTheLaterKey (samples, keys, true); });
}

TEST (RunSpacingSplits, ASlowSwellHeldOverTwoStepsStaysWhole)
{
    const int keys[5] = {57, 59, 60, 62, 64};
    std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
    expectTheRunLeftWhole (runReadWithTheLaterKey (samples, keys, false), samples);
}

namespace
{
    // Five keys a run step apart, the third ringing on well past its key-up; the fourth, played
    // softly, swells in under that ring and is read as one note with the third, its whole sum
    // staying far under the ring's. With fourthPlayed false the third key is held over both steps.
    std::vector<ExtractedNote> runWithASoftKeyUnderARing (std::vector<float>& samples, const int (&keys)[5],
                                                          bool fourthPlayed)
    {
        std::vector<ExtractedNote> notes;
        for (int k = 0; k < 5; ++k)
        {
            const double from = kFirst + k * kStepSec;
            if (!fourthPlayed && k == 3)
                continue;
            const double to = from + (!fourthPlayed && k == 2 ? 2.0 : 1.0) * kStepSec;
            synth::addRingingKey (samples, keys[k], from, to, k == 3 ? 0.04 : 0.1, k == 3 ? 0.06 : 0.03,
                                  k == 2 ? 0.5 : 0.1, 0.3);
            if (k != 3)
                notes.push_back (jobtest::noteAt (keys[k], from, k == 2 ? from + 2.0 * kStepSec : to));
        }
        return notes;
    }
} // namespace

TEST (RunSpacingSplits, ASoftHiddenKeyBetweenItsNeighboursIsFoundByThePartialsNeitherShares)
{
    const RunCase cases[] = {
        {"rising by a tone", {57, 59, 60, 62, 64}},
        {"rising by a minor third", {57, 59, 60, 63, 65}},
        {"falling by a tone", {69, 67, 65, 63, 62}},
        {"falling by a semitone", {69, 67, 65, 64, 62}},
    };
    expectEachRunSplitIntoItsFiveSteps (cases, [] (std::vector<float>& samples, const int (&keys)[5])
                                        { return runWithASoftKeyUnderARing (samples, keys, true); });
}

TEST (RunSpacingSplits, ANoteHeldOverTwoStepsBeforeAKeyTwoAwayStaysWhole)
{
    const int runs[][5] = {{57, 59, 60, 62, 62}, {69, 67, 65, 63, 63}, {66, 64, 62, 57, 57}};
    for (const auto& keys : runs)
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        expectTheRunLeftWhole (runWithASoftKeyUnderARing (samples, keys, false), samples);
    }
}
