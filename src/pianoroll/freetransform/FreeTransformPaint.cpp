#include "pianoroll/freetransform/FreeTransformPaint.h"

#include "ui/StyleFonts.h"
#include "pianoroll/freetransform/FreeTransformTool.h"

namespace quillotone::freetransform
{
namespace
{
    constexpr int edgeSteps = 16;
    const juce::Colour meshColour (0xFF52A0FFu), amber (0xFFFBBF24u);

    juce::Path edge (const RollView& v, const FreeTransformState& m, int c, int r, bool horizontal)
    {
        juce::Path p;
        p.startNewSubPath (toScreen (v, m.node (c, r)));
        for (int k = 1; k <= edgeSteps; ++k)
            p.lineTo (toScreen (v, m.edgePoint (c, r, horizontal, (double) k / edgeSteps)));
        return p;
    }
} // namespace

void drawFreeTransform (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    const auto& tool = f.state.freeTransform;
    const auto& m = tool.mesh;
    if (!tool.active() || m.nodes.empty())
        return;
    const auto& v = f.view;
    const auto area = v.getNoteArea();
    g.saveState();
    g.reduceClipRegion (juce::Rectangle<float> (area[0], area[1], area[2], area[3]).toNearestIntEdges());

    // The outline, filled faintly, then every edge; the outer ones stronger than the slices.
    juce::Path outline;
    const int cols = m.columns(), rows = m.rows();
    outline.startNewSubPath (toScreen (v, m.node (0, 0)));
    for (int c = 0; c + 1 < cols; ++c)
        for (int k = 1; k <= edgeSteps; ++k)
            outline.lineTo (toScreen (v, m.edgePoint (c, 0, true, (double) k / edgeSteps)));
    for (int r = 0; r + 1 < rows; ++r)
        for (int k = 1; k <= edgeSteps; ++k)
            outline.lineTo (toScreen (v, m.edgePoint (cols - 1, r, false, (double) k / edgeSteps)));
    for (int c = cols - 1; c > 0; --c)
        for (int k = edgeSteps - 1; k >= 0; --k)
            outline.lineTo (toScreen (v, m.edgePoint (c - 1, rows - 1, true, (double) k / edgeSteps)));
    for (int r = rows - 1; r > 0; --r)
        for (int k = edgeSteps - 1; k >= 0; --k)
            outline.lineTo (toScreen (v, m.edgePoint (0, r - 1, false, (double) k / edgeSteps)));
    outline.closeSubPath();
    g.setColour (meshColour.withAlpha (0.08f));
    g.fillPath (outline);

    for (int r = 0; r < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c)
        {
            const bool outer = r == 0 || r == rows - 1;
            g.setColour (meshColour.withAlpha (outer ? 0.9f : 0.55f));
            g.strokePath (edge (v, m, c, r, true), juce::PathStrokeType (outer ? 1.5f : 1.0f));
        }
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r + 1 < rows; ++r)
        {
            const bool outer = c == 0 || c == cols - 1;
            g.setColour (meshColour.withAlpha (outer ? 0.9f : 0.55f));
            g.strokePath (edge (v, m, c, r, false), juce::PathStrokeType (outer ? 1.5f : 1.0f));
        }

    // The last grabbed node's handles: a line to each end and a diamond on it.
    for (int which = 0; which < 4; ++which)
    {
        if (!handleShown (m, tool.lastNode, which))
            continue;
        const auto from = toScreen (v, m.nodes[(size_t) tool.lastNode]);
        const auto end = toScreen (v, m.nodes[(size_t) tool.lastNode] + handleOffset (m.handles[(size_t) tool.lastNode], which));
        g.setColour (amber.withAlpha (0.5f));
        g.drawLine ({from, end}, 1.0f);
        juce::Path diamond;
        const float d = 4.5f;
        diamond.addQuadrilateral (end.x, end.y - d, end.x + d, end.y, end.x, end.y + d, end.x - d, end.y);
        g.setColour (amber.withAlpha (which == tool.dragHandle ? 1.0f : 0.9f));
        g.fillPath (diamond);
    }
    for (int i = 0; i < (int) m.nodes.size(); ++i)
    {
        const bool large = i == tool.hoverNode || i == tool.dragNode;
        const float size = large ? 11.0f : 8.0f;
        const auto r = juce::Rectangle<float> (size, size).withCentre (toScreen (v, m.nodes[(size_t) i]));
        g.setColour (large ? amber : juce::Colours::white);
        g.fillRect (r);
        g.setColour (large ? juce::Colours::white : amber);
        g.drawRect (r, 1.0f);
    }
    g.restoreState();

    const auto rects = buttonRects (v, m);
    const char* const labels[buttonCount] = {"MOVE POINTS", "REFIT", "APPLY", "CANCEL"};
    g.setFont (sairaSemiBoldFont (9.5f));
    for (int b = 0; b < (int) rects.size() && b < buttonCount; ++b)
    {
        const auto& r = rects[(size_t) b];
        const bool on = (b == movePoints && m.transformMode == FreeTransformState::movePoints)
                        || (b == refitButton && m.transformMode == FreeTransformState::refit);
        const bool hot = b == tool.hoverButton;
        const auto tint = b == applyButton ? juce::Colour (0xFF22C55Eu) : b == cancelButton ? juce::Colour (0xFFEF4444u) : meshColour;
        g.setColour (juce::Colour (0xEA0F1523u));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (tint.withAlpha (on ? 0.45f : hot ? 0.25f : 0.1f));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (tint.withAlpha (on || hot ? 0.95f : 0.6f));
        g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (on || hot ? 1.0f : 0.8f));
        g.drawText (labels[b], r, juce::Justification::centred, false);
    }
}
} // namespace quillotone::freetransform
