/*
 * Drives the piano roll's press, drag and release functions against a fake roll and checks what
 * they leave in the notes, the selection, the MIDI output and the undo history. Tests that need
 * notes put them straight into roll.seq and resync, then press() arms a gesture, drag() applies it
 * and releaseAt() ends it. The three steps share their state through roll.gestures(), so their
 * order matters. Tests of other tools or buttons call the press handler directly. Distances follow
 * the fake's scale of 40 px a beat and 10 px a semitone row, so 40 px right and 10 px up means one
 * beat later and one semitone higher.
 */
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/mouse/Release.h"
#include "pianoroll/mouse/RollPointer.h"
#include "pianoroll/FakePointerRoll.h"

#include <gtest/gtest.h>

using namespace quillotone;
using testenv::FakePointerRoll;

namespace
{
    using Mods = testenv::PointerMods;

    // Press, drags and release on the fake roll, the way the roll's overrides hand them on.
    struct MainRoad : ::testing::Test
    {
        FakePointerRoll roll;
        // The press position is kept twice: here, so that event() can hand it to later drags and
        // the release, and in roll.gestures(), where begin() copies it.
        float pressX = 0, pressY = 0;

        PointerEvent event (float x, float y, Mods m) const
        {
            return testenv::pointerAt (x, y, m, {pressX, pressY});
        }
        // Sets up a press without calling a handler, so a test can follow it with the handler of
        // its choice. Zeroing maxTravel keeps the travel of an earlier gesture from counting
        // towards this one.
        void begin (float x, float y)
        {
            pressX = x;
            pressY = y;
            auto& g = roll.gestures();
            g.pressX = x;
            g.pressY = y;
            g.maxTravel = 0.0f;
        }
        void press (float x, float y, Mods m = {})
        {
            begin (x, y);
            // Built after begin(), so the event carries its own position as the press position and
            // not that of the previous gesture.
            const auto e = event (x, y, m);
            // The order decides who gets the press: a curve segment comes first, then a pitch
            // point, then the note tools. A handler that returns true takes the event, and the
            // ones after it are not called.
            if (!press::segment (roll, e) && !press::pitchPoint (roll, e))
                press::noteTools (roll, e);
        }
        // Hands back the number the chain reports for this event, so a test can check how the drag
        // was answered as well as what it changed.
        int drag (float x, float y, Mods m = {}) { return drags::run (roll, event (x, y, m)).number; }
        release::Outcome releaseAt (float x, float y, Mods m = {}) { return release::run (roll, event (x, y, m)); }

        // Adds a note behind the gestures' back. This leaves the undo depth at 0, so the depths
        // checked later count gesture steps alone. The resync brings the roll's own view in line
        // with the sequence before a press looks for the note.
        int add (int note, double start, double length)
        {
            const int id = roll.seq.addNote (note, start, length);
            roll.resync();
            return id;
        }
        // Returns a copy, so a value read before a drag does not follow the model and has to be
        // fetched again. The id must exist, because the lookup result is dereferenced unchecked.
        NoteData noteOf (int id) { return *roll.seq.findNote (id); }
    };
} // namespace

TEST_F (MainRoad, APencilPressDrawsOneNoteThatOneUndoRemoves)
{
    const auto version = roll.seq.getVersion();
    press (FakePointerRoll::xOf (2.1), FakePointerRoll::rowCentre (60));
    releaseAt (FakePointerRoll::xOf (2.1), FakePointerRoll::rowCentre (60));

    const auto notes = roll.seq.getNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].noteNumber, 60);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 2.0) << "snapped to the quarter grid";
    // One version step for the whole gesture: the press writes the note, and a release at the same
    // place must not write again.
    EXPECT_EQ (roll.seq.getVersion(), version + 1);
    EXPECT_EQ (roll.current, notes[0].id);
    EXPECT_EQ (roll.selected, std::set<int>{notes[0].id});
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);

    roll.seq.undo();
    EXPECT_EQ (roll.seq.getNoteCount(), 0);
}

