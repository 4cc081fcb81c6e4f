/*
 * Feeds made-up pointer events through the press, drag and release chains of a fake roll and
 * checks what becomes of notes, CC points, pitch curves, sent MIDI and undo steps. A gesture is
 * one press, some drags and one release, in that order, and they share the roll's gesture state
 * and the press position kept by the fixture. Tests that change the sequence directly call resync
 * before the next gesture. A few plain tests call the pitch arithmetic behind the drags without a
 * roll.
 */
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/Release.h"
#include "pianoroll/mouse/ScaleLock.h"
#include "pianoroll/mouse/drags/GroupMove.h"
#include "pianoroll/FakePointerRoll.h"

#include <gtest/gtest.h>

using namespace quillotone;
using testenv::FakePointerRoll;

namespace
{
    // GoogleTest builds a new fixture for each test, so the roll, its sequence and its undo
    // history start afresh.
    struct GroupMove : ::testing::Test
    {
        FakePointerRoll roll;
        // Where the current gesture began. press() sets it; a test that calls presses::run itself
        // has to set both first, or the distances are measured from an older point.
        float pressX = 0, pressY = 0;

        // The distance is the straight line from the press: pressed at (100, 50), an event at
        // (103, 54) is 5 pixels away. The left button counts as down in every event, the release
        // included.
        PointerEvent event (float x, float y, bool alt = false) const
        {
            PointerEvent e;
            e.x = x;
            e.y = y;
            e.alt = alt;
            e.left = true;
            e.distanceFromPress = std::hypot (x - pressX, y - pressY);
            return e;
        }
        // The position is stored before the event is built, so the press itself has distance 0.
        void press (float x, float y)
        {
            pressX = x;
            pressY = y;
            presses::run (roll, event (x, y));
        }
        void drag (float x, float y) { drags::run (roll, event (x, y)); }
        void releaseAt (float x, float y) { release::run (roll, event (x, y)); }
        // Resyncs the roll after the note is complete, so a press right after add() finds it. The
        // id is what the tests keep, since noteOf looks the note up again each time.
        int add (int note, double start, double length, double micro = 0.0)
        {
            const int id = roll.seq.addNote (note, start, length);
            if (micro != 0.0)
                roll.seq.setMicroPitch (id, micro);
            roll.resync();
            return id;
        }
        // Returns a copy of the note as it is now. The id must exist, because an empty result
        // would be dereferenced.
        NoteData noteOf (int id) { return *roll.seq.findNote (id); }
        static float x (double beat) { return FakePointerRoll::xOf (beat); }
        // A fractional pitch is allowed and lands between row centres. A higher pitch has a
        // smaller y, so moving up is written as minus pixels.
        static float y (double pitch) { return FakePointerRoll::rowCentre (pitch); }
    };
} // namespace

TEST (GroupMoveSteps, EqualDivisionGroupsStopWholeAndTransposeKeepsTheRest)
{
    // One step of 19 equal divisions is about 0.632 semitones.
    const double step = 12.0 / 19.0;
    // Each entry is an id with note number, start, length and micro-pitch. The second note sounds
    // at 124.3, so it is the one that meets the ceiling.
    drag::PressSnapshot chord{{1, {120, 0.0, 1.0, 0.0}}, {2, {124, 0.0, 1.0, 0.3}}};
    // 127 - 124.3 = 2.7 semitones: 4 steps of 0.63 fit, 5 do not.
    EXPECT_EQ (drags::clampGroupSteps (chord, 9, step), 4);
    EXPECT_EQ (drags::clampGroupSteps (chord, -3, step), -3);
    drag::PressSnapshot low{{1, {1, 0.0, 1.0, 0.0}}};
    // From note 1 there is one semitone down to 0, and 1 / 0.632 = 1.58, so one whole step fits.
    EXPECT_EQ (drags::clampGroupSteps (low, -5, step), -1);

    const auto [n, micro] = drags::transposeBySteps (60, 0.0, 2, step);
    // Two steps are 1.263 semitones, so 61.263 is split into the nearest note 61 and a micro-pitch
    // of 0.263.
    EXPECT_EQ (n, 61);
    EXPECT_NEAR (61 + micro, 60 + 2 * step, 1e-12);
}

