/*
 * Stores a note as a "Note" element and reads it back, from a JUCE element or from the text
 * reader's element through one shared template. Both directions hand points, LFOs and chop
 * settings to helpers, and a PointForm ties the writing rules of a point list to its reading
 * rules. Reading first takes in all attributes and children, then sorts the curves by time, and
 * only then moves and checks the anchors, which are indices into those curves. The writer leaves
 * out values the reader's defaults restore, so a changed default also changes what existing files
 * mean.
 */
#include "sketch/NoteXml.h"

#include "sketch/XmlValues.h"
#include "sketch/XmlTextReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace quillotone
{
    namespace
    {
        using namespace quillotone::xml;

        // Used as a bound where a value has no limit, so the same clamping call serves limited and
        // unlimited lists.
        constexpr double kInf = std::numeric_limits<double>::infinity();
        // Longest stored LFO: beyond this a regenerated curve would take unbounded time and memory.
        constexpr double kMaxCycles = 1000.0;
        // Applied when reading: a stored count of 5000 becomes 1024, and 0 or less becomes 1.
        constexpr int kMaxSliceCount = 1024;

        // How one kind of point list is stored.
        enum class Handles
        {
            together, // all four unless all are 0.0
            each,     // each one on its own when it is not 0.0
            never
        };

        // One form serves both writePoints and readPoint. Using different forms for the same tag
        // would look for the value under another key or lose a flag.
        struct PointForm
        {
            const char* valueKey;
            Handles handles;
            bool broken;         // "broken" is written (when set and the handles are) and read
            bool org;            // "org" marks the automatic end point (pitch points only)
            double defaultValue; // read default of the value
            // Only reading uses these bounds; writePoints stores a value outside them as it is.
            double valueLo = -kInf, valueHi = kInf;
        };

        // Times of every point list of a note are fractions of the note, phase or span: 0..1.
        const PointForm pitchForm{"p", Handles::together, true, true, 0.0};
        const PointForm laneForm{"v", Handles::together, true, false, 0.0, 0.0, 1.0};
        const PointForm brokenForm{"p", Handles::together, true, false, 0.0};
        const PointForm plainForm{"p", Handles::together, false, false, 0.0};
        // Differs from laneForm just in the default: a generated point without a value reads as
        // 0.5, the middle of the lane, instead of 0.
        const PointForm generatedLaneForm{"v", Handles::together, true, false, 0.5, 0.0, 1.0};
        const PointForm chopSpeedForm{"p", Handles::never, false, false, 0.0};
        // A missing value reads as 1, the top of its 0..1 range.
        const PointForm chopScaleForm{"p", Handles::each, false, false, 1.0, 0.0, 1.0};

        void writeDouble (juce::XmlElement& e, const char* key, double value)
        {
            // The framework's double text is undefined for NaN; a NaN in memory is written as 0.
            e.setAttribute (key, std::isnan (value) ? 0.0 : value);
        }

        // Time and value are written for each point, also when they are 0. Children are appended
        // in list order, which the reader keeps for points at equal times.
        void writePoints (juce::XmlElement& parent, const char* tag, const std::vector<PitchPoint>& points,
                          const PointForm& form)
        {
            for (const auto& p : points)
            {
                auto* e = parent.createNewChildElement (tag);
                writeDouble (*e, "t", p.time);
                writeDouble (*e, form.valueKey, p.value);
                // A point whose handles are all 0 gets no handle keys, and its broken flag is then
                // not stored either.
                if (form.handles == Handles::together && p.hasHandles())
                {
                    writeDouble (*e, "hix", p.handleInX);
                    writeDouble (*e, "hiy", p.handleInY);
                    writeDouble (*e, "hox", p.handleOutX);
                    writeDouble (*e, "hoy", p.handleOutY);
                    if (form.broken && p.handlesBroken)
                        e->setAttribute ("broken", 1);
                }
                else if (form.handles == Handles::each)
                {
                    const std::pair<const char*, double> handles[] = {
                        {"hix", p.handleInX}, {"hiy", p.handleInY}, {"hox", p.handleOutX}, {"hoy", p.handleOutY}};
                    // Handles 0.3, 0, 0, -0.1 give "hix" and "hoy" only. A NaN is not equal to 0,
                    // so it passes the test and writeDouble stores it as 0.
                    for (const auto& [key, value] : handles)
                        if (!(value == 0.0))
                            writeDouble (*e, key, value);
                }
                if (form.org && p.autoEndPoint)
                    e->setAttribute ("org", 1);
            }
        }

        // E is a JUCE element or a text reader element; both must offer what the read helpers
        // call. The handle keys are read whatever form.handles says, so that field steers writing
        // only.
        template <typename E>
        PitchPoint readPoint (const E& e, const PointForm& form, double timeLo = 0.0, double timeHi = 1.0)
        {
            PitchPoint p;
            // A time outside the range is moved to its edge and the point is kept: 1.2 becomes 1.
            // Several such points then share one time and keep their order in the stable sort.
            p.time = juce::jlimit (timeLo, timeHi, readDouble (e, "t", 0.0));
            p.value = juce::jlimit (form.valueLo, form.valueHi, readDouble (e, form.valueKey, form.defaultValue));
            p.handleInX = readDouble (e, "hix", 0.0);
            p.handleInY = readDouble (e, "hiy", 0.0);
            p.handleOutX = readDouble (e, "hox", 0.0);
            p.handleOutY = readDouble (e, "hoy", 0.0);
            if (form.broken)
                p.handlesBroken = readFlag (e, "broken", false);
            // Any number other than 0 counts as set, while the writer uses 1.
            if (form.org)
                p.autoEndPoint = readInt (e, "org", 0) != 0;
            return p;
        }

        // An anchor index that names no point of the list is dropped.
        void checkAnchor (int& anchor, std::size_t count)
        {
            // Covers an empty list too: with a count of 0 no index passes.
            if (anchor < 0 || anchor >= (int)count)
                anchor = -1;
        }

        // Follows a point to its new index and does not judge the index: an out-of-range anchor is
        // left for checkAnchor. The map is empty when the list was already in order, and then
        // nothing changes.
        void remapAnchor (int& anchor, const std::vector<int>& oldToNew)
        {
            if (anchor >= 0 && anchor < (int)oldToNew.size())
                anchor = oldToNew[(std::size_t)anchor];
        }

        // Orders a span read from a file: both ends in 0..1, start before end.
        void orderSpan (double& start, double& end)
        {
            // Equal ends are left alone, so a span of zero length can come through.
            if (end < start)
                std::swap (start, end);
        }

        // Shared by both LFO kinds so that they have the same default of 2 and the same limit.
        template <typename E> double readCycles (const E& e)
        {
            return readDoubleClamped (e, "cy", 2.0, 0.0, kMaxCycles);
        }

        //----------------------------------------------------------------------------------------------
        std::unique_ptr<juce::XmlElement> pitchLfoToXml (const PitchLfo& lfo)
        {
            // The element has no parent yet; noteToXml releases it into the note, which then owns
            // it.
            auto e = std::make_unique<juce::XmlElement> ("LFO");
            writeDouble (*e, "t0", lfo.startTime);
            writeDouble (*e, "t1", lfo.endTime);
            writeDouble (*e, "p0", lfo.startValue);
            writeDouble (*e, "p1", lfo.endValue);
            writeDouble (*e, "cy", lfo.cycles);
            writeDouble (*e, "dp", lfo.depth);
            // "tied" is written in both states because its absence reads as true; the flags after
            // it read as false when absent and are written only when set.
            writeFlag (*e, "tied", lfo.tied);
            if (lfo.perpendicular)
                e->setAttribute ("perp", 1);
            if (lfo.speedMode != 0)
                e->setAttribute ("sa", lfo.speedMode);
            if (lfo.extended)
                e->setAttribute ("xe", 1);
            // -1 stands for no anchor and is expressed by leaving the key out.
            if (lfo.startAnchor >= 0)
                e->setAttribute ("ai0", lfo.startAnchor);
            if (lfo.endAnchor >= 0)
                e->setAttribute ("ai1", lfo.endAnchor);
            writePoints (*e, "SP", lfo.shapePoints, brokenForm);
            writePoints (*e, "DP", lfo.depthPoints, plainForm);
            writePoints (*e, "EP", lfo.speedPoints, plainForm);
            writePoints (*e, "GP", lfo.generatedPoints, brokenForm);
            return e;
        }

        template <typename E> PitchLfo pitchLfoFromXml (const E& e)
        {
            PitchLfo lfo;
            // The defaults span the whole note, so an LFO without times runs from 0 to 1.
            lfo.startTime = readDoubleClamped (e, "t0", 0.0, 0.0, 1.0);
            lfo.endTime = readDoubleClamped (e, "t1", 1.0, 0.0, 1.0);
            orderSpan (lfo.startTime, lfo.endTime);
            // Pitch values have no range here, unlike the start and end values of an expression
            // LFO, which are held to 0..1.
            lfo.startValue = readDouble (e, "p0", 0.0);
            lfo.endValue = readDouble (e, "p1", 0.0);
            lfo.cycles = readCycles (e);
            lfo.depth = readDouble (e, "dp", 2.0);
            lfo.tied = readFlag (e, "tied", true);
            lfo.perpendicular = readFlag (e, "perp", false);
            // Out-of-range modes go to the nearest end: 7 reads as 2 and -3 as 0.
            lfo.speedMode = readIntClamped (e, "sa", 0, 0, 2);
            lfo.extended = readFlag (e, "xe", false);
            // Kept as stored for now. The pitch points they index may not be read yet, so readNote
            // adjusts them after the last child.
            lfo.startAnchor = readInt (e, "ai0", -1);
            lfo.endAnchor = readInt (e, "ai1", -1);
            for (const auto* child : e.getChildIterator())
            {
                if (child->hasTagName ("SP"))
                    lfo.shapePoints.push_back (readPoint (*child, brokenForm));
                else if (child->hasTagName ("DP"))
                    lfo.depthPoints.push_back (readPoint (*child, plainForm));
                else if (child->hasTagName ("EP"))
                    lfo.speedPoints.push_back (readPoint (*child, plainForm));
                else if (child->hasTagName ("GP"))
                    lfo.generatedPoints.push_back (readPoint (*child, brokenForm));
            }
            // The index maps are dropped on purpose: the anchors of an LFO point into the note's
            // pitch curve, not into its own four lists.
            for (auto* list : {&lfo.shapePoints, &lfo.depthPoints, &lfo.speedPoints, &lfo.generatedPoints})
                sortPointsByTime (*list);
            return lfo;
        }

        std::unique_ptr<juce::XmlElement> exprLfoToXml (const ExprLfo& lfo)
        {
            auto e = std::make_unique<juce::XmlElement> ("ExprLFO");
            // Written for each LFO, including lane 0, so the lane never depends on a default for
            // files written here.
            e->setAttribute ("type", lfo.lane);
            writeDouble (*e, "t0", lfo.startTime);
            writeDouble (*e, "t1", lfo.endTime);
            writeDouble (*e, "v0", lfo.startValue);
            writeDouble (*e, "v1", lfo.endValue);
            // Placed before "cy", unlike in pitchLfoToXml. writeExprLfo in NoteText.cpp follows
            // the same order so that both texts agree.
            if (lfo.startAnchor >= 0)
                e->setAttribute ("ai0", lfo.startAnchor);
            if (lfo.endAnchor >= 0)
                e->setAttribute ("ai1", lfo.endAnchor);
            writeDouble (*e, "cy", lfo.cycles);
            writeDouble (*e, "dp", lfo.depth);
            writeFlag (*e, "tied", lfo.tied);
            if (lfo.perpendicular)
                e->setAttribute ("perp", 1);
            if (lfo.extended)
                e->setAttribute ("xe", 1);
            writePoints (*e, "ESP", lfo.shapePoints, brokenForm);
            writePoints (*e, "EDP", lfo.depthPoints, plainForm);
            writePoints (*e, "EEP", lfo.speedPoints, plainForm);
            writePoints (*e, "EAP", lfo.generatedPoints, generatedLaneForm);
            return e;
        }

        template <typename E> ExprLfo exprLfoFromXml (const E& e)
        {
            ExprLfo lfo;
            // The limit to 0..2 matters later: readNote checks anchors lane by lane for exactly
            // these three, and an LFO with another number would keep unchecked anchors.
            lfo.lane = readIntClamped (e, "type", 0, 0, 2);
            lfo.startTime = readDoubleClamped (e, "t0", 0.0, 0.0, 1.0);
            lfo.endTime = readDoubleClamped (e, "t1", 1.0, 0.0, 1.0);
            orderSpan (lfo.startTime, lfo.endTime);
            lfo.startValue = readDoubleClamped (e, "v0", 0.5, 0.0, 1.0);
            lfo.endValue = readDoubleClamped (e, "v1", 0.5, 0.0, 1.0);
            // Indices into the expression lane named by "type"; readNote moves and checks them
            // once that lane is sorted.
            lfo.startAnchor = readInt (e, "ai0", -1);
            lfo.endAnchor = readInt (e, "ai1", -1);
            lfo.cycles = readCycles (e);
            lfo.depth = readDouble (e, "dp", 2.0);
            lfo.tied = readFlag (e, "tied", true);
            lfo.perpendicular = readFlag (e, "perp", false);
            lfo.extended = readFlag (e, "xe", false);
            for (const auto* child : e.getChildIterator())
            {
                if (child->hasTagName ("ESP"))
                    lfo.shapePoints.push_back (readPoint (*child, brokenForm));
                else if (child->hasTagName ("EDP"))
                    lfo.depthPoints.push_back (readPoint (*child, plainForm));
                else if (child->hasTagName ("EEP"))
                    lfo.speedPoints.push_back (readPoint (*child, plainForm));
                else if (child->hasTagName ("EAP"))
                    lfo.generatedPoints.push_back (readPoint (*child, generatedLaneForm));
            }
            for (auto* list : {&lfo.shapePoints, &lfo.depthPoints, &lfo.speedPoints, &lfo.generatedPoints})
                sortPointsByTime (*list);
            return lfo;
        }

        std::unique_ptr<juce::XmlElement> chopToXml (const ChopSettings& chop)
        {
            auto e = std::make_unique<juce::XmlElement> ("Chop");
            e->setAttribute ("mode", chop.mode);
            e->setAttribute ("slices", chop.sliceCount);
            writeDouble (*e, "gap", chop.gap);
            writeFlag (*e, "curve", chop.followCurve);
            // A start of up to 0.001 is treated as the beginning of the note and not stored, so
            // 0.0005 returns as 0. The end works the same way from 0.999 up and returns as 1.
            if (chop.rangeStart > 0.001)
                writeDouble (*e, "rs", chop.rangeStart);
            if (chop.rangeEnd < 0.999)
                writeDouble (*e, "re", chop.rangeEnd);
            if (chop.rangeStartAnchor >= 0)
                e->setAttribute ("ra0", chop.rangeStartAnchor);
            if (chop.rangeEndAnchor >= 0)
                e->setAttribute ("ra1", chop.rangeEndAnchor);
            // Mode 0 stores neither the rhythm values nor, further down, the slice ranges, so
            // switching to mode 0 and saving drops them.
            if (chop.mode > 0)
            {
                writeDouble (*e, "rlen", chop.rhythmLength);
                writeDouble (*e, "rrate", chop.rhythmRate);
            }
            writePoints (*e, "CSP", chop.speedPoints, chopSpeedForm);
            writePoints (*e, "CVP", chop.velocityPoints, chopScaleForm);
            writePoints (*e, "CGP", chop.gapPoints, chopScaleForm);
            // Each cut is a child element holding just its time. The new child is owned by its
            // parent, so the pointer is not released or deleted here.
            for (const auto position : chop.cutPositions)
                writeDouble (*e->createNewChildElement ("CSlice"), "t", position);
            if (chop.mode > 0)
            {
                for (const auto& range : chop.sliceRanges)
                {
                    auto* r = e->createNewChildElement ("CRG");
                    writeDouble (*r, "s", range.start);
                    writeDouble (*r, "e", range.end);
                }
            }
            return e;
        }

        // A second "Chop" element overwrites the scalars and adds to the lists.
        template <typename E> void chopFromXml (const E& e, ChopSettings& chop)
        {
            // Negative modes become 0. There is no upper limit, so a large number passes through
            // unchanged.
            chop.mode = readIntClamped (e, "mode", 0, 0, std::numeric_limits<int>::max());
            chop.sliceCount = readIntClamped (e, "slices", 4, 1, kMaxSliceCount);
            chop.gap = readDoubleClamped (e, "gap", 0.1, 0.0, 1.0);
            chop.followCurve = readFlag (e, "curve", true);
            chop.rangeStart = readDoubleClamped (e, "rs", 0.0, 0.0, 1.0);
            chop.rangeEnd = readDoubleClamped (e, "re", 1.0, 0.0, 1.0);
            // Needed after clamping as well, since a file can name the ends in reverse: 0.8 and
            // 0.2 become 0.2 and 0.8.
            orderSpan (chop.rangeStart, chop.rangeEnd);
            chop.rangeStartAnchor = readInt (e, "ra0", -1);
            chop.rangeEndAnchor = readInt (e, "ra1", -1);
            chop.rhythmLength = readDouble (e, "rlen", 4.0);
            // Written as a negated comparison so that a NaN fails it too and, like 0 and negative
            // lengths, falls back to 4.
            if (!(chop.rhythmLength > 0.0))
                chop.rhythmLength = 4.0;
            chop.rhythmLength = std::min (chop.rhythmLength, kMaxBeat);
            chop.rhythmRate = readDouble (e, "rrate", 1.0);
            if (!(chop.rhythmRate > 0.0))
                chop.rhythmRate = 1.0;

            // Slice ranges are read whatever the mode is, though chopToXml writes them only for
            // modes above 0.
            for (const auto* child : e.getChildIterator())
            {
                if (child->hasTagName ("CSP"))
                    chop.speedPoints.push_back (readPoint (*child, chopSpeedForm));
                else if (child->hasTagName ("CVP"))
                    chop.velocityPoints.push_back (readPoint (*child, chopScaleForm));
                else if (child->hasTagName ("CGP"))
                    chop.gapPoints.push_back (readPoint (*child, chopScaleForm));
                else if (child->hasTagName ("CSlice"))
                    chop.cutPositions.push_back (readDoubleClamped (*child, "t", 0.0, 0.0, 1.0));
                else if (child->hasTagName ("CRG"))
                {
                    // Missing ends both read as 0, which gives an empty range instead of one over
                    // the whole note.
                    ChopSettings::SliceRange range;
                    range.start = readDoubleClamped (*child, "s", 0.0, 0.0, 1.0);
                    range.end = readDoubleClamped (*child, "e", 0.0, 0.0, 1.0);
                    orderSpan (range.start, range.end);
                    chop.sliceRanges.push_back (range);
                }
            }
            // Sorted after the loop, so points added by a second "Chop" element are merged with
            // the earlier ones in time order. Slice ranges are not sorted and keep the order of
            // the file.
            for (auto* list : {&chop.speedPoints, &chop.velocityPoints, &chop.gapPoints})
                sortPointsByTime (*list);
            // Playback walks the cut positions as an ascending list.
            std::stable_sort (chop.cutPositions.begin(), chop.cutPositions.end());
        }

        // The pitch curve of an older file ends in a plain point at (1, 0) that was added automatically.
        void repairLegacyEndPoint (std::vector<PitchPoint>& points)
        {
            // One marked point is enough to leave the list alone, which also makes a second run
            // harmless.
            for (const auto& p : points)
                if (p.autoEndPoint)
                    return;
            // The test needs a point before the last one to compare with.
            if (points.size() < 2)
                return;
            auto& last = points.back();
            const auto& before = points[points.size() - 2];
            // The comparisons are exact on purpose of matching just the plain point at (1, 0). A
            // curve (0, 2), (1, 0) gets its last point marked; a flat (0, 0), (1, 0) does not,
            // because the point before is already 0. The list must be in time order by now, or
            // back() would not be the latest point.
            if (last.time == 1.0 && last.value == 0.0 && !last.hasHandles() && before.value != 0.0)
                last.autoEndPoint = true;
        }
    } // namespace

    // Returns the new index for each old index, or an empty map when the order was already right.
    // Callers must read the empty map as "nothing moved" and not as "no points". The points are
    // replaced as a whole, so references into the old vector do not survive a sort.
    std::vector<int> sortPointsByTime (std::vector<PitchPoint>& points)
    {
        // Equal times count as ordered, so two points at one time, which form a jump, do not
        // trigger a sort.
        const auto byTime = [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; };
        if (std::is_sorted (points.begin(), points.end(), byTime))
            return {};

        std::vector<int> order (points.size());
        std::iota (order.begin(), order.end(), 0);
        // Sorts indices instead of points, since the caller needs to know where each point went.
        // Stability keeps points at equal times in their stored order; swapping them would reverse
        // a jump.
        std::stable_sort (order.begin(), order.end(),
                          [&points] (int a, int b)
                          { return points[(std::size_t)a].time < points[(std::size_t)b].time; });

        std::vector<PitchPoint> sorted;
        sorted.reserve (points.size());
        std::vector<int> oldToNew (points.size());
        // Fills the inverse of order. Times 0.5, 0.9, 0.1 give order {2, 0, 1} and the map {1, 2,
        // 0}: the point that was first is now at index 1.
        for (std::size_t newIndex = 0; newIndex < order.size(); ++newIndex)
        {
            sorted.push_back (points[(std::size_t)order[newIndex]]);
            oldToNew[(std::size_t)order[newIndex]] = (int)newIndex;
        }
        points = std::move (sorted);
        return oldToNew;
    }

    // Any change to keys, conditions or order here has to be repeated in writeNoteText, which
    // produces the same element as text.
    std::unique_ptr<juce::XmlElement> noteToXml (const NoteData& note)
    {
        auto e = std::make_unique<juce::XmlElement> ("Note");
        e->setAttribute ("nn", note.noteNumber);
        if (note.microPitch != 0.0)
            writeDouble (*e, "mp", note.microPitch);
        writeDouble (*e, "start", note.startBeat);
        writeDouble (*e, "len", note.lengthBeats);
        e->setAttribute ("vel", note.velocity);
        if (note.stackGroup > 0)
            e->setAttribute ("sgrp", note.stackGroup);
        if (note.outputChannel > 0)
            e->setAttribute ("och", note.outputChannel);
        e->setAttribute ("relVel", note.releaseVelocity);

        // The presence of "colA" is how readNote knows that custom colours are on, so both end
        // colours are written here without comparing them with defaults.
        if (note.customColours)
        {
            writeColour (*e, "colA", note.colourA);
            writeColour (*e, "colB", note.colourB);
            // A list of one or two stops is not stored and is empty after loading.
            if (note.colourStops.size() >= 3)
            {
                std::vector<std::pair<float, std::uint32_t>> stops;
                for (const auto& s : note.colourStops)
                    stops.emplace_back (s.position, s.colour);
                e->setAttribute ("colStops", colourStopText (stops));
            }
            if (note.designDefault)
                e->setAttribute ("desDef", 1);
        }

        const std::pair<const char*, bool> flags[] = {{"ghosted", note.ghosted},
                                                      {"solo", note.solo},
                                                      {"prEd", note.pressureEdited},
                                                      {"slEd", note.slideEdited},
                                                      {"paEd", note.panEdited}};
        for (const auto& [key, set] : flags)
            if (set)
                e->setAttribute (key, 1);

        // Negative means no width of its own; readNote restores -1 for an absent key.
        if (note.lineWidth >= 0.0f)
            writeFloat (*e, "lineW", note.lineWidth);
        // An opacity of 0.9995 is not written and comes back as 1.
        if (note.opacity < 0.999f)
            writeFloat (*e, "opac", note.opacity);
        if (note.pointColourOn)
            writeColour (*e, "ptCol", note.pointColour);

        // Mode 0 drops the gradient mode, the lane and the stops from the file, even if they are
        // set in memory.
        if (note.exprColourMode != 0)
        {
            e->setAttribute ("exprCol", note.exprColourMode);
            e->setAttribute ("exprGrad", note.exprGradientMode);
            if (note.exprCCLane >= 0)
                e->setAttribute ("exprCCLane", note.exprCCLane);
            for (const auto& stop : note.exprGradientStops)
            {
                auto* s = e->createNewChildElement ("ExprGS");
                writeFloat (*s, "p", stop.position);
                writeColour (*s, "c", stop.colour);
            }
        }

        writePoints (*e, "PP", note.pitchPoints, pitchForm);
        writePoints (*e, "PressP", note.pressurePoints, laneForm);
        writePoints (*e, "SlideP", note.slidePoints, laneForm);
        writePoints (*e, "PanP", note.panPoints, laneForm);

        // addChildElement takes ownership, hence the release. LFOs are appended in order, which
        // keeps their positions in the list across a save and load.
        for (const auto& lfo : note.pitchLfos)
            e->addChildElement (pitchLfoToXml (lfo).release());
        for (const auto& lfo : note.exprLfos)
            e->addChildElement (exprLfoToXml (lfo).release());

        // The "Chop" element doubles as the on switch, so the settings of a note with chop off are
        // not kept.
        if (note.chopOn)
            e->addChildElement (chopToXml (note.chop).release());
        return e;
    }

    // One reading for the element tree and for the text reader's elements, so both read alike.
    template <typename E> NoteData readNote (const E& e)
    {
        // No note is refused: a missing value gets a default and most out-of-range numbers are
        // moved to the nearest limit. The steps below depend on their order: attributes, children,
        // sorting, anchors, and the end point repair on the sorted pitch curve.
        NoteData note;
        note.noteNumber = readIntClamped (e, "nn", 60, 0, 127);
        note.microPitch = readDoubleClamped (e, "mp", 0.0, -0.5, 0.5);
        note.startBeat = readDoubleClamped (e, "start", 0.0, 0.0, kMaxBeat);
        // The lower limit keeps a stored length of 0 or less from producing a note without
        // duration.
        note.lengthBeats = readDoubleClamped (e, "len", 1.0, NoteData::kMinLengthBeats, kMaxBeat);
        // The floor is 1 because a MIDI note-on with velocity 0 acts as a note-off. Release
        // velocity has no such meaning and may be 0.
        note.velocity = readIntClamped (e, "vel", 100, 1, 127);
        note.stackGroup = readIntClamped (e, "sgrp", 0, 0, kMaxStoredId);
        note.outputChannel = readIntClamped (e, "och", 0, 0, 15);
        note.releaseVelocity = readIntClamped (e, "relVel", 64, 0, 127);

        // Without "colA" the other colour keys are ignored and the colours of a fresh NoteData
        // stay.
        if (e.hasAttribute ("colA"))
        {
            note.customColours = true;
            note.colourA = readColour (e, "colA", note.colourA);
            note.colourB = readColour (e, "colB", 0xFF16A34A);
            for (const auto& [position, colour] : parseColourStopText (e.getStringAttribute ("colStops")))
                note.colourStops.push_back ({position, colour});
            note.designDefault = readFlag (e, "desDef", false);
        }

        note.ghosted = readFlag (e, "ghosted", false);
        note.solo = readFlag (e, "solo", false);
        note.pressureEdited = readFlag (e, "prEd", false);
        note.slideEdited = readFlag (e, "slEd", false);
        note.panEdited = readFlag (e, "paEd", false);
        // No range is applied to the width, since negative numbers carry the meaning "none set".
        note.lineWidth = readFloat (e, "lineW", -1.0f);
        note.opacity = readFloatClamped (e, "opac", 1.0f, 0.0f, 1.0f);

        if (e.hasAttribute ("ptCol"))
        {
            note.pointColourOn = true;
            note.pointColour = readColour (e, "ptCol", note.pointColour);
        }

        if (e.hasAttribute ("exprCol"))
        {
            const int mode = readInt (e, "exprCol", 0);
            // An unknown mode is ignored, not clamped: turning 12 into 7 would select a different
            // mode. The gradient mode and lane are still read in that case.
            if (mode >= 0 && mode <= 7)
                note.exprColourMode = mode;
            note.exprGradientMode = readInt (e, "exprGrad", 0);
            // Any negative lane becomes -1, so one value stands for no lane.
            note.exprCCLane = std::max (-1, readInt (e, "exprCCLane", -1));
        }

        {
            // The point lists sized before they are read: most notes carry a few points of each curve.
            std::size_t counts[4] = {};
            // A first pass over the children that only counts. The tags must match those of the
            // reading loop below; a mismatch would cost a reallocation but not change the result.
            for (const auto* child : e.getChildIterator())
            {
                if (child->hasTagName ("PP"))
                    ++counts[0];
                else if (child->hasTagName ("PressP"))
                    ++counts[1];
                else if (child->hasTagName ("SlideP"))
                    ++counts[2];
                else if (child->hasTagName ("PanP"))
                    ++counts[3];
            }
            note.pitchPoints.reserve (counts[0]);
            note.pressurePoints.reserve (counts[1]);
            note.slidePoints.reserve (counts[2]);
            note.panPoints.reserve (counts[3]);
        }
        // Children may come in any order, and tags not named here are skipped. Each list is built
        // in the order of the file.
        for (const auto* child : e.getChildIterator())
        {
            if (child->hasTagName ("ExprGS"))
                note.exprGradientStops.push_back (
                    {readFloatClamped (*child, "p", 0.0f, 0.0f, 1.0f), readColour (*child, "c", 0xFFFFFFFF)});
            else if (child->hasTagName ("PP"))
                note.pitchPoints.push_back (readPoint (*child, pitchForm));
            else if (child->hasTagName ("PressP"))
                note.pressurePoints.push_back (readPoint (*child, laneForm));
            else if (child->hasTagName ("SlideP"))
                note.slidePoints.push_back (readPoint (*child, laneForm));
            else if (child->hasTagName ("PanP"))
                note.panPoints.push_back (readPoint (*child, laneForm));
            else if (child->hasTagName ("LFO"))
                note.pitchLfos.push_back (pitchLfoFromXml (*child));
            else if (child->hasTagName ("ExprLFO"))
                note.exprLfos.push_back (exprLfoFromXml (*child));
            else if (child->hasTagName ("Chop"))
            {
                // chopFromXml adds to the lists in note.chop, which start from a fresh NoteData,
                // so a single element gives just its own entries.
                note.chopOn = true;
                chopFromXml (*child, note.chop);
            }
        }

        // Curves are evaluated as time-ordered lists; stored anchor indices follow their points.
        if (const auto moved = sortPointsByTime (note.pitchPoints); !moved.empty())
            note.remapAnchorIndices (moved);
        // Covers the three lane numbers that exprLfoFromXml can produce, so each expression LFO is
        // handled in exactly one round.
        for (int lane = 0; lane < 3; ++lane)
        {
            const auto moved = sortPointsByTime (note.expressionLane (lane));
            // Runs even when the lane was already in order, because a stored anchor can be out of
            // range without any sorting.
            for (auto& lfo : note.exprLfos)
            {
                if (lfo.lane != lane)
                    continue;
                // Moved first and checked second, as the map is indexed by the stored numbers.
                // With lane times 0.8 and 0.2 the map is {1, 0}, so anchors 0 and 1 become 1 and
                // 0, while an anchor of 5 passes through and the check then drops it to -1.
                remapAnchor (lfo.startAnchor, moved);
                remapAnchor (lfo.endAnchor, moved);
                checkAnchor (lfo.startAnchor, note.expressionLane (lane).size());
                checkAnchor (lfo.endAnchor, note.expressionLane (lane).size());
            }
        }

        // Has to follow the sorting of the pitch points, since it looks at the last two entries as
        // the latest in time.
        repairLegacyEndPoint (note.pitchPoints);
        // Comes last, when the pitch points have their final order and the end point mark is
        // settled.
        note.relinkLfoAnchors();
        return note;
    }

    // The reader for notes held in an element tree; notesFromSection in CCLaneXml.cpp calls it for
    // each child.
    NoteData noteFromXml (const juce::XmlElement& element)
    {
        return readNote (element);
    }

    // Goes through the same template as noteFromXml, so a new key or limit is added once, in
    // readNote, and holds for both sources.
    NoteData noteFromText (const xmltext::TextElement& element)
    {
        return readNote (element);
    }
} // namespace quillotone
