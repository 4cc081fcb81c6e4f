// The game controller on the offscreen roll: scripted polls of made-up controller readings, passed
// through the manager's own filter (dead zone and edges) and handed to the roll on its fake clock,
// 16 ms apart. Then the controller's selection menu, read back from the shown menu and answered
// by id, and the cursor's marks painted into an image.
#include "pianoroll/RollRig.h"

#include "pianoroll/core/ToolNumbers.h"
#include "pianoroll/keys/GamepadControl.h"
#include "pianoroll/menus/MenuEntries.h"
#include "pianoroll/paint/GamepadOverlay.h"
#include "services/GamepadManager.h"
#include "settings/ToolCatalog.h"
#include "support/WaitFor.h"

#include <SDL.h>

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // The values index GamepadReading::buttons directly. Only the buttons tapped by name are
    // listed; X (2) and the touchpad's click (15) are passed as bare numbers.
    enum Button
    {
        a = 0,
        b = 1,
        y = 3,
        up = 4,
        down = 5,
        left = 6,
        right = 7,
        leftShoulder = 8,
        rightShoulder = 9,
        leftStick = 10
    };

    // A controller played by a script: each poll is a reading through the manager's filter.
    struct Pad
    {
        // Held by reference, so the rig must outlive the pad.
        rollrig::RollRig& rig;
        // The filter, state and edges live as long as the pad, because a press or release is the
        // difference between one poll's reading and the next.
        GamepadFilter filter {};
        GamepadReading raw {};
        GamepadState state {};
        ButtonEdges edges {};
        // Kept apart from the raw reading so that a test can unplug the controller while a button
        // still reads as down.
        bool connected = true;

        // The roll handles a reading before the clock moves, so a press lands at 0 ms and the n-th
        // poll after it at n x 16 ms. The tests' poll counts for holds and repeats rest on this
        // order.
        void poll (int times = 1)
        {
            for (int i = 0; i < times; ++i)
            {
                filter.apply (raw, state, edges);
                // Set after the filter has run, so the script's flag is the one the roll sees.
                state.connected = connected;
                rig->handleGamepad (state, edges);
                rig.advance (16);
            }
        }
        void hold (int button) { raw.buttons[(size_t) button] = true; }
        void let (int button) { raw.buttons[(size_t) button] = false; }
        // Down for one poll, up on the next.
        void tap (int button)
        {
            // The closing poll with the button up is what gives the next tap of the same button a
            // fresh press edge. A tap takes 32 ms of fake time.
            hold (button);
            poll();
            let (button);
            poll();
        }
        const GamepadRollState& s() const { return rig->getGamepadState(); }
    };

    // A roll at a quarter beat a cursor step, and its controller.
    struct GamepadRoll : ::testing::Test
    {
        // Declared before the pad, which binds to it during construction; members are initialised
        // in the order of declaration.
        rollrig::RollRig rig { 1000, 600 };
        Pad pad { rig };
        GamepadRoll() { rig.view().zoomX = 4.0f; }
    };

    // Returns a copy of the first note within 1e-9 beats of the start. When none matches, the test
    // is marked as failed but goes on with a default note.
    NoteData noteAt (rollrig::RollRig& rig, double start)
    {
        for (const auto& n : rig.sequence.getNotes())
            if (std::abs (n.startBeat - start) < 1e-9)
                return n;
        ADD_FAILURE() << "no note at " << start;
        return {};
    }

    // Puts the controller's cursor on the view and then on a beat and a row, with the D-pad.
    void placeCursor (Pad& pad, double beat, int row)
    {
        // If the cursor is already shown, this press moves it one step right instead, and the
        // loops below bring it back.
        pad.tap (right); // shows it
        const double step = gamepad::cursorStep (pad.rig.view().getPixelsPerBeat());
        // The 1e-9 slack keeps a rounding error from costing an extra step. The guard ends the
        // loop if the cursor gets stuck; at a quarter beat a step, 400 presses reach 100 beats.
        for (int guard = 0; guard < 400 && pad.s().snappedBeat < beat - 1e-9; ++guard)
            pad.tap (right);
        for (int guard = 0; guard < 400 && pad.s().snappedBeat > beat + 1e-9; ++guard)
            pad.tap (left);
        for (int guard = 0; guard < 200 && pad.s().cursor.roundedPitch < row; ++guard)
            pad.tap (up);
        for (int guard = 0; guard < 200 && pad.s().cursor.roundedPitch > row; ++guard)
            pad.tap (down);
        // A failed ASSERT leaves only this helper, and the calling test still carries on. The
        // position is compared within a hundredth of a step, so one step off fails.
        ASSERT_NEAR (pad.s().snappedBeat, beat, step * 0.01);
        ASSERT_EQ (pad.s().cursor.roundedPitch, row);
    }

    // Separators stay in the list as "--", so an entry's index here is its position in the menu;
    // the label checks by index rely on that.
    juce::StringArray menuTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (const auto& e : menus::readPopupMenu (menu))
            texts.add (e.separator ? juce::String ("--") : e.text);
        return texts;
    }
} // namespace

