#include "instruments/synth/SynthVoice.h"

#include "SynthTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <tuple>

namespace
{
    constexpr double fs = 48000.0;

    // One voice with its own parameter record and basic tables, rendered span by span.
    class VoiceRig : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            for (int w = 0; w < 5; ++w)
            {
                tables[w] = std::make_unique<Wavetable> (makeBasicWavetable ((BasicWave)w));
                tablePtrs[w] = tables[w].get();
            }
            params.startPhase = 0.0;
            params.phaseRandom = 0.0;
            params.osc[0].phaseRandom = 0.0;
            voice.attach (&params, &context, tablePtrs);
            voice.oscillator (0).wavetable = tablePtrs[0];
            voice.oscillator (1).wavetable = tablePtrs[1];
            voice.prepare (fs);
            voice.setSeed (42);
        }

        // Renders n samples in spans of at most `span` samples; returns the left channel.
        std::vector<float> render (int n, int span = 256, std::vector<float>* right = nullptr)
        {
            std::vector<float> l ((size_t)n, 0.0f), r ((size_t)n, 0.0f);
            for (int p = 0; p < n; p += span)
                voice.render (l.data() + p, r.data() + p, std::min (span, n - p));
            if (right != nullptr)
                *right = r;
            return l;
        }

        // Renders one sample at a time and records the amplitude envelope.
        std::vector<std::pair<SynthVoice::EnvState, double>> trace (int n)
        {
            std::vector<std::pair<SynthVoice::EnvState, double>> t;
            float l = 0.0f, r = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                voice.render (&l, &r, 1);
                t.push_back ({voice.getAmpState(), voice.getAmpLevel()});
            }
            return t;
        }

        static int firstIndexOf (const std::vector<std::pair<SynthVoice::EnvState, double>>& t, SynthVoice::EnvState s)
        {
            for (size_t i = 0; i < t.size(); ++i)
                if (t[i].first == s)
                    return (int)i;
            return -1;
        }

        std::unique_ptr<Wavetable> tables[5];
        const Wavetable* tablePtrs[5]{};
        SynthParams params;
        SynthBlockContext context;
        SynthVoice voice;
    };
} // namespace

TEST_F (VoiceRig, EnvelopeStagesLastTheirSetTimesInSamples)
{
    const struct
    {
        double attack, hold, decay, sustain;
    } cases[] = {{0.01, 0.0, 0.05, 0.5}, {0.002, 0.005, 0.02, 0.2}, {0.0, 0.0, 0.01, 0.7}, {0.1, 0.02, 0.1, 0.0}};
    for (auto c : cases)
    {
        params.attack = c.attack;
        params.hold = c.hold;
        params.decay = c.decay;
        params.sustain = c.sustain;
        voice.prepare (fs);
        voice.noteOn (60, 100);
        const int total = (int)((c.attack + c.hold + c.decay * 3) * fs) + 100;
        const auto t = trace (total);

        const int attackSamples = (int)std::max (1.0, std::ceil (fs * c.attack - 1e-9));
        const int holdStart = firstIndexOf (t, SynthVoice::envHold);
        EXPECT_NEAR (holdStart, attackSamples - 1, 1) << "attack " << c.attack;
        EXPECT_DOUBLE_EQ (t[(size_t)holdStart].second, 1.0);

        // Hold counts samples; a hold of 0 still costs one sample.
        const int decayStart = firstIndexOf (t, SynthVoice::envDecay);
        const int holdSamples = std::max (1, (int)std::ceil (fs * c.hold - 1.0));
        EXPECT_EQ (decayStart - holdStart, holdSamples) << "hold " << c.hold;

        // Decay falls by 60 dB of the distance to sustain over the decay time, snapping within 0.0005.
        const int sustainStart = firstIndexOf (t, SynthVoice::envSustain);
        const double distance = 1.0 - c.sustain;
        const double expectedDecay = std::log (0.0005 / distance) / std::log (0.001) * fs * c.decay;
        EXPECT_NEAR (sustainStart - decayStart, expectedDecay, 2.0) << "decay " << c.decay;
        EXPECT_DOUBLE_EQ (t.back().second, c.sustain);
    }
}

