/*
 * Drives one SamplerVoice directly, with no MIDI or sampler around it, and checks the audio it
 * writes and the state it reports. Each test builds an in-memory record, hands it to a VoiceRig,
 * starts a note and renders, then reads the rig's growing output or the voice's position and
 * stage. Because the rig switches the filter off and flattens the envelope, the expected output
 * can be worked out from the record alone. Loop and end fields are set on the record before the
 * note starts.
 */
#include "TestAudioFiles.h"
#include "instruments/sampler/SamplerVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using sampletest::makeSample;

namespace
{
    // One voice playing a record with a flat envelope and no filter, so the output is the reading.
    struct VoiceRig
    {
        SamplerVoice voice;
        // The voice gets only the raw pointer of this record, so the rig shares ownership to keep
        // it alive while rendering.
        std::shared_ptr<SampleData> data;
        std::vector<float> left, right;

        // Zero times with a sustain of 1 put the envelope at full level at once. The record's rate
        // over voiceRate sets the reading step: 88200 over 44100 moves two samples per frame,
        // 44100 over 88200 moves half a sample.
        VoiceRig (std::shared_ptr<SampleData> d, double voiceRate) : data (std::move (d))
        {
            voice.prepare (voiceRate);
            voice.filterOn = false;
            voice.attack = 0.0;
            voice.hold = 0.0;
            voice.decay = 0.0;
            voice.sustain = 1.0;
            voice.releaseTime = 0.05;
            voice.zone = data.get();
        }

        // Note 60 is the root of a makeSample record, so the default adds no transposition, and
        // the expected levels in these tests assume velocity 127.
        void start (int note = 60) { voice.noteOn (note, 127); }

        // Appends to what was rendered before, so indices count frames since the rig was made. The
        // vectors grow before the pointers are taken, since a resize may move them, and the new
        // frames start as silence.
        void render (int frames)
        {
            const size_t from = left.size();
            left.resize (from + (size_t)frames, 0.0f);
            right.resize (from + (size_t)frames, 0.0f);
            voice.render (left.data() + from, right.data() + from, frames);
        }

        // Largest jump between neighbouring left samples in [from, to). An upper bound past the
        // output is cut to its end, and fewer than two frames give 0.
        float maxStep (size_t from, size_t to) const
        {
            float worst = 0.0f;
            for (size_t i = from + 1; i < to && i < left.size(); ++i)
                worst = std::max (worst, std::abs (left[i] - left[i - 1]));
            return worst;
        }
    };

    constexpr double rate = 44100.0;
} // namespace

// A loop whose length is not a whole number of periods jumps at the wrap unless the crossfade joins it.
TEST (SamplerVoice, ForwardLoopCrossfadeKeepsTheWaveformContinuousAtTheWrap)
{
    const auto tone = sampletest::sine (441.0, rate, 4000); // period 100 samples
    // The steepest step of the tone itself at amplitude 0.5: pi / 100, about 0.031 per sample.
    const float natural = 0.5f * (float)(2.0 * std::numbers::pi * 441.0 / rate);

    struct Case
    {
        int crossfade;
        bool expectContinuous;
    };
    for (const Case c : {Case{256, true}, Case{0, false}})
    {
        auto data = makeSample ({tone}, rate);
        data->loopMode = 1;
        // The loop is 537 samples, or 5.37 periods. The tone is at 0 at sample 1000 and near 0.36
        // at 1537, so a plain wrap jumps far beyond the 0.126 limit used below.
        data->loopStart = 1000;
        data->loopEnd = 1537;
        data->crossfadeLength = c.crossfade;
        // The crossfade is prepared data derived from the loop fields, so it is built after they
        // are set; a length of 0 leaves the buffer empty.
        rebuildLoopCrossfade (*data);
        ASSERT_EQ (data->crossfadeBuffer.getNumSamples(), c.crossfade);

        for (int interpolation : {0, 1})
        {
            VoiceRig rig (data, rate);
            rig.voice.interpolation = interpolation;
            rig.start();
            rig.render (6000); // several passes through the loop
            ASSERT_TRUE (rig.voice.isActive());
            // Starting at frame 2 leaves the very onset of the note out of the measurement.
            const float worst = rig.maxStep (2, rig.left.size());
            if (c.expectContinuous)
                EXPECT_LT (worst, 2.0f * natural) << "crossfade " << c.crossfade << " interp " << interpolation;
            else
                EXPECT_GT (worst, 4.0f * natural) << "the plain loop should jump; the test would not see a fault";
        }
    }
}

