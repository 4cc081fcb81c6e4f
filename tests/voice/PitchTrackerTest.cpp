/*
 * Feeds synthetic signals with known pitch, level and spectrum to PitchTracker and compares the
 * resulting Frame fields with values worked out beforehand. Many tests take a prepared tracker
 * from makeTracker, set its public tuning fields before the first sample and run the whole signal
 * through the track helper. A few call pushSample themselves, and analyseFrame whenever it returns
 * true, to see exactly when frames fall due. The tracker carries state from frame to frame, so
 * tests that compare two runs give each its own tracker. A frame's samplePosition is the index of
 * its window's first sample, which lets tests pick frames lying wholly within one part of a
 * signal.
 */
#include "VoiceSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using voicetest::midiOf;
using voicetest::track;
using Frame = PitchTracker::Frame;

namespace
{
    // The default hop of 256 matters to the tests below: several frame counts and positions follow
    // from it. Tuning fields are set on the returned tracker, after prepare.
    std::unique_ptr<PitchTracker> makeTracker (double rate = 48000.0, int hop = 256)
    {
        auto t = std::make_unique<PitchTracker>();
        t->prepare (rate, hop);
        return t;
    }

    // A midiNote of zero marks a frame without pitch, so anything above zero counts as voiced.
    int voicedCount (const std::vector<Frame>& frames)
    {
        return (int)std::count_if (frames.begin(), frames.end(), [] (const Frame& f) { return f.midiNote > 0.0f; });
    }
} // namespace

// ---------------------------------------------------------------------------------------------
// Framing

struct HopCase
{
    // The hop is clamped to 64..1024: a request of 10 acts as 64 and one of 5000 as 1024, a whole
    // window.
    int requestedHop;
    int effectiveHop;
};

class PitchTrackerHop : public ::testing::TestWithParam<HopCase>
{
};

TEST_P (PitchTrackerHop, FramesStartAtOneWindowAndFollowTheClampedHop)
{
    const auto c = GetParam();
    auto tracker = makeTracker (48000.0, c.requestedHop);
    EXPECT_EQ (tracker->getHopSize(), c.effectiveHop);

    // Frames fall due after 1024 + k * hop samples, so this length gives k = 0..7, eight frames.
    // The 5 extra samples cannot reach a ninth, since the smallest hop is 64. With a hop of 300
    // there are 3129 samples and the last frame is due at 3124.
    const auto signal = voicetest::sine (220.0, 48000.0, 1024 + 7 * c.effectiveHop + 5);
    int firstDue = -1;
    std::vector<int64_t> positions;
    Frame frame;
    for (size_t i = 0; i < signal.size(); ++i)
        if (tracker->pushSample (signal[i]))
        {
            if (firstDue < 0)
                firstDue = (int)i;
            // Analysed at once, before the next sample goes in, so the position belongs to the
            // window that has just become due.
            positions.push_back (tracker->analyseFrame (frame).samplePosition);
        }

    // The first frame is due with the 1024th sample, never earlier.
    EXPECT_EQ (firstDue, 1023);
    ASSERT_EQ (positions.size(), 8u);
    // Positions count from the window's start, not its end: the first frame is due at index 1023
    // but reports position 0.
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ (positions[i], (int64_t)i * c.effectiveHop);
}

INSTANTIATE_TEST_SUITE_P (Hops, PitchTrackerHop,
                          ::testing::Values (HopCase{10, 64}, HopCase{64, 64}, HopCase{256, 256}, HopCase{300, 300},
                                             HopCase{1024, 1024}, HopCase{5000, 1024}));

