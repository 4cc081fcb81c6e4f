/*
 * Plays pointer gestures against a fake roll and checks what drawing, key glissando and scrub
 * drags do to it. Beats and pitches are turned into pixels, sent through the press chain and then
 * the drag chain, with the original press point passed along in every drag event. Results are read
 * back from the note sequence, the gesture and audition state, and the list of MIDI messages the
 * roll has sent. A drag needs the state its press left behind, so the tests either press first or
 * set that state by hand.
 */
#include "pianoroll/FakePointerRoll.h"
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/Release.h"
#include "pianoroll/panels/TopBarPress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillotone;
using testenv::FakePointerRoll;
using testenv::PointerMods;

namespace
{
    // A Pencil press on empty grid at (beat, pitch): the note it draws is shaped by the drag.
    struct DrawnNote
    {
        // The press event is its own press point. Its modifiers are left empty; in the drags below
        // they are given in the order Shift, Ctrl, Alt.
        explicit DrawnNote (double beat = 2.1, double pitch = 60.0)
            : press (FakePointerRoll::xOf (beat), FakePointerRoll::rowCentre (pitch))
        {
            presses::run (roll, testenv::pointerAt (press.x, press.y, {}, press));
            // Kept here so that later checks find the drawn note by id, whatever the drags do to
            // its pitch and start.
            id = roll.gestures().newNoteId;
        }
        int drag (double beat, double pitch, PointerMods m = {})
        {
            const float x = FakePointerRoll::xOf (beat), y = FakePointerRoll::rowCentre (pitch);
            return drags::run (roll, testenv::pointerAt (x, y, m, press)).number;
        }
        // Returns a copy, so a value read before a drag does not change with it. The note must
        // still exist, as the lookup is dereferenced directly.
        NoteData note() { return *roll.seq.findNote (id); }
        // Reads the first curve point only; a note without points counts as offset 0.
        double curveOffset()
        {
            const auto n = note();
            return n.pitchPoints.empty() ? 0.0 : n.pitchPoints.front().value;
        }
        int countSent (int status) const
        {
            int count = 0;
            // The low four bits of a channel message's status byte hold the channel, so masking
            // them off counts a message type on any channel: 0x9F and 0x90 both count as note-on.
            for (const auto& m : roll.sent)
                count += (m.getRawData()[0] & 0xF0) == status ? 1 : 0;
            return count;
        }

        FakePointerRoll roll;
        juce::Point<float> press;
        int id = -1;
    };
} // namespace

TEST (DrawingDrags, AShiftDragSetsTheLengthInWholeGridStepsOfAtLeastOneStep)
{
    struct Case
    {
        double pointerBeat;
        bool alt;
    } cases[] = {
        {3.37, false}, {2.2, false}, {1.0, false}, {5.9, false}, // right, inside the first step, left of the start
        {3.37, true}, {2.2, true}, {0.5, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "beat " << c.pointerBeat << (c.alt ? " with Alt" : ""));
        // A new roll and note for each case, so no length carries over from the case before.
        DrawnNote drawn;
        const double start = drawn.note().startBeat;
        EXPECT_EQ (drawn.drag (c.pointerBeat, 60.0, {true, false, c.alt}), 41);
        const double length = drawn.note().lengthBeats;
        // A 1/32 beat is the floor in both modes. With Alt, beat 3.37 gives 3.37 - 2.0 = 1.37,
        // while 0.5 lies left of the start and falls back to 1/32.
        EXPECT_GE (length, 1.0 / 32.0 - 1e-12);
        EXPECT_DOUBLE_EQ (drawn.note().startBeat, start) << "a length drag keeps the start";
        EXPECT_EQ (drawn.note().noteNumber, 60);
        // The looser tolerance allows for the beat passing through a float pixel position on its
        // way to the roll.
        if (c.alt)
            EXPECT_NEAR (length, std::max (1.0 / 32.0, c.pointerBeat - start), 1e-5) << "Alt leaves the end free";
        else
        {
            const double steps = length / drawn.roll.gridStepBeats();
            EXPECT_GE (steps, 1.0 - 1e-9);
            EXPECT_NEAR (steps, std::round (steps), 1e-9) << "whole grid steps";
            // Left of the start the difference is negative, -1 for beat 1.0, and the length stays
            // at one step of 0.25.
            EXPECT_NEAR (length, std::max (0.25, drawn.roll.snapBeat (c.pointerBeat) - start), 1e-9);
        }
    }
}

