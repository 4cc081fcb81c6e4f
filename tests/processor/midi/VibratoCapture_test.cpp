// Vibrato capture on synthetic pitch curves: the preconditions and what the report counts on the
// way, a steady vibrato becoming one LFO that reproduces it over a smooth base, a vibrato starting
// on a peak taking an inverted shape with half a cycle more, the base snapping to a nearby whole
// semitone, and a wobble too irregular or too rough to take.
#include "processor/midi/VibratoCapture.h"

#include "model/CurveEvaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace quillotone;

namespace
{
    // n points over the note of the pitch function f(t).
    NoteData curve (int n, const std::function<double (double)>& f)
    {
        NoteData note;
        note.lengthBeats = 4.0;
        for (int i = 0; i < n; ++i)
        {
            PitchPoint p;
            p.time = (double) i / (n - 1);
            p.value = f (p.time);
            note.pitchPoints.push_back (p);
        }
        return note;
    }
    // A vibrato over the first 0.8 of the note around base, held where it ends; phase in cycles
    // (0.75 starts at its bottom, 0.25 at its top: a turning point at the very start).
    std::function<double (double)> vibrato (double cycles, double depth, double base = 0.0, double phase = 0.75)
    {
        return [=] (double t)
        {
            const double u = std::min (1.0, t / 0.8);
            return base + depth * std::sin (2.0 * 3.14159265358979323846 * (cycles * u + phase));
        };
    }
    double rmsAgainst (const NoteData& note, const std::function<double (double)>& f, double from, double to)
    {
        const auto& lfo = note.pitchLfos.front();
        double sum = 0.0;
        int n = 0;
        for (double t = from; t <= to; t += 0.002, ++n)
        {
            const double e = evaluatePitchPoints (lfo.generatedPoints, t) - f (t);
            sum += e * e;
        }
        return std::sqrt (sum / n);
    }
} // namespace

TEST (VibratoCapture, TooFewPointsAnExistingLfoOrTooFewSwingsMakeNothing)
{
    LfoDetectReport report;
    report.swings = 99; // untouched when the preconditions fail
    auto fifteen = curve (15, vibrato (6.25, 0.5));
    EXPECT_EQ (captureVibratoLfos (fifteen, {}, &report), 0);
    auto withLfo = curve (200, vibrato (6.25, 0.5));
    withLfo.pitchLfos.push_back ({});
    const auto before = withLfo.pitchPoints;
    EXPECT_EQ (captureVibratoLfos (withLfo, {}, &report), 0);
    EXPECT_EQ (report.swings, 99);
    EXPECT_EQ (withLfo.pitchPoints, before);

    // Three cycles from the bottom: three troughs and three peaks (the last bottom is never left),
    // below 2 x 3 + 1 swings.
    auto short3 = curve (200, [] (double t) { return 0.5 * std::sin (2.0 * 3.14159265358979323846 * (3.0 * t + 0.75)); });
    LfoDetectReport r2;
    EXPECT_EQ (captureVibratoLfos (short3, {}, &r2), 0);
    EXPECT_EQ (r2.swings, 6);
}

TEST (VibratoCapture, ASteadyVibratoBecomesOneLfoThatReproducesIt)
{
    const auto f = vibrato (6.25, 0.5);
    auto note = curve (400, f);
    LfoDetectReport report;
    ASSERT_EQ (captureVibratoLfos (note, {}, &report), 1);
    EXPECT_EQ (report.accepted, 1);
    ASSERT_EQ (note.pitchLfos.size(), 1u);
    const auto& lfo = note.pitchLfos.front();
    EXPECT_NEAR (lfo.depth, 0.5, 0.08);
    EXPECT_NEAR (lfo.cycles, 5.0, 1.01) << "whole cycles between the first and last rising crossing, or so";
    EXPECT_LT (note.pitchPoints.size(), 400u) << "the wobbling points gave way to the base";
    EXPECT_GE (lfo.startAnchor, 0);
    EXPECT_GT (lfo.endAnchor, lfo.startAnchor);
    EXPECT_LE (report.bestFitError, report.allowedFitError);
    EXPECT_LT (rmsAgainst (note, f, lfo.startTime, lfo.endTime), 0.15) << "the LFO plays the vibrato back";
    for (int i = lfo.startAnchor; i <= lfo.endAnchor; ++i)
        EXPECT_NEAR (note.pitchPoints[(size_t) i].value, 0.0, 0.05) << "the base is flat at the vibrato's middle";
}

