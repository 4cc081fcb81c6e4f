// Adjust Timing's arithmetic at a fixed tempo and signature: number and position texts, amounts in
// beats, and the moves of notes, pitch points and lane points with their checks.
#include "transforms/AdjustTiming.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
// Small builders make notes, curve points, parameters and inputs with just the fields a case cares
// about, and leave the rest at their defaults. The run helper sends them through
// computeAdjustTiming and gathers its return value, notes and message in one Result. The tests go
// from text to beats to whole moves: formatting and parsing first, then amounts converted to
// beats, then notes and points moved by them, and last the remembered settings. Expected values
// rest on the default clock, where a beat lasts 500 ms and a bar holds 4 beats, unless a case sets
// its own. The inputs are built afresh in the tests, so no state passes from one test to another.
AdjustTimingClock clock120() { return {}; } // 120 BPM, 4/4, start bar 1, grid 1/16

// The id matters as much as the times: the point tests select a point by note id and index, so the
// id given here has to match the one in their selection.
NoteData note (int id, double start, double length)
{
    NoteData n;
    n.id = id;
    n.startBeat = start;
    n.lengthBeats = length;
    return n;
}

// Time is a fraction of the note's length, not a beat: in a note of 2 beats, 0.25 lies half a beat
// after its start. Tests that move points by beats therefore divide by the length to get the
// expected time.
PitchPoint at (double t, double v = 0.0)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// Leaves the mode at its default, which moves by an amount. Units as the tests use them: 0
// milliseconds, 1 ticks of 1/960 beat, 2 grid steps, 3, 4 and 5 a quarter, an eighth and a
// sixteenth of a beat. For whatMoves, 0 is the whole note, 1 its start and 2 its end.
AdjustTimingParams moveBy (double amount, std::uint32_t unit, std::uint32_t whatMoves = 0)
{
    AdjustTimingParams p;
    p.amount = amount;
    p.unit = unit;
    p.whatMoves = whatMoves;
    return p;
}

// Mode 1 reads the target from the text instead of the amount. Format 0 takes bar.beat.tick and
// format 1 takes seconds, so the same text can mean different places: "2" is beat 4 in the first
// and, at 120 BPM, also beat 4 in the second, but at 90 BPM it is beat 3 in seconds.
AdjustTimingParams moveTo (const char* text, std::uint32_t format = 0, std::uint32_t whatMoves = 0)
{
    AdjustTimingParams p;
    p.mode = 1;
    p.positionText = text;
    p.positionFormat = format;
    p.whatMoves = whatMoves;
    return p;
}

// A message does not by itself mean failure: a successful move that had to stop early returns ok
// with the message "~". Tests check ok and the message separately for that reason.
struct Result
{
    bool ok = false;
    std::vector<NoteData> notes;
    juce::String message;
};

// The clock argument is built anew for each call that leaves it out, so a test that needs another
// tempo or meter can pass its own without touching the rest.
Result run (const AdjustTimingParams& p, const AdjustTimingInput& in, AdjustTimingClock c = clock120())
{
    Result r;
    r.ok = computeAdjustTiming (p, c, in, r.notes, r.message);
    return r;
}

// Leaves the target at its default, which moves notes; the point tests start from this input and
// then set the target and the selected points.
AdjustTimingInput onNotes (std::vector<NoteData> notes)
{
    AdjustTimingInput in;
    in.originals = std::move (notes);
    return in;
}
} // namespace

