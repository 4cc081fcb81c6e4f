/*
 * Tests the onset detection of PitchTracker on synthetic voice signals. Silence, steady harmonic
 * tones and decaying noise bursts are joined into one signal, run through a new tracker at 48 kHz
 * with a hop of 256, and the frames with a positive onsetStrength are counted and located. The
 * cases cover the quiet frame needed before an attack, the rest after an onset, and the limit on
 * how long the voice may have been loud.
 */
#include "VoiceSignals.h"

#include <gtest/gtest.h>

#include <memory>

using Frame = PitchTracker::Frame;

namespace
{
    constexpr double rate = 48000.0;

    // A sung attack: a steady tone with a noisy, quickly decaying breath at its start.
    std::vector<float> attackedTone (int count, float breath, int64_t seed = 99)
    {
        auto tone = voicetest::harmonics (220.0, {0.25f, 0.15f, 0.1f}, rate, count);
        // The noise depends only on the seed, so runs repeat exactly, and two attacks in one
        // signal can differ by taking different seeds.
        const auto noise = voicetest::whiteNoise (count, 1.0f, seed);
        // The breath decays with a time constant of 480 samples (10 ms) and is down to 5 percent
        // after 30 ms, leaving the plain tone.
        for (int i = 0; i < count; ++i)
            tone[(size_t)i] += breath * noise[(size_t)i] * (float)std::exp (-i / 480.0);
        return tone;
    }

    std::vector<int> onsetFrames (const std::vector<Frame>& frames)
    {
        std::vector<int> out;
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].onsetStrength > 0.0f)
                out.push_back ((int)i);
        return out;
    }

    std::vector<Frame> run (const std::vector<float>& signal)
    {
        // A new tracker for each signal, so no quiet frame, loud run or rest period carries over
        // from an earlier one.
        auto tracker = std::make_unique<PitchTracker>();
        tracker->prepare (rate, 256);
        return voicetest::track (*tracker, signal);
    }
} // namespace

struct AttackCase
{
    // Becomes part of the test's name after the clean-up below, so it has to stay unique once
    // punctuation and spaces are replaced.
    const char* name;
    int leadingSilence;
    float breath;
    int expectedOnsets;
};

class OnsetAttack : public ::testing::TestWithParam<AttackCase>
{
};

