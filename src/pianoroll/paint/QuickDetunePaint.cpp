/*
 * Paints the running unison tool's overlay and, in the same pass, rewrites the layout its hit
 * tests read in the shared unison state. The note's position and the spread place the rail, the
 * rail places the envelope points and the panel, and the panel places the buttons, so the steps
 * have to run in this order.
 */
#include "pianoroll/paint/QuickDetunePaint.h"

#include "pianoroll/keys/RollKeys.h"
#include "pianoroll/keys/UnisonPreview.h"
#include "ui/StyleFonts.h"

#include <algorithm>

namespace quillotone
{
namespace
{
    const juce::Colour amber (0xFFF59E0Bu), amberLight (0xFFFBBF24u);
    constexpr float railHeight = 18.0f, panelWidth = 300.0f, panelHeight = 26.0f;

    void clearLayout (UnisonPreviewState& u)
    {
        u.railRect = u.panelRect = u.minusRect = u.plusRect = u.applyRect = u.cancelRect = {};
        u.railPointPositions.clear();
    }

    // The highest the note's own pitch reaches: its key and each of its pitch points.
    double highestPitch (const NoteData& n)
    {
        // Starting from the key itself covers a note without pitch points or with all of them
        // below it. For a key at 60 with points at -1 and +0.5 the result is 60.5.
        double m = n.exactPitch();
        for (const auto& p : n.pitchPoints)
            m = std::max (m, n.exactPitch() + p.value);
        return m;
    }

