/*
 * Renders short stretches of a synthesizer oscillator and measures them against closed formulas
 * for pitch, gain, spectrum and modulation. The unison tests look at the voice layout alone:
 * updateUnison turns the parameters into a ratio and a left and right gain per voice, and no sound
 * is made. The sound tests mostly go through OscRig, which runs updateUnison, then prepareSpan for
 * the whole stretch, then renderSample once per sample. The synthtest helpers then reduce the
 * samples to a frequency, a peak, a level or a spectrum. The last test compares the fast sine
 * functions with the standard library.
 */
#include "instruments/synth/SynthOscillator.h"

#include "SynthTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
    constexpr double fs = 48000.0;

    // Converts detune in cents to a relative frequency offset: 100 cents gives 2^(1/12) - 1 =
    // 0.05946. Voices are placed linearly in frequency around the note, so the lowest one is at 1
    // - span = 0.9405, which is about 106 cents down rather than 100.
    double spanFor (double cents)
    {
        return std::pow (2.0, cents / 1200.0) - 1.0;
    }

    // A single oscillator driven directly, as a voice would drive it for one long span.
    struct OscRig
    {
        // The oscillator keeps a pointer to this member, so a rig has to stay where it was built:
        // a copy's oscillator would still point at the first rig's table.
        Wavetable table;
        SynthOscParams params;
        SynthOscillator osc;

        explicit OscRig (BasicWave wave) : table (makeBasicWavetable (wave)) { osc.wavetable = &table; }

        // Renders n samples as one span and returns the left channel; the right one is stored only
        // when a vector is given. md is the modulator sample, held at the same value for the whole
        // span, which gives the cross modulation tests a closed answer.
        std::vector<float> render (double notePitch, int n, std::vector<float>* right = nullptr, float md = 0.0f)
        {
            // Tests change params after building the rig, so the voice layout has to be worked out
            // again here, before the span is prepared.
            osc.updateUnison (params);
            OscSpanInput in;
            in.basePitch = notePitch;
            in.sampleRate = fs;
            osc.prepareSpan (params, in, n);
            std::vector<float> l ((size_t)n);
            if (right != nullptr)
                right->assign ((size_t)n, 0.0f);
            for (int i = 0; i < n; ++i)
            {
                // Both channels come back through references, so both need a place even when the
                // caller wants just the left one.
                float a, b;
                osc.renderSample (params, md, a, b);
                l[(size_t)i] = a;
                if (right != nullptr)
                    (*right)[(size_t)i] = b;
            }
            return l;
        }
    };

    // Inverse of the note to frequency formula, giving fractional notes: 1000 Hz becomes 69 + 12 *
    // 1.1844 = 83.213.
    double pitchForFrequency (double hz)
    {
        return 69.0 + 12.0 * std::log2 (hz / 440.0);
    }
} // namespace

// Voices are spread evenly from -1 to 1 and the positive side is then scaled by 0.97, so the
// layout is slightly lopsided. With five voices, voice 3 would sit at 0.5 and ends at 0.485. An
// odd count has one centre voice and an even count has the middle two.
TEST (UnisonLayout, PositionsAndCentreVoices)
{
    const struct
    {
        int n;
        std::vector<double> positions;
        std::vector<int> centres;
    } cases[] = {
        {1, {0.0}, {0}},
        {2, {-1.0, 0.97}, {0, 1}},
        {3, {-1.0, 0.0, 0.97}, {1}},
        {4, {-1.0, -1.0 / 3.0, 0.97 / 3.0, 0.97}, {1, 2}},
        {5, {-1.0, -0.5, 0.0, 0.485, 0.97}, {2}},
    };
    for (const auto& c : cases)
        for (int i = 0; i < c.n; ++i)
        {
            EXPECT_NEAR (unisonPosition (i, c.n), c.positions[(size_t)i], 1e-12) << "n=" << c.n << " i=" << i;
            const bool centre = std::find (c.centres.begin(), c.centres.end(), i) != c.centres.end();
            EXPECT_EQ (isUnisonCentre (i, c.n), centre) << "n=" << c.n << " i=" << i;
        }
    EXPECT_TRUE (isUnisonCentre (7, 4)) << "voices past the count count as centre voices";
}

