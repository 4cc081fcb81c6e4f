#include "pianoroll/core/ScaleQueries.h"
#include "pianoroll/paint/GridBody.h"
#include "pianoroll/core/RollView.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
constexpr int major = 0, pentatonicMinor = 10;

NoteData note (int id, int number, double start, double length, std::vector<PitchPoint> points = {})
{
    NoteData n;
    n.id = id;
    n.noteNumber = number;
    n.startBeat = start;
    n.lengthBeats = length;
    n.pitchPoints = std::move (points);
    return n;
}
} // namespace

TEST (ScaleQueries, TheTableAndMembership)
{
    EXPECT_STREQ (scaleEntry (0).name, "Major (Ionian)");
    EXPECT_STREQ (scaleEntry (11).shortName, "Blu");
    EXPECT_STREQ (scaleEntry (99).name, "Blues");
    int members = 0;
    for (auto f : scaleEntry (9).flags)
        members += (int) f;
    EXPECT_EQ (members, 5);
    // D dorian holds B but not B flat.
    EXPECT_TRUE (isPitchInScale (71, 2, 2));
    EXPECT_FALSE (isPitchInScale (70, 2, 2));
    EXPECT_EQ (pitchClassFromRoot (-1, 0), 11);
}

TEST (ScaleQueries, SnapToScaleTakesTheNearerThenTheHeavierDegree)
{
    // Table of plain cases.
    struct Plain { int note, root, scale, expected; };
    for (const auto& c : { Plain { 61, 0, major, 60 }, Plain { 66, 0, major, 67 }, Plain { 63, 0, major, 64 },
                           Plain { 60, 0, major, 60 }, Plain { 1, 0, pentatonicMinor, 0 }, Plain { 8, 0, pentatonicMinor, 7 } })
        EXPECT_EQ (snapNoteToScale (c.note, true, true, c.root, c.scale), c.expected) << c.note;
    // 127 (G) outside a scale with nothing above snaps down; 0 with nothing below snaps up.
    // F# major (root 6) does not hold G (127): the nearest below is F# (126).
    EXPECT_EQ (snapNoteToScale (127, true, true, 6, major), 126);
    // B major (root 11) does not hold C (0): up to C# (1).
    EXPECT_EQ (snapNoteToScale (0, true, true, 11, major), 1);
    // Highlight on with snap off, or snap on without the highlight, never moves a note.
    EXPECT_EQ (snapNoteToScale (61, true, false, 0, major), 61);
    EXPECT_EQ (snapNoteToScale (61, false, true, 0, major), 61);
}

TEST (ScaleQueries, TuningSnapFollowsTheGrid)
{
    EXPECT_FALSE (isTuningSnapActive (false, 12, true));
    EXPECT_TRUE (isTuningSnapActive (true, 12, false));
    EXPECT_TRUE (isTuningSnapActive (true, 0, false));
    EXPECT_FALSE (isTuningSnapActive (true, 19, false));
    EXPECT_TRUE (isTuningSnapActive (true, 19, true));
}

TEST (ScaleQueries, GridDivisionsAtAZoom)
{
    RollView v;
    v.width = 1000;
    v.keyColumnWidth = 46;
    const std::array<float, 5> appear { 56, 130, 220, 500, 1100 };
    const auto atPpb = [&] (float ppb) { v.zoomX = (float) v.canvasLengthBeats / ((float) (v.width - v.keyColumnWidth) / ppb); };
    atPpb (300.0f);
    EXPECT_EQ (getGridDivisions (v, -1, false, false, 1.0f, appear), 8);
    EXPECT_EQ (getGridDivisions (v, -1, false, false, 2.0f, appear), 16);
    EXPECT_EQ (getGridDivisions (v, -1, true, false, 1.0f, appear), 6);
    atPpb (13.0f);
    EXPECT_EQ (getGridDivisions (v, -1, false, false, 1.0f, appear), 0);
    atPpb (15.0f);
    EXPECT_EQ (getGridDivisions (v, -1, false, false, 1.0f, appear), 1);
    struct Fixed { int k; bool triplet, dotted; int steps; };
    for (const auto& c : { Fixed { 0, false, false, 0 }, Fixed { 1, false, false, 1 }, Fixed { 3, false, false, 4 },
                           Fixed { 3, true, false, 6 }, Fixed { 2, false, true, 4 } })
        EXPECT_EQ (getGridDivisions (v, c.k, c.triplet, c.dotted, 1.0f, appear), c.steps) << c.k;
}

TEST (ScaleQueries, BassAndOverlapAtABeat)
{
    std::vector<NoteData> notes { note (1, 64, 0.0, 2.0), note (2, 60, 1.0, 1.0), note (3, 55, 2.0, 1.0) };
    EXPECT_EQ (findBassPitchClassAt (notes, 1.5, -1, 0.0, false), 0);  // C under E
    EXPECT_EQ (findBassPitchClassAt (notes, 0.5, -1, 0.0, false), 4);  // E alone
    EXPECT_EQ (findBassPitchClassAt (notes, 2.0, -1, 0.0, false), 7);  // G starts, C and E ended
    EXPECT_EQ (findBassPitchClassAt (notes, 2.0, -1, 0.0, true), 0);   // at the end: C and E still count
    EXPECT_EQ (findBassPitchClassAt (notes, 9.0, -1, 0.0, false), 0);  // nothing sounds
    // A note bent a whole tone down counts at its bent pitch; a flat offset curve by its first point.
    std::vector<NoteData> bent { note (1, 64, 0.0, 2.0), note (2, 62, 0.0, 2.0, { { 0.0, 0.0 }, { 1.0, -4.0 } }) };
    EXPECT_EQ (findBassPitchClassAt (bent, 2.0 - 1e-6, 2, 0.0, false), 10); // 62 - 4 = 58 (A#)
    std::vector<NoteData> shifted { note (1, 64, 0.0, 2.0), note (2, 62, 0.0, 2.0, { { 0.0, 3.0 }, { 1.0, 3.0 } }) };
    EXPECT_EQ (findBassPitchClassAt (shifted, 1.0, -1, 0.0, false), 4); // 62 + 3 = 65 is above E
    EXPECT_EQ (effectiveNoteNumber (shifted[1], 0.0), 65);
    EXPECT_EQ (effectiveNoteNumber (shifted[1], 3.0), 62);
    EXPECT_EQ (effectiveNoteNumber (note (9, 50, 0, 1, { { 0.0, 0.4 } }), 0.0), 50);

    // A note starting exactly at the end does not overlap there; one ending exactly mid-note neither.
    const auto a = note (1, 60, 0.0, 1.0), b = note (2, 62, 1.0, 1.0), c = note (3, 64, 0.0, 0.5);
    EXPECT_FALSE (overlapsOtherNoteAt ({ a, b }, 1.0, a));
    EXPECT_FALSE (overlapsOtherNoteAt ({ a, c }, 0.5, a));
    EXPECT_TRUE (overlapsOtherNoteAt ({ a, c }, 0.25, a));
    EXPECT_TRUE (overlapsOtherNoteAt ({ a, note (4, 65, 0.5, 1.0) }, 1.0, a));
}
