/*
 * Feeds synthesised tones, noise and silence to trackPitchYin and checks the PitchEvidence it
 * returns: frame layout, pitch candidates, levels, clarity and onsets. Tests of steady sound go
 * through framesInside, which drops frames whose window hangs over an end of the range, while the
 * onset tests turn a frame index back into seconds through hop and firstFrameSample. One test runs
 * the whole extraction job instead and judges the notes that come out. The tests share no state,
 * so each can run alone.
 */
#include "extraction/YinPitchTracker.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillotone::extract;

namespace
{
    YinParams defaults()
    {
        return YinParams{};
    }

    // The result is signed, with 100 to a semitone: 440.2 Hz against 440 Hz gives about 0.8, and a
    // pitch below the reference gives a negative number. Callers therefore compare it with 0
    // within a tolerance or take its absolute value.
    double centsBetween (double hz, double reference)
    {
        return 1200.0 * std::log2 (hz / reference);
    }

    // Frames whose long window lies entirely inside [from, to) seconds of the input.
    std::vector<size_t> framesInside (const PitchEvidence& ev, double from, double to)
    {
        std::vector<size_t> out;
        // Frame i is centred on input sample i * hop, because the first frame starts half a window
        // before the input. With a window of 8192, a hop of 256 and 48000 Hz, half is 0.0853 s, so
        // the range 0 to 0.5 s keeps frames 16 to 77.
        const double half = ev.frameSize / 2.0 / ev.sampleRate;
        for (size_t i = 0; i < ev.frames.size(); ++i)
        {
            const double centre = (double)ev.hop * (double)i / ev.sampleRate;
            if (centre - half >= from && centre + half <= to)
                out.push_back (i);
        }
        return out;
    }
} // namespace

TEST (YinPitchTracker, WindowAndHopFollowSampleRateAndBand)
{
    struct Case
    {
        double sampleRate, minHz;
        int frameSize, hop;
        int expectedN, expectedHop, expectedShort;
    };
    // A frameSize or hop of 0 asks for an automatic size. An explicit frameSize is held between
    // 1024 and 65536 (512 becomes 1024, 100000 becomes 65536), while an explicit hop such as 100
    // is used as it is, without rounding to a power of two.
    const Case cases[] = {
        {48000.0, 30.0, 0, 0, 8192, 256, 2048}, // the job's defaults
        {44100.0, 30.0, 0, 0, 8192, 128, 2048},
        {22050.0, 30.0, 0, 0, 4096, 64, 1024},
        {48000.0, 10.0, 0, 0, 16384, 256, 2048}, // the largest automatic window
        {48000.0, 5.0, 0, 0, 16384, 256, 2048},
        {48000.0, 200.0, 0, 0, 2048, 256, 0},    // the short window is not shorter: unused
        {48000.0, 30.0, 512, 100, 1024, 100, 0}, // explicit sizes: raised to 1024, hop unchanged
        {48000.0, 30.0, 100000, 8192, 65536, 8192, 2048},
    };
    // The same samples serve each rate in the table, since only the frame layout is compared here
    // and not the pitch found.
    const auto x = synth::sine (440.0, 0.05, 48000.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, minHz " << c.minHz << ", frameSize " << c.frameSize);
        YinParams p;
        p.minHz = c.minHz;
        p.frameSize = c.frameSize;
        p.hop = c.hop;
        const auto ev = trackPitchYin (x.data(), (int64_t)x.size(), c.sampleRate, p, nullptr);
        EXPECT_EQ (ev.frameSize, c.expectedN);
        EXPECT_EQ (ev.hop, c.expectedHop);
        EXPECT_EQ (ev.shortFrameSize, c.expectedShort);
        EXPECT_EQ (ev.centreOffset, c.expectedN / 2);
        EXPECT_EQ (ev.startOffset, 0);
        // The negative start puts the centre of frame 0 on the first input sample. framesInside
        // and the onset tests both count on this when they turn a frame index into a time.
        EXPECT_EQ (ev.firstFrameSample, -(int64_t)(c.expectedN / 2));
        EXPECT_EQ (ev.sampleCount, (int64_t)x.size());
        EXPECT_EQ (ev.label, "native-yin/2");
        // The divisions drop their remainder, and the 1 added counts frame 0. Frames go on until
        // their centre would pass the end of the input.
        EXPECT_EQ (ev.frames.size(), (size_t)(((int64_t)x.size() + c.expectedN / 2) / c.expectedHop + 1));
    }
}