// Two trackers get the same signal by the two routes. Sharing one would let the first run's
// history leak into the second.
TEST (PitchTracker, ProcessMatchesPushAndAnalyseAndIgnoresEmptyInput)
{
    auto a = makeTracker();
    auto b = makeTracker();
    const auto signal = voicetest::harmonics (180.0, {1.0f, 0.5f, 0.25f}, 48000.0, 9000);

    std::vector<Frame> viaProcess;
    // Counts of zero and below must add no frames and also leave the intake untouched: the
    // positions compared later come from a tracker that never had these calls.
    a->process (signal.data(), 0, viaProcess);
    a->process (signal.data(), -3, viaProcess);
    EXPECT_TRUE (viaProcess.empty());
    a->process (signal.data(), (int)signal.size(), viaProcess);

    std::vector<Frame> viaPush;
    Frame f;
    for (float x : signal)
        if (b->pushSample (x))
            viaPush.push_back (b->analyseFrame (f));

    ASSERT_EQ (viaProcess.size(), viaPush.size());
    ASSERT_FALSE (viaProcess.empty());
    for (size_t i = 0; i < viaPush.size(); ++i)
    {
        EXPECT_EQ (viaProcess[i].samplePosition, viaPush[i].samplePosition);
        EXPECT_FLOAT_EQ (viaProcess[i].midiNote, viaPush[i].midiNote);
        EXPECT_FLOAT_EQ (viaProcess[i].rms, viaPush[i].rms);
        EXPECT_FLOAT_EQ (viaProcess[i].brightness, viaPush[i].brightness);
    }
}

