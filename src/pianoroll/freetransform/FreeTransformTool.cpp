// The Free Transform tool: start and end, the live re-derivation of the captured notes, its keys
// and its pointer gestures.
#include "pianoroll/freetransform/FreeTransformOps.h"

#include "model/NoteSequence.h"
#include "pianoroll/core/RollContext.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "pianoroll/mouse/RollMouse.h"
#include "settings/AppSettings.h"
#include "ui/StandardCursors.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace quillotone
{
using Pos = FreeTransformState::Pos;

void FreeTransformTool::reset()
{
    mesh.reset();
    drag = none;
    dragNode = hoverNode = hoverButton = lastNode = dragHandle = -1;
    nodesAtPress.clear();
    rotation = 0.0;
}

namespace freetransform
{
namespace
{
    constexpr float nodeReach = 7.0f;
    constexpr float rotateReach = 40.0f;
    const char* const steps = "drag a node  |  outside a corner: rotate  |  Alt+click a border: add slice  |  Ctrl+Z: undo a step  |  Enter: apply  |  Esc: cancel";

    FreeTransformTool& toolOf (RollContext& ctx) { return ctx.state.freeTransform; }

    void message (RollContext& ctx, const juce::String& text)
    {
        if (ctx.hooks.statusMessage)
            ctx.hooks.statusMessage (text, 2500);
    }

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
        bool first = true;
        for (const auto& [id, n] : notes)
        {
            const double base = n.noteNumber + n.microPitch;
            double lo = base, hi = base;
            for (const auto& p : n.pitchPoints)
            {
                lo = std::min (lo, base + p.value);
                hi = std::max (hi, base + p.value);
            }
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

    double snapped (double value, double step) { return step > 0.0 ? std::round (value / step) * step : value; }
} // namespace

juce::Point<float> toScreen (const RollView& v, Pos p)
{
    return {v.beatToX (p.beat), v.pitchToY (p.pitch) + 0.5f * v.getRowHeight()};
}

Pos fromScreen (const RollView& v, juce::Point<float> p)
{
    return {v.xToBeat (p.x), v.yToPitch (p.y) + 0.5};
}

std::vector<juce::Rectangle<float>> buttonRects (const RollView& v, const FreeTransformState& m)
{
    // Around the whole outline, so a bowed edge never runs under the buttons.
    float left = 1e9f, top = 1e9f, bottom = -1e9f;
    for (int k = 0; k <= 32; ++k)
    {
        const double t = k / 32.0;
        for (const auto& [u, w] : {std::pair {t, 0.0}, std::pair {t, 1.0}, std::pair {0.0, t}, std::pair {1.0, t}})
        {
            const auto s = toScreen (v, m.warp (u, w));
            left = std::min (left, s.x);
            top = std::min (top, s.y);
            bottom = std::max (bottom, s.y);
        }
    }
    const auto area = v.getNoteArea();
    const float h = 20.0f, gap = 4.0f;
    float y = top - h - 10.0f;
    if (y < area[1] + 2.0f)
        y = std::min (bottom + 10.0f, area[1] + area[3] - h - 2.0f);
    float x = std::max (left, area[0] + 4.0f);
    std::vector<juce::Rectangle<float>> rects;
    for (float w : {84.0f, 52.0f, 54.0f, 60.0f})
    {
        rects.emplace_back (x, y, w, h);
        x += w + gap;
    }
    return rects;
}

int nodeAt (const RollView& v, const FreeTransformState& m, juce::Point<float> p)
{
    int best = -1;
    float bestDistance = nodeReach;
    for (size_t i = 0; i < m.nodes.size(); ++i)
    {
        const float d = toScreen (v, m.nodes[i]).getDistanceFrom (p);
        if (d <= bestDistance)
        {
            best = (int) i;
            bestDistance = d;
        }
    }
    return best;
}

bool handleShown (const FreeTransformState& m, int node, int which)
{
    if (node < 0 || node >= (int) m.nodes.size() || node >= (int) m.handles.size() || !m.handles[(size_t) node].curved)
        return false;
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

    // Curves a node without changing the mesh: each handle on a third of its edge's chord.
    void curveNode (FreeTransformState& m, int node)
    {
        auto& h = m.handles[(size_t) node];
        const int c = node % m.columns(), r = node / m.columns();
        const Pos here = m.nodes[(size_t) node];
        const auto third = [&] (int cc, int rr) { return (m.node (cc, rr) - here) * (1.0 / 3.0); };
        h.curved = true;
        h.inH = c > 0 ? third (c - 1, r) : Pos {};
        h.outH = c < m.columns() - 1 ? third (c + 1, r) : Pos {};
        h.inV = r > 0 ? third (c, r - 1) : Pos {};
        h.outV = r < m.rows() - 1 ? third (c, r + 1) : Pos {};
        h.brokenH = h.brokenV = false;
    }
} // namespace

int handleAt (const RollView& v, const FreeTransformState& m, int node, juce::Point<float> p)
{
    for (int which = 0; which < 4; ++which)
        if (handleShown (m, node, which)
            && toScreen (v, m.nodes[(size_t) node] + handleOffset (m.handles[(size_t) node], which)).getDistanceFrom (p) <= nodeReach)
            return which;
    return -1;
}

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
    tool.reset();
    // Points mode: pitch points chosen while editing points.
    const bool pointsMode = !mouse.selectedPoints.empty() && (ctx.state.currentTool == 1 || ctx.state.selection.noteIds.empty());
    if (pointsMode)
    {
        double lowBeat = 1e300, highBeat = -1e300, lowPitch = 1e300, highPitch = -1e300;
        for (const auto& [id, index] : mouse.selectedPoints)
        {
            const auto* n = localNote (ctx, id);
            if (n == nullptr || index < 0 || index >= (int) n->pitchPoints.size())
                continue;
            m.capturedNotes[id] = *n;
            m.selectedPoints[id].insert (index);
            const auto& p = n->pitchPoints[(size_t) index];
            const double beat = n->startBeat + p.time * n->lengthBeats, pitch = n->noteNumber + n->microPitch + p.value;
            lowBeat = std::min (lowBeat, beat);
            highBeat = std::max (highBeat, beat);
            lowPitch = std::min (lowPitch, pitch);
            highPitch = std::max (highPitch, pitch);
        }
        if (!m.capturedNotes.empty())
        {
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
        tool.reset();
        return message (ctx, "Select notes first - Free Transform works on a selection"), false;
    }
    const auto& settings = AppSettings::instance();
    m.snapTime = settings.freeTransformSnapX2;
    m.snapPitch = settings.freeTransformSnapY2;
    ctx.sequence.pushUndoState(); // the whole transform is one step of the sketch's history
    m.active = true;
    mouse.hint = juce::String (pointsMode ? "Free Transform (points)  |  " : "Free Transform  |  ") + steps;
    ctx.repaint();
    return true;
}

void applyToNotes (RollContext& ctx, RollMouse& mouse)
{
    auto& m = toolOf (ctx).mesh;
    std::vector<int> withLfos;
    std::set<std::pair<int, int>> points;
    std::map<int, int> indexMap;
    for (const auto& [id, source] : m.capturedNotes)
    {
        const auto result = m.transformNote (source, indexMap);
        ctx.sequence.replaceNote (id, result);
        if (!result.pitchLfos.empty())
            withLfos.push_back (id);
        if (const auto it = m.selectedPoints.find (id); it != m.selectedPoints.end())
            for (int index : it->second)
                if (const auto mapped = indexMap.find (index); mapped != indexMap.end())
                    points.insert ({id, mapped->second});
    }
    if (!m.selectedPoints.empty())
        mouse.selectedPoints = std::move (points);
    for (int id : withLfos)
        rebuildNoteLfoPoints (ctx.sequence, id);
    ctx.resync();
    ctx.repaint();
}

void apply (RollContext& ctx, RollMouse& mouse)
{
    auto& tool = toolOf (ctx);
    if (!tool.active())
        return;
    applyToNotes (ctx, mouse);
    tool.reset();
    ctx.resync();
    mouse.hint = {};
    ctx.repaint();
}

void cancel (RollContext& ctx, RollMouse& mouse)
{
    auto& tool = toolOf (ctx);
    if (!tool.active())
        return;
    for (const auto& [id, source] : tool.mesh.capturedNotes)
        ctx.sequence.replaceNote (id, source);
    if (!tool.mesh.selectedPoints.empty())
    {
        mouse.selectedPoints.clear();
        for (const auto& [id, indices] : tool.mesh.selectedPoints)
            for (int i : indices)
                mouse.selectedPoints.insert ({id, i});
    }
    tool.reset();
    ctx.resync();
    mouse.hint = {};
    ctx.repaint();
}

namespace
{
    // Removes the slice lines through the last grabbed node when it is an interior one.
    bool removeSlicesThrough (FreeTransformTool& tool)
    {
        auto& m = tool.mesh;
        if (tool.lastNode < 0 || tool.lastNode >= (int) m.nodes.size())
            return false;
        const int c = tool.lastNode % m.columns(), r = tool.lastNode / m.columns();
        const bool column = c > 0 && c < m.columns() - 1, row = r > 0 && r < m.rows() - 1;
        if (!column && !row)
            return false;
        m.pushUndo();
        auto xs = m.xSlices, ys = m.ySlices;
        if (column)
            xs.erase (xs.begin() + (c - 1));
        if (row)
            ys.erase (ys.begin() + (r - 1));
        m.reslice (std::move (xs), std::move (ys));
        tool.lastNode = -1;
        return true;
    }
} // namespace

bool handleKey (RollContext& ctx, RollMouse& mouse, const juce::KeyPress& key)
{
    auto& tool = toolOf (ctx);
    if (!tool.active())
        return false;
    using MK = juce::ModifierKeys;
    auto& m = tool.mesh;
    const int mods = key.getModifiers().getRawFlags() & (MK::shiftModifier | MK::ctrlModifier | MK::altModifier | MK::commandModifier);
    const int code = key.getKeyCode();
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
        m.pushUndo();
        m.transformMode = m.transformMode == FreeTransformState::movePoints ? FreeTransformState::refit : FreeTransformState::movePoints;
        rederive (ctx, mouse);
        return true;
    }
    if (mods == MK::ctrlModifier && letter ('z'))
    {
        if (m.undoStep())
        {
            tool.hoverNode = -1;
            rederive (ctx, mouse);
            message (ctx, "Undo (mesh step)");
        }
        else
            message (ctx, "Nothing to undo in this transform  |  Esc: cancel it entirely");
        return true;
    }
    if ((mods == MK::ctrlModifier && letter ('y')) || (mods == (MK::ctrlModifier | MK::shiftModifier) && letter ('z')))
    {
        if (m.redoStep())
        {
            tool.hoverNode = -1;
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
    // The box coordinates under a point, when the mesh covers it.
    bool insideMesh (const RollView& v, const FreeTransformState& m, juce::Point<float> p, double& u, double& w)
    {
        const auto at = fromScreen (v, p);
        return m.unwarp (at.beat, at.pitch, u, w) && u >= 0.0 && u <= 1.0 && w >= 0.0 && w <= 1.0;
    }

    // The border nearest the point within 5 px: 1 bottom or top (a vertical slice goes there), 2 left
    // or right (a horizontal one); 0 none. u and w get the box coordinates of its nearest sample.
    int borderAt (const RollView& v, const FreeTransformState& m, juce::Point<float> p, double& u, double& w)
    {
        int kind = 0;
        float best = 5.0f;
        for (int k = 0; k <= 64; ++k)
        {
            const double t = k / 64.0;
            for (const auto& [uu, ww, side] : {std::tuple {t, 0.0, 1}, std::tuple {t, 1.0, 1}, std::tuple {0.0, t, 2}, std::tuple {1.0, t, 2}})
                if (const float d = toScreen (v, m.warp (uu, ww)).getDistanceFrom (p); d <= best)
                {
                    best = d;
                    u = uu;
                    w = ww;
                    kind = side;
                }
        }
        return kind;
    }

    juce::Point<float> boxCentre (const RollView& v, const FreeTransformState& m) { return toScreen (v, m.warp (0.5, 0.5)); }
} // namespace

bool press (RollContext& ctx, RollMouse& mouse, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& tool = toolOf (ctx);
    if (!tool.active())
        return false;
    auto& m = tool.mesh;
    const auto& v = ctx.view;
    const auto rects = buttonRects (v, m);
    for (int b = 0; b < (int) rects.size(); ++b)
        if (rects[(size_t) b].contains (p))
        {
            if (!mods.isLeftButtonDown())
                return true;
            if (b == applyButton)
                apply (ctx, mouse);
            else if (b == cancelButton)
                cancel (ctx, mouse);
            else
            {
                const auto mode = b == movePoints ? FreeTransformState::movePoints : FreeTransformState::refit;
                if (m.transformMode != mode)
                {
                    m.pushUndo();
                    m.transformMode = mode;
                    rederive (ctx, mouse);
                }
            }
            return true;
        }
    const auto area = v.getNoteArea();
    if (!juce::Rectangle<float> (area[0], area[1], area[2], area[3]).contains (p))
        return false; // the ruler, the keys and the bars keep their presses

    const int hit = nodeAt (v, m, p);
    if (mods.isRightButtonDown())
    {
        // A right press on an interior node or a slice line takes its slices away.
        if (hit >= 0)
            tool.lastNode = hit;
        if (hit >= 0 && removeSlicesThrough (tool))
            rederive (ctx, mouse);
        return true;
    }
    if (!mods.isLeftButtonDown())
        return false;

    double u = 0.0, w = 0.0;
    // A handle end of the last grabbed node: Alt breaks the pair, then the end follows the pointer.
    if (const int which = hit < 0 ? handleAt (v, m, tool.lastNode, p) : -1; which >= 0)
    {
        m.pushUndo();
        auto& h = m.handles[(size_t) tool.lastNode];
        if (mods.isAltDown())
            (which < 2 ? h.brokenH : h.brokenV) = true;
        tool.drag = FreeTransformTool::handle;
        tool.dragHandle = which;
        tool.handlesAtPress = h;
        tool.pressAt = fromScreen (v, p);
        return true;
    }
    // Alt on a node gives it handles (the mesh keeps its shape until one is pulled).
    if (mods.isAltDown() && hit >= 0 && !m.handles[(size_t) hit].curved)
    {
        m.pushUndo();
        curveNode (m, hit);
        tool.lastNode = hit;
        ctx.repaint();
        return true;
    }
    if (mods.isAltDown() && hit < 0)
    {
        if (const int border = borderAt (v, m, p, u, w); border != 0)
        {
            m.pushUndo();
            m.addSlice (border == 1, border == 1 ? u : w);
            rederive (ctx, mouse);
            return true;
        }
    }
    tool.pressAt = fromScreen (v, p);
    tool.pressPixel = p;
    tool.nodesAtPress = m.nodes;
    tool.rotation = 0.0;
    if (hit >= 0)
    {
        m.pushUndo();
        tool.drag = FreeTransformTool::node;
        tool.dragNode = tool.lastNode = hit;
        m.grabbedColumn = hit % m.columns();
        m.grabbedRow = hit / m.columns();
    }
    else if (insideMesh (v, m, p, u, w))
    {
        m.pushUndo();
        tool.drag = FreeTransformTool::whole;
    }
    else
    {
        // Outside a corner the box turns.
        bool nearCorner = false;
        for (const auto& [c, r] : {std::pair {0, 0}, std::pair {m.columns() - 1, 0}, std::pair {0, m.rows() - 1}, std::pair {m.columns() - 1, m.rows() - 1}})
            nearCorner = nearCorner || toScreen (v, m.node (c, r)).getDistanceFrom (p) <= rotateReach;
        if (nearCorner)
        {
            m.pushUndo();
            tool.drag = FreeTransformTool::rotate;
        }
    }
    ctx.repaint();
    return true; // the mesh owns the grid while it is open
}

bool drag (RollContext& ctx, RollMouse& mouse, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& tool = toolOf (ctx);
    if (!tool.active() || tool.drag == FreeTransformTool::none)
        return tool.active();
    auto& m = tool.mesh;
    const auto& v = ctx.view;
    if (tool.drag == FreeTransformTool::handle)
    {
        if (tool.lastNode < 0 || tool.lastNode >= (int) m.handles.size())
            return true;
        auto& h = m.handles[(size_t) tool.lastNode];
        const Pos moved = handleOffset (tool.handlesAtPress, tool.dragHandle) + (fromScreen (v, p) - tool.pressAt);
        handleRef (h, tool.dragHandle) = moved;
        const int twin = tool.dragHandle ^ 1;
        const bool broken = tool.dragHandle < 2 ? h.brokenH : h.brokenV;
        if (!broken && handleShown (m, tool.lastNode, twin))
        {
            // The twin keeps its length on screen and points the other way.
            const auto pixels = [&v] (Pos d) { return juce::Point<double> (d.beat * v.getPixelsPerBeat(), d.pitch * v.getRowHeight()); };
            const double movedLength = pixels (moved).getDistanceFromOrigin();
            const double twinLength = pixels (handleOffset (tool.handlesAtPress, twin)).getDistanceFromOrigin();
            if (movedLength > 1e-9)
                handleRef (h, twin) = moved * (-twinLength / movedLength);
        }
        rederive (ctx, mouse);
        return true;
    }
    if (tool.drag == FreeTransformTool::rotate)
    {
        const auto c = boxCentre (v, m);
        const double a0 = std::atan2 (tool.pressPixel.y - c.y, tool.pressPixel.x - c.x), a1 = std::atan2 (p.y - c.y, p.x - c.x);
        double angle = a1 - a0;
        if (mods.isShiftDown())
            angle = snapped (angle, juce::MathConstants<double>::pi / 12.0); // 15-degree steps
        tool.rotation = angle;
        const float cs = (float) std::cos (angle), sn = (float) std::sin (angle);
        for (size_t i = 0; i < m.nodes.size() && i < tool.nodesAtPress.size(); ++i)
        {
            const auto d = toScreen (v, tool.nodesAtPress[i]) - c;
            m.nodes[i] = fromScreen (v, c + juce::Point<float> (d.x * cs - d.y * sn, d.x * sn + d.y * cs));
        }
    }
    else
    {
        const auto at = fromScreen (v, p);
        Pos delta = at - tool.pressAt;
        // Snapping moves in whole grid steps and whole semitones, so nodes on row edges stay there.
        if (m.snapTime && ctx.state.timeSnapOn && !mods.isAltDown())
            delta.beat = snapped (delta.beat, 1.0 / std::max (1, mouse.gridDivisionsPerBeat));
        if (m.snapPitch && !mods.isAltDown())
            delta.pitch = std::round (delta.pitch);
        if (tool.drag == FreeTransformTool::node && tool.dragNode >= 0 && tool.dragNode < (int) m.nodes.size())
            m.nodes[(size_t) tool.dragNode] = tool.nodesAtPress[(size_t) tool.dragNode] + delta;
        else if (tool.drag == FreeTransformTool::whole)
            for (size_t i = 0; i < m.nodes.size() && i < tool.nodesAtPress.size(); ++i)
                m.nodes[i] = tool.nodesAtPress[i] + delta;
    }
    rederive (ctx, mouse);
    return true;
}

bool release (RollContext& ctx, RollMouse&)
{
    auto& tool = toolOf (ctx);
    if (!tool.active())
        return false;
    auto& m = tool.mesh;
    // A press that changed nothing leaves no step behind.
    if (tool.drag != FreeTransformTool::none && !m.undoSteps.empty() && m.sameMesh (m.undoSteps.back()))
        m.undoSteps.pop_back();
    tool.drag = FreeTransformTool::none;
    tool.dragNode = tool.dragHandle = -1;
    ctx.repaint();
    return true;
}

bool hover (RollContext& ctx, RollMouse&, juce::Point<float> p)
{
    auto& tool = toolOf (ctx);
    if (!tool.active())
        return false;
    const auto& v = ctx.view;
    const auto area = v.getNoteArea();
    const bool overGrid = juce::Rectangle<float> (area[0], area[1], area[2], area[3]).contains (p);
    const int node = overGrid ? nodeAt (v, tool.mesh, p) : -1;
    const auto rects = buttonRects (v, tool.mesh);
    int button = -1;
    for (int b = 0; b < (int) rects.size(); ++b)
        if (rects[(size_t) b].contains (p))
            button = b;
    if (!overGrid && button < 0)
    {
        if (std::exchange (tool.hoverNode, -1) >= 0 || std::exchange (tool.hoverButton, -1) >= 0)
            ctx.repaint();
        return false; // the bars and the keys hover as ever
    }
    if (node != tool.hoverNode || button != tool.hoverButton)
    {
        tool.hoverNode = node;
        tool.hoverButton = button;
        ctx.repaint();
    }
    double u = 0.0, w = 0.0;
    const bool inside = insideMesh (v, tool.mesh, p, u, w);
    ctx.component.setMouseCursor (standardCursor (node >= 0 || button >= 0 ? juce::MouseCursor::PointingHandCursor
                                                  : inside                 ? juce::MouseCursor::DraggingHandCursor
                                                                           : juce::MouseCursor::NormalCursor));
    return true;
}
} // namespace freetransform
} // namespace quillotone