TEST (GamepadControl, UnderSixPixelsABeatTheCursorStepsFourBeatsAndNotesLandThere)
{
    rollrig::RollRig rig (400, 600);
    rig.view().zoomX = 1.0f;
    // Checks the premise: if the view's scale changed, the four-beat step below would fail for an
    // unrelated reason.
    ASSERT_LT (rig.view().getPixelsPerBeat(), 6.0f);
    Pad pad { rig };
    pad.tap (right);
    ASSERT_TRUE (pad.s().cursor.active) << "the first D-pad press shows the cursor";
    // Read after the press that only shows the cursor, so the next press right is the one step
    // measured.
    const double first = pad.s().cursor.beat;
    pad.tap (a);
    pad.tap (right);
    EXPECT_NEAR (pad.s().cursor.beat - first, 4.0, 1e-9);
    pad.tap (a);

    const auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 2u);
    // The spacing alone would also hold for notes at 1 and 5; the remainder check shows that both
    // starts are multiples of four.
    for (const auto& n : notes)
        EXPECT_DOUBLE_EQ (std::fmod (n.startBeat, 4.0), 0.0) << n.startBeat;
    EXPECT_NEAR (notes[1].startBeat - notes[0].startBeat, 4.0, 1e-9);
    EXPECT_EQ (notes[0].noteNumber, pad.s().cursor.roundedPitch);
}

TEST (GamepadControl, ARowAlreadySoundingAtTheBeatTakesNoSecondNote)
{
    // A note bent off its row: A on the row finds no note body there, yet the row sounds at the
    // beat while the bend stays within a semitone.
    struct Case
    {
        double bend;
        std::size_t notesAfter;
    };
    // The two bends lie either side of the limit. At 0.9 the note on row 70 sounds at 70.9, so A
    // adds nothing; at 1.6 it sounds at 71.6, the row is free and a second note goes in.
    for (const auto c : { Case { 0.9, 1u }, Case { 1.6, 2u } })
    {
        rollrig::RollRig rig (1000, 600);
        rig.view().zoomX = 4.0f;
        rig.view().scrollY = 50.0f;
        const int id = rig.addNote (70, 2.0, 4.0);
        // Two points of the same height keep the bend level, so its size does not depend on where
        // the cursor meets the note.
        rig.sequence.editNote (id, [&c] (NoteData& n) { n.pitchPoints = { { 0.0, c.bend }, { 1.0, c.bend } }; });
        // The note was written straight into the sequence, so the roll is brought up to date
        // before the pad acts on it.
        rig->resyncFromSequence();
        Pad pad { rig };
        // Beat 3 is inside the note, which runs from 2 to 6, so what counts is the note sounding
        // there, not a shared start.
        placeCursor (pad, 3.0, 70);
        pad.tap (a);
        EXPECT_EQ (rig.sequence.getNotes().size(), c.notesAfter) << "bent by " << c.bend;
    }
}

TEST_F (GamepadRoll, AShortHoldEntersANoteAndTheDpadThenMovesTheCursorNotTheNote)
{
    placeCursor (pad, 4.0, 64);
    pad.hold (a);
    // The last of these polls comes 160 ms after the press. The twelfth, at 176 ms, is the one
    // that turns the press into a hold in the other tests.
    pad.poll (11); // the press and ten more: one short of the hold
    EXPECT_EQ (pad.s().holdMode, GamepadRollState::holdNone) << "still held, not yet a hold";
    pad.let (a);
    pad.poll();
    ASSERT_EQ (rig.sequence.getNotes().size(), 1u);
    pad.tap (right);
    // One quarter-beat step, 4.0 to 4.25, while the note entered at 4.0 stays where it is.
    EXPECT_DOUBLE_EQ (pad.s().snappedBeat, 4.25);
    EXPECT_DOUBLE_EQ (rig.sequence.getNotes()[0].startBeat, 4.0);
}

