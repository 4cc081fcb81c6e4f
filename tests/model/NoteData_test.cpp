/*
 * Checks the plain records behind a note and a CC lane: default values, equality, independent
 * copies, moves, and the relinking of LFO and chop anchors to pitch points. richNote fills the
 * lists with distinct data, and expectListsEmpty and expectScalarsOfRichNote together describe
 * what a note must look like after it was moved from. Copy and move results are compared through
 * the note's own equality against a freshly built richNote. A list added to NoteData therefore
 * needs an entry in both richNote and expectListsEmpty, or its moves go unchecked.
 */
#include "model/CCAutomationLane.h"
#include "model/NoteData.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
    PitchPoint pt (double time, double value)
    {
        PitchPoint p;
        p.time = time;
        p.value = value;
        return p;
    }

    // A note with something in every list, so that copies and moves can be checked field by field.
    NoteData richNote()
    {
        NoteData n;
        n.noteNumber = 67;
        n.microPitch = 0.25;
        n.startBeat = 3.5;
        n.lengthBeats = 2.0;
        n.velocity = 90;
        n.releaseVelocity = 12;
        n.id = 42;
        n.stackGroup = 3;
        n.referenceStartBeat = 1.0;
        n.pitchPoints = {pt (0, 0), pt (0.5, 2), pt (1, 0)};
        n.pressurePoints = {pt (0, 0.3)};
        n.slidePoints = {pt (0, 0.4)};
        n.panPoints = {pt (0, 0.6)};
        n.colourStops = {{0.0f, 0xFF000000}, {0.5f, 0xFF808080}, {1.0f, 0xFFFFFFFF}};
        n.exprGradientStops = {{0.25f, 0xFF112233}};
        // Three LFOs with different ranges (0 to 0.2, 0.3 to 0.5, 0.6 to 0.8) let the copy test
        // append to one, clear another and remove the last, and make a mixed-up order show as
        // inequality.
        for (int i = 0; i < 3; ++i)
        {
            PitchLfo lfo;
            lfo.startTime = i * 0.3;
            lfo.endTime = i * 0.3 + 0.2;
            lfo.shapePoints = {pt (0, 0), pt (0.5, 1), pt (1, 0)};
            lfo.generatedPoints = {pt (lfo.startTime, 0), pt (lfo.endTime, 1)};
            n.pitchLfos.push_back (lfo);
        }
        ExprLfo e;
        e.lane = 2;
        e.depthPoints = {pt (0, 1)};
        n.exprLfos.push_back (e);
        n.chopOn = true;
        n.chop.cutPositions = {0.0, 0.25, 0.5, 1.0};
        n.chop.sliceRanges = {{0.0, 0.2}, {0.4, 0.9}};
        n.chop.velocityPoints = {pt (0, 1)};
        return n;
    }

    // Used both for a default note and for a note that was moved from, since both must hold no
    // list content at all.
    void expectListsEmpty (const NoteData& n)
    {
        EXPECT_TRUE (n.pitchPoints.empty());
        EXPECT_TRUE (n.pressurePoints.empty());
        EXPECT_TRUE (n.slidePoints.empty());
        EXPECT_TRUE (n.panPoints.empty());
        EXPECT_TRUE (n.colourStops.empty());
        EXPECT_TRUE (n.exprGradientStops.empty());
        EXPECT_TRUE (n.pitchLfos.empty());
        EXPECT_TRUE (n.exprLfos.empty());
        EXPECT_TRUE (n.chop.cutPositions.empty());
        EXPECT_TRUE (n.chop.sliceRanges.empty());
        EXPECT_TRUE (n.chop.velocityPoints.empty());
    }

    // The exact comparisons hold because the fractional values, such as 0.25 and 3.5, have exact
    // binary forms. The numbers must match those set in richNote.
    void expectScalarsOfRichNote (const NoteData& n)
    {
        EXPECT_EQ (n.noteNumber, 67);
        EXPECT_EQ (n.microPitch, 0.25);
        EXPECT_EQ (n.startBeat, 3.5);
        EXPECT_EQ (n.lengthBeats, 2.0);
        EXPECT_EQ (n.velocity, 90);
        EXPECT_EQ (n.releaseVelocity, 12);
        EXPECT_EQ (n.id, 42);
        EXPECT_EQ (n.stackGroup, 3);
        EXPECT_EQ (n.referenceStartBeat, 1.0);
        EXPECT_TRUE (n.chopOn);
    }
} // namespace

