/*
 * Drives the note editing calls of NoteSequence and checks two things after them: what the stored
 * notes hold, and whether the version went up. Publishing a snapshot raises the version by one, so
 * the tests read it before a call and compare it afterwards; a call that changes nothing may or
 * may not publish, and that choice is pinned call by call. Most tests load hand-built notes with
 * setNotes, make one edit and read the result back by id through stored. Curve times are fractions
 * of the note, which is why the length and resize tests expect them to be rescaled.
 */
#include "EditingTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace editing_test;

namespace
{
    // The shortest length a note may have; zero, NaN and too small lengths must all end up here.
    constexpr double kMin = NoteData::kMinLengthBeats;

    // A lane without data is filled with a flat line of two points, at full level for pressure and
    // at the middle for slide and pan.
    void expectDefaultLanes (const NoteData& n)
    {
        EXPECT_EQ (n.pressurePoints, points ({{0.0, 1.0}, {1.0, 1.0}}));
        EXPECT_EQ (n.slidePoints, points ({{0.0, 0.5}, {1.0, 0.5}}));
        EXPECT_EQ (n.panPoints, points ({{0.0, 0.5}, {1.0, 0.5}}));
    }
} // namespace

TEST (NoteEditing, AddNoteBuildsADefaultNoteAndPublishes)
{
    // Ids start at 1 and the version at 0, so two added notes leave the version at 2.
    NoteSequence seq;
    EXPECT_EQ (seq.addNote (64, 2.0, 0.5), 1);
    EXPECT_EQ (seq.addNote (65, 3.0, 0.5), 2);
    EXPECT_EQ (seq.getVersion(), 2u);

    // The reference taken below points into the snapshot, so the guard has to stay alive as long
    // as it is used.
    auto guard = seq.acquireNotesSnapshot();
    ASSERT_EQ (guard.notes().size(), 2u);
    const NoteData& n = guard.notes()[0];
    EXPECT_EQ (n.id, 1);
    EXPECT_EQ (n.noteNumber, 64);
    EXPECT_EQ (n.startBeat, 2.0);
    EXPECT_EQ (n.lengthBeats, 0.5);
    EXPECT_EQ (n.velocity, 100);
    // The pitch curve stays empty, which stands for a flat pitch; unlike the three lanes it gets
    // no default line.
    EXPECT_TRUE (n.pitchPoints.empty());
    expectDefaultLanes (n);
}

// Every way a note enters the list keeps its place within range.
TEST (NoteEditing, NotesEnteringTheListAreClamped)
{
    // NaN compares false with everything, so a plain range check would let it through. As a start
    // it must become 0.0 and as a length the minimum.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        int noteNumber;
        double start, length;
        int expectedNote;
        double expectedStart, expectedLength;
    } cases[] = {
        {200, -1.0, 0.0, 127, 0.0, kMin},
        {-5, 3.0, 2.0, 0, 3.0, 2.0},
        {60, nan, nan, 60, 0.0, kMin},
        {60, 1.0, 0.001, 60, 1.0, kMin},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.noteNumber) + " at " + std::to_string (c.start));
        // One check serves all four ways in: addNote, replaceNotes, insertNote and replaceNote.
        const auto check = [&] (const NoteData& n)
        {
            EXPECT_EQ (n.noteNumber, c.expectedNote);
            EXPECT_EQ (n.startBeat, c.expectedStart);
            EXPECT_EQ (n.lengthBeats, c.expectedLength);
        };

        NoteSequence seq;
        check (stored (seq, seq.addNote (c.noteNumber, c.start, c.length)));

        NoteSequence::NoteList added{makeNote (0, c.noteNumber, c.start, c.length)};
        // Velocity 0 has to become 1, since MIDI reads a note-on with velocity 0 as a note-off.
        // Channel 22 goes to 15, the last of sixteen counted from zero, and micro pitch stops at
        // half a semitone.
        added[0].velocity = 0;
        added[0].outputChannel = 22;
        added[0].microPitch = -3.0;
        const auto ids = seq.replaceNotes ({}, added);
        ASSERT_EQ (ids.size(), 1u);
        const NoteData viaReplace = stored (seq, *ids.begin());
        check (viaReplace);
        EXPECT_EQ (viaReplace.velocity, 1);
        EXPECT_EQ (viaReplace.outputChannel, 15);
        EXPECT_EQ (viaReplace.microPitch, -0.5);

        check (stored (seq, seq.insertNote (makeNote (0, c.noteNumber, c.start, c.length))));

        // A valid note is overwritten with the out-of-range one. The replacement carries id 99,
        // but the note must still be found under its own id.
        const int id = seq.addNote (60, 0.0, 1.0);
        seq.replaceNote (id, makeNote (99, c.noteNumber, c.start, c.length));
        check (stored (seq, id));
    }
}