TEST_F (MainRoad, DrawingFollowsAltCoverageAndTheDivision)
{
    const int existing = add (64, 1.0, 2.0);
    // Beat 1.5 lies inside the existing note's span of 1.0 to 3.0, so the press picks that note up
    // instead of drawing.
    press (FakePointerRoll::xOf (1.5), FakePointerRoll::rowCentre (64));
    releaseAt (FakePointerRoll::xOf (1.5), FakePointerRoll::rowCentre (64));
    EXPECT_EQ (roll.seq.getNoteCount(), 1) << "a press over a note's span and pitch draws nothing";
    EXPECT_EQ (roll.current, existing);

    press (FakePointerRoll::xOf (5.1), FakePointerRoll::rowCentre (50), {false, false, true});
    releaseAt (FakePointerRoll::xOf (5.1), FakePointerRoll::rowCentre (50));
    const auto alt = noteOf (roll.current);
    // Compared with a tolerance because the beat comes back from a float pixel position.
    EXPECT_NEAR (alt.startBeat, 5.1, 1e-5) << "Alt: unsnapped";
    EXPECT_DOUBLE_EQ (alt.lengthBeats, 1.0 / 32.0);

    roll.divisions = 19;
    const double step = 12.0 / 19.0;
    // Two steps of 12/19 are about 1.263 semitones, so the row pressed is pitch 61.263. The
    // nearest whole note is 61, and the remaining 0.263 has to land in microPitch.
    press (FakePointerRoll::xOf (8.0), FakePointerRoll::rowCentre (60.0 + 2 * step));
    releaseAt (FakePointerRoll::xOf (8.0), FakePointerRoll::rowCentre (60.0 + 2 * step));
    const auto edo = noteOf (roll.current);
    EXPECT_EQ (edo.noteNumber, 61);
    EXPECT_NEAR (edo.microPitch, 60.0 + 2 * step - 61.0, 1e-9);
}

TEST_F (MainRoad, APressSelectsAndADragMovesAsOneUndoStep)
{
    const int id = add (60, 2.0, 1.0);
    // Beat 2.4 is 16 px from the note's start and 24 px from its end, clear of the 6 px edge
    // zones, so the press arms a move and not a resize.
    const float x = FakePointerRoll::xOf (2.4), y = FakePointerRoll::rowCentre (60);
    press (x, y);
    EXPECT_EQ (roll.selected, std::set<int>{id});
    EXPECT_EQ (roll.current, id);

    drag (x + 2, y + 1);
    EXPECT_EQ (roll.seq.getUndoDepth(), 0) << "a wobble changes nothing and records nothing";
    // Ten small events add up to 40 px right and 10 px up, which is one beat and one semitone. The
    // history must still show a single step for all of them.
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ (drag (x + 4.0f * k, y - k), 109);
    releaseAt (x + 40, y - 10);

    const auto n = noteOf (id);
    EXPECT_DOUBLE_EQ (n.startBeat, 3.0);
    EXPECT_EQ (n.noteNumber, 61);
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
    roll.seq.undo();
    EXPECT_DOUBLE_EQ (noteOf (id).startBeat, 2.0);
    EXPECT_EQ (noteOf (id).noteNumber, 60);
}

TEST_F (MainRoad, AClickOnANoteLeavesTheHistoryAlone)
{
    const int id = add (60, 2.0, 1.0);
    const auto before = roll.seq.getNotes();
    const auto version = roll.seq.getVersion();
    press (FakePointerRoll::xOf (2.3), FakePointerRoll::rowCentre (60));
    drag (FakePointerRoll::xOf (2.3) + 3, FakePointerRoll::rowCentre (60));
    // With 3 px of travel the release still counts as a click. The whole note list and the version
    // are compared, so a write that happened to restore the same values would fail too.
    const auto out = releaseAt (FakePointerRoll::xOf (2.3) + 3, FakePointerRoll::rowCentre (60));
    EXPECT_TRUE (out.click);
    EXPECT_EQ (roll.seq.getNotes(), before);
    EXPECT_EQ (roll.seq.getVersion(), version);
    EXPECT_EQ (roll.seq.getUndoDepth(), 0);
    EXPECT_EQ (roll.selected, std::set<int>{id});
}

TEST_F (MainRoad, ShiftDragMovesACopyAndLeavesTheSource)
{
    const int id = add (60, 2.0, 1.0);
    const float x = FakePointerRoll::xOf (2.4), y = FakePointerRoll::rowCentre (60);
    // The modifier fields are Shift, Ctrl and Alt, in that order.
    const Mods shift{true, false, false};
    press (x, y, shift);
    drag (x + 4, y, shift);
    EXPECT_EQ (roll.seq.getNoteCount(), 1) << "4 px makes no copy";
    // The copy is made during the drag, once the pointer has gone far enough, and not at the
    // press. It then moves 40 px, from beat 2.0 to 3.0.
    drag (x + 40, y, shift);
    releaseAt (x + 40, y, shift);

    ASSERT_EQ (roll.seq.getNoteCount(), 2);
    EXPECT_DOUBLE_EQ (noteOf (id).startBeat, 2.0);
    ASSERT_EQ (roll.selected.size(), 1u);
    // The selection passes from the source to the copy, which is how the test learns the copy's
    // id.
    const int copy = *roll.selected.begin();
    EXPECT_NE (copy, id);
    EXPECT_DOUBLE_EQ (noteOf (copy).startBeat, 3.0);
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
    roll.seq.undo();
    EXPECT_EQ (roll.seq.getNoteCount(), 1) << "one Undo removes the copy";
}

