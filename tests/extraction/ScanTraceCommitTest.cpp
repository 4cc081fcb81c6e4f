// A finished trace as sketch notes: the pieces joined into one note, its points thinned by the
// trace smoothing, its ends pulled towards the grid by the trace quantize amount.
#include "extraction/ScanTraceCommit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    // The velocity depends on the pitch, so a joined note shows which piece it came from. Handles
    // are switched on to let the join test see that they are dropped.
    ClassicNote piece (int pitch, double start, double length, std::vector<std::pair<double, double>> curve, double confidence = 0.5)
    {
        ClassicNote n;
        n.pitch = pitch;
        n.start = start;
        n.length = length;
        n.confidence = confidence;
        n.velocity = 70 + pitch % 10;
        for (const auto& [t, v] : curve)
        {
            ClassicCurvePoint p;
            p.t = t;
            p.value = v;
            p.hasHandles = true;
            p.outDx = 0.1;
            n.curve.push_back (p);
        }
        return n;
    }

    NoteData withPoints (std::vector<std::pair<double, double>> points)
    {
        NoteData d;
        d.startBeat = 1.0;
        d.lengthBeats = 1.0;
        for (const auto& [t, v] : points)
        {
            PitchPoint p;
            p.time = t;
            p.value = v;
            d.pitchPoints.push_back (p);
        }
        return d;
    }
} // namespace

// Pitch and velocity come from the earliest piece, not the first one given: 72 is 70 + 62 % 10.
// The length runs from the first start to the last end, 1.0 to 4.0, with the gap between 1.5 and
// 2.0 included.
TEST (ScanTraceCommit, ThreePiecesJoinIntoOneNoteWhoseCurveCarriesThemAll)
{
    // Given out of order: the join sorts them by start.
    const auto joined = joinTracePieces ({piece (64, 2.0, 1.0, {{0.0, 0.0}, {1.0, 0.5}}), piece (62, 1.0, 0.5, {{0.0, 0.1}, {1.0, -0.1}}, 0.3),
                                          piece (65, 3.5, 0.5, {{0.0, 0.0}, {0.5, 0.2}})});
    EXPECT_EQ (joined.pitch, 62);
    EXPECT_DOUBLE_EQ (joined.confidence, 0.3);
    EXPECT_EQ (joined.velocity, 72);
    EXPECT_DOUBLE_EQ (joined.start, 1.0);
    EXPECT_DOUBLE_EQ (joined.length, 3.0);
    struct Point
    {
        double t, v;
    };
    // Times become shares of the joined 3 beats and values are counted from pitch 62. The end of
    // piece 64 lies at beat 3.0, so t is (3 - 1) / 3 and its value 64 - 62 + 0.5 = 2.5.
    const Point expected[] = {{0.0, 0.1}, {0.5 / 3.0, -0.1}, {1.0 / 3.0, 2.0}, {2.0 / 3.0, 2.5}, {2.5 / 3.0, 3.0}, {2.75 / 3.0, 3.2}};
    ASSERT_EQ (joined.curve.size(), std::size (expected));
    for (size_t i = 0; i < joined.curve.size(); ++i)
    {
        EXPECT_NEAR (joined.curve[i].t, expected[i].t, 1e-12) << i;
        EXPECT_NEAR (joined.curve[i].value, expected[i].v, 1e-12) << i;
        EXPECT_FALSE (joined.curve[i].hasHandles) << i;
    }
    EXPECT_DOUBLE_EQ (joinTracePieces ({piece (60, 1.0, 0.0, {{0.0, 0.0}})}).length, 0.01) << "never shorter than 0.01 beat";

    // With both amounts at 0 nothing is thinned or moved, so all four points of the join come
    // through.
    const auto notes = traceNotesForSketch ({piece (64, 2.0, 1.0, {{0.0, 0.0}, {1.0, 0.5}}), piece (62, 1.0, 0.5, {{0.0, 0.0}, {1.0, 0.0}})},
                                            0.0, 0.0, {});
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].noteNumber, 62);
    EXPECT_EQ (notes[0].pitchPoints.size(), 4u);
    EXPECT_TRUE (traceNotesForSketch ({}, 0.09, 0.22, {}).empty());
}