TEST_F (VoiceRig, ZeroAttackReachesFullLevelOnTheFirstSample)
{
    params.attack = 0.0;
    voice.noteOn (60, 100);
    const auto t = trace (2);
    EXPECT_DOUBLE_EQ (t[0].second, 1.0);
}

TEST_F (VoiceRig, ReleaseCurveSetsTheFallAndTheVoiceDiesAtTheFloor)
{
    const struct
    {
        double curve;
        double release;
    } cases[] = {{1.0, 0.1}, {5.0, 0.1}, {2.0, 0.05}};
    for (auto c : cases)
    {
        params.attack = 0.0;
        params.sustain = 1.0;
        params.release = c.release;
        params.releaseCurve = c.curve;
        voice.prepare (fs);
        voice.noteOn (60, 100);
        trace (100);
        voice.noteOff();
        const auto t = trace ((int)(c.release * fs) + 10);
        // Level at 25 % of the release time follows (1 - position)^curve.
        const int quarter = (int)(0.25 * c.release * fs) - 1;
        EXPECT_NEAR (t[(size_t)quarter].second, std::pow (0.75, c.curve), 1e-3) << "curve " << c.curve;
        // The voice turns idle once the level would fall to 0.0001, before the full time for steep curves.
        const int idle = firstIndexOf (t, SynthVoice::envIdle);
        const double position = 1.0 - std::pow (0.0001, 1.0 / c.curve);
        EXPECT_NEAR (idle, position * c.release * fs - 1, 2.0) << "curve " << c.curve;
        EXPECT_FALSE (voice.isActive());
    }
}

TEST_F (VoiceRig, VelocityAloneDoesNotChangeTheLevel)
{
    params.attack = 0.0;
    voice.noteOn (60, 1);
    const auto quiet = render (4800);
    voice.prepare (fs);
    voice.setSeed (42);
    voice.noteOn (60, 127);
    const auto loud = render (4800);
    for (size_t i = 0; i < quiet.size(); ++i)
        ASSERT_EQ (quiet[i], loud[i]) << i;
}

TEST_F (VoiceRig, VelocityToCutoffStillChangesTheBrightness)
{
    params.filterOn = true;
    params.filterType = 1;
    params.cutoff = 300.0;
    params.velocityToCutoff = 4.0;
    params.attack = 0.0;
    voice.oscillator (0).wavetable = tablePtrs[(int)BasicWave::saw];
    voice.noteOn (48, 10);
    const double dull = synthtest::rms (render (9600).data() + 4800, 4800);
    voice.prepare (fs);
    voice.noteOn (48, 127);
    const double bright = synthtest::rms (render (9600).data() + 4800, 4800);
    EXPECT_GT (bright, dull * 1.5);
}

TEST_F (VoiceRig, LegatoNoteOnOnlyRepitchesAndGlidesExponentially)
{
    params.attack = 0.0;
    params.glide = 0.5;
    voice.noteOn (60, 100);
    render (9600);
    ASSERT_EQ (voice.getAmpState(), SynthVoice::envSustain);
    voice.noteOn (72, 100);
    EXPECT_EQ (voice.getAmpState(), SynthVoice::envSustain) << "no new attack";
    render ((int)(0.5 * fs), 64);
    // Per span the pitch covers 1 - exp(-n / (glide fs)) of the rest: ~63 % after the glide time.
    EXPECT_NEAR (voice.getCurrentPitch(), 60.0 + 12.0 * (1.0 - std::exp (-1.0)), 0.05);
    EXPECT_EQ (voice.getNote(), 72);
}

TEST_F (VoiceRig, GlideMovesTheMeasuredFrequency)
{
    params.attack = 0.0;
    params.glide = 0.05;
    voice.noteOn (57, 100); // 220 Hz
    render (4800);
    voice.noteOn (69, 100); // towards 440 Hz
    const auto early = render (960, 32);
    const auto late = render (48000, 32);
    const double fEarly = synthtest::zeroCrossingFrequency (early.data(), 960, fs);
    const double fLate = synthtest::zeroCrossingFrequency (late.data() + 24000, 24000, fs);
    EXPECT_GT (fEarly, 225.0);
    EXPECT_LT (fEarly, 400.0);
    EXPECT_NEAR (fLate, 440.0, 0.5);
}