TEST_F (MainRoad, EdgesResizeAndTouchingNotesSplitAtTheMidpoint)
{
    // A one-beat note is 40 px wide: its end zone is 6 px each side of x 160.
    const int a = add (60, 2.0, 1.0);
    press (FakePointerRoll::xOf (3.0) - 5, FakePointerRoll::rowCentre (60));
    EXPECT_TRUE (roll.gestures().resizeActive);
    EXPECT_FALSE (roll.gestures().resizeFromStart);
    drag (FakePointerRoll::xOf (4.5), FakePointerRoll::rowCentre (60));
    releaseAt (FakePointerRoll::xOf (4.5), FakePointerRoll::rowCentre (60));
    // The start stays at 2.0 and the end goes to 4.5, hence 2.5 beats.
    EXPECT_DOUBLE_EQ (noteOf (a).lengthBeats, 2.5);
    EXPECT_DOUBLE_EQ (roll.gestures().lastUsedLength, 2.5) << "the next drawn note takes the resized length";

    // A second note starting where the first ends (x 200).
    const int b = add (60, 4.5, 1.0);
    // Drops what the resize left selected, so that the side of the join the pointer is on decides
    // between the two notes. Both edge zones cover a pixel on either side of beat 4.5.
    roll.selected.clear();
    roll.current = -1;
    press (FakePointerRoll::xOf (4.5) - 1, FakePointerRoll::rowCentre (60));
    EXPECT_EQ (roll.gestures().resizeNoteId, a) << "left of the join: the earlier note's end";
    releaseAt (FakePointerRoll::xOf (4.5) - 1, FakePointerRoll::rowCentre (60));
    roll.selected.clear();
    roll.current = -1;
    press (FakePointerRoll::xOf (4.5) + 1, FakePointerRoll::rowCentre (60));
    EXPECT_EQ (roll.gestures().resizeNoteId, b);
    EXPECT_TRUE (roll.gestures().resizeFromStart);
    releaseAt (FakePointerRoll::xOf (4.5) + 1, FakePointerRoll::rowCentre (60));
}

TEST_F (MainRoad, ACurvedNotePressedPastItsLastPointResizes)
{
    const int id = add (60, 2.0, 2.0);
    roll.seq.setPitchPoints (id, {{0.0, 0.0}, {0.5, 1.0}});
    roll.resync();
    // Point times are fractions of the note's length, so the last point, at 0.5 of two beats, sits
    // on beat 3.0. The press at 3.6 is 24 px past it and 16 px short of the note's end, outside
    // the edge zone: it is the stretch without a curve that makes this a resize.
    press (FakePointerRoll::xOf (3.6), FakePointerRoll::rowCentre (60));
    EXPECT_TRUE (roll.gestures().resizeActive);
    EXPECT_FALSE (roll.gestures().moveActive);
}

TEST_F (MainRoad, TwentyEventsLandWhereOneDoes)
{
    // Plays the same gesture in a given number of events and returns the resulting notes. Both
    // runs share one roll, so gesture state left over from the first would show up in the second.
    const auto run = [this] (int events)
    {
        roll.seq.clearNotes();
        roll.seq.addNote (60, 2.0, 1.0);
        roll.seq.addNote (64, 3.0, 2.0);
        roll.resync();
        const int pressed = roll.local[0].id;
        // Both notes are selected before the press. Pressing a note that is already selected must
        // keep the selection, or the second note would stay behind.
        roll.selected = {roll.local[0].id, roll.local[1].id};
        roll.current = pressed;
        const float x = FakePointerRoll::xOf (2.5), y = FakePointerRoll::rowCentre (60);
        press (x, y);
        for (int k = 1; k <= events; ++k)
            drag (x + 77.0f * k / events, y - 23.0f * k / events);
        releaseAt (x + 77, y - 23);
        return roll.seq.getNotes();
    };
    // The total is 77 px right and 23 px up, or 1.925 beats and 2.3 rows. In twenty events each is
    // under 4 px, so rounding event by event would drift. Working from the press gives 3.925,
    // snapped to 4.0, and two whole semitones.
    auto many = run (20);
    auto one = run (1);
    ASSERT_EQ (many.size(), one.size());
    for (size_t i = 0; i < many.size(); ++i)
    {
        many[i].id = one[i].id; // a fresh sequence hands out fresh ids
        EXPECT_EQ (many[i], one[i]) << i;
    }
    EXPECT_DOUBLE_EQ (one[0].startBeat, 4.0);
    EXPECT_EQ (one[1].noteNumber, 66);
}

