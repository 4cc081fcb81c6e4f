/*
 * Chooses, delays, places and paints the hint bubble beside the pointer. textsFor turns the inputs
 * into lines, update stores them in State with the time from which they may show, and paint draws
 * them once that time has come. paint also records whether the whole bubble was drawn, and
 * pollTick keeps asking for repaints until it was. Inputs::nowMs and paint's nowMs must come from
 * one clock, since the show time set from the first is compared with the second.
 */
#include "pianoroll/mouse/ToolHint.h"

#include "ui/StyleFonts.h"
#include "pianoroll/paint/RollFrame.h"

#include <algorithm>

namespace quillotone::toolhint
{
    namespace
    {
        constexpr int shift = 1, ctrl = 2, alt = 4;

        void repaintGrown (const Repaint& repaint, juce::Rectangle<int> r)
        {
            // An empty rectangle means nothing was painted, so nothing is invalidated; the 4 px
            // margin covers edge pixels that rounding leaves outside.
            if (repaint && r.getWidth() > 0 && r.getHeight() > 0)
                repaint (r.expanded (4));
        }
    } // namespace

    Texts textsFor (const Inputs& in)
    {
        Texts t;
        if (in.cutLineActive)
        {
            t.immediate = true;
            // Ctrl is tested before Shift, so with both held the bubble announces the deletion
            // after the cut.
            if ((in.modifiers & ctrl) != 0)
            {
                t.line1 = "Release: delete the part after the cut";
                t.warning = true;
            }
            else if ((in.modifiers & shift) != 0)
            {
                t.line1 = "Release: delete the part before the cut";
                t.warning = true;
            }
            else
            {
                t.line1 = "Ctrl at release: delete after";
                t.line2 = "Shift at release: delete before";
            }
            return t;
        }
        if (in.blocked || (in.tool != 0 && in.tool != 1) || in.bindingCode < 0)
            return t;
        int key = 0;
        switch (in.bindingCode)
        {
            case 0:
            case 3: key = ctrl; break;
            case 1: key = alt; break;
            case 2: key = shift; break;
            default: return t;
        }
        // The binding's key held alone among Shift, Ctrl and Alt (a Ctrl binding allows no Shift or
        // Alt with it; an Alt or Shift binding shows while that key alone is held).
        if ((in.modifiers & 7) != key || !in.inNoteArea || in.overNote)
            return t;
        t.line1 = in.bindingLabel + " + drag: select notes";
        t.line2 = in.bindingLabel + " + right-drag: select points";
        return t;
    }

    Metrics metricsFor (float ui, int rollWidth, int rollHeight)
    {
        Metrics m;
        m.ui = ui;
        m.rollWidth = rollWidth;
        m.rollHeight = rollHeight;
        // This size has to match the font set in paint, or the box is measured for different text
        // than is drawn.
        const auto font = juraMediumFont (11.0f);
        m.fontHeight = font.getHeight();
        // The font is captured by value, so the function still works after this one returns.
        m.textWidth = [font] (const juce::String& s) { return font.getStringWidthFloat (s); };
        return m;
    }

    void clear (State& s, const Repaint& repaint)
    {
        if (s.line1.isEmpty())
            return;
        const auto old = s.paintedRect;
        // The modifiers outlive the reset: zeroed while Ctrl is down, they would make the next
        // poll take the held key for a new press and run update again.
        const int modifiers = s.modifiers;
        s = State{};
        s.modifiers = modifiers;
        repaintGrown (repaint, old);
    }

    void update (State& s, const Inputs& in, const Metrics& m, const Repaint& repaint)
    {
        const auto t = textsFor (in);
        if (t.line1.isEmpty())
        {
            clear (s, repaint);
            return;
        }
        if (t.line1 != s.line1 || t.line2 != s.line2)
        {
            const bool wasPainted = s.painted;
            const auto old = s.paintedRect;
            s.line1 = t.line1;
            s.line2 = t.line2;
            s.warning = t.warning;
            // New text restarts the wait: at 1000 ms a selection hint falls due at 1450, a cut
            // hint at 1000. Unchanged text keeps its time, so moving the pointer does not put the
            // bubble off.
            s.showAtMs = in.nowMs + (t.immediate ? 0.0 : kDelayMs);
            // Delayed text counts as unpainted again, which lets the poll request its repaint when
            // it falls due.
            s.painted = wasPainted && t.immediate;
            repaintGrown (repaint, old);
        }
        if (s.anchor != in.pointer)
        {
            s.anchor = in.pointer;
            repaintGrown (repaint, s.paintedRect);
        }
        // Comes after the anchor is set, so bounds gives the new place. A hint still waiting is
        // left to pollTick.
        if (in.nowMs >= s.showAtMs && repaint)
            repaint (bounds (s, m).getSmallestIntegerContainer().expanded (4));
    }

