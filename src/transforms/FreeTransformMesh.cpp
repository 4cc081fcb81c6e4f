// The Free Transform mesh: nodes, Bezier edges, the forward and inverse maps and the slice lines.
#include "transforms/FreeTransform.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
using Pos = FreeTransformState::Pos;

// Holds a grid of mesh nodes over a box in beat and pitch and maps points through it in both
// directions. setBox lays down four corner nodes, and the slice calls build changed line lists and
// hand them to reslice, which computes a whole new grid from the old one. warp finds the cell of a
// box coordinate and blends its four edges through edgePoint, while unwarp inverts warp
// numerically. The slice lists, nodes and handles describe one grid together, so they are replaced
// together, and operations that do so also drop the grabbed node. pushUndo stores the mesh as it
// stands, so it has to run before a change.
void FreeTransformState::reset()
{
    active = false;
    xSlices.clear();
    ySlices.clear();
    nodes.clear();
    handles.clear();
    capturedNotes.clear();
    selectedPoints.clear();
    undoSteps.clear();
    redoSteps.clear();
    grabbedColumn = grabbedRow = -1;
}

// The range check is on the flat index, so callers keep the column within the grid; an index
// outside the list gives a zero position.
Pos FreeTransformState::node (int column, int row) const
{
    const int i = nodeIndex (column, row);
    return i >= 0 && i < (int) nodes.size() ? nodes[(size_t) i] : Pos {};
}

// Cell i runs from bx (i) to bx (i + 1). With xSlices {0.3} the boundaries are bx (0) = 0, bx (1)
// = 0.3 and bx (2) = 1.
double FreeTransformState::bx (int k) const noexcept
{
    if (k <= 0)
        return 0.0;
    return k <= (int) xSlices.size() ? xSlices[(size_t) k - 1] : 1.0;
}

double FreeTransformState::by (int k) const noexcept
{
    if (k <= 0)
        return 0.0;
    return k <= (int) ySlices.size() ? ySlices[(size_t) k - 1] : 1.0;
}

// Column and row are each checked before they are flattened, since a column past the end would
// otherwise land on the next row's first node.
FreeTransformState::NodeHandles FreeTransformState::nodeHandles (int column, int row) const
{
    if (column < 0 || row < 0 || column >= columns() || row >= rows())
        return {};
    const int i = nodeIndex (column, row);
    return i < (int) handles.size() ? handles[(size_t) i] : NodeHandles {};
}

// Not clamped: a beat outside the box gives a value below 0 or above 1, which warp extends from
// the end cell. The floor on the width avoids a division by zero.
double FreeTransformState::toU (double beat) const noexcept { return (beat - beatStart) / std::max (beatEnd - beatStart, 1e-6); }
double FreeTransformState::toV (double pitch) const noexcept { return (pitch - pitchLow) / std::max (pitchHigh - pitchLow, 1e-6); }

void FreeTransformState::setBox (double start, double end, double low, double high)
{
    end = std::max (end, start + NoteData::kMinLengthBeats); // a short note's box reaches past its end
    // The middle stays put when the pitch span grows: 60..60 becomes 59.5..60.5.
    if (high - low < 1.0)
    {
        const double mid = 0.5 * (low + high);
        low = mid - 0.5;
        high = mid + 0.5;
    }
    beatStart = start;
    beatEnd = end;
    pitchLow = low;
    pitchHigh = high;
    xSlices.clear();
    ySlices.clear();
    // Row by row with the low pitch first, as nodeIndex expects for two columns; that count holds
    // because the slices were cleared just above.
    nodes = {{start, low}, {end, low}, {start, high}, {end, high}};
    handles.assign (4, NodeHandles {});
    grabbedColumn = grabbedRow = -1;
}

FreeTransformState::MeshSnapshot FreeTransformState::snapshot() const
{
    return {xSlices, ySlices, nodes, handles, transformMode};
}

namespace
{
    // Two uncurved nodes are equal whatever offsets they still carry, because edgePoint reads
    // those only while curved is set.
    bool sameHandles (const FreeTransformState::NodeHandles& a, const FreeTransformState::NodeHandles& b)
    {
        if (a.curved != b.curved)
            return false;
        return !a.curved
               || (a.inH == b.inH && a.outH == b.outH && a.inV == b.inV && a.outV == b.outV && a.brokenH == b.brokenH
                   && a.brokenV == b.brokenV);
    }
} // namespace