TEST_F (MainRoad, APitchPointDragBendsWithinTheRangeAndTheHintClearsBack)
{
    const int id = add (60, 2.0, 2.0);
    roll.seq.setPitchPoints (id, {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}});
    roll.resync();
    // Beat 3.0 is the middle point: 0.5 of the two-beat length after the start at 2.0.
    const float px = FakePointerRoll::xOf (3.0), py = FakePointerRoll::rowCentre (60);
    press (px, py);
    ASSERT_TRUE (roll.gestures().pointDragActive);
    EXPECT_EQ (roll.gestures().pointIndex, 1);
    // Arming the drag records nothing, so a press without movement leaves no empty undo step.
    EXPECT_EQ (roll.seq.getUndoDepth(), 0);

    // Fifty rows up asks for 50 semitones, and the value stops at 48. The next drag gives exactly
    // 3, which shows that the bend is measured from the press and not from the clamped value.
    EXPECT_EQ (drag (px, py - 50 * FakePointerRoll::rowH), 110);
    EXPECT_DOUBLE_EQ (noteOf (id).pitchPoints[1].value, 48.0);
    EXPECT_TRUE (roll.hint.startsWith ("Max bend reached: +/-48 st from "));
    drag (px, py - 3 * FakePointerRoll::rowH);
    EXPECT_DOUBLE_EQ (noteOf (id).pitchPoints[1].value, 3.0);
    EXPECT_TRUE (roll.hint.isEmpty());
    releaseAt (px, py - 3 * FakePointerRoll::rowH);
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
    roll.seq.undo();
    EXPECT_DOUBLE_EQ (noteOf (id).pitchPoints[1].value, 0.0);
}

TEST_F (MainRoad, TheDrawnNoteSoundsOnChannelSixteenAndTheReleaseSilencesIt)
{
    roll.sent.clear();
    press (FakePointerRoll::xOf (1.0), FakePointerRoll::rowCentre (67));
    ASSERT_GE (roll.sent.size(), 2u);
    // The note-on need not be the first message sent, so it is searched for.
    const auto on = std::find_if (roll.sent.begin(), roll.sent.end(), [] (const juce::MidiMessage& m) { return m.isNoteOn(); });
    ASSERT_NE (on, roll.sent.end());
    EXPECT_EQ (on->getChannel(), 16);
    EXPECT_EQ (on->getNoteNumber(), 67);
    EXPECT_EQ (on->getVelocity(), 80);

    roll.sent.clear();
    releaseAt (FakePointerRoll::xOf (1.0), FakePointerRoll::rowCentre (67));
    const std::vector<std::vector<juce::uint8>> expected{{0xEF, 0x00, 0x40}, {0x8F, 67, 0x00}, {0xBF, 0x78, 0x00}, {0xBF, 0x7B, 0x00}};
    // Checked as an assertion because the loop below indexes roll.sent by the expected count. The
    // comparison is by position, so the order of the messages counts as well as their content.
    ASSERT_EQ (roll.sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto* raw = roll.sent[i].getRawData();
        EXPECT_EQ (std::vector<juce::uint8> (raw, raw + 3), expected[i]) << i;
    }
}

TEST_F (MainRoad, HighlightBoxSelectsOnReleaseAndThenMovesTheSelection)
{
    roll.currentTool = RollTool::highlight;
    const int a = add (60, 1.0, 1.0);
    const int b = add (62, 2.0, 1.0);
    const int outside = add (80, 2.0, 1.0);
    // Something is selected beforehand so that the press can be seen to clear it when it starts a
    // box.
    roll.selected = {outside};

    // Stands in for press() here: the tool handler sees the event first, and the note tools run if
    // it declines.
    const auto pressAndRun = [this] (float x, float y)
    {
        begin (x, y);
        if (!press::highlightCutBrush (roll, event (x, y, {})))
            press::noteTools (roll, event (x, y, {}));
    };
    // Press on the unselected note a: a box, not a selection of a alone.
    pressAndRun (FakePointerRoll::xOf (1.5), FakePointerRoll::rowCentre (60));
    EXPECT_TRUE (roll.selected.empty());
    EXPECT_TRUE (roll.gestures().boxActive);
    EXPECT_EQ (drag (FakePointerRoll::xOf (2.5), FakePointerRoll::rowCentre (63)), 98);
    // The box runs from beat 1.5 to 2.5 and covers neither note completely, yet both are selected,
    // so an overlap is enough.
    releaseAt (FakePointerRoll::xOf (2.5), FakePointerRoll::rowCentre (63));
    EXPECT_EQ (roll.selected, (std::set<int>{a, b}));

    // A press on a selected note moves the selection.
    pressAndRun (FakePointerRoll::xOf (2.5), FakePointerRoll::rowCentre (62));
    EXPECT_EQ (drag (FakePointerRoll::xOf (3.5), FakePointerRoll::rowCentre (62)), 99);
    releaseAt (FakePointerRoll::xOf (3.5), FakePointerRoll::rowCentre (62));
    EXPECT_DOUBLE_EQ (noteOf (a).startBeat, 2.0);
    EXPECT_DOUBLE_EQ (noteOf (b).startBeat, 3.0);
    EXPECT_DOUBLE_EQ (noteOf (outside).startBeat, 2.0);
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
}

