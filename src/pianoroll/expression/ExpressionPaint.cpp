// The "drawVelocityPanel" pass: the expression panel's strip, ruler and lane, recording the
// controls' rectangles for the presses.
#include "pianoroll/expression/ExpressionLayout.h"
#include "pianoroll/expression/ExpressionPaint.h"

#include "ui/StyleFonts.h"
#include "model/CurveEvaluation.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "pianoroll/paint/RollFrame.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
using namespace expression;

// Drawing helpers for one paint, holding references and no state of their own. The methods read
// the rectangles from the panel state without changing them, so layoutStrip has to run first with
// the same view, state and scale.
struct Panel
{
    juce::Graphics& g;
    const RollFrame& f;
    ExpressionPanelState& p;
    float sc;
    juce::Colour panelColour() const { return juce::Colour (PianoColors::panelShade()); }
    bool light() const { return f.colours.lightTheme; }

    void tabShape (juce::Rectangle<float> r, bool shadow) const
    {
        juce::Path shape;
        // Just the two top corners are rounded; the flat bottom meets the panel below.
        shape.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 3.0f * sc, 3.0f * sc, true, true, false, false);
        // The strokes go from wide and faint to narrow and darker: 4.5 px at 0.07, 3 px at 0.14,
        // 1.5 px at 0.21 at scale 1. They are centred on the outline, so the fill has to come
        // afterwards to cover their inner halves.
        if (shadow)
            for (int i = 3; i >= 1; --i) // three soft layers
            {
                g.setColour (juce::Colours::black.withAlpha (0.07f * (float) (4 - i)));
                g.strokePath (shape, juce::PathStrokeType ((float) i * 1.5f * sc));
            }
        g.setColour (panelColour());
        g.fillPath (shape);
    }

    void expressionTab() const
    {
        const auto r = p.expressionTabRect;
        const bool open = shown (f.view, f.state);
        tabShape (r, !open);
        g.setFont (sairaSemiBoldFont (12.5f));
        g.setColour (juce::Colour (PianoColors::textPrimary()));
        // Has to match the measurement in layoutStrip, which sized the tab from it. With a 100 px
        // label at scale 1 the tab is 143 wide and the arrow is centred at 127.
        const float labelW = sairaSemiBoldFont (12.5f).getStringWidthFloat ("EXPRESSION") + 4.0f;
        g.drawText ("EXPRESSION", juce::Rectangle<float> (r.getX() + 12.0f * sc, r.getY(), labelW, r.getHeight()), juce::Justification::centredLeft, false);
        const float cx = r.getX() + labelW + 27.0f * sc, cy = r.getCentreY(), tw = 7.0f * sc, th = 4.0f * sc;
        juce::Path tri;
        // The arrow follows the open flag and flips at once, while the shadow above follows
        // shown() and returns after the closing slide has ended.
        if (f.state.expressionPanelOpen) // down
            tri.addTriangle (cx - tw * 0.5f, cy - th * 0.5f, cx + tw * 0.5f, cy - th * 0.5f, cx, cy + th * 0.5f);
        else
            tri.addTriangle (cx - tw * 0.5f, cy + th * 0.5f, cx + tw * 0.5f, cy + th * 0.5f, cx, cy - th * 0.5f);
        g.fillPath (tri);
    }

    void tab (juce::Rectangle<float> r, const juce::String& label, juce::Colour colour, bool selected, float fontSize) const
    {
        // The pointer starts far outside the panel, so no tab is brightened before a real position
        // is stored.
        const bool hovered = r.contains (p.pointer);
        g.setColour (selected ? colour : colour.withAlpha (hovered ? 0.28f : 0.14f));
        g.fillRoundedRectangle (r.reduced (1.0f, 0.0f), 3.0f * sc);
        g.setFont (sairaSemiBoldFont (fontSize));
        g.setColour (selected ? juce::Colour (0xFF0B1020) : colour.withAlpha (hovered ? 1.0f : 0.8f));
        g.drawText (label, r, juce::Justification::centred, true);
    }

    // A lane waiting for MIDI learn: a red box around its label.
    void learningTab (juce::Rectangle<float> r, const juce::String& label) const
    {
        const auto box = r.reduced (1.0f, 0.0f);
        g.setColour (juce::Colour (0x30EF4444u));
        g.fillRoundedRectangle (box, 3.0f * sc);
        g.setColour (juce::Colour (0xFFEF4444u));
        g.drawRoundedRectangle (box, 3.0f * sc, 1.5f);
        g.setFont (sairaSemiBoldFont (9.5f));
        g.drawText (label, r, juce::Justification::centred, true);
    }

    void toggle (juce::Rectangle<float> r, const char* label, juce::Colour colour, bool lit) const
    {
        // layoutStrip leaves a toggle's rectangle empty when the current lane has no use for it,
        // so strip() can call this for all four without testing the lane.
        if (r.isEmpty())
            return;
        g.setColour (colour.withAlpha (lit ? 0.85f : 0.12f));
        g.fillRoundedRectangle (r, 3.0f * sc);
        g.setColour (colour.withAlpha (lit ? 1.0f : 0.6f));
        g.drawRoundedRectangle (r.reduced (0.5f), 3.0f * sc, 1.0f);
        g.setFont (sairaSemiBoldFont (9.5f));
        g.setColour (lit ? juce::Colour (0xFF0B1020) : colour);
        g.drawText (label, r, juce::Justification::centred, false);
    }

    void strip() const
    {
        static const char* const names[] = { "Velocity", "Pressure (Z)", "Slide (Y)", "Pan (X)" };
        const auto rowTop = p.stripRect.getY();
        g.setColour (panelColour());
        // Fills from the strip's top to the bottom of the view, across the ruler and lane as well,
        // so it has to be drawn before them.
        g.fillRect (juce::Rectangle<float> (0.0f, rowTop, (float) f.view.width, (float) f.view.height - rowTop));
        expressionTab();
        {
            // Tabs keep their full rectangles when scrolled, so this clip is what stops them from
            // running over the fixed tab or the toggles. It ends with the block, before the
            // toggles are drawn.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (p.laneTabStripRect.toNearestInt());
            for (int i = 0; i < 4; ++i)
                tab (p.laneTabRects[(size_t) i], names[i], juce::Colour (laneColours[(size_t) i]), p.lane == i, 12.0f);
            const auto& lanes = f.model.localCcLanes;
            // Rectangles and lanes are matched by index, which holds because layoutStrip built the
            // rectangles from this same list in the same order. The double bound keeps the index
            // inside both.
            for (size_t j = 0; j < p.ccTabRects.size() && j < lanes.size(); ++j)
            {
                // The learning look replaces the normal tab, even when this lane is the selected
                // one.
                if (lanes[j].id == p.ccLearnLaneId)
                {
                    learningTab (p.ccTabRects[j], automationTabLabel (lanes[j]));
                    continue;
                }
                tab (p.ccTabRects[j], automationTabLabel (lanes[j]), juce::Colour (lanes[j].colour),
                     p.lane == automation && p.ccLaneId == lanes[j].id, 9.5f);
            }
            g.setFont (juraSemiBoldFont (14.0f));
            g.setColour (juce::Colour (PianoColors::textSecondary()));
            g.drawText ("+", p.addLaneButtonRect, juce::Justification::centred, false);
            static const char* const modes[] = { "Strike", "Release" };
            for (int m = 0; m < 2; ++m)
            {
                const auto r = p.velocityModeRects[(size_t) m];
                // Both mode rectangles are empty on every lane but velocity.
                if (r.isEmpty())
                    continue;
                const bool lit = f.state.velocityLaneMode == m;
                g.setColour (juce::Colour (laneColours[0]).withAlpha (lit ? (light() ? 0.14f : 0.3f) : 0.0f));
                g.fillRoundedRectangle (r, 3.0f * sc);
                g.setFont (sairaSemiBoldFont (11.0f));
                g.setColour (juce::Colour (PianoColors::textPrimary()).withAlpha (lit ? 1.0f : 0.55f));
                g.drawText (modes[m], r, juce::Justification::centred, false);
            }
            const auto row = p.laneTabStripRect;
            const float fade = 18.0f * sc;
            const auto bg = panelColour();
            // The fades are painted over the tabs to show that more lies beyond that edge. With a
            // maximum scroll of 93, scroll 0 fades the right side, 40 fades both and 93 the left.
            // The half pixel of slack ignores rounding remainders.
            if (p.tabScroll > 0.5f)
            {
                g.setGradientFill (juce::ColourGradient (bg, row.getX(), 0.0f, bg.withAlpha (0.0f), row.getX() + fade, 0.0f, false));
                g.fillRect (row.withWidth (fade));
            }
            if (p.tabScroll < p.laneTabMaxScroll - 0.5f)
            {
                g.setGradientFill (juce::ColourGradient (bg.withAlpha (0.0f), row.getRight() - fade, 0.0f, bg, row.getRight(), 0.0f, false));
                g.fillRect (row.withLeft (row.getRight() - fade));
            }
        }
        // Passed as never lit: this button has no on state to show.
        toggle (p.simplifyToggleRect, "SIMP", juce::Colour (PianoColors::accent()), false);
        toggle (p.recToggleRect, "REC", juce::Colour (recColour), p.isArmed (f.state.ccLanesArmed));
        toggle (p.lockToggleRect, "LOCK", juce::Colour (lockColour), p.lockToNotes);
        toggle (p.snapToggleRect, "SNAP", juce::Colour (PianoColors::playColour()), p.snap);
    }

    void span (juce::Rectangle<float> ruler, float x0, float x1, juce::uint32 fill, juce::uint32 edge) const
    {
        // The fill is cut to the ruler, but an edge line is drawn only where the real end is in
        // view. For a ruler from 60 to 500, a span from 20 to 200 fills 60 to 200 and gets just
        // its right edge, so a cut end does not look like a true one.
        const float a = std::max (x0, ruler.getX()), b = std::min (x1, ruler.getRight());
        if (b <= a)
            return;
        g.setColour (juce::Colour (fill));
        g.fillRect (juce::Rectangle<float> (a, ruler.getY(), b - a, ruler.getHeight()));
        g.setColour (juce::Colour (edge));
        if (x0 >= ruler.getX())
            g.fillRect (juce::Rectangle<float> (x0, ruler.getY(), 1.0f, ruler.getHeight()));
        if (x1 <= ruler.getRight())
            g.fillRect (juce::Rectangle<float> (x1 - 1.0f, ruler.getY(), 1.0f, ruler.getHeight()));
    }

    void pasteCursor (float x) const
    {
        const auto r = p.rulerRect;
        g.setColour (juce::Colour (0xCCFF3333));
        g.fillRect (juce::Rectangle<float> (x, r.getY(), 1.0f, (float) f.view.height - r.getY()));
        juce::Path tri;
        tri.addTriangle (x - 4.0f, r.getY(), x + 4.0f, r.getY(), x, r.getY() + 6.0f);
        g.fillPath (tri);
    }

    void ruler() const
    {
        const auto r = p.rulerRect;
        const auto& v = f.view;
        g.setColour (juce::Colour (f.colours.rulerBg));
        g.fillRect (juce::Rectangle<float> (0.0f, r.getY(), (float) v.width, r.getHeight()));
        // The top line, open under the selected tab so the tab reads as part of the panel.
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        // The line is drawn in two pieces around the selected tab's visible part, or in one piece
        // if that part is empty.
        const auto sel = p.selectedTabRect;
        if (sel.isEmpty())
            g.fillRect (juce::Rectangle<float> (0.0f, r.getY(), (float) v.width, 1.0f));
        else
        {
            g.fillRect (juce::Rectangle<float> (0.0f, r.getY(), sel.getX(), 1.0f));
            g.fillRect (juce::Rectangle<float> (sel.getRight(), r.getY(), (float) v.width - sel.getRight(), 1.0f));
        }
        g.fillRect (juce::Rectangle<float> (0.0f, r.getBottom() - 1.0f, (float) v.width, 1.0f));

        // The background and border lines above use the full view width; from here on, drawing is
        // held to the ruler itself.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (r.toNearestInt());
        // The lower bound keeps the divisions by the bar length below from dividing by zero.
        const double bar = std::max (1.0e-6, v.beatsPerBar());
        const auto font = sairaSemiBoldFont (9.5f);
        const float barW = (float) bar * v.getPixelsPerBeat();
        // Numbers are dropped for all bars at once when a bar is too narrow for four digits and a
        // margin, so labels do not run into each other.
        const bool numbers = barW >= 6.0f * sc + font.getStringWidthFloat ("0000");
        g.setFont (font);
        const int bars = (int) std::ceil ((double) v.canvasLengthBeats / bar);
        const auto text = juce::Colour (f.colours.rulerText);
        // Rounded down so that a bar whose start has scrolled off the left still gets its
        // remaining beat ticks.
        const int firstBar = std::max (0, (int) std::floor (v.xToBeat (r.getX()) / bar));
        // The last index is included to draw the line that closes the canvas: 32 beats in bars of
        // 4 give 8 bars, and index 8 puts a line at beat 32.
        for (int b = firstBar; b <= bars; ++b)
        {
            const float bx = v.beatToX (b * bar);
            if (bx > r.getRight())
                break;
            // Rounding up covers bars of uneven length: 3.5 beats give ticks at 0, 1, 2 and 3, and
            // the next bar's line follows half a beat later.
            for (int k = 0; k < (int) std::ceil (bar); ++k)
            {
                const float x = v.beatToX (b * bar + k);
                if (x < r.getX() || x > r.getRight())
                    continue;
                if (k == 0)
                {
                    // The cast selects the 0 to 255 overload of withAlpha instead of the one
                    // taking a 0 to 1 float.
                    g.setColour (text.withAlpha ((juce::uint8) 0x52));
                    g.fillRect (juce::Rectangle<float> (x, r.getY(), 1.0f, r.getHeight()));
                    if (numbers)
                    {
                        g.setColour (text);
                        g.drawText (juce::String (b + 1), juce::Rectangle<float> (x + 3.0f * sc, r.getY(), barW, r.getHeight()),
                                    juce::Justification::centredLeft, false);
                    }
                }
                else
                {
                    g.setColour (text.withAlpha ((juce::uint8) 0x24));
                    // In an 18 px ruler the beat tick is 9 px high, from 6 to 15, against the bar
                    // line's full height.
                    g.fillRect (juce::Rectangle<float> (x, r.getY() + 6.0f, 1.0f, r.getHeight() - 9.0f));
                }
            }
        }

        // The current note's span, its time range and paste cursor; the automation lane's.
        const int current = f.state.selection.primaryNoteId;
        for (const auto& n : f.model.localNotes)
        {
            if (n.id != current)
                continue;
            const float x0 = v.beatToX (n.startBeat), x1 = v.beatToX (n.startBeat + n.lengthBeats);
            // Amber in place of blue shows that the automation lane is locked to notes.
            if (p.lane == automation && p.lockToNotes)
                span (r, x0, x1, 0x20F59E0B, 0x88F59E0B);
            else
                span (r, x0, x1, 0x1852A0FF, 0x6652A0FF);
            if (p.noteRangeActive && p.noteRangeNoteId == n.id)
            {
                // The ends may be stored in either order, so they are sorted first. As fractions
                // of the note they follow its position and length: on a note from x 100 to 300,
                // ends 0.75 and 0.25 mark 150 to 250.
                const double a = std::min (p.noteRangeStart, p.noteRangeEnd), b = std::max (p.noteRangeStart, p.noteRangeEnd);
                span (r, x0 + (x1 - x0) * (float) a, x0 + (x1 - x0) * (float) b, 0x55FF3333, 0xCCFF3333);
            }
        }
        if (p.lane == automation)
        {
            if (p.ccRangeActive)
                span (r, v.beatToX (std::min (p.ccRangeStart, p.ccRangeEnd)), v.beatToX (std::max (p.ccRangeStart, p.ccRangeEnd)),
                      0x55FF3333, 0xCCFF3333);
        }
    }

    // The paste cursors run from the ruler's top down to the roll's bottom, past the ruler's clip.
    void pasteCursors() const
    {
        const auto& v = f.view;
        if (p.lane == automation && p.ccPasteCursorOn)
            pasteCursor (v.beatToX (p.ccPasteCursorBeat));
        if (p.lane == automation || !p.notePasteCursorOn)
            return;
        // The cursor shows while its own note is still the primary selection; selecting another
        // note hides it without clearing the stored position.
        for (const auto& n : f.model.localNotes)
            if (n.id == p.notePasteCursorNoteId && n.id == f.state.selection.primaryNoteId)
            {
                const float x0 = v.beatToX (n.startBeat), x1 = v.beatToX (n.startBeat + n.lengthBeats);
                pasteCursor (x0 + (x1 - x0) * (float) p.notePasteCursorPos);
            }
    }
};
} // namespace

