// The arpeggiator's step walk as tables of notes, settings and the expected (start, length, note,
// velocity) lists; the Glide note, the expression copies, the random order and the step bound.

#include "transforms/Arpeggiator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <numbers>
#include <random>
#include <set>

using namespace quillotone;

namespace
{
// Notes are held over a span, walked in steps of the rate, and the notes that come out are
// compared with lists worked out by hand. The helpers build held notes, settings with a full gate,
// and curve points, and reduce a result to its note numbers where just the order matters. The
// first tests fix the order and timing of the steps, the next ones what happens to pitch and the
// other curves, and the last ones the random order and the limit on steps. Tests that set the
// expression mode use 0 for no curves, 1 for a slice, 2 for the whole curve in each note and 3 for
// one gliding note.
NoteData held (int note, double start, double length, int velocity = 100)
{
    NoteData n;
    n.noteNumber = note;
    n.startBeat = start;
    n.lengthBeats = length;
    n.velocity = velocity;
    return n;
}

// The field order is what lets the tables write an event as { start, length, note, velocity }.
struct Ev
{
    double start, length;
    int note, velocity;
};

// Rate is the step in beats before the type changes it, so 0.25 is a sixteenth. A full gate makes
// a note as long as its step, which keeps the expected lengths easy to read. Patterns 0 to 5 are
// Up, Down, U/D, D/U, Conv and Rand. The seed is not set here, so the Rand tests rely on the
// default.
ArpSettings settings (double rate, int pattern, int octaves = 1)
{
    ArpSettings s;
    s.rate = rate;
    s.pattern = pattern;
    s.octaves = octaves;
    s.gate = 1.0;
    return s;
}

std::vector<int> notesOf (const std::vector<NoteData>& out)
{
    std::vector<int> n;
    for (const auto& x : out)
        n.push_back (x.noteNumber);
    return n;
}

// The time is a fraction of the note from 0 to 1 and the value depends on the curve: semitones for
// pitch, a level for pressure.
PitchPoint pt (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}
} // namespace