TEST (SamplerVoice, PingPongReflectsAtBothEndsAndKeepsItsSpeed)
{
    // The record's rate is twice the voice's, so the voice moves two samples per output sample.
    auto data = makeSample ({sampletest::sine (441.0, rate, 3000)}, 2.0 * rate);
    data->loopMode = 2;
    data->loopStart = 1000;
    data->loopEnd = 1101;
    VoiceRig rig (data, rate);
    rig.start();
    rig.render (500); // reach the loop
    int flips = 0;
    double previous = rig.voice.getPosition();
    bool wasForward = rig.voice.isForward();
    for (int i = 0; i < 400; ++i)
    {
        // One frame at a time, so a turn shows up as a changed direction between two neighbouring
        // positions.
        rig.render (1);
        const double p = rig.voice.getPosition();
        ASSERT_GE (p, 1000.0);
        ASSERT_LE (p, 1101.0);
        const bool forward = rig.voice.isForward();
        double travelled = std::abs (p - previous);
        // On a turn the plain difference hides the path, so the way to the edge and the way back
        // are added. Going forward from 1100 with a step of 2, the voice meets 1101 after 1 and
        // returns to 1100 after 1 more: the difference is 0, the distance 2.
        if (forward != wasForward)
        {
            ++flips;
            const double edge = wasForward ? 1101.0 : 1000.0;
            travelled = std::abs (edge - previous) + std::abs (edge - p);
        }
        EXPECT_NEAR (travelled, 2.0, 1e-9) << "at step " << i;
        previous = p;
        wasForward = forward;
    }
    // 400 frames travel 800 samples over a span of 101, which gives about seven turns.
    EXPECT_GE (flips, 6); // about 50 steps per pass
}

// Pan runs from 0 to 1 with 0.5 as the centre. The side turned away from falls linearly while the
// other stays at 1: at 0.75 the left gain is 2 * (1 - 0.75) = 0.5.
TEST (SamplerVoice, PanIsABalanceThatKeepsTheCentreAtUnity)
{
    struct Case
    {
        double pan;
        float left, right;
    };
    for (const Case c : {Case{0.0, 1.0f, 0.0f}, Case{0.5, 1.0f, 1.0f}, Case{1.0, 0.0f, 1.0f}, Case{0.75, 0.5f, 1.0f}})
    {
        VoiceRig rig (makeSample ({sampletest::constant (0.5f, 2000)}, rate), rate);
        rig.start();
        rig.voice.pan = c.pan;
        rig.render (100);
        EXPECT_NEAR (rig.left[50], 0.5f * c.left, 1e-5f) << "pan " << c.pan;
        EXPECT_NEAR (rig.right[50], 0.5f * c.right, 1e-5f) << "pan " << c.pan;
    }
}

TEST (SamplerVoice, StereoRecordsPlayEachChannelAndMonoRecordsRepeatTheLeft)
{
    // Different levels and signs in the two channels make a swap or a mix of them visible.
    VoiceRig stereo (makeSample ({sampletest::constant (0.25f, 500), sampletest::constant (-0.5f, 500)}, rate), rate);
    stereo.start();
    stereo.render (50);
    EXPECT_NEAR (stereo.left[10], 0.25f, 1e-6f);
    EXPECT_NEAR (stereo.right[10], -0.5f, 1e-6f);

    VoiceRig mono (makeSample ({sampletest::constant (0.25f, 500)}, rate), rate);
    mono.start();
    mono.render (50);
    EXPECT_NEAR (mono.right[10], 0.25f, 1e-6f);
}

