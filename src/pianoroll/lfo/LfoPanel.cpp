// The speed panel above the selected LFO (its speed envelope, cycle ticks and lock buttons) and
// the shape and up-down chips.
#include "pianoroll/lfo/LfoOverlay.h"
#include "pianoroll/lfo/LfoPass.h"

#include "ui/StyleDrawing.h"
#include "model/CurveEvaluation.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

// Draws the speed panel of the one LFO that has it open, and the shape and up-down chips of an
// LFO. Both painters write the rectangles they draw into the overlay state, where later presses
// and hovers look for them. The panel has to be painted before the chips, because a non-empty
// speedPanel decides where the chips sit and how wide they are. Both read the region tops from the
// same state and fall back to the note's own geometry when there is no entry. An early return
// leaves the published rectangles as they were, so they must be empty before the paint starts.
const char* const lfoLockClosedPath = "M5 11h14a2 2 0 0 1 2 2v7a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-7a2 2 0 0 1 2-2z M7 11V7a5 5 0 0 1 10 0v4";
const char* const lfoLockOpenPath = "M5 11h14a2 2 0 0 1 2 2v7a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-7a2 2 0 0 1 2-2z M7 11V7a5 5 0 0 1 9.9-1";

namespace
{
// The alpha byte 0xD8 is 216 of 255, so about 15 % of the roll shows through the panel, the lock
// backings and the chips.
const juce::Colour panelFill (0xD8060A12u);

juce::Colour brighter (juce::Colour c, float k)
{
    // Divides each channel's distance to white by 1 + k, so k = 0 changes nothing. A channel of
    // 100 with k = 0.5 is 155 from white, 155 / 1.5 truncates to 103, and the result is 152.
    const auto ch = [k] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) / (1.0f + k))); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}
juce::Colour lightened (juce::Colour c, float f)
{
    // Multiplies the distance to white instead, so a smaller f is lighter and f = 1 changes
    // nothing. With f = 1 / 1.2 a channel of 100 becomes 126.
    const auto ch = [f] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) * f)); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}
// Weighted brightness from 0 to 1; the weights add up to 1, so white gives 1. Green counts most:
// pure green gives about 0.83, pure blue only 0.26.
float perceived (juce::Colour c)
{
    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}
} // namespace

// The index must be valid for the note, as it is not checked. The LFO's start and end times are
// fractions of the note's length.
juce::Rectangle<float> lfoSpeedPanelBounds (const LfoGeometry& geo, const NoteData& n, int i, float regionTop)
{
    const auto& v = geo.view;
    const auto& l = n.pitchLfos[(size_t) i];
    const float x0 = geo.noteX (n) + geo.noteW (n) * (float) l.startTime, x1 = geo.noteX (n) + geo.noteW (n) * (float) l.endTime;
    const float top = (float) v.noteAreaTop;
    // Leaves 32 px above the region top and a 4 px gap, then places the 44 px panel. With the note
    // area starting at 30, a region top of 200 gives y = 120. A region top of 60 would give -17,
    // so the panel stops at 32 and overlaps the region.
    const float y = std::max (std::max (regionTop - 32.0f, top + 1.0f) - 4.0f - 44.0f, top + 2.0f);
    return { x0, y, x1 - x0, 44.0f };
}