TEST (YinPitchTracker, KnownFrequenciesAcrossTheRange)
{
    struct Case
    {
        double hz;
        std::vector<double> harmonics;
    };
    const Case cases[] = {
        {41.2, {}},   {55.0, {0.8, 0.5}}, {98.0, {}},     {220.0, {1.2, 0.6, 0.3}},
        {440.0, {}},  {466.16, {}},       {880.0, {0.5}}, {1760.0, {}},
        {3520.0, {}}, {4100.0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        synth::Tone t;
        // The tone is given as a MIDI number that may have a fraction, so the frequency is
        // converted first: 55 Hz is three octaves under 440 Hz and gives 69 - 36 = 33.
        t.midi = 69.0 + 12.0 * std::log2 (c.hz / 440.0);
        t.duration = 0.4;
        t.amplitude = 0.3;
        t.harmonics = c.harmonics;
        const auto x = synth::render ({t}, 0.4, 48000.0);
        const auto ev = trackPitchYin (x.data(), (int64_t)x.size(), 48000.0, defaults(), nullptr);
        // Leaving 10 ms free at both ends keeps the tone's start and stop out of the windows
        // judged, so a miss in the loop below is an error in the steady pitch.
        const auto inside = framesInside (ev, 0.01, 0.39);
        // Without this an empty list would skip the loop and the test would pass with nothing
        // checked.
        ASSERT_FALSE (inside.empty());
        for (size_t i : inside)
        {
            const auto& f = ev.frames[i];
            // This has to stop the test on failure, as the next lines read candidates[0].
            ASSERT_GE (f.candidateCount, 1) << "frame " << i;
            EXPECT_NEAR (centsBetween (f.candidates[0].frequency, c.hz), 0.0, 3.0) << "frame " << i;
            EXPECT_GT (f.candidates[0].probability, 0.5f);
            EXPECT_GT (f.clarity, 0.8f) << "frame " << i;
        }
    }
}

TEST (YinPitchTracker, PureA440HasOneCertainCandidate)
{
    const auto x = synth::sine (440.0, 0.5, 48000.0, 0.5);
    const auto ev = trackPitchYin (x.data(), (int64_t)x.size(), 48000.0, defaults(), nullptr);
    // Pins the automatic window: at this length framesInside leaves plenty of frames in half a
    // second, and a longer one would thin them out.
    ASSERT_EQ (ev.frameSize, 8192);
    for (size_t i : framesInside (ev, 0.0, 0.5))
    {
        const auto& f = ev.frames[i];
        ASSERT_EQ (f.candidateCount, 1) << i;
        // A tolerance of 0.2 Hz at 440 Hz is about 0.8 cents, tighter than the 3 cents allowed
        // over the whole range above.
        EXPECT_NEAR (f.candidates[0].frequency, 440.0f, 0.2f);
        EXPECT_FLOAT_EQ (f.candidates[0].probability, 1.0f);
        EXPECT_GT (f.clarity, 0.95f);
        EXPECT_GT (f.periodicity, 0.95f);
        EXPECT_LT (f.flatness, 0.2f);
        // The level is that of the RMS and not of the peak: 0.5 / sqrt (2) is 0.354, or about
        // -9.03 dB.
        EXPECT_NEAR (f.frameDb, 20.0 * std::log10 (0.5 / std::sqrt (2.0)), 0.1);
    }
}

TEST (YinPitchTracker, SilenceHasNoPitchNoLevelAndNoOnsets)
{
    const std::vector<float> x (12000, 0.0f);
    const auto ev = trackPitchYin (x.data(), (int64_t)x.size(), 48000.0, defaults(), nullptr);
    // That is 16096 / 256 = 62 whole hops and frame 0, so 63 frames.
    ASSERT_EQ (ev.frames.size(), (size_t)((12000 + 4096) / 256 + 1));
    for (const auto& f : ev.frames)
    {
        // Digital silence has to land exactly on the floor of -120 dB, as the logarithm of a zero
        // level would otherwise be minus infinity.
        EXPECT_EQ (f.frameDb, -120.0f);
        EXPECT_EQ (f.blockDb, -120.0f);
        EXPECT_EQ (f.clarity, 0.0f);
        EXPECT_EQ (f.onsetStrength, 0.0f);
    }
}

TEST (YinPitchTracker, NoiseIsNotVoiced)
{
    // With no tones in the list, only the noise given by the last argument is left in the signal.
    const auto x = synth::render ({}, 0.5, 48000.0, 0.1);
    const auto ev = trackPitchYin (x.data(), (int64_t)x.size(), 48000.0, defaults(), nullptr);
    int clear = 0;
    for (size_t i : framesInside (ev, 0.0, 0.5))
        if (ev.frames[i].clarity > 0.3f)
            ++clear;
    EXPECT_EQ (clear, 0);
}

namespace
{
    // The peak of a sine whose RMS level is db.
    double sineAmplitudeAtDb (double db)
    {
        // The square root of 2 turns an RMS level into a peak: at -64 dB the RMS is 0.00063 and
        // the peak 0.00089.
        return std::sqrt (2.0) * std::pow (10.0, db / 20.0);
    }
} // namespace

TEST (YinPitchTracker, SoftToneWellAboveSilenceIsVoiced)
{
    // A soft note, 60 dB and more under full scale, is still a clear period over a clean floor.
    for (const double db : {-64.0, -58.0})
    {
        SCOPED_TRACE (db);
        const auto x = synth::render ({synth::toneOf (69.0, 0.0, 0.5, sineAmplitudeAtDb (db), 0.005, {})}, 0.5, 48000.0);
        const auto ev = trackPitchYin (x.data(), (int64_t)x.size(), 48000.0, defaults(), nullptr);
        const auto inside = framesInside (ev, 0.0, 0.5);
        ASSERT_FALSE (inside.empty());
        // A frame counts only when it is clear, has a candidate and lies within 20 cents of A4.
        // The candidate count is tested before candidates[0] is read.
        int clear = 0;
        for (size_t i : inside)
            if (ev.frames[i].clarity > 0.2f && ev.frames[i].candidateCount > 0
                && std::abs (centsBetween (ev.frames[i].candidates[0].frequency, 440.0)) < 20.0)
                ++clear;
        // All the frames inside the note must pass, not just a majority.
        EXPECT_EQ (clear, (int)inside.size());
    }
}

TEST (YinPitchTracker, QuietNoiseIsNotVoiced)
{
    // The noise is set at 0.00063, the RMS of the softer tone in the test above, and held to a
    // clarity of 0.1. Together the two tests keep a low level alone from deciding what is voiced.
    const auto x = synth::render ({}, 0.5, 48000.0, std::pow (10.0, -64.0 / 20.0));
    const auto ev = trackPitchYin (x.data(), (int64_t)x.size(), 48000.0, defaults(), nullptr);
    int clear = 0;
    for (size_t i : framesInside (ev, 0.0, 0.5))
        if (ev.frames[i].clarity > 0.1f)
            ++clear;
    EXPECT_EQ (clear, 0);
}

TEST (YinPitchTracker, SoftNoteAfterALoudOneIsExtracted)
{
    // A loud A4, a rest, then E4 played 50 dB softer: both are notes, at their pitches.
    const auto x = synth::render ({synth::voiceOf (69.0, 0.1, 0.5, 0.5, 0.01),
                                   synth::voiceOf (64.0, 0.9, 0.5, 0.5 * std::pow (10.0, -50.0 / 20.0), 0.01)},
                                  1.7, 48000.0);
    // This goes through the whole job, so a soft note dropped after the tracking would fail here
    // too. At 50 dB down the second voice has a level of about 0.0016.
    const auto notes = jobtest::extractSamples (x);
    ASSERT_EQ (notes.size(), 2u) << jobtest::describe (notes);
    EXPECT_NEAR (jobtest::pitchOf (notes[0]), 69.0, 0.3);
    EXPECT_NEAR (jobtest::pitchOf (notes[1]), 64.0, 0.3);
    EXPECT_NEAR (jobtest::startSec (notes[1]), 0.9, 0.03);
    // The end may be off by 80 ms but the start by only 30 ms.
    EXPECT_NEAR (jobtest::endSec (notes[1]), 1.4, 0.08);
}

TEST (YinPitchTracker, SelectionShorterThanOneHopStillGivesFrames)
{
    // The counts all lie under the hop of 256, and each still gives 17 frames: 4097 / 256 and 4351
    // / 256 both come to 16, and frame 0 is added.
    for (int count : {1, 100, 255})
    {
        const auto x = synth::sine (440.0, count / 48000.0, 48000.0);
        const auto ev = trackPitchYin (x.data(), count, 48000.0, defaults(), nullptr);
        EXPECT_EQ (ev.frames.size(), (size_t)((count + 4096) / 256 + 1)) << count;
        EXPECT_GE (ev.frames.size(), 1u);
    }
}

TEST (YinPitchTracker, InvalidInputGivesEvidenceWithoutFrames)
{
    const auto x = synth::sine (440.0, 0.1, 48000.0);
    struct Case
    {
        const char* what;
        const float* samples;
        int64_t count;
        double sampleRate, minHz, maxHz;
        int64_t maxSamples;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Each row breaks one rule and keeps the other values valid, so a row that fails points at its
    // own check. Equal band edges are refused like inverted ones, and the last row is just one
    // sample over its limit.
    const Case cases[] = {
        {"null samples", nullptr, 100, 48000.0, 30.0, 4200.0, 57600000},
        {"no samples", x.data(), 0, 48000.0, 30.0, 4200.0, 57600000},
        {"zero rate", x.data(), 100, 0.0, 30.0, 4200.0, 57600000},
        {"infinite rate", x.data(), 100, inf, 30.0, 4200.0, 57600000},
        {"NaN rate", x.data(), 100, std::nan (""), 30.0, 4200.0, 57600000},
        {"zero floor", x.data(), 100, 48000.0, 0.0, 4200.0, 57600000},
        {"empty band", x.data(), 100, 48000.0, 300.0, 300.0, 57600000},
        {"inverted band", x.data(), 100, 48000.0, 400.0, 300.0, 57600000},
        {"too many samples", x.data(), 101, 48000.0, 30.0, 4200.0, 100},
    };
    for (const auto& c : cases)
    {
        YinParams p;
        p.minHz = c.minHz;
        p.maxHz = c.maxHz;
        p.maxSamples = c.maxSamples;
        const auto ev = trackPitchYin (c.samples, c.count, c.sampleRate, p, nullptr);
        EXPECT_TRUE (ev.frames.empty()) << c.what;
        // Refused input still carries the tracker's label, which tells it from a cancelled run,
        // where the label is empty.
        EXPECT_EQ (ev.label, "native-yin/2") << c.what;
    }
}

TEST (YinPitchTracker, CancelledTrackingIsEntirelyEmpty)
{
    const auto x = synth::sine (440.0, 0.5, 48000.0);
    // The flag is set before the call, so the tracker has to notice it on its own and hand back
    // evidence with nothing filled in, not even the hop.
    std::atomic<bool> cancel{true};
    const auto ev = trackPitchYin (x.data(), (int64_t)x.size(), 48000.0, defaults(), &cancel);
    EXPECT_TRUE (ev.frames.empty());
    EXPECT_TRUE (ev.label.empty());
    EXPECT_EQ (ev.hop, 0);
}

TEST (YinPitchTracker, AttackAfterSilenceMarksOneOnset)
{
    struct Case
    {
        double onset, amplitude;
    };
    const Case cases[] = {{0.3, 0.5}, {0.52, 0.05}, {0.61, 0.8}};
    // The floor of the band affects the automatic window, so the time of a frame is worked out
    // below from the evidence and not from fixed sizes.
    YinParams band;
    band.minHz = 100.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.onset);
        synth::Tone t;
        t.onset = c.onset;
        t.duration = 0.25;
        t.amplitude = c.amplitude;
        t.ramp = 0.002;
        const auto x = synth::render ({t}, 0.9, 48000.0);
        const auto ev = trackPitchYin (x.data(), (int64_t)x.size(), 48000.0, band, nullptr);
        std::vector<size_t> onsets;
        for (size_t i = 0; i < ev.frames.size(); ++i)
            if (ev.frames[i].onsetStrength > 0.0f)
                onsets.push_back (i);
        // One attack must mark one frame, even though the rise is seen by several overlapping
        // windows.
        ASSERT_EQ (onsets.size(), 1u);
        const auto& f = ev.frames[onsets[0]];
        // The same strength is expected for amplitudes from 0.05 to 0.8: out of silence the value
        // sits at a fixed top and does not follow the loudness.
        EXPECT_FLOAT_EQ (f.onsetStrength, 8.0f); // the attack rises out of silence
        // The frame's first sample (its block) lies at the attack, within a few blocks.
        const double blockStart = ((double)onsets[0] * ev.hop + ev.firstFrameSample) / 48000.0;
        // Four hops are about 21 ms when the hop is 256 at 48000 Hz.
        EXPECT_NEAR (blockStart, c.onset, 4.0 * ev.hop / 48000.0);
    }
}

