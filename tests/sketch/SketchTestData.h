/*
 * Builds random notes and controller lanes from small pieces: points come first, then the LFOs and
 * chop settings whose anchors are indices into those points. All draws come from one engine passed
 * by reference, so the seed and the order of the calls together decide the result, and adding or
 * moving a draw changes what is generated after it. Two helpers at the end turn an element or a
 * literal into a freshly parsed tree.
 */
#pragma once

#include "model/CCAutomationLane.h"
#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Random notes and lanes for round trips. Every value is a short binary fraction, so its text form
// reads back exactly, and every value lies where the stored form keeps it (a value the writer
// leaves out is at its default), so what comes back must equal what went in, field by field.
namespace sketchtest
{
    // Pass it by reference: a copy would carry the same engine state and repeat the draws of the
    // one it was copied from.
    class Random
    {
    public:
        explicit Random (std::uint32_t seed) : engine (seed) {}

        // Both ends are included, so integer (0, 9) has ten outcomes.
        int integer (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (engine); }
        bool chance (double p) { return std::bernoulli_distribution (p) (engine); }
        std::uint32_t colour() { return std::uniform_int_distribution<std::uint32_t>() (engine); }
        // k / steps for k in kLo..kHi.
        double grid (int kLo, int kHi, double steps) { return integer (kLo, kHi) / steps; }
        // One of 257 values from 0 to 1, both ends included, in steps of 1/256.
        double unit() { return grid (0, 256, 256.0); }

        // Joins zero to four fragments, so the result may be empty. The fragments bring in quotes,
        // markup characters, a tab and non-ASCII letters, which a writer has to escape or encode
        // for the text to survive.
        std::string text()
        {
            // The index drawn below runs from 0 to 9 and must follow the number of fragments here.
            static const char* fragments[] = {"Lead", "é", "\t", "\"q\"", "<a&b>", "^`", " ", "Bass", "ü€", "x"};
            std::string s;
            const int n = integer (0, 4);
            for (int i = 0; i < n; ++i)
                s += fragments[integer (0, 9)];
            return s;
        }

    private:
        std::mt19937 engine;
    };

    // Which handle combinations a generated point may have. Each list is given the style its
    // stored form can carry, since a combination that storage drops would show up as a false
    // difference.
    enum class HandleStyle
    {
        together, // four handles or none, "broken" kept with handles
        togetherUnbroken,
        each, // any handle on its own, never broken
        none
    };

    // The value falls on one of 65 evenly spaced levels, both limits included: for -12 to 12 the
    // step is 24 / 64 = 0.375, which binary holds exactly.
    inline PitchPoint randomPoint (Random& r, double time, double valueLo, double valueHi, HandleStyle style)
    {
        PitchPoint p;
        p.time = time;
        p.value = valueLo + r.integer (0, 64) * (valueHi - valueLo) / 64.0;
        if (style == HandleStyle::none)
            return p;
        const auto handle = [&r] { return r.grid (-32, 32, 64.0); };
        if (style == HandleStyle::each)
        {
            // Each handle is drawn apart from the others, so a point may have just one of the four
            // set, or none.
            for (auto* h : {&p.handleInX, &p.handleInY, &p.handleOutX, &p.handleOutY})
                *h = r.chance (0.5) ? 0.0 : handle();
            return p;
        }
        if (r.chance (0.5))
        {
            // The incoming x is strictly negative and the outgoing x strictly positive, between
            // 1/256 and 1/8 in size. A point that takes this branch therefore has real handles
            // even when both y draws come out as 0.
            p.handleInX = -r.grid (1, 32, 256.0);
            p.handleInY = handle();
            p.handleOutX = r.grid (1, 32, 256.0);
            p.handleOutY = handle();
            p.handlesBroken = style == HandleStyle::together && r.chance (0.5);
        }
        return p;
    }

    // Returns count times k / steps with k from 0 to kHi, in ascending order. Equal times may
    // occur, so a pair used as a start and an end can have zero length but is never reversed.
    inline std::vector<double> sortedTimes (Random& r, int count, double steps, int kHi)
    {
        std::vector<double> times;
        for (int i = 0; i < count; ++i)
            times.push_back (r.grid (0, kHi, steps));
        std::sort (times.begin(), times.end());
        return times;
    }