TEST (GamepadControl, HoldingAOnANoteMovesItAsOneUndoStep)
{
    rollrig::RollRig rig (1000, 600);
    rig.view().zoomX = 4.0f;
    const int id = rig.addNote (64, 4.0, 1.0);
    rig->resyncFromSequence();
    Pad pad { rig };
    placeCursor (pad, 4.0, 64);
    pad.hold (a);
    pad.poll (12);
    // A went down over an existing note, so the hold moves it. The same twelve polls over an empty
    // cell give holdLength instead.
    ASSERT_EQ (pad.s().holdMode, GamepadRollState::holdMove);
    // Two steps right take the start from 4.0 to 4.5, and one up takes the row from 64 to 65.
    for (const int button : { right, right, up })
    {
        pad.hold (button);
        pad.poll();
        pad.let (button);
        pad.poll();
    }
    pad.let (a);
    pad.poll();
    const auto moved = rig.sequence.getNotes().at (0);
    EXPECT_EQ (moved.id, id);
    EXPECT_DOUBLE_EQ (moved.startBeat, 4.5);
    EXPECT_EQ (moved.noteNumber, 65);
    EXPECT_DOUBLE_EQ (pad.s().cursor.beat, 4.5) << "the cursor goes with the note";
    // A single undo must restore both beat and row, so the three D-pad presses may not each leave
    // an undo state of their own.
    rig.sequence.undo();
    EXPECT_DOUBLE_EQ (rig.sequence.getNotes().at (0).startBeat, 4.0) << "the whole move is one step";
    EXPECT_EQ (rig.sequence.getNotes().at (0).noteNumber, 64);
}

TEST_F (GamepadRoll, HoldingAfterEnteringLengthensAndTheNextNoteTakesTheLength)
{
    const double step = gamepad::cursorStep (rig.view().getPixelsPerBeat());
    ASSERT_DOUBLE_EQ (step, 0.25);
    placeCursor (pad, 2.0, 60);
    pad.hold (a);
    pad.poll (12);
    ASSERT_EQ (pad.s().holdMode, GamepadRollState::holdLength);
    // Taken once the hold has begun but before the D-pad is touched, so the expected length does
    // not depend on the default for new notes.
    const double entered = rig.sequence.getNotes().at (0).lengthBeats;
    pad.tap (right);
    pad.tap (right);
    EXPECT_DOUBLE_EQ (rig.sequence.getNotes().at (0).lengthBeats, entered + 2 * step);
    EXPECT_DOUBLE_EQ (pad.s().cursor.beat, 2.0) << "the cursor stays while the hold lengthens";
    // A has to come up first; while the hold lasts, the D-pad works on the note and not on the
    // cursor.
    pad.let (a);
    pad.poll();

    pad.tap (down);
    pad.tap (a);
    const auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[1].noteNumber, 59);
    // The second note came from a plain tap, so its extra half beat can only be the length left by
    // the hold.
    EXPECT_DOUBLE_EQ (notes[1].lengthBeats, entered + 2 * step);
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u) << "each entry is one undo step";
}

TEST (GamepadControl, TheShouldersCycleTheCatalogueTools)
{
    using tools::toolModeForCatalogId;
    struct Case
    {
        // Catalogue ids, not tool modes: each is converted with toolModeForCatalogId before it is
        // set or compared.
        int fromCatalog, button, toCatalog;
    };
    // Pencil, Point, Perform, Select, Cut, Brush; from Stamp (6) or Camera the left takes Brush and
    // the right Point.
    const Case cases[] = {
        { 0, leftShoulder, 5 }, { 5, rightShoulder, 0 }, { 2, rightShoulder, 3 }, { 3, leftShoulder, 2 },
        { 6, leftShoulder, 5 }, { 6, rightShoulder, 1 }, { 4, rightShoulder, 5 },
    };
    for (const auto& c : cases)
    {
        // A new roll for each case, so no tool or button state carries over from the one before.
        rollrig::RollRig rig;
        rig->setTool (toolModeForCatalogId (c.fromCatalog));
        Pad pad { rig };
        pad.tap (c.button);
        EXPECT_EQ (rig->getTool(), toolModeForCatalogId (c.toCatalog)) << "from catalogue tool " << c.fromCatalog;
    }
    rollrig::RollRig camera;
    // Camera is set by its mode, since it is not reached through a catalogue id here.
    camera->setTool (tools::cameraMode);
    Pad pad { camera };
    pad.tap (leftShoulder);
    EXPECT_EQ (camera->getTool(), toolModeForCatalogId (5));
}