// The 3000 samples are almost three windows long, so a prepared tracker would have reported frames
// well before the loop ends.
TEST (PitchTracker, UnpreparedTrackerProducesNothing)
{
    PitchTracker tracker;
    EXPECT_FALSE (tracker.isPrepared());
    for (int i = 0; i < 3000; ++i)
        EXPECT_FALSE (tracker.pushSample (0.5f));
    Frame f;
    // A nonzero value is planted first, so the zero below proves that analyseFrame clears the
    // caller's frame rather than leaving it as it was.
    f.midiNote = 12.0f;
    tracker.analyseFrame (f);
    EXPECT_EQ (f.midiNote, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Silence and level

TEST (PitchTracker, SilenceLeavesEveryFieldAtItsDefault)
{
    auto tracker = makeTracker();
    // Switched on so that the short-window checks below cover silence with the feature enabled,
    // not merely a feature that never ran.
    tracker->shortWindowOn = true;
    const auto frames = track (*tracker, voicetest::silence (8000));
    ASSERT_FALSE (frames.empty());
    // Fields whose resting value need not be zero are compared with a fresh Frame, so the test
    // still holds if such a default changes.
    const Frame defaults;
    for (const auto& f : frames)
    {
        EXPECT_EQ (f.midiNote, 0.0f);
        EXPECT_EQ (f.confidence, 0.0f);
        EXPECT_EQ (f.rms, 0.0f);
        EXPECT_EQ (f.peak, 0.0f);
        EXPECT_EQ (f.peakIndex, 0); // all-zero newest 1024 samples: 1024 - N with N = 1024
        EXPECT_EQ (f.openness, defaults.openness);
        EXPECT_EQ (f.frontness, defaults.frontness);
        EXPECT_EQ (f.brightness, defaults.brightness);
        EXPECT_EQ (f.noisiness, defaults.noisiness);
        EXPECT_EQ (f.octaveAmbiguity, defaults.octaveAmbiguity);
        EXPECT_EQ (f.formantClarity, defaults.formantClarity);
        EXPECT_EQ (f.onsetStrength, defaults.onsetStrength);
        EXPECT_EQ (f.clipAmount, defaults.clipAmount);
        EXPECT_EQ (f.f1Hz, defaults.f1Hz);
        EXPECT_EQ (f.f2Hz, defaults.f2Hz);
        EXPECT_FALSE (f.bandsValid);
        EXPECT_FALSE (f.shortBandsValid);
        EXPECT_EQ (f.shortCentroid, defaults.shortCentroid);
        EXPECT_EQ (f.vowelLabel, defaults.vowelLabel);
        EXPECT_EQ (f.templateFrontness, defaults.templateFrontness);
        EXPECT_EQ (f.vowelConfidence, defaults.vowelConfidence);
        for (float b : f.bands)
            EXPECT_EQ (b, 0.0f);
    }
}

// The window is clamped to 16..1024 samples: 5 acts as 16 and 4000 as 1024.
struct LevelCase
{
    int levelWindow;
    int effectiveWindow;
};

class PitchTrackerLevel : public ::testing::TestWithParam<LevelCase>
{
};

// A ramp makes every window length give a different RMS, so a wrong clamp shows.
TEST_P (PitchTrackerLevel, RmsAndPeakCoverTheNewestSamplesOfTheClampedWindow)
{
    const auto c = GetParam();
    auto tracker = makeTracker();
    tracker->levelWindow = c.levelWindow;
    // Exactly one window long, so a single frame comes out and its sample indices equal the
    // ramp's. The ramp runs from -0.2 to about 0.698 and repeats after 512 samples, which puts the
    // same maximum at 511 and at 1023.
    std::vector<float> ramp (1024);
    for (int i = 0; i < 1024; ++i)
        ramp[(size_t)i] = 0.9f * (float)(i % 512) / 512.0f - 0.2f;
    const auto frames = track (*tracker, ramp);
    ASSERT_EQ (frames.size(), 1u);

    const int n = c.effectiveWindow;
    double sum = 0.0;
    float peak = 0.0f;
    // Starts at the window's first sample, the index that is also reported when nothing exceeds a
    // peak of zero.
    int peakIndex = 1024 - n;
    for (int i = 1024 - n; i < 1024; ++i)
    {
        sum += (double)ramp[(size_t)i] * ramp[(size_t)i];
        // The strict comparison keeps the earliest of equal peaks. A window of 700 starts at 324
        // and holds both maxima, so 511 is expected; a window of 100 starts at 924 and gives 1023.
        if (std::abs (ramp[(size_t)i]) > peak)
        {
            peak = std::abs (ramp[(size_t)i]);
            peakIndex = i;
        }
    }
    EXPECT_NEAR (frames[0].rms, std::sqrt (sum / n), 1e-5);
    EXPECT_FLOAT_EQ (frames[0].peak, peak);
    EXPECT_EQ (frames[0].peakIndex, peakIndex);
}

INSTANTIATE_TEST_SUITE_P (Windows, PitchTrackerLevel,
                          ::testing::Values (LevelCase{5, 16}, LevelCase{16, 16}, LevelCase{100, 100},
                                             LevelCase{700, 700}, LevelCase{1024, 1024}, LevelCase{4000, 1024}));

TEST (PitchTracker, SineLevelMatchesItsAmplitude)
{
    auto tracker = makeTracker();
    const auto frames = track (*tracker, voicetest::sine (1000.0, 48000.0, 4096, 0.4f));
    ASSERT_FALSE (frames.empty());
    for (const auto& f : frames)
    {
        // An amplitude of 0.4 gives an RMS of about 0.283. The tolerances allow for windows that
        // do not hold a whole number of periods.
        EXPECT_NEAR (f.rms, 0.4 / std::sqrt (2.0), 1e-3);
        EXPECT_NEAR (f.peak, 0.4f, 1e-3);
        EXPECT_EQ (f.clipAmount, 0.0f);
    }
}

// The expected amount is (amplitude - t) / (1 - t), held at zero below the threshold, where t is
// the threshold clamped to 0.02..0.99. For 0.7 and 0.85 that is 0.15 / 0.3 = 0.5; for 0.001 and
// 0.51 it is 0.49 / 0.98 = 0.5.
struct ClipCase
{
    float threshold;
    float squareAmplitude;
    float expected;
};

class PitchTrackerClip : public ::testing::TestWithParam<ClipCase>
{
};

TEST_P (PitchTrackerClip, ClipAmountMeasuresExcessOverTheClampedThreshold)
{
    const auto c = GetParam();
    auto tracker = makeTracker();
    tracker->clipThreshold = c.threshold;
    // At 187.5 Hz a period is 256 samples, the same as the hop, so each frame sees the wave in the
    // same phase and must give the same amount.
    const auto frames = track (*tracker, voicetest::square (187.5, 48000.0, 2048, c.squareAmplitude));
    ASSERT_FALSE (frames.empty());
    for (const auto& f : frames)
        EXPECT_NEAR (f.clipAmount, c.expected, 1e-4);
}

INSTANTIATE_TEST_SUITE_P (Thresholds, PitchTrackerClip,
                          ::testing::Values (ClipCase{0.7f, 1.0f, 1.0f},      // full scale: fully clipped
                                             ClipCase{0.7f, 0.85f, 0.5f},     // half way past the threshold
                                             ClipCase{0.7f, 0.6f, 0.0f},      // below
                                             ClipCase{1.5f, 1.0f, 1.0f},      // acts as 0.99
                                             ClipCase{1.5f, 0.995f, 0.5f},    // acts as 0.99
                                             ClipCase{0.001f, 0.51f, 0.5f})); // acts as 0.02

// ---------------------------------------------------------------------------------------------
// Pitch

struct SineCase
{
    double rate;
    double hz;
};

class PitchTrackerSine : public ::testing::TestWithParam<SineCase>
{
};

// No frame is skipped at the start: a steady tone has to be right from the first full window,
// within a twentieth of a semitone.
TEST_P (PitchTrackerSine, SteadySineIsFoundFromTheFirstFrame)
{
    const auto c = GetParam();
    auto tracker = makeTracker (c.rate);
    const auto frames = track (*tracker, voicetest::sine (c.hz, c.rate, (int)(c.rate * 0.25), 0.5f));
    ASSERT_GT (frames.size(), 10u);
    for (const auto& f : frames)
    {
        EXPECT_NEAR (f.midiNote, midiOf (c.hz), 0.05) << "at sample " << f.samplePosition;
        EXPECT_GT (f.confidence, 0.95f);
        EXPECT_LE (f.confidence, 1.0f);
    }
}

// What counts is the period in samples, not the frequency alone. The cases run from about 55
// samples (880 Hz at 48 kHz) to 490 (90 Hz at 44.1 kHz), all below the full-rate limit of 512.
INSTANTIATE_TEST_SUITE_P (Range, PitchTrackerSine,
                          ::testing::Values (SineCase{48000, 440}, SineCase{44100, 440}, SineCase{48000, 100},
                                             SineCase{44100, 90}, SineCase{48000, 146.83}, SineCase{44100, 261.63},
                                             SineCase{48000, 523.25}, SineCase{44100, 700}, SineCase{48000, 880},
                                             SineCase{96000, 196}, SineCase{22050, 330}));

struct ToneCase
{
    const char* name;
    double f0;
    // Strengths of the harmonics in order, the fundamental first; a leading zero leaves the
    // fundamental out altogether.
    std::vector<float> amplitudes;
};

class PitchTrackerTone : public ::testing::TestWithParam<ToneCase>
{
};

// Harmonic tones whose spectrum invites an octave error: the period must still win.
TEST_P (PitchTrackerTone, HarmonicToneReportsItsFundamental)
{
    const auto& c = GetParam();
    auto tracker = makeTracker (44100.0);
    const auto frames = track (*tracker, voicetest::harmonics (c.f0, c.amplitudes, 44100.0, 22050));
    ASSERT_GT (frames.size(), 10u);
    for (const auto& f : frames)
        EXPECT_NEAR (f.midiNote, midiOf (c.f0), 0.1) << c.name << " at " << f.samplePosition;
}

INSTANTIATE_TEST_SUITE_P (
    Tones, PitchTrackerTone,
    ::testing::Values (ToneCase{"missing fundamental", 150.0, {0.0f, 1.0f, 0.8f, 0.6f, 0.4f}},
                       ToneCase{"strong second harmonic", 200.0, {0.3f, 1.0f, 0.2f}},
                       ToneCase{"strong third harmonic", 130.0, {0.3f, 0.2f, 1.0f, 0.2f}},
                       ToneCase{"rich low tone", 110.0, {1.0f, 0.5f, 0.33f, 0.25f, 0.2f, 0.17f, 0.14f, 0.12f}},
                       ToneCase{"bright high tone", 600.0, {1.0f, 0.7f, 0.5f}}),
    [] (const auto& info)
    {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so the
        // spaces must go. The names must also stay unique within the suite.
        std::string s = info.param.name;
        std::replace (s.begin(), s.end(), ' ', '_');
        return s;
    });

TEST (PitchTracker, WhiteNoiseHasNoPitch)
{
    auto tracker = makeTracker();
    const auto frames = track (*tracker, voicetest::whiteNoise (48000, 0.3f));
    ASSERT_GT (frames.size(), 100u);
    // A second of noise gives 184 frames, so up to 3 may look voiced by chance.
    EXPECT_LE (voicedCount (frames), (int)frames.size() / 50);
}

TEST (PitchTracker, PitchBeyondTheRangeIsNotReported)
{
    // 1500 Hz lies above the shortest lag, 60 Hz beyond the longest at full rate.
    for (double hz : {1500.0, 60.0})
    {
        auto tracker = makeTracker (48000.0);
        const auto frames = track (*tracker, voicetest::sine (hz, 48000.0, 12000));
        for (const auto& f : frames)
        {
            // An unvoiced frame is a valid answer here, and so is an octave error: 1500 Hz read as
            // 750 Hz is 12 semitones away. Only a reading near the true pitch fails, hence the
            // limit of 11.
            if (f.midiNote > 0.0f)
            {
                EXPECT_GT (std::abs (f.midiNote - midiOf (hz)), 11.0) << hz << " Hz reported as itself";
            }
        }
    }
}

TEST (PitchTracker, DecimationReachesLowPitchesOnceItsRingIsFull)
{
    constexpr double rate = 48000.0;
    constexpr double hz = 75.0; // below 48000 / 512 = 93.75 Hz, the full-rate limit
    const auto signal = voicetest::harmonics (hz, {1.0f, 0.4f, 0.2f}, rate, 16384);

    // The control run. The period is 640 samples, too long at full rate, so frames may be unvoiced
    // or wrong but must not show 75 Hz; a midiNote of zero passes too, as the true note is about
    // 38.
    auto plain = makeTracker (rate);
    const auto plainFrames = track (*plain, signal);
    for (const auto& f : plainFrames)
        EXPECT_GT (std::abs (f.midiNote - midiOf (hz)), 0.5);

    auto decimated = makeTracker (rate);
    // At a quarter of the rate the period shrinks from 640 to 160 values, well inside the lag
    // range.
    decimated->decimation = 4;
    const auto frames = track (*decimated, signal);
    ASSERT_FALSE (frames.empty());
    int checked = 0;
    // A frame's position plus 1024 is the number of samples pushed when it was made. Until that
    // reaches 4096 the tracker must still use the full-rate window, so the low pitch must not show
    // yet.
    for (const auto& f : frames)
    {
        // The decimated ring holds 1024 values after 4096 input samples.
        if (f.samplePosition + 1024 >= 4096)
        {
            EXPECT_NEAR (f.midiNote, midiOf (hz), 0.15) << f.samplePosition;
            ++checked;
        }
        else
        {
            EXPECT_GT (std::abs (f.midiNote - midiOf (hz)), 0.5) << "full-rate frame at " << f.samplePosition;
        }
    }
    // Guards against a loop that checks nothing: of the 61 frames, the 49 from position 3072 on
    // should get here.
    EXPECT_GT (checked, 20);
}

// A voice the full-rate window already follows keeps its pitch when the decimated window takes
// over: the continuity lags move to the new rate instead of looking like a leap to correct.
TEST (PitchTracker, DecimatedWindowTakingOverKeepsTheSungPitch)
{
    constexpr double rate = 48000.0;
    for (const double hz : {220.0, 330.0, 150.0})
    {
        const auto signal = voicetest::vowel (hz, {{700.0, 80.0}, {1200.0, 90.0}}, rate, 24000, 0.4f);
        auto tracker = makeTracker (rate);
        tracker->decimation = 4;
        const auto frames = track (*tracker, signal);
        ASSERT_GT (frames.size(), 40u);
        // The first eight frames are left out. The decimated window takes over at frame 12
        // (position 3072), so the frames on both sides of the change are checked.
        for (size_t i = 8; i < frames.size(); ++i)
            ASSERT_NEAR (frames[i].midiNote, midiOf (hz), 0.1) << hz << " Hz, frame " << i;
    }
}

TEST (PitchTracker, LargeDecimationFactorsActAsEight)
{
    // At 80 Hz the period is 600 samples, out of reach at full rate but 75 values at a factor of
    // eight.
    const auto signal = voicetest::harmonics (80.0, {1.0f, 0.5f}, 48000.0, 48000);
    auto eight = makeTracker();
    eight->decimation = 8;
    auto huge = makeTracker();
    huge->decimation = 50;
    const auto a = track (*eight, signal);
    const auto b = track (*huge, signal);
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_FLOAT_EQ (a[i].midiNote, b[i].midiNote);
    // Equal results alone could be equally wrong, so the last frame, long after the decimated ring
    // has filled, is also held to the true pitch.
    EXPECT_NEAR (a.back().midiNote, midiOf (80.0), 0.2);
}

// A tone whose half period scores 0.9 of the full one: a fresh start needs 0.96 of the best value
// and so takes the full period, while a voiced run (factor 0.85 and a bonus near the previous
// period) stays on the half period it came from.
TEST (PitchTracker, SelectionFactorDependsOnContinuity)
{
    constexpr double rate = 48000.0;
    constexpr double f0 = 150.0;
    // NSDF at half the period = (a2^2 - a1^2) / (a1^2 + a2^2) = 0.9 for a1 = 0.2294 a2.
    const auto ambiguous = voicetest::harmonics (f0, {0.2294f, 1.0f}, rate, 12000);

    auto fresh = makeTracker (rate);
    const auto freshFrames = track (*fresh, ambiguous);
    ASSERT_FALSE (freshFrames.empty());
    for (const auto& f : freshFrames)
        EXPECT_NEAR (f.midiNote, midiOf (f0), 0.1) << f.samplePosition;

    auto legato = makeTracker (rate);
    // The lead has a period of 160 samples, exactly the half period of the tone that follows, so
    // the voiced run arrives already on that lag.
    const auto lead = voicetest::sine (2.0 * f0, rate, 9600);
    const auto frames = track (*legato, voicetest::concat ({lead, ambiguous}));
    int checked = 0;
    // Only windows wholly inside the ambiguous part count; those across the join hold both tones.
    for (const auto& f : frames)
        if (f.samplePosition >= (int64_t)lead.size())
        {
            EXPECT_NEAR (f.midiNote, midiOf (2.0 * f0), 0.3) << f.samplePosition;
            ++checked;
        }
    EXPECT_GT (checked, 20);
}

// Right after a fresh start a leap up by more than a fifth is treated as an octave slip for a few
// frames. With a hop of a whole window every frame sees one clean segment.
TEST (PitchTracker, StartupGuardHoldsBackALeapAboveAFifth)
{
    constexpr double rate = 48000.0;
    // Adds up the phase sample by sample, so the frequency can change without a jump in the wave.
    auto glide = [&] (double fromHz, double toHz, int count)
    {
        std::vector<float> out ((size_t)count);
        double phase = 0.0;
        for (int i = 0; i < count; ++i)
        {
            phase += (fromHz + (toHz - fromHz) * i / count) / rate;
            out[(size_t)i] = 0.5f * (float)std::sin (2.0 * std::numbers::pi * phase);
        }
        return out;
    };
    const auto leap = glide (480.0, 560.0, 4096);

    // The leap on its own, with no history: it must read close to 480 Hz, which shows that any
    // lower reading in the second run comes from what went before. The first window glides from
    // 480 to 500 Hz, hence the half semitone of tolerance.
    auto unguarded = makeTracker (rate, 1024);
    const auto alone = track (*unguarded, leap);
    ASSERT_FALSE (alone.empty());
    EXPECT_NEAR (alone[0].midiNote, midiOf (480.0), 0.5);

    auto guarded = makeTracker (rate, 1024);
    const auto frames = track (*guarded, voicetest::concat ({voicetest::sine (200.0, rate, 1024), leap}));
    EXPECT_NEAR (frames[0].midiNote, midiOf (200.0), 0.05);
    ASSERT_GE (frames.size(), 4u);
    // The three frames after the start are guarded.
    for (size_t i = 1; i <= 3; ++i)
    {
        // The guard must put the pitch lower, not drop the note, so the frame has to stay voiced.
        // The limit is 300 Hz, a fifth above the 200 Hz start, while the leap begins at 480.
        ASSERT_GT (frames[i].midiNote, 0.0f);
        EXPECT_LT (frames[i].midiNote, midiOf (200.0 * 1.5)) << "the leap passed the start-up guard in frame " << i;
    }
}

TEST (PitchTracker, OctaveAmbiguityRisesWhenTheHalfPeriodCompetes)
{
    // The same 200 Hz period, once with a clean fundamental and once with a dominant octave.
    auto clean = makeTracker (44100.0);
    auto ambiguous = makeTracker (44100.0);
    const auto cleanFrames = track (*clean, voicetest::sine (200.0, 44100.0, 22050));
    // By the NSDF formula above, the half period scores (1 - 0.0625) / (1 + 0.0625), about 0.88:
    // enough to raise the ambiguity, yet below the 0.96 of a fresh start, so 200 Hz is still
    // reported. For the plain sine the half period scores about -1.
    const auto ambiguousFrames = track (*ambiguous, voicetest::harmonics (200.0, {0.25f, 1.0f}, 44100.0, 22050));
    ASSERT_FALSE (cleanFrames.empty());
    ASSERT_FALSE (ambiguousFrames.empty());
    EXPECT_LT (cleanFrames.back().octaveAmbiguity, 0.05f);
    EXPECT_GT (ambiguousFrames.back().octaveAmbiguity, 0.3f);
    EXPECT_NEAR (ambiguousFrames.back().midiNote, midiOf (200.0), 0.1);
    for (const auto& f : ambiguousFrames)
    {
        EXPECT_GE (f.octaveAmbiguity, 0.0f);
        EXPECT_LE (f.octaveAmbiguity, 1.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// Spectrum

struct BrightnessCase
{
    double hz;
    float brightness;
    float noisiness;
};

// Brightness places the spectral centroid on a logarithmic scale from 450 Hz (0) to 1500 Hz (1)
// and is clamped at both ends. Noisiness is the share of the spectrum above 5 kHz, so a sine gives
// either 0 or 1.
class PitchTrackerSpectrum : public ::testing::TestWithParam<BrightnessCase>
{
};

TEST_P (PitchTrackerSpectrum, SineCentroidMapsToBrightnessAndNoisiness)
{
    const auto c = GetParam();
    auto tracker = makeTracker();
    const auto frames = track (*tracker, voicetest::sine (c.hz, 48000.0, 4096, 0.3f));
    ASSERT_FALSE (frames.empty());
    EXPECT_NEAR (frames.back().brightness, c.brightness, 0.02) << c.hz;
    EXPECT_NEAR (frames.back().noisiness, c.noisiness, 0.02) << c.hz;
}

INSTANTIATE_TEST_SUITE_P (Tones, PitchTrackerSpectrum,
                          ::testing::Values (BrightnessCase{300.0, 0.0f, 0.0f}, BrightnessCase{450.0, 0.0f, 0.0f},
                                             // ln(800 / 450) / ln(10 / 3)
                                             BrightnessCase{800.0, 0.4779f, 0.0f},
                                             BrightnessCase{1200.0, 0.8147f, 0.0f}, BrightnessCase{3000.0, 1.0f, 0.0f},
                                             BrightnessCase{6000.0, 1.0f, 1.0f}));

TEST (PitchTracker, WhiteNoiseIsBrightAndPartlyNoisy)
{
    auto tracker = makeTracker (48000.0);
    const auto frames = track (*tracker, voicetest::whiteNoise (24000, 0.3f));
    ASSERT_FALSE (frames.empty());
    // A flat spectrum from 100 Hz to 9 kHz puts 4000 / 8900 of it above 5 kHz.
    EXPECT_NEAR (frames.back().noisiness, 4000.0 / 8900.0, 0.05);
    // A flat band from 100 Hz to 9 kHz is centred near 4550 Hz, far above the 1500 Hz top of the
    // scale, so brightness sits at its limit.
    EXPECT_FLOAT_EQ (frames.back().brightness, 1.0f);
}

// A legato leap up an octave or two: a multiple of the new period is as strong as the new one, so
// continuity alone would stay below. Also the leap back down, which continuity must follow as before.
TEST (PitchTracker, LegatoOctaveLeapsAreFollowedBothWays)
{
    const double rate = 44100.0;
    const std::vector<float> rich{1.0f, 0.5f, 0.3f, 0.2f};
    struct Case
    {
        const char* what;
        double from, to;
    };
    for (const Case c : {Case{"up", 207.65, 415.3}, Case{"down", 415.3, 207.65}, Case{"up a fifth", 220.0, 330.0},
                         Case{"up an octave and a fifth", 146.83, 440.0}, Case{"up two octaves", 110.0, 440.0}})
    {
        // The checks come after the frame loop and see only totals, so the trace is what names the
        // failing leap.
        SCOPED_TRACE (c.what);
        auto first = voicetest::harmonics (c.from, rich, rate, 22050);
        const auto second = voicetest::harmonics (c.to, rich, rate, 22050);
        first.insert (first.end(), second.begin(), second.end());
        auto tracker = makeTracker (rate, 128);
        const auto frames = track (*tracker, first);
        int late = 0, wrong = 0;
        for (const auto& f : frames)
        {
            // Takes windows that lie wholly in the first tone, past its first quarter second.
            // Frames across the join are judged by neither condition.
            if (f.samplePosition > 11025 && f.samplePosition + PitchTracker::windowSize < 22050)
                wrong += std::abs (f.midiNote - midiOf (c.from)) > 0.2;
            // The tracker has 4410 samples, a tenth of a second, to settle on the new note; from
            // then on not one frame may stray by more than 0.2 semitones.
            if (f.samplePosition > 22050 + 4410)
            {
                ++late;
                wrong += std::abs (f.midiNote - midiOf (c.to)) > 0.2;
            }
        }
        // With a hop of 128 about 130 frames qualify, so zero wrong frames cannot come from an
        // empty set.
        EXPECT_GT (late, 50);
        EXPECT_EQ (wrong, 0);
    }
}

// The sample intake: frames wait for a full window and then follow the hop; the decimation factor
// is kept within 1..8, and each decimated value is the nine-tap low-pass of the newest samples.
TEST (PitchTracker, IntakeWaitsForTheWindowAndDecimatesThroughTheNineTaps)
{
    {
        auto tracker = makeTracker (48000.0, 256);
        std::vector<int> due;
        // Counts from 1, so the recorded values are numbers of samples pushed: 1024, 1280 and so
        // on up to 2048.
        for (int i = 1; i <= 2048; ++i)
            if (tracker->pushSample (0.0f))
                due.push_back (i);
        ASSERT_FALSE (due.empty());
        EXPECT_EQ (due.front(), 1024) << "no frame before the window is full";
        for (size_t k = 1; k < due.size(); ++k)
            EXPECT_EQ (due[k] - due[k - 1], 256);
        EXPECT_EQ (due.back(), 2048);
    }

    struct Case
    {
        // A factor of 1 or less produces no decimated values at all. Above that it is 64 / factor,
        // with 20 clamped to 8: 64 / 8 = 8.
        int factor, expectedOutputsPer64;
    };
    for (const auto c : {Case{0, 0}, Case{-3, 0}, Case{1, 0}, Case{4, 16}, Case{8, 8}, Case{20, 8}})
    {
        auto tracker = makeTracker (48000.0, 256);
        tracker->decimation = c.factor;
        for (int i = 0; i < 64; ++i)
            tracker->pushSample (0.1f);
        EXPECT_EQ (tracker->getDecimatedCount(), c.expectedOutputsPer64) << "factor " << c.factor;
    }

    // An impulse, then zeros: with a factor of 1 every output would be one tap; at the largest
    // factor every eighth sample gives one tap, so nine spaced impulses read out all nine taps.
    const float taps[9] = {0.0119f, 0.0451f, 0.101f, 0.158f, 0.184f, 0.158f, 0.101f, 0.0451f, 0.0119f};
    for (int offset = 0; offset < 9; ++offset)
    {
        // Each tap is read with a fresh tracker, so nothing of an earlier impulse is left in the
        // filter.
        auto tracker = makeTracker (48000.0, 256);
        tracker->decimation = 8;
        // The impulse lands `offset` samples before the output that reads it.
        for (int i = 0; i < 16 - 1 - offset; ++i)
            tracker->pushSample (0.0f);
        tracker->pushSample (1.0f);
        for (int i = 0; i < offset; ++i)
            tracker->pushSample (0.0f);
        ASSERT_EQ (tracker->getDecimatedCount(), 2) << offset;
        // Index 0 is the newest decimated value, here the second output. The tap number equals the
        // impulse's age in samples.
        EXPECT_FLOAT_EQ (tracker->getDecimatedSample (0), taps[offset]) << "tap " << offset;
    }
}