// Blend weighs centre voices against outer ones, so with one voice it must drop out. The gain of
// 0.7071 per side makes the two squares add up to 1.
TEST (UnisonLayout, SingleVoiceSitsAtEqualPowerForAnyBlend)
{
    for (double blend : {0.0, 0.3, 0.75, 1.0})
    {
        SynthOscParams p;
        p.blend = blend;
        SynthOscillator o;
        o.updateUnison (p);
        EXPECT_NEAR (o.unison[0].gainL, 0.70710678f, 1e-6) << blend;
        EXPECT_NEAR (o.unison[0].gainR, 0.70710678f, 1e-6) << blend;
        EXPECT_DOUBLE_EQ (o.unison[0].ratio, 1.0);
    }
}

// Both voices of a pair are centre voices, so neither is favoured by blend. At 25 cents the span
// is 0.014545, which gives the ratios 0.985455 and 1.014109.
TEST (UnisonLayout, TwoVoicesDetuneAsymmetricallyAndShareTheCentreGain)
{
    SynthOscParams p;
    p.unisonCount = 2;
    p.detune = 25.0;
    SynthOscillator o;
    o.updateUnison (p);
    const double span = spanFor (25.0);
    EXPECT_NEAR (o.unison[0].ratio, 1.0 - span, 1e-12);
    EXPECT_NEAR (o.unison[1].ratio, 1.0 + 0.97 * span, 1e-12);
    EXPECT_TRUE (o.unison[0].centre);
    EXPECT_TRUE (o.unison[1].centre);
    // Same gain for both; full width puts them hard left and right.
    EXPECT_NEAR (o.unison[0].gainL, 1.0 / std::sqrt (2.0), 1e-6);
    EXPECT_NEAR (o.unison[0].gainR, 0.0, 1e-6);
    // Position 0.97 maps to 0.985 of the quarter turn used for panning, so the right gain is
    // 0.99972 / sqrt (2) = 0.70691, just short of hard right.
    EXPECT_NEAR (o.unison[1].gainR, std::sin (std::numbers::pi / 2.0 * (0.97 * 0.5 + 0.5)) / std::sqrt (2.0), 1e-6);
}

// The squared gains of all voices in both channels must add up to 1, whatever the count and
// weighting, so that changing blend or falloff shifts the balance between voices and not the
// summed power.
TEST (UnisonLayout, TotalPowerIsNormalisedForEveryCountBlendAndFalloff)
{
    for (int n : {2, 3, 5, 8, 16})
        for (double blend : {0.0, 0.5, 1.0})
            for (double falloff : {0.0, 0.9})
            {
                SynthOscParams p;
                p.unisonCount = n;
                p.blend = blend;
                p.falloff = falloff;
                SynthOscillator o;
                o.updateUnison (p);
                double power = 0.0;
                for (int i = 0; i < n; ++i)
                    power += o.unison[i].gainL * o.unison[i].gainL + o.unison[i].gainR * o.unison[i].gainR;
                EXPECT_NEAR (power, 1.0, 1e-5) << "n=" << n << " blend=" << blend << " falloff=" << falloff;
            }
}

// Expected shifts per voice for several stack modes. In the mode 6 row the pattern 0, 4, 7 repeats
// every three voices, but voice 2 is a centre voice of six and gets 0 instead of 7. Being a centre
// voice is no general exemption: mode 4 lowers voice 1 of three, which is the centre.
TEST (UnisonLayout, StackModesShiftTheRightVoices)
{
    const struct
    {
        uint32_t mode;
        int n;
        std::vector<double> semitones;
    } cases[] = {
        {8, 4, {0, 0, 0, 24}}, // voices 1 and 2 are centre voices
        {1, 5, {0, 12, 0, 12, 0}},  {4, 3, {0, -12, 0}}, {5, 5, {0, 7, 0, 0, 7}},
        {6, 6, {0, 4, 0, 0, 4, 7}}, {3, 1, {0}}, // a single voice never stacks
    };
    for (const auto& c : cases)
    {
        SynthOscParams p;
        p.unisonCount = c.n;
        // Without detune the ratio holds nothing but the stack interval, so a ratio of 4 reads
        // back as exactly 24 semitones.
        p.detune = 0.0;
        p.stackMode = c.mode;
        SynthOscillator o;
        o.updateUnison (p);
        for (int i = 0; i < c.n; ++i)
            EXPECT_NEAR (12.0 * std::log2 (o.unison[i].ratio), c.semitones[(size_t)i], 1e-9)
                << "mode " << c.mode << " voice " << i;
    }
}