TEST_F (MainRoad, TheRazorStartsOnTheGridUnlessAlt)
{
    roll.currentTool = RollTool::cut;
    const float x = FakePointerRoll::xOf (2.1);
    press::highlightCutBrush (roll, event (x, 100, {}));
    // Beat 2.1 snaps back to 2.0. With Alt, the razor starts at the very pixel pressed.
    EXPECT_FLOAT_EQ (roll.gestures().razorX0, FakePointerRoll::xOf (2.0));
    press::highlightCutBrush (roll, event (x, 100, {false, false, true}));
    EXPECT_FLOAT_EQ (roll.gestures().razorX0, x);

    roll.currentTool = RollTool::brush;
    const int id = add (60, 2.0, 2.0);
    roll.seq.setPitchPoints (id, {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}});
    roll.resync();
    // Returning false leaves the press to the handlers that follow. Beat 3.0 on row 60 is exactly
    // the middle point.
    EXPECT_FALSE (press::highlightCutBrush (roll, event (FakePointerRoll::xOf (3.0), FakePointerRoll::rowCentre (60), {})))
        << "a brush press on a pitch point goes on to the point press";
}

TEST_F (MainRoad, PointToolAddsAPointOnASelectedNoteWithTheModifier)
{
    roll.currentTool = RollTool::point;
    const int id = add (60, 2.0, 2.0);
    const float x = FakePointerRoll::xOf (3.0), y = FakePointerRoll::rowCentre (60) - 3; // 0.3 above the row's pitch
    begin (x, y);
    EXPECT_TRUE (press::pointTool (roll, event (x, y, {})));
    EXPECT_EQ (roll.current, id) << "without the modifier a press makes the note current";
    EXPECT_TRUE (noteOf (id).pitchPoints.empty());

    roll.selected = {id};
    EXPECT_TRUE (press::pointTool (roll, event (x, y, {false, true, true})));
    const auto n = noteOf (id);
    // One press on a note without a curve yields three points: the new one lands at index 1, with
    // a point on either side of it. Its time is (3.0 - 2.0) / 2.0 = 0.5.
    ASSERT_EQ (n.pitchPoints.size(), 3u);
    EXPECT_NEAR (n.pitchPoints[1].time, 0.5, 1e-9);
    EXPECT_NEAR (n.pitchPoints[1].value, 0.3, 1e-4) << "Ctrl: the pitch as pressed";
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);

    // A later press on that point arms its drag with its index.
    begin (x, y);
    EXPECT_TRUE (press::pointTool (roll, event (x, y, {})));
    EXPECT_TRUE (roll.gestures().pointDragActive);
    EXPECT_EQ (roll.gestures().pointIndex, 1);
}