TEST_F (GroupMove, TwelveToneChordsAreSqueezedAtTheTopAndEqualDivisionChordsStopWhole)
{
    const int lo = add (120, 1.0, 1.0), hi = add (125, 1.0, 1.0);
    roll.selected = {lo, hi};
    roll.current = lo;
    press (x (1.5), y (120));
    drag (x (1.5), y (126));
    releaseAt (x (1.5), y (126));
    EXPECT_EQ (noteOf (lo).noteNumber, 126);
    // Six rows up would put the upper note at 131; it stops at 127 while the lower one goes the
    // whole way, so the interval shrinks from 5 to 1.
    EXPECT_EQ (noteOf (hi).noteNumber, 127) << "each note is clamped on its own";
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);

    // Undo changes the sequence behind the roll's back, so the roll is resynced before the second
    // gesture.
    roll.seq.undo();
    roll.resync();
    roll.divisions = 19;
    const double step = 12.0 / 19.0;
    roll.seq.setMicroPitch (hi, 0.0);
    roll.resync();
    press (x (1.5), y (120));
    drag (x (1.5), y (126));
    releaseAt (x (1.5), y (126));
    const auto a = noteOf (lo), b = noteOf (hi);
    EXPECT_NEAR (b.exactPitch() - a.exactPitch(), 5.0, 1e-9) << "the interval is kept";
    EXPECT_LE (b.exactPitch(), 127.0 + 1e-9);
    // The upper note has 2 semitones of room, and 2 / 0.632 = 3.17, so the group stops after three
    // steps, at about 121.9 and 126.9, though the mouse asked for six semitones.
    EXPECT_NEAR (a.exactPitch() - 120.0, 3 * step, 1e-9) << "three steps fit below 127";
}

TEST_F (GroupMove, ScaleLockKeepsMovedNotesInTheScale)
{
    const int a = add (60, 1.0, 1.0), b = add (64, 1.0, 1.0);
    roll.selected = {a, b};
    roll.current = a;
    // The fields are on/off, the root and a mask with one bit for each semitone above the root:
    // 0x0AB5 has bits 0, 2, 4, 5, 7, 9 and 11 set.
    roll.lock = {true, 0, 0x0AB5}; // C major
    press (x (1.5), y (60));
    drag (x (1.5), y (61));
    releaseAt (x (1.5), y (61));
    // 61 lies equally far from C and D and goes to the lower one. Each note is snapped by itself,
    // so the interval grows from 4 to 5.
    EXPECT_EQ (noteOf (a).noteNumber, 60) << "C# is not in C major: down to C";
    EXPECT_EQ (noteOf (b).noteNumber, 65) << "F is";
    // A mix of notes inside the scale (59, 60) and outside it (61, 66, 70); the snapped result has
    // to be a member either way.
    for (const int n : {59, 60, 61, 66, 70})
        EXPECT_TRUE (roll.lock.contains (scale::snapNoteToScale (roll.lock, n))) << n;
    EXPECT_EQ (scale::snapNoteToScale ({}, 61), 61) << "off: unchanged";
}

TEST_F (GroupMove, CCPointsFollowTheNotesAndStopAtBeatZero)
{
    const int lane = roll.seq.addCCLane (1, "Mod", -1);
    // The first point lies under note a (beats 1 to 2), the second under b (2 to 3), and the third
    // under neither.
    roll.seq.setCCLanePoints (lane, {{1.5, 0.5}, {2.5, 0.7}, {6.0, 0.1}});
    const int a = add (60, 1.0, 1.0), b = add (64, 2.0, 1.0);
    roll.selected = {a, b};
    roll.current = a;
    roll.ccFollow = true;
    roll.ccLane = lane;

    press (x (1.5), y (60));
    drag (x (2.5), y (60));
    auto points = roll.seq.findCCLane (lane)->points;
    ASSERT_EQ (points.size(), 3u);
    std::vector<double> times;
    for (const auto& p : points)
        times.push_back (p.time);
    // Sorted so that the check does not depend on the order in which the moved points are stored.
    std::sort (times.begin(), times.end());
    EXPECT_EQ (times, (std::vector<double>{2.5, 3.5, 6.0})) << "only the points under the notes move";

    // Offsets count from the press at 1.5, not from the last drag, so the group goes two beats
    // left of where it began. The points may go only 1.5 beats, which takes 1.5 and 2.5 to 0 and
    // 1.
    drag (x (-0.5), y (60)); // two beats left: the first CC point would pass beat 0
    releaseAt (x (-0.5), y (60));
    times.clear();
    // A named copy keeps the points alive for the whole of the loop below.
    const auto laneNow = *roll.seq.findCCLane (lane);
    for (const auto& p : laneNow.points)
        times.push_back (p.time);
    std::sort (times.begin(), times.end());
    EXPECT_NEAR (times[0], 0.0, 1e-9) << "the earliest stops at beat 0";
    EXPECT_NEAR (times[1], 1.0, 1e-9);
    EXPECT_DOUBLE_EQ (noteOf (a).startBeat, 0.0);
    EXPECT_DOUBLE_EQ (noteOf (b).startBeat, 0.0) << "the notes go on until each reaches 0";
    // Two drag events in one gesture still make a single undo step.
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
}