// The first argument of unisonSpread picks the curve. For position -0.5, mode 0 keeps it, mode 1
// squares it with its sign to -0.25 and so pulls the voice inwards, and mode 2 takes the signed
// root, -0.7071, and pushes it outwards.
TEST (UnisonLayout, SpreadModesShapeThePositions)
{
    SynthOscParams p;
    p.unisonCount = 5;
    SynthOscillator o;
    const double pos = unisonPosition (1, 5); // -0.5
    EXPECT_DOUBLE_EQ (o.unisonSpread (0, 1, 5), pos);
    EXPECT_DOUBLE_EQ (o.unisonSpread (1, 1, 5), pos * std::abs (pos));
    EXPECT_DOUBLE_EQ (o.unisonSpread (2, 1, 5), -std::sqrt (0.5));
    // Random spread: the centre keeps 0, the lowest voice keeps -1, the others take the drawn values.
    for (auto& r : o.randomSpread)
        r = 0.4;
    EXPECT_DOUBLE_EQ (o.unisonSpread (3, 2, 5), 0.0);
    EXPECT_DOUBLE_EQ (o.unisonSpread (3, 0, 5), -1.0);
    // The drawn value is 0.4 for both voices, so the sign comes from the side the voice is on.
    // Voice 4 also shows that the top voice follows the draw, unlike the bottom one.
    EXPECT_DOUBLE_EQ (o.unisonSpread (3, 1, 5), -0.4);
    EXPECT_DOUBLE_EQ (o.unisonSpread (3, 4, 5), 0.4);
}

TEST (SynthOscillator, SinePlaysAtTheNotesFrequency)
{
    // The fractional note 100.5 makes sure that pitch is not rounded to whole semitones.
    for (double note : {33.0, 45.0, 57.0, 69.0, 81.0, 93.0, 100.5})
    {
        OscRig rig (BasicWave::sine);
        const auto y = rig.render (note, 48000);
        const double want = 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
        // The tolerance is relative, 0.01 percent, which is 0.044 Hz at 440 Hz.
        EXPECT_NEAR (synthtest::zeroCrossingFrequency (y.data(), 48000, fs), want, want * 1e-4) << note;
    }
}

// All the transpositions add up in semitones before the conversion to frequency: octave -1,
// semitone 2 and fine -25 give -12 + 2 - 0.25 = -10.25. A pitchMod of 0.25 counts as 12 semitones.
TEST (SynthOscillator, OctaveSemitoneAndFineTransposeThePitch)
{
    const struct
    {
        int octave, semitone;
        double fine, pitchMod;
        double semitonesUp;
    } cases[] = {{1, 0, 0.0, 0.0, 12.0},
                 {0, -7, 0.0, 0.0, -7.0},
                 {0, 0, 50.0, 0.0, 0.5},
                 {-1, 2, -25.0, 0.0, -10.25},
                 {0, 0, 0.0, 0.25, 12.0}};
    for (auto c : cases)
    {
        OscRig rig (BasicWave::sine);
        rig.params.octave = c.octave;
        rig.params.semitone = c.semitone;
        rig.params.fine = c.fine;
        rig.osc.updateUnison (rig.params);
        OscSpanInput in;
        in.basePitch = 60.0;
        in.pitchMod = c.pitchMod;
        in.sampleRate = fs;
        rig.osc.prepareSpan (rig.params, in, 1);
        // The increment is in cycles per sample, so multiplying by the sample rate gives Hz. One
        // sample of span is enough, since just the first increment is read.
        EXPECT_NEAR (rig.osc.firstIncrement * fs, 440.0 * std::pow (2.0, (60.0 + c.semitonesUp - 69.0) / 12.0), 1e-6);
    }
}

TEST (SynthOscillator, PitchIsClampedToItsRange)
{
    // The limits apply to the note, not the frequency: -24 is about 2.04 Hz and 150 about 47359
    // Hz, still under one cycle per sample at this rate.
    for (auto [pitch, clamped] : {std::pair{200.0, 150.0}, std::pair{-60.0, -24.0}})
    {
        SynthOscParams p;
        OscSpanInput in;
        in.basePitch = pitch;
        in.sampleRate = fs;
        EXPECT_NEAR (SynthOscillator::baseIncrement (p, in) * fs, 440.0 * std::pow (2.0, (clamped - 69.0) / 12.0),
                     1e-6);
    }
}