// Takes the pressed note away in the middle of a gesture and checks that the next drag copes with
// it and that the release still resets all the state. noteOf() cannot be used after the removal.
TEST_F (MainRoad, AReleaseClearsItsGestureEvenWhenTheNoteIsGone)
{
    struct Case
    {
        const char* name;
        double beat;
        float dx;
        const char* ended;
    } cases[] = {
        {"a move", 2.4, 0.0f, "move"},
        {"an end resize", 2.9, 0.0f, "resize"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        roll.seq.clearNotes();
        // Each case starts from blank gesture state, so one that fails to clean up cannot spoil
        // the next.
        roll.gestures() = {};
        const int id = add (60, 2.0, 1.0);
        const float x = FakePointerRoll::xOf (c.beat), y = FakePointerRoll::rowCentre (60);
        press (x, y);
        // Half a beat is a real drag, so the gesture is under way when the note disappears.
        drag (x + 20, y);
        roll.seq.removeNote (id); // another edit takes the note away mid-gesture
        roll.resync();
        drag (x + 40, y);
        const auto out = releaseAt (x + 40, y);
        EXPECT_STREQ (out.ended, c.ended);
        const auto& g = roll.gestures();
        EXPECT_FALSE (g.moveActive || g.resizeActive || g.pointDragActive || g.newNoteActive);
        EXPECT_TRUE (g.moveSnapshot.empty() && g.resizeSnapshot.empty());
        EXPECT_EQ (g.dragMode, DragMode::none);
    }
}

TEST_F (MainRoad, TheExitStepRebasesAGroupedNoteOncePerModelVersion)
{
    const int a = add (60, 2.0, 1.0);
    const int b = add (64, 2.0, 1.0);
    const int group = roll.seq.ensureStackGroup (a);
    // Puts b into the group that was just made for a, so that a is a member of a stack and not
    // alone in it.
    roll.seq.editNote (b, [group] (NoteData& n) { n.stackGroup = group; });
    roll.seq.setPitchPoints (a, {{0.0, 2.0}, {1.0, 2.0}});
    roll.resync();
    roll.current = a;

    // No exit has been recorded yet, so the first call has work to do.
    std::uint64_t lastExit = 0;
    release::exitStep (roll, lastExit);
    // The sounding pitch stays the same: 60 with a bend of 2 becomes 62 with a bend of 0.
    EXPECT_EQ (noteOf (a).noteNumber, 62) << "whole semitones of the first point moved into the note";
    EXPECT_DOUBLE_EQ (noteOf (a).pitchPoints[0].value, 0.0);
    // The stored version is the one after the step's own edit. Had it kept the earlier one, the
    // next call would take that edit for a new change and run again.
    EXPECT_EQ (lastExit, roll.seq.getVersion());

    const auto version = roll.seq.getVersion();
    release::exitStep (roll, lastExit);
    EXPECT_EQ (roll.seq.getVersion(), version) << "nothing again while the model did not move";
}

TEST_F (MainRoad, ASelectedSegmentDragsBothPointsWithinTheBendRange)
{
    const int id = add (60, 2.0, 2.0);
    roll.seq.setPitchPoints (id, {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}});
    roll.resync();
    // On the curve, between the first two points.
    const float x = FakePointerRoll::xOf (2.5), y = FakePointerRoll::rowCentre (60);
    // The first click selects the segment together with the points at both its ends. It takes a
    // second press on the selected segment to arm the drag. A segment is named by its note and the
    // index of its first point.
    press (x, y);
    releaseAt (x, y);
    EXPECT_EQ (roll.segments, (std::set<std::pair<int, int>>{{id, 0}}));
    EXPECT_EQ (roll.points, (std::set<std::pair<int, int>>{{id, 0}, {id, 1}}));
    EXPECT_EQ (roll.seq.getUndoDepth(), 0);

    press (x, y);
    EXPECT_TRUE (roll.gestures().segmentDragActive);
    // A segment drag reports the same number as a note move, so the number alone does not tell
    // them apart. The armed flag above does.
    EXPECT_EQ (drag (x, y - 50 * FakePointerRoll::rowH), 109);
    auto n = noteOf (id);
    EXPECT_DOUBLE_EQ (n.pitchPoints[0].value, 48.0);
    EXPECT_DOUBLE_EQ (n.pitchPoints[1].value, 48.0);
    // The third point is not part of the segment, so it keeps its value.
    EXPECT_DOUBLE_EQ (n.pitchPoints[2].value, 0.0);
    EXPECT_EQ (roll.hint, "Max pitch bend range reached (+/-48st)");

    // Right by one beat: the segment starts at the first point, so the note's start follows.
    drag (x + FakePointerRoll::ppb, y - 2 * FakePointerRoll::rowH);
    n = noteOf (id);
    EXPECT_TRUE (roll.hint.isEmpty());
    EXPECT_DOUBLE_EQ (n.startBeat, 3.0);
    // The end stays at 4.0 while the start moves from 2.0 to 3.0, so the note shrinks from two
    // beats to one.
    EXPECT_DOUBLE_EQ (n.endBeat(), 4.0);
    EXPECT_DOUBLE_EQ (n.pitchPoints[0].value, 2.0);
    releaseAt (x + FakePointerRoll::ppb, y - 2 * FakePointerRoll::rowH);
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);

    // Far right: the note never becomes shorter than 1/64 beat.
    press (FakePointerRoll::xOf (3.25), FakePointerRoll::rowCentre (62));
    ASSERT_TRUE (roll.gestures().segmentDragActive);
    drag (FakePointerRoll::xOf (3.25) + 10 * FakePointerRoll::ppb, FakePointerRoll::rowCentre (62));
    EXPECT_GE (noteOf (id).lengthBeats, 1.0 / 64.0);
    releaseAt (FakePointerRoll::xOf (3.25) + 10 * FakePointerRoll::ppb, FakePointerRoll::rowCentre (62));
}