TEST (Arpeggiator, OrdersThroughTheHeldNotesAndOctaves)
{
    // Given out of order on purpose, as the walk must sort by pitch. At a step of 0.25 the 1.75
    // beats hold 7 steps, one more than two turns of three notes or one turn of six, so the
    // restart of the order is seen too.
    const std::vector<NoteData> triad { held (64, 0.0, 1.75), held (60, 0.0, 1.75), held (67, 0.0, 1.75) };
    std::vector<NoteData> five;
    for (int i = 0; i < 5; ++i)
        five.push_back (held (60 + i, 0.0, 1.75));
    // U/D over three notes has a cycle of 4, since neither end is played twice. Such a cycle has
    // 2n - 2 steps, which is 0 for a single note, so the rows with one held note guard that case.
    // Conv takes the outermost positions first and works inward: 0, 4, 1, 3, 2. In the last row
    // 120 + 12 is 132, above the top note number, and is held at 127.
    const struct { const char* name; std::vector<NoteData> notes; ArpSettings s; std::vector<int> expected; } rows[] = {
        { "Up, one octave", triad, settings (0.25, 0), { 60, 64, 67, 60, 64, 67, 60 } },
        { "Up, two octaves", triad, settings (0.25, 0, 2), { 60, 64, 67, 72, 76, 79, 60 } },
        { "Down", triad, settings (0.25, 1), { 67, 64, 60, 67, 64, 60, 67 } },
        { "U/D turns without repeating", triad, settings (0.25, 2), { 60, 64, 67, 64, 60, 64, 67 } },
        { "D/U mirrored", triad, settings (0.25, 3), { 67, 64, 60, 64, 67, 64, 60 } },
        { "Conv over five positions", five, settings (0.25, 4), { 60, 64, 61, 63, 62, 60, 64 } },
        { "an unknown pattern takes the first position", triad, settings (0.25, 9), { 60, 60, 60, 60, 60, 60, 60 } },
        { "one held note, Up", { held (62, 0.0, 1.0) }, settings (0.25, 0), { 62, 62, 62, 62 } },
        { "one held note, Down", { held (62, 0.0, 1.0) }, settings (0.25, 1), { 62, 62, 62, 62 } },
        { "one held note, U/D", { held (62, 0.0, 1.0) }, settings (0.25, 2), { 62, 62, 62, 62 } },
        { "one held note, D/U", { held (62, 0.0, 1.0) }, settings (0.25, 3), { 62, 62, 62, 62 } },
        { "one held note, Conv", { held (62, 0.0, 1.0) }, settings (0.25, 4), { 62, 62, 62, 62 } },
        { "one held note, Rand", { held (62, 0.0, 1.0) }, settings (0.25, 5), { 62, 62, 62, 62 } },
        { "note 120 two octaves up clamps to 127", { held (120, 0.0, 0.5) }, settings (0.25, 0, 2), { 120, 127 } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        EXPECT_EQ (notesOf (generateArpeggio (r.notes, r.s)), r.expected);
    }
    // Equal note numbers go by micro-pitch.
    auto sharp = held (60, 0.0, 0.5), flat = held (60, 0.0, 0.5);
    // The sharper copy comes first in the input, so the expected order cannot come from the input
    // order. Note 59 marks the start of the cycle with 0.0.
    sharp.microPitch = 0.3;
    flat.microPitch = -0.2;
    std::vector<double> micro;
    for (const auto& n : generateArpeggio ({ sharp, held (59, 0.0, 0.5), flat }, settings (0.125, 0)))
        micro.push_back (n.microPitch);
    EXPECT_EQ (micro, (std::vector<double> { 0.0, -0.2, 0.3, 0.0 }));
}

TEST (Arpeggiator, StepsGateSwingGapsAndVelocities)
{
    // An ASSERT leaves just this lambda, so a wrong count stops one comparison before it reads
    // past the end, and the blocks after it still run.
    const auto check = [] (const std::vector<NoteData>& out, const std::vector<Ev>& expected)
    {
        ASSERT_EQ (out.size(), expected.size());
        for (size_t i = 0; i < out.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_NEAR (out[i].startBeat, expected[i].start, 1e-9);
            EXPECT_NEAR (out[i].lengthBeats, expected[i].length, 1e-9);
            EXPECT_EQ (out[i].noteNumber, expected[i].note);
            EXPECT_EQ (out[i].velocity, expected[i].velocity);
            // The generated notes carry id -1, not the id of a source note.
            EXPECT_EQ (out[i].id, -1);
        }
    };
    {
        SCOPED_TRACE ("gate 0.8 at 1/8 dotted: step 0.75, length 0.6");
        auto s = settings (0.5, 0);
        // Type 1 is dotted: 0.5 becomes a step of 0.75, and the gate of 0.8 gives 0.6. The held
        // 2.25 beats fit three steps.
        s.type = 1;
        s.gate = 0.8;
        check (generateArpeggio ({ held (60, 0.0, 2.25) }, s), { { 0.0, 0.6, 60, 100 }, { 0.75, 0.6, 60, 100 }, { 1.5, 0.6, 60, 100 } });
    }
    {
        SCOPED_TRACE ("swing 0.66 at 1/16: odd steps 0.0825 late and shorter");
        auto s = settings (0.25, 0);
        s.gate = 1.0;
        s.swing = 0.9; // clamped to 0.66
        // The delay is swing times half a step: 0.66 x 0.125 = 0.0825. The second note starts at
        // 0.3325 and loses the same amount, so it still ends at 0.5, where the third begins.
        check (generateArpeggio ({ held (60, 0.0, 1.0) }, s),
               { { 0.0, 0.25, 60, 100 }, { 0.3325, 0.1675, 60, 100 }, { 0.5, 0.25, 60, 100 }, { 0.8325, 0.1675, 60, 100 } });
    }
    {
        SCOPED_TRACE ("a gap with nothing held: no events, the order continues after it");
        // Two notes of the cycle have played before the gap, and the four silent steps from 0.5 to
        // 1.25 do not count, so the third note, 67, comes next. Had they counted, position 6 of a
        // cycle of 3 would give 60.
        check (generateArpeggio ({ held (60, 0.0, 0.5), held (64, 0.0, 0.5), held (67, 0.0, 0.5), held (60, 1.5, 0.5),
                                   held (64, 1.5, 0.5), held (67, 1.5, 0.5) },
                                 settings (0.25, 0)),
               { { 0.0, 0.25, 60, 100 }, { 0.25, 0.25, 64, 100 }, { 1.5, 0.25, 67, 100 }, { 1.75, 0.25, 60, 100 } });
    }
    {
        SCOPED_TRACE ("under 0.01 beat left: no note, the order advances");
        // Steps at 0, 0.33, 0.66, 0.99: the last has 0.005 left and plays nothing.
        check (generateArpeggio ({ held (60, 0.0, 0.995), held (64, 0.0, 0.995) }, settings (0.33, 0)),
               { { 0.0, 0.33, 60, 100 }, { 0.33, 0.33, 64, 100 }, { 0.66, 0.33, 60, 100 } });
        // A swing longer than the gate leaves the odd steps under 0.01 beat: they play nothing, yet
        // the order moves past them (the third step plays the third note).
        auto s = settings (0.25, 0);
        // The gate leaves 0.0125 beat, just over the limit of 0.01, so the even steps sound. The
        // delay of 0.0825 takes more than that from the odd ones.
        s.gate = 0.05;
        s.swing = 0.66;
        check (generateArpeggio ({ held (60, 0.0, 1.0), held (64, 0.0, 1.0), held (67, 0.0, 1.0) }, s),
               { { 0.0, 0.0125, 60, 100 }, { 0.5, 0.0125, 67, 100 } });
    }
    {
        SCOPED_TRACE ("Accent: +25 at each cycle start, -12 elsewhere, clamped; Fixed 100");
        auto s = settings (0.25, 0);
        // The sums are 110 + 25 = 135, held at 127, and 10 - 12 = -2, held at 1. The floor is 1
        // because in MIDI a note-on with velocity 0 means note-off.
        s.velocityMode = 2;
        check (generateArpeggio ({ held (60, 0.0, 1.0, 110), held (64, 0.0, 1.0, 10) }, s),
               { { 0.0, 0.25, 60, 127 }, { 0.25, 0.25, 64, 1 }, { 0.5, 0.25, 60, 127 }, { 0.75, 0.25, 64, 1 } });
        s.velocityMode = 1;
        // The source plays at 30, so 100 can only come from the Fixed mode.
        check (generateArpeggio ({ held (60, 0.0, 0.5, 30) }, s), { { 0.0, 0.25, 60, 100 }, { 0.25, 0.25, 60, 100 } });
        s.velocityMode = 2;
        // Velocities away from both limits show the plain sums: 64 + 25 = 89 at the start of the
        // cycle and 64 - 12 = 52 on the other two.
        check (generateArpeggio ({ held (60, 0.0, 0.75, 64), held (64, 0.0, 0.75, 64), held (67, 0.0, 0.75, 64) }, s),
               { { 0.0, 0.25, 60, 89 }, { 0.25, 0.25, 64, 52 }, { 0.5, 0.25, 67, 52 } });
    }
}

TEST (Arpeggiator, GlideIsOneNoteThroughTheEvents)
{
    auto s = settings (0.25, 0);
    s.exprMode = 3;
    s.glide = 0.2;
    const auto out = generateArpeggio ({ held (60, 0.0, 0.75), held (64, 0.0, 0.75), held (67, 0.0, 0.75) }, s);
    ASSERT_EQ (out.size(), 1u);
    const auto& g = out[0];
    // The pitch levels are offsets from this note number: 60, 64 and 67 become -3, 1 and 4. If the
    // choice of number changes, the expected levels here and in the next test change with it.
    EXPECT_EQ (g.noteNumber, 63);
    EXPECT_DOUBLE_EQ (g.startBeat, 0.0);
    EXPECT_DOUBLE_EQ (g.lengthBeats, 0.75);
    // Two points for each of the three events is the least that can hold a level and then leave
    // it.
    ASSERT_GE (g.pitchPoints.size(), 6u);
    EXPECT_DOUBLE_EQ (g.pitchPoints.front().time, 0.0);
    EXPECT_DOUBLE_EQ (g.pitchPoints.back().time, 1.0);
    // With a full gate one event ends where the next begins, so points on the same time would be
    // easy to produce; the times must still rise strictly.
    for (size_t i = 1; i < g.pitchPoints.size(); ++i)
        EXPECT_GT (g.pitchPoints[i].time, g.pitchPoints[i - 1].time) << i;
    std::set<double> levels;
    for (const auto& p : g.pitchPoints)
        levels.insert (p.value);
    // A set keeps each level once. No value in between may appear, as a glide is just the line
    // between the last point of one level and the first of the next.
    EXPECT_EQ (levels, (std::set<double> { -3.0, 1.0, 4.0 }));
    // Pressure, slide and pan at each event start, with the defaults, reaching both ends.
    ASSERT_FALSE (g.pressurePoints.empty());
    EXPECT_DOUBLE_EQ (g.pressurePoints.front().time, 0.0);
    EXPECT_DOUBLE_EQ (g.pressurePoints.back().time, 1.0);
    EXPECT_DOUBLE_EQ (g.pressurePoints.front().value, 1.0);
    EXPECT_DOUBLE_EQ (g.slidePoints.front().value, 0.5);
    EXPECT_DOUBLE_EQ (g.panPoints.back().value, 0.5);
}

TEST (Arpeggiator, GlideHoldsThenGlidesBeforeEachEvent)
{
    // Half-step gates: each glide starts glideTime (0.2 x 0.25 beat) before the next event, later
    // than the previous event's end; the last event's level runs on to the note's end.
    auto s = settings (0.25, 0);
    s.exprMode = 3;
    s.glide = 0.2;
    // The events now cover 0 to 0.125, 0.25 to 0.375 and 0.5 to 0.625, which separates the end of
    // an event from the start of its glide.
    s.gate = 0.5;
    const auto out = generateArpeggio ({ held (60, 0.0, 0.75), held (64, 0.0, 0.75), held (67, 0.0, 0.75) }, s);
    ASSERT_EQ (out.size(), 1u);
    const auto& g = out[0];
    EXPECT_EQ (g.id, -1);
    // Divides beats into fractions of the glide note, which is 0.75 beat long.
    const double L = 0.75;
    // An event gives three points on one level: its start, its end and the start of the glide. For
    // the first that is 0, 0.125 and 0.25 - 0.05 = 0.2. The last event has no glide after it, so
    // its third point is the end of the note.
    const std::vector<std::pair<double, double>> expected { { 0.0, -3.0 },      { 0.125 / L, -3.0 }, { 0.2 / L, -3.0 },
                                                            { 0.25 / L, 1.0 },  { 0.375 / L, 1.0 },  { 0.45 / L, 1.0 },
                                                            { 0.5 / L, 4.0 },   { 0.625 / L, 4.0 },  { 1.0, 4.0 } };
    ASSERT_EQ (g.pitchPoints.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (g.pitchPoints[i].time, expected[i].first, 1e-12);
        EXPECT_NEAR (g.pitchPoints[i].value, expected[i].second, 1e-12);
    }
    // One lane point per event start, then a copy reaching the end.
    ASSERT_EQ (g.panPoints.size(), 4u);
    EXPECT_NEAR (g.panPoints[1].time, 0.25 / L, 1e-12);
    EXPECT_NEAR (g.panPoints[2].time, 0.5 / L, 1e-12);
    EXPECT_DOUBLE_EQ (g.panPoints[3].time, 1.0);

    // The source's own bend rides on the event's offset: a rising semitone over the middle note.
    auto bent = held (64, 0.0, 0.75);
    PitchPoint a, b;
    b.time = 1.0;
    b.value = 1.0;
    bent.pitchPoints = { a, b };
    const auto withBend = generateArpeggio ({ held (60, 0.0, 0.75), bent, held (67, 0.0, 0.75) }, s);
    ASSERT_EQ (withBend.size(), 1u);
    ASSERT_EQ (withBend[0].pitchPoints.size(), expected.size());
    // Index 3 is the start of the middle event at beat 0.25, a third of the way into the held
    // note, so the bend adds 1/3 semitone to the offset of 1.
    EXPECT_NEAR (withBend[0].pitchPoints[3].value, 1.0 + 0.25 / L, 1e-12);
    EXPECT_NEAR (withBend[0].pitchPoints[4].value, 1.0 + 0.375 / L, 1e-12);
    // At beat 0.45 the source's bend would already be 0.6, but the value from the event's end at
    // 0.375, which is 0.5, must stand until the glide begins.
    EXPECT_NEAR (withBend[0].pitchPoints[5].value, 1.0 + 0.375 / L, 1e-12) << "held until the glide";
}

TEST (Arpeggiator, ExpressionModesCopyTheSourcesCurves)
{
    // A one-beat note with a vibrato LFO over its whole pitch curve.
    NoteData source = held (60, 0.0, 1.0);
    PitchLfo vibrato;
    vibrato.startTime = 0.0;
    vibrato.endTime = 1.0;
    // Two full swings of half a semitone. Their peaks fall on odd eighths of the note, where the
    // copies are sampled, so a copy that missed the vibrato would differ by 0.5.
    for (int i = 0; i <= 16; ++i)
        vibrato.generatedPoints.push_back (pt (i / 16.0, 0.5 * std::sin (i / 16.0 * 4.0 * std::numbers::pi)));
    source.pitchLfos = { vibrato };
    // The drawn curve is flat, so the pitch found in the copies can come from the vibrato alone.
    source.pitchPoints = { pt (0.0, 0.0), pt (1.0, 0.0) };
    source.pressurePoints = { pt (0.0, 0.2), pt (1.0, 0.8) };
    // Set here so the loop below can show that the generated notes do not take over chopping or
    // the stack group.
    source.chopOn = true;
    source.stackGroup = 3;

    auto s = settings (0.25, 0);
    // Each of the four notes gets the full curve of the source, squeezed into a quarter of the
    // time and sampled at 9 points from 0 to 1.
    s.exprMode = 2; // Hold
    const auto hold = generateArpeggio ({ source }, s);
    ASSERT_EQ (hold.size(), 4u);
    for (const auto& n : hold)
    {
        ASSERT_EQ (n.pitchPoints.size(), 9u);
        for (int i = 0; i <= 8; ++i)
            EXPECT_NEAR (n.pitchPoints[(size_t) i].value, source.pitchOffsetAtFraction (i / 8.0), 1e-12);
        // The vibrato is already in the sampled points, so keeping the LFO as well would add it a
        // second time.
        EXPECT_TRUE (n.pitchLfos.empty());
        EXPECT_FALSE (n.chopOn);
        EXPECT_EQ (n.stackGroup, 0);
        EXPECT_NEAR (n.pressurePoints.back().value, 0.8, 1e-9) << "the whole gesture";
    }
    s.exprMode = 1; // Slice: the second slice samples its own quarter
    // The second note starts at beat 0.25 and lasts a quarter, so its curve runs from fraction
    // 0.25 to 0.5 of the source. Put end to end, the slices follow the source's own gesture.
    const auto slice = generateArpeggio ({ source }, s);
    ASSERT_EQ (slice[1].pressurePoints.size(), 9u);
    EXPECT_NEAR (slice[1].pressurePoints.front().value, source.pressureAt (0.25), 1e-9);
    EXPECT_NEAR (slice[1].pressurePoints.back().value, source.pressureAt (0.5), 1e-9);
    // Mode 0 leaves the four curves empty even though this source has pitch and pressure to copy.
    s.exprMode = 0;
    for (const auto& n : generateArpeggio ({ source }, s))
        EXPECT_TRUE (n.pitchPoints.empty() && n.pressurePoints.empty() && n.slidePoints.empty() && n.panPoints.empty());
    // A flat source leaves the slices without pitch points (nothing past 0.005 semitone).
    s.exprMode = 1;
    for (const auto& n : generateArpeggio ({ held (60, 0.0, 0.5) }, s))
        EXPECT_TRUE (n.pitchPoints.empty());
}

TEST (Arpeggiator, RandFollowsTheSeededMersenneTwister)
{
    // The C++ standard fixes the outputs of mt19937 for a given seed, so these numbers hold on any
    // conforming library.
    std::mt19937 reference (42);
    EXPECT_EQ (reference(), 1608637542u);
    EXPECT_EQ (reference(), 3421126067u);
    EXPECT_EQ (reference(), 4083286876u);

    std::vector<NoteData> notes;
    // Seven notes held for three steps, one draw for each step.
    for (int i = 0; i < 7; ++i)
        notes.push_back (held (50 + i, 0.0, 0.75));
    auto s = settings (0.25, 5);
    // The same settings must give the same order twice, so the generator has to start from the
    // seed in each call and keep nothing between calls.
    const auto a = generateArpeggio (notes, s), b = generateArpeggio (notes, s);
    EXPECT_EQ (notesOf (a), notesOf (b));
    // An index is the raw draw modulo the number of notes: the remainders are 1, 2 and 4, so the
    // notes are 51, 52 and 54. A standard distribution would not do here, as its results may
    // differ between libraries. The match also ties the default seed to 42.
    EXPECT_EQ (notesOf (a), (std::vector<int> { 50 + (int) (1608637542u % 7), 50 + (int) (3421126067u % 7),
                                                50 + (int) (4083286876u % 7) }));
    s.seed = 7;
    EXPECT_NE (notesOf (generateArpeggio (notes, s)), notesOf (a));
}

TEST (Arpeggiator, TheStepWalkIsBounded)
{
    // Four beats at this rate would need four billion steps, so the walk gives nothing instead of
    // running for a very long time.
    auto s = settings (1.0e-9, 0);
    EXPECT_TRUE (generateArpeggio ({ held (60, 0.0, 4.0) }, s).empty()) << "a step that would never end the walk";
    // 1/96 over 10,000 beats (960,000 steps) is walked: notes at both ends of the span.
    s.rate = 1.0 / 96.0;
    // The two short notes lie at the ends of the span with nothing held between, so the walk has
    // to cross the long gap to reach the second. A limit on steps set below 960,000 would lose it.
    const auto ends = generateArpeggio ({ held (60, 0.0, 0.25), held (72, 9999.75, 0.25) }, s);
    // A quarter beat holds 24 steps of 1/96, so 48 notes are expected; the two to spare allow for
    // rounding that builds up over the long walk and drops a step at an edge.
    ASSERT_GE (ends.size(), 46u);
    EXPECT_EQ (ends.front().noteNumber, 60);
    EXPECT_EQ (ends.back().noteNumber, 72);
    EXPECT_GT (ends.back().startBeat, 9999.7);
    // Far from zero a 1e-5 step is lost in the addition (doubles there lie 1.2e-4 apart): the walk
    // would stand still at its first step.
    s.rate = 1.0e-5;
    EXPECT_TRUE (generateArpeggio ({ held (60, 1.0e12, 1.0) }, s).empty()) << "a step lost to rounding";
    // A step of zero and an empty list of notes both give an empty result, so callers need no
    // check of their own for either.
    s.rate = 0.0;
    EXPECT_TRUE (generateArpeggio ({ held (60, 0.0, 4.0) }, s).empty());
    EXPECT_TRUE (generateArpeggio ({}, settings (0.25, 0)).empty());
}

// An outside check of the generator: numpy's MT19937 (Debian's python3-numpy) gives the same first
// outputs as the one the Rand order draws from, so the Rand indices are theirs mod the count.
TEST (Arpeggiator, RandIndicesMatchNumpysMersenneTwister)
{
    // The last argument is the number of outputs wanted and must agree with the count asserted
    // after the loop.
    char command[1024];
    std::snprintf (command, sizeof (command), "/usr/bin/python3 %s 5", QUILLOTONE_MT19937_SCRIPT);
    // The pointer closes the pipe with pclose on any way out, including the skip and the failed
    // assertions that return early.
    std::unique_ptr<FILE, int (*) (FILE*)> pipe (popen (command, "r"), pclose);
    ASSERT_NE (pipe, nullptr);
    std::vector<std::uint32_t> outside;
    char line[64];
    while (std::fgets (line, sizeof (line), pipe.get()) != nullptr)
    {
        // The script reports a missing numpy with a line that starts with "skip". That skips the
        // test, where a script that prints nothing at all fails it at the count below.
        if (std::string (line).rfind ("skip", 0) == 0)
            GTEST_SKIP() << "python3-numpy is not installed";
        outside.push_back ((std::uint32_t) std::stoul (line));
    }
    ASSERT_EQ (outside.size(), 5u);
    // First the engine itself is compared with numpy under the same seed, so a mismatch further
    // down points at how the arpeggiator uses the draws and not at the engine.
    std::mt19937 ours (42);
    for (const auto v : outside)
        EXPECT_EQ (ours(), v);

    std::vector<NoteData> notes;
    // Five notes over 1.25 beats give five steps, one for each number read. Five does not divide
    // the range of the draws, so the remainder depends on the whole number and not just on its low
    // bits.
    for (int i = 0; i < 5; ++i)
        notes.push_back (held (40 + i, 0.0, 1.25));
    const auto out = generateArpeggio (notes, settings (0.25, 5));
    ASSERT_EQ (out.size(), 5u);
    // The step number picks the draw, which holds as long as each step that plays takes exactly
    // one number from the generator.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (out[i].noteNumber, 40 + (int) (outside[i] % 5u)) << i;
}