bool FreeTransformState::sameMesh (const MeshSnapshot& s) const
{
    // The handle counts are compared here so that the loop below can index both lists with one
    // counter.
    if (xSlices != s.xSlices || ySlices != s.ySlices || transformMode != s.transformMode || nodes != s.nodes
        || handles.size() != s.handles.size())
        return false;
    for (size_t i = 0; i < handles.size(); ++i)
        if (!sameHandles (handles[i], s.handles[i]))
            return false;
    return true;
}

void FreeTransformState::restore (const MeshSnapshot& s)
{
    xSlices = s.xSlices;
    ySlices = s.ySlices;
    nodes = s.nodes;
    handles = s.handles;
    transformMode = s.transformMode;
    grabbedColumn = grabbedRow = -1;
}

void FreeTransformState::pushUndo()
{
    undoSteps.push_back (snapshot());
    // One step was added, so removing one restores the limit.
    if (undoSteps.size() > maxUndoSteps)
        undoSteps.erase (undoSteps.begin());
    redoSteps.clear();
}

bool FreeTransformState::undoStep()
{
    if (undoSteps.empty())
        return false;
    // The present mesh has to go onto the other stack before restore overwrites it.
    redoSteps.push_back (snapshot());
    // A copy, because pop_back destroys the element before restore reads it.
    const auto step = undoSteps.back();
    undoSteps.pop_back();
    restore (step);
    return true;
}

bool FreeTransformState::redoStep()
{
    if (redoSteps.empty())
        return false;
    // No limit is needed here: this gives back a place that undoStep freed, and pushUndo empties
    // the redo stack whenever it adds a step.
    undoSteps.push_back (snapshot());
    const auto step = redoSteps.back();
    redoSteps.pop_back();
    restore (step);
    return true;
}

bool FreeTransformState::anyCurved() const
{
    return std::any_of (handles.begin(), handles.end(), [] (const NodeHandles& h) { return h.curved; });
}

// An uncurved end acts as if its handle were a third of the chord. With both ends uncurved the
// cubic is the straight line at even speed, so t = 0.25 lies exactly a quarter of the way along.
Pos FreeTransformState::edgePoint (int c, int r, bool horizontal, double t) const
{
    const Pos p0 = node (c, r);
    const Pos p3 = horizontal ? node (c + 1, r) : node (c, r + 1);
    const auto h0 = nodeHandles (c, r);
    const auto h3 = horizontal ? nodeHandles (c + 1, r) : nodeHandles (c, r + 1);
    const Pos p1 = h0.curved ? p0 + (horizontal ? h0.outH : h0.outV) : p0 + (p3 - p0) * (1.0 / 3.0);
    const Pos p2 = h3.curved ? p3 + (horizontal ? h3.inH : h3.inV) : p3 - (p3 - p0) * (1.0 / 3.0);
    const double a = (1 - t) * (1 - t) * (1 - t), b = 3 * (1 - t) * (1 - t) * t, cc = 3 * (1 - t) * t * t, d = t * t * t;
    return p0 * a + p1 * b + p2 * cc + p3 * d;
}

Pos FreeTransformState::warp (double u, double v) const
{
    // Without nodes the map is the plain box, the inverse of toU and toV.
    if (nodes.empty())
        return {beatStart + std::max (beatEnd - beatStart, 1e-6) * u, pitchLow + std::max (pitchHigh - pitchLow, 1e-6) * v};
    const int nx = (int) xSlices.size(), ny = (int) ySlices.size();
    int i = 0, j = 0;
    // The comparison is strict, so a coordinate exactly on a slice line belongs to the cell before
    // it, at local position 1. Values outside 0..1 stay in an end cell and extrapolate: with
    // xSlices {0.5}, u = 0.75 gives i = 1 and s = 0.5, and u = 1.2 gives s = 1.4.
    while (i < nx && u > bx (i + 1))
        ++i;
    while (j < ny && v > by (j + 1))
        ++j;
    const double s = (u - bx (i)) / std::max (bx (i + 1) - bx (i), 1e-9);
    const double t = (v - by (j)) / std::max (by (j + 1) - by (j), 1e-9);
    const Pos bilinear = node (i, j) * ((1 - s) * (1 - t)) + node (i + 1, j) * (s * (1 - t)) + node (i, j + 1) * ((1 - s) * t)
                         + node (i + 1, j + 1) * (s * t);
    // With straight edges the blend below reduces to this same value, so the edge work can be
    // skipped.
    if (!anyCurved())
        return bilinear;
    const Pos bottom = edgePoint (i, j, true, s), top = edgePoint (i, j + 1, true, s);
    const Pos left = edgePoint (i, j, false, t), right = edgePoint (i + 1, j, false, t);
    // A Coons patch: the blend of bottom and top plus the blend of left and right counts the
    // corner surface twice, so it is subtracted once. At t = 0 what remains is exactly the bottom
    // edge, which is why neighbouring cells meet without a gap.
    return bottom * (1 - t) + top * t + left * (1 - s) + right * s - bilinear;
}

