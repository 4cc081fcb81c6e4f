/*
 * Drives the pitch-point menu on a roll with a fake clock. A menu is built from the present
 * selection, and the id of one of its entries goes back to the handler together with that same
 * menu; the edit lands in the sequence, where the tests read the note and the undo depth. Selected
 * points are pairs of note id and point index in the mouse state, and pointsFromBox beside them
 * decides whether a click acts on the group. A held press opens its menu only when
 * openHeldPressMenus runs, so the tests advance the clock and call it themselves.
 */
#include "pianoroll/HitFixtures.h"
#include "pianoroll/RollRig.h"

#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/menus/PitchPointMenu.h"
#include "pianoroll/menus/PointDeletion.h"
#include "pianoroll/menus/SetPitchPanel.h"
#include "pianoroll/dialogs/TuneDialog.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <map>

// The pitch-point menu: its items by what is selected, deleting (the note ends at its new last
// point), smoothing and removing it, copying and pasting a pitch, and the held right press that
// opens it from the editor's tick.

using namespace quillotone;

namespace
{
    struct PointRoll
    {
        rollrig::RollRig rig {1200, 700};
        MenuTarget target() { return menus::menuTargetOf (*rig); }
        std::set<std::pair<int, int>>& selected() { return rig->getMouse().selectedPoints; }
        // Returns a copy taken now: an edit made later does not show in it, so ask again after
        // each change. The id must be one that is in the sequence.
        NoteData note (int id) { return *rig.sequence.findNote (id); }
        // Adds a note with these points and returns its id. Point times are fractions of the
        // note's length, 0 to 1, and values are semitones from its number. The points are written
        // straight to the sequence, so the roll is resynced before it is asked about them.
        int curved (int number, double start, double length, std::vector<PitchPoint> points)
        {
            const int id = rig.addNote (number, start, length);
            rig.sequence.setPitchPoints (id, std::move (points));
            rig->resyncFromSequence();
            return id;
        }
        juce::StringArray texts (const menus::MenuEntries& entries)
        {
            juce::StringArray out;
            for (const auto& e : entries)
                if (!e.separator)
                    out.add (e.text);
            return out;
        }
        // Builds the menu for a point and applies the item with this text.
        void choose (int noteId, int index, const juce::String& text)
        {
            // Entry ids are numbered in the order of what the menu holds, so they shift with the
            // selection. The item is found by its text, and its id is good only with the menu it
            // came from.
            auto t = target();
            const auto m = menus::buildPitchPointMenu (t, noteId, index);
            for (const auto& e : m.entries)
                if (e.text == text)
                    return menus::handlePitchPointMenuResult (t, m, e.id);
            ADD_FAILURE() << "no item " << text;
        }
    };
    using hitfix::point;
} // namespace

