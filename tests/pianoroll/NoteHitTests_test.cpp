#include "pianoroll/RollRig.h"
#include "pianoroll/paint/CurveHandles.h"
#include "pianoroll/paint/NoteHitTests.h"
#include "pianoroll/HitFixtures.h"
#include "pianoroll/paint/PointMarkers.h"

#include <gtest/gtest.h>

using namespace quillotone;
using namespace quillotone::notehits;

namespace
{
using hitfix::note;
using hitfix::point;
using hitfix::view;
} // namespace

// Where notes overlap the press finds the one drawn on top, the current note before all.
TEST (NoteHitTests, FindNoteIdAtTieOrder)
{
    const auto v = view();
    struct Case
    {
        const char* name;
        NoteData a, b;
        int current = -1;
        std::set<int> selected;
        int expected;
    };
    auto ghost = note (2, 64, 1.0, 2.0);
    ghost.ghosted = true;
    const Case cases[] = {
        { "later start", note (1, 64, 1.0, 2.0), note (2, 64, 1.5, 2.0), -1, {}, 2 },
        { "higher note number (micro-pitch down to the same row)", note (1, 64, 1.0, 2.0),
          [] { auto n = note (2, 65, 1.0, 2.0); n.microPitch = -0.9; return n; }(), -1, {}, 2 },
        { "shorter", note (1, 64, 1.0, 1.0), note (2, 64, 1.0, 3.0), -1, {}, 1 },
        { "later in the list", note (1, 64, 1.0, 2.0), note (2, 64, 1.0, 2.0), -1, {}, 2 },
        { "selected over unselected", note (1, 64, 1.0, 2.0), note (2, 64, 1.5, 2.0), -1, { 1 }, 1 },
        { "the current note over the selection", note (1, 64, 1.0, 2.0), note (2, 64, 1.5, 2.0), 1, { 2 }, 1 },
        { "ghosted notes are passed over", note (1, 64, 1.0, 2.0), ghost, -1, {}, 1 },
    };
    for (const auto& c : cases)
    {
        RollSelection sel;
        sel.primaryNoteId = c.current;
        sel.noteIds = c.selected;
        const NoteSequence::NoteList notes { c.a, c.b };
        const float x = v.beatToX (1.75), y = v.pitchToY (64) + v.getRowHeight() * 0.5f;
        EXPECT_EQ (findNoteIdAt ({ v, sel, notes }, x, y, false), c.expected) << c.name;
    }
    RollSelection none;
    const NoteSequence::NoteList ghosts { ghost };
    const float x = v.beatToX (1.75), y = v.pitchToY (64) + v.getRowHeight() * 0.5f;
    EXPECT_EQ (findNoteIdAt ({ v, none, ghosts }, x, y, false), -1);
    EXPECT_EQ (findNoteIdAt ({ v, none, ghosts }, x, y, true), 2);
    // A bent note is found on its curve's row, not on its own row.
    auto bent = note (5, 60, 1.0, 4.0);
    bent.pitchPoints = { point (0.0, 0.0), point (1.0, 4.0) };
    const NoteSequence::NoteList curved { bent };
    EXPECT_EQ (findNoteIdAt ({ v, none, curved }, v.beatToX (4.0), v.pitchToY (63) + v.getRowHeight() * 0.5f, false), 5);
    EXPECT_EQ (findNoteIdAt ({ v, none, curved }, v.beatToX (4.0), v.pitchToY (60) + v.getRowHeight() * 0.5f, false), -1);
}