TEST_F (VoiceRig, NoteOnOnAReleasingVoiceAttacksFromTheCurrentLevel)
{
    params.attack = 0.01;
    params.sustain = 1.0;
    params.release = 0.1;
    params.releaseCurve = 1.0;
    voice.noteOn (60, 100);
    trace (1000);
    voice.noteOff();
    trace (2400); // half way down
    const double before = voice.getAmpLevel();
    ASSERT_NEAR (before, 0.5, 0.01);
    voice.noteOn (64, 100);
    const auto t = trace (1);
    EXPECT_EQ (t[0].first, SynthVoice::envAttack);
    EXPECT_NEAR (t[0].second, before + 1.0 / (0.01 * fs), 1e-9);
}

TEST_F (VoiceRig, ExpressionSentBeforeTheNoteSurvivesItsStart)
{
    voice.setBend (2.0);
    voice.setPressure (0.4);
    voice.setSlide (0.6);
    voice.setX (0.9);
    voice.noteOn (60, 100);
    EXPECT_DOUBLE_EQ (voice.getBend(), 2.0);
    EXPECT_DOUBLE_EQ (voice.getPressure(), 0.4);
    EXPECT_DOUBLE_EQ (voice.getSlide(), 0.6);
    EXPECT_DOUBLE_EQ (voice.getX(), 0.9);
    voice.noteOff();
    render (48000);
    voice.noteOn (62, 100);
    EXPECT_DOUBLE_EQ (voice.getBend(), 0.0);
    EXPECT_DOUBLE_EQ (voice.getPressure(), 0.0);
    EXPECT_DOUBLE_EQ (voice.getSlide(), 0.0);
    EXPECT_DOUBLE_EQ (voice.getX(), 0.5);
}

TEST_F (VoiceRig, LevelModulationIsLimited)
{
    const struct
    {
        double amount;
        double gain;
    } cases[] = {{0.0, 1.0}, {0.5, 2.0}, {-10.0, std::pow (2.0, -10.0)}, {2.5, 4.0}, {-0.25, std::pow (2.0, -0.5)}};
    for (auto c : cases)
    {
        params.routeCount = 1;
        params.routes[0] = {};
        params.routes[0].source = modSrcMacro1;
        params.routes[0].target = modTgtLevel;
        params.routes[0].amount = c.amount;
        params.macros[0] = 1.0;
        voice.noteOn (60, 100);
        render (64);
        EXPECT_DOUBLE_EQ (voice.getVoiceGain(), c.gain) << c.amount;
    }
}

TEST_F (VoiceRig, CutoffModulationStaysInRangeAndTheFirstSpanJumps)
{
    params.filterOn = true;
    params.cutoff = 1000.0;
    params.routeCount = 1;
    params.routes[0].source = modSrcMacro1;
    params.routes[0].target = modTgtCutoff;
    params.routes[0].bipolar = true;
    for (auto [macro, amount, want] :
         {std::tuple{1.0, 5.0, 20000.0}, std::tuple{0.0, 5.0, 20.0}, std::tuple{0.75, 0.2, 2000.0}})
    {
        params.macros[0] = macro;
        params.routes[0].amount = amount;
        voice.prepare (fs);
        voice.noteOn (60, 100);
        render (16);
        EXPECT_NEAR (voice.getSmoothedCutoff(), want, 1e-6) << macro << " " << amount;
        EXPECT_NEAR (voice.getFilter().getCutoff(), want, 1e-6);
    }
    // Later changes are smoothed rather than jumped to.
    params.macros[0] = 0.5;
    render (16);
    EXPECT_GT (voice.getSmoothedCutoff(), 1000.0);
    EXPECT_LT (voice.getSmoothedCutoff(), 2000.0);
}

TEST_F (VoiceRig, NoWavetableOnOscillatorAMeansSilence)
{
    params.osc[1].enabled = true;
    params.subOn = true;
    params.noiseOn = true;
    voice.oscillator (0).wavetable = nullptr;
    voice.noteOn (60, 100);
    const auto y = render (4800);
    EXPECT_EQ (synthtest::peakAbs (y.data(), 4800), 0.0);
}