TEST (PitchPointMenu, ItsItemsFollowTheSelection)
{
    PointRoll r;
    const int a = r.curved (60, 1.0, 2.0, {point (0.0, 0.0), point (0.5, 1.0), point (1.0, 0.0)});
    const int b = r.curved (64, 4.0, 2.0, {point (0.0, 0.0), point (1.0, 0.0)});
    struct Case
    {
        const char* what;
        std::set<std::pair<int, int>> selection;
        bool boxed;
        int clickedNote, clickedIndex;
        std::vector<juce::String> items;
    };
    const juce::String timing = "Adjust Timing...  (Ctrl+Shift+T)";
    // A box selection that includes the clicked point makes the delete item cover the group.
    // Points picked one by one get a separate item for that, and a clicked point outside the
    // selection is treated alone. Add LFO comes only with the box selections here.
    const Case cases[] = {
        {"nothing selected", {}, false, a, 1, {"Delete Point", "Set Pitch...", timing, "Copy Pitch", "Paste Pitch", "Tune Points...", "Smooth"}},
        {"two others selected", {{a, 0}, {a, 2}}, true, a, 1,
         {"Delete Point", "Set Pitch...", timing, "Copy Pitch", "Paste Pitch", "Tune Points...", "Smooth", "Add LFO..."}},
        {"one of two selected by a box", {{a, 0}, {a, 1}}, true, a, 1,
         {"Delete 2 Points", "Set Pitch...", timing, "Copy Pitch", "Paste Pitch", "Tune Points...", "Smooth", "Add LFO..."}},
        {"one of two picked one by one", {{a, 1}, {b, 0}}, false, a, 1,
         {"Delete Point", "Delete the 2 selected points", "Set Pitch...", timing, "Copy Pitch", "Paste Pitch", "Tune Points...", "Smooth"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        r.selected() = c.selection;
        // How the points were selected is kept in this second set, apart from the selection
        // itself. Left empty, it makes the menu take the points as picked one by one.
        r.rig->getMouse().gestures.pointsFromBox = c.boxed ? c.selection : std::set<std::pair<int, int>> {};
        auto t = r.target();
        const auto m = menus::buildPitchPointMenu (t, c.clickedNote, c.clickedIndex);
        EXPECT_EQ (r.texts (m.entries), juce::StringArray (c.items.data(), (int) c.items.size()));
        int expected = 1;
        for (const auto& e : m.entries)
            if (!e.separator)
            {
                EXPECT_EQ (e.id, expected++) << e.text << ": ids follow each other";
            }
        EXPECT_FALSE (menus::findEntry (m.entries, m.pasteId)->enabled) << "nothing copied yet";
        for (const auto& e : m.entries)
            if (!e.separator && e.id != m.pasteId)
            {
                EXPECT_TRUE (e.enabled) << e.text << ": what it opens is in the roll";
            }
    }
    // The LFO spans the first run of neighbouring points.
    r.selected() = {{a, 0}, {a, 1}};
    auto t = r.target();
    const auto m = menus::buildPitchPointMenu (t, a, 1);
    EXPECT_EQ (m.lfoNoteId, a);
    EXPECT_EQ (m.lfoFirst, 0);
    EXPECT_EQ (m.lfoLast, 2);
}

TEST (PitchPointMenu, DeletingTheLastPointEndsTheNoteAtTheNewLast)
{
    struct Case
    {
        double length, expected;
    };
    // The point at 0.5 becomes the last, so a length of 2 shrinks to 1. For 0.2 the same sum gives
    // 0.1, which is raised to 0.125.
    for (const auto& c : {Case {2.0, 1.0}, Case {0.2, 0.125}})
    {
        PointRoll r;
        const int id = r.curved (60, 1.0, c.length, {point (0.0, 0.0), point (0.5, 1.0), point (1.0, 0.0)});
        const int depth = r.rig.sequence.getUndoDepth();
        r.choose (id, 2, "Delete Point");
        EXPECT_EQ (r.note (id).pitchPoints.size(), 2u);
        EXPECT_NEAR (r.note (id).lengthBeats, c.expected, 1e-9);
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 1);
    }
    // A group goes whole, in one step, whatever order its points come in.
    PointRoll r;
    const int a = r.curved (60, 1.0, 2.0, {point (0.0, 0.0), point (0.3, 1.0), point (0.6, 2.0), point (1.0, 0.0)});
    r.selected() = {{a, 1}, {a, 2}};
    r.rig->getMouse().gestures.pointsFromBox = r.selected();
    const int depth = r.rig.sequence.getUndoDepth();
    r.choose (a, 1, "Delete 2 Points");
    ASSERT_EQ (r.note (a).pitchPoints.size(), 2u);
    EXPECT_DOUBLE_EQ (r.note (a).pitchPoints[1].time, 1.0);
    EXPECT_TRUE (r.selected().empty());
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 1);
}

TEST (PitchPointMenu, SmoothingAimsTheHandlesAlongTheCurve)
{
    struct Case
    {
        const char* what;
        double middle;
        double inY, outY;
    };
    // 0, 2, 4: a slope of 4 per note; a peak 0, 3, 0: flat handles.
    for (const auto& c : {Case {"rising", 2.0, -2.0 / 3.0, 2.0 / 3.0}, Case {"a peak", 3.0, 0.0, 0.0}})
    {
        SCOPED_TRACE (c.what);
        PointRoll r;
        const int id = r.curved (60, 1.0, 2.0, {point (0.0, 0.0), point (0.5, c.middle), point (1.0, c.middle == 2.0 ? 4.0 : 0.0)});
        r.choose (id, 1, "Smooth");
        const auto p = r.note (id).pitchPoints[1];
        // A handle reaches a third of the way to the neighbouring point, 0.5 / 3 = 1/6 of the
        // note, and its height is slope times reach. In the rising case the slope between the
        // neighbours is (4 - 0) / (1 - 0) = 4, so 4 * 1/6 = 2/3. The peak has equal neighbours and
        // so slope 0.
        EXPECT_NEAR (p.handleInX, -1.0 / 6.0, 1e-9);
        EXPECT_NEAR (p.handleInY, c.inY, 1e-9);
        EXPECT_NEAR (p.handleOutX, 1.0 / 6.0, 1e-9);
        EXPECT_NEAR (p.handleOutY, c.outY, 1e-9);
    }
    // Remove Smoothing on a group clears every selected point's handles, had it any or not.
    PointRoll r;
    // The arguments of point are time, value, the in handle's x and y, then the out handle's. The
    // first point has an out handle only and the last has none, so the three differ in what there
    // is to clear.
    const int id = r.curved (60, 1.0, 2.0, {point (0.0, 0.0, 0, 0, 0.1, 0.5), point (0.5, 2.0, -0.1, -0.3, 0.1, 0.3), point (1.0, 0.0)});
    r.selected() = {{id, 0}, {id, 1}, {id, 2}};
    r.rig->getMouse().gestures.pointsFromBox = r.selected();
    r.choose (id, 1, "Remove Smoothing");
    for (const auto& p : r.note (id).pitchPoints)
        EXPECT_FALSE (p.hasHandles());
}