void drawLaneBackground (juce::Graphics& g, const RollFrame& f, juce::Rectangle<float> lane)
{
    const auto shade = juce::Colour (PianoColors::panelShade());
    g.setGradientFill (juce::ColourGradient (shade, 0.0f, lane.getY(), shade.darker (0.25f), 0.0f, lane.getBottom(), false));
    // Spans the whole view width, under the key column too; of the lane rectangle just the top and
    // height are used.
    g.fillRect (juce::Rectangle<float> (0.0f, lane.getY(), (float) f.view.width, lane.getHeight()));
    if (!f.colours.lightTheme)
    {
        g.setColour (juce::Colours::black.withAlpha (0.18f));
        g.fillRect (juce::Rectangle<float> (0.0f, lane.getY(), (float) f.view.keyColumnWidth, lane.getHeight()));
    }
}

void drawVelocityPanel (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    // The panel state lives in the note pass, so without one nothing is laid out, drawn or
    // reported.
    if (f.notePass == nullptr)
        return;
    auto& p = f.notePass->expression;
    const float sc = f.uiScale;
    // Has to come before everything below: it refreshes the rectangles and may switch a vanished
    // automation lane back to velocity, which decides the lane drawn at the end.
    layoutStrip (f.view, f.state, p, f.model.localCcLanes, sc);
    Panel panel { g, f, p, sc };
    const bool open = shown (f.view, f.state);
    // The free area right of the tab belongs to the roll's other strip widgets while the panel is closed.
    juce::Rectangle<int> free;
    // At scale 1, a 143 px tab and a note area ending at 1000 leave 155 to 958 free. Less than 60
    // px counts as no room, and the area stays empty, as it does while the panel is open.
    if (!open)
    {
        const float left = p.expressionTabRect.getRight() + 12.0f * sc;
        const auto area = f.view.getNoteArea();
        const float right = area[0] + area[2] - 42.0f * sc;
        if (right - left >= 60.0f * sc)
            free = juce::Rectangle<float> (left, p.stripRect.getY(), right - left, p.stripRect.getHeight()).toNearestInt();
    }
    if (p.reportPanelArea)
        p.reportPanelArea ((open ? p.stripRect.getUnion (p.rulerRect).getUnion (p.laneRect) : p.stripRect).toNearestInt());
    // Stored before the callback runs, so a listener that reads the state sees the new area.
    // Comparing whole pixels keeps unchanged paints from notifying again.
    if (free != p.freeStripArea)
    {
        p.freeStripArea = free;
        if (p.onFreeStripAreaChanged)
            p.onFreeStripAreaChanged (free);
    }
    if (!open)
    {
        panel.expressionTab();
        return;
    }
    panel.strip();
    panel.ruler();
    {
        juce::Graphics::ScopedSaveState clip (g);
        // The clip limits the height to the lane but leaves the full width, so a lane can also
        // draw beside its rectangle, over the key column.
        g.reduceClipRegion (juce::Rectangle<float> (0.0f, p.laneRect.getY(), (float) f.view.width, p.laneRect.getHeight()).toNearestInt());
        if (p.lane == velocity)
            drawVelocityLane (g, f, p.laneRect);
        else if (p.lane < automation)
            drawExpressionLane (g, f, p.laneRect);
        else
            drawAutomationLane (g, f, p.laneRect);
    }
    // Drawn last and outside the lane's clip, so the cursor line lies over the ruler and the
    // lane's content.
    panel.pasteCursors();
}

} // namespace quillotone