TEST (NoteRecord, DefaultsDescribeAPlainNote)
{
    const NoteData n;
    EXPECT_EQ (n.noteNumber, 60);
    EXPECT_EQ (n.microPitch, 0.0);
    EXPECT_EQ (n.startBeat, 0.0);
    EXPECT_EQ (n.lengthBeats, 1.0);
    // endBeat is derived from the start and the length: 0.0 + 1.0.
    EXPECT_EQ (n.endBeat(), 1.0);
    EXPECT_EQ (n.velocity, 100);
    EXPECT_EQ (n.releaseVelocity, 64);
    // A negative beat marks an unset reference; zero could not, as it is a valid position.
    EXPECT_EQ (n.referenceStartBeat, -1.0);
    EXPECT_EQ (n.referenceEndBeat, -1.0);
    EXPECT_EQ (n.id, 0);
    EXPECT_EQ (n.outputChannel, 0);
    EXPECT_EQ (n.colourA, 0xFF22C55Eu);
    EXPECT_EQ (n.colourB, 0xFF16A34Au);
    EXPECT_EQ (n.pointColour, 0xFFFBBF24u);
    EXPECT_EQ (n.exprCCLane, -1);
    // Only the sign is fixed here, so the exact negative default may change without breaking the
    // test.
    EXPECT_LT (n.lineWidth, 0.0f);
    EXPECT_EQ (n.opacity, 1.0f);
    EXPECT_FALSE (n.ghosted || n.solo || n.customColours || n.pendingSimplify || n.pointColourOn);
    expectListsEmpty (n);

    EXPECT_FALSE (n.chopOn);
    EXPECT_EQ (n.chop.mode, 0);
    EXPECT_EQ (n.chop.sliceCount, 4);
    EXPECT_EQ (n.chop.gap, 0.1);
    EXPECT_TRUE (n.chop.followCurve);
    EXPECT_EQ (n.chop.rhythmLength, 4.0);
    EXPECT_EQ (n.chop.rhythmRate, 1.0);
    EXPECT_EQ (n.chop.rangeStart, 0.0);
    EXPECT_EQ (n.chop.rangeEnd, 1.0);
    // -1 is the unset anchor, because 0 is already the index of the first point.
    EXPECT_EQ (n.chop.rangeStartAnchor, -1);
    EXPECT_EQ (n.chop.rangeEndAnchor, -1);

    const PitchLfo lfo;
    EXPECT_EQ (lfo.endTime, 1.0);
    EXPECT_EQ (lfo.cycles, 2.0);
    EXPECT_EQ (lfo.depth, 2.0);
    EXPECT_TRUE (lfo.tied);
    EXPECT_EQ (lfo.startAnchor, -1);
    EXPECT_EQ (lfo.endAnchor, -1);
    const ExprLfo expr;
    EXPECT_EQ (expr.startValue, 0.5);
    EXPECT_EQ (expr.endValue, 0.5);
    const CCAutomationLane lane;
    EXPECT_EQ (lane.channel, 1);
    EXPECT_EQ (lane.defaultValue, 0.5);
    EXPECT_EQ (lane.auxIndex, -1);
}

// One nonzero coordinate out of the four is enough for a point to have handles. NaN counts as a
// handle because it compares unequal to zero, while -0.0 compares equal to zero and does not.
TEST (NoteRecord, PointHandles)
{
    struct Case
    {
        double inX, inY, outX, outY;
        bool expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& c : std::vector<Case>{{0, 0, 0, 0, false},
                                           {-0.1, 0, 0, 0, true},
                                           {0, 0.2, 0, 0, true},
                                           {0, 0, 0.1, 0, true},
                                           {0, 0, 0, -0.3, true},
                                           {0, 0, 0, nan, true},
                                           {-0.0, 0, 0, 0, false}})
    {
        PitchPoint p;
        p.handleInX = c.inX;
        p.handleInY = c.inY;
        p.handleOutX = c.outX;
        p.handleOutY = c.outY;
        EXPECT_EQ (p.hasHandles(), c.expected) << c.inX << " " << c.inY << " " << c.outX << " " << c.outY;
    }
    const PitchPoint def;
    EXPECT_FALSE (def.hasHandles() || def.handlesBroken || def.autoEndPoint);
}