TEST (SynthOscillator, SawIsBandLimitedAtHighPitches)
{
    // f0 chosen so that 229 cycles fill 4096 samples exactly: harmonics then sit on bins that are
    // multiples of 229 and any alias lands on some other bin.
    const int order = 12, n = 1 << order, cycles = 229;
    // This comes to 2683.6 Hz. Harmonic 8 falls on bin 1832, below the Nyquist bin 2048; harmonic
    // 9 would be at 2061 and fold back to 2035, which is not a multiple of 229 and so counts as
    // alias power.
    const double f0 = fs * cycles / n;
    for (BasicWave wave : {BasicWave::saw, BasicWave::square, BasicWave::pulse})
    {
        OscRig rig (wave);
        const auto y = rig.render (pitchForFrequency (f0), n);
        const auto p = synthtest::powerSpectrum (y.data(), order);
        double harmonic = 0.0, other = 0.0;
        // Bin 0 is left out, so a constant offset in the wave counts neither as harmonic nor as
        // alias.
        for (size_t b = 1; b < p.size(); ++b)
            (b % cycles == 0 ? harmonic : other) += p[b];
        EXPECT_GT (harmonic, 0.0);
        EXPECT_LT (10.0 * std::log10 (other / harmonic), -50.0) << "alias power, wave " << (int)wave;
        // The mip level keeps only harmonics below Nyquist: 8 of them at 2.68 kHz.
        EXPECT_EQ (rig.osc.mipLevels[0], 5);
    }
}

TEST (SynthOscillator, UnisonDetuneSpreadsTheVoicesAroundThePitch)
{
    const int order = 15, n = 1 << order;
    for (double cents : {50.0, 100.0})
    {
        OscRig rig (BasicWave::sine);
        rig.params.unisonCount = 2;
        rig.params.detune = cents;
        rig.params.width = 0.0; // both voices in both channels
        const auto y = rig.render (pitchForFrequency (1000.0), n);
        auto peaks = synthtest::spectralPeaks (y.data(), order, fs, 2);
        // Stops the test here if a peak was not found, since both entries are indexed below.
        ASSERT_EQ (peaks.size(), 2u);
        // Puts the lower voice first, whatever order the peaks come in. For 100 cents the expected
        // pair is 940.54 and 1057.68 Hz.
        std::sort (peaks.begin(), peaks.end());
        const double span = spanFor (cents);
        EXPECT_NEAR (peaks[0], 1000.0 * (1.0 - span), 1.0) << cents;
        EXPECT_NEAR (peaks[1], 1000.0 * (1.0 + 0.97 * span), 1.0) << cents;
    }
}

TEST (SynthOscillator, WidthPansTheOuterVoicesApart)
{
    const int order = 15, n = 1 << order;
    OscRig rig (BasicWave::sine);
    rig.params.unisonCount = 2;
    rig.params.detune = 100.0;
    rig.params.width = 1.0;
    std::vector<float> right;
    const auto left = rig.render (pitchForFrequency (1000.0), n, &right);
    const double span = spanFor (100.0);
    const double low = 1000.0 * (1.0 - span), high = 1000.0 * (1.0 + 0.97 * span);
    // The upper voice sits at 0.97 and not at 1, so equal-power panning leaves a little of it on
    // the left: cos (pi / 2 * 0.985) = 0.0236, a ratio of about 42 between the voices. The factor
    // of 20 leaves room for that.
    EXPECT_GT (synthtest::amplitudeAt (left.data(), n, fs, low),
               20.0 * synthtest::amplitudeAt (left.data(), n, fs, high));
    EXPECT_GT (synthtest::amplitudeAt (right.data(), n, fs, high),
               20.0 * synthtest::amplitudeAt (right.data(), n, fs, low));
}