TEST (YinPitchTracker, ReattackAfterADipIsAnOnsetWithItsRise)
{
    // A tone at 0.05 that jumps to 0.4: the four-block RMS rises about sevenfold.
    const double sr = 48000.0;
    std::vector<float> x ((size_t)sr);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The jump falls at sample 24000, where 330 Hz has run exactly 165 cycles. The sine is at
        // zero there, so only the level changes and the wave has no step.
        const double a = i < x.size() / 2 ? 0.05 : 0.4;
        x[i] = (float)(a * std::sin (2.0 * M_PI * 330.0 * (double)i / sr));
    }
    YinParams band;
    band.minHz = 100.0;
    const auto ev = trackPitchYin (x.data(), (int64_t)x.size(), sr, band, nullptr);
    // The loop keeps the strongest onset for the position check, and the count makes sure that
    // there is no other one to confuse it with.
    size_t strongest = 0;
    float value = 0.0f;
    int count = 0;
    // The signal's own start (out of the zero padding) is an onset too; look only after it.
    for (size_t i = 1; i < ev.frames.size(); ++i)
        if (ev.frames[i].onsetStrength > 0.0f && ((double)i * ev.hop + ev.firstFrameSample) / sr > 0.1)
        {
            ++count;
            if (ev.frames[i].onsetStrength > value)
            {
                value = ev.frames[i].onsetStrength;
                strongest = i;
            }
        }
    EXPECT_EQ (count, 1);
    EXPECT_NEAR (value, 7.0f, 0.7f);
    const double blockStart = ((double)strongest * ev.hop + ev.firstFrameSample) / sr;
    EXPECT_NEAR (blockStart, 0.5, 2.0 * ev.hop / sr);
}