    // The count is drawn from 0 to maxCount, so the list may be empty. Points follow the sorted
    // times, and with the default arguments those lie in 0 to 1 in steps of 1/256.
    inline std::vector<PitchPoint> randomPoints (Random& r, int maxCount, double valueLo, double valueHi,
                                                 HandleStyle style, double timeSteps = 256.0, int timeKHi = 256)
    {
        std::vector<PitchPoint> points;
        for (const double t : sortedTimes (r, r.integer (0, maxCount), timeSteps, timeKHi))
            points.push_back (randomPoint (r, t, valueLo, valueHi, style));
        return points;
    }

    // A pair of indices i < j into a list of n points, or (-1, -1).
    inline std::pair<int, int> randomAnchorPair (Random& r, std::size_t n)
    {
        if (n < 2 || r.chance (0.4))
            return {-1, -1};
        // Stopping at n - 2 leaves at least one later point for the second index: with n = 5 and i
        // = 3 the second can only be 4.
        const int i = r.integer (0, (int)n - 2);
        return {i, r.integer (i + 1, (int)n - 1)};
    }

    // The fields of an optional group are drawn only when its branch is taken and otherwise stay
    // at their defaults. The point lists must be filled before the LFOs and the chop, which take
    // anchors and times from them.
    inline NoteData randomNote (Random& r)
    {
        NoteData n;
        n.noteNumber = r.integer (0, 127);
        n.microPitch = r.chance (0.5) ? 0.0 : r.grid (-128, 128, 256.0);
        // 64 * 64 steps of 1/64 put the start anywhere from beat 0 to beat 64.
        n.startBeat = r.grid (0, 64 * 64, 64.0);
        n.lengthBeats = r.grid (1, 16 * 64, 64.0); // at least 1/64 beat
        n.velocity = r.integer (1, 127);
        n.releaseVelocity = r.integer (0, 127);
        n.stackGroup = r.chance (0.6) ? 0 : r.integer (1, 40);
        n.outputChannel = r.integer (0, 15);

        if (r.chance (0.5))
        {
            n.customColours = true;
            n.colourA = r.colour();
            n.colourB = r.colour();
            // Three to five stops, or none. Their positions are ten-thousandths narrowed to float,
            // not the 1/256 grid used for the gradient stops further down.
            if (r.chance (0.5))
                for (int i = 0, count = r.integer (3, 5); i < count; ++i)
                    n.colourStops.push_back ({(float)(r.integer (0, 10000) / 10000.0), r.colour()});
            n.designDefault = r.chance (0.5);
        }
        n.ghosted = r.chance (0.3);
        n.solo = r.chance (0.3);
        n.pressureEdited = r.chance (0.3);
        n.slideEdited = r.chance (0.3);
        n.panEdited = r.chance (0.3);
        n.lineWidth = r.chance (0.5) ? -1.0f : (float)r.grid (0, 64, 16.0);
        // The drawn values stop at 255/256, so this branch never produces the 1.0 of the other
        // one.
        n.opacity = r.chance (0.5) ? 1.0f : (float)r.grid (0, 255, 256.0);
        if (r.chance (0.4))
        {
            n.pointColourOn = true;
            n.pointColour = r.colour();
        }
        if (r.chance (0.5))
        {
            n.exprColourMode = r.integer (1, 7);
            n.exprGradientMode = r.integer (-1, 6);
            n.exprCCLane = r.integer (-1, 12);
            for (int i = 0, count = r.integer (0, 3); i < count; ++i)
                n.exprGradientStops.push_back ({(float)r.unit(), r.colour()});
        }

        n.pitchPoints = randomPoints (r, 6, -12.0, 12.0, HandleStyle::together);
        if (!n.pitchPoints.empty() && r.chance (0.3))
            n.pitchPoints.back().autoEndPoint = true;
        // A plain (1, 0) end after a bent point is what older files left as the automatic end point.
        if (n.pitchPoints.size() >= 2)
        {
            // For example, (0.5, 3.0) followed by (1.0, 0.0) without handles gets the flag, while
            // (0.5, 0.0) followed by the same end does not.
            auto& last = n.pitchPoints.back();
            if (last.time == 1.0 && last.value == 0.0 && !last.hasHandles() &&
                n.pitchPoints[n.pitchPoints.size() - 2].value != 0.0)
                last.autoEndPoint = true;
        }
        n.pressurePoints = randomPoints (r, 4, 0.0, 1.0, HandleStyle::together);
        n.slidePoints = randomPoints (r, 4, 0.0, 1.0, HandleStyle::together);
        n.panPoints = randomPoints (r, 4, 0.0, 1.0, HandleStyle::together);

        for (int i = 0, count = r.integer (0, 2); i < count; ++i)
        {
            PitchLfo lfo;
            // Gives (-1, -1) when there are fewer than two pitch points, or by chance; the LFO
            // then takes free times instead.
            const auto [a, b] = randomAnchorPair (r, n.pitchPoints.size());
            if (a >= 0)
            {
                lfo.startAnchor = a;
                lfo.endAnchor = b;
                // An anchored LFO takes its times from the points it is tied to, so index and time
                // agree.
                lfo.startTime = n.pitchPoints[(std::size_t)a].time;
                lfo.endTime = n.pitchPoints[(std::size_t)b].time;
            }
            else
            {
                const auto times = sortedTimes (r, 2, 256.0, 256);
                lfo.startTime = times[0];
                lfo.endTime = times[1];
            }
            lfo.startValue = r.grid (-64, 64, 16.0);
            lfo.endValue = r.grid (-64, 64, 16.0);
            lfo.cycles = r.grid (0, 64, 4.0);
            lfo.depth = r.grid (-64, 64, 16.0);
            lfo.tied = r.chance (0.5);
            lfo.perpendicular = r.chance (0.5);
            lfo.speedMode = r.integer (0, 2);
            lfo.extended = r.chance (0.5);
            lfo.shapePoints = randomPoints (r, 5, -1.0, 1.0, HandleStyle::together);
            lfo.depthPoints = randomPoints (r, 3, 0.0, 1.0, HandleStyle::togetherUnbroken);
            lfo.speedPoints = randomPoints (r, 3, 0.0, 4.0, HandleStyle::togetherUnbroken);
            lfo.generatedPoints = randomPoints (r, 8, -12.0, 12.0, HandleStyle::together);
            n.pitchLfos.push_back (lfo);
        }

        for (int i = 0, count = r.integer (0, 2); i < count; ++i)
        {
            ExprLfo lfo;
            lfo.lane = r.integer (0, 2);
            const auto times = sortedTimes (r, 2, 256.0, 256);
            lfo.startTime = times[0];
            lfo.endTime = times[1];
            lfo.startValue = r.unit();
            lfo.endValue = r.unit();
            // The lane index must be drawn first, because the anchors have to lie within that
            // lane's own points. The times stay the independent pair drawn above even when there
            // are anchors.
            const auto [a, b] = randomAnchorPair (r, n.expressionLane (lfo.lane).size());
            lfo.startAnchor = a;
            lfo.endAnchor = b;
            lfo.cycles = r.grid (0, 64, 4.0);
            lfo.depth = r.grid (0, 64, 16.0);
            lfo.tied = r.chance (0.5);
            lfo.perpendicular = r.chance (0.5);
            lfo.extended = r.chance (0.5);
            lfo.shapePoints = randomPoints (r, 5, -1.0, 1.0, HandleStyle::together);
            lfo.depthPoints = randomPoints (r, 3, 0.0, 1.0, HandleStyle::togetherUnbroken);
            lfo.speedPoints = randomPoints (r, 3, 0.0, 4.0, HandleStyle::togetherUnbroken);
            lfo.generatedPoints = randomPoints (r, 8, 0.0, 1.0, HandleStyle::together);
            n.exprLfos.push_back (lfo);
        }

        if (r.chance (0.5))
        {
            n.chopOn = true;
            auto& c = n.chop;
            c.mode = r.integer (0, 2);
            c.sliceCount = r.integer (1, 16);
            c.gap = r.unit();
            c.followCurve = r.chance (0.5);
            // The three chop curves differ in what they may carry: speed points get no handles at
            // all, while velocity and gap points may have any single one.
            c.speedPoints = randomPoints (r, 3, 0.0, 4.0, HandleStyle::none);
            c.velocityPoints = randomPoints (r, 3, 0.0, 1.0, HandleStyle::each);
            c.gapPoints = randomPoints (r, 3, 0.0, 1.0, HandleStyle::each);
            c.cutPositions = sortedTimes (r, r.integer (0, 5), 256.0, 256);
            const auto [a, b] = randomAnchorPair (r, n.pitchPoints.size());
            if (a >= 0)
            {
                c.rangeStartAnchor = a;
                c.rangeEndAnchor = b;
                c.rangeStart = n.pitchPoints[(std::size_t)a].time;
                c.rangeEnd = n.pitchPoints[(std::size_t)b].time;
            }
            else
            {
                const auto times = sortedTimes (r, 2, 256.0, 256);
                // Each end is widened to the full range on its own, so a half-open range such as 0
                // to times[1] also occurs. As the times lie in 0 to 1, the range cannot be
                // reversed.
                c.rangeStart = r.chance (0.5) ? 0.0 : times[0];
                c.rangeEnd = r.chance (0.5) ? 1.0 : times[1];
            }
            // Rhythm values and slice ranges are drawn only for modes 1 and 2; in mode 0 they keep
            // their defaults.
            if (c.mode > 0)
            {
                c.rhythmLength = r.grid (1, 64, 4.0);
                c.rhythmRate = r.grid (1, 16, 4.0);
                for (int i = 0, count = r.integer (0, 3); i < count; ++i)
                {
                    const auto range = sortedTimes (r, 2, 256.0, 256);
                    c.sliceRanges.push_back ({range[0], range[1]});
                }
            }
        }
        return n;
    }