TEST (NoteEditing, ReplaceNotesSwapsNotesInOneStep)
{
    // The three notes take ids 1 to 3, so the two added by the swap get 4 and 5.
    NoteSequence seq;
    const int a = seq.addNote (60, 0.0, 1.0);
    const int b = seq.addNote (62, 1.0, 1.0);
    const int c = seq.addNote (64, 2.0, 1.0);
    const auto before = seq.getVersion();

    NoteData withPan = makeNote (0, 70, 4.0);
    withPan.panPoints = points ({{0.0, 0.1}});
    NoteSequence::NoteList added{makeNote (0, 67, 3.0), withPan};
    // 999 belongs to no note and is passed over; it neither fails the call nor stops the other
    // removals.
    const auto ids = seq.replaceNotes ({a, c, 999}, added);

    EXPECT_EQ (seq.getVersion(), before + 1) << "one publication for the whole swap";
    EXPECT_EQ (ids, (std::set<int>{4, 5}));
    EXPECT_EQ (added[0].id, 4) << "the caller's list learns the ids";
    EXPECT_EQ (added[1].id, 5);

    const auto notes = seq.getNotes();
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].id, b) << "survivors keep their order, new notes go at the end";
    EXPECT_EQ (notes[1].id, 4);
    expectDefaultLanes (notes[1]);
    EXPECT_EQ (notes[2].panPoints, points ({{0.0, 0.1}})) << "a filled lane is kept";

    // The call writes ids back into the list it is given, so even an empty one is passed as a
    // named variable.
    NoteSequence::NoteList none;
    EXPECT_TRUE (seq.replaceNotes ({b}, none).empty());
    EXPECT_EQ (seq.getVersion(), before + 2) << "removing only still publishes";
    EXPECT_EQ (seq.getNoteCount(), 2);
}

TEST (NoteEditing, RemoveNotePublishesEvenForAnUnknownId)
{
    NoteSequence seq;
    const int id = seq.addNote (60, 0.0, 1.0);
    const auto v = seq.getVersion();
    // The scalar setters leave the version alone for an unknown id; removal does not, and callers
    // may see a new version with the same notes.
    seq.removeNote (12345);
    EXPECT_EQ (seq.getVersion(), v + 1);
    EXPECT_EQ (seq.getNoteCount(), 1);
    seq.removeNote (id);
    EXPECT_EQ (seq.getNoteCount(), 0);
}

TEST (NoteEditing, ScalarSettersClampAndPublish)
{
    using Set = std::function<void (NoteSequence&, int)>;
    using Get = std::function<double (const NoteData&)>;
    // The getter returns double so that integer, float and bool fields share one expected column;
    // a set flag reads as 1.
    struct Case
    {
        const char* name;
        Set set;
        Get get;
        double expected;
    } cases[] = {
        {"velocity 0", [] (NoteSequence& s, int id) { s.setVelocity (id, 0); },
         [] (const NoteData& n) { return n.velocity; }, 1},
        {"velocity 200", [] (NoteSequence& s, int id) { s.setVelocity (id, 200); },
         [] (const NoteData& n) { return n.velocity; }, 127},
        {"velocity 90", [] (NoteSequence& s, int id) { s.setVelocity (id, 90); },
         [] (const NoteData& n) { return n.velocity; }, 90},
        {"release -3", [] (NoteSequence& s, int id) { s.setReleaseVelocity (id, -3); },
         [] (const NoteData& n) { return n.releaseVelocity; }, 0},
        {"release 300", [] (NoteSequence& s, int id) { s.setReleaseVelocity (id, 300); },
         [] (const NoteData& n) { return n.releaseVelocity; }, 127},
        {"channel 16", [] (NoteSequence& s, int id) { s.setOutputChannel (id, 16); },
         [] (const NoteData& n) { return n.outputChannel; }, 15},
        {"channel -1", [] (NoteSequence& s, int id) { s.setOutputChannel (id, -1); },
         [] (const NoteData& n) { return n.outputChannel; }, 0},
        {"micro 0.7", [] (NoteSequence& s, int id) { s.setMicroPitch (id, 0.7); },
         [] (const NoteData& n) { return n.microPitch; }, 0.5},
        {"micro -0.9", [] (NoteSequence& s, int id) { s.setMicroPitch (id, -0.9); },
         [] (const NoteData& n) { return n.microPitch; }, -0.5},
        {"micro 0.25", [] (NoteSequence& s, int id) { s.setMicroPitch (id, 0.25); },
         [] (const NoteData& n) { return n.microPitch; }, 0.25},
        {"length only 0.001", [] (NoteSequence& s, int id) { s.setNoteLengthOnly (id, 0.001); },
         [] (const NoteData& n) { return n.lengthBeats; }, kMin},
        {"ghosted", [] (NoteSequence& s, int id) { s.setGhosted (id, true); },
         [] (const NoteData& n) { return n.ghosted; }, 1},
        {"line width", [] (NoteSequence& s, int id) { s.setLineWidth (id, 2.5f); },
         [] (const NoteData& n) { return n.lineWidth; }, 2.5},
        {"expr lane", [] (NoteSequence& s, int id) { s.setExprCCLane (id, 7); },
         [] (const NoteData& n) { return n.exprCCLane; }, 7},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteSequence seq;
        // This note takes id 1 and index 0, so the edited one is second in the list. A setter that
        // wrote to the first note regardless of the id would be caught.
        seq.addNote (40, 0.0, 1.0);
        const int id = seq.addNote (60, 0.0, 1.0);
        const auto v = seq.getVersion();

        c.set (seq, 999); // no note carries it
        EXPECT_EQ (seq.getVersion(), v);

        c.set (seq, id);
        EXPECT_EQ (seq.getVersion(), v + 1);
        EXPECT_EQ (c.get (stored (seq, id)), c.expected);
        // The stored list and the published snapshot are read separately, because an edit that
        // forgot to publish would show only in the first.
        auto guard = seq.acquireNotesSnapshot();
        EXPECT_EQ (c.get (guard.notes()[1]), c.expected) << "the snapshot carries the change";
        EXPECT_EQ (guard.notes()[0], stored (seq, 1)) << "the other note is untouched";
    }
}

