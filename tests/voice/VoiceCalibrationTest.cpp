// The guided calibration: the noise step, the holds and their pauses, the texts, a whole run
// through the real tracker on synthesised vowels, and begin right after cancel while frames run.

#include "voice/VoiceCalibration.h"

#include "VoiceSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using voicetest::Formant;

namespace
{
    constexpr double rate = 48000.0; // a frame of 128 samples lasts 2.667 ms

    PitchTracker::Frame quietFrame (float rms = 0.001f)
    {
        PitchTracker::Frame f;
        f.rms = rms;
        return f;
    }

    PitchTracker::Frame voicedFrame (bool withF2 = true)
    {
        PitchTracker::Frame f;
        f.rms = 0.1f;
        f.peak = 0.3f;
        f.confidence = 0.9f;
        f.f1Hz = 300.0f;
        f.f2Hz = withF2 ? 2000.0f : -1.0f;
        f.brightness = 0.6f;
        f.formantClarity = 0.5f;
        f.midiNote = 57.0f;
        f.bandsValid = true;
        f.bands.fill (0.25f);
        return f;
    }

    void feed (VoiceCalibration& c, const PitchTracker::Frame& f, int count, double r = rate)
    {
        for (int i = 0; i < count; ++i)
            c.accumulateCalibrationFrame (f, r);
    }

    // A calibration past its noise step.
    void toVowels (VoiceCalibration& c)
    {
        c.begin();
        feed (c, quietFrame(), 450);
        ASSERT_EQ (c.step.load(), 2);
    }

    int framesFor (double ms) { return (int)std::ceil (ms / (1024000.0 / rate * 0.125)); }
} // namespace

TEST (VoiceCalibration, NoiseStepLengthAndItsPercentile)
{
    // 1.2 s at 48 kHz is 450 frames.
    VoiceCalibration c;
    c.begin();
    EXPECT_EQ (c.getStepTitle(), "Step 1 of 6   Stay quiet");
    EXPECT_EQ (c.getStepInstruction(), "Measuring your room's noise floor - do not sing yet");
    feed (c, quietFrame(), 449);
    EXPECT_EQ (c.step.load(), 1);
    feed (c, quietFrame(), 1);
    EXPECT_EQ (c.step.load(), 2);
    EXPECT_NEAR (c.profile.noiseFloorDb, -60.0f, 0.01f);

    // At 192 kHz 1800 frames, of which only the first 768 enter the percentile.
    c.begin();
    feed (c, quietFrame(), 768, 192000.0);
    feed (c, quietFrame (0.5f), 1031, 192000.0);
    EXPECT_EQ (c.step.load(), 1);
    feed (c, quietFrame (0.5f), 1, 192000.0);
    EXPECT_EQ (c.step.load(), 2) << "the loud frames after the first 768 were left out";

    // A room whose 75th percentile lies above 0.02 never leaves the noise step.
    c.begin();
    for (int i = 0; i < 4000; ++i)
        c.accumulateCalibrationFrame (quietFrame (i % 4 == 0 ? 0.001f : 0.03f), rate);
    EXPECT_EQ (c.step.load(), 1);
    EXPECT_TRUE (c.tooNoisy.load());
    EXPECT_EQ (c.getStepTitle(), "Step 1 of 6   Too much noise - wait for quiet");
}

TEST (VoiceCalibration, HoldsArePausedEndedAndDropped)
{
    struct Case
    {
        const char* what;
        int voicedMs, pauseInsideMs, secondVoicedMs;
        bool withF2;
        int f2Readings; // -1: every frame
        bool accepted;
    };
    const Case cases[] = {
        {"a 400 ms hold", 400, 0, 0, true, -1, false},
        {"four F2 readings", 700, 0, 0, true, 4, false},
        {"a 700 ms hold", 700, 0, 0, true, -1, true},
        {"two halves of 250 ms with a 100 ms pause", 250, 100, 250, true, -1, true},
        {"two halves of 250 ms with a 130 ms pause", 250, 130, 250, true, -1, false},
    };
    for (const auto& k : cases)
    {
        VoiceCalibration c;
        toVowels (c);
        for (int i = 0; i < framesFor (k.voicedMs); ++i)
            c.accumulateCalibrationFrame (voicedFrame (k.f2Readings < 0 || i < k.f2Readings), rate);
        feed (c, quietFrame(), framesFor (k.pauseInsideMs));
        feed (c, voicedFrame(), framesFor (k.secondVoicedMs));
        feed (c, quietFrame(), framesFor (125));
        EXPECT_EQ (c.holdIndex.load(), k.accepted ? 1 : 0) << k.what;
        EXPECT_EQ (c.getStepTitle(), juce::String ("Step 2 of 6   Sing OO   as in b-OO-t   -  LOW note")) << k.what;
        EXPECT_EQ (c.getStepInstruction(), "Comfortably LOW pitch. Hold about a second, then pause.   Hold "
                                               + juce::String (k.accepted ? 2 : 1) + " of 4")
            << k.what;
    }

    // 14 s with one accepted hold: the next unvoiced frame completes the vowel with one rep.
    VoiceCalibration c;
    toVowels (c);
    feed (c, voicedFrame(), framesFor (700));
    feed (c, quietFrame(), framesFor (125));
    ASSERT_EQ (c.holdIndex.load(), 1);
    feed (c, quietFrame(), framesFor (13000));
    EXPECT_EQ (c.vowelIndex.load(), 0) << "not yet 14 s";
    feed (c, quietFrame(), framesFor (500));
    EXPECT_EQ (c.vowelIndex.load(), 1);
    const auto& oo = c.profile.vowels[0];
    EXPECT_EQ (oo.reps, 1);
    EXPECT_FLOAT_EQ (oo.f1, 300.0f);
    EXPECT_FLOAT_EQ (oo.f2, 2000.0f);
    EXPECT_FLOAT_EQ (oo.f1Spread, 0.0f);
    EXPECT_EQ (oo.shapes[0].reps, 1);
    EXPECT_NEAR (oo.shapes[0].f0, 220.0f, 0.01f);
    EXPECT_NEAR (oo.shapes[0].bands[3], 0.25f, 1e-5f) << "the mean of unit-length bands, unit length again";
}