TEST (YinPitchTracker, EvidenceIsTheSameOnOneThreadAndOnSeveral)
{
    std::vector<synth::Tone> tones;
    // Twelve tones of 0.2 s start every 0.25 s, so the short rests between them give onsets and
    // unvoiced frames to compare as well as steady pitch.
    for (int k = 0; k < 12; ++k)
    {
        synth::Tone t;
        t.midi = 48.0 + 3 * k;
        t.onset = 0.05 + 0.25 * k;
        t.duration = 0.2;
        tones.push_back (t);
    }
    const auto x = synth::render (tones, 3.2, 44100.0);
    YinParams one = defaults();
    one.threads = 1;
    YinParams several = defaults();
    several.threads = 5;
    const auto a = trackPitchYin (x.data(), (int64_t)x.size(), 44100.0, one, nullptr);
    const auto b = trackPitchYin (x.data(), (int64_t)x.size(), 44100.0, several, nullptr);
    // Enough frames are needed for five threads to have real shares of the work.
    ASSERT_GT (a.frames.size(), 500u);
    ASSERT_EQ (a.frames.size(), b.frames.size());
    int voiced = 0;
    for (size_t i = 0; i < a.frames.size(); ++i)
    {
        const auto &p = a.frames[i], &q = b.frames[i];
        ASSERT_EQ (p.candidateCount, q.candidateCount) << "frame " << i;
        // Only the first candidateCount entries are compared; what lies in the slots after them is
        // not part of the result.
        for (int c = 0; c < p.candidateCount; ++c)
        {
            EXPECT_EQ (p.candidates[c].frequency, q.candidates[c].frequency) << "frame " << i;
            EXPECT_EQ (p.candidates[c].probability, q.candidates[c].probability) << "frame " << i;
        }
        // The floats are compared exactly, with no tolerance. How the frames are divided among
        // threads must not alter the arithmetic of any frame, including those where one share
        // meets the next.
        EXPECT_EQ (p.clarity, q.clarity) << "frame " << i;
        EXPECT_EQ (p.onsetStrength, q.onsetStrength) << "frame " << i;
        EXPECT_EQ (p.frameDb, q.frameDb) << "frame " << i;
        voiced += p.clarity > 0.5f ? 1 : 0;
    }
    // Two runs that both found nothing would also agree, so the test asks for real pitch in the
    // evidence too.
    EXPECT_GT (voiced, 300) << "the tones are tracked";
}
