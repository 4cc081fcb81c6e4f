// The Free Transform mesh (its maps, slices and undo snapshots) and the notes carried through it.
#include "transforms/FreeTransform.h"

#include "model/CurveEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;
using Pos = FreeTransformState::Pos;

namespace
{
    // A box of 4 beats from beat 2 by 12 semitones from 54.
    FreeTransformState boxMesh()
    {
        // setBox lays one node on each corner, so the mesh starts as the identity with two columns
        // and two rows. In it u is (beat - 2) / 4 and v is (pitch - 54) / 12: beat 3 at pitch 60
        // sits at u 0.25, v 0.5. The worked values in the tests below rest on these bounds.
        FreeTransformState m;
        m.setBox (2.0, 6.0, 54.0, 66.0);
        return m;
    }

    void expectNear (Pos a, Pos b, double tolerance, const char* what)
    {
        EXPECT_NEAR (a.beat, b.beat, tolerance) << what;
        EXPECT_NEAR (a.pitch, b.pitch, tolerance) << what;
    }

    NoteData note (double start, double length, int number, std::vector<PitchPoint> points = {})
    {
        NoteData n;
        // A fixed id lets a test see that it survives the transform, and it is the key under which
        // selectedPoints lists a note's chosen points.
        n.id = 7;
        n.startBeat = start;
        n.lengthBeats = length;
        n.noteNumber = number;
        n.pitchPoints = std::move (points);
        return n;
    }