TEST (VoiceCalibration, TitleOfTheThirdVowelsSecondHold)
{
    VoiceCalibration c;
    toVowels (c);
    for (int vowel = 0; vowel < 2; ++vowel)
        for (int hold = 0; hold < 4; ++hold)
        {
            feed (c, voicedFrame(), framesFor (700));
            feed (c, quietFrame(), framesFor (125));
        }
    feed (c, voicedFrame(), framesFor (700));
    feed (c, quietFrame(), framesFor (125));
    EXPECT_EQ (c.getStepTitle(), juce::String ("Step ") + "4" + " of " + "6" + "   " + "Sing " + "AH" + "   "
                                     + "as in f-A-ther" + "   -  LOW note");
    feed (c, voicedFrame(), framesFor (700));
    feed (c, quietFrame(), framesFor (125));
    EXPECT_EQ (c.getStepInstruction(), "Now clearly HIGHER - same vowel. Hold about a second, then pause.   Hold 3 of 4");
}

// Five vowels sung twice low and twice high through the real tracker: every vowel is filled, with
// F1 and F2 near the formants they were made with.
TEST (VoiceCalibration, AWholeRunThroughTheTracker)
{
    struct Sung
    {
        double f1, f2;
        std::vector<Formant> formants;
    };
    // Profile order OO, OH, AH, EH, EE.
    const Sung vowels[] = {
        {300, 870, {{300, 60}, {870, 80}, {2240, 150}, {3500, 200}}},
        {570, 840, {{570, 70}, {840, 80}, {2410, 150}, {3500, 200}}},
        {730, 1090, {{730, 80}, {1090, 90}, {2440, 150}, {3500, 200}}},
        {530, 1840, {{530, 60}, {1840, 90}, {2480, 150}, {3500, 200}}},
        {270, 2290, {{270, 60}, {2290, 90}, {3010, 150}, {3500, 200}}},
    };
    PitchTracker tracker;
    tracker.prepare (rate, 128);
    tracker.decimation.store (4);
    VoiceCalibration c;
    c.begin();
    int completions = 0;
    auto run = [&] (const std::vector<float>& samples) {
        std::vector<PitchTracker::Frame> frames;
        tracker.process (samples.data(), (int)samples.size(), frames);
        for (const auto& f : frames)
            if (c.accumulateCalibrationFrame (f, rate))
                ++completions;
    };
    run (std::vector<float> (72000, 0.0f)); // 1.5 s of a quiet room
    ASSERT_EQ (c.step.load(), 2);
    for (const auto& v : vowels)
        for (double f0 : {98.0, 98.0, 147.0, 147.0}) // G2 and D3, a fifth apart
        {
            run (voicetest::vowel (f0, v.formants, rate, 48000));
            run (std::vector<float> (14400, 0.0f)); // 300 ms of pause
        }
    ASSERT_EQ (completions, 1);
    EXPECT_EQ (c.step.load(), 3);
    EXPECT_TRUE (c.profileReady.load());
    EXPECT_EQ (c.getStepTitle(), "Profile captured");
    EXPECT_EQ (c.getStepInstruction(), "Saved and applied");
    for (size_t i = 0; i < 5; ++i)
    {
        const auto& got = c.profile.vowels[i];
        SCOPED_TRACE (VoiceProfile::vowelNames[i]);
        EXPECT_EQ (got.reps, 4);
        // F1 within the tracker's own accuracy for a low F1 under a voice's harmonics (12 %, as
        // its formant test holds it); F2 within 10 %.
        EXPECT_NEAR (got.f1, vowels[i].f1, 0.12 * vowels[i].f1);
        EXPECT_NEAR (got.f2, vowels[i].f2, 0.1 * vowels[i].f2);
        EXPECT_EQ (got.shapes[0].reps, 2);
        EXPECT_EQ (got.shapes[1].reps, 2);
        EXPECT_NEAR (got.shapes[0].f0, 98.0f, 3.0f);
        EXPECT_NEAR (got.shapes[1].f0, 147.0f, 4.0f);
    }
    EXPECT_TRUE (c.profile.haveLevels);
    EXPECT_GT (c.profile.loudPeakDb, -10.0f);

    // Frames after the capture change nothing.
    const auto counted = c.frameCounter.load();
    run (voicetest::vowel (110.0, vowels[0].formants, rate, 4800));
    EXPECT_EQ (c.frameCounter.load(), counted);
}

// begin right after cancel while the analysis thread keeps delivering frames: begin waits out a
// frame call still running, so a fresh run always starts from a clean state (and the sanitizer
// build finds no race).
TEST (VoiceCalibration, BeginRightAfterCancelWhileFramesRun)
{
    VoiceCalibration c;
    std::atomic<bool> stop{false};
    std::thread frames ([&] {
        for (int i = 0; !stop.load(); ++i)
            c.accumulateCalibrationFrame (i % 500 < 300 ? voicedFrame() : quietFrame(), rate);
    });
    for (int round = 0; round < 300; ++round)
    {
        c.begin();
        EXPECT_EQ (c.step.load(), 1);
        while (c.frameCounter.load() < 460 && c.step.load() == 1)
            std::this_thread::yield();
        c.cancel();
        EXPECT_FALSE (c.isRunning());
    }
    stop.store (true);
    frames.join();
}