void paintLfoSpeedPanel (juce::Graphics& g, const LfoGeometry& geo, LfoOverlayState& o, const NoteData& n, int i, juce::Colour accent2)
{
    // Calls for other LFOs leave here before touching speedPanel, so they cannot overwrite the
    // open panel's rectangle.
    if (o.speedPanelNote != n.id || o.speedPanelIndex != i)
        return;
    const auto& v = geo.view;
    const auto& l = n.pitchLfos[(size_t) i];
    const auto top = o.regionTops.find ({ n.id, i });
    const auto panel = lfoSpeedPanelBounds (geo, n, i, top != o.regionTops.end() ? top->second : geo.centreY (n));
    o.speedPanel = panel;
    g.setColour (panelFill);
    g.fillRoundedRectangle (panel.expanded (2.0f), 3.0f);
    g.setColour (accent2.withAlpha (0.5f));
    g.drawRoundedRectangle (panel.expanded (2.0f), 3.0f, 1.0f);

    juce::Path curve, area;
    area.startNewSubPath (panel.getX(), panel.getBottom());
    for (int k = 0; k <= 64; ++k)
    {
        const double u = k / 64.0;
        // Without speed points the curve is a flat line at full height. The clamp keeps values
        // outside 0..1 from drawing beyond the panel.
        const double value = l.speedPoints.empty() ? 1.0 : std::clamp (evaluateEnvelopeCurve (l.speedPoints, u), 0.0, 1.0);
        const juce::Point<float> p (panel.getX() + (float) u * panel.getWidth(), panel.getBottom() - (float) value * panel.getHeight());
        area.lineTo (p);
        if (k == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    area.lineTo (panel.getRight(), panel.getBottom());
    area.closeSubPath();
    g.setColour (accent2.withAlpha (0.1f));
    g.fillPath (area);
    g.setColour (accent2.withAlpha (0.95f));
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved));

    g.setColour (accent2.withAlpha (0.85f));
    for (double t : lfoSpeedPanelTicks (l))
    {
        const float x = panel.getX() + (float) t * panel.getWidth();
        g.drawLine (x, panel.getBottom() - 8.0f, x, panel.getBottom(), 1.6f);
    }

    // The locks, each only where it fits on screen.
    const int mode = std::max (0, l.speedMode);
    const float cy = panel.getY() + panel.getHeight() / 2.0f;
    const float leftWanted = panel.getX() - 14.0f, rightWanted = panel.getRight() + 14.0f;
    const float leftX = std::max (leftWanted, (float) v.keyColumnWidth + 10.0f), rightX = std::min (rightWanted, (float) v.width - 10.0f);
    // A lock that the screen limits would move by more than half a pixel is dropped, and its empty
    // rectangle gives presses nothing to hit. With a 60 px key column and the panel at x = 80, the
    // left lock wants 66 but may not go below 70, so it is not drawn.
    const auto lock = [&] (float wanted, float x, bool locked) -> juce::Rectangle<float> {
        if (std::abs (x - wanted) > 0.5f)
            return {};
        const juce::Rectangle<float> r (x - 8.0f, cy - 8.0f, 16.0f, 16.0f);
        const bool hovered = juce::Rectangle<float> (r.getX() - 3.0f, r.getY() - 3.0f, 22.0f, 22.0f).contains (o.pointer);
        const juce::Rectangle<float> back (r.getX() - 2.0f, r.getY() - 2.0f, 20.0f, 20.0f);
        g.setColour (panelFill);
        g.fillRoundedRectangle (back, 3.0f);
        g.setColour (locked ? accent2.withAlpha (0.6f) : juce::Colour (0xFF334155u));
        g.drawRoundedRectangle (back, 3.0f, 1.0f);
        const juce::Rectangle<float> icon (r.getX() + 1.5f, r.getY() + 1.5f, 13.0f, 13.0f);
        if (locked)
            drawSvgIcon (g, lfoLockClosedPath, icon, brighter (accent2, hovered ? 0.5f : 0.15f), 2.2f);
        else
            drawSvgIcon (g, lfoLockOpenPath, icon, juce::Colour (hovered ? 0xFFCBD5E1u : 0xFF64748Bu), 2.2f);
        // Publishes the bare 16 px square, not the 20 px backing or the 22 px hover box.
        return r;
    };
    // Mode 0 closes the left lock, 1 the right and 2 both. A negative mode was raised to 0 above,
    // so it shows the left one closed.
    o.leftLock = lock (leftWanted, leftX, mode == 0 || mode == 2);
    o.rightLock = lock (rightWanted, rightX, mode == 1 || mode == 2);

    // The points are drawn last so they stay on top of the curve and ticks. Their order here is
    // the index that hoveredSpeedPoint refers to.
    for (int k = 0; k < (int) l.speedPoints.size(); ++k)
    {
        const auto& p = l.speedPoints[(size_t) k];
        const float x = panel.getX() + (float) p.time * panel.getWidth();
        const float y = panel.getBottom() - (float) std::clamp (p.value, 0.0, 1.0) * panel.getHeight();
        const bool hovered = o.hoveredSpeedPoint == k;
        g.setColour (juce::Colours::black.withAlpha (0.65f));
        g.drawEllipse ({ x - 6.0f, y - 6.0f, 12.0f, 12.0f }, 2.4f);
        g.setColour (lightened (accent2, hovered ? 1.0f / 1.5f : 1.0f / 1.2f));
        g.drawEllipse ({ x - 5.2f, y - 5.2f, 10.4f, 10.4f }, hovered ? 2.4f : 1.8f);
        g.setColour (juce::Colours::white);
        g.fillEllipse ({ x - 1.8f, y - 1.8f, 3.6f, 3.6f });
    }
}

