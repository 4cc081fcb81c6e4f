/*
 * Draws the rows of the design panel and records where each control can be pressed. The row
 * functions paint at the RowCursor's position, scale their sizes by its s and pass their zone to
 * its record with a kind and a sub index, by which a press is later matched. Labels, toggles and
 * segmented rows move the cursor down themselves; slider leaves that to its caller. positionIn is
 * the way back from a pointer to the fraction that slider draws.
 */
#include "pianoroll/panels/DesignRows.h"

#include "ui/StyleFonts.h"

#include <algorithm>

namespace quillotone::designpanel
{
    // Divides red, green and blue by 1 + by and keeps the alpha: 0 changes nothing, 0.5 leaves two
    // thirds of each. The value must stay above -1.
    juce::Colour darkenedBy (juce::Colour c, float by)
    {
        const float k = 1.0f / (1.0f + by);
        return juce::Colour::fromFloatRGBA (c.getFloatRed() * k, c.getFloatGreen() * k, c.getFloatBlue() * k, c.getFloatAlpha());
    }

    // For a rectangle from x = 100 with width 200, 150 gives 0.25; anything outside is held at 0
    // or 1. The width counts as at least 1, so an empty rectangle does not divide by zero.
    float positionIn (juce::Rectangle<float> r, float x)
    {
        return std::clamp ((x - r.getX()) / std::max (1.0f, r.getWidth()), 0.0f, 1.0f);
    }

    void sectionLabel (RowCursor& c, const juce::String& text)
    {
        c.g.setColour (c.accent);
        c.g.setFont (juraSemiBoldFont (13.0f));
        c.g.drawText (text, juce::Rectangle<float> (c.x, c.y, c.width, 16.0f * c.s), juce::Justification::centredLeft, true);
        // The text is 16 high, so 2 remain as a gap, before scaling.
        c.y += 18.0f * c.s;
    }

    // Takes its own x and width, so two sliders can share a line; for that reason c.y is not
    // moved, and the caller advances it, for instance by the height of the returned row.
    juce::Rectangle<float> slider (RowCursor& c, float x, float w, const juce::String& label, const juce::String& value,
                                   float position, Control kind, int sub)
    {
        auto& g = c.g;
        // Clamped so that the fill and the thumb cannot leave the track.
        const float s = c.s, p = std::clamp (position, 0.0f, 1.0f);
        const juce::Rectangle<float> row (x, c.y, w, 24.0f * s);
        const auto line = row.withHeight (14.0f * s);
        g.setFont (juraMediumFont (11.0f));
        g.setColour (juce::Colour (0xFFCBD5E1u));
        g.drawText (label, line, juce::Justification::centredLeft, true);
        g.setFont (juraSemiBoldFont (11.0f));
        g.setColour (c.accent);
        g.drawText (value, line, juce::Justification::centredRight, true);
        const juce::Rectangle<float> track (x, c.y + 15.0f * s, w, 4.0f);
        g.setColour (juce::Colour (0x33FFFFFFu));
        g.fillRoundedRectangle (track, 2.0f);
        g.setColour (c.accent);
        g.fillRoundedRectangle (track.withWidth (w * p), 2.0f);
        const juce::Point<float> thumb (x + w * p, track.getCentreY());
        const float r = 5.0f * s;
        g.fillEllipse (thumb.x - r, thumb.y - r, 2.0f * r, 2.0f * r);
        g.setColour (c.accent.withMultipliedBrightness (0.71428573f));
        g.drawEllipse (thumb.x - r, thumb.y - r, 2.0f * r, 2.0f * r, 0.8f);
        // The whole row is recorded, so a press on the label moves the slider too. It has the same
        // x and width as the track, which makes positionIn on it match the thumb's place.
        c.record (row, kind, sub);
        return row;
    }

