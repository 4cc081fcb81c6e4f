/*
 * Checks the quantizer with small hand-built notes whose results can be worked out on paper. Most
 * cases build a settings object, run quantizeNotes at 120 BPM and read back the notes, the shifts
 * or the chosen grid. The helpers behind it, grid detection, scoop arrival and time remapping, are
 * also called directly. Within a test one settings object is often changed step by step, so later
 * checks depend on the earlier assignments.
 */
#include "transforms/Quantize.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
NoteData note (int id, double start, double length = 0.5)
{
    NoteData n;
    n.id = id;
    n.startBeat = start;
    n.lengthBeats = length;
    return n;
}

QuantizeSettings fixedGrid (int divisions)
{
    QuantizeSettings s;
    // Inference has to be off at both ends, or a grid chosen from the notes could replace the
    // divisions set here.
    s.inferStartDivision = s.inferEndDivision = false;
    s.startDivisions = s.endDivisions = divisions;
    return s;
}
} // namespace

TEST (Quantize, StartsMoveTowardTheirLine)
{
    auto s = fixedGrid (4);
    // The nearest sixteenth to 1.13 is 1.25, not 1.0, and the default strength covers 0.8 of the
    // way: 1.13 + 0.8 * 0.12 = 1.226.
    EXPECT_NEAR (quantizeNotes ({ note (1, 1.13) }, s, 120.0, 1).notes[0].startBeat, 1.226, 1e-6); // strength is a float
    QuantizeSettings inferred;
    // With inference on, eighths of a beat are chosen, so the line is 1.125 and the move is 0.8 *
    // -0.005 = -0.004.
    const auto r = quantizeNotes ({ note (1, 1.13) }, inferred, 120.0, 1);
    EXPECT_EQ (r.startDivisions, 8);
    EXPECT_NEAR (r.notes[0].startBeat, 1.126, 1e-6);
    EXPECT_NEAR (r.startShifts[0], -0.004, 1e-6);

    // Swing 1: the off-beat of a sixteenth pair sits a third of a beat into the pair.
    s.startStrength = 1.0f;
    s.swing = 1.0f;
    EXPECT_NEAR (quantizeNotes ({ note (1, 2.32) }, s, 120.0, 1).notes[0].startBeat, 2.0 + 0.5 * (1.0 / 6.0 + 0.5), 1e-9);

    // Either grid: each note takes the one that fits it clearly better.
    s.swing = 0.0f;
    s.tupletMode = 2;
    // 0.34 is 0.007 from a third but 0.09 from 0.25. 3.30 is slightly nearer to 3 1/3 (0.033) than
    // to 3.25 (0.05) and still goes to the straight line, so being a little closer is not enough
    // for the tuplet grid.
    const auto either = quantizeNotes ({ note (1, 0.34), note (2, 3.30) }, s, 120.0, 1);
    EXPECT_NEAR (either.notes[0].startBeat, 1.0 / 3.0, 1e-9);
    EXPECT_NEAR (either.notes[1].startBeat, 3.25, 1e-9);

    // Outside the capture window nothing moves.
    s.tupletMode = 0;
    s.window = 0.1f;
    EXPECT_DOUBLE_EQ (quantizeNotes ({ note (1, 1.1) }, s, 120.0, 1).notes[0].startBeat, 1.1);
}

TEST (Quantize, ChordsMoveAsOneAndLengthsKeepTheirMinimum)
{
    auto s = fixedGrid (4);
    // Taken alone, the first three notes would move by -0.032, 0 and -0.016; as a chord they share
    // one shift. The note at 2.1 is too far away to belong to it.
    const auto r = quantizeNotes ({ note (1, 1.04), note (2, 1.00), note (3, 1.02), note (4, 2.1) }, s, 120.0, 1);
    EXPECT_DOUBLE_EQ (r.startShifts[0], r.startShifts[1]);
    EXPECT_DOUBLE_EQ (r.startShifts[1], r.startShifts[2]);
    EXPECT_DOUBLE_EQ (r.startShifts[0], 0.0); // the chord's smallest move
    EXPECT_NE (r.startShifts[3], 0.0);
    EXPECT_DOUBLE_EQ (r.notes[0].startBeat, 1.0); // sorted by start

    // An end pulled hard toward a line never leaves the note shorter than its minimum.
    s.startStrength = 0.0f;
    // With the start strength at zero the start stays at 0.0, so a change in length can come only
    // from the end.
    s.endStrength = 1.0f;
    for (double length : { 0.01, 0.07, 0.3 })
    {
        const auto out = quantizeNotes ({ note (1, 0.0, length) }, s, 120.0, 1).notes[0];
        // The floor is the note's own length capped at a quarter of a grid step (0.0625), but at
        // least 1/32. For 0.07 the nearest line is the start itself, yet 0.0625 must remain; 0.01
        // has to grow to 0.03125.
        EXPECT_GE (out.lengthBeats + 1e-12, std::max (std::min (length, 0.25 / 4.0), 1.0 / 32.0)) << length;
    }
}