TEST (NoteEditing, FindNoteHandsOutACopyAndEditNoteRunsUnderTheLock)
{
    NoteSequence seq;
    const int id = seq.addNote (60, 1.0, 2.0);

    auto copy = seq.findNote (id);
    ASSERT_TRUE (copy.has_value());
    // The copy is changed without any call to the sequence, so nothing may reach the stored note.
    copy->noteNumber = 10;
    EXPECT_EQ (stored (seq, id).noteNumber, 60) << "changing the copy leaves the stored note alone";
    EXPECT_FALSE (seq.findNote (id + 1).has_value());

    const auto v = seq.getVersion();
    // The callback changes the note in place, and the limits are applied after it returns:
    // velocity 500 becomes 127 and length 0.0 the minimum. The whole edit counts as one
    // publication, however many fields it touches.
    EXPECT_TRUE (seq.editNote (id,
                               [] (NoteData& n)
                               {
                                   n.velocity = 500;
                                   n.id = 77;
                                   n.lengthBeats = 0.0;
                                   n.pitchPoints = points ({{0.0, 1.0}});
                               }));
    EXPECT_EQ (seq.getVersion(), v + 1);
    const NoteData n = stored (seq, id);
    EXPECT_EQ (n.velocity, 127);
    EXPECT_EQ (n.lengthBeats, kMin);
    EXPECT_EQ (n.pitchPoints.size(), 1u);
    EXPECT_FALSE (seq.findNote (77).has_value()) << "the id cannot be changed through an edit";

    // Without a matching note the call returns false and does not publish.
    EXPECT_FALSE (seq.editNote (999, [] (NoteData& x) { x.velocity = 1; }));
    EXPECT_EQ (seq.getVersion(), v + 1);
}