TEST (NoteRecord, CopiesAreIndependent)
{
    NoteData original = richNote();
    NoteData copy (original);
    EXPECT_EQ (copy, original);

    NoteData assigned;
    assigned = original;
    EXPECT_EQ (assigned, original);

    // The edits reach every depth: a list inside an LFO, the LFO list itself, the chop's lists and
    // a point's value. The cleared shape goes away with pop_back on the next line, but had the
    // storage been shared, the original would still show the damage.
    copy.pitchLfos[1].generatedPoints.push_back (pt (0.9, 9));
    copy.pitchLfos[2].shapePoints.clear();
    copy.pitchLfos.pop_back();
    copy.chop.cutPositions[1] = 0.3;
    copy.exprLfos[0].depthPoints.clear();
    copy.pitchPoints[0].value = 5;

    const NoteData pristine = richNote();
    EXPECT_EQ (original, pristine);
    EXPECT_EQ (assigned, pristine);
    EXPECT_NE (copy, pristine);

    // Through the alias the note is assigned to itself. A copy assignment that emptied its target
    // before reading the source would lose the lists here.
    NoteData& self = original;
    original = self;
    EXPECT_EQ (original, pristine);
}

// Reading the source after the move is intended: the lists must have left it, while plain numbers
// and flags are copied by a move and stay readable. Both the constructor and the assignment are
// held to this.
TEST (NoteRecord, MovesTakeTheListsAndKeepTheScalars)
{
    NoteData source = richNote();
    NoteData moved (std::move (source));
    EXPECT_EQ (moved, richNote());
    expectListsEmpty (source);
    expectScalarsOfRichNote (source);

    NoteData assignedSource = richNote();
    NoteData target;
    target = std::move (assignedSource);
    EXPECT_EQ (target, richNote());
    expectListsEmpty (assignedSource);
    expectScalarsOfRichNote (assignedSource);
}

TEST (NoteRecord, CCLaneCopiesAreIndependent)
{
    // The name, the points and the points nested in an LFO are each changed in the copy, so
    // sharing at either level would show in the lane.
    CCAutomationLane lane;
    lane.id = 3;
    lane.name = "Mod Wheel";
    lane.points = {pt (0, 0.1), pt (4, 0.9)};
    CCLaneLfo lfo;
    lfo.generatedPoints = {pt (1, 0.5)};
    lane.lfos.push_back (lfo);

    CCAutomationLane copy = lane;
    copy.name += " 2";
    copy.lfos[0].generatedPoints.clear();
    copy.points.pop_back();
    EXPECT_EQ (lane.name, "Mod Wheel");
    EXPECT_EQ (lane.lfos[0].generatedPoints.size(), 1u);
    EXPECT_EQ (lane.points.size(), 2u);
}

// ---- Anchor relinking ----

namespace
{
    // Times are fractions of the note and anchors are indices into its pitch points, with -1 for
    // unset.
    struct RelinkCase
    {
        std::string name;
        double startTime, endTime;
        int startAnchor, endAnchor;
        int expectedStart, expectedEnd;
    };
} // namespace