void paintLfoChips (juce::Graphics& g, const LfoGeometry& geo, LfoOverlayState& o, const NoteData& n, int i, juce::Colour noteColour)
{
    const auto& v = geo.view;
    const auto& l = n.pitchLfos[(size_t) i];
    const auto span = geo.spanAnchor (n, i);
    const auto stem = geo.stemAnchor (n, i);
    if (!span)
        return;
    juce::Colour chip = n.customColours ? juce::Colour (n.colourA) : noteColour;
    // A chip colour too dark for the dark fill is raised to a brightness of at least 0.85; a mid
    // grey of 0.3 is lifted, while an already brighter value is kept.
    if (perceived (chip) < 0.45f)
        chip = chip.withBrightness (std::max (chip.getBrightness(), 0.85f));
    const bool panel = !o.speedPanel.isEmpty();
    const float w = std::min (56.0f, panel ? o.speedPanel.getWidth() : span->x1 - span->x0);
    const auto regionTop = o.regionTops.find ({ n.id, i });
    float centre = 0.0f, baseY = 0.0f;
    if (panel)
        centre = o.speedPanel.getCentreX(), baseY = o.speedPanel.getY();
    else if (stem)
        centre = stem->x, baseY = stem->top;
    else
        centre = (span->x0 + span->x1) * 0.5f,
        baseY = std::max ((regionTop != o.regionTops.end() ? regionTop->second : span->y) - 32.0f, (float) v.noteAreaTop + 1.0f);
    float y = baseY - 20.0f - 6.0f;
    // This matters only when the panel is the base, since a chip based on the stem already ends 6
    // px above it. With the panel at 120 and the stem top at 110, the chip would span 94 to 114,
    // so it moves up to 86.
    if (stem && y + 20.0f > stem->top - 4.0f)
        y = stem->top - 20.0f - 4.0f;
    // The inner max keeps the upper limit from falling below the lower one on a narrow view, which
    // std::clamp does not allow.
    const float x = std::clamp (centre - w / 2.0f, (float) v.keyColumnWidth + 4.0f, std::max ((float) v.keyColumnWidth + 4.0f, (float) v.width - w - 4.0f));
    if (!(x + w > (float) v.keyColumnWidth + 2.0f && x < (float) v.width - 2.0f))
        return;
    // Applied last, so staying inside the note area wins over clearing the stem.
    y = std::max (y, (float) v.noteAreaTop + 2.0f);
    const auto back = [&] (juce::Rectangle<float> r) {
        const bool hovered = juce::Rectangle<float> (r.getX() - 3.0f, r.getY() - 3.0f, std::max (r.getWidth() + 6.0f, 0.0f), 26.0f).contains (o.pointer);
        g.setColour (panelFill);
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (chip.withAlpha (hovered ? 0.95f : 0.45f));
        g.drawRoundedRectangle (r, 3.0f, hovered ? 1.6f : 1.0f);
        return hovered;
    };
    o.shapeChip = { x, y, w, 20.0f };
    back (o.shapeChip);
    float s[41], lo = 1.0e9f, hi = -1.0e9f;
    for (int k = 0; k <= 40; ++k)
    {
        s[k] = l.shapePoints.empty() ? std::sin (juce::MathConstants<float>::twoPi * (float) k / 40.0f)
                                     : (float) evaluatePitchPoints (l.shapePoints, k / 40.0);
        lo = std::min (lo, s[k]);
        hi = std::max (hi, s[k]);
    }
    // The wave is scaled to its own lowest and highest sample, so a shallow shape still fills the
    // 14 px. The floor avoids dividing by zero for a flat shape, which then lies along the bottom.
    const float range = std::max (hi - lo, 0.0001f);
    juce::Path wave;
    for (int k = 0; k <= 40; ++k)
    {
        const juce::Point<float> p (x + 3.0f + (w - 6.0f) * (float) k / 40.0f, y + 20.0f - 3.0f - (s[k] - lo) / range * 14.0f);
        if (k == 0)
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }
    g.setColour (chip.withAlpha (0.85f));
    g.strokePath (wave, juce::PathStrokeType (2.3f));

    const float ux = x + w + 4.0f;
    // Drawn only when the whole chip fits. A shape chip pushed against the right edge leaves no
    // room for it.
    if (ux + 20.0f < (float) v.width - 2.0f)
    {
        o.upDownChip = { ux, y, 20.0f, 20.0f };
        const bool hovered = back (o.upDownChip);
        const float cx = ux + 10.0f, cy = y + 10.0f;
        juce::Path arrows;
        arrows.startNewSubPath (cx, cy - 6.0f);
        arrows.lineTo (cx, cy + 6.0f);
        arrows.startNewSubPath (cx - 3.6f, cy - 2.4f);
        arrows.lineTo (cx, cy - 6.0f);
        arrows.lineTo (cx + 3.6f, cy - 2.4f);
        arrows.startNewSubPath (cx - 3.6f, cy + 2.4f);
        arrows.lineTo (cx, cy + 6.0f);
        arrows.lineTo (cx + 3.6f, cy + 2.4f);
        g.setColour (chip.withAlpha (hovered ? 1.0f : 0.8f));
        g.strokePath (arrows, juce::PathStrokeType (1.6f));
    }
}

} // namespace quillotone