// Points are found where their markers are drawn, selected notes first; curves, Bezier handles,
// start edges and badges where the painter puts them.
TEST (NoteHitTests, PointsCurvesHandlesAndEdges)
{
    const auto v = view();
    auto a = note (1, 64, 1.0, 4.0);
    a.pitchPoints = { point (0.0, 0.0), point (0.5, 2.0), point (1.0, 0.0) };
    a.pitchPoints[1].handleOutX = 0.1;
    a.pitchPoints[1].handleOutY = 1.0;
    auto b = a;
    b.id = 2;
    auto autoEnd = point (1.0, 7.0); // drawn at the curve's value (the last point's 2 held), not at 7
    autoEnd.autoEndPoint = true;
    b.pitchPoints.back() = autoEnd;
    RollSelection sel;
    const NoteSequence::NoteList notes { a, b };
    const Scene scene { v, sel, notes };
    const auto mid = pitchPointPosition (v, a, 1);
    EXPECT_EQ (hitTestNote (scene, mid.x + 3.0f, mid.y, 5.0f), std::make_pair (1, 1));
    sel.noteIds = { 2 };
    EXPECT_EQ (hitTestNote (scene, mid.x + 3.0f, mid.y, 5.0f), std::make_pair (2, 1)); // the selected note first
    EXPECT_EQ (hitTestNote (scene, mid.x + 6.0f, mid.y, 5.0f), std::make_pair (-1, -1));
    const auto end = pitchPointPosition (v, b, 2);
    EXPECT_NEAR (end.y, v.pitchToY (66) + v.getRowHeight() * 0.5f, 1e-3);

    // On the curve at a quarter of the note: the segment of points 0 and 1; at three quarters, 1 and 2.
    const auto curveY = [&] (double beat) { return v.pitchToY (64.0 + a.pitchOffsetAt (beat)) + v.getRowHeight() * 0.5f; };
    const float qx = v.beatToX (2.0), qy = curveY (2.0);
    EXPECT_EQ (hitTestPitchCurve (scene, qx, qy + 2.0f).second, 0);
    sel.noteIds.clear();
    EXPECT_EQ (hitTestPitchCurve (scene, v.beatToX (4.0), curveY (4.0)), std::make_pair (1, 1));
    sel.noteIds = { 2 };
    EXPECT_EQ (hitTestPitchCurve (scene, qx, qy + 12.0f).first, -1);
    sel.primaryNoteId = 1;
    EXPECT_EQ (hitTestPitchCurve (scene, qx, qy + 2.0f).first, 1); // the current note wins

    // The out handle of point 1 ends 0.1 note lengths right and one row up.
    bool in = true;
    const juce::Point<float> handleEnd (mid.x + 0.1f * 4.0f * v.getPixelsPerBeat(), mid.y - v.getRowHeight());
    EXPECT_EQ (hitTestBezierHandle (scene, 1, handleEnd.x + 7.0f, handleEnd.y + 7.0f, in), 1);
    EXPECT_FALSE (in);
    EXPECT_EQ (hitTestBezierHandle (scene, 1, handleEnd.x + 9.0f, handleEnd.y + 9.0f, in), -1);
    EXPECT_EQ (hitTestBezierHandle (scene, 9, handleEnd.x, handleEnd.y, in), -1);

    // Start edge: the first min (6, width / 4) px of the row, selected first.
    sel.primaryNoteId = -1;
    const float sx = v.beatToX (1.0) + 2.0f, sy = v.pitchToY (64) + 2.0f;
    EXPECT_EQ (hitTestNoteStartEdge (scene, sx, sy), 2);
    EXPECT_EQ (hitTestNoteStartEdge (scene, v.beatToX (1.0) + 7.0f, sy), -1);
    EXPECT_EQ (hitTestNoteStartEdge (scene, sx, v.pitchToY (64) - 2.0f), -1);
}