TEST (DrawingDrags, WithoutShiftTheDrawnNoteFollowsThePointerToASnappedPlace)
{
    DrawnNote drawn;
    const double length = drawn.note().lengthBeats;
    drawn.drag (2.1, 60.3); // under 4 px: still a click
    EXPECT_DOUBLE_EQ (drawn.note().startBeat, 2.0);
    // The pointer is now far enough from the press to count as a drag. Beat 4.4 snaps to 4.5, and
    // moving must not touch the length.
    drawn.drag (4.4, 63.0);
    EXPECT_EQ (drawn.note().noteNumber, 63);
    EXPECT_DOUBLE_EQ (drawn.note().startBeat, 4.5);
    EXPECT_DOUBLE_EQ (drawn.note().lengthBeats, length);
    drawn.drag (4.4, 63.0, {false, false, true});
    EXPECT_NEAR (drawn.note().startBeat, 4.4, 1e-5) << "Alt places it unsnapped";
    drawn.drag (-3.0, 62.0);
    EXPECT_DOUBLE_EQ (drawn.note().startBeat, 0.0) << "never before the start";
}

// Ctrl leaves the free fraction on the curve with the whole row as the note; the next event without
// Ctrl takes it back off.
TEST (DrawingDrags, CtrlCarriesTheFreeFractionOnTheCurveUntilItIsLetGo)
{
    DrawnNote drawn;
    // 61.3 splits into row 61 and 0.3 on the curve.
    drawn.drag (2.1, 61.3, {false, true, false});
    EXPECT_EQ (drawn.note().noteNumber, 61);
    ASSERT_GE (drawn.note().pitchPoints.size(), 1u);
    EXPECT_NEAR (drawn.curveOffset(), 0.3, 1e-4);
    // 60.8 is nearest to row 61, leaving -0.2. Adding to the earlier 0.3 would have given 0.1.
    drawn.drag (2.1, 60.8, {false, true, false});
    EXPECT_EQ (drawn.note().noteNumber, 61);
    EXPECT_NEAR (drawn.curveOffset(), -0.2, 1e-4) << "the offset is replaced, not added";
    const auto shaped = drawn.note();
    // The offset belongs to the whole curve, so the points must share it, not just the first.
    for (const auto& p : shaped.pitchPoints)
        EXPECT_NEAR (p.value, -0.2, 1e-4);

    // Same pointer position as before, so letting go of Ctrl is the only change.
    drawn.drag (2.1, 60.8);
    EXPECT_EQ (drawn.note().noteNumber, 61);
    EXPECT_NEAR (drawn.curveOffset(), 0.0, 1e-9) << "Ctrl let go: the fraction is off the curve";
    EXPECT_EQ (drawn.roll.gestures().carriedNoteId, drawn.id);
    EXPECT_DOUBLE_EQ (drawn.roll.gestures().carriedFraction, 0.0) << "nothing left for a later drag to take out";
}

TEST (DrawingDrags, OnAnEqualDivisionTheMicroPitchCarriesTheStep)
{
    DrawnNote drawn;
    // 24 divisions make a step of half a semitone. 61.6 snaps to 61.5, which is stored as note 62
    // with micro pitch -0.5.
    drawn.roll.divisions = 24;
    drawn.drag (2.1, 61.6);
    EXPECT_EQ (drawn.note().noteNumber, 62);
    EXPECT_NEAR (drawn.note().microPitch, -0.5, 1e-9) << "61.5 is the nearest quarter tone";
    // The sounding pitch is now the free 61.6: note 62 with -0.4 on the curve. The micro pitch has
    // to return to 0, or the earlier -0.5 would be counted as well.
    drawn.drag (2.1, 61.6, {false, true, false});
    EXPECT_NEAR (drawn.note().microPitch, 0.0, 1e-9) << "with Ctrl the curve has the fraction";
    EXPECT_NEAR (drawn.curveOffset(), -0.4, 1e-4);
}

// The audition changes note only when the rounded pitch changes; between whole notes only the wheel
// moves (with Ctrl), and on the 12-tone grid a plain drag within the row sends nothing.
TEST (DrawingDrags, TheAuditionChangesNoteOnlyWhenTheRoundedPitchChanges)
{
    DrawnNote drawn;
    ASSERT_EQ (drawn.countSent (0x90), 1);
    // Taken after the press, so the press's own note-on and wheel do not count as sent by the
    // drag.
    const auto sentAtPress = drawn.roll.sent.size();
    drawn.drag (3.0, 60.0);
    EXPECT_EQ (drawn.roll.sent.size(), sentAtPress) << "same row, no Ctrl: nothing";
    drawn.drag (3.0, 60.2, {false, true, false});
    drawn.drag (3.0, 60.4, {false, true, false});
    EXPECT_EQ (drawn.countSent (0x90), 1);
    EXPECT_EQ (drawn.countSent (0xE0), 3) << "the press's wheel and one per Ctrl event";
    // 60.7 rounds to 61, so the old note ends and a new one starts; 60.2 and 60.4 still rounded to
    // 60.
    drawn.drag (3.0, 60.7, {false, true, false});
    EXPECT_EQ (drawn.countSent (0x90), 2);
    EXPECT_EQ (drawn.countSent (0x80), 1);
    EXPECT_EQ (drawn.roll.audition().auditionNote, 61);
    EXPECT_EQ (drawn.roll.sent.back().getNoteNumber(), 61);
}