TEST (PitchPointMenu, CopyThenPasteKeepsTheAbsolutePitch)
{
    PointRoll r;
    const int a = r.curved (60, 1.0, 2.0, {point (0.0, 0.0), point (0.5, 2.5), point (1.0, 0.0)});
    const int b = r.curved (64, 4.0, 2.0, {point (0.0, 0.0), point (0.5, 0.0), point (1.0, 0.0)});
    r.selected() = {{a, 1}};
    r.choose (a, 1, "Copy Pitch");
    // The clipboard holds an absolute pitch, note number plus point value: 60 + 2.5.
    EXPECT_DOUBLE_EQ (r.rig->getMenus().pitchClipboard, 62.5);
    r.selected() = {{b, 1}};
    const int depth = r.rig.sequence.getUndoDepth();
    r.choose (b, 1, "Paste Pitch");
    // Pasting subtracts the target note's number, 62.5 - 64 = -1.5, so the point lands on the
    // copied pitch. Only its value changes, not its time.
    EXPECT_DOUBLE_EQ (r.note (b).pitchPoints[1].value, -1.5) << "62.5 on a note of 64";
    EXPECT_DOUBLE_EQ (r.note (b).pitchPoints[1].time, 0.5);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), depth + 1);
}

// A right press held on a pitch point opens the menu on the editor's tick at 250 ms, not at 249.
TEST (PitchPointMenu, AHeldRightPressOnAPointOpensItAtTwoHundredAndFiftyMilliseconds)
{
    PointRoll r;
    const int id = r.curved (72, 2.0, 2.0, {point (0.0, 0.0), point (0.5, 1.0), point (1.0, 0.0)});
    // A reference into the roll's mouse state, so the assignment below starts a hold without a
    // press and the later check sees the roll clear it.
    auto& hold = r.rig->getMouse().gestures.right.pointHold;
    hold = {true, id, 1, 100.0f, 200.0f, (std::int64_t) r.rig.clocks.hiResMs};
    r.rig.advance (249);
    r.rig->openHeldPressMenus();
    EXPECT_TRUE (r.rig.shownMenus.empty());
    r.rig.advance (1);
    r.rig->openHeldPressMenus();
    ASSERT_EQ (r.rig.shownMenus.size(), 1u);
    // The hold ends once the menu is up, so that the next tick does not open a second one.
    EXPECT_FALSE (hold.active);
    const auto shown = menus::readPopupMenu (r.rig.shownMenus.back().menu);
    ASSERT_FALSE (shown.empty());
    EXPECT_EQ (shown.front().text, "Delete Point");
    // Its first item, chosen, deletes the held point.
    r.rig.chooseMenuItem (shown.front().id);
    EXPECT_EQ (r.note (id).pitchPoints.size(), 2u);
}