    // The caller chooses the id; everything else is drawn. Seven of the ten switch outcomes give a
    // controller number from 0 to 127.
    inline CCAutomationLane randomLane (Random& r, int id)
    {
        CCAutomationLane lane;
        lane.id = id;
        // Mostly plain controllers, now and then pitch bend, pressure or a host parameter slot.
        switch (r.integer (0, 9))
        {
            case 0: lane.ccNumber = -1; break;
            case 1: lane.ccNumber = -2; break;
            case 2: lane.ccNumber = -1000 - r.integer (0, 127); break;
            default: lane.ccNumber = r.integer (0, 127); break;
        }
        lane.channel = r.integer (0, 16);
        lane.name = r.text();
        lane.colour = r.colour();
        lane.defaultValue = r.unit();
        // Lane times run from 0 to 64 in steps of 1/16 (64 * 16 = 1024 steps), unlike the 0 to 1
        // of a note's curves.
        lane.points = randomPoints (r, 8, 0.0, 1.0, HandleStyle::together, 16.0, 64 * 16);

        for (int i = 0, count = r.integer (0, 2); i < count; ++i)
        {
            CCLaneLfo lfo;
            // Anchors index the lane's points, but the times below are drawn separately and need
            // not match them.
            const auto [a, b] = randomAnchorPair (r, lane.points.size());
            lfo.startAnchor = a;
            lfo.endAnchor = b;
            const auto times = sortedTimes (r, 2, 16.0, 64 * 16);
            lfo.startTime = times[0];
            lfo.endTime = times[1];
            lfo.startValue = r.unit();
            lfo.endValue = r.unit();
            lfo.cycles = r.grid (0, 64, 4.0);
            lfo.depth = r.grid (0, 64, 16.0);
            lfo.tied = r.chance (0.5);
            lfo.perpendicular = r.chance (0.5);
            lfo.shapePoints = randomPoints (r, 5, -1.0, 1.0, HandleStyle::together);
            lfo.depthPoints = randomPoints (r, 3, 0.0, 1.0, HandleStyle::togetherUnbroken);
            lfo.speedPoints = randomPoints (r, 3, 0.0, 4.0, HandleStyle::togetherUnbroken);
            // Generated points use the lane's time scale, whereas the shape, depth and speed
            // curves keep the default 0 to 1.
            lfo.generatedPoints = randomPoints (r, 8, 0.0, 1.0, HandleStyle::together, 16.0, 64 * 16);
            lane.lfos.push_back (lfo);
        }
        return lane;
    }

    // The element after a trip through its text form and the parser, as it would come from a file.
    inline std::unique_ptr<juce::XmlElement> throughText (const juce::XmlElement& e)
    {
        // Going through text brings escaping and number formatting into the round trip, which
        // handing over the tree itself would skip. The result is null if the text does not parse.
        return juce::parseXML (e.toString());
    }

    inline std::unique_ptr<juce::XmlElement> parse (const char* xmlText)
    {
        // The literal is decoded as UTF-8 explicitly, so non-ASCII characters in it arrive intact.
        // Malformed text gives null.
        return juce::parseXML (juce::String::fromUTF8 (xmlText));
    }
} // namespace sketchtest