    float rowCentre (const RollView& v, double pitch) { return v.pitchToY (pitch) + 0.5f * v.getRowHeight(); }
} // namespace

void drawQuickDetune (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    if (f.unison == nullptr)
        return;
    auto& u = *f.unison;
    // Cleared before the test for a running tool, so a tool that has stopped leaves nothing to
    // press, and the points pushed below start from an empty list.
    clearLayout (u);
    if (!u.active)
        return;
    const auto& v = f.view;
    const auto a = v.getNoteArea();
    const juce::Rectangle<float> visible (a[0], a[1], a[2], a[3]);
    const auto& src = u.sourceNote;

    // 1. The rail: over the note's length (40 px at least), 28 px above the highest voice's top.
    const float x0 = v.beatToX (src.startBeat), x1 = v.beatToX (src.startBeat + src.lengthBeats);
    const float width = std::max (x1 - x0, 40.0f);
    float top = v.pitchToY (u.spread + highestPitch (src)) - (railHeight + 10.0f);
    // With a view from 100 to 500, a top of 80 becomes 102 and one of 490 becomes 480. The lower
    // limit is applied last and wins in a view too short for both.
    top = std::max (top, visible.getY() + 2.0f);
    if (top + railHeight > visible.getBottom() - 2.0f)
        top = visible.getBottom() - 2.0f - railHeight;
    const juce::Rectangle<float> rail (x0, top, width, railHeight);
    // The whole rail is stored, including any part scrolled out of view; only the visible part
    // gets a background.
    u.railRect = rail;

    // 2. The depth guide while pulling: from the note's row centre to where the spread reaches.
    if (u.pulling && u.spread > 0.0)
    {
        const float gx = rail.getX() - 8.0f;
        const float ya = rowCentre (v, src.exactPitch());
        // A pull from the top measures upwards, any other downwards: for a note at 60 and a spread
        // of 0.5 the guide ends at 60.5 or 59.5.
        const float yb = rowCentre (v, src.exactPitch() + (u.pulledFromTop ? u.spread : -u.spread));
        g.setColour (amber.withAlpha (0.9f));
        g.drawLine (gx, ya, gx, yb, 1.6f);
        g.drawLine (gx - 4.0f, ya, gx + 4.0f, ya, 1.6f);
        g.drawLine (gx - 4.0f, yb, gx + 4.0f, yb, 1.6f);
    }

    // 3. The rail's visible part with the envelope and its points.
    const float left = std::max (rail.getX(), visible.getX() + 2.0f);
    float right = std::min (rail.getRight(), visible.getRight() - 2.0f);
    // A rail scrolled off to the left would give a negative width. With the view starting at 60
    // and the rail ending at 40, left is 62 and right becomes 72.
    right = std::max (right, left + 10.0f);
    const juce::Rectangle<float> shown (left, rail.getY(), right - left, railHeight);
    g.setColour (juce::Colour (0xE00B111Cu));
    g.fillRoundedRectangle (shown, 4.0f);
    // The cast picks the overload that takes alpha as a byte; a plain int would be ambiguous with
    // the 0..1 float one.
    g.setColour (amber.withAlpha ((juce::uint8) 0x73));
    g.drawRoundedRectangle (shown, 4.0f, 0.8f);

    // Times run over the full rail, not its visible part, so points stay in place on the note
    // while scrolling. On a rail at (200, 100), 80 px wide, time 0.25 and value 0.5 land at (220,
    // 109). The order is the curve's own, which keeps the indices below matching.
    for (const auto& p : u.depthCurve)
        u.railPointPositions.push_back ({ (float) p.time * width + rail.getX(),
                                          rail.getBottom() - railHeight * (float) juce::jlimit (0.0, 1.0, p.value) });
    if (!u.railPointPositions.empty())
    {
        juce::Path line, fill;
        fill.startNewSubPath (u.railPointPositions.front().x, rail.getBottom());
        for (size_t i = 0; i < u.railPointPositions.size(); ++i)
        {
            const auto p = u.railPointPositions[i];
            i == 0 ? line.startNewSubPath (p) : line.lineTo (p);
            fill.lineTo (p);
        }
        fill.lineTo (u.railPointPositions.back().x, rail.getBottom());
        fill.closeSubPath();
        g.saveState();
        // Points may lie outside the view, so the envelope and its handles are clipped to it; the
        // state is restored before the label and panel are drawn.
        g.reduceClipRegion (visible.toNearestIntEdges());
        g.setColour (amber.withAlpha ((juce::uint8) 0x2E));
        g.fillPath (fill);
        g.setColour (amber.withAlpha ((juce::uint8) 0xF2));
        g.strokePath (line, juce::PathStrokeType (1.6f));
        for (int i = 0; i < (int) u.railPointPositions.size(); ++i)
        {
            const auto p = u.railPointPositions[(size_t) i];
            const bool lit = i == u.hoveredPoint || i == u.draggedPoint;
            const float r = lit ? 6.5f : 5.0f;
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
            g.fillEllipse (p.x - r, p.y - r + 1.0f, 2.0f * r, 2.0f * r);
            g.setColour (juce::Colours::white);
            g.fillEllipse (p.x - r, p.y - r, 2.0f * r, 2.0f * r);
            g.setColour (lit ? amberLight : amber);
            g.drawEllipse (p.x - r, p.y - r, 2.0f * r, 2.0f * r, 1.4f);
        }
        g.restoreState();
    }

    // 4. The label along the rail's top.
    const auto dot = juce::String::fromUTF8 ("\xc2\xb7");
    g.setColour (juce::Colour (0xFFFDE68Au));
    g.setFont (sairaSemiBoldFont (8.5f));
    g.drawText ("DETUNE  " + juce::String (u.spread, 2) + " st  " + dot + "  " + juce::String (u.voices) + " voices  " + dot + "  depth",
                juce::Rectangle<float> (shown.getX() + 6.0f, rail.getY(), shown.getWidth() - 12.0f, railHeight),
                juce::Justification::centredLeft, true);

    // 5. The panel below the rail, or above it near the view's bottom; its right edge under the
    // visible rail's, and inside the view.
    float py = rail.getBottom() + 6.0f;
    // With the view's bottom at 500 and the rail's at 470, the panel would end at 502, past the
    // limit of 498, so it moves to 420, above the rail.
    if (py + panelHeight > visible.getBottom() - 2.0f)
        py = rail.getY() - (panelHeight + 6.0f);
    float px = shown.getRight() - panelWidth;
    // 304 is the panel's width plus a 4 px margin. The left limit is applied last, so in a view
    // too narrow for the panel its left end, with the voice buttons, stays visible.
    px = std::max (std::min (px, visible.getRight() - 304.0f), visible.getX() + 4.0f);
    const juce::Rectangle<float> panel (px, py, panelWidth, panelHeight);
    u.panelRect = panel;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF40B111Cu), 0.0f, panel.getY(), juce::Colour (0xF4141C2Cu), 0.0f,
                                             panel.getBottom(), false));
    g.fillRoundedRectangle (panel, 4.0f);
    g.setColour (juce::Colour (0x2AFFFFFFu));
    g.drawRoundedRectangle (panel, 4.0f, 1.0f);

    UnisonButtonRow row;
    row.x = panel.getX() + 6.0f;
    // 4 px above and below the 18 px buttons make up the panel's 26.
    row.y = panel.getY() + 4.0f;
    row.height = 18.0f;
    u.minusRect = drawUnisonButton (row, g, 22.0f, juce::String::fromUTF8 ("\xe2\x88\x92"), false, amber);
    // Only a readout: its rectangle is not stored, so it takes no presses.
    drawUnisonButton (row, g, 60.0f, juce::String (u.voices) + " VOICES", true, amber);
    u.plusRect = drawUnisonButton (row, g, 22.0f, "+", false, amber);
    row.x += 8.0f;
    u.applyRect = drawUnisonButton (row, g, 82.0f, "APPLY  Enter", true, amber);
    u.cancelRect = drawUnisonButton (row, g, 82.0f, "CANCEL  Esc", false, amber);
}

} // namespace quillotone