    juce::Rectangle<float> bounds (const State& s, const Metrics& m)
    {
        const float ui = m.ui;
        const auto width = [&] (const juce::String& text) { return m.textWidth ? m.textWidth (text) : 6.0f * (float) text.length(); };
        const float w = std::max (width (s.line1), width (s.line2)) + 14.0f * ui + 2.0f;
        const int lines = s.line2.isNotEmpty() ? 2 : 1;
        const float h = (m.fontHeight + 3.0f * ui) * (float) lines + 11.0f * ui;
        float x = s.anchor.x + 24.0f;
        // Near the right edge the bubble flips to the pointer's left: 100 px wide at pointer 700
        // in an 800 px roll, it would end at 824, past 796, so x becomes 594.
        if (x + w > (float) m.rollWidth - 4.0f)
            x = s.anchor.x - w - 6.0f;
        float y = s.anchor.y - 2.0f;
        if (y + h > (float) m.rollHeight - 4.0f)
            y = s.anchor.y - h - 6.0f;
        return {x, std::max (y, 2.0f), w, h};
    }

    void paint (juce::Graphics& g, State& s, const Metrics& m, double nowMs)
    {
        if (s.line1.isEmpty() || nowMs < s.showAtMs)
        {
            s.painted = false;
            s.paintedRect = {};
            return;
        }
        const float ui = m.ui;
        const auto b = bounds (s, m);
        const float corner = 4.0f * ui, lineH = m.fontHeight + 3.0f * ui;
        g.setColour (juce::Colour (0xF20E1220));
        g.fillRoundedRectangle (b, corner);
        g.setColour (juce::Colour (s.warning ? 0xFF7F1D1D : 0xFF334155));
        const auto outline = b.reduced (0.5f).withSizeKeepingCentre (std::max (0.0f, b.getWidth() - 2.0f), std::max (0.0f, b.getHeight() - 2.0f));
        g.drawRoundedRectangle (outline, corner, 1.0f);
        g.setFont (juraMediumFont (11.0f));
        const auto line = [&] (const juce::String& text, float y, juce::uint32 colour)
        {
            g.setColour (juce::Colour (colour));
            g.drawText (text, juce::Rectangle<float> (b.getX() + 7.0f * ui, y, b.getWidth() - 14.0f * ui, lineH).toNearestInt(),
                        juce::Justification::centredLeft, true);
        };
        const float y1 = b.getY() + 7.0f * ui - 1.5f * ui;
        line (s.line1, y1, s.warning ? 0xFFF87171 : 0xFFE2E8F0);
        if (s.line2.isNotEmpty())
            line (s.line2, y1 + lineH, 0xFFCBD5E1);
        const auto whole = b.toNearestInt();
        // A clip that cuts the bubble leaves painted false, so a later tick asks for all of it
        // again.
        s.painted = g.getClipBounds().contains (whole);
        s.paintedRect = s.painted ? whole : juce::Rectangle<int>();
    }

    bool pollTick (State& s, const Inputs& in, bool pointerOverRoll, const Metrics& m, const Repaint& repaint)
    {
        if (!pointerOverRoll && !in.cutLineActive)
        {
            clear (s, repaint);
            return false;
        }
        if ((in.modifiers & 7) != s.modifiers)
        {
            s.modifiers = in.modifiers & 7;
            update (s, in, m, repaint);
        }
        // The delay has no timer of its own: with ticks 33 ms apart, the 14th after a change, at
        // 462 ms, is the first to find the hint due.
        if (s.line1.isNotEmpty() && !s.painted && in.nowMs >= s.showAtMs && repaint)
            repaint (bounds (s, m).getSmallestIntegerContainer().expanded (4));
        return true;
    }
} // namespace quillotone::toolhint

namespace quillotone
{
    void drawToolHint (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        // The frame is const but the state it points to is not: paint writes painted and
        // paintedRect back for the poll.
        if (f.toolHint != nullptr)
            toolhint::paint (g, *f.toolHint, toolhint::metricsFor (f.uiScale, f.view.width, f.view.height), f.hiResMs);
    }
} // namespace quillotone