TEST_P (OnsetAttack, NoisyAttackAfterAQuietFrameIsReportedOnce)
{
    const auto& c = GetParam();
    const auto frames =
        run (voicetest::concat ({voicetest::silence (c.leadingSilence), attackedTone (24000, c.breath)}));
    const auto onsets = onsetFrames (frames);
    ASSERT_EQ ((int)onsets.size(), c.expectedOnsets) << c.name;
    for (int i : onsets)
    {
        const auto& f = frames[(size_t)i];
        EXPECT_LE (f.onsetStrength, 1.0f);
        // Reported shortly after the attack, with the flux peak's centroid.
        EXPECT_GE (f.samplePosition + 1024, c.leadingSilence);
        // The latest position allowed is 3072 samples (64 ms) after the attack. With 4800 samples
        // of silence the reported positions must lie between 3776 and 7872.
        EXPECT_LE (f.samplePosition, c.leadingSilence + 12 * 256);
        EXPECT_GT (f.onsetCentroidHz, 200.0f);
        EXPECT_LT (f.onsetCentroidHz, 8000.0f);
    }
    // Frames without an onset must carry a centroid of exactly 0, so a reader never sees a stale
    // value from an earlier onset.
    for (const auto& f : frames)
    {
        if (f.onsetStrength == 0.0f)
        {
            EXPECT_EQ (f.onsetCentroidHz, 0.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Attacks, OnsetAttack,
                          ::testing::Values (AttackCase{"clean tone, strongly periodic", 4800, 0.0f, 0},
                                             AttackCase{"light breath", 4800, 0.3f, 1},
                                             AttackCase{"stronger breath", 4800, 0.4f, 1},
                                             // A tone from the first sample never had a quiet frame.
                                             AttackCase{"no quiet frame before", 0, 0.3f, 0}),
                          [] (const auto& info)
                          {
                              std::string s = info.param.name;
                              // GoogleTest accepts only letters, digits and underscores in
                              // parameter names. The cast is needed because isalnum is undefined
                              // for negative char values.
                              for (auto& ch : s)
                                  if (!std::isalnum ((unsigned char)ch))
                                      ch = '_';
                              return s;
                          });

// After one onset the detector rests for 19 analysed frames: a second attack inside that time is
// swallowed, a later one is reported.
struct SpacingCase
{
    int firstToneSamples;
    int expectedOnsets;
};

class OnsetSpacing : public ::testing::TestWithParam<SpacingCase>
{
};

TEST_P (OnsetSpacing, SecondAttackNeedsTheRefractoryTimeToPass)
{
    const auto c = GetParam();
    // The 2048 silent samples give the second attack the quiet frame it needs, so if it goes
    // unreported the rest period is the cause.
    const auto signal = voicetest::concat ({voicetest::silence (4800), attackedTone (c.firstToneSamples, 0.3f, 5),
                                            voicetest::silence (2048), attackedTone (12000, 0.3f, 6)});
    const auto frames = run (signal);
    const auto onsets = onsetFrames (frames);
    ASSERT_EQ ((int)onsets.size(), c.expectedOnsets);
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_GE (onsets[i] - onsets[i - 1], 19);
}

// The attacks start firstToneSamples + 2048 samples apart: 5120 (20 hops) in the first case and
// 14336 (56 hops) in the second.
INSTANTIATE_TEST_SUITE_P (Spacings, OnsetSpacing, ::testing::Values (SpacingCase{3072, 1}, SpacingCase{12288, 2}));

// A change of note with a breathy attack counts as an onset only while the voice has been loud
// for at most 56 frames since its last quiet frame.
struct ChangeCase
{
    int framesBeforeChange;
    int expectedOnsets;
};

class OnsetNoteChange : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P (OnsetNoteChange, OnlyEarlyInALoudRun)
{
    const auto c = GetParam();
    const int firstSamples = c.framesBeforeChange * 256;
    // The first tone has no breath, and a clean tone gives no onset of its own, so a reported
    // onset belongs to the change of note.
    const auto first = voicetest::harmonics (220.0, {0.25f, 0.15f, 0.1f}, rate, firstSamples);
    auto second = voicetest::harmonics (330.0, {0.25f, 0.15f, 0.1f}, rate, 12000);
    const auto noise = voicetest::whiteNoise (12000, 1.0f, 7);
    // The same burst shape and level that counts as an onset after silence in the attack cases, so
    // here only the length of the loud run decides.
    for (int i = 0; i < 12000; ++i)
        second[(size_t)i] += 0.3f * noise[(size_t)i] * (float)std::exp (-i / 480.0);
    const auto frames = run (voicetest::concat ({voicetest::silence (4800), first, second}));
    const auto onsets = onsetFrames (frames);
    ASSERT_EQ ((int)onsets.size(), c.expectedOnsets);
    for (int i : onsets)
        EXPECT_GE (frames[(size_t)i].samplePosition + 1024, 4800 + firstSamples);
}

// Two cases on each side of the 56 frame limit: 40 and 50 frames still report the change, 70 and
// 100 do not.
INSTANTIATE_TEST_SUITE_P (Changes, OnsetNoteChange,
                          ::testing::Values (ChangeCase{40, 1}, ChangeCase{50, 1}, ChangeCase{70, 0},
                                             ChangeCase{100, 0}));

TEST (Onset, SustainedToneGivesNoOnsetOnceItHasBeenLoudForLong)
{
    // The tone is loud for well over 56 frames before the noisy burst arrives.
    auto tone = voicetest::harmonics (220.0, {0.25f, 0.15f, 0.1f}, rate, 48000);
    const auto noise = voicetest::whiteNoise (48000, 1.0f, 3);
    // The earliest burst comes 20000 samples into the tone, about 78 frames, so all three fall
    // beyond the limit.
    for (int burstAt : {20000, 30000, 40000})
        for (int i = burstAt; i < 48000; ++i)
            tone[(size_t)i] += 0.3f * noise[(size_t)i] * (float)std::exp (-(i - burstAt) / 480.0);
    const auto frames = run (voicetest::concat ({voicetest::silence (4800), tone}));
    // An onset at the start of the tone would be accepted. The bound is 4800 + 14336 = 19136,
    // while the first burst sits at 24800, so an onset caused by a burst fails the test.
    for (int i : onsetFrames (frames))
        EXPECT_LT (frames[(size_t)i].samplePosition, 4800 + 56 * 256) << "onset in a long-loud tone";
}