// An anchor is kept when its point lies at the stored time; otherwise the points are searched for
// that time. Both anchors become -1 when either end finds no point or when the start does not come
// before the end. For 0.2004 with the stale anchor 3 (time 0.4), the search finds index 1, the
// first of the two points at 0.2, whereas the matching anchor 2 is kept as it is.
TEST (NoteRecord, RelinkLfoAnchors)
{
    // Pitch points at indices 0..6; 1 and 2 share a time so that keeping and searching differ.
    const std::vector<PitchPoint> points{pt (0.0, 0), pt (0.2, 1), pt (0.2, 2), pt (0.4, 3),
                                         pt (0.5, 4), pt (0.7, 5), pt (1.0, 6)};
    // The rows bracket the tolerance: 0.0004 away from a point still matches, 0.0012 away does
    // not. A pair of -1 is never searched, even where points lie at both times, but a single -1
    // is.
    const std::vector<RelinkCase> cases{
        {"stale anchors follow their times", 0.2004, 0.6996, 3, 6, 1, 5},
        {"matching anchors are kept", 0.2, 0.7, 2, 5, 2, 5},
        {"no point near the start", 0.3, 0.7, 3, 5, -1, -1},
        {"no point near the end", 0.2, 0.8, 1, 5, -1, -1},
        {"unset pair stays unset", 0.2, 0.7, -1, -1, -1, -1},
        {"a single unset start is searched", 0.4, 1.0, -1, 6, 3, 6},
        {"a single unset end is searched", 0.4, 1.0, 3, -1, 3, 6},
        {"out-of-range anchors are searched", 0.5, 1.0, 10, 70, 4, 6},
        {"wrong order resets both", 0.7, 0.2, 5, 1, -1, -1},
        {"equal anchors reset both", 0.5, 0.5, 4, 4, -1, -1},
        {"beyond the tolerance", 0.5012, 1.0, 4, 6, -1, -1},
    };

    for (const auto& c : cases)
    {
        NoteData n;
        n.pitchPoints = points;
        PitchLfo lfo;
        lfo.startTime = c.startTime;
        lfo.endTime = c.endTime;
        lfo.startAnchor = c.startAnchor;
        lfo.endAnchor = c.endAnchor;
        // The same LFO twice shows that the relinking goes through the whole list and not just its
        // first entry.
        n.pitchLfos = {lfo, lfo};
        ExprLfo expr;
        // Neither index exists among the seven pitch points, so a relink that wrongly included
        // expression LFOs would change them.
        expr.startAnchor = 10;
        expr.endAnchor = 20;
        n.exprLfos = {expr};

        n.relinkLfoAnchors();
        for (const auto& l : n.pitchLfos)
        {
            EXPECT_EQ (l.startAnchor, c.expectedStart) << c.name;
            EXPECT_EQ (l.endAnchor, c.expectedEnd) << c.name;
        }
        EXPECT_EQ (n.exprLfos[0].startAnchor, 10) << "expression LFO anchors are not touched";
        EXPECT_EQ (n.exprLfos[0].endAnchor, 20);

        // The chop range follows the same rule while the chop is on, and is left alone when it is off.
        NoteData chopped;
        chopped.pitchPoints = points;
        chopped.chop.rangeStart = c.startTime;
        chopped.chop.rangeEnd = c.endTime;
        chopped.chop.rangeStartAnchor = c.startAnchor;
        chopped.chop.rangeEndAnchor = c.endAnchor;
        // Copied before the chop is switched on, so the two notes differ in nothing but that flag.
        NoteData unchopped = chopped;
        chopped.chopOn = true;
        chopped.relinkLfoAnchors();
        unchopped.relinkLfoAnchors();
        EXPECT_EQ (chopped.chop.rangeStartAnchor, c.expectedStart) << "chop: " << c.name;
        EXPECT_EQ (chopped.chop.rangeEndAnchor, c.expectedEnd) << "chop: " << c.name;
        EXPECT_EQ (unchopped.chop.rangeStartAnchor, c.startAnchor) << "chop off: " << c.name;
        EXPECT_EQ (unchopped.chop.rangeEndAnchor, c.endAnchor) << "chop off: " << c.name;
    }
}

TEST (NoteRecord, RelinkWithoutPitchPoints)
{
    NoteData n;
    PitchLfo lfo;
    // The default times 0.0 and 1.0 have no point to match, so both indices must be dropped rather
    // than left pointing into an empty list.
    lfo.startAnchor = 0;
    lfo.endAnchor = 1;
    n.pitchLfos = {lfo};
    n.relinkLfoAnchors();
    EXPECT_EQ (n.pitchLfos[0].startAnchor, -1);
    EXPECT_EQ (n.pitchLfos[0].endAnchor, -1);
}