TEST (SamplerVoice, PlayEndStartsTheReleaseWhileReadingGoesOn)
{
    // The record goes on to 1000 while playEnd is 500, so the release still has audio to read.
    // Frame 499 is before the end, and two more frames cross it.
    auto data = makeSample ({sampletest::constant (0.5f, 1000)}, rate);
    data->playEnd = 500;
    VoiceRig rig (data, rate);
    rig.voice.releaseTime = 0.5;
    rig.start();
    rig.render (499);
    EXPECT_NE (rig.voice.getStage(), SamplerVoice::releaseStage);
    rig.render (2);
    EXPECT_EQ (rig.voice.getStage(), SamplerVoice::releaseStage);
    EXPECT_TRUE (rig.voice.hasReachedEnd());
    rig.render (200);
    EXPECT_GT (rig.voice.getPosition(), 600.0);
    EXPECT_GT (rig.left.back(), 0.0f) << "the release keeps reading past the play end";
}

TEST (SamplerVoice, PlayEndZeroPlaysToTheLastSampleAndSilenceFollowsTheLength)
{
    auto data = makeSample ({sampletest::constant (0.5f, 100)}, rate);
    VoiceRig rig (data, rate);
    // A release far longer than the 100-sample record keeps the voice active after the data has
    // run out, so the zeros below come from the reading and not from a finished voice.
    rig.voice.releaseTime = 2.0;
    rig.voice.interpolation = 0;
    rig.start();
    rig.render (300);
    EXPECT_GT (rig.left[98], 0.4f);
    EXPECT_TRUE (rig.voice.isActive()) << "a long release is still running";
    for (size_t i = 101; i < 300; ++i)
        ASSERT_EQ (rig.left[i], 0.0f) << "past the length at " << i;
}

// At half speed the reading falls between samples: the cubic kernel follows a smooth tone much more
// closely than the linear one, and mode 0 really is the linear one.
TEST (SamplerVoice, CubicReadingBeatsLinearOnFractionalPositions)
{
    const double hz = 2000.0;
    auto data = makeSample ({sampletest::sine (hz, rate, 4000)}, rate);
    double error[2] = {0.0, 0.0};
    for (int mode : {0, 1})
    {
        VoiceRig rig (data, 2.0 * rate); // step 0.5
        rig.voice.interpolation = mode;
        rig.start();
        rig.render (4000);
        // Covers positions 100 to 1900, away from both the onset and the end of the 4000-sample
        // record. Odd frames fall midway between samples, such as 100.5 for frame 201.
        for (int i = 200; i < 3800; ++i)
        {
            const double position = 0.5 * i;
            const double truth = 0.5 * std::sin (2.0 * std::numbers::pi * hz * position / rate);
            error[mode] = std::max (error[mode], std::abs (rig.left[(size_t)i] - truth));
        }
    }
    // The tone advances 0.285 radians per sample, so a straight line between samples misses it by
    // up to 0.5 * 0.285^2 / 8, about 0.005.
    EXPECT_GT (error[0], 1e-3);
    EXPECT_LT (error[1], error[0] / 4.0);
}

TEST (SamplerVoice, ReleaseEndsTheVoiceAndFastReleaseIsShort)
{
    struct Case
    {
        bool fast;
        int maxSamplesToSilence;
    };
    for (const Case c : {Case{true, 200}, Case{false, 3000}})
    {
        // The record is much longer than the frames rendered, so the voice ends through its
        // release and not through the end of the data.
        VoiceRig rig (makeSample ({sampletest::constant (0.5f, 100000)}, rate), rate);
        rig.voice.releaseTime = 0.05;
        rig.start();
        rig.render (100);
        if (c.fast)
            rig.voice.fastRelease();
        else
            rig.voice.release();
        int n = 0;
        // The cap keeps a voice that never ends from hanging the test; the check after the loop
        // then fails.
        while (rig.voice.isActive() && n < 10000)
        {
            rig.render (1);
            ++n;
        }
        EXPECT_FALSE (rig.voice.isActive());
        EXPECT_LE (n, c.maxSamplesToSilence);
        // 0.05 s at 44100 Hz is 2205 samples, which lies between the bounds 2000 and 3000 of the
        // normal release.
        EXPECT_GT (n, c.fast ? 100 : 2000) << "60 dB over the release time";
    }
}