// Runs Newton's method from the middle of every cell and keeps the best result, because a bent
// mesh can map several box positions to one point and a single start could settle in the wrong
// cell.
bool FreeTransformState::unwarp (double beat, double pitch, double& uOut, double& vOut) const
{
    if (nodes.empty())
    {
        uOut = toU (beat);
        vOut = toV (pitch);
        return true;
    }
    const int nx = (int) xSlices.size(), ny = (int) ySlices.size();
    constexpr double h = 1e-4;
    double bestError = 1e300, bestU = 0.0, bestV = 0.0;
    bool found = false;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
        {
            double u = 0.5 * (bx (i) + bx (i + 1)), v = 0.5 * (by (j) + by (j + 1));
            for (int step = 0; step < 12; ++step)
            {
                // Forward differences over h stand in for the derivatives. warp picks the cell by
                // coordinate, so a run may wander into a neighbouring cell on the way.
                const Pos p = warp (u, v), pu = warp (u + h, v), pv = warp (u, v + h);
                const double a = (pu.beat - p.beat) / h, b = (pv.beat - p.beat) / h;
                const double c = (pu.pitch - p.pitch) / h, d = (pv.pitch - p.pitch) / h;
                const double det = a * d - b * c;
                // The surface is flat or folded here and the step would divide by almost nothing;
                // the position reached so far still goes through the tests below.
                if (std::abs (det) < 1e-12)
                    break;
                const double eb = p.beat - beat, ep = p.pitch - pitch;
                // Cramer's rule for the 2 by 2 system that cancels the beat and pitch errors to
                // first order.
                u -= (eb * d - b * ep) / det;
                v -= (a * ep - c * eb) / det;
            }
            // A run that left its cell is dropped, as that other cell has its own start. The
            // margin keeps points on a shared line, and the negated form also rejects NaN, which
            // fails every comparison.
            if (!(u >= bx (i) - 0.001 && u <= bx (i + 1) + 0.001 && v >= by (j) - 0.001 && v <= by (j + 1) + 0.001))
                continue;
            const Pos p = warp (u, v);
            const double error = std::abs (p.beat - beat) + std::abs (p.pitch - pitch);
            // Beats and semitones are summed as they are; on a tie the earlier cell wins.
            if (error < bestError)
            {
                bestError = error;
                bestU = u;
                bestV = v;
                found = true;
            }
        }
    if (found)
    {
        uOut = bestU;
        vOut = bestV;
    }
    return found;
}

void FreeTransformState::addSlice (bool vertical, double position)
{
    position = std::clamp (position, 0.02, 0.98);
    const auto& list = vertical ? xSlices : ySlices;
    // A line this close to an existing one would make a sliver of a cell, so the call does
    // nothing. For example 0.995 is clamped to 0.98 and then ignored if a line lies at 0.975.
    if (std::any_of (list.begin(), list.end(), [position] (double p) { return std::abs (p - position) < 0.01; }))
        return;
    // Edited as copies, because reslice still reads the member lists as the old grid.
    auto nx = xSlices, ny = ySlices;
    (vertical ? nx : ny).push_back (position);
    std::sort (nx.begin(), nx.end());
    std::sort (ny.begin(), ny.end());
    reslice (std::move (nx), std::move (ny));
}