// The second column is the most decimals to keep, and trailing zeros after the point go. Zeros of
// the whole number must stay, as in 100 with no decimals, and -0.00001 rounded to four decimals
// must read "0", not "-0".
TEST (AdjustTimingTexts, TrimmedNumbers)
{
    const struct { double v; int d; const char* text; } cases[] = {
        { -10.0, 4, "-10" }, { 1.25, 3, "1.25" }, { 2.5, 1, "2.5" }, { -0.00001, 4, "0" },
        { 100.0, 0, "100" }, { 2.23456, 4, "2.2346" }, { 0.1, 1, "0.1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatTrimmedNumber (c.v, c.d), juce::String (c.text)) << c.v << " " << c.d;
}

TEST (AdjustTimingTexts, BarBeatTickBothWays)
{
    struct Case
    {
        int num, den;
        double startBar;
        double beats;
        const char* text;
    };
    // Beats are quarter notes with 960 ticks each, while the middle number counts beats of the
    // signature. In 4/4, 5.25 is one bar of 4 plus 1.25, so bar 2, beat 2, tick 240. In 6/8 a
    // signature beat is half a quarter: 0.75 is one eighth plus 0.25, giving 1.2.240. For 0.9999
    // the tick is 959.904, which rounds to 960.
    const Case formats[] = {
        { 4, 4, 1.0, 0.0, "1.1.0" }, { 4, 4, 1.0, 5.25, "2.2.240" }, { 4, 4, 2.0, 0.0, "2.1.0" },
        { 6, 8, 1.0, 0.75, "1.2.240" }, { 4, 4, 1.0, 0.9999, "1.2.0" }, // the tick carries into the beat
    };
    for (const auto& c : formats)
    {
        AdjustTimingClock k;
        k.numerator = c.num;
        k.denominator = c.den;
        k.startBar = c.startBar;
        EXPECT_EQ (formatBarBeatTick (c.beats, k), juce::String (c.text)) << c.beats;
    }

    // Missing parts count as the first beat and tick 0, so "3" is 8 beats. A beat number past the
    // bar is accepted and runs on: 1.9.0 is 8 beats as well. Bars are counted from the start bar,
    // so with start bar 2 the text 2.1.0 is beat 0 and 1.1.0 lies before the sketch and fails.
    const struct { const char* text; double startBar; bool ok; double beats; } parses[] = {
        { "3", 1.0, true, 8.0 },      { "3:2", 1.0, true, 9.0 },   { "3.2.240", 1.0, true, 9.25 },
        { "1.9.0", 1.0, true, 8.0 },  { " 2.1.0 ", 1.0, true, 4.0 }, { "3..2", 1.0, false, 0.0 },
        { "0.1.0", 1.0, false, 0.0 }, { "1.0.0", 1.0, false, 0.0 }, { "1.2.3.4", 1.0, false, 0.0 },
        { "", 1.0, false, 0.0 },      { "1.a", 1.0, false, 0.0 },  { "1.1.0", 2.0, false, 0.0 },
        { "2.1.0", 2.0, true, 0.0 },  { "-1", 1.0, false, 0.0 },
    };
    for (const auto& c : parses)
    {
        AdjustTimingClock k;
        k.startBar = c.startBar;
        // No row expects -99, so a parse that reports success without writing the beats is caught.
        double beats = -99.0;
        const bool ok = parseAdjustTimingPosition (moveTo (c.text), k, beats);
        EXPECT_EQ (ok, c.ok) << c.text;
        // The beats are compared just where both agree on success; a wrong success or failure has
        // already been reported above.
        if (ok && c.ok)
        {
            EXPECT_NEAR (beats, c.beats, 1e-12) << c.text;
        }
    }
}

TEST (AdjustTimingTexts, Seconds)
{
    // Seconds become beats as seconds times tempo over 60: 2 seconds at 90 BPM is 3 beats. "1.2.3"
    // is read as 1.2 seconds, giving 2.4 beats at 120, while a comma or an inner space makes the
    // text fail instead of being cut to 1.
    const struct { const char* text; double tempo; bool ok; double beats; } cases[] = {
        { "1.2.3", 120.0, true, 2.4 }, { "2", 90.0, true, 3.0 },    { "0", 120.0, true, 0.0 },
        { "1,5", 120.0, false, 0.0 },  { "-1", 120.0, false, 0.0 }, { "1 5", 120.0, false, 0.0 },
        { "", 120.0, false, 0.0 },
    };
    for (const auto& c : cases)
    {
        AdjustTimingClock k;
        k.tempo = c.tempo;
        double beats = -99.0;
        const bool ok = parseAdjustTimingPosition (moveTo (c.text, 1), k, beats);
        EXPECT_EQ (ok, c.ok) << c.text;
        if (ok && c.ok)
        {
            EXPECT_NEAR (beats, c.beats, 1e-12) << c.text;
        }
    }
    // The same 4 beats written in both formats: 2 seconds at 120 BPM, or the first beat of bar 2.
    EXPECT_EQ (formatAdjustTimingPosition (4.0, 1, clock120()), juce::String ("2"));
    EXPECT_EQ (formatAdjustTimingPosition (4.0, 0, clock120()), juce::String ("2.1.0"));
}

TEST (AdjustTimingAmounts, EveryUnitInBeats)
{
    AdjustTimingClock k;
    // A grid of a third of a beat shows that unit 2 reads the step from the clock: 3 steps make 1
    // beat, where sixteenth steps would make 0.75.
    k.gridStepBeats = 1.0 / 3.0;
    // Only milliseconds depend on the tempo: -10 ms at 120 BPM is -10/500 beat, and 1000 ms at 90
    // BPM is 1.5 beats. The 480 ticks are half of 960.
    const struct { double amount; std::uint32_t unit; double tempo; double beats; } cases[] = {
        { -10.0, 0, 120.0, -0.02 }, { 1000.0, 0, 90.0, 1.5 }, { 480.0, 1, 120.0, 0.5 }, { 3.0, 2, 120.0, 1.0 },
        { 2.0, 3, 120.0, 0.5 },     { 2.0, 4, 120.0, 0.25 },  { 2.0, 5, 120.0, 0.125 },
    };
    for (const auto& c : cases)
    {
        k.tempo = c.tempo;
        EXPECT_NEAR (adjustAmountToBeats (moveBy (c.amount, c.unit), k), c.beats, 1e-12) << c.unit;
    }
}

TEST (AdjustTimingNotes, MoveByZeroGivesTheSnapshotBack)
{
    auto a = note (1, 1.0, 0.5), b = note (2, 3.0, 1.5);
    // The inner point sits off centre and has a bend, so a move that rebuilt the curve on the way
    // would show in the comparison.
    a.pitchPoints = { at (0.0), at (0.4, 2.0), at (1.0) };
    const auto in = onNotes ({ a, b });
    const auto r = run (moveBy (0.0, 0), in);
    ASSERT_TRUE (r.ok);
    EXPECT_TRUE (r.message.isEmpty());
    EXPECT_EQ (r.notes, in.originals);
}

// Each row: the params on one note starting at `start` with `length`; the result start and length
// or the failure's message.
TEST (AdjustTimingNotes, ChecksAtTheirEdges)
{
    // Shrinks half a beat to 0.0156249, a hair under the 1/64 limit of 0.015625 beat.
    const double lengthMs = -(0.5 - 0.0156249) * 500.0; // at 120 BPM one beat is 500 ms
    struct Case
    {
        const char* what;
        AdjustTimingParams params;
        double start, length;
        const char* message; // null: success
        double newStart, newLength;
    };
    // In the first row -465 ticks is -0.484375 beat, which leaves exactly 0.015625. Unit 5 is
    // 0.0625 beat, so dividing by it turns a distance in beats into an amount; the two start rows
    // bracket the rounding slack, where 1e-10 below zero is pulled up to 0 and 2e-9 is refused.
    // Position 1.2.946 is beat 1.98542 and leaves 0.01458 before the end at 2.0, too short. In the
    // last row 0.00781245 s is 0.0156249 beat.
    const Case cases[] = {
        { "shortest length passes", moveBy (-465.0, 1, 2), 1.0, 0.5, nullptr, 1.0, 0.015625 },
        { "just below fails", moveBy (lengthMs, 0, 2), 1.0, 0.5, "That would make a note shorter than 1/64.", 0, 0 },
        { "start -1e-10 becomes 0", moveBy (-(0.5 + 1e-10) / 0.0625, 5), 0.5, 1.0, nullptr, 0.0, 1.0 },
        { "start -2e-9 fails", moveBy (-(0.5 + 2e-9) / 0.0625, 5), 0.5, 1.0,
          "That would move notes before the start of the sketch.", 0, 0 },
        { "Start only by", moveBy (1.0, 3, 1), 1.0, 1.0, nullptr, 1.25, 0.75 },
        { "End only by", moveBy (2.0, 3, 2), 1.0, 1.0, nullptr, 1.0, 1.5 },
        { "Move to, Start only", moveTo ("1.2.0", 0, 1), 0.5, 1.0, nullptr, 1.0, 0.5 },
        { "Move to, End only", moveTo ("1.2.480", 0, 2), 0.5, 1.0, nullptr, 0.5, 1.0 },
        { "Move to, Start only, past the end less 1/64", moveTo ("1.2.946", 0, 1), 1.0, 1.0,
          "Some notes would end before they start - pick a position inside them.", 0, 0 },
        { "Move to in seconds, just short", moveTo ("0.00781245", 1, 2), 0.0, 1.0,
          "Some notes would end before they start - pick a position inside them.", 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto r = run (c.params, onNotes ({ note (7, c.start, c.length) }));
        if (c.message != nullptr)
        {
            EXPECT_FALSE (r.ok) << c.what;
            EXPECT_EQ (r.message, juce::String (c.message)) << c.what;
            continue;
        }
        ASSERT_TRUE (r.ok) << c.what << ": " << r.message;
        ASSERT_EQ (r.notes.size(), 1u) << c.what;
        EXPECT_EQ (r.notes[0].id, 7) << c.what;
        // The start is compared almost bit for bit, so a leftover of -1e-10 would fail the row
        // that expects 0.
        EXPECT_DOUBLE_EQ (r.notes[0].startBeat, c.newStart) << c.what;
        EXPECT_NEAR (r.notes[0].lengthBeats, c.newLength, 1e-12) << c.what;
    }
}

TEST (AdjustTimingNotes, MoveToKeepsTheSpacingOrLinesUpEdges)
{
    const auto in = onNotes ({ note (1, 2.0, 1.0), note (2, 3.5, 0.5) });
    // The earliest start goes to the position and the other notes follow by the same shift: 2.0 to
    // 4.0 is +2, so 3.5 becomes 5.5.
    const auto whole = run (moveTo ("2"), in); // bar 2 = beat 4
    ASSERT_TRUE (whole.ok);
    EXPECT_DOUBLE_EQ (whole.notes[0].startBeat, 4.0);
    EXPECT_DOUBLE_EQ (whole.notes[1].startBeat, 5.5);
    EXPECT_DOUBLE_EQ (whole.notes[1].lengthBeats, 0.5);

    const auto starts = run (moveTo ("1.3.480", 0, 1), in); // beat 2.5: every start there, the ends stay
    ASSERT_TRUE (starts.ok);
    // The ends lie at 3.0 and 4.0, so starting both notes at 2.5 leaves 0.5 and 1.5 beats. The
    // second note grows, as its start moves earlier.
    EXPECT_DOUBLE_EQ (starts.notes[0].startBeat, 2.5);
    EXPECT_DOUBLE_EQ (starts.notes[0].lengthBeats, 0.5);
    EXPECT_DOUBLE_EQ (starts.notes[1].startBeat, 2.5);
    EXPECT_DOUBLE_EQ (starts.notes[1].lengthBeats, 1.5);

    const auto ends = run (moveTo ("2.1.0", 0, 2), in); // beat 4: every end there, the starts stay
    ASSERT_TRUE (ends.ok);
    EXPECT_DOUBLE_EQ (ends.notes[0].lengthBeats, 2.0);
    EXPECT_DOUBLE_EQ (ends.notes[1].lengthBeats, 0.5);
}

TEST (AdjustTimingNotes, TheFirstFailingNoteEndsIt)
{
    // The shift is a quarter beat back, which only the second note, at 0.1, cannot take.
    const auto r = run (moveBy (-1.0, 3), onNotes ({ note (1, 2.0, 1.0), note (2, 0.1, 1.0), note (3, 5.0, 1.0) }));
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.message, juce::String ("That would move notes before the start of the sketch."));
    // At most the first note may have been written when the second fails, so callers must not use
    // the notes of a failed run.
    EXPECT_LE (r.notes.size(), 1u);

    EXPECT_EQ (run (moveBy (1.0, 3), onNotes ({})).message, juce::String ("Nothing selected."));
    EXPECT_EQ (run (moveTo ("x"), onNotes ({ note (1, 0.0, 1.0) })).message,
               juce::String ("Type a position like 3.2.240 (bar.beat.tick)."));
    EXPECT_EQ (run (moveTo ("1,5", 1), onNotes ({ note (1, 0.0, 1.0) })).message,
               juce::String ("Type a time in seconds, like 1.25."));
}

TEST (AdjustTimingPoints, SelectedPitchPointsStopShortOfTheNextOne)
{
    auto n = note (4, 1.0, 2.0);
    n.pitchPoints = { at (0.0), at (0.2, 1.0), at (0.3, 2.0), at (0.5), at (1.0) };
    AdjustTimingInput in = onNotes ({ n });
    in.target = adjusttiming::pitchPoints;
    // Each pair is a note id and the index of a point in it, here the points at 0.2 and 0.3.
    in.points = { { 4, 1 }, { 4, 2 } };
    const auto r = run (moveBy (1.0, 3), in); // a quarter beat: 0.125 of the note, within reach
    ASSERT_TRUE (r.ok);
    EXPECT_TRUE (r.message.isEmpty());
    EXPECT_NEAR (r.notes[0].pitchPoints[1].time, 0.325, 1e-12);

    // The selected points move as a group. The one at 0.3 may go no further than 1e-4 short of the
    // unselected point at 0.5, so the shift is cut from 0.5 to 0.1999 and the point at 0.2 lands
    // on 0.3999, keeping the distance between them.
    const auto far = run (moveBy (4.0, 3), in); // one beat: half the note, past the point at 0.5
    ASSERT_TRUE (far.ok);
    EXPECT_EQ (far.message, juce::String ("~"));
    EXPECT_NEAR (far.notes[0].pitchPoints[2].time, 0.5 - 1e-4, 1e-12);
    EXPECT_NEAR (far.notes[0].pitchPoints[1].time, 0.4 - 1e-4, 1e-12);
    // Moving inner points leaves the note's own start and length alone; the end points behave
    // differently.
    EXPECT_DOUBLE_EQ (far.notes[0].startBeat, 1.0);
    EXPECT_DOUBLE_EQ (far.notes[0].lengthBeats, 2.0);
}

TEST (AdjustTimingPoints, ALanePointMayReachTheNotesEnd)
{
    auto n = note (5, 0.0, 2.0);
    n.slidePoints = { at (0.0, 0.5), at (0.9, 0.8), at (1.0, 0.5) };
    // Pressure has a point at the same 0.9 as slide, so a move applied to the wrong lane, or to
    // both, would show.
    n.pressurePoints = { at (0.0, 1.0), at (0.9, 0.2), at (1.0, 1.0) };
    AdjustTimingInput in = onNotes ({ n });
    in.target = adjusttiming::lanePoints;
    in.lane = 2;
    in.points = { { 5, 1 } };
    const auto r = run (moveBy (4.0, 3), in); // one beat, half the note: no gap at the note's end
    ASSERT_TRUE (r.ok);
    EXPECT_EQ (r.message, juce::String ("~"));
    // The point wanted to go to 1.4 and stops at 1.0, level with the last point. Lanes allow this,
    // where pitch points must keep a gap of 1e-4.
    EXPECT_NEAR (r.notes[0].slidePoints[1].time, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ (r.notes[0].slidePoints[0].time, 0.0);
    EXPECT_TRUE (r.notes[0].slideEdited);
    EXPECT_EQ (r.notes[0].pressurePoints, n.pressurePoints) << "only the chosen lane moves";
    EXPECT_DOUBLE_EQ (r.notes[0].lengthBeats, 2.0);
}

TEST (AdjustTimingPoints, TheEndPointsMoveTheNotesEdges)
{
    auto n = note (6, 1.0, 2.0);
    n.pitchPoints = { at (0.0), at (0.5, 3.0), at (1.0, 1.0) };
    n.pressurePoints = { at (0.0, 1.0), at (0.25, 0.4), at (1.0, 0.7) };
    AdjustTimingInput in = onNotes ({ n });
    in.target = adjusttiming::pitchPoints;

    in.points = { { 6, 2 } };
    // Dragging the last point stretches the note from 2 to 3 beats. Since times are fractions, the
    // others must be scaled by 2/3 to stay on their beats: 0.5 becomes 1/3.
    const auto last = run (moveBy (4.0, 3), in); // +1 beat
    ASSERT_TRUE (last.ok) << last.message;
    const auto& m = last.notes[0];
    EXPECT_DOUBLE_EQ (m.startBeat, 1.0);
    EXPECT_DOUBLE_EQ (m.lengthBeats, 3.0);
    EXPECT_NEAR (m.pitchPoints[1].time, 1.0 / 3.0, 1e-12) << "an inner point keeps its beat (2.0)";
    EXPECT_DOUBLE_EQ (m.pitchPoints[2].time, 1.0);
    EXPECT_NEAR (m.pressurePoints[1].time, 0.5 / 3.0, 1e-12) << "other lanes keep their beats";
    // The pressure lane's last point keeps its beat too, so it ends at 2/3 and no longer at the
    // note's end.
    EXPECT_NEAR (m.pressurePoints[2].time, 2.0 / 3.0, 1e-12);

    // With both end points selected the note moves as a whole, half a beat earlier, and the
    // fractions stay as they were.
    in.points = { { 6, 0 }, { 6, 2 } };
    const auto both = run (moveBy (-2.0, 3), in);
    ASSERT_TRUE (both.ok);
    EXPECT_DOUBLE_EQ (both.notes[0].startBeat, 0.5);
    EXPECT_EQ (both.notes[0].pitchPoints, n.pitchPoints);

    in.points = { { 6, 0 } };
    // Two beats back would put the start at -1, and two beats forward would use up the full length
    // of 2, so each direction meets its own check.
    EXPECT_EQ (run (moveBy (-8.0, 3), in).message, juce::String ("That would move the note's start before the start of the sketch."));
    EXPECT_EQ (run (moveBy (8.0, 3), in).message, juce::String ("That would make the note shorter than 1/64."));

    // An index past the last point, a negative index and an id that no note has are skipped; when
    // nothing is left, the result is the same as for an empty selection.
    in.points = { { 6, 3 }, { 6, -1 }, { 99, 0 } };
    EXPECT_EQ (run (moveBy (1.0, 3), in).message, juce::String ("Select points to move."));
}

TEST (AdjustTimingLast, RemembersAndReadsBack)
{
    // The five pieces are mode, amount, unit, what moves and position format, in that order.
    EXPECT_EQ (writeAdjustTimingLast ({}), juce::String ("0,-10.000000,0,0,0"));
    // Numbers out of range go to the nearest allowed one: mode 9 to 1, unit 99 to 5, what -1 to 0.
    // An amount that is not finite or is far too large falls back to -10. Pieces that are not
    // numbers read as 0, and "2y" reads as 2.
    const struct { const char* text; std::uint32_t mode; double amount; std::uint32_t unit, what, format; } cases[] = {
        { "1,5.5,3,2,1", 1, 5.5, 3, 2, 1 },
        { "9,-3,99,-1,7", 1, -3.0, 5, 0, 1 },
        { "0,nan,1,0,0", 0, -10.0, 1, 0, 0 },
        { "0,inf,1,0,0", 0, -10.0, 1, 0, 0 },
        { "0,2e9,1,0,0", 0, -10.0, 1, 0, 0 },
        { "x,7,2y,,0", 0, 7.0, 2, 0, 0 },
    };
    for (const auto& c : cases)
    {
        AdjustTimingParams p;
        // Neither the default nor an expected amount, so a row that expects -10 shows that a bad
        // amount is replaced and not just left as it was.
        p.amount = 123.0;
        readAdjustTimingLast (c.text, p);
        EXPECT_EQ (p.mode, c.mode) << c.text;
        EXPECT_DOUBLE_EQ (p.amount, c.amount) << c.text;
        EXPECT_EQ (p.unit, c.unit) << c.text;
        EXPECT_EQ (p.whatMoves, c.what) << c.text;
        EXPECT_EQ (p.positionFormat, c.format) << c.text;
        EXPECT_TRUE (std::isfinite (adjustAmountToBeats (p, clock120())));
    }
    AdjustTimingParams kept;
    kept.amount = 3.0;
    readAdjustTimingLast ("1,2,3", kept);
    EXPECT_DOUBLE_EQ (kept.amount, 3.0) << "fewer than five pieces change nothing";
    // The text began with mode 1, so a mode of 0 shows that the pieces are counted before the
    // first one is stored.
    EXPECT_EQ (kept.mode, 0u);
}
