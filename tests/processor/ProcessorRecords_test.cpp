/*
 * Checks plain helper functions and small value types against tables of worked results: curve
 * evaluation, the beep, the interface scale for a display and for a plug-in window, trigger cues
 * and modulation routes. The tests are independent of one another and need no processor object.
 * Curves are built through point(), whose handles default to zero and so give straight segments.
 */
#include "processor/ProcessorRecords.h"

#include <gtest/gtest.h>

namespace
{
    using namespace quillotone;

    // Handles are offsets from their own point: an out handle of 0.3 at time 0 puts a control
    // point at 0.3, and an in handle of -0.3 at time 1 puts one at 0.7.
    AutomationPoint point (double t, double v, double hix = 0, double hiy = 0, double hox = 0, double hoy = 0)
    {
        AutomationPoint p;
        p.time = t;
        p.value = v;
        p.handleInX = hix;
        p.handleInY = hiy;
        p.handleOutX = hox;
        p.handleOutY = hoy;
        return p;
    }

    TEST (EvaluateBezierCurve, LinearAndClampedEnds)
    {
        const std::vector<AutomationPoint> line{point (0, 0), point (1, 1)};
        const std::pair<double, double> cases[] = {{0.25, 0.25}, {-1.0, 0.0}, {2.0, 1.0}, {0.0, 0.0}, {1.0, 1.0}};
        for (const auto& [x, y] : cases)
            EXPECT_NEAR (evaluateBezierCurve (line, x), y, 1e-12) << x;

        // Segments are straight between uneven points: 0.5 lies halfway from 2 to 4, and 2.0
        // halfway from 4 to 0.
        const std::vector<AutomationPoint> three{point (0, 2), point (1, 4), point (3, 0)};
        EXPECT_NEAR (evaluateBezierCurve (three, 0.5), 3.0, 1e-12);
        EXPECT_NEAR (evaluateBezierCurve (three, 2.0), 2.0, 1e-12);

        // An empty curve gives 0, and a single point gives its own value even away from its time.
        EXPECT_EQ (evaluateBezierCurve ({}, 0.5), 0.0);
        EXPECT_EQ (evaluateBezierCurve ({point (0.3, 7)}, 0.9), 7.0);
    }

    TEST (EvaluateBezierCurve, TinySegmentGivesItsFirstValue)
    {
        // The middle segment is 0.00005 wide. Interpolating there would give about 5.4 at 0.50002,
        // but a segment this narrow yields its first value, 3.
        const std::vector<AutomationPoint> pts{point (0.0, 0.0), point (0.5, 3.0), point (0.50005, 9.0), point (1, 1)};
        EXPECT_EQ (evaluateBezierCurve (pts, 0.50002), 3.0);
    }

    TEST (EvaluateBezierCurve, SymmetricEaseAndAsymmetricHandles)
    {
        const std::vector<AutomationPoint> ease{point (0, 0, 0, 0, 0.3, 0), point (1, 1, -0.3, 0, 0, 0)};
        EXPECT_NEAR (evaluateBezierCurve (ease, 0.5), 0.5, 1e-4);
        // An ease starts slower than the straight line and catches up by the middle.
        EXPECT_LT (evaluateBezierCurve (ease, 0.2), 0.2);
        EXPECT_GT (evaluateBezierCurve (ease, 0.8), 0.8);

        // A handle that raises the start pulls the curve above the line.
        const std::vector<AutomationPoint> lifted{point (0, 0, 0, 0, 0.3, 0.5), point (1, 1)};
        EXPECT_GT (evaluateBezierCurve (lifted, 0.3), 0.3);
    }

    TEST (GenerateBeep, ShapeAtCommonRates)
    {
        struct Case
        {
            double rate;
            int length, attack, release;
        };
        // The sizes follow from 0.15 s of sound with a 3 ms attack and a 30 ms release; at 44100
        // the attack of 132.3 samples becomes 132.
        const Case cases[] = {{44100.0, 6615, 132, 1323}, {48000.0, 7200, 144, 1440}, {96000.0, 14400, 288, 2880}};
        for (const auto& c : cases)
        {
            juce::AudioBuffer<float> buffer;
            generateBeep (buffer, 440.0, c.rate);
            ASSERT_EQ (buffer.getNumChannels(), 1);
            ASSERT_EQ (buffer.getNumSamples(), c.length) << c.rate;
            const auto* s = buffer.getReadPointer (0);
            EXPECT_EQ (s[0], 0.0f);
            // Within the attack the level is bounded by the ramp.
            for (int i = 0; i < c.attack; ++i)
                ASSERT_LE (std::abs (s[i]), 0.55f * (float)i / (float)c.attack + 1e-6f) << i;
            // The release ramps down to the end.
            for (int i = c.length - c.release + 1; i < c.length; ++i)
                ASSERT_LE (std::abs (s[i]), 0.55f * (float)(c.length - i) / (float)c.release + 1e-6f) << i;
            // The bounds above would also hold for silence, so the peak is checked too.
            EXPECT_NEAR (buffer.getMagnitude (0, 0, c.length), 0.55f, 1e-3f);
        }
    }