TEST_F (GroupMove, AGroupsVoicesBendOnTheirChannelsWithoutNewNoteOns)
{
    const int a = add (60, 1.0, 2.0), b = add (64, 1.0, 2.0);
    roll.selected = {a, b};
    roll.current = a;
    press (x (1.5), y (60));
    int ons = 0;
    std::set<int> channels;
    for (const auto& m : roll.sent)
        if (m.isNoteOn())
        {
            ++ons;
            channels.insert (m.getChannel());
        }
    EXPECT_EQ (ons, 2);
    // Pitch wheel acts on a whole channel, so each voice has one to itself and can bend alone.
    EXPECT_EQ (channels, (std::set<int>{2, 3}));

    // Drops the messages of the press, so that what follows was sent by the drag.
    roll.sent.clear();
    drag (x (1.5), y (62));
    // Only the last wheel value of each channel is kept, which is the one that sounds.
    std::map<int, int> wheels;
    for (const auto& m : roll.sent)
    {
        EXPECT_FALSE (m.isNoteOn());
        if (m.isPitchWheel())
            wheels[m.getChannel()] = m.getPitchWheelValue();
    }
    // The wheel rests at 8192 and its upper half spans 48 semitones here, so two semitones are 341
    // units and the value is 8533.
    const int twoSemitones = 8192 + (int) std::lround (2 * 8192.0 / 48);
    EXPECT_EQ (wheels, (std::map<int, int>{{2, twoSemitones}, {3, twoSemitones}}));
    releaseAt (x (1.5), y (62));
}

// ---- One note dragged by its body ----

namespace
{
    // Works on its own copy, so the position and the distance from the press stay as event() made
    // them.
    PointerEvent withCtrl (PointerEvent e)
    {
        e.ctrl = true;
        return e;
    }
} // namespace

TEST_F (GroupMove, ABodyDragWobblesInPlaceAndCtrlLeavesAFractionTheNextSnappedDragTakesOut)
{
    const int id = add (60, 2.0, 1.0);
    press (x (2.5), y (60));
    // At 40 pixels a beat this is 0.1 beat, which snaps back to the old start.
    drag (x (2.5) + 4.0f, y (60)); // a tenth of a beat: under half a grid step
    EXPECT_DOUBLE_EQ (noteOf (id).startBeat, 2.0);
    // Ctrl: 1.3 rows up, free.
    drags::run (roll, withCtrl (event (x (2.5), y (60) - 13.0f)));
    auto n = noteOf (id);
    EXPECT_EQ (n.noteNumber, 61);
    // The looser tolerance allows for pixel positions held as floats.
    EXPECT_NEAR (n.microPitch, 0.3, 1e-4);
    releaseAt (x (2.5), y (60) - 13.0f);
    // The snapped and the free drag belong to one gesture, hence one undo step.
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);

    // The next drag, snapped, one row up: the fraction goes, the row is whole.
    press (x (2.5), y (61.3));
    drag (x (2.5), y (62.3));
    releaseAt (x (2.5), y (62.3));
    n = noteOf (id);
    EXPECT_EQ (n.noteNumber, 62);
    // The note stood at 61.3. One row up would be 62.3, but the snapped drag takes the leftover
    // 0.3 away.
    EXPECT_NEAR (n.microPitch, 0.0, 1e-9);
    EXPECT_EQ (roll.seq.getUndoDepth(), 2);
}

