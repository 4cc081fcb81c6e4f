/*
 * Checks which target wins for the hover and for the press when several answer at the same spot,
 * since the two follow different orders. A fake roll holds a real note with a pitch point, while
 * its other hit tests answer from a set that each case replaces. A table runs both queries on that
 * one roll, changing only the set and the x position. The note and point go into the sequence
 * first and are then resynced into the roll before the first query.
 */
#include "pianoroll/mouse/HitOrder.h"
#include "pianoroll/FakePointerRoll.h"

#include <gtest/gtest.h>

using namespace quillotone;
using hits::Target;

namespace
{
    // A roll whose extra targets answer at a chosen spot.
    struct TargetsRoll : testenv::FakePointerRoll
    {
        // The overrides below ignore the position: a target in this set answers everywhere, and
        // one outside it returns its miss value, such as -1 or an empty HandleHit. The x of a case
        // therefore decides only what the note and its point add.
        std::set<Target> present;
        bool has (Target t) const { return present.count (t) != 0; }
        HandleHit hitTestBezierHandle (int, float, float) const override { return has (Target::bezierHandle) ? HandleHit{0, false} : HandleHit{}; }
        std::pair<int, int> hitTestLfoCurve (float, float) const override { return has (Target::lfoSegment) ? std::pair{1, 0} : std::pair{-1, -1}; }
        int hitTestCurveBadge (float, float) const override { return has (Target::curveBadge) ? 1 : -1; }
        int hitTestSmartCopyBadge (float, float) const override { return has (Target::smartCopyBadge) ? 1 : -1; }
        bool hitTestSelectedLfo (float, float) const override { return has (Target::selectedLfo); }
        bool isOverNoteDesignWidget (float, float) const override { return has (Target::noteDesignWidget); }
        bool hitTestSelectionBoxHandle (float, float) const override { return has (Target::selectionBoxHandle); }
        bool hitTestPointBoxHandle (float, float) const override { return has (Target::pointBoxHandle); }
    };
} // namespace

TEST (HitOrder, TheHoverAndThePressStopAtTheirFirstHitInTheirOwnOrder)
{
    TargetsRoll roll;
    const int id = roll.seq.addNote (60, 2.0, 2.0);
    roll.seq.insertPitchPoint (id, 0.0, 0.0);
    roll.resync();
    roll.current = id; // handles answer on the current or selected notes
    // On the note's first point: a pitch point, its start edge and the note body all answer.
    const float x = testenv::FakePointerRoll::xOf (2.0) + 1.0f, y = testenv::FakePointerRoll::rowCentre (60);
    // The note runs from beat 2 to 4, so beat 3.5 is on its body, away from the point at its start
    // and half a beat before its end.
    const float bodyX = testenv::FakePointerRoll::xOf (3.5);

    // Where press names a part of the note although an extra target is present, the press order
    // passes that target by. With the design panel present at the note's start, the hover stops at
    // the panel and the press goes on to the pitch point.
    struct Case
    {
        const char* name;
        std::set<Target> present;
        float x;
        Target hover, press;
    } cases[] = {
        {"point over start edge and body", {}, x, Target::pitchPoint, Target::pitchPoint},
        {"a Bezier handle: first for the press, after the point for the hover", {Target::bezierHandle}, x, Target::pitchPoint, Target::bezierHandle},
        {"the smart-copy badge shadows everything in the hover", {Target::smartCopyBadge, Target::bezierHandle}, x, Target::smartCopyBadge, Target::bezierHandle},
        {"the selected LFO before the design panel", {Target::selectedLfo, Target::noteDesignWidget}, x, Target::selectedLfo, Target::pitchPoint},
        {"the design panel before the notes", {Target::noteDesignWidget}, x, Target::noteDesignWidget, Target::pitchPoint},
        {"box handles before notes", {Target::selectionBoxHandle}, x, Target::selectionBoxHandle, Target::pitchPoint},
        {"a curve badge before the body", {Target::curveBadge}, bodyX, Target::curveBadge, Target::note},
        {"an LFO segment before the body", {Target::lfoSegment}, bodyX, Target::lfoSegment, Target::lfoSegment},
        {"the body alone", {}, bodyX, Target::note, Target::note},
        {"point-box handles only when nothing else answers", {Target::pointBoxHandle}, bodyX, Target::note, Target::note},
        {"point-box handles in empty grid", {Target::pointBoxHandle}, testenv::FakePointerRoll::xOf (9.0), Target::pointBoxHandle, Target::none},
    };
    for (const auto& c : cases)
    {
        // All cases share the same two checks, so the name is what tells which row failed.
        SCOPED_TRACE (c.name);
        roll.present = c.present;
        EXPECT_EQ (hits::hoverTarget (roll, c.x, y, true).target, c.hover);
        EXPECT_EQ (hits::pressTarget (roll, c.x, y).target, c.press);
    }

    // The roll still reports a hit on the box handle, but the last argument says that no box is
    // shown, so the hover goes past it. With true, the same set gives the handle in the table
    // above.
    roll.present = {Target::selectionBoxHandle};
    EXPECT_EQ (hits::hoverTarget (roll, x, y, false).target, Target::pitchPoint) << "no box shown: its handles are not there";
    roll.present = {};
    // The result also carries the id of the note that was hit, not just the kind of target.
    EXPECT_EQ (hits::hoverTarget (roll, testenv::FakePointerRoll::xOf (2.0), y, true).noteId, id);
}