// The index counts slice lines, not columns or rows: index 0 is the line at column or row 1, so
// the box edges cannot be removed. Nodes on the remaining lines keep their place, while a bend
// held only by the removed line's nodes is lost.
void FreeTransformState::removeSlice (bool vertical, int index)
{
    auto nx = xSlices, ny = ySlices;
    auto& list = vertical ? nx : ny;
    if (index < 0 || index >= (int) list.size())
        return;
    list.erase (list.begin() + index);
    reslice (std::move (nx), std::move (ny));
}

namespace
{
    // Boundaries of a slice list: 0, the lines, 1.
    std::vector<double> boundaries (const std::vector<double>& slices)
    {
        std::vector<double> b {0.0};
        b.insert (b.end(), slices.begin(), slices.end());
        b.push_back (1.0);
        return b;
    }

    // Gives each new boundary the index of the same old one, or -1 for an added line. Old {0, 0.5,
    // 1} and new {0, 0.25, 0.5, 1} give {0, -1, 1, 2}.
    std::vector<int> mapToOld (const std::vector<double>& fresh, const std::vector<double>& old)
    {
        std::vector<int> map (fresh.size(), -1);
        for (size_t c = 0; c < fresh.size(); ++c)
            for (size_t k = 0; k < old.size(); ++k)
                if (std::abs (old[k] - fresh[c]) < 1e-9)
                {
                    map[c] = (int) k;
                    break;
                }
        return map;
    }

    // The de Casteljau split of the cubic (a, p1, p2, b) at s.
    struct Split
    {
        // The first half is a, q0, r0, s and the second is s, r1, q2, b.
        Pos q0, q2, r0, r1, s;
    };
    Split splitCubic (Pos a, Pos p1, Pos p2, Pos b, double s)
    {
        const Pos q0 = a + (p1 - a) * s, q1 = p1 + (p2 - p1) * s, q2 = p2 + (b - p2) * s;
        const Pos r0 = q0 + (q1 - q0) * s, r1 = q1 + (q2 - q1) * s;
        return {q0, q2, r0, r1, r0 + (r1 - r0) * s};
    }
} // namespace

