/*
 * Sends pointer events through the press, drag and release chains on a fake roll whose panels,
 * buttons and notes each test sets up. A press goes to presses::run, which reports the row that
 * took it; drags::run and release::run then carry on from the gesture state the press left. The
 * tests look at the row number, the gesture flags, the notes and undo steps, and the MIDI messages
 * sent. Notes put straight into the sequence are followed by a resync before an event has to meet
 * them.
 */
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/Release.h"
#include "pianoroll/FakePointerRoll.h"

#include <gtest/gtest.h>

using namespace quillotone;
using testenv::FakePointerRoll;

namespace
{
    // Filled by position in the order of the fields, so {x, y, false, true} is a right press and
    // {x, y} alone a plain left click.
    struct Press
    {
        float x, y;
        bool left = true, right = false, middle = false, shift = false, ctrl = false, alt = false;
        int clicks = 1;
    };

    // Copies the fields a Press has; everything else in the event keeps its default.
    PointerEvent toEvent (const Press& p)
    {
        PointerEvent e;
        e.x = p.x;
        e.y = p.y;
        e.left = p.left;
        e.right = p.right;
        e.middle = p.middle;
        e.shift = p.shift;
        e.ctrl = p.ctrl;
        e.alt = p.alt;
        e.clicks = p.clicks;
        return e;
    }

    // Beat 2 on the row of note 60. A note added as (60, 2.0, 1.0) therefore begins exactly under
    // this point.
    const float gridX = FakePointerRoll::xOf (2.0), gridY = FakePointerRoll::rowCentre (60);
} // namespace