TEST (NoteHitTests, SmartCopyBadgeCoverAndPointBox)
{
    auto v = view();
    auto copy = note (3, 64, 2.0, 2.0);
    copy.stackGroup = 1;
    copy.pitchPoints = { point (0.0, 1.0), point (1.0, 0.0) };
    RollSelection sel;
    const NoteSequence::NoteList notes { note (1, 64, 2.0, 2.0), copy };
    const Scene scene { v, sel, notes };
    const auto badge = smartCopyBadge (v, copy);
    EXPECT_FLOAT_EQ (badge.getRight(), v.beatToX (2.0) - 4.0f);
    EXPECT_FLOAT_EQ (badge.getWidth(), 20.0f);
    EXPECT_NEAR (badge.getCentreY(), v.pitchToY (65) + v.getRowHeight() * 0.5f, 1e-3); // the curve starts a semitone up
    EXPECT_EQ (hitTestSmartCopyBadge (scene, badge.getCentreX(), badge.getCentreY()), 3);
    EXPECT_EQ (hitTestSmartCopyBadge (scene, badge.getRight() + 1.0f, badge.getCentreY()), -1);
    v.zoomX = 0.01f; // below 8 px per beat no badge is hit
    ASSERT_LT (v.getPixelsPerBeat(), 8.0f);
    EXPECT_EQ (hitTestSmartCopyBadge ({ v, sel, notes }, smartCopyBadge (v, copy).getCentreX(), smartCopyBadge (v, copy).getCentreY()), -1);

    struct Cover
    {
        double pitch, beat;
        int divisions;
        bool covered;
    };
    for (const auto c : { Cover { 64.4, 2.5, 12, true }, Cover { 64.6, 2.5, 12, false }, Cover { 64.0, 4.0, 12, false },
                          Cover { 64.2, 2.5, 24, true }, Cover { 64.3, 2.5, 24, false } })
        EXPECT_EQ (isCoveredByNote ({ note (1, 64, 2.0, 2.0) }, c.pitch, c.beat, c.divisions), c.covered) << c.pitch << " " << c.divisions;

    const auto box = getPointBoxBounds (notes, { { 3, 0 }, { 3, 1 }, { 1, 5 } });
    EXPECT_DOUBLE_EQ (box.earliestBeat, 2.0);
    EXPECT_DOUBLE_EQ (box.latestBeat, 4.0);
    EXPECT_DOUBLE_EQ (box.lowestPitch, 64.0);
    EXPECT_DOUBLE_EQ (box.highestPitch, 65.0);
    EXPECT_DOUBLE_EQ (getPointBoxBounds (notes, {}).latestBeat, 0.0);

    juce::Rectangle<float> a, b;
    EXPECT_FALSE (getNoteMoveHandleRects (scene, copy, a, b)); // not selected
    sel.noteIds = { 3 };
    ASSERT_TRUE (getNoteMoveHandleRects (scene, copy, a, b));
    EXPECT_TRUE (b.contains (a));
    EXPECT_FALSE (getNoteMoveHandleRects (scene, notes[0], a, b)); // flat
}

// The end-point arrowhead is hit where it is painted, only while a current note exists.
TEST (NoteHitTests, EndHandleHitAgreesWithThePaintedOne)
{
    rollrig::RollRig rig;
    NoteData bent = note (0, 70, 2.0, 2.0);
    bent.pitchPoints = { point (0.0, 0.0), point (1.0, 2.0) };
    rig.sequence.setNotesRenumbered ({ bent, note (0, 60, 2.0, 2.0) });
    rig.tick();
    const auto& notes = rig->getLocalNotes();
    const int id = notes[0].id;
    auto& state = rig->getState();
    state.selection.primaryNoteId = id;
    rig.paint();
    const auto* zone = [&] {
        for (const auto& z : rig->getHitZones().all())
            if (z.region == HitRegion::noteEndHandle)
                return &z;
        return (const HitZone*) nullptr;
    }();
    ASSERT_NE (zone, nullptr);
    const Scene scene { rig.view(), state.selection, notes };
    const auto r = zone->rect;
    EXPECT_EQ (hitTestEndHandle (scene, state, r.getCentreX(), r.getCentreY()), id);
    EXPECT_EQ (hitTestEndHandle (scene, state, r.getX() + 0.5f, r.getY() + 0.5f), id);
    EXPECT_EQ (hitTestEndHandle (scene, state, r.getX() - 1.0f, r.getCentreY()), -1);
    EXPECT_EQ (hitTestEndHandle (scene, state, r.getRight() + 1.0f, r.getCentreY()), -1);
    state.selection.primaryNoteId = -1;
    state.selection.noteIds = { id };
    EXPECT_EQ (hitTestEndHandle (scene, state, r.getCentreX(), r.getCentreY()), -1);
    // The roll's own hit tests are these.
    EXPECT_EQ (rig->getMouse().selectedPoints.size(), 0u);
}

