/*
 * Paints the timing panel from top to bottom and routes the mouse to whatever the last paint put
 * under it. A paint empties the session's rectangles, then a row cursor moves down the panel, and
 * each control stores its rectangle as it is drawn. Presses test those rectangles in a fixed order
 * and call the session functions, then ask for a repaint, since a choice can swap which rows are
 * shown. Dragging and hovering change just the offset, the pointer and the cursor. The panel's
 * height is computed before its rows, so the two must be kept in step.
 */
#include "pianoroll/adjusttiming/AdjustTimingPanel.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/adjusttiming/AdjustTimingSession.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/StandardCursors.h"

#include <algorithm>
#include <cmath>

namespace quillotone::adjusttiming
{
namespace
{
    using R = juce::Rectangle<float>;

    // Multiplies the three colour channels by k and leaves alpha as it was: 200 at 0.909 gives
    // 181.8, stored as 182. The clamp makes a factor above 1 saturate at 255 instead of wrapping
    // in the 8-bit channel.
    juce::Colour scaled (juce::Colour c, float k)
    {
        const auto ch = [k] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v * k)); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
    }

    // Hover test against the last stored pointer. The pointer starts far off screen, so nothing
    // looks hovered until the mouse has moved.
    bool over (const AdjustTimingSession& s, R r) { return !r.isEmpty() && r.contains (s.pointer); }
    // Left and top edges in, right and bottom edges out.
    bool hit (R r, juce::Point<float> p) { return p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight() && p.y < r.getBottom(); }

    // Both gradient points share one x, so the blend is purely vertical. Its span comes from r,
    // not from the path's own bounds, which may be slightly smaller.
    void fillGradient (juce::Graphics& g, const juce::Path& path, R r, juce::Colour top, juce::Colour bottom)
    {
        g.setGradientFill (juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
        g.fillPath (path);
    }

    // One laid-out column of the panel: the inner area and the row position moving down.
    struct Rows
    {
        juce::Graphics& g;
        float s;
        float x, w, y;

        // Takes unscaled units, while x, w and y are already in pixels. At a scale of 1.5, space
        // (10) moves y by 15.
        void space (float units) { y += units * s; }

        void sectionLabel (const juce::String& text)
        {
            g.setColour (juce::Colours::white);
            g.setFont (juraSemiBoldFont (12.0f));
            g.drawText (text, R (x, y, w, 18.0f * s), juce::Justification::centredLeft, false);
            space (18.0f);
        }

        // Draws wrapped text in a block of fixed height. y advances by the given line count
        // whatever the text's length, which keeps the rows in step with the height the panel
        // computed beforehand.
        void hint (const juce::String& text, juce::Colour colour, int lines)
        {
            const auto font = juraMediumFont (10.5f);
            const float lineHeight = 15.0f * s;
            juce::Graphics::ScopedSaveState keep (g);
            // Text that wraps past its allotted lines is cut here instead of running into the row
            // below. The saved state lifts the clip again on return.
            g.reduceClipRegion (R (x, y, w, lineHeight * (float) lines).getSmallestIntegerContainer());
            g.setColour (colour);
            g.setFont (font);
            // The y argument is the first line's baseline, hence the added ascent. The last
            // argument is extra leading, which stretches the font's height to the 15-unit line.
            g.drawMultiLineText (text, (int) x, (int) std::lround (y + font.getAscent()), (int) w, juce::Justification::left,
                                 std::max (0.0f, lineHeight - font.getHeight()));
            y += lineHeight * (float) lines;
        }

        // Draws N equal segments side by side and writes their rectangles into the session array
        // passed in, so a segment's index there is the value a press selects. With w at 404, two
        // segments get 202 each and six about 67.3. A selected value outside 0 to N - 1 lights
        // none.
        template <std::size_t N>
        void segments (std::array<R, N>& rects, const std::array<const char*, N>& labels, int selected, juce::Colour accent,
                       const AdjustTimingSession& session)
        {
            const float h = 26.0f * s, each = w / (float) N, radius = 2.5f * s, line = std::max (0.8f * s, 0.8f);
            for (std::size_t i = 0; i < N; ++i)
            {
                const R r (x + each * (float) i, y, each, h);
                rects[i] = r;
                juce::Path p;
                const bool first = i == 0, last = i + 1 == N;
                // The four flags are top left, top right, bottom left and bottom right, so just
                // the outer ends of the strip are rounded and inner edges meet flush.
                p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, radius, first, last, first, last);
                const bool on = (int) i == selected;
                if (on)
                {
                    fillGradient (g, p, r, scaled (accent, 0.909f), scaled (accent, 0.714f));
                    g.setColour (scaled (accent, 0.667f));
                }
                else
                {
                    fillGradient (g, p, r, juce::Colour (over (session, r) ? 0xF0101826u : 0xE0080C14u), juce::Colour (0xF0040810u));
                    g.setColour (juce::Colour (0xFF475569u));
                }
                g.strokePath (p, juce::PathStrokeType (line));
                g.setColour (on ? juce::Colours::white : juce::Colour (0xFF94A3B8u));
                g.setFont (on ? juraSemiBoldFont (11.5f) : juraMediumFont (11.5f));
                g.drawText (labels[i], r, juce::Justification::centred, false);
            }
            space (26.0f);
        }
    };

    void drawStepButton (juce::Graphics& g, R r, const juce::String& glyph, bool hovered, float s)
    {
        g.setColour (juce::Colour (hovered ? 0xFF141C28u : 0xFF0A0E18u));
        g.fillRoundedRectangle (r, 3.0f * s);
        g.setColour (juce::Colour (hovered ? 0xFF64748Bu : 0xFF334155u));
        g.drawRoundedRectangle (r.reduced (0.5f), 3.0f * s, 1.0f);
        drawTextWithMarks (g, glyph, juraSemiBoldFont (16.0f), juce::Colours::white, r, juce::Justification::centred);
    }

    // strong fills the button with the accent and takes precedence over dimLabel for the text
    // colour. A dimmed label stays dim under the pointer, though the fill and border still react.
    void drawButton (juce::Graphics& g, R r, const char* label, bool strong, bool hovered, bool dimLabel, juce::Colour accent, float s)
    {
        const auto outline = chamferedPanelPath (r.reduced (0.5f), 4.0f, 6.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4C));
        g.fillPath (outline, juce::AffineTransform::translation (0.0f, 1.5f * s));
        if (strong)
        {
            // At rest the accent is darkened by 1.12, so hovering can brighten it to its full
            // value: a channel of 224 rests at 200.
            fillGradient (g, outline, r, hovered ? accent : scaled (accent, 1.0f / 1.12f), scaled (accent, 0.704f));
            g.setColour (scaled (accent, 0.645f));
        }
        else
        {
            fillGradient (g, outline, r, juce::Colour (hovered ? 0xE8141C28u : 0xE0101820u), juce::Colour (0xF0040810u));
            g.setColour (hovered ? accent.withAlpha ((juce::uint8) 0xCC) : juce::Colour (0xFF475569u));
        }
        g.strokePath (outline, juce::PathStrokeType (0.8f));
        g.setColour (strong ? juce::Colours::white : dimLabel ? juce::Colour (0xFF64748Bu) : hovered ? juce::Colours::white : juce::Colour (0xFFE2E8F0u));
        g.setFont (sairaSemiBoldFont (11.0f));
        g.drawText (label, r, juce::Justification::centred, false);
    }

    // Labels the field in the move-to mode. whatMoves is consulted for notes alone; a point target
    // gets its own wording.
    juce::String valueLabel (const AdjustTimingSession& s)
    {
        if (s.target != notes)
            return "First selected point at";
        switch (s.params.whatMoves)
        {
            case 1: return "Every selected note starts at";
            case 2: return "Every selected note ends at";
            default: return "First selected note starts at";
        }
    }

    juce::String whatMovesHint (const AdjustTimingSession& s)
    {
        const bool moveTo = s.params.mode == 1;
        switch (s.params.whatMoves)
        {
            case 1:
                return moveTo ? "Lines up every selected note's start there; their ends stay put."
                              : "The start moves, the end stays: the note gets longer or shorter. Curves stretch with it.";
            case 2:
                return moveTo ? "Lines up every selected note's end there; their starts stay put."
                              : "Only the end moves: changes the length. Curves stretch with it.";
            default: return "Start and end move together; the rest of the selection keeps its spacing. Curves move with it.";
        }
    }

    // Notes are counted from the snapshot and points from the selected point set, because one note
    // can carry several selected points.
    juce::String countText (const AdjustTimingSession& s)
    {
        const bool onNotes = s.target == notes;
        const int n = onNotes ? (int) s.originals.size() : (int) s.points.size();
        const juce::String one = onNotes ? "1 note" : "1 point";
        return (n == 1 ? one : juce::String (n) + (onNotes ? " notes" : " points")) + " selected";
    }

    // Has to run before each layout, because the mode and target decide which controls exist. Unit
    // segments left from the other mode would lie where the format segments are now drawn, and
    // presses test units first.
    void clearRects (AdjustTimingSession& s)
    {
        s.panelRect = s.closeRect = s.applyRect = s.cancelRect = s.minusRect = s.plusRect = s.fieldRect = s.dragRect = {};
        s.modeRects = {};
        s.unitRects = {};
        s.whatMovesRects = {};
        s.formatRects = {};
    }

    void focusFieldLater (PianoRollEditor& roll)
    {
        // The focus is taken in a later message, when the press may already have closed the panel
        // or the roll may be gone. The safe pointer turns null if the roll is deleted, so it is
        // checked before the open flag and the field.
        juce::Component::SafePointer<PianoRollEditor> safe (&roll);
        juce::MessageManager::callAsync ([safe]
                                         {
                                             if (safe != nullptr && safe->getPanels().adjustTimingOpen && safe->getAdjustTiming().field != nullptr)
                                                 safe->getAdjustTiming().field->grabKeyboardFocus();
                                         });
    }
} // namespace