TEST_F (MainRoad, MiddlePressesBendStraightenPullHandlesOrPan)
{
    const int id = add (60, 2.0, 2.0);
    std::vector<PitchPoint> curve{{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}};
    curve[0].handleOutX = 0.1;
    curve[0].handleOutY = 0.5;
    curve[1].handleInX = -0.1;
    curve[1].handleInY = -0.5;
    roll.seq.setPitchPoints (id, curve);
    roll.resync();
    const auto middleAt = [this] (float x, float y, bool shift = false)
    {
        auto e = event (x, y, {shift, false, false});
        e.left = false;
        e.middle = true;
        return press::middle (roll, e);
    };
    // The handles bend the curve away from the row centre, so the height at beat 2.6 is taken from
    // the curve itself.
    const float sx = FakePointerRoll::xOf (2.6), sy = FakePointerRoll::pitchToYCentre (roll, id, 2.6);

    // Not the current note: the view pans and nothing is recorded.
    EXPECT_TRUE (middleAt (sx, sy));
    EXPECT_TRUE (roll.gestures().panActive);
    EXPECT_EQ (roll.seq.getUndoDepth(), 0);
    releaseAt (sx, sy);

    roll.current = id;
    EXPECT_TRUE (middleAt (sx, sy));
    EXPECT_TRUE (roll.gestures().curveBendActive);
    EXPECT_EQ (roll.segments, (std::set<std::pair<int, int>>{{id, 0}}));
    releaseAt (sx, sy);
    // 300 ms still counts as a quick second press, and 500 ms further down does not. The 5 px
    // shift between the two presses is tolerated.
    roll.clockMs += 300;
    EXPECT_TRUE (middleAt (sx + 5, sy));
    auto n = noteOf (id);
    EXPECT_FALSE (n.pitchPoints[0].hasHandles()) << "a quick second press straightens the segment";
    EXPECT_FALSE (n.pitchPoints[1].hasHandles());
    releaseAt (sx + 5, sy);

    // A slower second press only bends (selects) again.
    roll.seq.setPitchPoints (id, curve);
    roll.resync();
    // The clock has not moved since the straightening press, so this press must start a new pair.
    // Taken for another quick repeat, it would remove the handles again and the check below would
    // fail.
    middleAt (sx, sy);
    releaseAt (sx, sy);
    roll.clockMs += 500;
    middleAt (sx, sy);
    EXPECT_TRUE (noteOf (id).pitchPoints[0].hasHandles());
    EXPECT_TRUE (roll.gestures().curveBendActive);
    releaseAt (sx, sy);

    // On a point: handles are pulled from it, and only that point is selected, even with Shift.
    const float px = FakePointerRoll::xOf (3.0), py = FakePointerRoll::rowCentre (60);
    EXPECT_TRUE (middleAt (px, py, true));
    EXPECT_TRUE (roll.gestures().handleDragActive);
    EXPECT_EQ (roll.points, (std::set<std::pair<int, int>>{{id, 1}}));
    EXPECT_TRUE (roll.segments.empty());
}

TEST_F (MainRoad, ShiftRightMakesASmartCopyInANewStackGroupAndDragsIt)
{
    const int id = add (60, 2.0, 1.0);
    const float x = FakePointerRoll::xOf (2.5), y = FakePointerRoll::rowCentre (60);
    begin (x, y);
    auto e = event (x, y, {true, false, false});
    e.left = false;
    e.right = true;
    ASSERT_TRUE (press::smartCopy (roll, e));
    ASSERT_EQ (roll.seq.getNoteCount(), 2);
    // The copy becomes the current note and starts on top of the source, so the drag that follows
    // moves the copy and leaves the source at 2.0.
    const int copy = roll.current;
    EXPECT_NE (copy, id);
    EXPECT_GT (noteOf (id).stackGroup, 0);
    EXPECT_EQ (noteOf (copy).stackGroup, noteOf (id).stackGroup);
    drag (x + FakePointerRoll::ppb, y);
    releaseAt (x + FakePointerRoll::ppb, y);
    EXPECT_DOUBLE_EQ (noteOf (copy).startBeat, 3.0);
    EXPECT_DOUBLE_EQ (noteOf (id).startBeat, 2.0);
    // Making the copy, grouping it and moving it undo together.
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
}