// A plain single left press on a handle arms the hold the ring shows; other presses clear it.
TEST (NoteHitTests, ArmingAHoldStartsTheHoldRing)
{
    RollState s;
    EXPECT_TRUE (hold::arm (s.handleHold, 1, 7, 0, false, 10.0f, 20.0f, 1, true, 1000));
    EXPECT_EQ (s.handleHold.kind, 1);
    EXPECT_EQ (s.handleHold.position, juce::Point<float> (10.0f, 20.0f));
    struct Press
    {
        int kind, target, index, clicks;
        bool plain;
    };
    for (const auto p : { Press { 2, 7, 0, 1, true }, Press { 4, 7, 0, 1, true }, Press { 6, 7, 0, 1, true },
                          Press { 1, -1, 0, 1, true }, Press { 1, 7, -1, 1, true }, Press { 1, 7, 0, 2, true },
                          Press { 3, 7, 0, 1, false } })
    {
        hold::arm (s.handleHold, 1, 7, 0, false, 0, 0, 1, true, 1000);
        EXPECT_FALSE (hold::arm (s.handleHold, p.kind, p.target, p.index, false, 0, 0, p.clicks, p.plain, 1000)) << p.kind;
        EXPECT_EQ (s.handleHold.kind, 0) << p.kind; // the earlier record is cleared
    }
    EXPECT_TRUE (hold::arm (s.handleHold, 5, 3, 2, true, 0, 0, 1, true, 1000));

    RollView v = view();
    NoteData n = note (7, 72, 2.0, 4.0);
    n.pitchPoints = { point (0.5, 1.0) };
    n.pitchPoints[0].handleOutX = 0.1;
    const NoteSequence::NoteList notes { n };
    hold::arm (s.handleHold, 1, 7, 0, false, 0, 0, 1, true, 1000);
    EXPECT_FALSE (holdRingFor (v, s, notes, {}, 0, 1100, 1.0f).has_value());
    const auto ring = holdRingFor (v, s, notes, {}, 0, 1260, 1.0f);
    ASSERT_TRUE (ring.has_value());
    EXPECT_NEAR (ring->progress, 0.5f, 1e-6);
}

// A handle is found only where the handle painter draws one: selected points and the hovered
// segment's ends, with the editing tools.
TEST (NoteHitTests, ShownHandlesOnlyAreHit)
{
    const auto v = view();
    auto a = note (1, 64, 1.0, 4.0);
    a.pitchPoints = { point (0.0, 0.0), point (0.5, 2.0), point (1.0, 0.0) };
    a.pitchPoints[1].handleInX = -0.1;
    a.pitchPoints[1].handleInY = -1.0;
    RollSelection sel;
    const NoteSequence::NoteList notes { a };
    const Scene scene { v, sel, notes };
    RollState state;
    std::set<std::pair<int, int>> points;
    const auto at = pitchPointPosition (v, a, 1);
    const juce::Point<float> end (at.x - 0.1f * 4.0f * v.getPixelsPerBeat(), at.y + v.getRowHeight());
    bool in = false;
    EXPECT_EQ (hitTestShownBezierHandle (scene, state, points, end.x, end.y, in).first, -1); // not shown
    points = { { 1, 1 } };
    EXPECT_EQ (hitTestShownBezierHandle (scene, state, points, end.x, end.y, in), std::make_pair (1, 1));
    EXPECT_TRUE (in);
    state.currentTool = 3; // Cut: no handles
    EXPECT_EQ (hitTestShownBezierHandle (scene, state, points, end.x, end.y, in).first, -1);
    state.currentTool = 0;
    points.clear();
    state.hoveredPointNote = 1;
    state.hoveredPointIndex = 0; // the segment 0-1: points 0 and 1 show theirs
    EXPECT_EQ (hitTestShownBezierHandle (scene, state, points, end.x, end.y, in).second, 1);
    state.pointDragActive = true;
    sel.primaryNoteId = 1;
    state.draggedPointIndex = 0; // dragging point 0 hides the handles of 0 and 1
    EXPECT_EQ (hitTestShownBezierHandle (scene, state, points, end.x, end.y, in).first, -1);
}
