/*
 * Paints a card for the expression values that new notes start with, and handles the presses and
 * slider drags on it. drawMpeDefaultsModal lays the card out from Measure and records a hit zone
 * for each control as it paints. pressMpeDefaults and dragMpeDefault look those zones up again by
 * control number, so they follow the layout last painted and need a paint first. The mode picks
 * the three values shown: Manual's own, or the last edited ones in Auto, where the sliders are
 * dimmed and record no zones. Presses write through pointers in Environment that may be null.
 */
#include "pianoroll/panels/ToolModals.h"

#include "pianoroll/mouse/RollMouse.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone::toolmodals
{
    namespace
    {
        using Rect = juce::Rectangle<float>;
        const juce::Colour muted (0xFF94A3B8), lightGrey (0xFFCBD5E1), outline (0xFF475569);

        // The index 0..2 is shared: it picks the name here, the value in the three-value arrays,
        // and the zone mpeSliderFirst + i. Reordering one means reordering all of them.
        const char* const sliderNames[3] = {"Pressure (Z) - AT", "Slide (Y) - CC74", "Pan (X) - CC10"};
        const char* const autoHint = "Inherits from last edited/selected expression";
        const char* const manualHint = "Fixed values applied to every new note";

        // Records r under this modal's index; controlRect finds it again by the same index and
        // control number.
        void add (HitZones& zones, Rect r, int control)
        {
            zones.add (r, HitRegion::panel, mpeDefaultsIndex, -1, control);
        }

        // The rows' fonts and heights in pixels; measured on every paint, so a scale change fits.
        struct Measure
        {
            // The one member without a default, so Measure {s} sets the scale and leaves the fonts
            // to their initialisers.
            float s;
            juce::Font title = juraSemiBoldFont (18.0f), heading = sairaSemiBoldFont (10.0f), hint = juraMediumFont (10.5f),
                       segment = sairaSemiBoldFont (12.0f), label = sairaSemiBoldFont (11.5f), value = juraSemiBoldFont (11.0f),
                       close = juraSemiBoldFont (14.0f);
            float titleH() const { return std::max (title.getHeight(), 24.0f * s); }
            float headingH() const { return std::max (heading.getHeight(), 13.0f * s); }
            float hintH() const { return std::max (hint.getHeight(), 14.0f * s); }
            float barH() const { return std::max (segment.getHeight() + 12.0f * s, 30.0f * s); }
            float labelH() const { return std::max (label.getHeight(), 16.0f * s); }
            float closeH() const { return std::max (close.getHeight() + 12.0f * s, 30.0f * s); }
            float closeW() const { return std::max (close.getStringWidthFloat ("Close") + 34.0f * s, 90.0f * s); }
            float sliderH() const { return labelH() + 6.0f * s + 4.0f * s + 18.0f * s; }

            // Both hints are measured whichever mode is on, so switching between Auto and Manual
            // does not change the card's width. The caller adds the 22-unit margins at each side.
            float contentWidth() const
            {
                float w = title.getStringWidthFloat ("MPE Expression Defaults") + 8.0f * s;
                w = std::max ({w, hint.getStringWidthFloat (autoHint), hint.getStringWidthFloat (manualHint),
                               2.0f * segment.getStringWidthFloat ("Manual") + 24.0f * s});
                for (const auto* name : sliderNames)
                    w = std::max (w, label.getStringWidthFloat (name) + 16.0f * s + value.getStringWidthFloat ("100%"));
                return std::ceil (w);
            }
            // The sum follows the paint step by step, gaps and dividers included. A row or gap
            // changed in drawMpeDefaultsModal has to change here too, or the Close button no
            // longer sits 16 units above the card's bottom edge.
            float height() const
            {
                return 16.0f * s + titleH() + 14.0f * s + headingH() + 6.0f * s + barH() + 9.0f * s + hintH() + 16.0f * s + 1.0f * s
                       + 12.0f * s + headingH() + 10.0f * s + 3.0f * sliderH() + 1.0f * s + 12.0f * s + closeH() + 16.0f * s;
            }
        };

        // Position along the track as 0..1, held at the ends when x lies outside it. On a track
        // 296 px wide, a point 74 px from its left edge gives 0.25. The width must not be zero;
        // dragMpeDefault returns on an empty rectangle before calling this.
        double valueAlong (Rect track, float x)
        {
            return std::clamp ((double) (x - track.getX()) / (double) track.getWidth(), 0.0, 1.0);
        }
    } // namespace

    juce::String mpeValueText (double value)
    {
        // Rounds to the nearest whole percent: 0.5 reads "50%" and 0.996 reads "100%".
        return juce::String ((int) std::lround (value * 100.0)) + "%";
    }

    void drawMpeDefaultsModal (juce::Graphics& g, const RollFrame& f, HitZones& zones)
    {
        const float s = f.uiScale;
        const juce::Colour accent (f.colours.accent);
        const Measure m {s};
        const float rollW = (float) f.view.width, rollH = (float) f.view.height;
        const float w = std::max (m.contentWidth() + 44.0f * s, 340.0f * s), h = m.height();
        // Centred, but never closer than 4 px to the left and top edges. With a roll 300 px wide
        // and a card of 340, centring gives -20, so the card starts at 4 and runs over on the
        // right, keeping the title in view.
        const Rect card (std::max ((rollW - w) / 2.0f, 4.0f), std::max ((rollH - h) / 2.0f, 4.0f), w, h);
        const int mode = f.mouse != nullptr ? f.mouse->audition.mpeDefaultsMode : 0;
        // Shown when the frame has no mouse state: mode 0 and these values paint as 100%, 50% and
        // 50%.
        static const double fallback[3] = {1.0, 0.5, 0.5};
        const double* values = f.mouse == nullptr ? fallback : mode == 1 ? f.mouse->audition.mpeManualDefaults : f.mouse->audition.mpeLastEdited;
        // Without a mouse the pointer is put far outside the roll, so the Close button's hover
        // test fails.
        const auto pointer = f.mouse != nullptr ? f.mouse->pointerAt : juce::Point<float> (-1.0e6f, -1.0e6f);

        g.setColour (juce::Colour (0xCC0A0F1A));
        g.fillRect (Rect (0.0f, 0.0f, rollW, rollH));
        // The whole card is recorded as body, underneath the controls' own zones. pressMpeDefaults
        // uses it to tell a press between the controls from one outside the card.
        add (zones, card, body);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), card.getX(), card.getY(), juce::Colour (0xF2060A12), card.getX(),
                                                 card.getBottom(), false));
        g.fillRoundedRectangle (card, 6.0f * s);
        g.setColour (juce::Colour (0xFF334155));
        g.drawRoundedRectangle (card.reduced (0.5f), 6.0f * s, 1.0f * s);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (card.getX() + 6.0f * s, card.getY() + 1.0f, card.getWidth() - 12.0f * s, 1.0f);

        const float x = card.getX() + 22.0f * s, cw = card.getWidth() - 44.0f * s;
        float y = card.getY() + 16.0f * s;
        // Captures y by reference, so each call gives a full-width row at the current y. It does
        // not move y on; the code after each row does.
        const auto row = [&] (float height) { return Rect (x, y, cw, height); };

        g.setColour (juce::Colours::white);
        g.setFont (m.title);
        g.drawText ("MPE Expression Defaults", row (m.titleH()), juce::Justification::centredLeft, false);
        y += m.titleH() + 14.0f * s;

        // Moves y past the text only. The gap below differs, 6 units after MODE and 10 after
        // DEFAULT VALUES, so the caller adds it.
        const auto heading = [&] (const char* text)
        {
            g.setColour (accent.withAlpha (0.85f));
            g.setFont (m.heading);
            g.drawText (text, row (m.headingH()), juce::Justification::centredLeft, false);
            y += m.headingH();
        };
        const auto divider = [&]
        {
            // The cast selects the overload that takes alpha as 0..255, where 22 is about 9%
            // opaque; the float overload used elsewhere here takes 0..1.
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 22));
            g.fillRect (row (1.0f * s));
            y += 1.0f * s + 12.0f * s;
        };

        heading ("MODE");
        y += 6.0f * s;
        const float half = cw / 2.0f;
        for (int i = 0; i < 2; ++i)
        {
            const Rect seg (x + (float) i * half, y, half, m.barH());
            const bool on = mode == i;
            juce::Path shape;
            const float r = 3.0f * s;
            // The four flags round the corners in the order top left, top right, bottom left,
            // bottom right. The left segment gets its two left corners and the right one its two
            // right corners, so they meet square in the middle.
            shape.addRoundedRectangle (seg.getX(), seg.getY(), seg.getWidth(), seg.getHeight(), r, r, i == 0, i == 1, i == 0, i == 1);
            if (on)
                g.setColour (accent.withAlpha (0.18f));
            else
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF151C2C), seg.getX(), seg.getY(), juce::Colour (0xFF0D1320), seg.getX(),
                                                         seg.getBottom(), false));
            g.fillPath (shape);
            g.setColour (on ? accent.withAlpha (0.85f) : outline);
            g.strokePath (shape, juce::PathStrokeType (on ? 1.0f : 0.8f * s));
            if (on)
            {
                // The accent bar is at most 52 units wide and leaves 6 units free at each side of
                // a narrow segment.
                const float barW = std::min (seg.getWidth() - 12.0f * s, 52.0f * s);
                g.setColour (accent);
                g.fillRect (Rect (seg.getCentreX() - barW / 2.0f, seg.getBottom() - 3.0f * s, barW, 2.0f * s));
            }
            g.setColour (on ? juce::Colours::white : lightGrey);
            g.setFont (m.segment);
            g.drawText (i == 0 ? "Auto" : "Manual", seg, juce::Justification::centred, false);
            add (zones, seg, i == 0 ? autoButton : manualButton);
        }
        // Painted after both segments, so the separator covers the outlines where they meet.
        g.setColour (juce::Colour (0xFF0A0F1A));
        g.fillRect (Rect (x + half - 0.5f, y + 4.0f * s, 1.0f, m.barH() - 8.0f * s));
        y += m.barH() + 9.0f * s;

        g.setColour (muted);
        g.setFont (m.hint);
        g.drawText (mode == 0 ? autoHint : manualHint, row (m.hintH()), juce::Justification::centredLeft, false);
        y += m.hintH() + 16.0f * s;
        divider();

        heading ("DEFAULT VALUES");
        y += 10.0f * s;
        const bool dimmed = mode == 0;
        for (int i = 0; i < 3; ++i)
        {
            // Clamped for painting only, which keeps the fill and the knob on the track; the
            // stored value is left as it is.
            const double v = std::clamp (values[i], 0.0, 1.0);
            g.setColour (dimmed ? muted.withAlpha (0.7f) : juce::Colours::white);
            g.setFont (m.label);
            g.drawText (sliderNames[i], row (m.labelH()), juce::Justification::centredLeft, false);
            g.setFont (m.value);
            g.drawText (mpeValueText (v), row (m.labelH()), juce::Justification::centredRight, false);
            y += m.labelH() + 6.0f * s;
            const Rect track (x, y, cw, 4.0f * s);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 30));
            g.fillRoundedRectangle (track, 2.0f * s);
            g.setColour (accent.withAlpha (dimmed ? 0.35f : 1.0f));
            // At least 3 units of fill remain, so a value of 0 still shows a sliver at the left
            // end.
            g.fillRoundedRectangle (track.withWidth (std::max (3.0f * s, track.getWidth() * (float) v)), 2.0f * s);
            const juce::Point<float> knob (track.getX() + track.getWidth() * (float) v, track.getCentreY());
            g.setColour (accent.withAlpha (dimmed ? 0.12f : 0.25f));
            g.fillEllipse (Rect (13.0f * s, 13.0f * s).withCentre (knob));
            g.setColour (dimmed ? muted : juce::Colours::white);
            g.fillEllipse (Rect (8.0f * s, 8.0f * s).withCentre (knob));
            // Only Manual's sliders take presses.
            if (!dimmed)
                add (zones, Rect (track.getX(), track.getY() - 6.0f * s, track.getWidth(), track.getHeight() + 12.0f * s), mpeSliderFirst + i);
            y += 4.0f * s + 18.0f * s;
        }
        divider();

        // Right-aligned to the same 22-unit margin that the rows use.
        const Rect close (card.getRight() - 22.0f * s - m.closeW(), y, m.closeW(), m.closeH());
        const bool hover = close.contains (pointer);
        g.setGradientFill (juce::ColourGradient (accent.brighter (hover ? 0.35f : 0.15f), close.getX(), close.getY(), accent.darker (hover ? 0.05f : 0.2f),
                                                 close.getX(), close.getBottom(), false));
        g.fillRoundedRectangle (close, 4.0f * s);
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.fillRect (close.getX() + 4.0f * s, close.getY() + 1.0f, close.getWidth() - 8.0f * s, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (m.close);
        g.drawText ("Close", close, juce::Justification::centred, false);
        add (zones, close, closeButton);
    }

    // Uses x only, so the pointer may leave the track vertically while dragging. An empty
    // rectangle counts as a slider that is not on screen, as in Auto, and nothing is written; the
    // range check keeps the write inside the three values. The zone is taller than the track but
    // just as wide, so the fraction along it is also the fraction along the track.
    void dragMpeDefault (const HitZones& zones, int slider, float x, double* values)
    {
        const auto r = controlRect (zones, mpeDefaultsIndex, mpeSliderFirst + slider);
        if (values == nullptr || slider < 0 || slider > 2 || r.isEmpty())
            return;
        values[slider] = valueAlong (r, x);
    }

    void pressMpeDefaults (const HitZones& zones, juce::Point<float> p, Environment& env)
    {
        const auto hit = [&zones, p] (int control)
        {
            const auto r = controlRect (zones, mpeDefaultsIndex, control);
            return !r.isEmpty() && r.contains (p);
        };
        // The controls come before the body test because body covers them too.
        if (hit (closeButton))
            env.panels.mpeDefaultsOpen = false;
        else if (hit (autoButton) || hit (manualButton))
        {
            // A null mode pointer leaves the mode unchanged, yet the press still counts as taken
            // and the card stays open.
            if (env.mpeMode != nullptr)
                *env.mpeMode = hit (autoButton) ? 0 : 1;
        }
        else
        {
            // Only Manual records slider zones; in Auto the sliders are drawn but take nothing.
            for (int i = 0; i < 3; ++i)
                if (env.mpeMode != nullptr && *env.mpeMode == 1 && hit (mpeSliderFirst + i))
                {
                    // The mode is checked as well as the zone, because the zones date from the
                    // last paint and may still hold sliders after a change to Auto. The value
                    // jumps to the pressed point at once, and the stored index tells the drag
                    // which slider to follow.
                    dragMpeDefault (zones, i, p.x, env.mpeValues);
                    if (env.mpeDraggedSlider != nullptr)
                        *env.mpeDraggedSlider = i;
                    return;
                }
            // On the card but on no control, a press does nothing; outside the card it closes the
            // modal.
            if (!hit (body))
                env.panels.mpeDefaultsOpen = false;
        }
    }
} // namespace quillotone::toolmodals