TEST (VibratoCapture, AVibratoStartingOnAPeakRunsInvertedWithHalfACycleMore)
{
    // A quarter-cycle phase: it starts at its top.
    auto rising = curve (400, vibrato (6.25, 0.5));
    auto falling = curve (400, vibrato (6.25, 0.5, 0.0, 0.25));
    ASSERT_TRUE (falling.pitchLfos.empty());
    ASSERT_EQ (captureVibratoLfos (rising, {}), 1);
    ASSERT_EQ (captureVibratoLfos (falling, {}), 1);
    const auto& up = rising.pitchLfos.front().shapePoints;
    const auto& down = falling.pitchLfos.front().shapePoints;
    ASSERT_FALSE (up.empty());
    ASSERT_EQ (up.size(), down.size());
    bool inverted = true;
    for (size_t i = 0; i < up.size(); ++i)
        inverted = inverted && std::abs (up[i].value + down[i].value) < 1e-12;
    EXPECT_TRUE (inverted) << "the falling one's shape is the rising one's upside down";
    EXPECT_LT (down[1].value, 0.0) << "the falling one's shape goes down first";
    const double frac = falling.pitchLfos.front().cycles - std::floor (falling.pitchLfos.front().cycles);
    EXPECT_NEAR (frac, 0.5, 0.3) << "half a cycle more";
}

TEST (VibratoCapture, TheBaseTakesANearbyWholeSemitone)
{
    // The pitch under the vibrato drifts a little (0.15 either way, once over the vibrato) around a
    // value 0.1 or 0.2 off a whole semitone.
    for (const auto& [offset, expected] : {std::pair {0.1, 0.0}, std::pair {0.2, 0.2}})
    {
        const auto wobble = vibrato (6.25, 0.5);
        auto note = curve (400, [&] (double t)
        {
            const double u = std::min (1.0, t / 0.8);
            return wobble (t) + offset + 0.15 * std::sin (2.0 * 3.14159265358979323846 * u);
        });
        ASSERT_EQ (captureVibratoLfos (note, {}), 1) << offset;
        const auto& lfo = note.pitchLfos.front();
        EXPECT_EQ (lfo.startValue, lfo.endValue) << "a flat base";
        EXPECT_NEAR (lfo.startValue, expected, 0.06) << offset;
    }
}

TEST (VibratoCapture, IrregularOrRoughWobblesAreLeftAsTheyAre)
{
    // Half periods alternating between short and long: no regular stretch.
    auto irregular = curve (600, [] (double t)
    {
        // Turning points every 0.01 then 0.06 of the note, alternately up and down.
        double at = 0.0, sign = 1.0;
        int k = 0;
        while (at + (k % 2 == 0 ? 0.01 : 0.06) < t)
            at += (k++ % 2 == 0 ? 0.01 : 0.06), sign = -sign;
        const double w = (k % 2 == 0 ? 0.01 : 0.06);
        return sign * (0.5 - (t - at) / w); // a zig-zag between +-0.5
    });
    LfoDetectReport r;
    const auto before = irregular.pitchPoints;
    EXPECT_EQ (captureVibratoLfos (irregular, {}, &r), 0);
    EXPECT_GT (r.irregularRuns, 0);
    EXPECT_EQ (irregular.pitchPoints, before);

    // A regular wobble far from any LFO shape at an allowance of almost nothing: the fit is refused
    // and reported.
    auto rough = curve (400, vibrato (6.25, 0.5));
    LfoDetectParams tight;
    tight.minFitAllowance = 0.0;
    tight.fitAllowancePerDepth = 0.0;
    LfoDetectReport r2;
    const auto roughBefore = rough.pitchPoints;
    EXPECT_EQ (captureVibratoLfos (rough, tight, &r2), 0);
    EXPECT_EQ (r2.accepted, 0);
    EXPECT_GT (r2.bestFitError, r2.allowedFitError);
    EXPECT_EQ (rough.pitchPoints, roughBefore);
}