TEST_F (VoiceRig, AVoiceThatDiesMidSpanAddsNothingAfterwards)
{
    params.attack = 0.0;
    params.sustain = 1.0;
    params.release = 10.0 / fs;
    params.releaseCurve = 1.0;
    voice.noteOn (60, 100);
    render (480);
    voice.noteOff();
    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    voice.render (l.data(), r.data(), 512);
    EXPECT_FALSE (voice.isActive());
    int lastNonZero = -1;
    for (int i = 0; i < 512; ++i)
        if (l[(size_t)i] != 0.0f || r[(size_t)i] != 0.0f)
            lastNonZero = i;
    EXPECT_LT (lastNonZero, 10);
    EXPECT_GE (lastNonZero, 0);
}

TEST_F (VoiceRig, KillFadesOutWithinAFewMilliseconds)
{
    params.attack = 0.0;
    params.decay = 0.0;
    params.release = 5.0; // a long release that kill must not wait for
    voice.noteOn (60, 100);
    render (480);
    voice.kill();
    const auto t = trace (480);
    const int idle = firstIndexOf (t, SynthVoice::envIdle);
    // 3 ms to fall by 60 dB, the remaining 20 dB (0.7 sustain down to 0.0001) take about 1 ms more.
    EXPECT_NEAR (idle, std::log (0.0001 / 0.7) / std::log (0.001) * 0.003 * fs, 2.0);
}

TEST_F (VoiceRig, SubAndNoiseFollowTheirSettings)
{
    params.attack = 0.0;
    params.decay = 0.0;
    params.sustain = 1.0;
    params.osc[0].level = 0.0;
    params.subOn = true;
    params.subOctave = -1;
    params.subLevel = 1.0;
    voice.noteOn (69, 100);
    const auto sub = render (48000);
    EXPECT_NEAR (synthtest::zeroCrossingFrequency (sub.data(), 48000, fs), 220.0, 0.05);
    EXPECT_NEAR (synthtest::peakAbs (sub.data(), 48000), 0.70710678, 1e-3);

    // Noise colours: brown is darker, violet brighter than white (zero-crossing rate as a brightness measure).
    double rate[4]{};
    for (int colour = 0; colour < 4; ++colour)
    {
        params.subOn = false;
        params.noiseOn = true;
        params.noiseLevel = 1.0;
        params.noiseColour = colour;
        voice.prepare (fs);
        voice.setSeed (7);
        voice.noteOn (60, 100);
        const auto y = render (48000);
        ASSERT_GT (synthtest::rms (y.data(), 48000), 0.01);
        int crossings = 0;
        for (size_t i = 1; i < y.size(); ++i)
            crossings += (y[i - 1] < 0.0f) != (y[i] < 0.0f);
        rate[colour] = crossings;
    }
    EXPECT_LT (rate[2], rate[1]);
    EXPECT_LT (rate[1], rate[0]);
    EXPECT_GT (rate[3], rate[0]);
}

TEST_F (VoiceRig, SeededNoiseIsReproducible)
{
    params.noiseOn = true;
    params.noiseLevel = 1.0;
    auto run = [this] (uint32_t seed)
    {
        voice.prepare (fs);
        voice.setSeed (seed);
        voice.noteOn (60, 100);
        return render (2048);
    };
    const auto a = run (99), b = run (99), c = run (100);
    EXPECT_EQ (a, b);
    EXPECT_NE (a, c);
}

TEST_F (VoiceRig, RetriggeredLfoShapesAndOneShotHold)
{
    // Saw-up LFO at 1 Hz: its value is the phase at the start of each span.
    params.lfo[0].shape = 2;
    params.lfo[0].retrigger = true;
    context.lfoRate[0] = 1.0;
    voice.noteOn (60, 100);
    render (12000, 12000);
    render (1, 1);
    EXPECT_NEAR (voice.getLfo (0).value, 0.25, 1e-9);

    // One-shot: it runs once, then sits at the end of the cycle.
    params.lfo[1].shape = 0;
    params.lfo[1].mode = 1;
    params.lfo[1].retrigger = false;
    context.lfoRate[1] = 2.0;
    voice.noteOn (60, 100); // legato: no retrigger
    voice.noteOff();
    render (48000);
    voice.noteOn (60, 100);
    render (48000, 4800);
    EXPECT_TRUE (voice.getLfo (1).finished);
    EXPECT_NEAR (voice.getLfo (1).value, 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * 0.99999), 1e-9);
}