    // The label and the description take 40 percent of the width each; the switch sits at the
    // right edge in what is left.
    void toggleRow (RowCursor& c, const juce::String& label, const juce::String& description, bool on, Control kind, int sub)
    {
        auto& g = c.g;
        const float s = c.s;
        g.setFont (juraSemiBoldFont (11.0f));
        g.setColour (juce::Colour (0xFFCBD5E1u));
        g.drawText (label, juce::Rectangle<float> (c.x, c.y, 0.4f * c.width, 16.0f * s), juce::Justification::centredLeft, true);
        g.setFont (juraMediumFont (9.0f));
        g.setColour (juce::Colour (0xFF64748Bu));
        g.drawText (description, juce::Rectangle<float> (c.x + 0.4f * c.width, c.y, 0.4f * c.width, 16.0f * s),
                    juce::Justification::centredLeft, true);
        const juce::Rectangle<float> sw (c.x + c.width - 32.0f * s, c.y, 32.0f * s, 16.0f * s);
        g.setColour (on ? c.accent.withAlpha ((juce::uint8) 0x66) : juce::Colour (0x33FFFFFFu));
        g.fillRoundedRectangle (sw, sw.getHeight() / 2.0f);
        // Leaves a margin of 1 around the knob. At scale 1 the switch is 32 by 16 and the knob 14
        // wide, from 1 to 15 when off and from 17 to 31 when on.
        const float d = sw.getHeight() - 2.0f;
        const float knobX = on ? sw.getRight() - 1.0f - d : sw.getX() + 1.0f;
        g.setColour (on ? c.accent : juce::Colour (0xFF64748Bu));
        g.fillEllipse (knobX, sw.getY() + 1.0f, d, d);
        // Larger than the switch, to be easier to hit: 52 by 24 at scale 1. The label is not part
        // of it.
        c.record (sw.expanded (10.0f * s, 4.0f * s), kind, sub);
        c.y += 22.0f * s;
    }

    void segment (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool active, bool first, bool last,
                  juce::Colour accent)
    {
        juce::Path shape;
        // Only the outer corners are rounded: the left pair on the first segment and the right
        // pair on the last, so a row of them reads as one bar.
        shape.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 2.5f, 2.5f, first, last, first, last);
        if (active)
            g.setGradientFill (juce::ColourGradient (darkenedBy (accent, 0.1f), r.getX(), r.getY(), darkenedBy (accent, 0.4f),
                                                     r.getX(), r.getBottom(), false));
        else
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xE0080C14u), r.getX(), r.getY(), juce::Colour (0xF0040810u),
                                                     r.getX(), r.getBottom(), false));
        g.fillPath (shape);
        g.setColour (active ? darkenedBy (accent, 0.5f) : juce::Colour (0xFF475569u));
        g.strokePath (shape, juce::PathStrokeType (active ? 1.0f : 0.8f));
        g.setColour (active ? juce::Colours::white : juce::Colour (0xFF94A3B8u));
        g.setFont (active ? juraSemiBoldFont (11.0f) : juraMediumFont (11.0f));
        g.drawText (text, r, juce::Justification::centred, true);
    }

    void segmentedRow (RowCursor& c, const juce::String& label, std::initializer_list<const char*> choices, int chosen,
                       Control kind)
    {
        auto& g = c.g;
        const float s = c.s;
        g.setFont (juraSemiBoldFont (11.0f));
        g.setColour (juce::Colour (0xFFCBD5E1u));
        g.drawText (label, juce::Rectangle<float> (c.x, c.y, 96.0f * s, 22.0f * s), juce::Justification::centredLeft, true);
        const int n = (int) choices.size();
        // The label has a fixed 96 units and the choices share the rest: a width of 396 at scale 1
        // with three choices gives 100 each. The lower bound of 1 keeps an empty list from
        // dividing by zero.
        const float left = c.x + 96.0f * s, w = (c.width - 96.0f * s) / (float) std::max (1, n);
        int i = 0;
        for (const char* choice : choices)
        {
            const juce::Rectangle<float> r (left + (float) i * w, c.y, w, 22.0f * s);
            segment (g, r, choice, i == chosen, i == 0, i == n - 1, c.accent);
            // Drawn after the segment, whose fill would otherwise cover the dividing line.
            if (i > 0)
            {
                g.setColour (juce::Colour (0x80000000u));
                g.drawVerticalLine ((int) r.getX(), r.getY(), r.getBottom());
            }
            // The index in the list becomes the sub, which pressControl hands on as the chosen
            // value, so the order of the choices carries meaning.
            c.record (r, kind, i);
            ++i;
        }
        c.y += 28.0f * s;
    }

    // Paints only; a caller that wants the button to be pressed has to record its rectangle.
    void smallButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text)
    {
        g.setColour (juce::Colour (0xFF0D1117u));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (juce::Colour (0xFF334155u));
        g.drawRoundedRectangle (r, 3.0f, 0.8f);
        g.setColour (juce::Colour (0xFFCBD5E1u));
        g.setFont (juraSemiBoldFont (11.0f));
        g.drawText (text, r, juce::Justification::centred, true);
    }
} // namespace quillotone::designpanel