// Pan works as a balance: it turns down the far side and leaves the near side at full level, so
// pan 0.5 halves the left channel and -1 silences the right. The factor 0.7071 in the checks is
// the gain of a single voice.
TEST (SynthOscillator, LevelAndPanScaleTheOutput)
{
    const struct
    {
        double level, pan;
        double gainL, gainR;
    } cases[] = {
        {1.0, 0.0, 1.0, 1.0}, {0.5, 0.0, 0.5, 0.5}, {1.0, 0.5, 0.5, 1.0}, {1.0, -1.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 0.0}};
    for (auto c : cases)
    {
        OscRig rig (BasicWave::sine);
        rig.params.level = c.level;
        rig.params.pan = c.pan;
        std::vector<float> right;
        const auto left = rig.render (69.0, 4800, &right);
        EXPECT_NEAR (synthtest::peakAbs (left.data(), 4800), 0.70710678 * c.gainL, 1e-3);
        EXPECT_NEAR (synthtest::peakAbs (right.data(), 4800), 0.70710678 * c.gainR, 1e-3);
    }
}

TEST (SynthOscillator, ShapeModesChangeTheWaveAndStayBounded)
{
    for (uint32_t mode = 1; mode <= 6; ++mode)
        for (double amount : {0.0, 0.5, 1.0})
        {
            // The two oscillators are separate because each carries its own phase and filter state
            // from sample to sample.
            OscRig plain (BasicWave::sine);
            OscRig shaped (BasicWave::sine);
            shaped.params.shapeMode = mode;
            shaped.params.shapeAmount = amount;
            const auto a = plain.render (57.0, 4800);
            const auto b = shaped.render (57.0, 4800);
            double diff = 0.0;
            // Compares the second half only, so that the filters' settling at the start is not
            // taken for an effect of the shaping.
            for (int i = 2400; i < 4800; ++i)
            {
                ASSERT_TRUE (std::isfinite (b[(size_t)i]));
                diff = std::max (diff, (double)std::abs (a[(size_t)i] - b[(size_t)i]));
            }
            EXPECT_LT (synthtest::peakAbs (b.data(), 4800), 3.0) << "mode " << mode;
            // Amount 0 leaves the wave alone except for fold, which still runs through its doubled-rate filter.
            if (amount > 0.0 || mode == 5)
                EXPECT_GT (diff, 1e-3) << "mode " << mode << " amount " << amount;
            else
                EXPECT_LT (diff, 0.05) << "mode " << mode << " amount " << amount; // only the DC blocker differs
        }
}

// Shaping can read the table faster or add harmonics, so the mip level is chosen for the increment
// times a factor. Mode 3 at 0.5 gives 0.5 / 0.275 = 1.82; mode 5 runs at the doubled rate, which
// halves the step. Modes 0 and 6 leave the choice alone even at full amount.
TEST (SynthOscillator, ShapingWidensTheMipChoice)
{
    const struct
    {
        uint32_t mode;
        double amount;
        double factor;
    } cases[] = {{0, 1.0, 1.0}, {1, 1.0, 16.0}, {2, 1.0, 1.9}, {3, 0.5, 0.5 / (0.5 - 0.225)},
                 {4, 0.2, 2.0}, {4, 0.0, 1.0},  {5, 1.0, 0.5}, {6, 1.0, 1.0}};
    for (auto c : cases)
    {
        OscRig rig (BasicWave::saw);
        rig.params.shapeMode = c.mode;
        rig.params.shapeAmount = c.amount;
        rig.render (60.0, 16);
        const double inc = rig.osc.firstIncrement;
        // Levels are coarser than factors, so a row pins its factor down only to the width of one
        // level.
        EXPECT_EQ (rig.osc.mipLevels[0], mipLevelForIncrement (c.factor * inc)) << "mode " << c.mode;
    }
}

TEST (SynthOscillator, CrossModesUseTheModulatorSample)
{
    const int n = 4800;
    // Ring modulation at full amount by a silent modulator is silence; by a constant 1 it is the carrier.
    {
        OscRig rig (BasicWave::sine);
        rig.params.crossMode = 3;
        rig.params.crossAmount = 1.0;
        // The returned vector is a temporary that lives until the whole expression is done, so the
        // pointer from data() is valid while the peak is measured.
        EXPECT_EQ (synthtest::peakAbs (rig.render (69.0, n, nullptr, 0.0f).data(), n), 0.0);
    }
    {
        OscRig ring (BasicWave::sine), am (BasicWave::sine);
        ring.params.crossMode = 3;
        ring.params.crossAmount = 1.0;
        am.params.crossMode = 2;
        am.params.crossAmount = 1.0;
        const auto r = ring.render (69.0, n, nullptr, 1.0f);
        const auto a = am.render (69.0, n, nullptr, 1.0f);
        // With md = 1 the AM gain is 1 / (1 - 0.3) while ring leaves the carrier as it is.
        EXPECT_NEAR (synthtest::rms (a.data() + 2400, 2400) / synthtest::rms (r.data() + 2400, 2400), 1.0 / 0.7, 1e-3);
    }
    {
        // Phase modulation by a constant offset only shifts the phase: same level, same pitch.
        OscRig pm (BasicWave::sine);
        pm.params.crossMode = 1;
        pm.params.crossAmount = 0.5;
        const auto y = pm.render (69.0, 48000, nullptr, 0.3f);
        EXPECT_NEAR (synthtest::zeroCrossingFrequency (y.data(), 48000, fs), 440.0, 0.05);
    }
}