TEST_F (VoiceRig, LfoShapeTable)
{
    const struct
    {
        int shape;
        double phase;
        double value;
    } cases[] = {{0, 0.25, 0.5}, {0, 0.5, 1.0}, {1, 0.25, 0.5}, {1, 0.75, 0.5}, {2, 0.3, 0.3},
                 {3, 0.3, 0.7},  {4, 0.2, 1.0}, {4, 0.7, 0.0},  {7, 0.25, 0.5}, {7, 0.5, 1.0}};
    for (auto c : cases)
    {
        params.lfo[2].shape = c.shape;
        params.lfo[2].retrigger = false;
        voice.noteOn (60, 100);
        voice.lfo (2).sharedPhase = 3.0 + c.phase; // free-running: only the fraction counts
        render (1, 1);
        EXPECT_NEAR (voice.getLfo (2).value, c.value, 2e-3) << "shape " << c.shape << " at " << c.phase;
        voice.kill();
        render (4800);
    }
}

TEST_F (VoiceRig, XPansTheVoiceUnlessARouteTakesIt)
{
    params.attack = 0.0;
    voice.setX (1.0);
    voice.noteOn (69, 100);
    std::vector<float> right;
    auto left = render (4800, 256, &right);
    EXPECT_EQ (synthtest::peakAbs (left.data(), 4800), 0.0);
    EXPECT_GT (synthtest::peakAbs (right.data(), 4800), 0.1);

    params.routeCount = 1;
    params.routes[0].source = modSrcX;
    params.routes[0].target = modTgtPanA;
    params.routes[0].amount = 0.0;
    left = render (4800, 256, &right);
    EXPECT_NEAR (synthtest::peakAbs (left.data(), 4800), synthtest::peakAbs (right.data(), 4800), 1e-3);
}

TEST_F (VoiceRig, FilterEnvelopeRunsOnlyWhenSomethingListens)
{
    params.filterEnvAttack = 0.0;
    params.filterEnvDecay = 0.05;
    params.filterEnvSustain = 0.25;
    params.filterEnvRelease = 0.02;
    params.filterEnvAmount = 0.0;
    voice.noteOn (60, 100);
    render (480);
    EXPECT_EQ (voice.getFilterEnvLevel(), 0.0) << "no amount and no route: the envelope stands still";

    params.filterEnvAmount = 2.0;
    voice.prepare (fs);
    voice.noteOn (60, 100);
    float l = 0.0f, r = 0.0f;
    voice.render (&l, &r, 1);
    EXPECT_DOUBLE_EQ (voice.getFilterEnvLevel(), 1.0) << "attack 0 peaks on the first sample";
    // 60 dB of the distance to sustain over the decay time, then the snap within 0.0005.
    const double decaySamples = std::log (0.0005 / 0.75) / std::log (0.001) * 0.05 * fs;
    render ((int)decaySamples - 10, 1);
    EXPECT_EQ (voice.getFilterEnvState(), SynthVoice::envDecay);
    render (20, 1);
    EXPECT_EQ (voice.getFilterEnvState(), SynthVoice::envSustain);
    EXPECT_DOUBLE_EQ (voice.getFilterEnvLevel(), 0.25);
    voice.noteOff();
    const double releaseSamples = std::log (0.0001 / 0.25) / std::log (0.001) * 0.02 * fs;
    render ((int)releaseSamples - 5, 1);
    EXPECT_EQ (voice.getFilterEnvState(), SynthVoice::envRelease);
    render (10, 1);
    EXPECT_EQ (voice.getFilterEnvState(), SynthVoice::envIdle);
}

TEST_F (VoiceRig, FilterEnvelopeOpensTheCutoffByItsAmount)
{
    params.filterOn = true;
    params.cutoff = 500.0;
    params.filterEnvAttack = 0.0;
    params.filterEnvDecay = 10.0;
    params.filterEnvSustain = 1.0;
    params.filterEnvAmount = 3.0;
    voice.noteOn (60, 100);
    render (1, 1);  // the envelope reaches 1 during this span; the cutoff is taken at span start
    render (48000); // then the 15 ms smoothing settles
    EXPECT_NEAR (voice.getSmoothedCutoff(), 500.0 * 8.0, 1.0);
}