TEST_F (GroupMove, AnEqualDivisionBodyDragLandsOnTheDivisionsGrid)
{
    roll.divisions = 19;
    const double step = 12.0 / 19.0;
    const int id = add (60, 2.0, 1.0);
    press (x (2.5), y (60));
    // 2.4 semitones up: the nearest 19-step pitch is 4 steps (2.526) above 60.
    drag (x (2.5), y (60) - 24.0f);
    releaseAt (x (2.5), y (60) - 24.0f);
    const auto n = noteOf (id);
    EXPECT_NEAR (n.exactPitch(), 60.0 + 4 * step, 1e-9);
    // 62.526 is nearer to 63 than to 62, so the note number steps up and the micro-pitch is about
    // -0.474.
    EXPECT_EQ (n.noteNumber, 63);
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
}

TEST (BodyPitch, SnappedFreeAndDivisionRules)
{
    const drag::NoteAtPress at{60, 0.0, 1.0, 0.2};
    struct Case
    {
        // p is the drag in semitones, up being positive, and carried is the leftover fraction that
        // a snapped drag removes. In the third row 60.2 + 1.4 = 61.6, stored as 62 - 0.4; in the
        // last 60.2 - 0.3 = 59.9, stored as 60 - 0.1.
        double p;
        bool snapped;
        double carried;
        int note;
        double micro;
    } cases[] = {
        {1.4, true, 0.0, 61, 0.2},   // whole rows; the note's own micro-pitch stays
        {1.4, true, 0.2, 61, 0.0},   // a carried fraction is taken back out
        {1.4, false, 0.0, 62, -0.4}, // 0.2 + 0.4 passes half a semitone: the note steps
        {-0.3, false, 0.0, 60, -0.1},
    };
    for (const auto& c : cases)
    {
        const auto r = drags::bodyPitch (at, c.p, c.snapped, c.carried, false, {});
        EXPECT_EQ (r.noteNumber, c.note) << c.p << " snapped " << c.snapped;
        EXPECT_NEAR (r.micro, c.micro, 1e-9) << c.p << " snapped " << c.snapped;
    }
}

// ---- The same point of every selected note ----

namespace
{
    // Points evenly spread over the note from time 0 to 1, all at value 0; three give 0, 0.5 and
    // 1. It needs a count of at least 2, since it divides by count - 1.
    std::vector<PitchPoint> flat (int count)
    {
        std::vector<PitchPoint> points;
        for (int i = 0; i < count; ++i)
            points.push_back ({(double) i / (count - 1), 0.0});
        return points;
    }
} // namespace

TEST_F (GroupMove, TheLastPointOfEverySelectedNoteMovesTogetherAndBareNotesFollow)
{
    // Lengths differ on purpose of the check: the last points lie at beats 3, 4 and 2, so they
    // have to be matched by being last and not by their beat.
    const int a = add (60, 1.0, 2.0), b = add (64, 1.0, 3.0), c = add (67, 1.0, 1.0), bare = add (50, 1.0, 2.0);
    roll.seq.setPitchPoints (a, flat (2));
    roll.seq.setPitchPoints (b, flat (3));
    roll.seq.setPitchPoints (c, flat (5));
    PitchLfo lfo; // under b's moving last point: rendered again on every drag event
    lfo.startTime = 0.5;
    lfo.endTime = 1.0;
    lfo.cycles = 2.0;
    lfo.shapePoints = {{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}};
    roll.seq.addPitchLfo (b, lfo);
    roll.resync();
    roll.selected = {a, b, c, bare};
    roll.current = a;

    press (x (3.0), y (60)); // a's last point
    EXPECT_EQ (roll.status, "Moving the last point of every selected note  -  Shift: stretch the notes");
    // Pairs of note id and point index. The last index is the count less one, so it differs from
    // note to note, and the bare note has no entry.
    EXPECT_EQ (roll.points, (std::set<std::pair<int, int>>{{a, 1}, {b, 2}, {c, 4}}));
    // Ten events of 0.05 beat and 2 pixels each, so the number of LFO rebuilds can be compared
    // with the number of drag events.
    for (int k = 1; k <= 10; ++k)
        drag (x (3.0 + 0.05 * k), y (60) - 2.0f * (float) k); // half a beat right, two rows up
    releaseAt (x (3.5), y (60) - 20.0f);
    EXPECT_EQ (roll.lfoRebuilds, 10) << "b's LFO once a drag event, the notes without LFOs never";
    EXPECT_NEAR (noteOf (a).pitchPoints.back().value, 2.0, 1e-9);
    EXPECT_NEAR (noteOf (b).pitchPoints.back().value, 2.0, 1e-9);
    EXPECT_NEAR (noteOf (c).pitchPoints.back().value, 2.0, 1e-9);
    // Half a beat is added to each length, whatever it was: 2 becomes 2.5 and 3 becomes 3.5.
    EXPECT_DOUBLE_EQ (noteOf (a).lengthBeats, 2.5) << "the end follows its last point";
    EXPECT_DOUBLE_EQ (noteOf (b).lengthBeats, 3.5);
    EXPECT_DOUBLE_EQ (noteOf (bare).lengthBeats, 2.5) << "a note without a curve changes its end, without Shift";
    EXPECT_DOUBLE_EQ (noteOf (b).pitchPoints[1].value, 0.0) << "middle points stay";
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
}