// Along the key column each new row sounds once: note-off for the last key, the row's wheel and a
// note-on at velocity 100 on channel 16. Repeated rows, rows beyond 0..127 and the pointer right of
// the keys change nothing.
TEST (DrawingDrags, TheKeyGlissandoSoundsEachNewRowOnce)
{
    FakePointerRoll roll;
    const float keyX = roll.keyWidth * 0.5f;
    const juce::Point<float> press (keyX, FakePointerRoll::rowCentre (60));
    const auto event = [&] (float x, double pitch) { return testenv::pointerAt (x, FakePointerRoll::rowCentre (pitch), {}, press); };
    topbarpress::keyAuditionPress (roll, event (keyX, 60));
    // The press stores the sounding key. The glissando compares with it, which is why the first
    // step, at 60.2, stays silent.
    ASSERT_EQ (roll.gestures().later.pianoKeyAuditionNote, 60);
    roll.sent.clear();

    struct Step
    {
        float x;
        double pitch;
        bool sounds;
    } steps[] = {
        {keyX, 60.2, false},                 // the same row
        {keyX, 62, true},
        {keyX + roll.keyWidth, 64, false},   // right of the keys: the last key keeps sounding
        {keyX, 128.4, false},                // above the top row
        {keyX, 64, true},
    };
    // The key whose note-off is expected next. It moves on only when a step sounds, so after the
    // two silent steps the note-off is still for 62.
    int previous = 60;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.pitch);
        // Cleared for every step, so the count of three below covers this step alone. It also
        // shows that rows jumped over, such as 63 between 62 and 64, are not sounded.
        roll.sent.clear();
        EXPECT_EQ (drags::run (roll, event (s.x, s.pitch)).number, 40);
        if (!s.sounds)
        {
            EXPECT_TRUE (roll.sent.empty());
            continue;
        }
        const int n = (int) std::lround (s.pitch);
        ASSERT_EQ (roll.sent.size(), 3u);
        EXPECT_TRUE (roll.sent[0].isNoteOff() && roll.sent[0].getNoteNumber() == previous);
        EXPECT_TRUE (roll.sent[1].isPitchWheel() && roll.sent[1].getPitchWheelValue() == roll.rowTuningBend (n));
        EXPECT_TRUE (roll.sent[2].isNoteOn() && roll.sent[2].getNoteNumber() == n && roll.sent[2].getVelocity() == 100);
        EXPECT_EQ (roll.sent[2].getChannel(), 16);
        EXPECT_EQ (roll.gestures().later.pianoKeyAuditionNote, n);
        previous = n;
    }
    roll.sent.clear();
    release::run (roll, event (keyX, 64));
    EXPECT_TRUE (std::any_of (roll.sent.begin(), roll.sent.end(), [] (const juce::MidiMessage& m) { return m.isNoteOff() && m.getNoteNumber() == 64; }))
        << "the release ends the last key";
}

TEST (DrawingDrags, TheScrubHoldsAtTheEdgesOfTheNoteArea)
{
    FakePointerRoll roll;
    roll.seq.addNote (60, 0.0, 40.0);
    roll.resync();
    // Set directly, in place of the press that would start a scrub.
    roll.gestures().scrubActive = true;
    const auto area = roll.noteArea();
    // One position left of the area, one right of it and one inside, where the pointer is followed
    // unchanged.
    for (const float x : {area.getX() - 30.0f, area.getRight() + 50.0f, area.getCentreX()})
    {
        SCOPED_TRACE (x);
        EXPECT_EQ (drags::run (roll, testenv::pointerAt (x, 300.0f, {}, {100.0f, 300.0f})).number, 3);
        const float held = std::clamp (x, area.getX(), area.getRight());
        EXPECT_FLOAT_EQ (roll.gestures().scrubX, held);
        // The beat comes from the held position, not from the raw pointer, and does not go below
        // 0.
        EXPECT_NEAR (roll.audition().scrubBeat, std::max (0.0, roll.xToBeat (held)), 1e-9);
    }
}