TEST (Quantize, GridInference)
{
    QuantizeSettings s;
    const auto starts = [] (std::vector<double> at) {
        std::vector<NoteData> notes;
        for (double a : at)
            notes.push_back (note ((int) notes.size() + 1, a));
        return notes;
    };
    // Whole beats fit every finer grid as well, so the coarsest fit wins. Three such starts are
    // answered with 4, the same as no notes.
    EXPECT_EQ (detectGridDivision (starts ({ 0, 1, 2, 3 }), s, false), 1);
    EXPECT_EQ (detectGridDivision (starts ({ 0, 0.5, 1.5, 2 }), s, false), 2);
    EXPECT_EQ (detectGridDivision (starts ({ 0, 1, 2 }), s, false), 4);
    EXPECT_EQ (detectGridDivision ({}, s, false), 4);
    EXPECT_EQ (detectGridDivision (starts ({ 0.1, 0.37, 0.61, 0.93 }), s, false), 4); // nothing fits
}

TEST (Quantize, AScoopIsPlacedByWhereItArrives)
{
    NoteData scoop = note (1, 1.0, 1.0);
    scoop.pitchPoints = { { 0.0, -2.0 }, { 0.2, 0.0 }, { 1.0, 0.0 } };
    const double arrival = detectScoopArrival (scoop, 0.35);
    EXPECT_GT (arrival, 0.1);
    EXPECT_LE (arrival, 0.25);
    EXPECT_EQ (detectScoopArrival (note (2, 0.0), 0.35), 0.0);
    NoteData wobble = note (3, 0.0, 1.0);
    wobble.pitchPoints = { { 0.0, -2.0 }, { 0.5, 0.0 }, { 0.6, 1.0 }, { 1.0, 0.0 } };
    EXPECT_EQ (detectScoopArrival (wobble, 0.35), 0.0); // the middle never settles
}

TEST (Quantize, HumanizingRepeatsForTheSameNotes)
{
    QuantizeSettings s;
    s.timingOn = false;
    s.humanizeOn = true;
    s.humanizeVelocity = 0.5f;
    std::vector<NoteData> notes;
    for (int i = 0; i < 16; ++i)
        notes.push_back (note (i + 1, 1.0 + i * 0.5));
    // The seed is derived from the notes, ids included, so equal input repeats exactly while one
    // renamed note changes the outcome.
    const auto a = quantizeNotes (notes, s, 120.0, quantizeSeedOf (notes));
    const auto b = quantizeNotes (notes, s, 120.0, quantizeSeedOf (notes));
    EXPECT_EQ (a.notes, b.notes);
    auto renamed = notes;
    renamed[7].id = 99;
    EXPECT_NE (quantizeSeedOf (renamed), quantizeSeedOf (notes));
    const auto c = quantizeNotes (renamed, s, 120.0, quantizeSeedOf (renamed));
    bool differs = false;
    for (size_t i = 0; i < notes.size(); ++i)
        differs = differs || c.notes[i].startBeat != a.notes[i].startBeat;
    EXPECT_TRUE (differs);
    bool moved = false, velocityMoved = false;
    // Comparing by index works because the starts are half a beat apart and each shift stays below
    // 0.2, so sorting cannot swap neighbours.
    for (size_t i = 0; i < notes.size(); ++i)
    {
        moved = moved || a.notes[i].startBeat != notes[i].startBeat;
        velocityMoved = velocityMoved || a.notes[i].velocity != notes[i].velocity;
        EXPECT_LT (std::abs (a.notes[i].startBeat - notes[i].startBeat), 0.2); // tens of milliseconds at 120
    }
    EXPECT_TRUE (moved);
    EXPECT_TRUE (velocityMoved);
}

TEST (Quantize, RemappingNoteTimes)
{
    NoteData n = note (1, 0.0, 1.0);
    n.pitchPoints = { { 0.0, 0.0 }, { 0.25, 1.0 }, { 0.5, 2.0 }, { 0.75, 3.0 }, { 1.0, 4.0 } };
    // Times 0 and 1 stay fixed and the rest is stretched linearly around the anchor: 0.25 becomes
    // 0.25 * 1.2 = 0.3, and 0.75 becomes 0.6 + 0.25 * 0.8 = 0.8.
    remapNoteTimes (n, { { 0.5, 0.6 } });
    EXPECT_DOUBLE_EQ (n.pitchPoints[1].time, 0.3);
    EXPECT_DOUBLE_EQ (n.pitchPoints[2].time, 0.6);
    EXPECT_DOUBLE_EQ (n.pitchPoints[3].time, 0.8);
    EXPECT_DOUBLE_EQ (n.pitchPoints[4].time, 1.0);
}