// The right click on a pitch point, by the press and release on the roll and its fake clock: the
// menu from the release (default mode) or from the tick once held 250 ms; in the quick-delete mode
// a release before that deletes the point.
TEST (PitchPointMenu, TheRightClicksOpeningRuleInBothModes)
{
    struct Case
    {
        int mode, heldMs;
        bool menu;
        size_t pointsLeft;
    };
    // The times lie on both sides of 250 ms. In mode 1 a release at 200 deletes the point and
    // shows no menu, leaving 2 of 3; held for 260 the menu opens in either mode and the points
    // stay.
    const Case cases[] = {{0, 100, true, 3u}, {0, 260, true, 3u}, {1, 200, false, 2u}, {1, 260, true, 3u}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.heldMs));
        // The settings are one shared instance that outlives the test, hence the reset to 0 at the
        // end; a later test in the same process would otherwise run in the last case's mode.
        AppSettings::instance().rightClickPointsMode = c.mode;
        PointRoll r;
        const int id = r.curved (72, 2.0, 2.0, {point (0.0, 0.0), point (0.5, 1.0), point (1.0, 0.0)});
        r.rig->getState().selection.primaryNoteId = id;
        r.rig.paint();
        // The middle point: beat 2 + 0.5 * 2 = 3, pitch 72 + 1 = 73.
        const auto at = r.rig.at (3.0, 73.0);
        r.rig.press (at, juce::ModifierKeys::rightButtonModifier);
        const auto before = r.rig.shownMenus.size();
        // The clock moves in steps of 20 ms with a tick after each, so with a hold of 260 nothing
        // opens at 240 and the menu comes at the last step, before the release.
        for (int waited = 0; waited < c.heldMs; waited += 20)
        {
            r.rig.advance (std::min (20, c.heldMs - waited));
            r.rig->openHeldPressMenus();
        }
        const auto atRelease = r.rig.shownMenus.size();
        r.rig.release (at);
        EXPECT_EQ (r.rig.shownMenus.size() - before, c.menu ? 1u : 0u);
        // Together with the total above, this shows that the release adds no second menu after the
        // tick has opened one.
        if (c.heldMs >= 250)
        {
            EXPECT_EQ (atRelease - before, 1u) << "the tick opened it while held";
        }
        EXPECT_EQ (r.note (id).pitchPoints.size(), c.pointsLeft);
        if (!c.menu)
            continue;
        EXPECT_EQ (menus::readPopupMenu (r.rig.shownMenus.back().menu).front().text, "Delete Point");
        // What the items open is in the roll: each can be chosen on the menu as shown.
        std::map<juce::String, bool> enabled;
        for (juce::PopupMenu::MenuItemIterator it (r.rig.shownMenus.back().menu); it.next();)
            enabled[it.getItem().text] = it.getItem().isEnabled;
        EXPECT_TRUE (enabled.at ("Set Pitch..."));
        EXPECT_TRUE (enabled.at ("Tune Points..."));
        EXPECT_TRUE (enabled.at ("Adjust Timing...  (Ctrl+Shift+T)"));
        EXPECT_TRUE (enabled.at ("Delete Point"));
        EXPECT_TRUE (enabled.at ("Copy Pitch"));
    }
    AppSettings::instance().rightClickPointsMode = 0;
}