TEST (GamepadControl, TheTriggerBoxSelectsWhatItCoversAndOpensTheMenuOnlyOverNotes)
{
    rollrig::RollRig rig (1000, 600);
    rig.view().zoomX = 4.0f;
    const int inA = rig.addNote (62, 2.0, 0.5);
    const int inB = rig.addNote (63, 2.5, 0.5);
    rig.addNote (66, 2.0, 0.5); // above the box
    rig.addNote (62, 4.0, 0.5); // after it
    rig->resyncFromSequence();
    Pad pad { rig };

    // Over empty grid first: a box, nothing selected, no menu.
    placeCursor (pad, 6.0, 70);
    pad.raw.leftTrigger = 0.8f;
    pad.poll();
    ASSERT_TRUE (pad.s().boxSelecting);
    // The box is opened and stretched by a step before it closes, so the missing menu is due to
    // the lack of notes and not to a box without size.
    pad.tap (right);
    pad.raw.leftTrigger = 0.0f;
    pad.poll();
    EXPECT_FALSE (pad.s().boxSelecting);
    EXPECT_TRUE (rig.shownMenus.empty());

    // This cell becomes the box's fixed corner when the trigger goes down; the D-pad then moves
    // the opposite one.
    placeCursor (pad, 2.0, 62);
    pad.raw.leftTrigger = 0.8f;
    pad.poll();
    pad.tap (right); // 2.25
    pad.tap (right); // 2.5
    pad.tap (up);    // 63
    // The box now spans beats 2.0 to 2.5 and rows 62 to 63. The second note starts exactly on the
    // right edge and is still taken, while row 66 and beat 4.0 stay out.
    EXPECT_EQ (rig->getState().selection.noteIds, (std::set<int> { inA, inB }));
    EXPECT_EQ (rig->getState().selection.primaryNoteId, inA);
    // The trigger need not return to zero: 0.1 already counts as released and closes the box.
    pad.raw.leftTrigger = 0.1f;
    pad.poll();
    // Exactly one menu over the whole test, so the earlier empty box has not added one late.
    ASSERT_EQ (rig.shownMenus.size(), 1u);
    EXPECT_EQ (menuTexts (rig.shownMenus.back().menu),
               (juce::StringArray { "Delete 2 notes", "Copy 2 notes", "--", "Ghost 2 notes", "Simplify Pitch Points", "--", "Join notes" }));
}

TEST_F (GamepadRoll, ADisconnectWhileAIsHeldEndsTheHold)
{
    placeCursor (pad, 1.0, 60);
    pad.hold (a);
    pad.poll (12);
    ASSERT_EQ (pad.s().holdMode, GamepadRollState::holdLength);
    // A still reads as down in the raw reading, so it is the lost connection that ends the hold
    // and not a release.
    pad.connected = false;
    pad.poll();
    EXPECT_EQ (pad.s().holdMode, GamepadRollState::holdNone);
    EXPECT_FALSE (pad.s().cursor.active);
    EXPECT_FALSE (pad.s().active);
    const double length = rig.sequence.getNotes().at (0).lengthBeats;
    pad.connected = true;
    pad.let (a);
    pad.poll();
    // Had the hold survived, this press would have made the note a quarter beat longer.
    pad.tap (right);
    EXPECT_DOUBLE_EQ (rig.sequence.getNotes().at (0).lengthBeats, length) << "the D-pad moves the cursor again";
}