TEST (PressChain, EachPressEndsAtItsRowAndNoEarlierRowTakesIt)
{
    using P = RollPanel;
    struct Case
    {
        const char* name;
        // May be empty, written as {}, so it is tested before it is called.
        std::function<void (FakePointerRoll&)> setUp;
        Press press;
        // The number of the row in the press table. These are written out, so a renumbered table
        // needs new values here and in the tests below.
        int row;
        bool notesDrawn;
    } cases[] = {
        {"Pencil on empty grid draws", {}, {gridX, gridY}, 53, true},
        {"Preferences shadow the grid", [] (auto& r) { r.openPanels.insert (P::preferences); }, {gridX, gridY}, 17, false},
        {"Preferences shadow the top bar", [] (auto& r) { r.openPanels.insert (P::preferences); }, {400, 5}, 17, false},
        {"Preferences shadow the tool buttons", [] (auto& r) { r.openPanels.insert (P::preferences); }, {10, 5}, 17, false},
        {"paint probe even with a modal open",
         [] (auto& r) { r.openPanels.insert (P::preferences); },
         {gridX, gridY, true, false, false, true, true, true},
         0,
         false},
        {"Alt + right inside a modal goes to the modal",
         [] (auto& r) { r.openPanels.insert (P::mpeDefaults); },
         {gridX, gridY, false, true, false, false, false, true},
         16,
         false},
        {"Alt + right in the grid scrubs", {}, {gridX, gridY, false, true, false, false, false, true}, 0, false},
        {"help overlay open, press outside it goes on",
         [] (auto& r)
         {
             r.openPanels.insert (P::helpOverlay);
             r.panelAreas[P::helpOverlay] = {800, 100, 200, 200};
         },
         {gridX, gridY},
         53,
         true},
        {"a two-click grid press ends with no effect", {}, {gridX, gridY, true, false, false, false, false, false, 2}, 37, false},
        {"a right press in the grid ends at the right-press row", {}, {gridX, gridY, false, true}, 43, false},
        {"the middle button pans", {}, {gridX, gridY, false, false, true}, 32, false},
        {"Hold to Erase key held starts a stroke", [] (auto& r) { r.holdKeyDown = true; }, {gridX, gridY}, 4, false},
        {"the key column reaches no grid row: the key audition takes it", {}, {20, gridY}, 57, false},
        {"Scan Audio takes every press", [] (auto& r) { r.openPanels.insert (P::scanAudio); }, {gridX, gridY}, 13, false},
        {"before bar 1", [] (auto& r) { r.scrollX = -2.0; }, {FakePointerRoll::xOf (1.0), gridY}, 39, false},
        {"below the lowest row", [] (auto& r) { r.scrollY = 20.0; }, {gridX, 1295.0f}, 39, false},
        {"Sketch Export takes every press", [] (auto& r) { r.openPanels.insert (P::sketchExport); }, {gridX, gridY}, 21, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new roll for each case, so no open panel, scroll offset or drawn note reaches the next
        // one.
        FakePointerRoll roll;
        if (c.setUp)
            c.setUp (roll);
        const auto taker = presses::run (roll, toEvent (c.press));
        // The name is null when no row took the press, hence the fallback in the message.
        EXPECT_EQ (taker.number, c.row) << (taker.name != nullptr ? taker.name : "none");
        // The gestures remember the taker too, and that record has to agree with the result
        // returned.
        EXPECT_EQ (roll.gestures().lastTaker, c.row);
        EXPECT_EQ (roll.seq.getNoteCount() > 0, c.notesDrawn);
    }
}

TEST (PressChain, PaintProbeAndGridHintsSayWhatHappened)
{
    FakePointerRoll roll;
    presses::run (roll, toEvent ({gridX, gridY, true, false, false, true, true, true}));
    // The probe reports drawNotes without drawing: the note count at the end of this test is still
    // 0.
    EXPECT_TRUE (roll.probe.contains ("drawNotes"));

    // xOf knows nothing of the scroll, so the x of beat 1 stands for beat -1 once the view is
    // moved by -2.
    roll.scrollX = -2.0;
    presses::run (roll, toEvent ({FakePointerRoll::xOf (1.0), gridY}));
    EXPECT_EQ (roll.status, "Before bar 1 - the song starts at the bright line");
    // Put back to 0 so that the next press is off the grid in one direction alone and gets the
    // keyboard message.
    roll.scrollX = 0.0;
    roll.scrollY = 20.0;
    presses::run (roll, toEvent ({gridX, 1295.0f}));
    EXPECT_EQ (roll.status, "Past the end of the keyboard - no notes out here");
    // Covers the three presses together: the probe and both hints leave the sequence empty.
    EXPECT_EQ (roll.seq.getNoteCount(), 0);
}

TEST (PressChain, APressAfterALostReleaseStartsClean)
{
    FakePointerRoll roll;
    const int id = roll.seq.addNote (60, 2.0, 1.0);
    roll.resync();
    auto& g = roll.gestures();
    // The state a move, resize or point drag leaves behind when its release never arrives.
    g.resizeActive = true;
    g.resizeIndex = 7;
    g.pointDragActive = true;
    g.pendingClickNoteId = 3;
    // Beat 2.4 lies within the note, which runs from beat 2 to 3, so this press starts a move of
    // it.
    presses::run (roll, toEvent ({FakePointerRoll::xOf (2.4), gridY}));
    EXPECT_FALSE (g.resizeActive);
    EXPECT_FALSE (g.pointDragActive);
    EXPECT_EQ (g.resizeIndex, -1);
    EXPECT_TRUE (g.moveActive) << "the new press armed its own gesture";
    EXPECT_EQ (g.moveNoteId, id);
}

TEST (PressChain, HoverErasingThreeAndDraggingOverTwoIsOneUndoStep)
{
    FakePointerRoll roll;
    roll.holdKeyDown = true;
    // Five notes, 50 to 58 in steps of two, all from beat 1 to 2, so the x of beat 1.5 crosses
    // every one.
    roll.hoverErase = true;
    for (int k = 0; k < 5; ++k)
        roll.seq.addNote (50 + 2 * k, 1.0, 1.0);
    roll.resync();
    // A copy taken before any erasing, to compare with the sequence after the undo.
    const auto before = roll.seq.getNotes();
    const float x = FakePointerRoll::xOf (1.5);

    for (int k = 0; k < 3; ++k)
    {
        PointerEvent hover = toEvent ({x, FakePointerRoll::rowCentre (50 + 2 * k)});
        // toEvent leaves the left button down by default, and a hover has no button pressed.
        hover.left = false;
        EXPECT_TRUE (presses::hoverErase (roll, hover));
        roll.gestures().erase.lastValid = false; // separate passes of the pointer
    }
    EXPECT_EQ (roll.seq.getNoteCount(), 2);

    // The press erases the fourth note and the drag the fifth; together with the three hovered
    // ones that empties the sequence.
    EXPECT_EQ (presses::run (roll, toEvent ({x, FakePointerRoll::rowCentre (56)})).number, 4);
    drags::run (roll, toEvent ({x, FakePointerRoll::rowCentre (58)}));
    EXPECT_EQ (roll.seq.getNoteCount(), 0);

    roll.seq.undo();
    EXPECT_EQ (roll.seq.getNotes(), before);
    // One undo used up the whole history. The notes added at the start left no step of their own,
    // so what was undone is the joined erase.
    EXPECT_FALSE (roll.seq.canUndo());
}

TEST (PressChain, BothButtonsStartNoEraseStroke)
{
    FakePointerRoll roll;
    roll.holdKeyDown = true;
    roll.seq.addNote (60, 2.0, 1.0);
    roll.resync();
    // With the key held, the left button alone is taken by row 4; adding the right button is the
    // whole difference here.
    Press both{gridX, gridY};
    both.right = true;
    EXPECT_NE (presses::run (roll, toEvent (both)).number, 4);
    EXPECT_FALSE (roll.gestures().erase.strokeActive);
    EXPECT_EQ (roll.seq.getNoteCount(), 1);
}

TEST (PressChain, EachLeftoverGestureFlagMakesTheNextPressClearThemAll)
{
    using G = MouseGestures;
    // One entry for each flag that can set off the reset by itself. The loop sets one of them per
    // round, so a flag the reset forgets to look at fails under its own name.
    const std::pair<const char*, std::function<void (G&)>> leftovers[] = {
        {"pitch point drag", [] (G& g) { g.pointDragActive = true; }},
        {"note move", [] (G& g) { g.moveActive = true; }},
        {"note resize", [] (G& g) { g.resizeActive = true; }},
        {"middle-button pan", [] (G& g) { g.panActive = true; }},
        {"Bezier handle drag", [] (G& g) { g.handleDragActive = true; }},
        {"curve bend", [] (G& g) { g.curveBendActive = true; }},
        {"right-drag erase", [] (G& g) { g.rightEraseActive = true; }},
        {"loop-control press", [] (G& g) { g.loopControlPressed = true; }},
        {"loop start flag drag", [] (G& g) { g.loopStartFlagDrag = true; }},
        {"shortcuts scroll drag", [] (G& g) { g.shortcutsScrollDrag = true; }},
    };
    for (const auto& [name, leave] : leftovers)
    {
        SCOPED_TRACE (name);
        FakePointerRoll roll;
        auto& g = roll.gestures();
        leave (g);
        // The companion fields get values that differ from their idle ones (-1, 0 or false), so
        // each one left uncleared shows up below.
        g.pointIndex = 2;
        g.moveIndex = 3;
        g.moveCopy = true;
        g.resizeAccumulated = 0.5;
        g.resizeFromStart = true;
        g.resizeIndex = 4;
        g.exprPointDrag = g.exprValueDrag = g.exprPointAlt = g.exprValueAlt = true;
        g.rightEraseArmed = true;
        g.cueDrag = true;
        g.segmentHoldArmed = g.segmentHoldActive = true;
        g.pendingClickNoteId = 9;
        // A press on the key column: past the reset, taken by no grid row.
        presses::run (roll, toEvent ({20, gridY}));
        EXPECT_FALSE (g.pointDragActive || g.moveActive || g.resizeActive || g.panActive || g.handleDragActive
                      || g.curveBendActive || g.rightEraseActive || g.rightEraseArmed || g.loopControlPressed
                      || g.loopStartFlagDrag || g.cueDrag || g.shortcutsScrollDrag || g.moveCopy || g.resizeFromStart);
        EXPECT_FALSE (g.exprPointDrag || g.exprValueDrag || g.exprPointAlt || g.exprValueAlt);
        EXPECT_FALSE (g.segmentHoldArmed || g.segmentHoldActive);
        EXPECT_EQ (g.pointIndex, -1);
        EXPECT_EQ (g.moveIndex, -1);
        EXPECT_EQ (g.resizeIndex, -1);
        EXPECT_EQ (g.resizeAccumulated, 0.0);
        EXPECT_EQ (g.pendingClickNoteId, -1);
    }

    // Nothing left over: a lane drag's own flags are the lane's business and stay.
    FakePointerRoll roll;
    // The same flag that was cleared in the loop. Alone it does not count as a lost gesture, so
    // the press must leave it set.
    roll.gestures().exprPointDrag = true;
    presses::run (roll, toEvent ({20, gridY}));
    EXPECT_TRUE (roll.gestures().exprPointDrag);
}

TEST (PressChain, TheExportButtonArmsOnAPressAndOpensTheExportOnARelease)
{
    FakePointerRoll roll;
    // Covers x 1000 to 1024 and y 1200 to 1224, with the press at its centre.
    roll.exportRect = {1000, 1200, 24, 24};
    Press onButton{1012, 1212};
    EXPECT_EQ (presses::run (roll, toEvent (onButton)).number, 27);
    EXPECT_TRUE (roll.exportArmed);
    EXPECT_EQ (roll.seq.getNoteCount(), 0) << "the grid under it saw nothing";
    auto up = toEvent (onButton);
    EXPECT_STREQ (release::run (roll, up).ended, "exportButton");
    EXPECT_FALSE (roll.exportArmed);
    // The list of features asked for holds exactly one entry, so the release opened the export
    // once.
    EXPECT_EQ (roll.entryPoints, juce::StringArray ("Sketch Export"));
    EXPECT_EQ (roll.status, "Sketch Export: not available yet");

    // Pressed, dragged off and back: the press was given up.
    presses::run (roll, toEvent (onButton));
    // At x 900 the pointer is off the button, which gives the press up. Coming back does not arm
    // it again, so the release adds no second entry.
    drags::run (roll, toEvent ({900, 1212}));
    drags::run (roll, toEvent (onButton));
    release::run (roll, up);
    EXPECT_EQ (roll.entryPoints.size(), 1);
    EXPECT_FALSE (roll.exportArmed);

    // Hidden (an empty rectangle): the press goes to the grid.
    roll.exportRect = {};
    EXPECT_EQ (presses::run (roll, toEvent (onButton)).number, 53);
}

TEST (PressChain, ARightPressOnTheExportButtonIsTakenButArmsNothing)
{
    FakePointerRoll roll;
    roll.exportRect = {1000, 1200, 24, 24};
    const Press right{1012, 1212, false, true};
    EXPECT_EQ (presses::run (roll, toEvent (right)).number, 27);
    EXPECT_FALSE (roll.exportArmed);
    ASSERT_EQ (roll.repaintedAreas.size(), 1u);
    // The button grown by 2 px on each side: {998, 1198, 28, 28}.
    EXPECT_EQ (roll.repaintedAreas[0], roll.exportRect.expanded (2.0f));
    release::run (roll, toEvent (right));
    EXPECT_TRUE (roll.entryPoints.isEmpty()) << "its release opens nothing";
    EXPECT_EQ (roll.seq.getNoteCount(), 0);
}

TEST (PressChain, TheSideButtonsSwitchTheirPanelsWhileTheHelpOverlayIsClosed)
{
    using B = RollButton;
    using F = SideFlag;
    const std::map<B, juce::Rectangle<float>> rects {{B::helpButton, {1200, 100, 30, 30}}, {B::auditionPreview, {1200, 140, 30, 30}},
                                                     {B::statesButton, {1200, 180, 30, 30}}, {B::linkButton, {1200, 220, 30, 30}},
                                                     {B::statesPanel, {900, 100, 250, 200}}};
    // Presses the centre of a button and returns the row that took it. The rectangles come from
    // the same map the roll is given, so the two cannot drift apart.
    const auto pressOn = [&rects] (FakePointerRoll& roll, B b) {
        const auto c = rects.at (b).getCentre();
        return presses::run (roll, toEvent ({c.x, c.y})).number;
    };
    FakePointerRoll roll;
    roll.buttons = rects;

    // With the help overlay open none of them answers (its region ends the press instead).
    roll.openPanels.insert (RollPanel::helpOverlay);
    roll.panelAreas[RollPanel::helpOverlay] = {0, 0, 10, 10};
    roll.sideFlags.insert (F::helpOverlay);
    for (auto b : {B::auditionPreview, B::statesButton, B::linkButton})
    {
        pressOn (roll, b);
        // The whole set is compared, so any other panel switched by the press would show, not just
        // the one belonging to the button.
        EXPECT_EQ (roll.sideFlags, std::set<F> {F::helpOverlay});
    }
    roll.openPanels.clear();
    roll.sideFlags.clear();

    EXPECT_EQ (pressOn (roll, B::helpButton), 27);
    EXPECT_TRUE (roll.sideFlag (F::helpOverlay));
    // The help button has just opened the overlay; while that is open the other buttons do not
    // answer.
    roll.sideFlags.clear();

    // Preview on closes the states panel; the states panel opening ends the preview.
    roll.sideFlags.insert (F::statesPanel);
    pressOn (roll, B::auditionPreview);
    EXPECT_TRUE (roll.sideFlag (F::auditionPreview));
    EXPECT_FALSE (roll.sideFlag (F::statesPanel));
    pressOn (roll, B::statesButton);
    EXPECT_TRUE (roll.sideFlag (F::statesPanel));
    EXPECT_FALSE (roll.sideFlag (F::auditionPreview));
    // Counts how often the preview was ended. Opening the states panel ended it once, and the
    // later checks build on this count.
    EXPECT_EQ (roll.previewEnds, 1);
    pressOn (roll, B::statesButton);
    EXPECT_FALSE (roll.sideFlag (F::statesPanel));
    EXPECT_EQ (roll.previewEnds, 1) << "closing it ends nothing";
    // The preview button again while on: the mode ends through its service.
    pressOn (roll, B::auditionPreview);
    pressOn (roll, B::auditionPreview);
    EXPECT_FALSE (roll.sideFlag (F::auditionPreview));
    EXPECT_EQ (roll.previewEnds, 2);

    EXPECT_EQ (pressOn (roll, B::linkButton), 27);
    EXPECT_TRUE (roll.sideFlag (F::linkPanel));
    pressOn (roll, B::linkButton);
    EXPECT_FALSE (roll.sideFlag (F::linkPanel));

    // The states panel takes its presses only when its handler does.
    EXPECT_NE (pressOn (roll, B::statesPanel), 27);
    roll.statesPanelTakes = true;
    EXPECT_EQ (pressOn (roll, B::statesPanel), 27);
}

TEST (PressChain, NotesDroppedFromAnotherInstanceJoinNoLocalStackGroup)
{
    FakePointerRoll roll;
    const int a = roll.seq.addNote (60, 0.0, 1.0);
    const int b = roll.seq.addNote (64, 0.0, 1.0);
    const int group = roll.seq.ensureStackGroup (a);
    // Puts the second note into the first one's group, so a change to one has a partner to carry
    // over to.
    roll.seq.editNote (b, [group] (NoteData& n) { n.stackGroup = group; });
    roll.resync();

    NoteData carriedNote;
    carriedNote.id = a; // the other instance's ids and groups mean nothing here
    carriedNote.noteNumber = 72;
    carriedNote.startBeat = 4.0;
    carriedNote.lengthBeats = 3.0;
    carriedNote.stackGroup = group;
    NoteSequence::NoteList carried{carriedNote};
    // Kept to show that a drop, whatever it has to set on the note, costs a single undo step.
    const auto depth = roll.seq.getUndoDepth();

    // Returns how many notes landed; the list passed in is emptied as well.
    EXPECT_EQ (release::dropCarriedNotes (roll, carried, toEvent ({gridX, gridY})), 1);
    EXPECT_TRUE (carried.empty());
    EXPECT_EQ (roll.seq.getUndoDepth(), depth + 1);
    ASSERT_EQ (roll.seq.getNoteCount(), 3);
    // A copy of the newest local note. Its id is used further down, after more edits have changed
    // the list.
    const NoteData dropped = roll.local.back();
    EXPECT_NE (dropped.id, a);
    // Zero means no group. Had the carried number been kept, the note would have joined a and b,
    // which use the same number here.
    EXPECT_EQ (dropped.stackGroup, 0);

    // The exit step after an edit of the local group leaves the dropped note as it came.
    roll.seq.setNoteLength (a, 2.0);
    roll.resync();
    // The exit step starts from the current note: its new length of 2 is carried to b, while the
    // dropped note stays at 3.
    roll.current = a;
    std::uint64_t version = 0;
    release::exitStep (roll, version);
    EXPECT_DOUBLE_EQ (roll.seq.findNote (b)->lengthBeats, 2.0);
    EXPECT_DOUBLE_EQ (roll.seq.findNote (dropped.id)->lengthBeats, 3.0);
    EXPECT_EQ (roll.seq.findNote (dropped.id)->noteNumber, 72);

    // Outside the note area nothing lands, and the carried notes are let go.
    NoteSequence::NoteList more{carriedNote};
    // The point {20, 5} is off the note area, so the result is 0, yet the list still has to come
    // back empty.
    EXPECT_EQ (release::dropCarriedNotes (roll, more, toEvent ({20, 5})), 0);
    EXPECT_TRUE (more.empty());
    EXPECT_EQ (roll.seq.getNoteCount(), 3);
}

TEST (PressChain, TheWarpHintChipStartsFreeTransformAndItsCrossDismissesIt)
{
    FakePointerRoll roll;
    // Chip and cross share the edge at x 690: x 620 falls on the chip and x 700 on the cross. Row
    // 5 takes both and tells them apart itself.
    roll.warpChip = {600, 600, 90, 20};
    roll.warpDismiss = {690, 600, 20, 20};
    EXPECT_EQ (presses::run (roll, toEvent ({620, 610})).number, 5);
    EXPECT_EQ (roll.entryPoints, juce::StringArray ("Free Transform"));
    EXPECT_EQ (roll.status, "Free Transform: not available yet");
    EXPECT_EQ (roll.seq.getNoteCount(), 0);

    EXPECT_EQ (presses::run (roll, toEvent ({700, 610})).number, 5);
    EXPECT_TRUE (roll.warpDismissed);
    // Dismissing empties the chip's rectangle, which is why the same point reaches the grid in the
    // next check.
    EXPECT_TRUE (roll.warpChip.isEmpty());
    EXPECT_EQ (presses::run (roll, toEvent ({620, 610})).number, 53) << "gone: the grid takes the press";

    // With a modal open the chip is not a canvas region.
    FakePointerRoll modal;
    modal.warpChip = {600, 600, 90, 20};
    modal.openPanels.insert (RollPanel::preferences);
    // Row 5 has a lower number than the panel's row 17, so the chip's row has to decline by itself
    // while a modal is open.
    EXPECT_EQ (presses::run (modal, toEvent ({620, 610})).number, 17);
}

TEST (PressChain, TheReleaseSilencesBothChannelSixteenPreviewsAsRawBytesInOrder)
{
    using Bytes = std::vector<std::vector<int>>;
    // Returns what was sent as plain numbers and clears the list, so each check sees the messages
    // of its own release.
    const auto drained = [] (FakePointerRoll& roll)
    {
        Bytes out;
        for (const auto& m : roll.sent)
            out.push_back (std::vector<int> (m.getRawData(), m.getRawData() + m.getRawDataSize()));
        roll.sent.clear();
        return out;
    };

    FakePointerRoll roll;
    roll.auditionState.keyPreviewNote = 64;
    roll.auditionState.auditionNote = 60;
    release::run (roll, toEvent ({20, gridY}));
    // On channel 16, 0x8F is a note-off and 0xEF a pitch bend, whose bytes 0 and 0x40 make 0x40 *
    // 128 = 8192, the centre. 0xBF with 0x78 is all sound off, and with 0x7B all notes off. The
    // key preview ends first, then the audition.
    EXPECT_EQ (drained (roll), (Bytes{{0x8F, 64, 0}, {0xEF, 0, 0x40}, {0x8F, 60, 0}, {0xBF, 0x78, 0}, {0xBF, 0x7B, 0}}));
    // -1 stands for no preview sounding. Left at 64, the next release would send the same note-off
    // again.
    EXPECT_EQ (roll.auditionState.keyPreviewNote, -1);
    EXPECT_EQ (roll.auditionState.auditionNote, -1);

    // A pitch-point drag's own preview ends without the channel-wide stops.
    roll.auditionState.auditionNote = 62;
    roll.gestureState.pointDragActive = true;
    release::run (roll, toEvent ({20, gridY}));
    // Here the bend is centred before the note-off, the other way round from the order above.
    EXPECT_EQ (drained (roll), (Bytes{{0xEF, 0, 0x40}, {0x8F, 62, 0}}));

    // Nothing sounding: nothing sent.
    release::run (roll, toEvent ({20, gridY}));
    EXPECT_TRUE (drained (roll).empty());
}

TEST (PressChain, RegionRowsWhoseFeatureComesLaterStillTestTheirRegion)
{
    using B = RollButton;
    // Finds a row's test by name so that it can be called alone, without the rows before it having
    // a say. An unknown name gives an empty test, which the ASSERT in the loop catches.
    const auto rowTest = [] (const char* name)
    {
        for (const auto& row : presses::rows())
            if (std::string (row.name) == name)
                return row.test;
        return presses::Row::Test{};
    };
    // Covers 500 to 540 both ways, so 510, 510 is inside it, while the other press is the usual
    // grid point.
    const juce::Rectangle<float> box{500, 500, 40, 40};
    const Press inBox{510, 510}, outside{gridX, gridY};
    // Many rows have cases that differ in one thing. The stamp panel holds over its box with the
    // stamp tool and not without it, and stackDuplicate needs the right button, Shift and a note
    // under the pointer together.
    struct Case
    {
        const char* row;
        std::function<void (FakePointerRoll&)> setUp;
        Press press;
        bool holds;
    } cases[] = {
        {"repeatSpan", [] (auto& r) { r.repeatShown = true; }, outside, true},
        {"repeatSpan", {}, outside, false},
        {"repeatSpan", [] (auto& r) { r.repeatShown = true; }, {gridX, gridY, true, true}, false},
        {"recordArm", [&] (auto& r) { r.buttons[B::recordArmChip] = box; }, inBox, true},
        {"recordArm", [&] (auto& r) { r.buttons[B::recordArmChip] = box; }, outside, false},
        {"lfoHandles", [] (auto& r) { r.lfoNote = 3; }, outside, true},
        {"lfoHandles", [] (auto& r) { r.lfoNote = 3; r.openPanels.insert (RollPanel::scanAudio); }, outside, false},
        {"quickActionBar", [&] (auto& r) { r.buttons[B::quickActionBar] = box; }, inBox, true},
        {"quickActionBar", [&] (auto& r) { r.buttons[B::quickActionBar] = box; r.buttons[B::floatingPanel] = box; }, inBox, false},
        {"modePills", {}, outside, true},
        {"modePills", [] (auto& r) { r.openPanels.insert (RollPanel::savePatternForm); }, outside, false},
        {"scanPanel", [&] (auto& r) { r.buttons[B::scanLoadCancel] = box; }, inBox, true},
        {"sideButtons", [&] (auto& r) { r.buttons[B::linkButton] = box; }, inBox, true},
        {"sideButtons", {}, inBox, false},
        {"playbackPanelHit", [&] (auto& r) { r.buttons[B::playbackPanel] = box; }, inBox, true},
        {"rightDoubleClickErase", {}, {gridX, gridY, false, true, false, false, false, false, 2}, true},
        {"rightDoubleClickErase", {}, {gridX, gridY, false, true}, false},
        {"rightDoubleClickErase", {}, {20, gridY, false, true, false, false, false, false, 2}, false},
        {"toolButtons", {}, {FakePointerRoll::left + 300.0f, FakePointerRoll::top + 5.0f}, true},  // the marker band under the ruler
        {"toolButtons", {}, {FakePointerRoll::left + 300.0f, FakePointerRoll::top + 14.0f}, false},
        {"smartCopyBadge", {}, outside, false},
        {"stackDuplicate", [] (auto& r) { r.seq.addNote (60, 2.0, 1.0); r.resync(); }, {gridX + 4, gridY, false, true, false, true}, true},
        {"stackDuplicate", [] (auto& r) { r.seq.addNote (60, 2.0, 1.0); r.resync(); }, {gridX + 4, gridY, false, true}, false},
        {"stackDuplicate", {}, {gridX, gridY, false, true, false, true}, false},
        {"stampPanel", [&] (auto& r) { r.currentTool = RollTool::stamp; r.buttons[B::stampPanel] = box; }, inBox, true},
        {"stampPanel", [&] (auto& r) { r.buttons[B::stampPanel] = box; }, inBox, false},
        {"stampLibrary", [&] (auto& r) { r.currentTool = RollTool::stamp; r.buttons[B::stampLibrary] = box; }, inBox, true},
        {"lfoAndBezierHandles", [] (auto& r) { r.lfoNote = 2; }, outside, true},
        {"lfoAndBezierHandles", {}, outside, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.row) + (c.holds ? " holds" : " does not hold"));
        FakePointerRoll roll;
        if (c.setUp)
            c.setUp (roll);
        const auto test = rowTest (c.row);
        ASSERT_NE (test, nullptr);
        // Calls the test directly, so this shows whether the row would take the press, not what it
        // then does.
        EXPECT_EQ (test (roll, toEvent (c.press)), c.holds);
    }

    // The repeat span takes its buttons' presses before the grid sees them.
    FakePointerRoll roll;
    roll.repeatShown = true;
    EXPECT_EQ (presses::run (roll, toEvent (outside)).number, 6);
    EXPECT_EQ (roll.seq.getNoteCount(), 0);
}