TEST_F (MainRoad, TheEndEdgeOfCurvedNotesAddsOneEndPointThatFollowsThePointer)
{
    const int plain = add (60, 2.0, 1.0);
    const int shortCurve = add (64, 2.0, 2.0);
    // This curve ends at half of the two-beat note, so part of the note has no curve. The next one
    // runs to the very end.
    roll.seq.setPitchPoints (shortCurve, {{0.0, 0.0}, {0.5, 2.0}});
    const int fullCurve = add (67, 2.0, 1.0);
    roll.seq.setPitchPoints (fullCurve, {{0.0, 0.0}, {1.0, 1.0}});
    roll.resync();
    roll.selected = {plain, shortCurve, fullCurve};
    roll.current = plain;

    // The pressed plain note's end edge, dragged half a beat left in several events: every note
    // shortens by the same beats.
    const float x = FakePointerRoll::xOf (3.0) - 2, y = FakePointerRoll::rowCentre (60);
    press (x, y);
    ASSERT_TRUE (roll.gestures().resizeActive);
    // Four events of 5 px each add up to half a beat. Several are needed to show that the end
    // point is added once and not once an event.
    for (int k = 1; k <= 4; ++k)
        drag (x - FakePointerRoll::ppb * 0.5f * k / 4.0f, y);
    releaseAt (x - FakePointerRoll::ppb * 0.5f, y);

    EXPECT_DOUBLE_EQ (noteOf (plain).lengthBeats, 0.5);
    // The selected notes lose the same half beat, not the same share of their length: 2.0 becomes
    // 1.5 and 1.0 becomes 0.5.
    EXPECT_DOUBLE_EQ (noteOf (shortCurve).lengthBeats, 1.5);
    EXPECT_DOUBLE_EQ (noteOf (fullCurve).lengthBeats, 0.5);
    EXPECT_EQ (noteOf (fullCurve).pitchPoints.size(), 2u) << "a curve that still ends at t = 1 gets no end point";
    EXPECT_EQ (noteOf (shortCurve).pitchPoints.size(), 3u) << "one that stops short gets one at the release";
    EXPECT_DOUBLE_EQ (noteOf (shortCurve).pitchPoints.back().time, 1.0);
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
}

TEST_F (MainRoad, ACurvedNotesTailDragAddsOneEndPointAndMovesIt)
{
    const int id = add (60, 2.0, 2.0);
    roll.seq.setPitchPoints (id, {{0.0, 0.0}, {0.5, 0.0}});
    roll.resync();
    // Beat 3.7 is 28 px past the last point and 12 px before the note's end, so the press falls on
    // the tail and not in the edge zone.
    const float x = FakePointerRoll::xOf (3.7), y = FakePointerRoll::rowCentre (60);
    press (x, y);
    ASSERT_TRUE (roll.gestures().resizeActive);
    drag (x + FakePointerRoll::ppb, y - 3 * FakePointerRoll::rowH);
    auto n = noteOf (id);
    ASSERT_EQ (n.pitchPoints.size(), 3u);
    EXPECT_DOUBLE_EQ (n.pitchPoints[2].time, 1.0);
    EXPECT_DOUBLE_EQ (n.pitchPoints[2].value, 3.0);
    drag (x + FakePointerRoll::ppb, y - 5 * FakePointerRoll::rowH);
    n = noteOf (id);
    ASSERT_EQ (n.pitchPoints.size(), 3u) << "later events move the same point";
    // Five rows up from the press gives 5. Adding to the value left by the previous event would
    // give 8.
    EXPECT_DOUBLE_EQ (n.pitchPoints[2].value, 5.0);
    releaseAt (x + FakePointerRoll::ppb, y - 5 * FakePointerRoll::rowH);
    // The drag has already made the end point, so the release must not add another.
    EXPECT_EQ (noteOf (id).pitchPoints.size(), 3u);
}

// The end point a tail drag moves lies under the note's pitch LFO: every drag event renders the
// LFOs of a note that has some again, and leaves a note without any alone.
TEST_F (MainRoad, ATailDragRendersTheLfosOfTheNotesWhoseEndPointItMoves)
{
    for (const bool withLfo : { true, false })
    {
        roll.lfoRebuilds = 0;
        // The second round uses pitch 72 because the first note is still in the sequence at 60.
        // The press then finds the new note, and a count of 0 also shows that the earlier note's
        // LFO is left alone.
        const int id = add (withLfo ? 60 : 72, 2.0, 2.0);
        roll.seq.setPitchPoints (id, {{0.0, 0.0}, {0.5, 0.0}});
        if (withLfo)
        {
            PitchLfo l;
            l.startTime = 0.0;
            l.endTime = 0.5;
            l.cycles = 2.0;
            l.shapePoints = {{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}};
            roll.seq.addPitchLfo (id, l);
        }
        roll.resync();
        const float x = FakePointerRoll::xOf (3.7), y = FakePointerRoll::rowCentre (withLfo ? 60 : 72);
        press (x, y);
        ASSERT_TRUE (roll.gestures().resizeActive);
        drag (x + FakePointerRoll::ppb, y - 3 * FakePointerRoll::rowH);
        drag (x + FakePointerRoll::ppb, y - 5 * FakePointerRoll::rowH);
        releaseAt (x + FakePointerRoll::ppb, y - 5 * FakePointerRoll::rowH);
        if (withLfo)
            EXPECT_GE (roll.lfoRebuilds, 2) << "once a drag event at least";
        else
            EXPECT_EQ (roll.lfoRebuilds, 0);
    }
}