TEST (PitchPointMenu, DeletingPointsKeepsEndPointsLfosAndChopOnTheirPoints)
{
    const auto five = [] { return std::vector<PitchPoint> {point (0.0, 0.0), point (0.25, 1.0), point (0.5, 2.0), point (0.75, 1.0), point (1.0, 0.0)}; };
    {
        SCOPED_TRACE ("an end point alone");
        PointRoll r;
        const int id = r.curved (72, 2.0, 2.0, five());
        std::vector<juce::String> shown;
        r.rig->onStatusMessage = [&shown] (const juce::String& text, int) { shown.push_back (text); };
        // Called directly, the deletion refuses an end point: the points and the undo depth stay
        // as they were and a message is shown for each try. The menu's Delete Point on the last
        // point differs, since it shortens the note.
        for (const int end : {0, 4})
        {
                   auto ctx = r.rig->context();
            RollPointerAdapter roll (ctx, r.rig->getMouse());
            pointdelete::deletePitchPoints (roll, id, end);
        }
        EXPECT_EQ (r.note (id).pitchPoints.size(), 5u);
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), 0);
        ASSERT_EQ (shown.size(), 2u);
        EXPECT_EQ (shown[0], "End points define the note - delete the note instead");
    }
    {
        SCOPED_TRACE ("three selected with the last");
        PointRoll r;
        const int id = r.curved (72, 2.0, 2.0, five());
        std::vector<juce::String> shown;
        r.rig->onStatusMessage = [&shown] (const juce::String& text, int) { shown.push_back (text); };
        r.selected() = {{id, 2}, {id, 3}, {id, 4}};
        auto ctx = r.rig->context();
        RollPointerAdapter roll (ctx, r.rig->getMouse());
        // Point 3 is clicked within the selection, so the whole selection is meant. Points 2 and 3
        // go in one undo step, the end point 4 is passed over, and the points at 0, 0.25 and 1
        // remain.
        pointdelete::deletePitchPoints (roll, id, 3);
        const auto p = r.note (id).pitchPoints;
        ASSERT_EQ (p.size(), 3u);
        EXPECT_NEAR (p[1].time, 0.25, 1e-9);
        EXPECT_NEAR (p[2].time, 1.0, 1e-9);
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), 1);
        EXPECT_TRUE (r.selected().empty());
        ASSERT_FALSE (shown.empty());
        EXPECT_EQ (shown.back(), "End points stay - they are the note's start and end");
    }
    // Each row holds the deleted index and the anchors expected after it. Removing point 2 from
    // inside moves the end anchor from 4 to 3, since later indices drop by one. Removing point 4,
    // an anchor itself, takes the LFO away, written here as -1.
    for (const auto& [deleted, lfoAfter] : {std::pair {2, std::pair {1, 3}}, std::pair {4, std::pair {-1, -1}}})
    {
        SCOPED_TRACE ("an LFO over points 1..4, point " + juce::String (deleted) + " deleted");
        PointRoll r;
        auto points = five();
        // A sixth point, so that index 4 is no longer the end of the note, where deleting would be
        // refused.
        points.push_back (point (1.0, 0.0));
        points[4].time = 0.9;
        const int id = r.curved (72, 2.0, 2.0, points);
        PitchLfo lfo;
        lfo.startTime = 0.25;
        lfo.endTime = 0.9;
        lfo.startAnchor = 1;
        lfo.endAnchor = 4;
        r.rig.sequence.addPitchLfo (id, lfo);
        r.rig->resyncFromSequence();
        auto ctx = r.rig->context();
        RollPointerAdapter roll (ctx, r.rig->getMouse());
        pointdelete::deletePitchPoints (roll, id, deleted);
        const auto n = r.note (id);
        EXPECT_EQ (n.pitchPoints.size(), 5u);
        if (lfoAfter.first < 0)
            EXPECT_TRUE (n.pitchLfos.empty());
        else
        {
            ASSERT_EQ (n.pitchLfos.size(), 1u);
            EXPECT_EQ (n.pitchLfos[0].startAnchor, lfoAfter.first);
            EXPECT_EQ (n.pitchLfos[0].endAnchor, lfoAfter.second);
        }
    }
    {
        SCOPED_TRACE ("a chop over points 2..3 loses point 3");
        PointRoll r;
        const int id = r.curved (72, 2.0, 2.0, five());
        r.rig.sequence.editNote (id, [] (NoteData& n)
                                 {
                                     // Point 3 is the range's end anchor, so its deletion switches
                                     // the chop off and sets both anchors to -1 rather than moving
                                     // the range to a neighbour.
                                     n.chopOn = true;
                                     n.chop.rangeStartAnchor = 2;
                                     n.chop.rangeEndAnchor = 3;
                                 });
        r.rig->resyncFromSequence();
        auto ctx = r.rig->context();
        RollPointerAdapter roll (ctx, r.rig->getMouse());
        pointdelete::deletePitchPoints (roll, id, 3);
        const auto n = r.note (id);
        EXPECT_FALSE (n.chopOn);
        EXPECT_EQ (n.chop.rangeStartAnchor, -1);
        EXPECT_EQ (n.chop.rangeEndAnchor, -1);
    }
}

TEST (PitchPointMenu, TunePointsOpensTheTuneDialogOnTheSelectedPointsAlone)
{
    PointRoll r;
    const int a = r.curved (60, 1.0, 2.0, {point (0.0, 0.0), point (0.5, 4.2), point (1.0, 0.0)});
    r.rig->getState().selection.noteIds = {a};
    r.selected() = {{a, 1}};
    r.rig.view().edoDivisions = 19; // points mode does not ask about the grid
    r.choose (a, 1, "Tune Points...");
    auto* d = r.rig->getTuneDialog();
    ASSERT_NE (d, nullptr);
    ASSERT_EQ (d->getNotes().size(), 1u) << "the point, not its note";
    // 60 + 4.2 = 64.2 is given as the whole number 64. The start is beat 1 + 0.5 * 2 = 2, and a
    // point has no length.
    EXPECT_EQ (d->getNotes()[0].noteNumber, 64);
    EXPECT_DOUBLE_EQ (d->getNotes()[0].startBeat, 2.0);
    EXPECT_DOUBLE_EQ (d->getNotes()[0].lengthBeats, 0.0);
    EXPECT_TRUE (r.rig.statusMessages.isEmpty());
}