TEST_F (GroupMove, AMiddlePointOnlyInNotesWithAsManyPointsAndShiftStretchesWithinTheRange)
{
    const int a = add (60, 1.0, 2.0), b = add (64, 4.0, 2.0), c = add (67, 7.0, 2.0);
    roll.seq.setPitchPoints (a, flat (3));
    roll.seq.setPitchPoints (b, flat (3));
    roll.seq.setPitchPoints (c, flat (5));
    roll.resync();
    roll.selected = {a, b, c};
    roll.current = a;
    // Note a runs from beat 1 to 3, so its middle point, at half its length, lies at beat 2.
    press (x (2.0), y (60));
    // Note c has five points, so its index 1 is no middle point and it is left out.
    EXPECT_EQ (roll.points, (std::set<std::pair<int, int>>{{a, 1}, {b, 1}}));
    EXPECT_TRUE (roll.status.isEmpty()) << "no message for a middle point";
    releaseAt (x (2.0), y (60));

    // Shift on the last point: the curved notes stretch, their end point held within +/-R.
    roll.range = 2;
    roll.status = {};
    // The press below goes straight to presses::run, so its origin is set by hand.
    pressX = x (3.0);
    pressY = y (60);
    PointerEvent e = event (pressX, pressY);
    presses::run (roll, e);
    e = event (x (4.0), y (60) - 50.0f);
    // Shift is held for the drag and the release but not for the press. One beat right takes the
    // lengths from 2 to 3, and c takes part because every curve has a last point.
    e.shift = true;
    drags::run (roll, e);
    release::run (roll, e);
    EXPECT_DOUBLE_EQ (noteOf (a).lengthBeats, 3.0);
    EXPECT_DOUBLE_EQ (noteOf (c).lengthBeats, 3.0);
    EXPECT_NEAR (noteOf (a).pitchPoints.back().value, 2.0, 1e-9) << "+5 rows held at the bend range of 2";
}