    TEST (GenerateBeep, ReusesTheBufferWhenTheShapeIsTheSame)
    {
        juce::AudioBuffer<float> buffer;
        generateBeep (buffer, 440.0, 48000.0);
        const float* before = buffer.getReadPointer (0);
        // Another pitch at the same rate needs the same 7200 samples, so the storage stays; 44100
        // needs 6615 and changes the size.
        generateBeep (buffer, 659.26, 48000.0);
        EXPECT_EQ (buffer.getReadPointer (0), before);
        generateBeep (buffer, 440.0, 44100.0);
        EXPECT_EQ (buffer.getNumSamples(), 6615);
    }

    TEST (DefaultInterfaceScale, Table)
    {
        struct Case
        {
            const char* what;
            DisplayMetrics display;
            int expected;
        };
        // Pixel density does not decide alone: 1920 pixels on 294 mm and 3840 on 597 mm are both
        // about 6.5 per mm, yet give 150 and 200. Cutting the usable height from 2120 to 1000
        // takes the second from 200 to 150.
        const Case cases[] = {
            {"no display", {}, 100},
            {"tiny usable area", {true, 150, 800, 1920, 294, 165}, 100},
            {"13.3 inch laptop at 1920 wide", {true, 1920, 1040, 1920, 294, 165}, 150},
            {"unknown physical size", {true, 1920, 1040, 1920, 0, 0}, 100},
            {"27 inch 4K", {true, 3840, 2120, 3840, 597, 336}, 200},
            {"27 inch 4K with a short usable area", {true, 3840, 1000, 3840, 597, 336}, 150},
            {"large usable area caps at 200", {true, 5000, 4000, 5000, 300, 170}, 200},
            {"24 inch 1080p", {true, 1920, 1040, 1920, 531, 299}, 100},
        };
        for (const auto& c : cases)
            EXPECT_EQ (defaultInterfaceScale (c.display), c.expected) << c.what;
    }

    TEST (PublishedTriggerCues, TakesAtMostSixteenInOrder)
    {
        std::vector<TriggerCue> cues (20);
        for (int i = 0; i < 20; ++i)
        {
            cues[(size_t)i].note = 40 + i;
            cues[(size_t)i].beat = i * 0.5;
            cues[(size_t)i].sync = i % 8;
        }
        // The last four of the 20 cues are cut off, and the first 16 keep their order.
        const PublishedTriggerCues snapshot (7, cues);
        EXPECT_EQ (snapshot.version, 7u);
        EXPECT_EQ (snapshot.count, 16);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ (snapshot.entries[(size_t)i].note, 40 + i);
            EXPECT_EQ (snapshot.entries[(size_t)i].beat, i * 0.5);
        }

        const PublishedTriggerCues few (1, std::vector<TriggerCue> (2));
        EXPECT_EQ (few.count, 2);
        // Unused entries keep the defaults.
        EXPECT_EQ (few.entries[5].note, 60);
        EXPECT_EQ (few.entries[5].endBeat, -1.0);
        EXPECT_EQ (few.entries[5].enabled, 1);
    }

    TEST (TriggerModRoute, DefaultCurveIsTheIdentity)
    {
        const auto curve = TriggerModRoute::defaultCurve();
        for (double x : {0.0, 0.3, 0.77, 1.0})
            EXPECT_NEAR (evaluateBezierCurve (curve, x), x, 1e-12);
        TriggerModRoute r;
        EXPECT_FALSE (r.isCurveShaped());
        // The curve is untouched, so the changed source alone makes the answer true.
        for (int s : {1, 4})
        {
            r.source = s;
            EXPECT_TRUE (r.isCurveShaped());
        }
    }
} // namespace

namespace
{
    TEST (PluginInterfaceScale, LargestFittingScaleTable)
    {
        struct Case
        {
            int width, height, expected;
        };
        // 100 needs 1560 by 840 and 200 needs 2840 by 1480; at 200, one pixel short on either side
        // drops a step. A width of 0 or 199 gives 100 instead of the smaller 75.
        const Case cases[] = {
            {0, 0, 100},       {199, 800, 100},   {3840, 2160, 200}, {2840, 1480, 200}, {2839, 1480, 175},
            {2840, 1479, 175}, {1920, 1080, 125}, {1560, 840, 100},  {1559, 840, 75},   {1366, 768, 75},
        };
        for (const auto& c : cases)
            EXPECT_EQ (quillotone::largestFittingPluginScale (c.width, c.height), c.expected)
                << c.width << "x" << c.height;
    }

    TEST (PluginInterfaceScale, DefaultIsTheSmallerButAtLeast75)
    {
        // The last case shows the floor: the smaller of 150 and 50 is 50, which is raised to 75.
        const std::tuple<int, int, int> cases[] = {{200, 150, 150}, {125, 175, 125}, {75, 100, 75}, {150, 50, 75}};
        for (const auto& [fit, recommended, expected] : cases)
            EXPECT_EQ (quillotone::defaultPluginScale (fit, recommended), expected) << fit << " " << recommended;
    }
} // namespace
