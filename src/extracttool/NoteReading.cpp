/*
 * Turns the XML element of one note into NoteData in two passes, meant to run in this order. The
 * first is lenient: missing attributes take defaults, unknown child tags are skipped, and the
 * anchors of pitch LFOs and the chop range are matched to the pitch points. The second clamps
 * finite values into range and refuses the note for what it cannot mend, while its point lists
 * draw on a budget that the caller keeps between calls. Anchors are indices into the pitch points,
 * so both passes sort those points before they touch an anchor.
 */
#include "extracttool/NoteReading.h"

#include "extracttool/XmlRead.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extracttool
{
    using namespace xmlread;

    namespace
    {
        // Two times closer than this count as the same point: 0.4 and 0.4005 match, 0.4 and 0.402
        // do not.
        constexpr double kAnchorTolerance = 0.001;

        // Which of the point attributes a list reads.
        struct PointKeys
        {
            // valueKey names the attribute that holds the point's value; defaultValue is the
            // fallback passed along with it.
            const char* valueKey;
            double defaultValue;
        };

        // One reader serves all point lists, which differ only in their keys. It does not set
        // autoEndPoint; the "PP" branch of parseNoteAttributes does that.
        PitchPoint readPoint (const juce::XmlElement& e, const PointKeys& keys)
        {
            PitchPoint p;
            p.time = doubleAttribute (e, "t", 0.0);
            p.value = doubleAttribute (e, keys.valueKey, keys.defaultValue);
            p.handleInX = doubleAttribute (e, "hix", 0.0);
            p.handleInY = doubleAttribute (e, "hiy", 0.0);
            p.handleOutX = doubleAttribute (e, "hox", 0.0);
            p.handleOutY = doubleAttribute (e, "hoy", 0.0);
            p.handlesBroken = boolAttribute (e, "broken", false);
            return p;
        }

        // The fallback depends on the list: 0 for pitch and lane points, 0.5 for generated
        // expression points, the middle of their 0 to 1 range, and 1 for the velocity and gap
        // curves of a chop.
        constexpr PointKeys pitchKeys{"p", 0.0};
        constexpr PointKeys laneKeys{"v", 0.0};
        constexpr PointKeys amountKeys{"v", 0.5};
        constexpr PointKeys scaleKeys{"p", 1.0};

        // Returns the anchors as stored, with -1 for none. They cannot be matched yet, because the
        // note's pitch points may still be unread or unsorted; parseNoteAttributes does it at its
        // end.
        PitchLfo readPitchLfo (const juce::XmlElement& e)
        {
            PitchLfo lfo;
            lfo.startTime = doubleAttribute (e, "t0", 0.0);
            lfo.endTime = doubleAttribute (e, "t1", 1.0);
            lfo.startValue = doubleAttribute (e, "p0", 0.0);
            lfo.endValue = doubleAttribute (e, "p1", 0.0);
            lfo.cycles = doubleAttribute (e, "cy", 2.0);
            lfo.depth = doubleAttribute (e, "dp", 2.0);
            lfo.tied = boolAttribute (e, "tied", true);
            lfo.perpendicular = boolAttribute (e, "perp", false);
            lfo.speedMode = std::clamp (intAttribute (e, "sa", 0), 0, 2);
            lfo.extended = boolAttribute (e, "xe", false);
            lfo.startAnchor = intAttribute (e, "ai0", -1);
            lfo.endAnchor = intAttribute (e, "ai1", -1);
            // Each list keeps the order of the document, and a child with another tag is passed
            // over.
            for (const auto* c : e.getChildIterator())
            {
                const auto& tag = c->getTagName();
                if (tag == "SP")
                    lfo.shapePoints.push_back (readPoint (*c, pitchKeys));
                else if (tag == "DP")
                    lfo.depthPoints.push_back (readPoint (*c, pitchKeys));
                else if (tag == "EP")
                    lfo.speedPoints.push_back (readPoint (*c, pitchKeys));
                else if (tag == "GP")
                    lfo.generatedPoints.push_back (readPoint (*c, pitchKeys));
            }
            return lfo;
        }

        // Uses its own child tags, and its start and end values fall back to 0.5 where those of a
        // pitch LFO fall back to 0. The anchors stay as stored until sanitiseNote checks their
        // range.
        ExprLfo readExprLfo (const juce::XmlElement& e)
        {
            ExprLfo lfo;
            lfo.lane = intAttribute (e, "type", 0);
            lfo.startTime = doubleAttribute (e, "t0", 0.0);
            lfo.endTime = doubleAttribute (e, "t1", 1.0);
            lfo.startValue = doubleAttribute (e, "v0", 0.5);
            lfo.endValue = doubleAttribute (e, "v1", 0.5);
            lfo.startAnchor = intAttribute (e, "ai0", -1);
            lfo.endAnchor = intAttribute (e, "ai1", -1);
            lfo.cycles = doubleAttribute (e, "cy", 2.0);
            lfo.depth = doubleAttribute (e, "dp", 2.0);
            lfo.tied = boolAttribute (e, "tied", true);
            lfo.perpendicular = boolAttribute (e, "perp", false);
            lfo.extended = boolAttribute (e, "xe", false);
            for (const auto* c : e.getChildIterator())
            {
                const auto& tag = c->getTagName();
                if (tag == "ESP")
                    lfo.shapePoints.push_back (readPoint (*c, pitchKeys));
                else if (tag == "EDP")
                    lfo.depthPoints.push_back (readPoint (*c, pitchKeys));
                else if (tag == "EEP")
                    lfo.speedPoints.push_back (readPoint (*c, pitchKeys));
                else if (tag == "EAP")
                    lfo.generatedPoints.push_back (readPoint (*c, amountKeys));
            }
            return lfo;
        }

        // A second "Chop" overwrites the values and adds to the lists.
        void readChop (const juce::XmlElement& e, ChopSettings& chop)
        {
            chop.mode = intAttribute (e, "mode", 0);
            chop.sliceCount = intAttribute (e, "slices", 4);
            chop.gap = doubleAttribute (e, "gap", 0.1);
            chop.followCurve = boolAttribute (e, "curve", true);
            chop.rhythmLength = doubleAttribute (e, "rlen", 4.0);
            chop.rhythmRate = doubleAttribute (e, "rrate", 1.0);
            chop.rangeStart = doubleAttribute (e, "rs", 0.0);
            chop.rangeEnd = doubleAttribute (e, "re", 1.0);
            chop.rangeStartAnchor = intAttribute (e, "ra0", -1);
            chop.rangeEndAnchor = intAttribute (e, "ra1", -1);
            for (const auto* c : e.getChildIterator())
            {
                const auto& tag = c->getTagName();
                if (tag == "CSP")
                    chop.speedPoints.push_back (readPoint (*c, pitchKeys));
                else if (tag == "CVP")
                    chop.velocityPoints.push_back (readPoint (*c, scaleKeys));
                else if (tag == "CGP")
                    chop.gapPoints.push_back (readPoint (*c, scaleKeys));
                else if (tag == "CSlice")
                    chop.cutPositions.push_back (doubleAttribute (*c, "t", 0.0));
                else if (tag == "CRG")
                    chop.sliceRanges.push_back ({doubleAttribute (*c, "s", 0.0), doubleAttribute (*c, "e", 0.0)});
            }
        }

        // Reads "position:colour" pairs split by commas, the colour in hex:
        // "0:FF22C55E,0.5:FFFFFFFF,1:FF16A34A" gives three stops at 0, 0.5 and 1.
        void readColourStops (const juce::String& text, NoteData& note)
        {
            std::vector<ColourStop> stops;
            for (const auto& part : juce::StringArray::fromTokens (text, ",", ""))
            {
                const auto colon = part.indexOfChar (':');
                // Covers a part without a colon (-1) and one without a position (0). Only that
                // part is dropped; the rest is still read.
                if (colon < 1)
                    continue;
                const auto position = part.substring (0, colon).getDoubleValue();
                ColourStop stop;
                // NaN is tested first because clamp would pass it through. An infinite position
                // ends at 0 or 1.
                stop.position = std::isnan (position) ? 0.0f : (float)std::clamp (position, 0.0, 1.0);
                stop.colour = (std::uint32_t)part.substring (colon + 1).getHexValue32();
                stops.push_back (stop);
            }
            // Counts the usable stops, after bad parts were dropped. With fewer than three, the
            // note keeps the stops it had.
            if (stops.size() >= 3)
                note.colourStops = std::move (stops);
        }

        // The range test comes first, so -1 or an index past the end gives false and is never used
        // to read a point.
        bool nearTime (const std::vector<PitchPoint>& points, int index, double time)
        {
            return index >= 0 && index < (int)points.size() &&
                   std::abs (points[(std::size_t)index].time - time) < kAnchorTolerance;
        }

        // With several points inside the tolerance the lowest index wins; -1 when there is none.
        int firstPointNear (const std::vector<PitchPoint>& points, double time)
        {
            for (std::size_t i = 0; i < points.size(); ++i)
                if (std::abs (points[i].time - time) < kAnchorTolerance)
                    return (int)i;
            return -1;
        }

        // Trusts a stored index only if its point lies at the expected time, and otherwise
        // searches by time. With points at 0, 0.25, 0.75 and 1, stored anchors 0 and 2 and times
        // 0.25 and 0.75, the first moves to 1 and the second stays 2. With an end time of 0.5 no
        // point matches, so both become -1.
        void resolveAnchors (const std::vector<PitchPoint>& points, int& first, int& second, double t0, double t1)
        {
            // With neither anchor set, a point that happens to lie at t0 or t1 must not create
            // one. If just one is set, the other is searched for as well.
            if (first < 0 && second < 0)
                return;
            if (!nearTime (points, first, t0))
                first = firstPointNear (points, t0);
            if (!nearTime (points, second, t1))
                second = firstPointNear (points, t1);
            // Anchors count only as a pair in rising order. A missing second one is -1 and fails
            // the same test, so afterwards both are valid or both are -1.
            if (first < 0 || first >= second)
                first = second = -1;
        }

        // Must be stable: two points at time 0.5 with values 0 and 7 form a jump, and swapping
        // them would turn it round.
        void sortByTime (std::vector<PitchPoint>& points)
        {
            std::stable_sort (points.begin(), points.end(),
                              [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; });
        }

        //------------------------------------------------------------------------------------------
        // Clamps that keep finite values in range and report whether the value was finite at all.
        bool clampFinite (double& v, double lo, double hi)
        {
            // NaN and infinity are left as they are and reported, since clamp would return NaN
            // unchanged and turn infinity into a plausible limit.
            if (!std::isfinite (v))
                return false;
            v = std::clamp (v, lo, hi);
            return true;
        }

        // The limits that differ between kinds of list; time and horizontal handles have the same
        // limits for every list and stand in checkPoint.
        struct PointRule
        {
            double valueLo, valueHi, handleYLo, handleYHi;
        };
        constexpr PointRule pitchRule{-128.0, 128.0, -128.0, 128.0};
        constexpr PointRule expressionRule{0.0, 1.0, -1.0, 1.0};

        // Stops at the first non-finite field and leaves the later ones unclamped, so a point that
        // fails must not be used.
        bool checkPoint (PitchPoint& p, const PointRule& rule)
        {
            return clampFinite (p.time, 0.0, 1.0) && clampFinite (p.value, rule.valueLo, rule.valueHi) &&
                   clampFinite (p.handleInX, -8.0, 8.0) && clampFinite (p.handleInY, rule.handleYLo, rule.handleYHi) &&
                   clampFinite (p.handleOutX, -8.0, 8.0) && clampFinite (p.handleOutY, rule.handleYLo, rule.handleYHi);
        }

        bool checkPointList (std::vector<PitchPoint>& points, const PointRule& rule, int& budget)
        {
            // The max matters: a negative budget cast to size_t would become a huge number and let
            // any list through.
            if (points.size() > kMaxPointsPerList || points.size() > (std::size_t)std::max (budget, 0))
                return false;
            // Each list is charged before its points are checked. From a budget of 100, a list of
            // 60 leaves 40, and a following list of 50 is refused.
            budget -= (int)points.size();
            for (auto& p : points)
                if (!checkPoint (p, rule))
                    return false;
            return true;
        }

        // A bad index costs the note its anchor, not its place in the clip: with 3 points, 0 to 2
        // stay and 3 becomes -1.
        void checkAnchor (int& anchor, std::size_t pointCount)
        {
            if (anchor < -1 || anchor >= (int)pointCount)
                anchor = -1;
        }

        // Always returns false, so a check can set the reason and leave in one statement.
        bool fail (juce::String& error, const char* reason)
        {
            error = reason;
            return false;
        }
    } // namespace

    // Has no failure result: most numbers are kept as read, so the note has to pass sanitiseNote
    // before its ranges can be relied on. Attributes come first, then the children, then the steps
    // that need the complete point list.
    NoteData parseNoteAttributes (const juce::XmlElement& e)
    {
        NoteData note;
        note.noteNumber = intAttribute (e, "nn", 60);
        note.microPitch = doubleAttribute (e, "mp", 0.0);
        note.startBeat = doubleAttribute (e, "start", 0.0);
        note.lengthBeats = doubleAttribute (e, "len", 1.0);
        note.velocity = intAttribute (e, "vel", 100);
        note.stackGroup = intAttribute (e, "sgrp", 0);
        note.outputChannel = std::clamp (intAttribute (e, "och", 0), 0, 15);
        note.releaseVelocity = intAttribute (e, "relVel", 64);

        // "colA" is the switch for custom colours: without it "colB", "desDef" and "colStops" are
        // not looked at.
        if (e.hasAttribute ("colA"))
        {
            note.customColours = true;
            note.colourA = colourAttribute (e, "colA", 0xFF22C55E);
            note.colourB = colourAttribute (e, "colB", 0xFF16A34A);
            note.designDefault = boolAttribute (e, "desDef", false);
            if (e.hasAttribute ("colStops"))
                readColourStops (e.getStringAttribute ("colStops"), note);
        }

        note.ghosted = boolAttribute (e, "ghosted", false);
        note.solo = boolAttribute (e, "solo", false);
        note.pressureEdited = boolAttribute (e, "prEd", false);
        note.slideEdited = boolAttribute (e, "slEd", false);
        note.panEdited = boolAttribute (e, "paEd", false);
        // Without the attribute, the default that NoteData itself sets stays in place.
        if (e.hasAttribute ("lineW"))
            note.lineWidth = floatAttribute (e, "lineW", -1.0f);
        if (e.hasAttribute ("opac"))
            note.opacity = floatAttribute (e, "opac", 1.0f);
        if (e.hasAttribute ("ptCol"))
        {
            note.pointColourOn = true;
            note.pointColour = colourAttribute (e, "ptCol", 0xFFFBBF24);
        }
        if (e.hasAttribute ("exprCol"))
        {
            const auto mode = intAttribute (e, "exprCol", 0);
            // A mode outside 0 to 7 leaves the mode as it was, but the gradient and the lane below
            // are still read.
            if (mode >= 0 && mode <= 7)
                note.exprColourMode = mode;
            note.exprGradientMode = intAttribute (e, "exprGrad", 0);
            note.exprCCLane = intAttribute (e, "exprCCLane", -1);
        }

        // The automatic end point is a byte on disk: 1 marks it, any other non-zero value is no
        // marker (the sanitiser's rule) but still shows that the writer knew about markers.
        bool anyMarker = false;
        for (const auto* c : e.getChildIterator())
        {
            const auto& tag = c->getTagName();
            if (tag == "ExprGS")
                note.exprGradientStops.push_back (
                    {floatAttribute (*c, "p", 0.0f), colourAttribute (*c, "c", 0xFFFFFFFF)});
            else if (tag == "PP")
            {
                auto p = readPoint (*c, pitchKeys);
                // The cast keeps the low byte: 257 becomes 1 and marks the point, 256 becomes 0
                // and does not count as a marker, 2 marks nothing but still sets anyMarker.
                const auto org = (std::uint8_t)intAttribute (*c, "org", 0);
                anyMarker = anyMarker || org != 0;
                p.autoEndPoint = org == 1;
                note.pitchPoints.push_back (p);
            }
            else if (tag == "PressP")
                note.pressurePoints.push_back (readPoint (*c, laneKeys));
            else if (tag == "SlideP")
                note.slidePoints.push_back (readPoint (*c, laneKeys));
            else if (tag == "PanP")
                note.panPoints.push_back (readPoint (*c, laneKeys));
            else if (tag == "LFO")
                note.pitchLfos.push_back (readPitchLfo (*c));
            else if (tag == "ExprLFO")
                note.exprLfos.push_back (readExprLfo (*c));
            else if (tag == "Chop")
            {
                note.chopOn = true;
                readChop (*c, note.chop);
            }
        }

        // Has to come before the two steps below: the end point test needs the latest point at the
        // back, and resolveAnchors yields indices that a later reordering would make wrong.
        sortByTime (note.pitchPoints);

        auto& points = note.pitchPoints;
        // Without any marker the automatic end point is told by its shape: exactly at time 1,
        // value 0, all handles 0, after a point that is not 0. Values 0, 5, 0 mark the last point;
        // 0, 0, 0 do not. Two points are needed because the last but one is read.
        if (!anyMarker && points.size() >= 2)
        {
            auto& last = points.back();
            const auto& before = points[points.size() - 2];
            if (last.time == 1.0 && last.value == 0.0 && last.handleInX == 0.0 && last.handleInY == 0.0 &&
                last.handleOutX == 0.0 && last.handleOutY == 0.0 && before.value != 0.0)
                last.autoEndPoint = true;
        }

        for (auto& lfo : note.pitchLfos)
            resolveAnchors (points, lfo.startAnchor, lfo.endAnchor, lfo.startTime, lfo.endTime);
        // The chop range is matched like an LFO, with "rs" and "re" as its times.
        if (note.chopOn)
            resolveAnchors (points, note.chop.rangeStartAnchor, note.chop.rangeEndAnchor, note.chop.rangeStart,
                            note.chop.rangeEnd);
        return note;
    }

    // Stops at the first fault with its reason in error. By then the note may be partly clamped
    // and the budget partly spent, so a refused note must be dropped. Finite values out of range
    // are mostly mended; bad timing, non-finite numbers in musical fields and oversized lists are
    // not.
    bool sanitiseNote (NoteData& note, int& budget, juce::String& error)
    {
        // Timing is refused and not clamped, because a clamp would silently move or stretch the
        // note. A start of 0 passes, a length of 0 does not.
        if (!std::isfinite (note.startBeat) || !std::isfinite (note.lengthBeats) || note.startBeat < 0.0 ||
            note.startBeat > 1.0e6 || !(note.lengthBeats > 0.0) || note.lengthBeats > 1.0e5)
            return fail (error, "impossible timing");

        note.noteNumber = std::clamp (note.noteNumber, 0, 127);
        if (!clampFinite (note.microPitch, -12.0, 12.0))
            return fail (error, "non-finite micro tuning");

        // The floor is 1 because a MIDI note-on with velocity 0 acts as a note-off; a release
        // velocity may be 0.
        note.velocity = std::clamp (note.velocity, 1, 127);
        note.releaseVelocity = std::clamp (note.releaseVelocity, 0, 127);

        // Line width and opacity affect only the look, so a non-finite value falls back to a
        // default and the note survives.
        if (!std::isfinite (note.lineWidth))
            note.lineWidth = -1.0f;
        note.opacity = std::isfinite (note.opacity) ? std::clamp (note.opacity, 0.0f, 1.0f) : 1.0f;

        if (note.exprGradientStops.size() > kMaxGradientStops)
            return fail (error, "too many gradient stops");
        for (auto& stop : note.exprGradientStops)
        {
            if (!std::isfinite (stop.position))
                return fail (error, "non-finite gradient stop");
            stop.position = std::clamp (stop.position, 0.0f, 1.0f);
        }

        // checkPointList has the same limit; testing it here first gives an overlong list its own
        // message.
        if (note.pitchPoints.size() > kMaxPointsPerList)
            return fail (error, "more pitch points than allowed");
        if (!checkPointList (note.pitchPoints, pitchRule, budget))
            return fail (error, "pitch points out of bounds");
        // Clamping cannot reverse the order of two times, so points already sorted keep their
        // indices and the anchors still fit. The sort matters for a note whose points arrive
        // unsorted. NaN times, which would break the comparison, were refused above.
        sortByTime (note.pitchPoints);

        // The lanes draw on what the pitch points left of the budget.
        for (auto* lane : {&note.pressurePoints, &note.slidePoints, &note.panPoints})
            if (!checkPointList (*lane, expressionRule, budget))
                return fail (error, "expression points out of bounds");

        if (note.pitchLfos.size() > kMaxLfosPerKind || note.exprLfos.size() > kMaxLfosPerKind)
            return fail (error, "too many LFOs");

        // The number of pitch points is final here, so it can bound every anchor below.
        const auto pointCount = note.pitchPoints.size();
        for (auto& lfo : note.pitchLfos)
        {
            // The lower limit of 0.01 keeps cycles above zero: a stored 0 or -3 becomes 0.01.
            if (!(clampFinite (lfo.startTime, 0.0, 1.0) && clampFinite (lfo.endTime, 0.0, 1.0) &&
                  clampFinite (lfo.startValue, -128.0, 128.0) && clampFinite (lfo.endValue, -128.0, 128.0) &&
                  clampFinite (lfo.cycles, 0.01, 10000.0) && clampFinite (lfo.depth, -128.0, 128.0)))
                return fail (error, "LFO settings out of bounds");
            checkAnchor (lfo.startAnchor, pointCount);
            checkAnchor (lfo.endAnchor, pointCount);
            lfo.speedMode = std::clamp (lfo.speedMode, 0, 2);
            for (auto* list : {&lfo.shapePoints, &lfo.depthPoints, &lfo.speedPoints, &lfo.generatedPoints})
                if (!checkPointList (*list, pitchRule, budget))
                    return fail (error, "LFO curves out of bounds");
        }

        for (auto& lfo : note.exprLfos)
        {
            // An unknown lane is pulled to the nearest end, so 12 becomes 7.
            lfo.lane = std::clamp (lfo.lane, 0, 7);
            if (!(clampFinite (lfo.startTime, 0.0, 1.0) && clampFinite (lfo.endTime, 0.0, 1.0) &&
                  clampFinite (lfo.startValue, 0.0, 1.0) && clampFinite (lfo.endValue, 0.0, 1.0) &&
                  clampFinite (lfo.cycles, 0.01, 10000.0) && clampFinite (lfo.depth, -128.0, 128.0)))
                return fail (error, "expression LFO settings out of bounds");
            checkAnchor (lfo.startAnchor, pointCount);
            checkAnchor (lfo.endAnchor, pointCount);
            // These curves use the wide pitch limits; the generated points below are expression
            // values and have to stay within 0 to 1.
            for (auto* list : {&lfo.shapePoints, &lfo.depthPoints, &lfo.speedPoints})
                if (!checkPointList (*list, pitchRule, budget))
                    return fail (error, "expression LFO curves out of bounds");
            if (!checkPointList (lfo.generatedPoints, expressionRule, budget))
                return fail (error, "expression LFO curves out of bounds");
        }

        // Without a chop the settings are left unchecked, so nothing may rely on their ranges
        // unless chopOn is set.
        if (!note.chopOn)
            return true;

        auto& chop = note.chop;
        chop.mode = std::clamp (chop.mode, 0, 64);
        chop.sliceCount = std::clamp (chop.sliceCount, 1, 256);
        if (!(clampFinite (chop.gap, 0.0, 1.0) && clampFinite (chop.rhythmLength, 0.01, 100000.0) &&
              clampFinite (chop.rhythmRate, 0.01, 1000.0) && clampFinite (chop.rangeStart, 0.0, 1.0) &&
              clampFinite (chop.rangeEnd, 0.0, 1.0)))
            return fail (error, "chop settings out of bounds");
        checkAnchor (chop.rangeStartAnchor, pointCount);
        checkAnchor (chop.rangeEndAnchor, pointCount);
        for (auto* list : {&chop.speedPoints, &chop.velocityPoints, &chop.gapPoints})
            if (!checkPointList (*list, pitchRule, budget))
                return fail (error, "chop curves out of bounds");

        // Cuts and ranges are not points and do not draw on the budget, so they have a limit of
        // their own.
        if (chop.cutPositions.size() > kMaxChopSlices || chop.sliceRanges.size() > kMaxChopSlices)
            return fail (error, "too many chop slices");
        for (auto& t : chop.cutPositions)
            if (!clampFinite (t, 0.0, 1.0))
                return fail (error, "chop slice out of bounds");
        // These reach up to 1.0e6, while the cut positions above are held to 0 to 1.
        for (auto& gate : chop.sliceRanges)
            if (!clampFinite (gate.start, 0.0, 1.0e6) || !clampFinite (gate.end, 0.0, 1.0e6))
                return fail (error, "chop gate out of bounds");
        return true;
    }
} // namespace quillotone::extracttool