TEST_F (GamepadRoll, AHeldDpadRepeatsAfter350MsThenEvery70OnTheRollsClock)
{
    pad.hold (up);
    pad.poll();
    // Read after the first poll, so whatever the press itself did to the cursor is already
    // counted.
    const double start = pad.s().cursor.pitch;
    // 16 ms polls: the first repeat at or after 350 ms (poll 22), then one each 70 ms (5 polls).
    pad.poll (21);
    EXPECT_DOUBLE_EQ (pad.s().cursor.pitch, start) << "no repeat before 350 ms";
    pad.poll();
    EXPECT_DOUBLE_EQ (pad.s().cursor.pitch, start + 1.0);
    // Counted from 352 ms the next repeat is due at 422 ms. The fourth poll, at 416 ms, is too
    // early and the fifth, at 432 ms, brings it.
    pad.poll (5);
    EXPECT_DOUBLE_EQ (pad.s().cursor.pitch, start + 2.0);
    pad.let (up);
    // 640 ms with the button up, long enough for several repeats if the release had not stopped
    // them.
    pad.poll (40);
    EXPECT_DOUBLE_EQ (pad.s().cursor.pitch, start + 2.0);
}

TEST_F (GamepadRoll, TheStickPressesUndoAndBDeletes)
{
    placeCursor (pad, 1.0, 60);
    pad.tap (a);
    ASSERT_EQ (rig.sequence.getNotes().size(), 1u);
    // No selecting step is needed, because entering the note has left it selected.
    pad.tap (b);
    EXPECT_TRUE (rig.sequence.getNotes().empty()) << "B deletes the entered, selected note";
    pad.tap (leftStick);
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u) << "the left stick undoes the delete";
    // The roll's own list must follow the undo by itself; the test does not resync it.
    EXPECT_EQ (rig->getLocalNotes().size(), 1u);
}

TEST_F (GamepadRoll, TheViewFollowsTheCursorPastItsEdges)
{
    auto& view = rig.view();
    ASSERT_FLOAT_EQ (view.scrollX, 0.0f);
    placeCursor (pad, 15.5, 60); // within 40 px of the right edge
    EXPECT_FLOAT_EQ (view.scrollX, 0.5f) << "half a beat a poll, until the cursor is clear of the edge";
    EXPECT_LE (view.beatToX (15.5), (float) (rig->getWidth() - 40));
    placeCursor (pad, 0.0, 60);
    EXPECT_FLOAT_EQ (view.scrollX, 0.0f);

    // Rows: above the top, the view rises 0.3 rows a poll.
    const float scrollY = view.scrollY;
    // The row at the top edge of the note area, so a target of top + 4 lies four rows out of
    // sight.
    const int top = (int) std::lround (view.yToPitch ((float) view.noteAreaTop));
    placeCursor (pad, 0.0, top + 4);
    // A smaller scrollY shows higher rows, so rising means that it falls.
    EXPECT_LT (view.scrollY, scrollY);
    pad.poll (20); // it catches up with the cursor and stops there
    // The view moves in steps of 0.3 rows, so it may stop up to one step short of the 40 px
    // margin.
    EXPECT_GE (view.noteNumberToY (top + 4), 40.0f - view.getRowHeight() * 0.3f);
}

TEST (GamepadControl, XPlaysTheTouchpadRecentresAndTheRightStickZooms)
{
    rollrig::RollRig rig (1000, 600);
    Pad pad { rig };
    std::vector<double> transport;
    // The hook replaces the transport, so the press is counted without anything being played.
    rig->getKeys().transport = [&transport] (double beat) { transport.push_back (beat); };
    int recentred = 0;
    rig->onGamepadRecentre = [&recentred] { ++recentred; };

    pad.tap (2); // X
    EXPECT_EQ (transport.size(), 1u) << "X is the roll's Space";

    pad.tap (15); // the touchpad's click
    EXPECT_EQ (recentred, 1);
    ASSERT_FALSE (rig.statusMessages.isEmpty());
    EXPECT_EQ (rig.statusMessages[rig.statusMessages.size() - 1], "Sticks re-centred - keep them still for a moment");
    EXPECT_EQ (rig.statusDurations.back(), 1800);

    // Right stick: right zooms time in, down zooms the rows out; inside its dead zone nothing.
    const float zoomX = rig.view().zoomX, zoomY = rig.view().zoomY;
    pad.raw.rightX = 0.12f;
    pad.poll();
    // Exact equality is meant: a filtered stick value of zero must leave the zoom untouched, not
    // merely close.
    EXPECT_EQ (rig.view().zoomX, zoomX) << "inside the manager's dead zone";
    pad.raw.rightX = 1.0f;
    pad.raw.rightY = 1.0f;
    pad.poll (3);
    // The zoom compounds once per poll. The filtered stick value is used, not the raw 1.0; at a
    // full 1.0 three polls would give 1.02 cubed, about 1.061.
    EXPECT_NEAR (rig.view().zoomX, zoomX * std::pow (1.0f + pad.state.rightX * 0.02f, 3.0f), 1e-3f);
    EXPECT_LT (rig.view().zoomY, zoomY);
    pad.raw.rightX = pad.raw.rightY = 0.0f;
    pad.raw.rightY = -1.0f;
    // 32 seconds of fake time, enough to run into the limit from the starting zoom.
    pad.poll (2000);
    EXPECT_FLOAT_EQ (rig.view().zoomY, 42.0f) << "the rows' zoom stops at 42";
}

