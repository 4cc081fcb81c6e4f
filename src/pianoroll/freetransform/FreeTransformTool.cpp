// The Free Transform tool: start and end, the live re-derivation of the captured notes, its keys
// and its pointer gestures.
#include "pianoroll/freetransform/FreeTransformOps.h"

#include "model/LfoRebuild.h"
#include "model/NoteSequence.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/GridSnap.h"
#include "pianoroll/core/RollContext.h"
#include "pianoroll/mouse/RollMouse.h"
#include "settings/AppSettings.h"
#include "ui/StandardCursors.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace quillotone
{
using Pos = FreeTransformState::Pos;

// Puts every index back to -1, meaning none, and empties the mesh with its captured notes. Callers
// that still need those notes must write them back first, as apply and cancel do. pressTaken is
// left alone, because press sets it after a button may have ended the tool.
void FreeTransformTool::reset()
{
    mesh.reset();
    drag = none;
    dragNode = dragLine = hoverNode = hoverButton = lastNode = dragHandle = -1;
    hoverHandle = hoverColumnLine = hoverRowLine = -1;
    hoverRotate = hoverInside = false;
    mirrorAxis = mirrorNode = -1;
    handleAxisPending = pressMadeHandles = altAtPress = shiftAtPress = false;
    slicePreview = crossPreview = false;
    nodesAtPress.clear();
    rotation = 0.0;
}

namespace freetransform
{
// toolbarLayout measures this text, so a longer wording can switch the tip to its two-line height.
const char* const tipText = "Shift+drag a node: its mirror follows  |  Alt+drag a node: curve it, Alt+click: straighten";

namespace
{
    // Reaches in screen pixels, so grabbing feels the same at each zoom. Corners get one pixel
    // more than other nodes. The order in which hitTest tries them matters as much as the sizes,
    // since the zones overlap.
    constexpr float nodeReach = 8.0f, cornerReach = 9.0f, handleReach = 8.0f;
    constexpr float lineReach = 5.0f, borderReach = 16.0f;
    // The ring starts where the corner's own reach ends: nodeStep takes distances below 9 and the
    // ring takes 9 to 26, so no dead gap lies between dragging a corner and rotating.
    constexpr float rotateInner = 9.0f, rotateOuter = 26.0f;
    constexpr float mirrorDecision = 6.0f; // px the pointer must leave the press by before Shift picks an axis
    const char* const steps = "drag a node  |  outside a corner: rotate  |  Alt+click a border: add slice  |  Ctrl+Z: undo a step  |  Enter: apply  |  Esc: cancel";

    FreeTransformTool& toolOf (RollContext& ctx) { return ctx.state.freeTransform; }

    // Does nothing when no statusMessage hook is set, so callers need not check for one.
    void message (RollContext& ctx, const juce::String& text)
    {
        if (ctx.hooks.statusMessage)
            ctx.hooks.statusMessage (text, 2500);
    }

    // Linear search by id, null when the note is absent. The pointer aims into localNotes, so
    // start copies the note at once and keeps no pointer.
    const NoteData* localNote (const RollContext& ctx, int id)
    {
        for (const auto& n : ctx.model.localNotes)
            if (n.id == id)
                return &n;
        return nullptr;
    }

    // Beat span and pitch range of the captured notes' curves (21 samples each, pitch LFOs included).
    void boxOfNotes (const std::map<int, NoteData>& notes, double& start, double& end, double& low, double& high)
    {
        // The first note seeds the box instead of being compared with the caller's values. An
        // empty map leaves all four outputs untouched, so the caller checks for captured notes
        // first.
        bool first = true;
        for (const auto& [id, n] : notes)
        {
            const double base = n.noteNumber + n.microPitch;
            double lo = base, hi = base;
            for (const auto& p : n.pitchPoints)
            {
                // The points are taken besides the samples below, because a sharp peak can fall
                // between two of the evenly spaced samples.
                lo = std::min (lo, base + p.value);
                hi = std::max (hi, base + p.value);
            }
            // A note without pitch points skips the sampling and adds just its base pitch, so a
            // selection of one such note gives low equal to high.
            for (int i = 0; i <= 20 && !n.pitchPoints.empty(); ++i)
            {
                const double v = base + n.pitchOffsetAtFraction (i / 20.0); // through the pitch LFOs
                lo = std::min (lo, v);
                hi = std::max (hi, v);
            }
            start = first ? n.startBeat : std::min (start, n.startBeat);
            end = first ? n.endBeat() : std::max (end, n.endBeat());
            low = first ? lo : std::min (low, lo);
            high = first ? hi : std::max (high, hi);
            first = false;
        }
    }

    void rederive (RollContext& ctx, RollMouse& mouse)
    {
        applyToNotes (ctx, mouse);
    }

    // A step of zero or less turns snapping off. With a step of pi/12 (about 0.262), 0.30 rad is
    // 1.15 steps, which rounds to 1 and gives 0.262.
    double snapped (double value, double step) { return step > 0.0 ? std::round (value / step) * step : value; }

    // The returned function holds the view by reference, so it must not outlive the view. The
    // callers here build it and use it within one mouse event.
    ScreenMap mapOf (const RollView& v)
    {
        return [&v] (Pos p) { return toScreen (v, p); };
    }

    // The roll's own beat snap: its Time Snap switch, its grid at this zoom and the running groove.
    std::function<double (double)> rollBeatSnap (RollContext& ctx)
    {
        // The component is looked up on each call and the pointer is captured raw, so the function
        // is meant for immediate use, not for storing.
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            return [roll] (double beat) { return roll->snapBeat (beat, false); };
        // Without a PianoRollEditor behind the context, beats pass through unsnapped, so callers
        // get a function they can call either way.
        return [] (double beat) { return beat; };
    }

    bool isCorner (const FreeTransformState& m, int c, int r)
    {
        return (c == 0 || c == m.columns() - 1) && (r == 0 || r == m.rows() - 1);
    }

    // The node step of the hit test: every vertex, row by row, the strictly nearest within reach.
    void nodeStep (const ScreenMap& map, const FreeTransformState& m, juce::Point<float> p, Hit& hit)
    {
        // With strict comparisons a tie stays with the node met first, the one in the lower row
        // and then the lower column. When nothing is in reach, hit keeps the values it came with.
        float best = std::numeric_limits<float>::max();
        for (int r = 0; r < m.rows(); ++r)
            for (int c = 0; c < m.columns(); ++c)
            {
                const float d = map (m.node (c, r)).getDistanceFrom (p);
                if (d < (isCorner (m, c, r) ? cornerReach : nodeReach) && d < best)
                {
                    best = d;
                    hit.nodeColumn = c;
                    hit.nodeRow = r;
                }
            }
    }

    // The closed border of the mesh along its edge curves: bottom left to right, right side up,
    // top right to left, left side down.
    juce::Path outlineOf (const ScreenMap& map, const FreeTransformState& m, int samples)
    {
        juce::Path outline;
        const int cols = m.columns(), rows = m.rows();
        outline.startNewSubPath (map (m.node (0, 0)));
        for (int c = 0; c + 1 < cols; ++c)
            for (int k = 1; k <= samples; ++k)
                outline.lineTo (map (m.edgePoint (c, 0, true, (double) k / samples)));
        for (int r = 0; r + 1 < rows; ++r)
            for (int k = 1; k <= samples; ++k)
                outline.lineTo (map (m.edgePoint (cols - 1, r, false, (double) k / samples)));
        // The way back walks each edge against its own direction, so k counts down. It starts at
        // samples - 1 because the point at k = samples is the corner already drawn.
        for (int c = cols - 1; c > 0; --c)
            for (int k = samples - 1; k >= 0; --k)
                outline.lineTo (map (m.edgePoint (c - 1, rows - 1, true, (double) k / samples)));
        for (int r = rows - 1; r > 0; --r)
            for (int k = samples - 1; k >= 0; --k)
                outline.lineTo (map (m.edgePoint (0, r - 1, false, (double) k / samples)));
        outline.closeSubPath();
        return outline;
    }
} // namespace

// Projects p on the segment and clamps to its ends. For a = (0, 0) and b = (10, 0), p = (5, 3)
// gives t = 0.5 and distance 3, while p = (13, 4) gives t clamped to 1 and distance 5.
float distanceToSegment (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
{
    const auto d = b - a;
    const float length2 = d.x * d.x + d.y * d.y;
    // Ends that practically coincide would divide by zero below, so the segment counts as the
    // single point a.
    if (length2 <= 1e-6f)
        return p.getDistanceFrom (a);
    const float t = std::clamp (((p.x - a.x) * d.x + (p.y - a.y) * d.y) / length2, 0.0f, 1.0f);
    return p.getDistanceFrom (a + d * t);
}

// Distance in pixels from p to the edge that leaves node (column, row) to the right when
// horizontal, or upwards otherwise. The caller keeps the index below the last column or row, since
// the edge's far node is read too.
float edgeDistance (const ScreenMap& map, const FreeTransformState& m, int column, int row, bool horizontal, juce::Point<float> p)
{
    const int c1 = horizontal ? column + 1 : column, r1 = horizontal ? row : row + 1;
    // One curved end is enough to bend the edge. With both ends straight, a single segment is
    // exact and saves the sampling.
    if (!m.nodeHandles (column, row).curved && !m.nodeHandles (c1, r1).curved)
        return distanceToSegment (p, map (m.node (column, row)), map (m.node (c1, r1)));
    float best = std::numeric_limits<float>::max();
    auto previous = map (m.node (column, row));
    // The curve is measured as 24 chords, so the result is close to the true distance but not
    // exact on a strong bend.
    for (int k = 1; k <= 24; ++k)
    {
        const auto next = map (m.edgePoint (column, row, horizontal, k / 24.0));
        best = std::min (best, distanceToSegment (p, previous, next));
        previous = next;
    }
    return best;
}

// Tries the targets from smallest to largest and returns at the first handle or node found, so a
// handle lying over a line can still be grabbed. At most one of columnLine and rowLine is set in
// the result. activeNode is the node whose handles are visible, or -1.
Hit hitTest (const ScreenMap& map, const FreeTransformState& m, int activeNode, juce::Point<float> p)
{
    Hit hit;
    if (m.nodes.empty())
        return hit;
    // 1. The handle ends of the active node, only while it is curved.
    if (activeNode >= 0 && activeNode < (int) m.handles.size() && m.handles[(size_t) activeNode].curved)
    {
        // The reach itself is the starting best, so one comparison checks both reach and nearness.
        // On an exact tie the later handle wins.
        float best = handleReach;
        for (int which = 0; which < 4; ++which)
            if (handleShown (m, activeNode, which))
                if (const float d = map (m.nodes[(size_t) activeNode] + handleOffset (m.handles[(size_t) activeNode], which)).getDistanceFrom (p);
                    d <= best)
                {
                    best = d;
                    hit.handle = which;
                }
        if (hit.handle >= 0)
            return hit;
    }
    // 2. Nodes.
    nodeStep (map, m, p, hit);
    // Returning here leaves inside and the line fields as they were set up, so code that tests a
    // node hit can't rely on inside.
    if (hit.nodeColumn >= 0)
        return hit;
    // 3. Inside the outline.
    hit.inside = outlineOf (map, m, 16).contains (p, 1.0f);
    // 4. Lines: a row line takes over only when strictly nearer.
    float best = std::numeric_limits<float>::max();
    // Each line is tested edge by edge, but just the line's index is kept: a drag moves the whole
    // line, not the one edge under the pointer.
    for (int c = 0; c < m.columns(); ++c)
        for (int r = 0; r + 1 < m.rows(); ++r)
            if (const float d = edgeDistance (map, m, c, r, false, p); d <= lineReach && d < best)
            {
                best = d;
                hit.columnLine = c;
            }
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c + 1 < m.columns(); ++c)
            if (const float d = edgeDistance (map, m, c, r, true, p); d <= lineReach && d < best)
            {
                best = d;
                hit.rowLine = r;
                // Clearing the column keeps the two line fields exclusive. pressMesh checks
                // columnLine first, so a leftover value would drag the wrong line.
                hit.columnLine = -1;
            }
    // 5. The rotate ring outside the corners.
    if (hit.columnLine < 0 && hit.rowLine < 0 && !hit.inside)
    {
        const int right = m.columns() - 1, top = m.rows() - 1;
        // The corners are tried from bottom left round to top left and the first in range wins. On
        // a small mesh with overlapping rings this isn't the nearest corner.
        for (const auto& [c, r] : {std::pair {0, 0}, std::pair {right, 0}, std::pair {right, top}, std::pair {0, top}})
            if (const float d = map (m.node (c, r)).getDistanceFrom (p); d >= rotateInner && d <= rotateOuter)
            {
                hit.rotateZone = true;
                hit.rotateCornerColumn = c;
                hit.rotateCornerRow = r;
                break;
            }
    }
    return hit;
}

// Second pass for Alt: widens the reach of the four outer lines to 16 px, so a border can be
// sliced without hitting it exactly. pressMesh and hover both call it, which keeps the preview in
// line with the click.
void hitTestBorders (const ScreenMap& map, const FreeTransformState& m, juce::Point<float> p, Hit& hit)
{
    // A node or line already found within its normal reach keeps priority over this wider search.
    if (m.nodes.empty() || hit.nodeColumn >= 0 || hit.columnLine >= 0 || hit.rowLine >= 0)
        return;
    float best = borderReach;
    int column = -1, row = -1;
    for (const int c : {0, m.columns() - 1})
        for (int r = 0; r + 1 < m.rows(); ++r)
            if (const float d = edgeDistance (map, m, c, r, false, p); d <= best)
            {
                best = d;
                column = c;
                row = -1;
            }
    for (const int r : {0, m.rows() - 1})
        for (int c = 0; c + 1 < m.columns(); ++c)
            if (const float d = edgeDistance (map, m, c, r, true, p); d <= best)
            {
                best = d;
                row = r;
                column = -1;
            }
    if (column >= 0 || row >= 0)
    {
        // One of the two is -1 here, since each loop clears the other's result. inside is left as
        // it was, so callers must look at the lines before they look at inside.
        hit.columnLine = column;
        hit.rowLine = row;
        // Near a corner the wider border band overlaps the rotate ring. With Alt held the border
        // takes over, so the ring must be cleared.
        hit.rotateZone = false;
        hit.rotateCornerColumn = hit.rotateCornerRow = -1;
    }
}

// Adds half a row because a pitch sits at the middle of its row, while pitchToY gives the row's
// edge. fromScreen undoes exactly this, and the drags rely on the two being inverses.
juce::Point<float> toScreen (const RollView& v, Pos p)
{
    return {v.beatToX (p.beat), v.pitchToY (p.pitch) + 0.5f * v.getRowHeight()};
}

// Half a row down on screen is half a semitone lower in pitch, so adding 0.5 cancels the offset of
// toScreen.
Pos fromScreen (const RollView& v, juce::Point<float> p)
{
    return {v.xToBeat (p.x), v.yToPitch (p.y) + 0.5};
}

// Computes the toolbar from the current mesh and view on each call and stores nothing. pressMesh
// and hover pass the same tip setting, so both test the same rectangles. The tip rectangles stay
// empty when the tip is dismissed.
Toolbar toolbarLayout (const RollView& v, const FreeTransformState& m, bool tipDismissed)
{
    Toolbar bar;
    const auto a = v.getNoteArea();
    const juce::Rectangle<float> area (a[0], a[1], a[2], a[3]);
    float mx = area.getX(), my = area.getY();
    if (!m.nodes.empty())
    {
        // With nodes present the toolbar hangs on the mesh's leftmost and topmost screen
        // positions, which can come from two different nodes.
        mx = my = std::numeric_limits<float>::max();
        for (const auto& n : m.nodes)
        {
            const auto s = toScreen (v, n);
            mx = std::min (mx, s.x);
            my = std::min (my, s.y);
        }
    }
    // The floor of 120 px keeps the tip usable in a very narrow note area, even if it then runs
    // over the edge.
    const float available = std::max (area.getWidth() - 12.0f, 120.0f);
    float tipH = 0.0f, textWidth = 0.0f;
    if (!tipDismissed)
    {
        textWidth = sairaSemiBoldFont (11.0f).getStringWidthFloat (tipText);
        // The extra 32 px leave room for padding and for the close button at the right end. For
        // example, a text of 500 px needs 532, so an available width of 520 gives the two-line
        // tip.
        bar.twoLineTip = textWidth + 32.0f > available;
        tipH = bar.twoLineTip ? 44.0f : 26.0f;
    }
    // Keeps a margin of 6 px on both sides. When the area is narrower than the toolbar, the inner
    // max falls back to the left margin, so the left end stays visible.
    const float x = mx < area.getX() + 6.0f ? area.getX() + 6.0f
                                            : std::min (mx, std::max (area.getRight() - toolbarWidth - 6.0f, area.getX() + 6.0f));
    // The preferred place is above the mesh, with the tip's height and a gap of 30 px left free,
    // so the panel and tip don't cover the top nodes.
    float y = my - toolbarHeight - tipH - 30.0f;
    // Without room above, the panel moves to 16 px below the mesh's top, but no lower than lets
    // panel and tip end 4 px above the area's bottom. It then lies over the mesh, which is why
    // pressMesh checks the toolbar before the mesh.
    if (y < area.getY() + 4.0f)
        y = std::min (my + 16.0f, area.getBottom() - toolbarHeight - tipH - 4.0f);
    bar.panel = {x, y, toolbarWidth, toolbarHeight};
    // Offsets from the panel's left edge. The buttons run without overlap (8 to 112, 112 to 174,
    // 180 to 210, 212 to 242, 255 to 347, 351 to 443), so a point hits one button at most.
    bar.buttons[movePoints] = {x + 8.0f, y + 6.0f, 104.0f, 24.0f};
    bar.buttons[refitButton] = {x + 112.0f, y + 6.0f, 62.0f, 24.0f};
    bar.buttons[snapTimeButton] = {x + 180.0f, y + 6.0f, 30.0f, 24.0f};
    bar.buttons[snapPitchButton] = {x + 212.0f, y + 6.0f, 30.0f, 24.0f};
    bar.buttons[applyButton] = {x + 255.0f, y + 6.0f, 92.0f, 24.0f};
    bar.buttons[cancelButton] = {x + 351.0f, y + 6.0f, 92.0f, 24.0f};
    if (!tipDismissed)
    {
        const float tipW = bar.twoLineTip ? available : std::min (available, textWidth + 32.0f);
        // The tip has its own clamp because its width differs from the panel's: a wider tip may
        // need to start further left than the toolbar above it.
        const float tx = x < area.getX() + 6.0f ? area.getX() + 6.0f
                                                : std::min (x, std::max (area.getRight() - tipW - 6.0f, area.getX() + 6.0f));
        bar.tip = {tx, y + 40.0f, tipW, tipH - 4.0f};
        // The close button covers the last 18 px of the tip itself, so it must be tested before
        // the tip.
        bar.tipClose = {tx + tipW - 18.0f, y + 40.0f, 18.0f, tipH - 4.0f};
    }
    return bar;
}

int nodeAt (const RollView& v, const FreeTransformState& m, juce::Point<float> p)
{
    Hit hit;
    nodeStep (mapOf (v), m, p, hit);
    return hit.nodeColumn >= 0 ? m.nodeIndex (hit.nodeColumn, hit.nodeRow) : -1;
}

// Snaps each axis on its own. The position is absolute, so callers that work with a movement snap
// its end point and subtract the start again.
Pos snapPosition (const FreeTransformState& m, Pos p, bool ctrl, const std::function<double (double)>& snapBeat)
{
    // Ctrl inverts the switch: on without Ctrl snaps, on with Ctrl doesn't, off with Ctrl snaps.
    // An empty snapBeat leaves the beat alone.
    if (m.snapTime != ctrl && snapBeat)
        p.beat = snapBeat (p.beat);
    // Pitch snaps to whole numbers with halves going outwards, so 60.5 becomes 61.
    if (m.snapPitch != ctrl)
        p.pitch = roundHalfAwayFromZero (p.pitch);
    return p;
}

// The numbering is 0 left, 1 right, 2 below and 3 above. A handle shows when an edge leaves the
// node on that side, so a corner shows two and an interior node four. Hidden ones still hold
// values, see curveNode.
bool handleShown (const FreeTransformState& m, int node, int which)
{
    // The index is checked against both arrays, so a stale or negative node simply shows no
    // handles.
    if (node < 0 || node >= (int) m.nodes.size() || node >= (int) m.handles.size() || !m.handles[(size_t) node].curved)
        return false;
    // Nodes are stored row by row, so the index is row * columns + column. With 3 columns, node 7
    // is column 1 of row 2.
    const int c = node % m.columns(), r = node / m.columns();
    switch (which)
    {
        case 0: return c > 0;
        case 1: return c < m.columns() - 1;
        case 2: return r > 0;
        case 3: return r < m.rows() - 1;
        default: return false;
    }
}

Pos handleOffset (const FreeTransformState::NodeHandles& h, int which)
{
    switch (which)
    {
        case 0: return h.inH;
        case 1: return h.outH;
        case 2: return h.inV;
        default: return h.outV;
    }
}

namespace
{
    // The writable counterpart of handleOffset. The two switches must keep the same numbering,
    // since a handle read through one is written through the other.
    Pos& handleRef (FreeTransformState::NodeHandles& h, int which)
    {
        switch (which)
        {
            case 0: return h.inH;
            case 1: return h.outH;
            case 2: return h.inV;
            default: return h.outV;
        }
    }

    // Curves a node without changing the mesh: each handle on a third of its edge's chord; at a
    // border the missing handle faces its twin, so a pull on it still bends the edge inside.
    void curveNode (FreeTransformState& m, int node)
    {
        auto& h = m.handles[(size_t) node];
        const int c = node % m.columns(), r = node / m.columns();
        const Pos here = m.nodes[(size_t) node];
        // Handles are offsets from the node, not positions. With the right neighbour 3 beats away
        // at the same pitch, the right handle becomes 1 beat and 0 semitones.
        const auto third = [&] (int cc, int rr) { return (m.node (cc, rr) - here) * (1.0 / 3.0); };
        h.curved = true;
        h.outH = c < m.columns() - 1 ? third (c + 1, r) : Pos {};
        // Uses outH as the twin in the first column, so outH must be set before this line. In the
        // last column outH is still zero here and is filled in just below, from inH. This needs at
        // least two columns, and the vertical pair needs two rows.
        h.inH = c > 0 ? third (c - 1, r) : h.outH * -1.0;
        if (c == m.columns() - 1)
            h.outH = h.inH * -1.0;
        h.outV = r < m.rows() - 1 ? third (c, r + 1) : Pos {};
        h.inV = r > 0 ? third (c, r - 1) : h.outV * -1.0;
        if (r == m.rows() - 1)
            h.outV = h.inV * -1.0;
        h.brokenH = h.brokenV = false;
    }
} // namespace

// Takes the first visible handle within reach in the order 0 to 3, while hitTest picks the nearest
// one.
int handleAt (const RollView& v, const FreeTransformState& m, int node, juce::Point<float> p)
{
    for (int which = 0; which < 4; ++which)
        if (handleShown (m, node, which)
            && toScreen (v, m.nodes[(size_t) node] + handleOffset (m.handles[(size_t) node], which)).getDistanceFrom (p) <= handleReach)
            return which;
    return -1;
}

// Opens the transform on the selected points or notes and returns true when it is open. Calling it
// while a transform is open applies that one and returns false. The captured copies are the source
// for each later re-derivation.
bool start (RollContext& ctx, RollMouse& mouse, bool lfoGeneratorOpen)
{
    auto& tool = toolOf (ctx);
    if (tool.active())
    {
        apply (ctx, mouse);
        return false;
    }
    if (lfoGeneratorOpen)
        return message (ctx, "Close the LFO Generator before transforming"), false;

    ctx.resync();
    auto& m = tool.mesh;
    // m stays valid across the reset, since the mesh is cleared in place. The reset has to come
    // before the capture below, or it would throw away what was captured.
    tool.reset();
    // Points mode: pitch points chosen while editing points.
    const bool pointsMode = !mouse.selectedPoints.empty() && (ctx.state.currentTool == 1 || ctx.state.selection.noteIds.empty());
    if (pointsMode)
    {
        // Extreme start values let the first point set all four limits. They reach setBox only if
        // at least one point was found.
        double lowBeat = 1e300, highBeat = -1e300, lowPitch = 1e300, highPitch = -1e300;
        for (const auto& [id, index] : mouse.selectedPoints)
        {
            const auto* n = localNote (ctx, id);
            // The selection may name notes or points that no longer exist. Those are skipped, so
            // the transform works with whatever is left.
            if (n == nullptr || index < 0 || index >= (int) n->pitchPoints.size())
                continue;
            // Runs again for each further point of the same note, which stores the same copy once
            // more, while the point indices collect in a set. The whole note is captured, not just
            // its chosen points.
            m.capturedNotes[id] = *n;
            m.selectedPoints[id].insert (index);
            const auto& p = n->pitchPoints[(size_t) index];
            // A point's time is a fraction of its note: time 0.5 in a note that starts at beat 4
            // and lasts 2 beats lies at beat 5.
            const double beat = n->startBeat + p.time * n->lengthBeats, pitch = n->noteNumber + n->microPitch + p.value;
            lowBeat = std::min (lowBeat, beat);
            highBeat = std::max (highBeat, beat);
            lowPitch = std::min (lowPitch, pitch);
            highPitch = std::max (highPitch, pitch);
        }
        if (!m.capturedNotes.empty())
        {
            // A single point, or several close together in time, would give a box with almost no
            // width to grab. It is widened about its middle to a quarter beat: one point at beat 2
            // gives 1.875 to 2.125.
            if (highBeat - lowBeat < 0.25)
            {
                const double mid = 0.5 * (lowBeat + highBeat);
                lowBeat = mid - 0.125;
                highBeat = mid + 0.125;
            }
            m.setBox (lowBeat, highBeat, lowPitch, highPitch);
        }
    }
    else
    {
        for (int id : ctx.state.selection.noteIds)
            if (const auto* n = localNote (ctx, id))
                m.capturedNotes[id] = *n;
        if (!m.capturedNotes.empty())
        {
            double start = 0, end = 0, low = 0, high = 0;
            boxOfNotes (m.capturedNotes, start, end, low, high);
            m.setBox (start, end, low, high);
        }
    }
    if (m.capturedNotes.empty())
    {
        // Reached from both modes when nothing could be captured. No history step has been pushed
        // yet, so a failed start leaves the sketch's undo alone.
        tool.reset();
        return message (ctx, "Select notes first - Free Transform works on a selection"), false;
    }
    const auto& settings = AppSettings::instance();
    // Set after the reset from the saved settings, so the switches carry over from one transform
    // to the next.
    m.snapTime = settings.freeTransformSnapX2;
    m.snapPitch = settings.freeTransformSnapY2;
    ctx.sequence.pushUndoState(); // the whole transform is one step of the sketch's history
    m.active = true;
    mouse.hint = juce::String (pointsMode ? "Free Transform (points)  |  " : "Free Transform  |  ") + steps;
    ctx.repaint();
    return true;
}

// Works out each note anew from its captured copy and the current mesh, not from the last result,
// so long drags add up no rounding and undoing a mesh step needs just another call. The mesh must
// still be open, because the captures live in it.
void applyToNotes (RollContext& ctx, RollMouse& mouse)
{
    auto& m = toolOf (ctx).mesh;
    std::map<int, NoteData> results;
    std::set<std::pair<int, int>> points;
    std::map<int, int> indexMap;
    for (const auto& [id, source] : m.capturedNotes)
    {
        auto result = m.transformNote (source, indexMap);
        // The LFOs rendered over the warped curve here, so the note is written once.
        for (auto& lfo : result.pitchLfos)
            rebuildPitchLfo (lfo, result.pitchPoints);
        // The captured notes come in id order, so the end is the right hint for each insertion.
        results.emplace_hint (results.end(), id, std::move (result));
        if (const auto it = m.selectedPoints.find (id); it != m.selectedPoints.end())
            for (int index : it->second)
                if (const auto mapped = indexMap.find (index); mapped != indexMap.end())
                    points.insert ({id, mapped->second});
    }
    // One pass and one publish for the whole change: the audio thread never plays a half-warped
    // selection, and a note deleted meanwhile stays deleted.
    ctx.sequence.replaceNotesById (results);
    // In notes mode no points were chosen for the transform, so the user's point selection is left
    // as it is.
    if (!m.selectedPoints.empty())
        mouse.selectedPoints = std::move (points);
    ctx.resync();
    ctx.repaint();
}

void apply (RollContext& ctx, RollMouse& mouse)
{
    auto& tool = toolOf (ctx);
    if (!tool.active())
        return;
    // Must run before the reset, which discards the captured notes and the mesh that the result is
    // computed from.
    applyToNotes (ctx, mouse);
    tool.reset();
    ctx.resync();
    mouse.hint = {};
    ctx.component.setMouseCursor (standardCursor (juce::MouseCursor::NormalCursor));
    ctx.repaint();
}

void cancel (RollContext& ctx, RollMouse& mouse)
{
    auto& tool = toolOf (ctx);
    if (!tool.active())
        return;
    // Writes the captured notes back as they were at the start, so nothing has to be computed in
    // reverse.
    ctx.sequence.replaceNotesById (tool.mesh.capturedNotes);
    if (!tool.mesh.selectedPoints.empty())
    {
        // The live selection holds indices of the warped notes. With the original points back, the
        // original indices must return too, and before the reset clears them.
        mouse.selectedPoints.clear();
        for (const auto& [id, indices] : tool.mesh.selectedPoints)
            for (int i : indices)
                mouse.selectedPoints.insert ({id, i});
    }
    tool.reset();
    ctx.resync();
    mouse.hint = {};
    ctx.component.setMouseCursor (standardCursor (juce::MouseCursor::NormalCursor));
    ctx.repaint();
}

namespace
{
    // Removes the slice lines through a node (interior columns and rows only) or the given lines.
    bool removeSlicesAt (FreeTransformTool& tool, int column, int row, int columnLine, int rowLine)
    {
        auto& m = tool.mesh;
        const int lastColumn = m.columns() - 1, lastRow = m.rows() - 1;
        // A node names both its column and its row, so both slices through it can go. Without a
        // node the line arguments are used, and -1 on either side means none.
        const int c = column >= 0 && row >= 0 ? column : columnLine;
        const int r = column >= 0 && row >= 0 ? row : rowLine;
        // The outer lines are the mesh's border and can't be removed. With 4 columns, just 1 and 2
        // pass. A node on the border of one axis still loses its slice on the other.
        const bool byColumn = c > 0 && c < lastColumn, byRow = r > 0 && r < lastRow;
        if (!byColumn && !byRow)
            return false;
        // Comes after the early return, so a call that removes nothing leaves no undo step.
        m.pushUndo();
        auto xs = m.xSlices, ys = m.ySlices;
        // The slice lists hold interior lines only, so column c is entry c - 1: column 1 is the
        // first slice.
        if (byColumn)
            xs.erase (xs.begin() + (c - 1));
        if (byRow)
            ys.erase (ys.begin() + (r - 1));
        m.reslice (std::move (xs), std::move (ys));
        // The node numbering changes with the number of columns and rows, so remembered indices
        // would point at other nodes or past the end.
        tool.lastNode = tool.hoverNode = tool.hoverColumnLine = tool.hoverRowLine = -1;
        return true;
    }

    bool removeSlicesThrough (FreeTransformTool& tool)
    {
        const auto& m = tool.mesh;
        if (tool.lastNode < 0 || tool.lastNode >= (int) m.nodes.size())
            return false;
        // Passes -1 for both lines, so just the node decides what goes.
        return removeSlicesAt (tool, tool.lastNode % m.columns(), tool.lastNode / m.columns(), -1, -1);
    }
} // namespace

// Returns true for keys the tool takes, including those with nothing to do, so they don't reach
// the roll's own commands while the transform is open. Each change to the mesh is followed by
// rederive to bring the notes in line.
bool handleKey (RollContext& ctx, RollMouse& mouse, const juce::KeyPress& key)
{
    auto& tool = toolOf (ctx);
    if (!tool.active())
        return false;
    using MK = juce::ModifierKeys;
    auto& m = tool.mesh;
    // Masks out the mouse button flags, so the exact comparisons below still match while a button
    // is held.
    const int mods = key.getModifiers().getRawFlags() & (MK::shiftModifier | MK::ctrlModifier | MK::altModifier | MK::commandModifier);
    const int code = key.getKeyCode();
    // Accepts a letter by key code, by typed character or by control code, since Ctrl may change
    // the typed character. c must be lower case: for 'z' the last test compares with 26, for 't'
    // with 20.
    const auto letter = [&] (char c)
    {
        const auto text = key.getTextCharacter();
        return juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == (juce::juce_wchar) c
               || juce::CharacterFunctions::toLowerCase (text) == (juce::juce_wchar) c
               || text == (juce::juce_wchar) (c - 'a' + 1); // Ctrl+letter as a control character
    };
    if (code == juce::KeyPress::returnKey || (mods == MK::ctrlModifier && letter ('t')))
        return apply (ctx, mouse), true;
    if (code == juce::KeyPress::escapeKey)
        return cancel (ctx, mouse), true;
    if (code == juce::KeyPress::tabKey)
    {
        // The mode belongs to the undoable mesh state, so the step is pushed before the switch and
        // Ctrl+Z brings the old mode back.
        m.pushUndo();
        m.transformMode = m.transformMode == FreeTransformState::movePoints ? FreeTransformState::refit : FreeTransformState::movePoints;
        rederive (ctx, mouse);
        return true;
    }
    if (mods == MK::ctrlModifier && letter ('z'))
    {
        if (m.undoStep())
        {
            // The restored mesh may have fewer columns or rows, so node and line indices from
            // before the undo can't be kept.
            tool.hoverNode = tool.lastNode = tool.mirrorNode = tool.hoverColumnLine = tool.hoverRowLine = -1;
            rederive (ctx, mouse);
            message (ctx, "Undo (mesh step)");
        }
        else
            message (ctx, "Nothing to undo in this transform  |  Esc: cancel it entirely");
        // Taken even when there is nothing left to undo, so the sketch's own undo doesn't run
        // underneath an open transform.
        return true;
    }
    if ((mods == MK::ctrlModifier && letter ('y')) || (mods == (MK::ctrlModifier | MK::shiftModifier) && letter ('z')))
    {
        if (m.redoStep())
        {
            tool.hoverNode = tool.lastNode = tool.mirrorNode = tool.hoverColumnLine = tool.hoverRowLine = -1;
            rederive (ctx, mouse);
            message (ctx, "Redo (mesh step)");
        }
        else
            message (ctx, "Nothing to redo in this transform");
        return true;
    }
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (removeSlicesThrough (tool))
        {
            rederive (ctx, mouse);
            message (ctx, "Slices removed");
        }
        else
            message (ctx, "Delete removes the slices through the last node you grabbed (interior nodes)  |  or right-click a line or node");
        return true;
    }
    return code != juce::KeyPress::spaceKey; // every other key waits for the transform to end
}

namespace
{
    juce::Rectangle<float> noteAreaOf (const RollView& v)
    {
        const auto a = v.getNoteArea();
        return {a[0], a[1], a[2], a[3]};
    }

    // The curved node whose handles show and take presses, -1 none.
    int activeHandleNode (const FreeTransformTool& tool)
    {
        const auto& m = tool.mesh;
        return tool.lastNode >= 0 && tool.lastNode < (int) m.handles.size() && m.handles[(size_t) tool.lastNode].curved ? tool.lastNode : -1;
    }

    // The u along a bottom or top border (or the v along a left or right one) nearest the point.
    double nearestOnBorder (const RollView& v, const FreeTransformState& m, bool rowBorder, double at, juce::Point<float> p)
    {
        double bestT = 0.5;
        float best = std::numeric_limits<float>::max();
        // The border may be curved, so it is searched by sampling 129 positions. The result is a
        // multiple of 1/128: a click near the middle gives 64/128 = 0.5.
        for (int k = 0; k <= 128; ++k)
        {
            const double t = k / 128.0;
            const auto s = toScreen (v, rowBorder ? m.warp (t, at) : m.warp (at, t));
            if (const float d = s.getDistanceFrom (p); d < best)
            {
                best = d;
                bestT = t;
            }
        }
        return bestT;
    }

    // The music point under an Alt press, snapped with Shift by the roll's own switches.
    Pos slicePoint (RollContext& ctx, juce::Point<float> p, bool shift)
    {
        Pos at = fromScreen (ctx.view, p);
        if (shift)
        {
            at.beat = rollBeatSnap (ctx) (at.beat);
            if (ctx.state.pitchSnapOn)
                at.pitch = roundHalfAwayFromZero (at.pitch);
        }
        return at;
    }

    // Hands the gesture to the roll: once panActive is set, drag and release here return false and
    // the roll moves the grid itself. The press values are the baseline it pans from.
    void startPan (RollContext& ctx, RollMouse& mouse, juce::Point<float> p)
    {
        auto& g = mouse.gestures;
        g.panActive = true;
        g.panPressX = p.x;
        g.panPressY = p.y;
        g.panScrollX = ctx.view.scrollX;
        g.panScrollY = -ctx.view.scrollY; // the gestures count rows up the keyboard
        ctx.component.setMouseCursor (standardCursor (juce::MouseCursor::DraggingHandCursor));
    }

    void toggleSnap (RollContext& ctx, bool time)
    {
        auto& m = toolOf (ctx).mesh;
        auto& settings = AppSettings::instance();
        if (time)
            settings.freeTransformSnapX2 = m.snapTime = !m.snapTime;
        else
            settings.freeTransformSnapY2 = m.snapPitch = !m.snapPitch;
        settings.save();
        ctx.repaint();
    }

    // For a column there is one node per row, and for a row one per column. The indices are valid
    // only for the current number of slices.
    std::vector<int> lineNodes (const FreeTransformState& m, bool column, int line)
    {
        std::vector<int> out;
        if (column)
            for (int r = 0; r < m.rows(); ++r)
                out.push_back (m.nodeIndex (line, r));
        else
            for (int c = 0; c < m.columns(); ++c)
                out.push_back (m.nodeIndex (c, line));
        return out;
    }
} // namespace

namespace
{
// A handle drag of the active node from this press: the grabbed handle (-1 while the first 4 px
// are to pick it, as after a press that made the handles) and the node as it was.
void startHandleDrag (FreeTransformTool& tool, int grabbed, bool madeHandles, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    // lastNode must already name a valid node, and its handles must be in the state the drag
    // should start from, as they are copied here. That is why pressMesh curves a node before
    // calling this.
    tool.drag = FreeTransformTool::handle;
    tool.dragHandle = grabbed;
    tool.handlesAtPress = tool.mesh.handles[(size_t) tool.lastNode];
    tool.pressPixel = p;
    tool.nodesAtPress = tool.mesh.nodes;
    tool.handleAxisPending = tool.pressMadeHandles = madeHandles;
    tool.altAtPress = mods.isAltDown();
    tool.shiftAtPress = mods.isShiftDown();
}

// Handles one press and returns whether it was taken. It tries the toolbar, then the tip, then the
// mesh. A branch that may change the mesh pushes an undo step first, and release drops the step
// again if a drag left the mesh as it was.
bool pressMesh (RollContext& ctx, RollMouse& mouse, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& tool = toolOf (ctx);
    if (!tool.active())
        return false;
    auto& m = tool.mesh;
    const auto& v = ctx.view;
    auto& settings = AppSettings::instance();
    const auto bar = toolbarLayout (v, m, settings.shiftScaleHintDismissed2);
    for (int b = 0; b < buttonCount; ++b)
        if (bar.buttons[(size_t) b].contains (p))
        {
            // Other mouse buttons on the toolbar are swallowed, so they don't act on the mesh or
            // notes beneath it.
            if (!mods.isLeftButtonDown())
                return true;
            if (b == applyButton)
                apply (ctx, mouse);
            else if (b == cancelButton)
                cancel (ctx, mouse);
            else if (b == snapTimeButton || b == snapPitchButton)
                toggleSnap (ctx, b == snapTimeButton);
            else
            {
                const auto mode = b == movePoints ? FreeTransformState::movePoints : FreeTransformState::refit;
                if (m.transformMode != mode)
                {
                    // Pressing the mode that is already active skips this, so it adds no empty
                    // step.
                    m.pushUndo();
                    m.transformMode = mode;
                    rederive (ctx, mouse);
                }
            }
            return true;
        }
    if (bar.panel.contains (p))
        return true;
    if (!bar.tipClose.isEmpty() && bar.tipClose.contains (p))
    {
        settings.shiftScaleHintDismissed2 = true;
        settings.save();
        ctx.repaint();
        return true;
    }
    if (!bar.tip.isEmpty() && bar.tip.contains (p))
        return true;
    if (!noteAreaOf (v).contains (p))
        return false; // the ruler, the keys and the bars keep their presses

    const auto map = mapOf (v);
    // Just the curved last grabbed node offers its handles, the same ones hover tests.
    auto hit = hitTest (map, m, activeHandleNode (tool), p);
    const int hitNode = hit.nodeColumn >= 0 ? m.nodeIndex (hit.nodeColumn, hit.nodeRow) : -1;
    if (mods.isRightButtonDown())
    {
        // A right press on an interior node or a slice line takes its slices away.
        if (removeSlicesAt (tool, hit.nodeColumn, hit.nodeRow, hit.columnLine, hit.rowLine))
            rederive (ctx, mouse);
        // Taken even when there was no interior slice to remove, so a right press on the grid does
        // nothing else during the transform.
        return true;
    }
    const bool middle = mods.isMiddleButtonDown();
    if (!mods.isLeftButtonDown() && !middle)
        return false;

    // A handle end of the last grabbed node: it follows the pointer (Alt breaks the pair once it
    // moves; a Shift+click re-links it at the release).
    if (hit.handle >= 0)
    {
        // Pushed before anything moves, so undo returns to the handles as they were before the
        // press.
        m.pushUndo();
        startHandleDrag (tool, hit.handle, false, p, mods);
        return true;
    }
    // Alt (or the middle button) on a node gives it fresh handles, the mesh keeping its shape: the
    // first 4 px of the drag pick the handle pulled out, and a click without that straightens it.
    if ((mods.isAltDown() || middle) && hitNode >= 0)
    {
        // The step must come before curveNode, so undo brings back the node's former state and not
        // the fresh handles.
        m.pushUndo();
        curveNode (m, hitNode);
        tool.lastNode = hitNode;
        m.grabbedColumn = hit.nodeColumn;
        m.grabbedRow = hit.nodeRow;
        startHandleDrag (tool, -1, true, p, mods);
        rederive (ctx, mouse);
        return true;
    }
    if (middle && hitNode < 0)
    {
        startPan (ctx, mouse, p);
        return true;
    }
    if (mods.isAltDown() && hitNode < 0)
    {
        // Widens the borders only now that no node was hit, so Alt on a node curves it and Alt
        // near a border slices it.
        hitTestBorders (map, m, p, hit);
        const int lastColumn = m.columns() - 1, lastRow = m.rows() - 1;
        // Compared after the branches below. A click outside the mesh, or a point that unwarp
        // can't solve, changes nothing, and its step is taken off again.
        const auto before = m.snapshot();
        m.pushUndo();
        if (hit.columnLine > 0 && hit.columnLine < lastColumn)
            m.removeSlice (true, hit.columnLine - 1);
        else if (hit.rowLine > 0 && hit.rowLine < lastRow)
            m.removeSlice (false, hit.rowLine - 1);
        else if (hit.rowLine == 0 || hit.rowLine == lastRow)
            m.addSlice (true, nearestOnBorder (v, m, true, hit.rowLine == 0 ? 0.0 : 1.0, toScreen (v, slicePoint (ctx, p, mods.isShiftDown()))));
        else if (hit.columnLine == 0 || hit.columnLine == lastColumn)
            m.addSlice (false, nearestOnBorder (v, m, false, hit.columnLine == 0 ? 0.0 : 1.0, toScreen (v, slicePoint (ctx, p, mods.isShiftDown()))));
        else if (double u = 0.0, w = 0.0; hit.inside)
        {
            const auto at = slicePoint (ctx, p, mods.isShiftDown());
            // The click is turned from music position into mesh coordinates, so both new slices
            // pass under the pointer on a warped mesh too.
            if (m.unwarp (at.beat, at.pitch, u, w))
            {
                m.addSlice (true, u);
                m.addSlice (false, w);
            }
        }
        if (m.sameMesh (before))
            m.undoSteps.pop_back(); // nothing was sliced: no step
        else
        {
            tool.lastNode = tool.hoverNode = tool.hoverColumnLine = tool.hoverRowLine = -1;
            rederive (ctx, mouse);
        }
        return true;
    }

    // The drags measure from this press and from the nodes copied here, not from the previous
    // mouse move. Moving back to the start therefore restores the mesh exactly.
    tool.pressAt = fromScreen (v, p);
    tool.pressPixel = p;
    tool.nodesAtPress = m.nodes;
    tool.rotation = 0.0;
    tool.mirrorAxis = tool.mirrorNode = -1;
    if (hitNode >= 0)
    {
        m.pushUndo();
        tool.drag = FreeTransformTool::node;
        // lastNode outlives the drag, so Delete and the handles keep working on this node after
        // the release.
        tool.dragNode = tool.lastNode = hitNode;
        m.grabbedColumn = hit.nodeColumn;
        m.grabbedRow = hit.nodeRow;
    }
    else if (hit.columnLine >= 0 || hit.rowLine >= 0)
    {
        m.pushUndo();
        const bool column = hit.columnLine >= 0;
        tool.drag = column ? FreeTransformTool::columnLine : FreeTransformTool::rowLine;
        tool.dragLine = column ? hit.columnLine : hit.rowLine;
        if (column)
            tool.lastNode = -1;
    }
    else if (hit.rotateZone)
    {
        m.pushUndo();
        tool.drag = FreeTransformTool::rotate;
        // The centre is the average of the four corners in pixels. Corners at (100, 200), (300,
        // 200), (300, 100) and (100, 100) give (200, 150). It is fixed at the press, so it doesn't
        // wander while the corners turn.
        juce::Point<float> centre;
        const int right = m.columns() - 1, top = m.rows() - 1;
        for (const auto& [c, r] : {std::pair {0, 0}, std::pair {right, 0}, std::pair {right, top}, std::pair {0, top}})
            centre += toScreen (v, m.node (c, r)) * 0.25f;
        tool.rotateCentre = centre;
    }
    else if (hit.inside)
    {
        m.pushUndo();
        tool.drag = FreeTransformTool::whole;
    }
    else
        startPan (ctx, mouse, p); // outside the mesh the grid moves under the hand
    ctx.repaint();
    return true;
}
} // namespace

bool press (RollContext& ctx, RollMouse& mouse, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    const bool taken = pressMesh (ctx, mouse, p, mods);
    auto& tool = toolOf (ctx);
    // The apply and cancel buttons close the tool during the press. The check on active keeps the
    // drag that follows from being claimed for a transform that is gone.
    tool.pressTaken = taken && tool.active(); // else the drag and release are the roll's (the ruler's)
    return taken;
}

namespace
{
    // Puts a mirrored node (or line) back where it was at the press.
    void restoreMirror (FreeTransformTool& tool)
    {
        auto& m = tool.mesh;
        // mirrorNode holds a node index in a node drag but a line index in a line drag, so its
        // meaning depends on the drag kind tested below.
        if (tool.mirrorNode < 0)
            return;
        if (tool.drag == FreeTransformTool::node)
        {
            if (tool.mirrorNode < (int) m.nodes.size() && tool.mirrorNode < (int) tool.nodesAtPress.size())
                m.nodes[(size_t) tool.mirrorNode] = tool.nodesAtPress[(size_t) tool.mirrorNode];
        }
        else
            for (int i : lineNodes (m, tool.drag == FreeTransformTool::columnLine, tool.mirrorNode))
                if (i < (int) tool.nodesAtPress.size())
                    m.nodes[(size_t) i] = tool.nodesAtPress[(size_t) i];
        tool.mirrorNode = -1;
    }

    void dragNode (FreeTransformTool& tool, Pos target, juce::Point<float> p, bool shift)
    {
        auto& m = tool.mesh;
        const int i = tool.dragNode;
        // The dragged node follows the pointer whatever Shift does. The rest of this method deals
        // with its partner.
        m.nodes[(size_t) i] = target;
        // Letting go of Shift during the drag puts the partner back. The chosen axis is kept until
        // the release, so pressing Shift again mirrors the same way.
        if (!shift)
            return restoreMirror (tool);
        if (tool.mirrorAxis < 0)
        {
            const float dx = p.x - tool.pressPixel.x, dy = p.y - tool.pressPixel.y;
            if (std::abs (dx) <= mirrorDecision && std::abs (dy) <= mirrorDecision)
                return; // too early to tell sideways from up/down
            // An exact diagonal counts as sideways. Axis 0 pairs the node with the one across the
            // columns, axis 1 with the one across the rows.
            tool.mirrorAxis = std::abs (dy) > std::abs (dx) ? 1 : 0;
        }
        const int c = i % m.columns(), r = i / m.columns();
        const int partner = tool.mirrorAxis == 0 ? m.nodeIndex (m.columns() - 1 - c, r) : m.nodeIndex (c, m.rows() - 1 - r);
        // A node on the middle line is its own partner. In a mesh of 3 columns and 2 rows, node 4
        // is column 1 of row 1: sideways it has no partner, up and down it pairs with node 1.
        if (partner == i)
            return restoreMirror (tool);
        if (partner != tool.mirrorNode)
            restoreMirror (tool);
        // Measured from the press, so the partner is set afresh on each move. Sideways, a move of
        // +1 beat and +2 semitones sends the partner -1 beat and +2 semitones.
        const Pos d = target - tool.nodesAtPress[(size_t) i];
        m.nodes[(size_t) partner] = tool.nodesAtPress[(size_t) partner] + (tool.mirrorAxis == 0 ? Pos {-d.beat, d.pitch} : Pos {d.beat, -d.pitch});
        tool.mirrorNode = partner;
    }

    // Lines and the whole mesh: the nodes move together, snapped by the node nearest the press.
    void dragGroup (FreeTransformTool& tool, const RollView& v, Pos delta, bool ctrl, bool shift,
                    const std::function<double (double)>& snapBeat)
    {
        auto& m = tool.mesh;
        std::vector<int> moving;
        if (tool.drag == FreeTransformTool::whole)
            for (int i = 0; i < (int) m.nodes.size(); ++i)
                moving.push_back (i);
        else
            moving = lineNodes (m, tool.drag == FreeTransformTool::columnLine, tool.dragLine);
        int reference = -1;
        float nearest = std::numeric_limits<float>::max();
        // The node nearest the press in pixels stands for the group, as it is the one the user
        // sees under the pointer.
        for (int i : moving)
            if (const float d = toScreen (v, tool.nodesAtPress[(size_t) i]).getDistanceFrom (tool.pressPixel); d < nearest)
            {
                nearest = d;
                reference = i;
            }
        if (reference < 0)
            return;
        const Pos from = tool.nodesAtPress[(size_t) reference];
        // Only the reference lands on the grid and the others move by the same amount, so the
        // shape is kept. With a grid of whole beats, a reference at 3.9 moved by 1.3 lands on 5
        // instead of 5.2, and the whole group moves by 1.1.
        delta = snapPosition (m, from + delta, ctrl, snapBeat) - from;
        for (int i : moving)
            m.nodes[(size_t) i] = tool.nodesAtPress[(size_t) i] + delta;
        if (tool.drag == FreeTransformTool::whole)
            return;
        const bool column = tool.drag == FreeTransformTool::columnLine;
        const int across = (column ? m.columns() : m.rows()) - 1 - tool.dragLine;
        if (!shift || across == tool.dragLine)
            return restoreMirror (tool);
        if (across != tool.mirrorNode)
            restoreMirror (tool);
        // Uses the snapped delta, so both lines travel equally far. The sign flips along the axis
        // they approach each other on, while the other part is shared.
        for (int i : lineNodes (m, column, across))
            m.nodes[(size_t) i] = tool.nodesAtPress[(size_t) i] + (column ? Pos {-delta.beat, delta.pitch} : Pos {delta.beat, -delta.pitch});
        tool.mirrorNode = across;
    }
} // namespace

namespace
{
    // The movement that decides which handle an Alt or middle press pulls out, and the farthest a
    // press may move to stay a click at the release.
    constexpr float handleDecision = 4.0f;

    // One step of a handle drag: the grabbed end follows the (snapped) pointer and its twin turns
    // opposite unless the pair is broken; with Shift all four handles turn and scale on screen with
    // the grabbed one, as they were at the press.
    void dragHandle (FreeTransformTool& tool, const RollView& v, juce::Point<float> p, const juce::ModifierKeys& mods,
                     const std::function<double (double)>& snapBeat)
    {
        auto& m = tool.mesh;
        auto& h = m.handles[(size_t) tool.lastNode];
        if (tool.handleAxisPending)
        {
            const float dx = p.x - tool.pressPixel.x, dy = p.y - tool.pressPixel.y;
            // Below 4 px in both directions the choice stays open and the fresh handles stay
            // untouched, so release can still treat the press as a click.
            if (std::abs (dx) < handleDecision && std::abs (dy) < handleDecision)
                return;
            // Left or right along the row, else down (to the row below) or up.
            tool.dragHandle = std::abs (dx) >= std::abs (dy) ? (dx < 0.0f ? 0 : 1) : (dy > 0.0f ? 2 : 3);
            tool.handleAxisPending = false;
        }
        if (tool.dragHandle < 0)
            return;
        h.curved = true;
        const Pos vertex = m.nodes[(size_t) tool.lastNode];
        const bool horizontal = tool.dragHandle < 2;
        // The numbering pairs 0 with 1 and 2 with 3, so flipping the lowest bit gives the opposite
        // handle.
        const int twin = tool.dragHandle ^ 1;
        if (!mods.isShiftDown())
        {
            // The position is snapped first and then made relative to the node, so the handle's
            // end lands on the grid even when the node itself doesn't.
            const Pos grabbed = snapPosition (m, fromScreen (v, p), mods.isCtrlDown(), snapBeat) - vertex;
            handleRef (h, tool.dragHandle) = grabbed;
            bool& broken = horizontal ? h.brokenH : h.brokenV;
            // The Alt that created the handles doesn't count as a break, so a new pair moves
            // together. A pair that is already broken stays broken without Alt.
            if (tool.altAtPress && !tool.pressMadeHandles)
                broken = true; // Alt on an existing handle: the twin stays where it is
            else if (!broken)
                handleRef (h, twin) = grabbed * -1.0;
            return;
        }
        // The turn is done in pixels, since beats and semitones have different scales and a
        // rotation in music units would look skewed. This path applies no snapping and leaves the
        // broken flags alone.
        const auto s0 = toScreen (v, vertex);
        const auto g0 = toScreen (v, vertex + handleOffset (tool.handlesAtPress, tool.dragHandle)) - s0;
        const auto g1 = p - s0;
        const double l0 = std::hypot (g0.x, g0.y), l1 = std::hypot (g1.x, g1.y);
        // A handle or pointer on the node itself has no direction, and a zero l0 would divide by
        // zero.
        if (l0 <= 1e-6 || l1 <= 1e-6)
            return;
        const double scale = l1 / l0, angle = std::atan2 (g1.y, g1.x) - std::atan2 (g0.y, g0.x);
        // Rotation and scale in one factor pair. If the grabbed handle goes from (30, 0) to (0,
        // 60), the scale is 2 and the angle 90 degrees, so cs is 0 and sn is 2, and a handle at
        // (0, -30) moves to (60, 0).
        const double cs = std::cos (angle) * scale, sn = std::sin (angle) * scale;
        for (int which = 0; which < 4; ++which)
        {
            const auto d = toScreen (v, vertex + handleOffset (tool.handlesAtPress, which)) - s0;
            const juce::Point<float> turned ((float) (d.x * cs - d.y * sn), (float) (d.x * sn + d.y * cs));
            handleRef (h, which) = fromScreen (v, s0 + turned) - vertex;
        }
    }

    // A handle press let go without a drag: Shift+click on a handle re-links its pair (the twin turns
    // opposite and keeps its length); an Alt or middle click on a node straightens it.
    void clickHandle (FreeTransformTool& tool)
    {
        auto& m = tool.mesh;
        auto& h = m.handles[(size_t) tool.lastNode];
        if (!tool.pressMadeHandles)
        {
            // A plain click on a handle, without Shift, leaves the pair as it is.
            if (!tool.shiftAtPress || tool.dragHandle < 0 || !h.curved)
                return;
            // Goes back to the handles at the press, so a jitter of a pixel or two before the
            // release doesn't count.
            h = tool.handlesAtPress;
            const Pos grabbed = handleOffset (h, tool.dragHandle);
            const double length = std::hypot (grabbed.beat, grabbed.pitch);
            if (length > 1e-9)
            {
                const Pos twin = handleOffset (h, tool.dragHandle ^ 1);
                // Opposite direction, own length: a grabbed handle of (0.3, 0.4) has length 0.5,
                // so a twin of length 1 gets the factor -2 and becomes (-0.6, -0.8).
                handleRef (h, tool.dragHandle ^ 1) = grabbed * (-std::hypot (twin.beat, twin.pitch) / length);
            }
            (tool.dragHandle < 2 ? h.brokenH : h.brokenV) = false;
        }
        else if (tool.handleAxisPending)
            h.curved = h.brokenH = h.brokenV = false;
    }
} // namespace

// Runs one step of the gesture that pressMesh set up and then re-derives the notes. Returning
// false leaves the movement to the roll.
bool drag (RollContext& ctx, RollMouse& mouse, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& tool = toolOf (ctx);
    if (!tool.active() || mouse.gestures.panActive || !tool.pressTaken)
        return false; // a pan started outside the mesh, or a press in the ruler, runs as the roll's own
    // A press on the toolbar or an Alt slice was taken but started no drag. Its movement is
    // swallowed, so the roll doesn't start a gesture of its own.
    if (tool.drag == FreeTransformTool::none)
        return true;
    auto& m = tool.mesh;
    const auto& v = ctx.view;
    if (tool.drag == FreeTransformTool::handle)
    {
        if (tool.lastNode >= 0 && tool.lastNode < (int) m.handles.size())
            dragHandle (tool, v, p, mods, rollBeatSnap (ctx));
        rederive (ctx, mouse);
        return true;
    }
    if (tool.drag == FreeTransformTool::rotate)
    {
        // The angle is the pointer's turn about the centre since the press. With y growing
        // downwards on screen, a positive angle turns clockwise.
        const auto c = tool.rotateCentre;
        const double a0 = std::atan2 (tool.pressPixel.y - c.y, tool.pressPixel.x - c.x), a1 = std::atan2 (p.y - c.y, p.x - c.x);
        double angle = a1 - a0;
        if (mods.isShiftDown())
            angle = snapped (angle, juce::MathConstants<double>::pi / 12.0); // 15-degree steps
        tool.rotation = angle;
        const double cs = std::cos (angle), sn = std::sin (angle);
        for (size_t i = 0; i < m.nodes.size() && i < tool.nodesAtPress.size(); ++i)
        {
            // Each node is turned from its place at the press, in pixels like the handles, so the
            // mesh looks rigid on screen whatever the zoom.
            const auto d = toScreen (v, tool.nodesAtPress[i]) - c;
            m.nodes[i] = fromScreen (v, c + juce::Point<float> ((float) (d.x * cs - d.y * sn), (float) (d.x * sn + d.y * cs)));
        }
    }
    else if (tool.drag == FreeTransformTool::node)
    {
        // The sizes must agree, as the drag reads nodesAtPress with the indices of the current
        // mesh. A change in the number of nodes during the drag makes the step do nothing.
        if (tool.dragNode >= 0 && tool.dragNode < (int) m.nodes.size() && m.nodes.size() == tool.nodesAtPress.size())
            dragNode (tool, snapPosition (m, fromScreen (v, p), mods.isCtrlDown(), rollBeatSnap (ctx)), p, mods.isShiftDown());
    }
    else if (m.nodes.size() == tool.nodesAtPress.size())
        dragGroup (tool, v, fromScreen (v, p) - tool.pressAt, mods.isCtrlDown(), mods.isShiftDown(), rollBeatSnap (ctx));
    rederive (ctx, mouse);
    return true;
}

// Ends the gesture: settles a handle press that stayed a click, drops an empty undo step and
// clears the state of the press. The transform itself stays open.
bool release (RollContext& ctx, RollMouse& mouse, juce::Point<float> p)
{
    auto& tool = toolOf (ctx);
    // The exchange comes first in the test so that the flag is cleared even when the release goes
    // to the roll.
    if (!std::exchange (tool.pressTaken, false) || !tool.active() || mouse.gestures.panActive)
        return false; // the roll ends its own pan and the ruler's gestures
    auto& m = tool.mesh;
    // Two tests are needed because dragHandle looks at dx and dy separately. A move of (3, 3) is
    // 4.2 px long, yet no handle was picked, so it still counts as a click and straightens the
    // node.
    if (tool.drag == FreeTransformTool::handle && tool.lastNode >= 0 && tool.lastNode < (int) m.handles.size()
        && (p.getDistanceFrom (tool.pressPixel) < handleDecision || (tool.pressMadeHandles && tool.handleAxisPending)))
    {
        clickHandle (tool);
        rederive (ctx, mouse);
    }
    // A press that changed nothing leaves no step behind.
    if (tool.drag != FreeTransformTool::none && !m.undoSteps.empty() && m.sameMesh (m.undoSteps.back()))
        m.undoSteps.pop_back();
    tool.drag = FreeTransformTool::none;
    // lastNode isn't cleared here, so the node's handles stay visible and can be grabbed by the
    // next press.
    tool.dragNode = tool.dragLine = tool.dragHandle = -1;
    tool.mirrorAxis = tool.mirrorNode = -1;
    tool.handleAxisPending = tool.pressMadeHandles = tool.altAtPress = tool.shiftAtPress = false;
    tool.rotation = 0.0;
    tool.nodesAtPress.clear();
    ctx.repaint();
    return true;
}

namespace
{
    // Indexed by button number, so the order must match the indices used for bar.buttons.
    const char* const toolbarHints[buttonCount] = {
        "Move points: existing pitch points ride the mesh (exact for scale/rotate)",
        "Refit: resample the curve through the warp with the fewest points that match",
        "Snap TIME: nodes and handles land on the beat grid (Ctrl while dragging inverts)",
        "Snap PITCH: nodes and handles land on pitch centres (Ctrl while dragging inverts)",
        "Apply the transform (Enter)",
        "Cancel and restore (Esc)",
    };

    // Picks the hint and the cursor for what lies under the pointer. The order of the tests
    // follows the priority in pressMesh, so the text names what a press would do. cursor is
    // written on each path.
    juce::String meshHint (const FreeTransformTool& tool, const Hit& hit, bool alt, bool shift, juce::MouseCursor::StandardCursorType& cursor)
    {
        const auto& m = tool.mesh;
        using C = juce::MouseCursor;
        const juce::String ctrlPart = m.snapTime || m.snapPitch ? "Ctrl: no snap" : "Ctrl: snap";
        const juce::String suffix = shift ? "  (snapped)" : "  |  Shift: snap";
        const int lastColumn = m.columns() - 1, lastRow = m.rows() - 1;
        const bool line = hit.columnLine >= 0 || hit.rowLine >= 0; // IBeam below stands for the Cut tool's cursor
        // Just interior lines can be removed, so borders get the wording for adding a slice.
        const bool interiorLine = (hit.columnLine > 0 && hit.columnLine < lastColumn) || (hit.rowLine > 0 && hit.rowLine < lastRow);
        cursor = C::CrosshairCursor;
        if (hit.handle >= 0)
            return "Drag handle: its twin mirrors  |  Alt+drag: break the pair  |  Shift+click: re-link  |  Shift+drag: rotate/scale all four  |  " + ctrlPart;
        // inside is also true on a line within the mesh, so the line has to be ruled out before
        // the cross slice is offered.
        if (alt && hit.inside && hit.nodeColumn < 0 && !line)
            return (cursor = C::IBeamCursor), juce::String ("Alt+click: add a vertical + horizontal slice here") + suffix;
        if (alt && interiorLine)
            return (cursor = C::IBeamCursor), juce::String ("Alt+click: remove this slice");
        if (alt && line)
            return (cursor = C::IBeamCursor),
                   juce::String (hit.rowLine >= 0 ? "Alt+click: add a vertical slice here" : "Alt+click: add a horizontal slice here") + suffix;
        if (alt && hit.nodeColumn >= 0)
            return "Alt+drag: curve this node (bezier handles)  |  Alt+click: straighten it  |  middle-drag does the same";
        if (hit.nodeColumn >= 0)
        {
            cursor = C::PointingHandCursor;
            juce::String text = "Drag node  |  Shift: mirror (sideways pairs across, up/down pairs above/below)  |  Alt+drag: curve, Alt+click: straighten  |  " + ctrlPart;
            if ((hit.nodeColumn > 0 && hit.nodeColumn < lastColumn) || (hit.nodeRow > 0 && hit.nodeRow < lastRow))
                text << "  |  Right-click / Delete: remove its slices";
            return text;
        }
        if (line)
        {
            cursor = C::UpDownLeftRightResizeCursor;
            juce::String text = "Drag line  |  Shift: the line across mirrors  |  Alt+click: slice";
            if (interiorLine)
                text << "  |  Right-click: remove this slice";
            return text;
        }
        if (hit.rotateZone)
            return "Drag to rotate  |  Shift: 15 degree steps";
        if (hit.inside)
            return (cursor = C::UpDownLeftRightResizeCursor), juce::String ("Drag to move the whole selection  |  Enter: apply  |  Esc: cancel");
        cursor = C::NormalCursor;
        return "Free Transform  |  Enter: apply  |  Esc: cancel  |  Tab: move points / refit";
    }
} // namespace

// Refreshes the hover state, the slice previews, the hint and the cursor without changing the
// mesh. Returning false leaves the hover to the roll.
bool hover (RollContext& ctx, RollMouse& mouse, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& tool = toolOf (ctx);
    if (!tool.active())
        return false;
    auto& m = tool.mesh;
    const auto& v = ctx.view;
    const auto area = noteAreaOf (v);
    const bool overGrid = area.contains (p);
    const auto bar = toolbarLayout (v, m, AppSettings::instance().shiftScaleHintDismissed2);
    int button = -1;
    for (int b = 0; b < buttonCount; ++b)
        if (bar.buttons[(size_t) b].contains (p))
            button = b;
    const bool overToolbar = bar.panel.contains (p) || (!bar.tip.isEmpty() && bar.tip.contains (p));
    // Cleared on each move and set again below only while Alt points at a place to slice, so a
    // preview doesn't linger after Alt is let go.
    tool.slicePreview = tool.crossPreview = false;
    if (!overGrid && !overToolbar)
    {
        // Without this the last highlight would stay lit after the pointer has left the note area.
        tool.hoverNode = tool.hoverButton = tool.hoverHandle = tool.hoverColumnLine = tool.hoverRowLine = -1;
        tool.hoverRotate = tool.hoverInside = false;
        ctx.repaint();
        return false; // the bars and the keys hover as ever
    }
    const auto map = mapOf (v);
    const bool alt = mods.isAltDown(), shift = mods.isShiftDown();
    // Stays at its defaults over the toolbar, so nodes and lines beneath the panel don't light up.
    Hit hit;
    if (!overToolbar)
    {
        hit = hitTest (map, m, activeHandleNode (tool), p);
        if (alt && hit.handle < 0)
            hitTestBorders (map, m, p, hit);
    }
    tool.hoverButton = button;
    tool.hoverHandle = hit.handle;
    tool.hoverNode = hit.nodeColumn >= 0 ? m.nodeIndex (hit.nodeColumn, hit.nodeRow) : -1;
    tool.hoverColumnLine = hit.columnLine;
    tool.hoverRowLine = hit.rowLine;
    tool.hoverRotate = hit.rotateZone;
    tool.hoverInside = hit.inside;
    if (overToolbar)
    {
        ctx.component.setMouseCursor (standardCursor (juce::MouseCursor::PointingHandCursor));
        if (button >= 0)
            mouse.hint = toolbarHints[(size_t) button];
        ctx.repaint();
        return true;
    }
    // Alt shows where a click would slice.
    const int lastColumn = m.columns() - 1, lastRow = m.rows() - 1;
    const bool line = hit.columnLine >= 0 || hit.rowLine >= 0;
    if (alt && hit.handle < 0 && hit.nodeColumn < 0)
    {
        // The same snapped point and the same nearestOnBorder call as in pressMesh, so the preview
        // sits where the click will put the slice.
        const auto at = slicePoint (ctx, p, shift);
        if (hit.rowLine == 0 || hit.rowLine == lastRow)
        {
            tool.slicePreview = true;
            tool.slicePreviewVertical = true;
            tool.slicePreviewPosition = nearestOnBorder (v, m, true, hit.rowLine == 0 ? 0.0 : 1.0, toScreen (v, at));
        }
        else if (hit.columnLine == 0 || hit.columnLine == lastColumn)
        {
            tool.slicePreview = true;
            tool.slicePreviewVertical = false;
            tool.slicePreviewPosition = nearestOnBorder (v, m, false, hit.columnLine == 0 ? 0.0 : 1.0, toScreen (v, at));
        }
        else if (double u = 0.0, w = 0.0; !line && hit.inside && m.unwarp (at.beat, at.pitch, u, w))
        {
            tool.crossPreview = true;
            // Keeps the preview within the mesh even if the solved position falls slightly
            // outside, as it can near an edge or with snapping.
            tool.crossPreviewU = std::clamp (u, 0.0, 1.0);
            tool.crossPreviewV = std::clamp (w, 0.0, 1.0);
        }
    }
    auto cursor = juce::MouseCursor::NormalCursor;
    // Alt over empty grid is passed on as no Alt, so the general hint appears.
    mouse.hint = meshHint (tool, hit, alt && (hit.anything()), shift, cursor);
    auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component);
    if (cursor == juce::MouseCursor::IBeamCursor && roll != nullptr)
        ctx.component.setMouseCursor (roll->getCursors().cursorForTool (3)); // the Cut tool's: a slice
    else
        ctx.component.setMouseCursor (standardCursor (cursor));
    ctx.repaint();
    return true;
}
} // namespace freetransform
} // namespace quillotone
