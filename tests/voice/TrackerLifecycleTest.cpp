/*
 * Drives PitchTracker with synthetic signals, first as a live stream and then as a reader of whole
 * rendered notes. The stream tests call prepare with a rate and hop size, feed samples, and check
 * the frames, the lag limits and what outlives a second prepare. The note tests go through
 * measureSamples or measureRenderedNote, which boil a buffer down to one reading of pitch, level
 * and brightness. Each test builds its own trackers, so no tracker state passes between tests.
 */
#include "VoiceSignals.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using Frame = PitchTracker::Frame;

TEST (TrackerLifecycle, PreparedTrackerAnalysesWithoutAllocating)
{
    auto tracker = std::make_unique<PitchTracker>();
    tracker->prepare (48000.0, 256);
    tracker->shortWindowOn = true;
    tracker->decimation = 4;
    VowelTemplateSet set;
    std::array<float, 16> v{};
    v[2] = 1.0f;
    set.add (v.data(), 120.0f, 0.3f, 0.6f, 0);
    v[9] = 1.0f;
    set.add (v.data(), 120.0f, 0.8f, 0.2f, 1);
    tracker->publishTemplateSet (set);

    const auto signal = voicetest::concat (
        {voicetest::silence (3000), voicetest::vowel (130.0, {{700, 80}, {1200, 90}, {2500, 150}}, 48000.0, 12000),
         voicetest::whiteNoise (4000, 0.2f), voicetest::sine (300.0, 48000.0, 6000)});
    Frame frame;
    int frames = 0;
    long allocations = 0;
    {
        // The signal, the templates and prepare come before this scope, so the count covers the
        // analysis alone. An allocation added inside the block, even by the test's own code, would
        // fail the test.
        testenv::ScopedAllocationGuard guard;
        for (float x : signal)
            if (tracker->pushSample (x))
            {
                tracker->analyseFrame (frame);
                ++frames;
            }
        // The same signal now goes through the block call. At one frame per 256-sample hop, 25000
        // samples give at most 97 frames, so a total above 150 needs both paths to deliver.
        tracker->processEach (signal.data(), (int)signal.size(), [&] (const Frame&) { ++frames; });
        allocations = guard.allocations();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_GT (frames, 150);
}

TEST (TrackerLifecycle, PrepareRestartsTheStreamButKeepsTheHolds)
{
    auto tracker = std::make_unique<PitchTracker>();
    tracker->prepare (48000.0, 256);
    const auto tone = voicetest::sine (440.0, 48000.0, 8192, 0.5f);
    auto first = voicetest::track (*tracker, tone);
    ASSERT_FALSE (first.empty());

    tracker->prepare (44100.0, 512);
    EXPECT_EQ (tracker->getHopSize(), 512);
    EXPECT_EQ (tracker->getMinLag(), 44);
    EXPECT_EQ (tracker->getMaxLag(), 512);
    // A quiet tone after the loud one: the level hold survives prepare, so the formant gate (6 %
    // of the recent peak) still knows how loud the voice was.
    const auto quiet = voicetest::vowel (120.0, {{700, 80}, {1100, 90}, {2400, 150}}, 44100.0, 4096, 0.03f);
    auto second = voicetest::track (*tracker, quiet);
    ASSERT_FALSE (second.empty());
    EXPECT_EQ (second[0].samplePosition, 0);
    EXPECT_FALSE (second[0].bandsValid);

    auto fresh = std::make_unique<PitchTracker>();
    fresh->prepare (44100.0, 512);
    // On a tracker with no loud past the same vowel passes the gate, so the missing bands above
    // come from the held level and not from the signal.
    auto reference = voicetest::track (*fresh, quiet);
    ASSERT_FALSE (reference.empty());
    EXPECT_TRUE (reference[0].bandsValid);
}

TEST (TrackerLifecycle, LagRangeFollowsTheRate)
{
    struct Case
    {
        double rate;
        int minLag;
        int maxLag;
    };
    // The expected lags fit rate / 1000 and rate / 70, rounded down, the second capped at 512:
    // 8000 Hz gives 8 and 114, while 48000 Hz gives 48 and 685, cut to 512.
    for (const auto c :
         {Case{44100, 44, 512}, Case{48000, 48, 512}, Case{22050, 22, 315}, Case{8000, 8, 114}, Case{192000, 192, 512}})
    {
        PitchTracker t;
        t.prepare (c.rate, 256);
        EXPECT_EQ (t.getMinLag(), c.minLag) << c.rate;
        EXPECT_EQ (t.getMaxLag(), c.maxLag) << c.rate;
    }
    PitchTracker broken;
    broken.prepare (-5.0, 256);
    EXPECT_EQ (broken.getSampleRate(), 44100.0);
}

// ---------------------------------------------------------------------------------------------
// Reading a rendered note

TEST (RenderedNote, SteadyToneGivesItsPitchLevelAndBrightness)
{
    const auto tone = voicetest::harmonics (220.0, {0.4f, 0.2f, 0.1f}, 48000.0, 24000);
    double sum = 0.0;
    for (float x : tone)
        sum += (double)x * x;

    SynthSoundReading reading;
    double askedFor = 0.0;
    PitchTracker::measureRenderedNote (
        [&] (double ms)
        {
            askedFor = ms;
            return tone;
        },
        48000.0, reading, 500.0);
    EXPECT_EQ (askedFor, 500.0);
    EXPECT_TRUE (reading.pitchFound);
    EXPECT_NEAR (reading.medianNote, voicetest::midiOf (220.0), 0.05);
    // The level is the RMS over the whole buffer, not a peak.
    EXPECT_NEAR (reading.level, std::sqrt (sum / tone.size()), 1e-5);
    EXPECT_GE (reading.brightness, 0.0f);
    EXPECT_LE (reading.brightness, 1.0f);
}

TEST (RenderedNote, SilenceAndNoiseFindNoPitch)
{
    // The temporary buffer lives until the end of this statement, long enough for the call that
    // reads it.
    const auto silent = PitchTracker::measureSamples (voicetest::silence (24000).data(), 24000, 48000.0);
    EXPECT_FALSE (silent.pitchFound);
    EXPECT_EQ (silent.medianNote, 0.0);
    EXPECT_EQ (silent.level, 0.0f);
    EXPECT_EQ (silent.brightness, 0.0f);

    const auto noise = voicetest::whiteNoise (24000, 0.3f);
    const auto noisy = PitchTracker::measureSamples (noise.data(), noise.size(), 48000.0);
    EXPECT_FALSE (noisy.pitchFound);
    EXPECT_GT (noisy.level, 0.1f);
    EXPECT_GT (noisy.brightness, 0.5f);

    const auto none = PitchTracker::measureSamples (nullptr, 0, 48000.0);
    EXPECT_FALSE (none.pitchFound);
    EXPECT_EQ (none.level, 0.0f);
}

// Four frames of a rising glide: the reading is the upper median, the third smallest note.
TEST (RenderedNote, MedianIsTheUpperMiddleOfTheConfidentFrames)
{
    constexpr double rate = 48000.0;
    for (int frameCount : {3, 4, 5})
    {
        // The first frame needs 1024 samples and each further one 256 more, so 3, 4 and 5 frames
        // take 1536, 1792 and 2048 samples.
        const int count = 1024 + (frameCount - 1) * 256;
        std::vector<float> glide ((size_t)count);
        double phase = 0.0;
        for (int i = 0; i < count; ++i)
        {
            // Phase is summed in cycles, so the pitch climbs from 200 to 220 Hz without a jump in
            // the waveform.
            phase += (200.0 + 20.0 * i / count) / rate;
            glide[(size_t)i] = 0.5f * (float)std::sin (2.0 * std::numbers::pi * phase);
        }
        PitchTracker reference;
        reference.prepare (rate, 256);
        auto frames = voicetest::track (reference, glide);
        ASSERT_EQ ((int)frames.size(), frameCount);
        std::vector<float> notes;
        for (const auto& f : frames)
        {
            ASSERT_GE (f.confidence, 0.8f);
            notes.push_back (f.midiNote);
        }
        std::sort (notes.begin(), notes.end());

        const auto reading = PitchTracker::measureSamples (glide.data(), glide.size(), rate);
        // Three confident frames are too few for a pitch; four are enough.
        if (frameCount < 4)
        {
            EXPECT_FALSE (reading.pitchFound);
            EXPECT_EQ (reading.medianNote, 0.0);
        }
        else
        {
            EXPECT_TRUE (reading.pitchFound);
            EXPECT_FLOAT_EQ ((float)reading.medianNote, notes[notes.size() / 2]);
            // The two middle notes must differ, or a lower median would pass the check above as
            // well.
            EXPECT_GT (notes[notes.size() / 2], notes[notes.size() / 2 - 1]);
        }
    }
}