//==================================================================================================
// The selection menu.

TEST (GamepadMenu, YOpensItOnTheSelectionAtTheCursorWithCountedLabels)
{
    rollrig::RollRig rig (1000, 600);
    rig.view().zoomX = 4.0f;
    const int first = rig.addNote (60, 1.0, 1.0);
    const int second = rig.addNote (62, 1.0, 1.0);
    rig->resyncFromSequence();
    Pad pad { rig };
    pad.tap (y);
    EXPECT_TRUE (rig.shownMenus.empty()) << "nothing selected: no menu";

    struct Case
    {
        std::set<int> selected;
        juce::String deleteText;
    };
    for (const auto& c : { Case { { first }, "Delete 1 note" }, Case { { first, second }, "Delete 2 notes" } })
    {
        // The selection is written straight into the roll's state, so only the opening of the menu
        // is under test.
        rig->getState().selection.noteIds = c.selected;
        pad.tap (y);
        ASSERT_FALSE (rig.shownMenus.empty());
        const auto texts = menuTexts (rig.shownMenus.back().menu);
        EXPECT_EQ (texts[0], c.deleteText);
        // Swapping the verb alone shows that both labels share the count and its plural. Index 3
        // is right because the separator takes index 2.
        EXPECT_EQ (texts[3], c.deleteText.replace ("Delete", "Ghost"));
        // Anchored on the cursor's cell.
        const auto area = rig.shownMenus.back().options.getTargetScreenArea();
        // The menu's target area is in screen coordinates, so the cell's corner is converted too;
        // the 1 px tolerance covers rounding to whole pixels.
        const auto cell = rig->localPointToGlobal (juce::Point<float> (rig.view().beatToX (pad.s().snappedBeat),
                                                                       rig.view().noteNumberToY (pad.s().cursor.roundedPitch)));
        EXPECT_NEAR (area.getX(), cell.x, 1.0f);
        EXPECT_NEAR (area.getY(), cell.y, 1.0f);
    }
}

TEST (GamepadMenu, DeleteAndGhostAreOneUndoStepEachAndJoinSendsTheBoundKey)
{
    rollrig::RollRig rig (1000, 600);
    const int first = rig.addNote (60, 1.0, 1.0);
    const int second = rig.addNote (62, 2.0, 1.0);
    rig->resyncFromSequence();
    auto& selection = rig->getState().selection;

    // An edit before the ghosting: its own undo step stays when the ghosting is undone.
    rig.sequence.pushUndoState();
    rig.sequence.moveNote (second, 64, 2.0);
    rig->resyncFromSequence();
    selection.noteIds = { first, second };
    // Results are the menu's item ids: 3 ghosts, 1 deletes and 5 joins.
    rig->handleGamepadMenuResult (3);
    for (const auto& n : rig.sequence.getNotes())
        EXPECT_TRUE (n.ghosted);
    rig.sequence.undo();
    for (const auto& n : rig.sequence.getNotes())
        EXPECT_FALSE (n.ghosted);
    EXPECT_EQ (noteAt (rig, 2.0).noteNumber, 64) << "Undo takes back the ghosting alone";

    // The undo was made on the sequence itself, so the roll is resynced before it acts on the
    // notes again.
    rig->resyncFromSequence();
    selection.noteIds = { first, second };
    rig->handleGamepadMenuResult (1);
    EXPECT_TRUE (rig.sequence.getNotes().empty());
    // The selection must empty along with the notes, or it would go on naming ids that no longer
    // exist.
    EXPECT_TRUE (selection.empty());
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNotes().size(), 2u) << "both back in one step";

    // Join goes through the Join key as it is bound now.
    rig->resyncFromSequence();
    auto& catalog = ToolCatalog::instance();
    // The catalogue is shared by the whole process, so the binding is saved here and put back
    // after the menu result, before other tests can see the change.
    const auto joinKey = (juce::juce_wchar) catalog.getTool (7).key;
    catalog.setToolKey (7, 'i');
    selection.noteIds = { first, second };
    auto& log = rig->getKeys().commandLog;
    // Emptied so that a "Join" found below can only come from this menu result.
    log.clear();
    rig->handleGamepadMenuResult (5);
    catalog.setToolKey (7, joinKey);
    EXPECT_NE (std::find (log.begin(), log.end(), juce::String ("Join")), log.end());
}