    PitchPoint pp (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    // Mirrors the box in time: the left and right node columns change places.
    void mirrorColumns (FreeTransformState& m)
    {
        // Swaps the first and last columns, which is a full mirror for a mesh of two columns;
        // inner columns would stay put. On the plain box u then lands on beat 6 - 4u, so beat 2
        // goes to 6 and beat 3 to 5. Handles are not swapped, so this suits meshes without curved
        // nodes.
        for (int r = 0; r < m.rows(); ++r)
            std::swap (m.nodes[(size_t) m.nodeIndex (0, r)], m.nodes[(size_t) m.nodeIndex (m.columns() - 1, r)]);
    }
} // namespace

TEST (FreeTransformMesh, WithoutNodesBothMapsAreThePlainBox)
{
    FreeTransformState m;
    m.beatStart = 1.0;
    m.beatEnd = 3.0;
    m.pitchLow = 60.0;
    m.pitchHigh = 64.0;
    // With no nodes the box bounds alone scale the point: 1 + 0.25 * 2 = 1.5 beats and 60 + 0.5 *
    // 4 = 62. The inverse below gives (2.5 - 1) / 2 = 0.75 and (63 - 60) / 4 = 0.75.
    expectNear (m.warp (0.25, 0.5), {1.5, 62.0}, 1e-12, "warp");
    double u = -1.0, v = -1.0;
    EXPECT_TRUE (m.unwarp (2.5, 63.0, u, v));
    EXPECT_DOUBLE_EQ (u, 0.75);
    EXPECT_DOUBLE_EQ (v, 0.75);
}

TEST (FreeTransformMesh, CornerNodesMapBilinearlyAndCurvingAnyNodeSwitchesToCoons)
{
    auto m = boxMesh();
    expectNear (m.warp (0.5, 0.5), {4.0, 60.0}, 1e-12, "the identity mesh");
    m.nodes[(size_t) m.nodeIndex (1, 1)] = {8.0, 70.0}; // the top-right corner pulled out
    // Bilinear: (1-s)(1-t)N00 + s(1-t)N10 + (1-s)t N01 + st N11 at (0.5, 0.5).
    expectNear (m.warp (0.5, 0.5), {(2.0 + 6.0 + 2.0 + 8.0) / 4.0, (54.0 + 54.0 + 66.0 + 70.0) / 4.0}, 1e-12, "shear");
    // Taken while no node is curved, as the reference for the same point once the curved flag
    // switches the surface to Coons.
    const auto straight = m.warp (0.3, 0.8);

    // A curved node with handles on the straight thirds leaves every edge straight: same surface.
    auto& h = m.handles[(size_t) m.nodeIndex (0, 0)];
    h.curved = true;
    // Handles are offsets from their node, not positions. The length of a third matters as well as
    // the direction: it keeps the even pace along the edge, so a given u stays at the same place.
    // Here outH is (4/3, 0) and outV is (0, 4).
    h.outH = (m.node (1, 0) - m.node (0, 0)) * (1.0 / 3.0);
    h.outV = (m.node (0, 1) - m.node (0, 0)) * (1.0 / 3.0);
    expectNear (m.warp (0.3, 0.8), straight, 1e-9, "straight handles keep the bilinear point");
    // Pulling the bottom edge's handle down bends the bottom of the box only.
    h.outH = {1.0, -6.0};
    EXPECT_LT (m.warp (0.3, 0.0).pitch, 54.0 - 0.5);
    EXPECT_GT (std::abs (m.warp (0.3, 0.1).pitch - (54.0 + 0.1 * 12.0)), 0.1);
    expectNear (m.warp (0.0, 1.0), m.node (0, 1), 1e-9, "corners stay on their nodes");
}

TEST (FreeTransformMesh, UnwarpInvertsWarpInsideAndFailsFarOutside)
{
    auto m = boxMesh();
    m.nodes[(size_t) m.nodeIndex (1, 1)] = {7.0, 69.0};
    // The slice comes before the handle is fetched: it adds a column, which changes the node
    // indices and the size of the handle array, so an earlier reference could dangle. Column 1 is
    // now the new line at u 0.4 and no longer the right edge.
    m.addSlice (true, 0.4);
    auto& h = m.handles[(size_t) m.nodeIndex (1, 0)];
    h.curved = true;
    h.outH = {0.5, 1.0};
    h.inH = {-0.5, -1.0};
    // The points lie on both sides of the slice, with u 0.39 just left of the line at 0.4, so the
    // inverse has to find the right cell as well as the place within it.
    for (const auto& [u0, v0] : std::vector<std::pair<double, double>> {{0.1, 0.1}, {0.5, 0.5}, {0.39, 0.9}, {0.8, 0.3}})
    {
        const auto p = m.warp (u0, v0);
        // Start values outside 0 to 1 cannot pass for a result, so an output left unwritten would
        // show up in the checks below.
        double u = -9.0, v = -9.0;
        ASSERT_TRUE (m.unwarp (p.beat, p.pitch, u, v)) << u0 << ", " << v0;
        EXPECT_NEAR (u, u0, 1e-4);
        EXPECT_NEAR (v, v0, 1e-4);
    }
    double u = 123.0, v = 456.0;
    EXPECT_FALSE (m.unwarp (500.0, -300.0, u, v));
    EXPECT_EQ (u, 123.0) << "a failed inverse leaves its outputs";
    EXPECT_EQ (v, 456.0);
}

// Slice positions are fractions of the box, kept in ascending order between 0.02 and 0.98. A new
// line too close to an existing one is dropped: 0.5 is just 0.005 from 0.505. Otherwise the
// surface must stay put, because adding a line is meant to give more nodes to drag, not to move
// notes.
TEST (FreeTransformMesh, SlicesAreClampedSpacedAndKeepTheSurface)
{
    struct Row
    {
        std::vector<double> before;
        double add;
        std::vector<double> after;
    };
    const Row rows[] = {
        {{0.505}, 0.5, {0.505}},      // closer than 0.01 to a line: nothing
        {{}, 0.001, {0.02}},
        {{}, 1.0, {0.98}},
        {{0.7}, 0.3, {0.3, 0.7}},
    };
    for (const auto& row : rows)
    {
        auto m = boxMesh();
        // The first list holds the vertical lines and the second the horizontal ones. An empty
        // second list leaves the two outer rows.
        m.reslice (row.before, {});
        m.addSlice (true, row.add);
        EXPECT_EQ (m.xSlices, row.after);
        // The node array must always match the grid, since nodeIndex addresses it by column and
        // row. The lines {0.3, 0.7} give 4 columns by 2 rows, so 8 nodes.
        EXPECT_EQ ((int) m.nodes.size(), m.columns() * m.rows());
    }

    // Adding lines through a sheared mesh keeps every warped point.
    auto m = boxMesh();
    m.nodes[(size_t) m.nodeIndex (1, 1)] = {7.0, 69.0};
    const std::vector<std::pair<double, double>> inside {{0.1, 0.1}, {0.35, 0.6}, {0.7, 0.9}, {0.95, 0.4}};
    // Recorded before slicing. The same u and v can be used afterwards because they span the whole
    // box and do not restart in each cell.
    std::vector<Pos> before;
    for (const auto& [u, v] : inside)
        before.push_back (m.warp (u, v));
    m.addSlice (true, 0.45);
    m.addSlice (false, 0.5);
    ASSERT_EQ (m.columns(), 3);
    ASSERT_EQ (m.rows(), 3);
    for (size_t i = 0; i < inside.size(); ++i)
        expectNear (m.warp (inside[i].first, inside[i].second), before[i], 1e-9, "the surface stays");

    // A curved edge stays the same curve, split at the new node.
    auto c = boxMesh();
    // Both references point into the handle array and are used up before addSlice changes its
    // size. Together the out-handle of the left node and the in-handle of the right one shape the
    // bottom edge.
    auto& h = c.handles[(size_t) c.nodeIndex (0, 0)];
    h.curved = true;
    h.outH = {0.8, -3.0};
    auto& h2 = c.handles[(size_t) c.nodeIndex (1, 0)];
    h2.curved = true;
    h2.inH = {-0.6, 2.0};
    // Eleven samples along the bottom edge fall on both sides of the coming split at 0.45.
    // Comparing them at equal u checks the pace along the curve as well as its shape.
    std::vector<Pos> edge;
    for (int k = 0; k <= 10; ++k)
        edge.push_back (c.warp (k / 10.0, 0.0));
    c.addSlice (true, 0.45);
    EXPECT_TRUE (c.nodeHandles (1, 0).curved) << "the new node on the split edge has handles";
    EXPECT_FALSE (c.nodeHandles (1, 1).curved) << "the straight top edge gives none";
    for (int k = 0; k <= 10; ++k)
        expectNear (c.warp (k / 10.0, 0.0), edge[(size_t) k], 1e-9, "the bottom edge");

    // This is the sheared mesh from above, with one vertical line and so three columns. The index
    // passed next is the list's size, the first one that is out of range.
    const auto cols = m.columns();
    m.removeSlice (true, (int) m.xSlices.size());
    EXPECT_EQ (m.columns(), cols) << "an index past the list removes nothing";
    m.removeSlice (true, 0);
    EXPECT_EQ (m.columns(), 2);
}

TEST (FreeTransformMesh, SnapshotsUndoRedoAndTheUnchangedDrag)
{
    auto m = boxMesh();
    const auto start = m.snapshot();
    EXPECT_TRUE (m.sameMesh (start));
    // The step is stored before the edit, so undoSteps.back() is the mesh as it was when the drag
    // began. Comparing with it tells a real change from a drag that ended where it started.
    m.pushUndo();
    m.nodes[0].beat += 1.0;
    EXPECT_FALSE (m.sameMesh (start));
    m.nodes[0].beat -= 1.0;
    EXPECT_TRUE (m.sameMesh (m.undoSteps.back())) << "a drag that came back changed nothing";

    // Uncurved handles compare by their flag alone.
    auto s = m.snapshot();
    m.handles[1].outH = {3.0, 3.0};
    EXPECT_TRUE (m.sameMesh (s));
    m.handles[1].curved = true;
    EXPECT_FALSE (m.sameMesh (s));
    // Clearing the flag is enough to match the start again. The stray outH of (3, 3) stays behind
    // but no longer counts.
    m.handles[1].curved = false;

    // No step is pushed for this edit, so the undo below goes back to the one pushed at the start
    // and the second undo finds nothing. Redo can still bring this node back, because undoStep
    // keeps the mesh it leaves.
    m.nodes[3] = {9.0, 70.0};
    // A grabbed node is held by column and row, which may not exist in the restored mesh. Undo
    // therefore sets it to -1.
    m.grabbedColumn = m.grabbedRow = 1;
    EXPECT_TRUE (m.undoStep());
    EXPECT_TRUE (m.sameMesh (start));
    EXPECT_EQ (m.grabbedColumn, -1);
    EXPECT_FALSE (m.undoStep());
    EXPECT_TRUE (m.redoStep());
    expectNear (m.nodes[3], {9.0, 70.0}, 0.0, "redo brings the step back");

    // More pushes than the list may hold, so its size must stop at the cap.
    for (int i = 0; i < 70; ++i)
        m.pushUndo();
    EXPECT_EQ (m.undoSteps.size(), FreeTransformState::maxUndoSteps);
    m.transformMode = FreeTransformState::refit;
    m.reset();
    EXPECT_FALSE (m.active);
    EXPECT_TRUE (m.nodes.empty() && m.undoSteps.empty() && m.capturedNotes.empty());
    EXPECT_EQ (m.transformMode, FreeTransformState::refit) << "reset keeps the mode";
    EXPECT_EQ (m.beatEnd, 6.0) << "and the box";
}

TEST (FreeTransformNotes, AnIdentityMeshGivesTheNoteBack)
{
    for (auto mode : {FreeTransformState::movePoints, FreeTransformState::refit})
    {
        auto m = boxMesh();
        m.transformMode = mode;
        const auto src = note (3.0, 2.0, 60, {pp (0.0, 0.0), pp (0.5, 2.0), pp (1.0, 0.0)});
        // Filled by transformNote: old point index to new point index. It is checked just for
        // movePoints, where the points themselves are carried over; a refit chooses its own.
        std::map<int, int> map;
        const auto out = m.transformNote (src, map);
        EXPECT_NEAR (out.startBeat, 3.0, 1e-9);
        EXPECT_NEAR (out.lengthBeats, 2.0, 1e-6);
        EXPECT_EQ (out.noteNumber, 60);
        EXPECT_EQ (out.id, 7);
        if (mode == FreeTransformState::movePoints)
        {
            ASSERT_EQ (out.pitchPoints.size(), 3u);
            EXPECT_NEAR (out.pitchPoints[1].time, 0.5, 1e-6);
            EXPECT_NEAR (out.pitchPoints[1].value, 2.0, 1e-9);
            EXPECT_EQ (map.at (2), 2);
        }
        // Either way the curve is the same within the refit's tolerance.
        for (double t = 0.0; t <= 1.0; t += 0.05)
            EXPECT_NEAR (evaluatePitchPoints (out.pitchPoints, t), evaluatePitchPoints (src.pitchPoints, t), 0.021) << t;
    }
}

// Each flat note starts at beat 3 on pitch 60 and lasts 2 beats, so it covers u 0.25 to 0.75. A
// result that is still flat on a whole semitone gets no points. Otherwise the number takes the
// nearest semitone and two end points hold the rest: 60.3 becomes 60 with 0.3. The tilt of 1
// semitone across the box gives 60.25 at the note's start, so its first value is 0.25.
TEST (FreeTransformNotes, FlatNotesMovedTiltedAndDraggedBeforeTheStart)
{
    struct Row
    {
        const char* name;
        Pos shift;       // added to every node
        double tiltTop;  // semitones added to the right-hand nodes
        int number;
        size_t points;
        double value;    // of the first point
        double start;
    };
    const Row rows[] = {
        {"moved in time", {1.0, 0.0}, 0.0, 60, 0, 0.0, 4.0},
        {"whole semitones", {0.0, 2.0}, 0.0, 62, 0, 0.0, 3.0},
        {"a third of a semitone", {0.0, 0.3}, 0.0, 60, 2, 0.3, 3.0},
        {"tilted", {0.0, 0.0}, 1.0, 60, 2, 0.25, 3.0},
        {"before beat 0", {-4.0, 0.0}, 0.0, 60, 0, 0.0, 0.0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto m = boxMesh();
        // The same shift on all nodes moves the mesh without bending it. In the last row beat 3
        // goes to -1 and beat 5 to 1: the start is clamped to 0 while the length stays 1 - (-1) =
        // 2.
        for (auto& n : m.nodes)
            n = n + row.shift;
        m.nodes[(size_t) m.nodeIndex (1, 0)].pitch += row.tiltTop;
        m.nodes[(size_t) m.nodeIndex (1, 1)].pitch += row.tiltTop;
        std::map<int, int> map;
        const auto out = m.transformNote (note (3.0, 2.0, 60), map);
        EXPECT_EQ (out.noteNumber, row.number);
        ASSERT_EQ (out.pitchPoints.size(), row.points);
        if (row.points > 0)
        {
            EXPECT_NEAR (out.pitchPoints[0].value, row.value, 1e-9);
            EXPECT_DOUBLE_EQ (out.pitchPoints[0].time, 0.0);
            EXPECT_DOUBLE_EQ (out.pitchPoints[1].time, 1.0);
        }
        EXPECT_NEAR (out.startBeat, row.start, 1e-9);
        EXPECT_NEAR (out.lengthBeats, 2.0, 1e-9) << "the length is measured from the unclamped start";
    }
}

TEST (FreeTransformNotes, AMirrorReversesPointsSwapsHandlesAndAnchors)
{
    auto m = boxMesh();
    mirrorColumns (m);
    // The note fills the box, so time t becomes 1 - t and point i becomes 3 - i. The uneven values
    // 3 and -2 make a missed reversal visible.
    auto src = note (2.0, 4.0, 60, {pp (0.0, 0.0), pp (0.25, 3.0), pp (0.75, -2.0), pp (1.0, 0.0)});
    src.pitchPoints[1].handleInX = -0.05;
    src.pitchPoints[1].handleOutX = 0.1;
    src.pitchPoints[1].handleOutY = 0.5;
    PitchLfo lfo;
    lfo.startAnchor = 1;
    lfo.endAnchor = 2;
    // Seeded with a point so that the check for an empty list below proves the transform cleared
    // it.
    lfo.generatedPoints = {pp (0.3, 1.0)};
    src.pitchLfos = {lfo};
    src.chopOn = true;
    src.chop.rangeStartAnchor = 0;
    src.chop.rangeEndAnchor = 2;
    std::map<int, int> map;
    const auto out = m.transformNote (src, map);
    ASSERT_EQ (out.pitchPoints.size(), 4u);
    EXPECT_EQ (out.noteNumber, 60);
    EXPECT_NEAR (out.startBeat, 2.0, 1e-9);
    EXPECT_NEAR (out.pitchPoints[1].value, -2.0, 1e-9);
    EXPECT_NEAR (out.pitchPoints[2].value, 3.0, 1e-9);
    EXPECT_NEAR (out.pitchPoints[2].time, 0.75, 1e-9);
    EXPECT_EQ (map.at (1), 2);
    // The out-handle that pointed later now points earlier, as the in-handle.
    EXPECT_NEAR (out.pitchPoints[2].handleInX, -0.1, 1e-9);
    EXPECT_NEAR (out.pitchPoints[2].handleInY, 0.5, 1e-9);
    EXPECT_NEAR (out.pitchPoints[2].handleOutX, 0.05, 1e-9);
    ASSERT_EQ (out.pitchLfos.size(), 1u);
    // Anchors are point indices, so they follow the map and are then put back in ascending order:
    // 1 and 2 become 2 and 1, stored as 1 and 2. The chop range 0 to 2 becomes 3 and 1, stored as
    // 1 and 3. The start time of 0.25 is that of the new point 1.
    EXPECT_EQ (out.pitchLfos[0].startAnchor, 1);
    EXPECT_EQ (out.pitchLfos[0].endAnchor, 2);
    EXPECT_NEAR (out.pitchLfos[0].startTime, 0.25, 1e-9);
    EXPECT_TRUE (out.pitchLfos[0].generatedPoints.empty()) << "rendered again by the roll";
    EXPECT_EQ (out.chop.rangeStartAnchor, 1);
    EXPECT_EQ (out.chop.rangeEndAnchor, 3);
}

TEST (FreeTransformNotes, RefitKeepsTheFewestPointsWithinTheTolerance)
{
    // A straight glide under a uniform scale stays two points.
    auto m = boxMesh();
    m.transformMode = FreeTransformState::refit;
    // Stretches beats by 2 about beat 2 and pitch by 1.5 about 54. The note from beat 2 to 4 then
    // runs from 2 to 6, and its glide from 60 to 64 becomes one from 63 to 69, still straight.
    for (auto& n : m.nodes)
        n = {2.0 + (n.beat - 2.0) * 2.0, 54.0 + (n.pitch - 54.0) * 1.5};
    std::map<int, int> map;
    auto out = m.transformNote (note (2.0, 2.0, 60, {pp (0.0, 0.0), pp (1.0, 4.0)}), map);
    EXPECT_EQ (out.pitchPoints.size(), 2u);
    EXPECT_NEAR (out.lengthBeats, 4.0, 1e-9);

    // Under a bend it keeps what it needs: every warped sample within 0.02 semitones.
    auto bent = boxMesh();
    bent.transformMode = FreeTransformState::refit;
    // The top-left node's handle lifts the top edge. The note's glide covers v 0.5 to about 0.83,
    // so part of that bend reaches it.
    auto& h = bent.handles[(size_t) bent.nodeIndex (0, 1)];
    h.curved = true;
    h.outH = {1.0, 8.0};
    const auto src = note (2.0, 4.0, 60, {pp (0.0, 0.0), pp (1.0, 4.0)});
    out = bent.transformNote (src, map);
    EXPECT_GT (out.pitchPoints.size(), 2u);
    EXPECT_LT (out.pitchPoints.size(), 64u);
    for (int k = 0; k <= 40; ++k)
    {
        const double t = k / 40.0;
        // Warps the source glide directly, giving a reference that does not depend on the refit.
        // The bend may shift beats too, so the result is read at the warped beat, turned into a
        // fraction of the new note, and not at t.
        const auto w = bent.warp (bent.toU (2.0 + 4.0 * t), bent.toV (60.0 + 4.0 * t));
        const double rt = (w.beat - out.startBeat) / out.lengthBeats;
        if (rt > 0.0 && rt < 1.0)
        {
            // Wider than the refit's own 0.02, since these beats need not be the ones it sampled.
            EXPECT_NEAR (evaluatePitchPoints (out.pitchPoints, rt) + out.noteNumber, w.pitch, 0.06) << t;
        }
    }
}

TEST (FreeTransformNotes, PointsModeMovesOnlyTheChosenPointsBetweenTheirNeighbours)
{
    auto m = boxMesh();
    for (auto& n : m.nodes)
        n = n + Pos {3.0, 2.0}; // everything that follows moves 3 beats later and 2 up
    auto src = note (2.0, 4.0, 60, {pp (0.0, 0.0), pp (0.25, 1.0), pp (0.5, 0.0), pp (1.0, 0.0)});
    // Chosen points are listed as indices under the note's id. Point 1 sits at beat 3 on pitch 61,
    // and the mesh would send it to beat 6 on pitch 63.
    m.selectedPoints[src.id] = {1};
    std::map<int, int> map;
    const auto out = m.transformNote (src, map);
    ASSERT_EQ (out.pitchPoints.size(), 4u);
    EXPECT_EQ (out.noteNumber, 60);
    EXPECT_NEAR (out.startBeat, 2.0, 1e-9) << "the unchosen points keep their beats";
    EXPECT_NEAR (out.pitchPoints[2].time, 0.5, 1e-9);
    EXPECT_NEAR (out.pitchPoints[1].value, 3.0, 1e-9) << "the chosen point rose by 2";
    // Its beat wanted 3 + 3 = 6, but stops 0.001 before its next neighbour at beat 4.
    EXPECT_NEAR (out.startBeat + out.pitchPoints[1].time * out.lengthBeats, 4.0 - 0.001, 1e-9);

    // Two samples warped onto one beat are spread apart; the note keeps the shortest length.
    auto squash = boxMesh();
    // The beat no longer depends on u, so both ends of the note land on beat 5 and its length
    // would be zero.
    for (auto& n : squash.nodes)
        n.beat = 5.0;
    const auto flat = squash.transformNote (note (2.0, 4.0, 60, {pp (0.0, 0.0), pp (1.0, 0.0)}), map);
    EXPECT_NEAR (flat.lengthBeats, NoteData::kMinLengthBeats, 1e-12);
}

TEST (FreeTransformNotes, PitchOutsideTheMidiRangeAndUneditedLanes)
{
    auto m = boxMesh();
    // Pitch 60 lands on -10, below the lowest note number. The number stops at 0 and the point
    // carries -10, so number plus value still gives the warped pitch. In the other direction 60 +
    // 80 = 140 stops at 127.
    for (auto& n : m.nodes)
        n.pitch -= 70.0;
    auto src = note (2.0, 4.0, 60, {pp (0.0, 0.0), pp (1.0, 1.0)});
    // This lane has points but its edited flag stays unset; the flag decides, not the presence of
    // points.
    src.pressurePoints = {pp (0.2, 0.5), pp (0.9, 1.0)};
    src.panPoints = {pp (0.2, 0.5)};
    src.panEdited = true;
    std::map<int, int> map;
    const auto out = m.transformNote (src, map);
    EXPECT_EQ (out.noteNumber, 0);
    EXPECT_NEAR (out.pitchPoints[0].value, -10.0, 1e-9) << "the rest stays in the points";
    EXPECT_EQ (out.pressurePoints, src.pressurePoints) << "a lane never edited is left alone";

    auto high = boxMesh();
    for (auto& n : high.nodes)
        n.pitch += 80.0;
    EXPECT_EQ (high.transformNote (src, map).noteNumber, 127);
}

// The mask marks the samples to keep, one flag per sample. Both ends and the forced samples stay.
// Between kept samples, the one farthest from the chord is kept if it is off by more than the
// tolerance, and the spans on either side are tested in turn. Distance counts from the chord, not
// from zero, which is why a flat line at 0.3 needs just its ends.
TEST (FreeTransformNotes, KeepMaskKeepsEndsForcedAndFarSamples)
{
    const std::vector<double> t {0.0, 0.25, 0.5, 0.75, 1.0};
    struct Row
    {
        const char* what;
        std::vector<double> values;
        std::vector<bool> forced, kept;
    };
    const std::vector<bool> none (5, false);
    const Row rows[] = {
        // A triangle with one sample 0.01 off it: the peak alone is needed.
        {"triangle", {0.0, 0.51, 1.0, 0.5, 0.0}, none, {true, false, true, false, true}},
        {"forced sample", {0.0, 0.51, 1.0, 0.5, 0.0}, {false, true, false, false, false}, {true, true, true, false, true}},
        // After the peak is kept, each half is 0.3 off its own chord: only a split of the
        // sub-spans finds them.
        {"sub-spans split again", {0.0, 0.8, 1.0, 0.2, 0.0}, none, {true, true, true, true, true}},
        {"flat", {0.3, 0.3, 0.3, 0.3, 0.3}, none, {true, false, false, false, true}},
    };
    // Reused for all rows and for the empty call after them, so the function has to reset it.
    // Flags left from the previous row would fail the last check.
    std::vector<bool> keep;
    for (const auto& r : rows)
    {
        douglasPeuckerKeepMask (t, r.values, r.forced, 0.02, keep);
        EXPECT_EQ (keep, r.kept) << r.what;
    }
    douglasPeuckerKeepMask ({}, {}, {}, 0.02, keep);
    EXPECT_TRUE (keep.empty());
}

TEST (FreeTransformNotes, AMirrorReversesTheEditedLanesWithThePitch)
{
    auto m = boxMesh();
    mirrorColumns (m);
    auto src = note (2.0, 4.0, 60, {pp (0.0, 0.0), pp (0.3, 2.0), pp (1.0, 1.0)});
    src.pressurePoints = {pp (0.0, 0.2), pp (0.3, 0.4), pp (1.0, 0.8)};
    src.pressureEdited = true;
    src.slidePoints = {pp (0.0, 0.1), pp (1.0, 0.9)}; // not edited: stays
    std::map<int, int> map;
    const auto out = m.transformNote (src, map);
    EXPECT_GT (out.pressurePoints.front().value, out.pressurePoints.back().value) << "a rising lane falls";
    for (int i = 0; i <= 20; ++i)
    {
        const double u = i / 20.0;
        EXPECT_NEAR (evaluateUnitCurve (out.pressurePoints, u), evaluateUnitCurve (src.pressurePoints, 1.0 - u), 1e-6) << u;
        // Number and value are compared as a sum because the mirror may change the number: the
        // result now starts at the old end, pitch 61 instead of 60.
        EXPECT_NEAR (out.noteNumber + evaluatePitchPoints (out.pitchPoints, u),
                     src.noteNumber + evaluatePitchPoints (src.pitchPoints, 1.0 - u), 0.05) << u;
    }
    EXPECT_EQ (out.slidePoints, src.slidePoints);
}

TEST (FreeTransformMesh, TheBoxIsAtLeastASixtyFourthOfABeatByOneSemitone)
{
    const struct
    {
        const char* what;
        double start, end, low, high;
        double wantStart, wantEnd, wantLow, wantHigh;
    } cases[] = {
        {"a 0.001-beat note on one pitch", 3.0, 3.001, 61.0, 61.0, 3.0, 3.0 + 1.0 / 64.0, 60.5, 61.5},
        {"half a semitone tall, grown about its middle", 1.0, 2.0, 60.0, 60.5, 1.0, 2.0, 59.75, 60.75},
        {"large enough already", 0.5, 4.5, 58.0, 70.0, 0.5, 4.5, 58.0, 70.0},
    };
    for (const auto& c : cases)
    {
        FreeTransformState m;
        m.setBox (c.start, c.end, c.low, c.high);
        EXPECT_DOUBLE_EQ (m.beatStart, c.wantStart) << c.what;
        EXPECT_DOUBLE_EQ (m.beatEnd, c.wantEnd) << c.what;
        EXPECT_DOUBLE_EQ (m.pitchLow, c.wantLow) << c.what;
        EXPECT_DOUBLE_EQ (m.pitchHigh, c.wantHigh) << c.what;
        // Stops the test here if the corners are missing, before node (1, 1) is read below.
        ASSERT_EQ (m.nodes.size(), 4u) << c.what;
        expectNear (m.node (1, 1), {c.wantEnd, c.wantHigh}, 1e-12, c.what);
    }
}

TEST (FreeTransformNotes, AMirrorRunsTheExpressionLfosBackwardsWithTheirLane)
{
    auto m = boxMesh();
    mirrorColumns (m);
    auto src = note (2.0, 4.0, 60, {pp (0.0, 0.0), pp (0.5, 2.0), pp (1.0, 0.0)});
    src.pressurePoints = {pp (0.0, 0.2), pp (1.0, 0.8)};
    src.pressureEdited = true;
    ExprLfo lfo;
    lfo.lane = 0;
    // The mirror maps the span 0.1 to 0.3 onto 1 - 0.3 = 0.7 to 1 - 0.1 = 0.9, so start and end
    // trade places. The start and end values have to trade too, or the line would rise where the
    // mirrored one falls.
    lfo.startTime = 0.1;
    lfo.endTime = 0.3;
    lfo.startValue = 0.2;
    lfo.endValue = 0.6;
    // The peak sits off centre on purpose: at 0.5 a reversed cycle would look the same as the
    // original.
    lfo.shapePoints = {pp (0.0, 0.0), pp (0.25, 1.0), pp (1.0, 0.0)};
    lfo.generatedPoints = {pp (0.1, 0.3), pp (0.2, 0.5), pp (0.3, 0.7)};
    src.exprLfos = {lfo};
    std::map<int, int> map;
    const auto out = m.transformNote (src, map);
    ASSERT_EQ (out.exprLfos.size(), 1u);
    const auto& got = out.exprLfos.front();
    EXPECT_NEAR (got.startTime, 0.7, 1e-9) << "the span lands where its part of the note went";
    EXPECT_NEAR (got.endTime, 0.9, 1e-9);
    EXPECT_DOUBLE_EQ (got.startValue, 0.6) << "and its line runs the other way";
    EXPECT_DOUBLE_EQ (got.endValue, 0.2);
    ASSERT_EQ (got.shapePoints.size(), 3u);
    EXPECT_NEAR (got.shapePoints[1].time, 0.75, 1e-12) << "one cycle played backwards";
    // Unlike those of a pitch LFO, the generated points here are kept and reversed: times 0.1,
    // 0.2, 0.3 become 0.7, 0.8, 0.9 with the values 0.7, 0.5, 0.3.
    ASSERT_EQ (got.generatedPoints.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (got.generatedPoints[i].time, 1.0 - lfo.generatedPoints[2 - i].time, 1e-9) << i;
        EXPECT_DOUBLE_EQ (got.generatedPoints[i].value, lfo.generatedPoints[2 - i].value) << i;
    }
    // Without a mirror the LFO stays where it was.
    const auto still = boxMesh().transformNote (src, map);
    EXPECT_NEAR (still.exprLfos.front().startTime, 0.1, 1e-9);
    EXPECT_NEAR (still.exprLfos.front().shapePoints[1].time, 0.25, 1e-12);
}