// "Set Pitch..." opens the panel on the points selected when the menu opened (a later change of
// the selection does not steer it); "Adjust Timing..." opens its panel on the clicked point.
TEST (PitchPointMenu, SetPitchAndAdjustTimingOpenTheirPanels)
{
    PointRoll r;
    const int a = r.curved (60, 1.0, 2.0, {point (0.0, 0.0), point (0.5, 2.0), point (0.75, 1.0), point (1.0, 0.0)});
    r.selected() = {{a, 1}, {a, 2}};
    auto t = r.target();
    const auto m = menus::buildPitchPointMenu (t, a, 1);
    // The menu carries its own copy of the points from when it was built, so clearing the
    // selection before the choice must not change what the panel gets.
    r.selected().clear();
    menus::handlePitchPointMenuResult (t, m, m.setPitchId);
    auto& panels = r.rig->getPanels();
    ASSERT_TRUE (panels.setPitchOpen);
    const std::set<std::pair<int, int>> expected {{a, 1}, {a, 2}};
    EXPECT_EQ (r.rig->getSetPitchPanel().points, expected);
    EXPECT_TRUE (r.rig->getSetPitchPanel().notes.empty());
    EXPECT_NEAR (r.rig->getSetPitchPanel().current, 62.0, 1e-9) << "the first point's pitch";
    r.rig->closeSetPitchPanel();
    // With nothing selected it acts on the clicked point.
    r.choose (a, 2, "Set Pitch...");
    EXPECT_EQ (r.rig->getSetPitchPanel().points, (std::set<std::pair<int, int>> {{a, 2}}));
    r.rig->closeSetPitchPanel();

    r.choose (a, 2, "Adjust Timing...  (Ctrl+Shift+T)");
    EXPECT_TRUE (panels.adjustTimingOpen);
    EXPECT_TRUE (r.rig.statusMessages.isEmpty()) << r.rig.statusMessages.joinIntoString ("; ");
}

// Taking one handle away leaves the point broken only while another handle is left on it.
TEST (LanePointEdits, RemovingOneHandleKeepsThePointBrokenOnlyWhileAHandleIsLeft)
{
    // The incoming flag picks the handle to take away, true for the in one. The broken flag is
    // what is expected afterwards; before the removal the point is broken in each row.
    struct Case
    {
        const char* what;
        PitchPoint before;
        bool incoming;
        bool broken;
    };
    auto broken = [] (PitchPoint p)
    {
        p.handlesBroken = true;
        return p;
    };
    // In the last row the out handle is already zero. Removing it leaves the in handle in place,
    // so the point stays broken.
    const Case cases[] = {
        {"both handles, the in one goes", broken (point (0.5, 0.3, -0.1, 0.05, 0.1, 0.2)), true, true},
        {"only the out handle, it goes", broken (point (0.5, 0.3, 0.0, 0.0, 0.1, 0.2)), false, false},
        {"only the in handle, the out one goes", broken (point (0.5, 0.3, -0.1, 0.05, 0.0, 0.0)), false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<PitchPoint> pts {point (0.0, 0.0), c.before, point (1.0, 0.0)};
        pointdelete::removeLaneHandle (pts, 1, c.incoming);
        EXPECT_EQ (c.incoming ? pts[1].handleInX : pts[1].handleOutX, 0.0);
        EXPECT_EQ (c.incoming ? pts[1].handleInY : pts[1].handleOutY, 0.0);
        EXPECT_EQ (c.incoming ? pts[1].handleOutX : pts[1].handleInX, c.incoming ? c.before.handleOutX : c.before.handleInX) << "the other stays";
        EXPECT_EQ (pts[1].handlesBroken, c.broken);
        EXPECT_DOUBLE_EQ (pts[1].value, 0.3);
    }
    std::vector<PitchPoint> pts {point (0.0, 0.0)};
    pointdelete::removeLaneHandle (pts, 3, true); // an index past the end changes nothing
    EXPECT_EQ (pts.size(), 1u);
}