// Records its controls in the session and leaves the HitZones argument unused. Rows are laid out
// in drawing order, so adding or resizing one also means changing the height sum below.
void drawAdjustTimingPanel (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    if (f.panels == nullptr || f.panels->adjustTiming == nullptr)
        return;
    auto& session = *f.panels->adjustTiming;
    clearRects (session);
    const float s = f.uiScale;
    const float W = (float) f.view.width, H = (float) f.view.height;
    const auto accent = juce::Colour (f.colours.accent);
    const bool moveTo = session.params.mode == 1;
    const bool onNotes = session.target == notes;
    const bool message = session.error.isNotEmpty() || session.info.isNotEmpty();

    // 1-3: the dimmed roll and the panel's place, kept on screen by at least a quarter of its width.
    g.setColour (juce::Colour (0x40000000u));
    g.fillRect (R (0.0f, 0.0f, W, H));
    const float w = std::min (440.0f * s, W - 40.0f);
    // The sum of the rows in units. For notes: 50 above the rows, 26 mode, 10 gap, 18 label, 38
    // field, 26 segments, 19 hint, 88 for what moves, 10 gap, 30 buttons and 18 below make 333.
    // Points swap the 88 for a 34-unit hint, giving 279. A message adds 4 plus two lines of 15.
    const float h = (onNotes ? 333.0f : 279.0f) * s + (message ? 34.0f * s : 0.0f);
    const float x0 = (W - w) / 2.0f;
    // Sits 60 units down, moving up in a short view: at scale 1, a height of 380 and h of 333 give
    // 39. It does not go above 8 pixels.
    const float y0 = std::min (60.0f * s, std::max (8.0f, H - h - 8.0f));
    // With W at 1000 and w at 440, x stays between -322 and 882. The inner max keeps the upper
    // limit from falling below the lower one in a very narrow view.
    const float x = juce::jlimit (8.0f - 0.75f * w, std::max (8.0f - 0.75f * w, W - 0.25f * w - 8.0f), x0 + session.dragOffset.x);
    const float y = juce::jlimit (4.0f, std::max (4.0f, H - 40.0f * s), y0 + session.dragOffset.y);
    // Stores the offset after clamping. Otherwise a panel pushed past its limit would keep the
    // excess, and the next drag would have to undo it before the panel moved.
    session.dragOffset = { x - x0, y - y0 };
    const R panel (x, y, w, h);
    session.panelRect = panel;

    // 4-5: shadow and body.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (panel.expanded (1.5f).translated (0.0f, 3.0f * s), 6.0f * s);
    {
        juce::Path body;
        body.addRoundedRectangle (panel, 5.0f * s);
        fillGradient (g, body, panel, juce::Colour (0xF40E1220u), juce::Colour (0xF4060A12u));
    }
    g.setColour (juce::Colour (0xFF334155u));
    g.drawRoundedRectangle (panel.reduced (0.5f), 5.0f * s, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFFu));
    g.fillRect (R (x + 5.0f * s, y, w - 10.0f * s, 1.0f));

    // 6: the drag strip and its grip.
    session.dragRect = R (x, y, w - 44.0f * s, 40.0f * s);
    // The dragging flag keeps the grip lit when the clamped panel stops and the pointer runs on
    // outside the strip.
    g.setColour (juce::Colour (session.dragging || over (session, session.dragRect) ? 0xFF64748Bu : 0xFF334155u));
    const float gripW = 26.0f * s, gripH = std::max (1.2f * s, 1.0f);
    for (float gy : { 6.0f, 9.0f })
        g.fillRect (R (x + (w - gripW) / 2.0f, y + gy * s, gripW, gripH));

    // 7: the title row.
    const float ix = x + 18.0f * s, iw = w - 36.0f * s;
    const R title (ix, y + 18.0f * s, iw, 22.0f * s);
    g.setColour (juce::Colours::white);
    g.setFont (sairaSemiBoldFont (13.0f));
    g.drawText ("ADJUST TIMING", title.withWidth (iw / 2.0f), juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0xFF94A3B8u));
    g.setFont (juraMediumFont (11.0f));
    g.drawText (countText (session), title.withWidth (iw - 30.0f * s), juce::Justification::centredRight, false);
    // Starts 36 units from the right edge, while the drag strip ends at 44, so the two never
    // compete for a press.
    session.closeRect = R (x + w - 36.0f * s, y + 18.0f * s, 22.0f * s, 22.0f * s);
    {
        const auto c = session.closeRect.getCentre();
        const float d = 4.5f * s;
        juce::Path cross;
        cross.startNewSubPath (c.x - d, c.y - d);
        cross.lineTo (c.x + d, c.y + d);
        cross.startNewSubPath (c.x + d, c.y - d);
        cross.lineTo (c.x - d, c.y + d);
        g.setColour (over (session, session.closeRect) ? juce::Colours::white : juce::Colour (0xFF94A3B8u));
        g.strokePath (cross, juce::PathStrokeType (1.6f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // 8-13: the rows.
    Rows rows { g, s, ix, iw, y + 50.0f * s };
    rows.segments (session.modeRects, modeLabels, (int) session.params.mode, accent, session);
    rows.space (10.0f);
    if (!moveTo)
    {
        rows.sectionLabel ("Amount");
        session.minusRect = R (ix, rows.y, 32.0f * s, 32.0f * s);
        session.plusRect = R (ix + iw - 32.0f * s, rows.y, 32.0f * s, 32.0f * s);
        // Leaves 38 units on each side: a 32-unit step button and a 6-unit gap.
        session.fieldRect = R (ix + 38.0f * s, rows.y, iw - 76.0f * s, 32.0f * s);
        drawStepButton (g, session.minusRect, juce::String::charToString ((juce::juce_wchar) 0x2212), over (session, session.minusRect), s);
        drawStepButton (g, session.plusRect, "+", over (session, session.plusRect), s);
    }
    else
    {
        rows.sectionLabel (valueLabel (session));
        session.fieldRect = R (ix, rows.y, iw, 32.0f * s);
    }
    g.setColour (juce::Colour (0xFF05080Eu));
    g.fillRoundedRectangle (session.fieldRect, 3.0f * s);
    if (session.field != nullptr)
    {
        const auto bounds = session.fieldRect.reduced (1.0f).getSmallestIntegerContainer();
        // This runs inside a paint, so the field is moved just when its place has really changed.
        if (session.field->getBounds() != bounds)
            session.field->setBounds (bounds);
    }
    rows.space (32.0f + 6.0f);

    // Read once per paint, so the milliseconds and the BPM in the hint come from the same tempo.
    const auto clock = session.clock();
    if (!moveTo)
    {
        rows.segments (session.unitRects, unitLabels, (int) session.params.unit, accent, session);
        rows.space (4.0f);
        const double beats = adjustAmountToBeats (session.params, clock);
        // At 120 BPM an amount of 0.25 beats reads as 125 ms and 240 ticks.
        rows.hint ("= " + formatTrimmedNumber (beats * 60000.0 / clock.tempo, 1) + " ms  /  " + formatTrimmedNumber (beats * 960.0, 1)
                       + " ticks  at " + formatTrimmedNumber (clock.tempo, 2) + " BPM.  Negative = earlier.",
                   juce::Colour (0xFF94A3B8u), 1);
    }
    else
    {
        rows.segments (session.formatRects, formatLabels, (int) session.params.positionFormat, accent, session);
        rows.space (4.0f);
        rows.hint (session.params.positionFormat == 1 ? "Seconds from the start of the sketch, at the current tempo."
                                                      : "Like 3.2.240 - bar, beat, tick (960 ticks per quarter), as on the ruler.",
                   juce::Colour (0xFF94A3B8u), 1);
    }

    // For points this hint replaces the "What moves" row, whose rectangles stay empty and so
    // cannot be pressed.
    if (!onNotes)
    {
        rows.space (4.0f);
        rows.hint (session.target == pitchPoints
                       ? "The first point moves the note's start, the last its end (both: the whole note); points between move inside it."
                       : "Points stay inside their note.",
                   juce::Colour (0xFF64748Bu), 2);
    }
    else
    {
        rows.space (10.0f);
        rows.sectionLabel ("What moves");
        rows.segments (session.whatMovesRects, whatMovesLabels, (int) session.params.whatMoves, accent, session);
        rows.space (4.0f);
        rows.hint (whatMovesHint (session), juce::Colour (0xFF64748Bu), 2);
    }

    if (message)
    {
        rows.space (4.0f);
        // An error hides an info text when both are set.
        const bool isError = session.error.isNotEmpty();
        rows.hint (isError ? session.error : session.info, juce::Colour (isError ? 0xFFF87171u : 0xFFFBBF24u), 2);
    }

    rows.space (10.0f);
    const float bw = (iw - 10.0f * s) / 2.0f;
    session.cancelRect = R (ix, rows.y, bw, 30.0f * s);
    session.applyRect = R (ix + bw + 10.0f * s, rows.y, bw, 30.0f * s);
    // An error makes APPLY look quiet but does not disable it: its rectangle is still recorded,
    // and a press tries again.
    const bool quietApply = session.error.isNotEmpty();
    drawButton (g, session.cancelRect, "CANCEL", false, over (session, session.cancelRect), false, accent, s);
    drawButton (g, session.applyRect, "APPLY", !quietApply, over (session, session.applyRect), quietApply, accent, s);
}

// Runs the first match in the chain. A press on a blank part of the panel matches nothing, yet
// still returns true, so it does not reach the roll beneath.
bool panelMouseDown (PianoRollEditor& roll, juce::Point<float> p)
{
    if (!roll.getPanels().adjustTimingOpen)
        return false;
    auto& s = roll.getAdjustTiming();
    focusFieldLater (roll);
    // Gives the index of the segment under the press, or -1, which also covers rows that are not
    // shown.
    const auto segmentAt = [&p] (const auto& rects)
    {
        for (std::size_t i = 0; i < rects.size(); ++i)
            if (hit (rects[i], p))
                return (int) i;
        return -1;
    };
    if (hit (s.closeRect, p) || hit (s.cancelRect, p))
        close (roll, false);
    else if (hit (s.applyRect, p))
        close (roll, true);
    else if (hit (s.dragRect, p))
    {
        // Keeps the pointer and offset from the start of the drag, so later moves are measured
        // from here.
        s.dragging = true;
        s.dragStartMouse = p;
        s.dragStartOffset = s.dragOffset;
    }
    else if (hit (s.minusRect, p))
        step (roll, -1);
    else if (hit (s.plusRect, p))
        step (roll, 1);
    else if (const int m = segmentAt (s.modeRects); m >= 0)
        setMode (roll, m);
    else if (const int u = segmentAt (s.unitRects); u >= 0)
        setUnit (roll, u);
    else if (const int f = segmentAt (s.formatRects); f >= 0)
    {
        // Pressing the format already in use does nothing, unlike the other selectors, which pass
        // a repeated choice on.
        if (f != (int) s.params.positionFormat)
            setPositionFormat (roll, f);
    }
    else if (const int w = segmentAt (s.whatMovesRects); w >= 0)
        setWhatMoves (roll, w);
    else if (!hit (s.panelRect, p))
        close (roll, false);
    roll.repaint();
    return true;
}

bool panelMouseDrag (PianoRollEditor& roll, juce::Point<float> p)
{
    auto& s = roll.getAdjustTiming();
    if (!s.dragging)
        return false;
    // Computed from the drag's start instead of step by step: an offset of (10, 0) with a pointer
    // going from (300, 80) to (340, 90) gives (50, 10). The next paint clamps it.
    s.dragOffset = s.dragStartOffset + (p - s.dragStartMouse);
    s.pointer = p;
    roll.repaint();
    return true;
}

bool panelMouseUp (PianoRollEditor& roll)
{
    auto& s = roll.getAdjustTiming();
    // Cleared before the test below, so a release that ends no drag resets it too.
    roll.getMouse().gestures.later.timingPanelMoving = false;
    if (!s.dragging)
        return false;
    s.dragging = false;
    roll.repaint();
    return true;
}

// Returns true even with the pointer outside the panel, since the panel holds the mouse while
// open.
bool panelMouseMove (PianoRollEditor& roll, juce::Point<float> p)
{
    if (!roll.getPanels().adjustTimingOpen)
        return false;
    auto& s = roll.getAdjustTiming();
    s.pointer = p;
    if (hit (s.dragRect, p))
        roll.setMouseCursor (standardCursor (juce::MouseCursor::DraggingHandCursor));
    else if (hit (s.panelRect, p) && !hit (s.fieldRect, p))
        roll.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        roll.setMouseCursor (juce::MouseCursor::NormalCursor);
    // Hover looks change inside the panel alone, so the rest of the roll need not be repainted on
    // each move.
    roll.repaint (s.panelRect.expanded (4.0f).getSmallestIntegerContainer());
    return true;
}
} // namespace quillotone::adjusttiming