TEST (SynthOscillator, LatestSampleIsTheCentreVoice)
{
    OscRig rig (BasicWave::sine);
    rig.params.unisonCount = 3;
    rig.osc.phases[1] = 0.25; // the centre voice
    rig.render (60.0, 1);
    // The phase is read back after the render, so the check relies on the phase left behind being
    // the one the sample was read at. No pan or voice gain enters: latestSample is the bare table
    // value.
    const double expected = rig.table.read (rig.osc.phases[1], rig.osc.mipLevels[1], 0.0);
    EXPECT_NEAR (rig.osc.latestSample, expected, 1e-6);
}

TEST (SynthOscillator, WavetablePositionMovesBetweenFrames)
{
    // Frame 0 is the fundamental, frame 1 the third harmonic: position selects what is heard.
    std::vector<float> s;
    // Frames lie back to back in one list, each frameSize samples long and holding whole cycles,
    // so every frame loops without a step.
    for (int h : {1, 3})
        for (int i = 0; i < Wavetable::frameSize; ++i)
            s.push_back ((float)std::sin (2.0 * std::numbers::pi * h * i / Wavetable::frameSize));
    const auto table = Wavetable::fromSamples (s, "two");
    const struct
    {
        double position;
        double a1, a3; // expected amplitudes of the fundamental and the third harmonic (before 0.7071)
    } cases[] = {{0.0, 1.0, 0.0}, {1.0, 0.0, 1.0}, {0.5, 0.5, 0.5}};
    for (auto c : cases)
    {
        SynthOscParams p;
        p.wtPosition = c.position;
        SynthOscillator o;
        o.wavetable = &table;
        o.updateUnison (p);
        OscSpanInput in;
        in.basePitch = 57.0; // 220 Hz
        in.sampleRate = fs;
        // In 9600 samples 220 Hz makes 44 cycles and 660 Hz makes 132. Both are whole numbers, so
        // neither partial leaks into the measurement of the other.
        const int n = 9600;
        o.prepareSpan (p, in, n);
        std::vector<float> y ((size_t)n);
        for (int i = 0; i < n; ++i)
        {
            float r;
            o.renderSample (p, 0.0f, y[(size_t)i], r);
        }
        EXPECT_NEAR (synthtest::amplitudeAt (y.data(), n, fs, 220.0), c.a1 * 0.70710678, 0.01) << c.position;
        EXPECT_NEAR (synthtest::amplitudeAt (y.data(), n, fs, 660.0), c.a3 * 0.70710678, 0.01) << c.position;
    }
}

TEST (FastSine, MatchesTheLibrarySineAndSinc)
{
    double worstSin = 0.0, worstSinc = 0.0;
    // Covers about twelve turns around zero. The extra points below add a tiny argument, multiples
    // of a quarter turn and a value far outside this sweep.
    for (double x = -40.0; x <= 40.0; x += 0.000731)
    {
        worstSin = std::max (worstSin, std::abs (fastSin (x) - std::sin (x)));
        const double sinc = x == 0.0 ? 1.0 : std::sin (x) / x;
        worstSinc = std::max (worstSinc, std::abs (fastSinc (x) - sinc));
    }
    for (double x : {0.0, 1e-300, 1.5707963267948966, 3.141592653589793, -4.71238898038469, 1e3})
        worstSin = std::max (worstSin, std::abs (fastSin (x) - std::sin (x)));
    EXPECT_LT (worstSin, 2e-9);
    EXPECT_LT (worstSinc, 2e-9);
    // Zero needs its own answer, because sin (x) / x would be 0 / 0 there.
    EXPECT_EQ (fastSinc (0.0), 1.0);
}