TEST (PressChain, TheStampScrubSoundsTheChordTheStampWouldPlace)
{
    FakePointerRoll roll;
    roll.currentTool = RollTool::stamp;
    // Runs from beat 1 to 5, so it is sounding at beat 2, where the scrub begins.
    roll.seq.addNote (48, 1.0, 4.0);
    roll.resync();
    for (int pitch : {60, 64, 67})
    {
        NoteData n;
        n.noteNumber = pitch;
        n.velocity = 90;
        roll.stampChord.push_back (n);
    }
    const float x = FakePointerRoll::xOf (2.0);
    // Alt with the right button is the scrub press, taken by row 0 with the stamp tool too.
    EXPECT_EQ (presses::run (roll, toEvent ({x, gridY, false, true, false, false, false, true})).number, 0);
    EXPECT_EQ (roll.stampGhost, juce::Point<float> (x, gridY));

    // The note under the beat sounded first, then made way for the chord on channels 2, 3, 4.
    std::vector<std::pair<int, int>> ons, offs;
    for (const auto& m : roll.sent)
        if (m.isNoteOn())
            ons.push_back ({m.getChannel(), m.getNoteNumber()});
        else if (m.isNoteOff())
            offs.push_back ({m.getChannel(), m.getNoteNumber()});
    EXPECT_EQ (ons, (std::vector<std::pair<int, int>>{{2, 48}, {2, 60}, {3, 64}, {4, 67}}));
    // Just the note from the sequence has been ended so far. It had channel 2, which the chord's
    // first note then uses.
    EXPECT_EQ (offs, (std::vector<std::pair<int, int>>{{2, 48}}));
    ASSERT_EQ (roll.auditionState.scrubVoices.size(), 3u);

    // The release silences the chord.
    roll.sent.clear();
    release::run (roll, toEvent ({x, gridY}));
    int noteOffs = 0;
    for (const auto& m : roll.sent)
        noteOffs += m.isNoteOff();
    EXPECT_EQ (noteOffs, 3);
    EXPECT_TRUE (roll.auditionState.scrubVoices.empty());

    // Twelve voices at most.
    FakePointerRoll big;
    big.currentTool = RollTool::stamp;
    // Fifteen default notes, three more than the limit, to show that the rest are left out.
    big.stampChord.resize (15);
    big.auditionState.scrubStampAudition (big.stampChord);
    EXPECT_EQ (big.auditionState.scrubVoices.size(), 12u);
    // Channels start at 2, so the twelfth voice is on 2 + 11 = 13.
    EXPECT_EQ (big.auditionState.scrubVoices.back().channel, 13);
}