TEST (ScanTraceCommit, SmoothingDropsPointsNearTheLineFromTheLastKeptOne)
{
    struct Case
    {
        const char* what;
        double smoothing;
        std::vector<std::pair<double, double>> points;
        std::vector<double> keptTimes;
    };
    // The limit is twice the smoothing, measured from the line between the last kept point and the
    // next one. In the last case 0.5 at 0.25 is 0.225 off the line to 0.55 and stays. The point at
    // 0.5 then lies on the line from 0.5 to 0.6 and goes.
    const Case cases[] = {
        {"a straight run keeps its ends", 0.1, {{0.0, 0.0}, {0.25, 0.25}, {0.5, 0.5}, {1.0, 1.0}}, {0.0, 1.0}},
        {"a bend of more than twice the smoothing stays", 0.1, {{0.0, 0.0}, {0.5, 0.3}, {1.0, 0.0}}, {0.0, 0.5, 1.0}},
        {"one of less goes", 0.1, {{0.0, 0.0}, {0.5, 0.19}, {1.0, 0.0}}, {0.0, 1.0}},
        {"off below 0.001", 0.001, {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}}, {0.0, 0.5, 1.0}},
        {"two points are left alone", 5.0, {{0.0, 0.0}, {1.0, 0.0}}, {0.0, 1.0}},
        // Measured from the last kept point: the second point stays, so the third is judged
        // against the line from it.
        {"the line starts at the last kept point", 0.1, {{0.0, 0.0}, {0.25, 0.5}, {0.5, 0.55}, {0.75, 0.6}, {1.0, 0.0}}, {0.0, 0.25, 0.75, 1.0}},
    };
    for (const auto& c : cases)
    {
        auto note = withPoints (c.points);
        thinTracePoints (note, c.smoothing);
        std::vector<double> times;
        for (const auto& p : note.pitchPoints)
            times.push_back (p.time);
        // Exact comparison is right here, as thinning removes points but must not alter the times
        // of those it keeps.
        EXPECT_EQ (times, c.keptTimes) << c.what;
    }
}

TEST (ScanTraceCommit, QuantizePullsTheEndsPartOfTheWayToTheGrid)
{
    // Snaps to the nearest quarter of a beat: 1.9 x 4 = 7.6 rounds to 8, which is 2.0.
    const auto quarter = [] (double beat) { return std::round (beat * 4.0) / 4.0; };
    struct Case
    {
        const char* what;
        double start, length, quantize;
        bool snaps;
        double wantStart, wantLength;
    };
    // Start and end are pulled separately and the length follows. Half way takes 1.1 to 1.05 and
    // 1.9 to 1.95, so the length is 0.9. In the last case 1.02 and 1.07 both snap to 1.0, and a
    // quarter beat keeps the note from vanishing.
    const Case cases[] = {
        {"half way to the quarter grid", 1.1, 0.8, 0.5, true, 1.05, 0.9}, // 1.1 -> 1.0, 1.9 -> 2.0
        {"all the way", 1.1, 0.8, 1.0, true, 1.0, 1.0},
        {"off below 0.001", 1.1, 0.8, 0.001, true, 1.1, 0.8},
        {"without time snap the ends stay", 1.1, 0.8, 1.0, false, 1.1, 0.8},
        {"both ends on one line: a quarter beat long", 1.02, 0.05, 1.0, true, 1.0, 0.25},
    };
    for (const auto& c : cases)
    {
        NoteData n;
        n.startBeat = c.start;
        n.lengthBeats = c.length;
        // An empty function stands for time snap being off. Both are wrapped because the two sides
        // of the choice need one type.
        pullTraceToGrid (n, c.quantize, c.snaps ? std::function<double (double)> (quarter) : std::function<double (double)>());
        EXPECT_NEAR (n.startBeat, c.wantStart, 1e-12) << c.what;
        EXPECT_NEAR (n.lengthBeats, c.wantLength, 1e-12) << c.what;
    }
}

TEST (ScanTraceCommit, UnderARunningGrooveTheEndsLandOnTheGroovedGrid)
{
    // Full swing on eighths moves every off-beat a third of an eighth late: grid lines at 0, 2/3,
    // 1, 5/3, ...; a trace near the off-beats must land on them, not on the straight eighths.
    quillotone::GrooveSettings swing;
    // Two divisions to a beat are eighths, so full swing moves the line at 0.5 by a third of 0.5,
    // to 2/3.
    swing.running = true;
    swing.division = 2;
    swing.swing = 1.0f;
    quillotone::GrooveSettings stopped = swing;
    stopped.running = false;
    const auto eighths = [] (double beat) { return std::round (beat * 2.0) / 2.0; };
    struct Case
    {
        const char* what;
        const quillotone::GrooveSettings* groove;
        // The end is given as a position, not a length, since each end has to land on a grid line
        // of its own.
        double wantStart, wantEnd;
    };
    const Case cases[] = {
        {"swung off-beats", &swing, 2.0 / 3.0, 5.0 / 3.0},
        {"a stopped groove snaps straight", &stopped, 0.5, 1.5},
        {"no groove snaps straight", nullptr, 0.5, 1.5},
    };
    for (const auto& c : cases)
    {
        NoteData n;
        // The ends, 0.62 and 1.62, are nearest 0.5 and 1.5 on straight eighths but 2/3 and 5/3 on
        // swung ones, so each grid gives a different answer.
        n.startBeat = 0.62;
        n.lengthBeats = 1.0;
        pullTraceToGrid (n, 1.0, eighths, c.groove);
        EXPECT_NEAR (n.startBeat, c.wantStart, 1e-5) << c.what;
        EXPECT_NEAR (n.startBeat + n.lengthBeats, c.wantEnd, 1e-5) << c.what;
    }
}