// Every lookup below goes through the members, which still describe the old grid; they are
// replaced only at the end.
void FreeTransformState::reslice (std::vector<double> newX, std::vector<double> newY)
{
    const auto oldBx = boundaries (xSlices), oldBy = boundaries (ySlices);
    const auto freshBx = boundaries (newX), freshBy = boundaries (newY);
    const int cols = (int) freshBx.size(), rowCount = (int) freshBy.size();
    std::vector<Pos> freshNodes ((size_t) (cols * rowCount));
    std::vector<NodeHandles> freshHandles ((size_t) (cols * rowCount));
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < cols; ++c)
            freshNodes[(size_t) (r * cols + c)] = warp (freshBx[(size_t) c], freshBy[(size_t) r]);
    const auto colMap = mapToOld (freshBx, oldBx), rowMap = mapToOld (freshBy, oldBy);
    const auto at = [cols] (int c, int r) { return (size_t) (r * cols + c); };
    // Nodes where two surviving lines cross keep their handles. Nodes on an added line start
    // uncurved and gain handles only if they split a curved edge.
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < cols; ++c)
            if (colMap[(size_t) c] >= 0 && rowMap[(size_t) r] >= 0)
                freshHandles[at (c, r)] = nodeHandles (colMap[(size_t) c], rowMap[(size_t) r]);

    // The cell of the old grid holding a new line, and where in it the line lies.
    const auto cellOf = [] (const std::vector<double>& b, double p)
    {
        int k = 0;
        // Stops at the last cell. With boundaries {0, 0.5, 1}, p = 0.25 gives cell 0 and s = 0.5.
        while (k < (int) b.size() - 2 && p > b[(size_t) k + 1])
            ++k;
        const double s = (p - b[(size_t) k]) / std::max (b[(size_t) k + 1] - b[(size_t) k], 1e-9);
        return std::pair {k, s};
    };
    // Uses the same control points as edgePoint, so the split follows the drawn edge. False means
    // a straight edge, which needs no handles at the new node.
    const auto controls = [this] (int c, int r, bool horizontal, Pos& p1, Pos& p2)
    {
        const Pos a = node (c, r), b = horizontal ? node (c + 1, r) : node (c, r + 1);
        const auto ha = nodeHandles (c, r), hb = horizontal ? nodeHandles (c + 1, r) : nodeHandles (c, r + 1);
        p1 = ha.curved ? a + (horizontal ? ha.outH : ha.outV) : a + (b - a) * (1.0 / 3.0);
        p2 = hb.curved ? b + (horizontal ? hb.inH : hb.inV) : b - (b - a) * (1.0 / 3.0);
        return ha.curved || hb.curved;
    };
    const auto lerp = [] (Pos a, Pos b, double s) { return a + (b - a) * s; };

    // Added vertical lines split the horizontal edges they cross.
    for (int c = 0; c < cols; ++c)
    {
        if (colMap[(size_t) c] >= 0)
            continue;
        const auto [k, s] = cellOf (oldBx, freshBx[(size_t) c]);
        for (int r = 0; r < rowCount; ++r)
        {
            const int r0 = rowMap[(size_t) r];
            // A row that is itself new has no old edge to split.
            if (r0 < 0)
                continue;
            Pos p1, p2;
            if (!controls (k, r0, true, p1, p2))
                continue;
            const Pos a = node (k, r0), b = node (k + 1, r0);
            const auto sp = splitCubic (a, p1, p2, b, s);
            auto& h = freshHandles[at (c, r)];
            const auto ha = nodeHandles (k, r0), hb = nodeHandles (k + 1, r0);
            h.curved = true;
            // Handles are offsets, so the new node's position is taken off its control points.
            h.inH = sp.r0 - sp.s;
            h.outH = sp.r1 - sp.s;
            // No old vertical edge passes through the new node, so its vertical handles are mixed
            // from the two ends: at s = 0.25, three quarters of ha's and a quarter of hb's.
            h.inV = lerp (ha.inV, hb.inV, s);
            h.outV = lerp (ha.outV, hb.outV, s);
            h.brokenH = h.brokenV = false;
            // The end nodes now reach only to the new node, so their handles shrink with the
            // split: q0 - a is (p1 - a) * s, half the old handle at s = 0.5. An uncurved neighbour
            // is left alone, since its offsets are not read.
            if (c > 0 && freshHandles[at (c - 1, r)].curved)
                freshHandles[at (c - 1, r)].outH = sp.q0 - a;
            if (c + 1 < cols && freshHandles[at (c + 1, r)].curved)
                freshHandles[at (c + 1, r)].inH = sp.q2 - b;
        }
    }
    // Added horizontal lines split the vertical edges they cross.
    for (int r = 0; r < rowCount; ++r)
    {
        if (rowMap[(size_t) r] >= 0)
            continue;
        const auto [k, s] = cellOf (oldBy, freshBy[(size_t) r]);
        for (int c = 0; c < cols; ++c)
        {
            const int c0 = colMap[(size_t) c];
            if (c0 < 0)
                continue;
            Pos p1, p2;
            if (!controls (c0, k, false, p1, p2))
                continue;
            const Pos a = node (c0, k), b = node (c0, k + 1);
            const auto sp = splitCubic (a, p1, p2, b, s);
            auto& h = freshHandles[at (c, r)];
            const auto ha = nodeHandles (c0, k), hb = nodeHandles (c0, k + 1);
            h.curved = true;
            // The same split with the axes exchanged: the vertical handles come from the cubic and
            // the horizontal ones are mixed.
            h.inV = sp.r0 - sp.s;
            h.outV = sp.r1 - sp.s;
            h.inH = lerp (ha.inH, hb.inH, s);
            h.outH = lerp (ha.outH, hb.outH, s);
            h.brokenH = h.brokenV = false;
            if (r > 0 && freshHandles[at (c, r - 1)].curved)
                freshHandles[at (c, r - 1)].outV = sp.q0 - a;
            if (r + 1 < rowCount && freshHandles[at (c, r + 1)].curved)
                freshHandles[at (c, r + 1)].inV = sp.q2 - b;
        }
    }
    xSlices = std::move (newX);
    ySlices = std::move (newY);
    nodes = std::move (freshNodes);
    handles = std::move (freshHandles);
    grabbedColumn = grabbedRow = -1;
}

} // namespace quillotone