//==================================================================================================
// The marks.

TEST (GamepadOverlay, TheCursorCellTheHoldsLabelAndTheBoxWithItsCount)
{
    rollrig::RollRig rig (1000, 600);
    rig.view().zoomX = 4.0f;
    rig.addNote (62, 2.0, 0.5);
    rig->resyncFromSequence();
    Pad pad { rig };
    auto image = rig.paint();
    const auto accent = juce::Colour (0xFF22C55Eu);

    placeCursor (pad, 3.0, 64);
    pad.hold (a);
    pad.poll (12);
    pad.tap (right);
    image = rig.paint();
    rig.savePng (image, "gamepad-length.png");
    // Fetched after the last tap, since the pointer leads into the roll's own list, which later
    // polls may change.
    const auto* entered = &rig->getLocalNotes().back();
    // Starts fully transparent, so any alpha found in the cell was put there by the overlay.
    juce::Image probe (juce::Image::ARGB, 1000, 600, true);
    {
        juce::Graphics g (probe);
        const auto marks = overlays::paintGamepadOverlay (g, { pad.s(), rig.view(), 1, entered, accent });
        EXPECT_FALSE (marks.cell.isEmpty());
        EXPECT_EQ (marks.modeText, juce::String::fromUTF8 (overlays::gamepadLengthLabel));
        // The tap right during the hold added a quarter beat to a note entered one beat long.
        EXPECT_EQ (marks.lengthText, "1.25 beats");
        EXPECT_NEAR (marks.modeLabel.getCentreX(), rig.view().beatToX (pad.s().snappedBeat), 0.5f);
        // The label sits below the cell: y grows downwards, so it is one row height plus 14 px
        // from the row's top.
        EXPECT_NEAR (marks.modeLabel.getCentreY(), rig.view().noteNumberToY (64) + rig.view().getRowHeight() + 14.0f, 0.5f);
        EXPECT_GT (probe.getPixelAt ((int) marks.cell.getCentreX(), (int) marks.cell.getCentreY()).getAlpha(), 0);
    }
    pad.let (a);
    pad.poll();

    placeCursor (pad, 2.0, 62);
    pad.raw.leftTrigger = 0.9f;
    pad.poll();
    pad.tap (right);
    pad.tap (up);
    image = rig.paint();
    rig.savePng (image, "gamepad-box.png");
    juce::Image boxProbe (juce::Image::ARGB, 1000, 600, true);
    juce::Graphics g (boxProbe);
    const auto marks = overlays::paintGamepadOverlay (g, { pad.s(), rig.view(), 1, nullptr, accent });
    EXPECT_TRUE (marks.modeText.isEmpty());
    EXPECT_EQ (marks.countText, "1 selected");
    EXPECT_NEAR (marks.box.getX(), rig.view().beatToX (2.0), 0.5f);
    // The box ends on the cursor's beat line and not at the far side of its cell, yet vertically
    // it covers the whole of its lowest row.
    EXPECT_NEAR (marks.box.getRight(), rig.view().beatToX (2.25), 0.5f);
    EXPECT_NEAR (marks.box.getBottom(), rig.view().noteNumberToY (62) + rig.view().getRowHeight(), 0.5f);
    EXPECT_NEAR (marks.countLabel.getCentreY(), marks.box.getY() - 18.0f, 0.5f);

    // A copy, so the pad's own state stays connected.
    GamepadRollState unplugged = pad.s();
    unplugged.connected = false;
    juce::Image none (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g2 (none);
    EXPECT_TRUE (overlays::paintGamepadOverlay (g2, { unplugged, rig.view(), 1, nullptr, accent }).cell.isEmpty());
}

//==================================================================================================
// A controller SDL only pretends to have, polled by the process-wide manager, reaching the roll.

TEST (GamepadDevice, AVirtualControllersAAndStickReachTheRollThroughTheManager)
{
    auto& manager = GamepadManager::getInstance();
    // The manager polls in real time and not on the rig's fake clock, so each step from here on
    // waits for polls to arrive.
    ASSERT_TRUE (manager.start());
    SDL_VirtualJoystickDesc desc {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // The full standard counts of axes and buttons let the SDL_CONTROLLER constants be used
    // directly as indices on the virtual joystick.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Scripted pad";
    // Returns a device index, or a negative number on failure; the index is needed again to detach
    // the device.
    const int device = SDL_JoystickAttachVirtualEx (&desc);
    ASSERT_GE (device, 0) << SDL_GetError();
    auto* joystick = SDL_JoystickOpen (device);
    ASSERT_NE (joystick, nullptr) << SDL_GetError();
    // Triggers at rest read their lowest raw value.
    SDL_JoystickSetVirtualAxis (joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis (joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);

    rollrig::RollRig rig (1000, 600);
    std::vector<ButtonEdges> edges;
    std::vector<GamepadState> states;
    // The callback captures the rig and both lists by reference, so it must be cleared before they
    // go out of scope.
    manager.onState = [&] (const GamepadState& s, const ButtonEdges& e)
    {
        states.push_back (s);
        edges.push_back (e);
        rig->handleGamepad (s, e, manager.stickScale);
    };
    // The manager opens the controller and measures its rest over its first 30 polls.
    ASSERT_TRUE (testenv::waitFor ([&] { return states.size() > 40; }));
    EXPECT_TRUE (states.back().connected);
    EXPECT_EQ (states.back().name, "Scripted pad");

    // A small deflection inside the dead zone moves nothing; a full one moves the cursor.
    SDL_JoystickSetVirtualAxis (joystick, SDL_CONTROLLER_AXIS_LEFTX, 3000);
    const auto seen = states.size();
    // Waits for further polls, so that the state checked next was read after the axis changed.
    ASSERT_TRUE (testenv::waitFor ([&] { return states.size() > seen + 5; }));
    EXPECT_EQ (states.back().leftX, 0.0f);
    EXPECT_FALSE (rig->getGamepadCursor().active);
    SDL_JoystickSetVirtualAxis (joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    ASSERT_TRUE (testenv::waitFor ([&] { return rig->getGamepadCursor().active; }));
    EXPECT_NEAR (states.back().leftX, 1.0f, 0.01f);
    // Centred again so that the stick does not go on driving the cursor while A is pressed.
    SDL_JoystickSetVirtualAxis (joystick, SDL_CONTROLLER_AXIS_LEFTX, 0);

    SDL_JoystickSetVirtualButton (joystick, SDL_CONTROLLER_BUTTON_A, 1);
    // The press must be seen before the button is let go; a press and release between two polls
    // would leave no edge at all.
    ASSERT_TRUE (testenv::waitFor ([&] { return !edges.empty() && edges.back().aPressed; }));
    SDL_JoystickSetVirtualButton (joystick, SDL_CONTROLLER_BUTTON_A, 0);
    ASSERT_TRUE (testenv::waitFor ([&] { return !edges.empty() && edges.back().aReleased; }));
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u) << "A entered a note at the cursor";
    // A stays down until the wait above has noticed it, yet only the poll where it went down may
    // report a press.
    EXPECT_EQ (std::count_if (edges.begin(), edges.end(), [] (const ButtonEdges& e) { return e.aPressed; }), 1);

    // Cleared first, so that no later poll calls into the local rig and lists; then the handle is
    // closed before its device is detached.
    manager.onState = nullptr;
    SDL_JoystickClose (joystick);
    SDL_JoystickDetachVirtual (device);
    manager.stop();
}