TEST_F (GroupMove, AShiftDuplicatedGroupTakesCopiesOfItsCCPointsAndIsOneUndoStep)
{
    const int lane = roll.seq.addCCLane (1, "Mod", -1);
    roll.seq.setCCLanePoints (lane, {{1.5, 0.5}, {6.0, 0.1}});
    // The CC point at 1.5 lies under a and also at the start of b, yet the checks below expect a
    // single copy of it.
    const int a = add (60, 1.0, 1.0), b = add (64, 1.5, 1.0);
    roll.selected = {a, b};
    roll.current = a;
    roll.ccFollow = true;
    roll.ccLane = lane;

    pressX = x (1.2);
    pressY = y (60);
    PointerEvent e = event (pressX, pressY);
    e.shift = true;
    presses::run (roll, e);
    e = event (pressX + 4.0f, pressY);
    e.shift = true;
    drags::run (roll, e);
    EXPECT_EQ (roll.seq.getNoteCount(), 2) << "4 px: nothing yet";
    // Two beats to the right of the press, far enough for the copies to appear.
    e = event (x (3.2), pressY);
    e.shift = true;
    drags::run (roll, e);
    release::run (roll, e);

    ASSERT_EQ (roll.seq.getNoteCount(), 4);
    EXPECT_DOUBLE_EQ (noteOf (a).startBeat, 1.0) << "the sources stay";
    EXPECT_EQ (roll.selected.size(), 2u);
    // The selection has passed from the sources to the copies.
    EXPECT_EQ (roll.selected.count (a), 0u);
    std::vector<double> times;
    const auto laneNow = *roll.seq.findCCLane (lane);
    for (const auto& p : laneNow.points)
        times.push_back (p.time);
    std::sort (times.begin(), times.end());
    ASSERT_EQ (times.size(), 3u);
    EXPECT_DOUBLE_EQ (times[0], 1.5) << "the source point stays";
    // The copy moves by the same two beats as the notes, from 1.5 to 3.5.
    EXPECT_NEAR (times[1], 3.5, 1e-6) << "its copy moved with the copies";
    EXPECT_DOUBLE_EQ (times[2], 6.0);
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
    roll.seq.undo();
    EXPECT_EQ (roll.seq.getNoteCount(), 2) << "one Undo removes the copies";
}

TEST_F (GroupMove, ScaleLockKeepsADraggedPitchPointOnTheScale)
{
    const int a = add (60, 1.0, 2.0);
    roll.seq.setPitchPoints (a, {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}});
    roll.resync();
    roll.lock = {true, 0, 0x0AB5}; // C major
    press (x (2.0), y (60));
    drag (x (2.0), y (61)); // C#: not in the scale
    releaseAt (x (2.0), y (61));
    // The sounding pitch is what gets snapped, the note plus the point's value: 60 + 1 goes down
    // to 60, so the value returns to 0.
    EXPECT_NEAR (noteOf (a).pitchPoints[1].value, 0.0, 1e-9);
    press (x (2.0), y (60));
    // 60 + 2 is in the scale, so the value is kept as dragged.
    drag (x (2.0), y (62)); // D is
    releaseAt (x (2.0), y (62));
    EXPECT_NEAR (noteOf (a).pitchPoints[1].value, 2.0, 1e-9);
}

TEST_F (GroupMove, ASegmentDraggedUnderScaleLockLandsBothPointsOnTheScale)
{
    const struct
    {
        bool lock;
        float rowsUp;
        double first, second; // the segment's values after the drag (0 and 2 at the press)
    } cases[] = {
        {false, 1.0f, 1.0, 3.0},
        {true, 1.0f, 0.0, 2.0}, // C# and D# go down to C and D
        {true, 2.0f, 2.0, 4.0}, // D and E are in C major
        {true, -1.0f, -1.0, 0.0}, // B stays; C# goes down to C
    };
    // The fixture is shared by all cases, so each pass clears the notes and sets lock, selection
    // and points again.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rowsUp);
        roll.seq.clearNotes();
        const int a = add (60, 1.0, 2.0);
        roll.seq.setPitchPoints (a, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 2.0}});
        roll.resync();
        roll.lock = {c.lock, 0, 0x0AB5};
        roll.current = a;
        roll.selected = {a};
        // The segment from point 0 to point 1 is marked as chosen and no single point is, before
        // the press lands on it.
        roll.segments = {{a, 0}};
        roll.points.clear();
        // On the segment a quarter of the way: the curve passes 1 semitone up there.
        const float px = x (1.5), py = FakePointerRoll::pitchToYCentre (roll, a, 1.5);
        press (px, py);
        // Stops here if the press took something else, since the values below would then come from
        // another kind of drag.
        ASSERT_TRUE (roll.gestureState.segmentDragActive);
        drag (px, py - c.rowsUp * FakePointerRoll::rowH);
        releaseAt (px, py - c.rowsUp * FakePointerRoll::rowH);
        const auto n = noteOf (a);
        EXPECT_NEAR (n.pitchPoints[0].value, c.first, 1e-9);
        // Each end is snapped on its own, so the segment can change its slope: one row down under
        // the lock takes 0 and 2 to -1 and 0.
        EXPECT_NEAR (n.pitchPoints[1].value, c.second, 1e-9);
        EXPECT_NEAR (n.pitchPoints[2].value, 2.0, 1e-9) << "the other point stays";
    }
}