TEST (NoteEditing, MoveNoteKeepsThePitchCurveInsideTheMidiRange)
{
    // The note number is limited so that note plus curve stays within 0 to 127. With a curve from
    // -3 to +5 the note may lie between 3 and 122, so a request for 125 gives 122 and a request
    // for 1 gives 3.
    struct Case
    {
        const char* name;
        std::vector<PitchPoint> curve;
        int requested;
        double requestedStart;
        int expected;
        double expectedStart;
    } cases[] = {
        {"curve up 5, down 3, high", points ({{0.0, 5.0}, {1.0, -3.0}}), 125, 1.0, 122, 1.0},
        {"curve up 5, down 3, low", points ({{0.0, 5.0}, {1.0, -3.0}}), 1, 1.0, 3, 1.0},
        {"curve up 5, down 3, inside", points ({{0.0, 5.0}, {1.0, -3.0}}), 60, 2.5, 60, 2.5},
        {"flat, above the range", {}, 130, -2.0, 127, 0.0},
        {"flat, below the range", {}, -4, 0.0, 0, 0.0},
        {"curve wider than the range, low", points ({{0.0, -100.0}, {1.0, 100.0}}), 10, 0.0, 27, 0.0},
        {"curve wider than the range, high", points ({{0.0, -100.0}, {1.0, 100.0}}), 120, 0.0, 100, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteSequence seq;
        NoteData n = makeNote (5, 64);
        n.pitchPoints = c.curve;
        seq.setNotes ({n});

        // A curve from -100 to +100 cannot fit: its lower limit, 0 + 100 = 100, lies above its
        // upper limit, 127 - 100 = 27. The move then yields 27 for a request of 10 and 100 for
        // 120. Bounds in this order are outside what std::clamp allows.
        seq.moveNote (5, c.requested, c.requestedStart);
        const NoteData moved = stored (seq, 5);
        EXPECT_EQ (moved.noteNumber, c.expected);
        EXPECT_EQ (moved.startBeat, c.requestedStart < 0.0 ? 0.0 : c.expectedStart);
        EXPECT_EQ (moved.pitchPoints, c.curve) << "the curve itself is not changed";
    }
}

TEST (NoteEditing, SetNoteLengthRemapsEditedLanesAndResetsUntouchedOnes)
{
    NoteSequence seq;
    NoteData n = makeNote (1, 60, 4.0, 1.0);
    n.pitchPoints = points ({{0.0, 0.0}, {0.5, 2.0}, {1.0, 1.0}});
    n.pitchPoints[1].handleInX = -0.1;
    n.pitchPoints[1].handleOutX = 0.2;
    n.pitchPoints[1].handleOutY = 0.7;
    n.pressurePoints = points ({{0.0, 0.2}, {0.5, 0.9}, {1.0, 0.3}});
    // This flag, not the shape of the points, decides whether the lane is remapped or reset when
    // the length changes.
    n.pressureEdited = true;
    n.slidePoints = points ({{0.0, 0.1}, {0.4, 0.8}, {1.0, 0.1}}); // drawn as defaults, never edited
    n.panPoints = points ({{0.0, 0.5}, {0.5, 0.2}, {1.0, 0.5}});
    n.panEdited = true;
    PitchLfo lfo = pitchLfo (0.2, 0.6);
    lfo.generatedPoints = points ({{0.2, 0.0}, {0.6, 1.0}});
    lfo.shapePoints = points ({{0.0, 0.0}, {0.5, 1.0}});
    n.pitchLfos = {lfo};
    n.chopOn = true;
    n.chop.rangeStart = 0.2;
    n.chop.rangeEnd = 0.8;
    seq.setNotes ({n});

    // Doubling the length halves each fraction so that the points keep their beats: 0.5 of one
    // beat is beat 4.5, which is 0.25 of two beats.
    seq.setNoteLength (1, 2.0);
    const NoteData r = stored (seq, 1);

    EXPECT_EQ (r.startBeat, 4.0);
    EXPECT_EQ (r.lengthBeats, 2.0);
    EXPECT_EQ (timesOf (r.pitchPoints), (std::vector{0.0, 0.25, 0.5})) << "curves keep their beats";
    EXPECT_EQ (valuesOf (r.pitchPoints), valuesOf (n.pitchPoints));
    // Handle X offsets are spans of time and shrink with the fractions, from -0.1 to -0.05; Y
    // offsets are levels and do not.
    EXPECT_DOUBLE_EQ (r.pitchPoints[1].handleInX, -0.05);
    EXPECT_DOUBLE_EQ (r.pitchPoints[1].handleOutX, 0.1);
    EXPECT_EQ (r.pitchPoints[1].handleOutY, 0.7) << "Y handles stay";

    // The last point would move from 1.0 to 0.5 like the rest, but a lane has to cover the whole
    // note, so it is put back on the edge. The pitch curve has no such rule and ends at 0.5.
    EXPECT_EQ (timesOf (r.pressurePoints), (std::vector{0.0, 0.25, 1.0}))
        << "an edited lane is remapped and its edge points stay on the edges";
    EXPECT_EQ (r.slidePoints, points ({{0.0, 0.5}, {1.0, 0.5}})) << "an untouched lane is the default line again";
    EXPECT_EQ (timesOf (r.panPoints), (std::vector{0.0, 0.25, 1.0}));

    ASSERT_EQ (r.pitchLfos.size(), 1u);
    // The LFO range and its rendered points lie on the note's time scale and are halved, while
    // shapePoints run over the LFO's own cycle and stay.
    EXPECT_DOUBLE_EQ (r.pitchLfos[0].startTime, 0.1);
    EXPECT_DOUBLE_EQ (r.pitchLfos[0].endTime, 0.3);
    EXPECT_EQ (timesOf (r.pitchLfos[0].generatedPoints), (std::vector{0.1, 0.3}));
    EXPECT_EQ (r.pitchLfos[0].shapePoints, lfo.shapePoints) << "LFO-relative lists stay";
    // The chop range is measured in note fractions too, so 0.2 to 0.8 becomes 0.1 to 0.4.
    EXPECT_DOUBLE_EQ (r.chop.rangeStart, 0.1);
    EXPECT_DOUBLE_EQ (r.chop.rangeEnd, 0.4);

    seq.setNoteLength (1, 0.001);
    EXPECT_EQ (stored (seq, 1).lengthBeats, kMin);
}

// Normally the last lane point, remapped to 0.5, is pulled back to 1.0. An LFO of the same lane
// that reaches the end keeps it at 0.5. An LFO at the start does not hold the end, and one on the
// pressure lane has no say over pan.
TEST (NoteEditing, LaneEdgePointsFollowTheEdgeUnlessALaneLfoOwnsIt)
{
    struct Case
    {
        const char* name;
        std::vector<ExprLfo> lfos;
        std::vector<double> expectedPan;
    } cases[] = {
        {"no LFO", {}, {0.0, 0.25, 1.0}},
        {"pan LFO reaching the end", {exprLfo (2, 0.6, 1.0)}, {0.0, 0.25, 0.5}},
        {"pan LFO reaching the start", {exprLfo (2, 0.0, 0.3)}, {0.0, 0.25, 1.0}},
        {"pressure LFO reaching the end", {exprLfo (0, 0.6, 1.0)}, {0.0, 0.25, 1.0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteSequence seq;
        NoteData n = makeNote (1);
        n.panPoints = points ({{0.0, 0.5}, {0.5, 0.1}, {1.0, 0.5}});
        n.panEdited = true;
        n.exprLfos = c.lfos;
        seq.setNotes ({n});
        seq.setNoteLength (1, 2.0);
        EXPECT_EQ (timesOf (stored (seq, 1).panPoints), c.expectedPan);
    }
}

// With a new length, points keep their absolute beats. Moving the left edge to beat 1 puts the
// pitch point at beat 0.5 before the note, so it is held at 0.0, while beat 1.5 becomes (1.5 -
// 1.0) / 1.0 = 0.5. With a length of 4 the same point lies at 1.5 / 4 = 0.375.
TEST (NoteEditing, ResizeNoteKeepsAbsoluteTiming)
{
    struct Case
    {
        const char* name;
        double start, length;
        std::vector<double> pitchTimes, pressureTimes;
    } cases[] = {
        // The note starts at beat 0 and lasts 2 beats; pitch points at beats 0.5, 1.5 and 2.0.
        {"same length, new start: the curves move with the note", 3.0, 2.0, {0.25, 0.75, 1.0}, {0.0, 0.5, 1.0}},
        {"left edge in by one beat", 1.0, 1.0, {0.0, 0.5, 1.0}, {0.0, 0.0, 1.0}},
        {"right edge out by two beats", 0.0, 4.0, {0.125, 0.375, 0.5}, {0.0, 0.25, 1.0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteSequence seq;
        NoteData n = makeNote (1, 60, 0.0, 2.0);
        n.pitchPoints = points ({{0.25, 1.0}, {0.75, 2.0}, {1.0, 0.0}});
        // The lane is not marked as edited, yet it is expected to be remapped; setNoteLength would
        // reset such a lane to its default line.
        n.pressurePoints = points ({{0.0, 0.3}, {0.5, 0.6}, {1.0, 0.3}});
        seq.setNotes ({n});

        seq.resizeNote (1, c.start, c.length);
        const NoteData r = stored (seq, 1);
        EXPECT_EQ (r.startBeat, c.start);
        EXPECT_EQ (r.lengthBeats, c.length);
        EXPECT_EQ (timesOf (r.pitchPoints), c.pitchTimes);
        EXPECT_EQ (timesOf (r.pressurePoints), c.pressureTimes);
    }
}

TEST (NoteEditing, GradientsAndColours)
{
    NoteSequence seq;
    const int id = seq.addNote (60, 0.0, 1.0);
    // Switched on first so that the gradient call can be seen to turn it off.
    seq.setDesignDefault (id, true);

    seq.setNoteGradient (id, {{1.0f, 0xFF0000FF}, {0.0f, 0xFFFF0000}});
    NoteData n = stored (seq, id);
    EXPECT_TRUE (n.customColours);
    EXPECT_EQ (n.colourA, 0xFFFF0000u) << "sorted by position first";
    EXPECT_EQ (n.colourB, 0xFF0000FFu);
    EXPECT_TRUE (n.colourStops.empty()) << "two stops are just the two colours";
    EXPECT_FALSE (n.designDefault);

    // With three or more stops the list itself is kept, sorted, and the two plain colours mirror
    // its first and last entry. The numbers are just markers that are easy to tell apart.
    seq.setNoteGradient (id, {{0.9f, 3}, {0.1f, 1}, {0.5f, 2}});
    n = stored (seq, id);
    EXPECT_EQ (n.colourStops, (std::vector<ColourStop>{{0.1f, 1}, {0.5f, 2}, {0.9f, 3}}));
    EXPECT_EQ (n.colourA, 1u);
    EXPECT_EQ (n.colourB, 3u);

    const auto v = seq.getVersion();
    seq.setNoteGradient (id, {});
    EXPECT_EQ (seq.getVersion(), v) << "an empty gradient changes nothing";

    // Two plain colours replace the gradient, so the stops left by the previous call must go, or
    // both would describe the note at once.
    seq.setNoteColours (id, 10, 20);
    n = stored (seq, id);
    EXPECT_EQ (n.colourA, 10u);
    EXPECT_EQ (n.colourB, 20u);
    EXPECT_TRUE (n.colourStops.empty());

    // Clearing switches off customColours only; colourA and colourB keep their values.
    seq.clearNoteColours (id);
    n = stored (seq, id);
    EXPECT_FALSE (n.customColours);
    EXPECT_EQ (n.colourA, 10u) << "the colours are kept for later";

    // The gradient mode 2 set here is overridden by the next call, which stores stops and sets the
    // mode to -1.
    seq.setExprColour (id, 3, 2);
    seq.setExprGradientStops (id, {{0.0f, 5}, {1.0f, 6}});
    n = stored (seq, id);
    EXPECT_EQ (n.exprColourMode, 3);
    EXPECT_EQ (n.exprGradientMode, -1) << "stored stops make a custom gradient";
    EXPECT_EQ (n.exprGradientStops.size(), 2u);

    // Same pattern as the note colours: clearing turns the flag off and keeps the value.
    seq.setPointColour (id, 0xFF123456);
    seq.clearPointColour (id);
    n = stored (seq, id);
    EXPECT_FALSE (n.pointColourOn);
    EXPECT_EQ (n.pointColour, 0xFF123456u);
}

TEST (NoteEditing, SoloNotesFollowTheSetAndAlwaysPublish)
{
    NoteSequence seq;
    auto v = seq.getVersion();
    seq.setSoloNotes ({});
    EXPECT_EQ (seq.getVersion(), v + 1) << "also for an empty sequence";

    const int a = seq.addNote (60, 0.0, 1.0);
    const int b = seq.addNote (61, 0.0, 1.0);
    // The set is the complete new state rather than an addition, so the next call with only a also
    // takes b out of solo. Id 99 matches nothing and is ignored.
    seq.setSoloNotes ({b, 99});
    EXPECT_FALSE (stored (seq, a).solo);
    EXPECT_TRUE (stored (seq, b).solo);
    seq.setSoloNotes ({a});
    EXPECT_TRUE (stored (seq, a).solo);
    EXPECT_FALSE (stored (seq, b).solo);
}

TEST (NoteEditing, StackGroups)
{
    NoteSequence seq;
    // The source differs from its partner in length, curve, edited flag, LFOs and chop, which the
    // sync copies, and in note number, start and velocity, which it must leave alone.
    NoteData shaped = makeNote (1, 60, 0.0, 3.0);
    shaped.stackGroup = 4;
    shaped.pitchPoints = points ({{0.0, 0.0}, {1.0, 2.0}});
    shaped.pressureEdited = true;
    shaped.pitchLfos = {pitchLfo (0.1, 0.5)};
    shaped.chopOn = true;
    shaped.velocity = 30;
    NoteData partner = makeNote (2, 67, 5.0, 1.0);
    partner.stackGroup = 4;
    NoteData alone = makeNote (3, 50);
    alone.stackGroup = 3;
    NoteData other = makeNote (4, 52);
    seq.setNotes ({shaped, partner, alone, other});

    seq.syncStackGroup (1);
    const NoteData p = stored (seq, 2);
    EXPECT_EQ (p.lengthBeats, 3.0);
    EXPECT_EQ (p.pitchPoints, shaped.pitchPoints);
    EXPECT_TRUE (p.pressureEdited);
    EXPECT_EQ (p.pitchLfos, shaped.pitchLfos);
    EXPECT_TRUE (p.chopOn);
    EXPECT_EQ (p.noteNumber, 67) << "place, velocity and colours stay";
    EXPECT_EQ (p.startBeat, 5.0);
    EXPECT_EQ (p.velocity, 100);
    EXPECT_EQ (stored (seq, 4).lengthBeats, 1.0) << "a note outside the group is untouched";

    auto v = seq.getVersion();
    seq.syncStackGroup (3);
    EXPECT_EQ (seq.getVersion(), v) << "a group of one changes nobody";

    // Group 0 means no group. Note 3 is the only one in group 3 and loses it, while notes 1 and 2
    // still share group 4. The second call finds nothing to dissolve, returns false and does not
    // publish.
    EXPECT_TRUE (seq.dissolveSingletonStackGroups());
    EXPECT_EQ (stored (seq, 3).stackGroup, 0);
    EXPECT_EQ (stored (seq, 1).stackGroup, 4);
    EXPECT_EQ (stored (seq, 2).stackGroup, 4);
    v = seq.getVersion();
    EXPECT_FALSE (seq.dissolveSingletonStackGroups());
    EXPECT_EQ (seq.getVersion(), v);

    // The highest group still carried is 4, so the new one is 5. Calling again for the same note
    // returns the group it already has, and an unknown id gives 0.
    const int group = seq.ensureStackGroup (4);
    EXPECT_EQ (group, 5) << "above every group the notes carry";
    v = seq.getVersion();
    EXPECT_EQ (seq.ensureStackGroup (4), group);
    EXPECT_EQ (seq.getVersion(), v + 1) << "publishes again";
    EXPECT_EQ (seq.ensureStackGroup (999), 0);
}

TEST (NoteEditing, RebasePitchOnCurveStart)
{
    // The curve's start value is rounded to whole semitones and moved into the note number: 2.6
    // rounds to 3, so 60 becomes 63 and the point drops to -0.4. The first row would need 126 + 2
    // = 128, which is out of range, so the call gives up entirely. A curve whose first point lies
    // at 0.5 still starts from 0 and has nothing to move.
    struct Case
    {
        const char* name;
        int noteNumber;
        std::vector<PitchPoint> curve;
        bool changes;
        int expectedNote;
    } cases[] = {
        {"above the range", 126, points ({{0.0, 2.4}, {1.0, 3.0}}), false, 126},
        {"rounds up", 60, points ({{0.0, 2.6}, {1.0, 3.0}}), true, 63},
        {"half away from zero", 60, points ({{0.0, -1.5}, {1.0, 0.0}}), true, 58},
        {"curve ramps from zero", 60, points ({{0.5, 4.0}}), false, 60},
        {"small offset", 60, points ({{0.0, 0.4}}), false, 60},
        {"flat", 60, {}, false, 60},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteSequence seq;
        NoteData n = makeNote (1, c.noteNumber);
        n.pitchPoints = c.curve;
        PitchLfo lfo = pitchLfo (0.2, 0.8);
        lfo.startValue = 1.0;
        lfo.endValue = 2.0;
        lfo.generatedPoints = points ({{0.2, 1.0}, {0.8, 2.0}});
        n.pitchLfos = {lfo};
        seq.setNotes ({n});
        const auto v = seq.getVersion();

        EXPECT_EQ (seq.rebasePitchOnCurveStart (1), c.changes);
        const NoteData r = stored (seq, 1);
        EXPECT_EQ (r.noteNumber, c.expectedNote);
        EXPECT_EQ (seq.getVersion(), c.changes ? v + 1 : v);
        // This is 0 for the rows that change nothing, so the same comparisons also prove that
        // those curves and LFO values were left as they were.
        const double d = c.expectedNote - c.noteNumber;
        for (std::size_t i = 0; i < c.curve.size(); ++i)
            EXPECT_DOUBLE_EQ (r.pitchPoints[i].value, c.curve[i].value - d);
        EXPECT_DOUBLE_EQ (r.pitchLfos[0].startValue, 1.0 - d);
        // The rendered points hold pitch offsets like the curve, so they have to shift by the same
        // amount, or the LFO would jump against the rest of the note.
        EXPECT_DOUBLE_EQ (r.pitchLfos[0].generatedPoints[1].value, 2.0 - d);
        EXPECT_DOUBLE_EQ (r.exactPitch() + r.pitchOffsetAtFraction (0.9), c.noteNumber + n.pitchOffsetAtFraction (0.9))
            << "the sounding pitch does not change";
    }
}

TEST (NoteEditing, RebasePitchOnFirstPointClampsTheNoteNumber)
{
    // Unlike rebasePitchOnCurveStart, this call goes as far as the range allows. From 126 a start
    // of 3.4 asks for 129 and stops at 127, and the curve gives up only the 1 semitone actually
    // moved: 3.4 - 1 = 2.4. From 127 nothing can move, so the curve keeps its 1.0.
    struct Case
    {
        int noteNumber;
        double firstValue;
        int expectedNote;
    } cases[] = {{126, 3.4, 127}, {60, -2.5, 57}, {127, 1.0, 127}, {60, 0.3, 60}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.noteNumber);
        NoteSequence seq;
        NoteData n = makeNote (1, c.noteNumber);
        n.pitchPoints = points ({{0.0, c.firstValue}, {1.0, 0.0}});
        seq.setNotes ({n});
        seq.rebasePitchOnFirstPoint (1);
        const NoteData r = stored (seq, 1);
        EXPECT_EQ (r.noteNumber, c.expectedNote);
        EXPECT_DOUBLE_EQ (r.pitchPoints[0].value, c.firstValue - (c.expectedNote - c.noteNumber));
    }
}

TEST (NoteEditing, StretchTimeScalesNotesAndLanesAroundTheAnchor)
{
    NoteSequence seq;
    NoteData late = makeNote (1, 60, 10.0, 1.0);
    late.referenceStartBeat = 9.0;
    NoteData early = makeNote (2, 60, 2.0, 0.5);
    seq.setNotes ({late, early});
    const int lane = seq.addCCLane (1, "Mod", -1);
    seq.insertCCPoint (lane, 9.0, 0.5);
    seq.setCCPoint (lane, 0, 9.0, 0.5);
    seq.editCCLane (lane,
                    [] (CCAutomationLane& l)
                    {
                        l.points[0].handleOutX = 0.25;
                        CCLaneLfo lfo;
                        lfo.startTime = 8.5;
                        lfo.endTime = 12.0;
                        lfo.generatedPoints = points ({{8.5, 0.2}, {12.0, 0.8}});
                        l.lfos = {lfo};
                    });

    // Zero, negative and neutral factors are refused or have no effect, and neither the note
    // version nor the CC version may move.
    for (const double ignored : {0.0, -1.0, 1.0})
    {
        const auto v = seq.getVersion();
        const auto cv = seq.getCCVersion();
        seq.stretchTime (8.0, ignored);
        EXPECT_EQ (seq.getVersion(), v);
        EXPECT_EQ (seq.getCCVersion(), cv);
    }

    const auto cv = seq.getCCVersion();
    // Each time becomes anchor + (time - anchor) * factor: beat 10 goes to 8 + 2 * 2 = 12, while
    // beat 2 would go to 8 - 6 * 2 = -4 and is held at 0. Lengths are multiplied without the
    // anchor.
    seq.stretchTime (8.0, 2.0);
    const NoteData a = stored (seq, 1), b = stored (seq, 2);
    EXPECT_EQ (a.startBeat, 12.0);
    EXPECT_EQ (a.lengthBeats, 2.0);
    EXPECT_EQ (a.referenceStartBeat, 10.0);
    EXPECT_EQ (b.startBeat, 0.0) << "clamped at the sequence start";
    EXPECT_EQ (b.lengthBeats, 1.0);
    // Stretching the -1.0 marker like a beat would turn it into another number and make it look
    // like a real reference.
    EXPECT_EQ (b.referenceStartBeat, -1.0) << "an unset reference stays unset";

    EXPECT_EQ (seq.getCCVersion(), cv + 1);
    auto cc = seq.acquireCCLanesSnapshot();
    const auto& l = cc.lanes()[0];
    EXPECT_EQ (l.points[0].time, 10.0);
    // A handle is an offset from its point, so it is scaled without the anchor: 0.25 * 2 = 0.5.
    EXPECT_EQ (l.points[0].handleOutX, 0.5);
    // CC lane LFOs are placed in beats, so their range and rendered points stretch around the
    // anchor as well: 8.5 becomes 9 and 12 becomes 16.
    EXPECT_EQ (l.lfos[0].startTime, 9.0);
    EXPECT_EQ (l.lfos[0].endTime, 16.0);
    EXPECT_EQ (timesOf (l.lfos[0].generatedPoints), (std::vector{9.0, 16.0}));
}

TEST (NoteEditing, ReplaceNotesByIdWritesTheKnownIdsInOnePublish)
{
    NoteSequence seq;
    std::vector<int> ids;
    for (int i = 0; i < 200; ++i) // more than one run of the shared list
        ids.push_back (seq.addNote (40 + i % 40, i * 0.5, 0.5));
    const auto snapshotBefore = seq.getNotes();
    const auto before = seq.getVersion();

    std::map<int, NoteData> byId;
    for (int k : {3, 77, 150, 199})
    {
        // The id 12345 inside the note must lose against the map key it is filed under.
        auto n = makeNote (12345, 90, 100.0 + k, 2.0);
        n.velocity = 0; // out of range: clamped as every write is
        byId[ids[(size_t) k]] = n;
    }
    byId[99999] = makeNote (0, 10, 0.0); // deleted meanwhile: skipped, never inserted
    // The result counts the notes actually written, so it is 4 although the map has five entries.
    EXPECT_EQ (seq.replaceNotesById (byId), 4);
    EXPECT_EQ (seq.getVersion(), before + 1) << "one publication";
    EXPECT_EQ (seq.getNoteCount(), 200);
    for (int k : {3, 77, 150, 199})
    {
        const auto n = stored (seq, ids[(size_t) k]);
        EXPECT_EQ (n.id, ids[(size_t) k]) << "the id stays";
        EXPECT_EQ (n.noteNumber, 90);
        EXPECT_DOUBLE_EQ (n.startBeat, 100.0 + k);
        EXPECT_EQ (n.velocity, 1);
    }
    // Index 4 lies right after the replaced index 3, where a write to the wrong place would show.
    EXPECT_EQ (stored (seq, ids[4]).noteNumber, snapshotBefore[4].noteNumber) << "the others untouched";
    const auto unchanged = seq.getVersion();
    EXPECT_EQ (seq.replaceNotesById ({{99999, makeNote (0, 10, 0.0)}}), 0);
    EXPECT_EQ (seq.getVersion(), unchanged) << "nothing written, nothing published";
}
