/*
 * Paints the Set Pitch dialog over the roll and, in the same run, records a hit zone for the body
 * and the clickable controls and positions the text fields. layoutFor supplies the rectangles, so
 * a control's picture and its zone share one shape. The panel supplies the hovered control, the
 * pitches and the fields, while the mode comes from the frame's panel state. Drawing runs from the
 * backdrop upwards, so later parts cover earlier ones.
 */
#include "pianoroll/paint/SetPitchModal.h"

#include "pianoroll/menus/PitchText.h"
#include "pianoroll/menus/SetPitchPanel.h"
#include "pianoroll/panels/ToolModals.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"

namespace quillotone::setpitch
{
    namespace
    {
        using Rect = juce::Rectangle<float>;
        const juce::Colour labelColour (0xFF94A3B8), quiet (0xFF64748B), slate (0xFF475569), box (0xFF1E293B), boxLit (0xFF2A3548);

        // Red, green and blue divided by k, alpha kept.
        juce::Colour dimmed (juce::Colour c, float k)
        {
            // A k above 1 darkens: 200 at 1.4 gives 142, the fraction being dropped. The limit
            // matters for k below 1, where the quotient could pass 255 and wrap in the byte.
            const auto channel = [k] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0.0f, 255.0f, (float) v / k); };
            return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
        }

        void label (juce::Graphics& g, const juce::String& text, Rect r)
        {
            g.setColour (labelColour);
            g.setFont (juraMediumFont (10.0f));
            g.drawText (text, r, juce::Justification::centredLeft, true);
        }

        void segment (juce::Graphics& g, Rect r, const juce::String& text, bool selected, bool hovered, juce::Colour accent, float s)
        {
            // A selected segment is a translucent accent tint, so the panel shows through, and
            // hover raises it from 0.18 to 0.28. An unselected one is filled with a solid box
            // colour.
            g.setColour (selected ? accent.withAlpha (hovered ? 0.28f : 0.18f) : (hovered ? boxLit : box));
            g.fillRoundedRectangle (r, 6.0f * s);
            g.setColour (selected ? accent : slate);
            // Half a pixel in, the 1 pixel outline falls wholly inside the filled shape.
            g.drawRoundedRectangle (r.reduced (0.5f), 6.0f * s, 1.0f);
            g.setColour (selected ? juce::Colours::white : labelColour);
            g.setFont (juraSemiBoldFont (11.0f));
            g.drawText (text, r, juce::Justification::centred, true);
        }

        // Called while painting, so the editors follow the layout from frame to frame. Bounds and
        // visibility are set only when they differ, which leaves the component alone on a repaint
        // that changes nothing. A null field is allowed.
        void placeField (juce::TextEditor* field, Rect r, bool visible)
        {
            if (field == nullptr)
                return;
            if (field->getBounds() != r.toNearestInt())
                field->setBounds (r.toNearestInt());
            if (field->isVisible() != visible)
                field->setVisible (visible);
        }
    } // namespace

    void drawSetPitchModal (juce::Graphics& g, const RollFrame& f, HitZones& zones)
    {
        // The dialog still draws without a panel: nothing is lit, the pitch falls back to 60 and
        // the reference to 440, and no fields are placed.
        auto* panel = f.panels != nullptr ? f.panels->setPitch : nullptr;
        const float s = f.uiScale;
        const Rect roll (0.0f, 0.0f, (float) f.view.width, (float) f.view.height);
        const auto l = layoutFor (roll, s);
        const int mode = f.panels != nullptr ? f.panels->setPitchMode : 0;
        const juce::Colour accent (f.colours.accent);
        // Lit: the control the pointer was last seen over.
        const int hovered = panel != nullptr ? panel->hovered : -1;
        // Zones share one index and are told apart by the control number, the same numbers that
        // hovered is compared with below.
        const auto add = [&zones] (Rect r, int control) { zones.add (r, HitRegion::panel, toolmodals::setPitchIndex, -1, control); };

        // Half-opaque black over the whole roll; it records no zone of its own.
        g.setColour (juce::Colour (0x80000000));
        g.fillRect (roll);
        // The body is recorded ahead of the controls that lie on it; keep that order, as the zones
        // overlap.
        add (l.panel, toolmodals::body);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xF2060A12), l.panel.getX(), l.panel.getY(), juce::Colour (0xF20E1220), l.panel.getX(),
                                                 l.panel.getBottom(), false));
        g.fillRoundedRectangle (l.panel, 10.0f * s);
        g.setColour (juce::Colour (0xFF39465E));
        g.drawRoundedRectangle (l.panel.reduced (0.5f), 10.0f * s, 1.0f);

        g.setColour (juce::Colours::white);
        g.setFont (juraSemiBoldFont (17.0f));
        g.drawText ("Set Pitch", l.title, juce::Justification::centredLeft, true);
        drawCloseIcon (g, l.close, hovered == toolmodals::closeButton);
        add (l.close, toolmodals::closeButton);

        // The pitch as it is now, by name and frequency.
        const double current = panel != nullptr ? panel->current : 60.0;
        const double reference = panel != nullptr ? panel->reference : 440.0;
        label (g, "CURRENT PITCH", l.currentLabel);
        g.setColour (box);
        g.fillRoundedRectangle (l.currentBox, 6.0f * s);
        // Name and frequency share this rectangle, one set left and the other right.
        const auto inner = l.currentBox.reduced (10.0f * s, 2.0f * s);
        const auto name = pitchtext::formatPitchName (current, f.view.edoDivisions);
        drawTextWithMarks (g, name, juraSemiBoldFont (15.0f), juce::Colours::white, inner, juce::Justification::centredLeft);
        const double hz = frequencyOf (current, reference);
        g.setColour (quiet);
        g.setFont (juraMediumFont (12.0f));
        // Two decimals below 1000 Hz and one from there up: 261.626 shows as 261.63 and 1046.5 as
        // 1046.5.
        g.drawText (juce::String (hz, hz >= 1000.0 ? 1 : 2) + " Hz", inner, juce::Justification::centredRight, true);

        label (g, "INPUT MODE", l.modeLabel);
        segment (g, l.noteMode, "Note + Cents", mode == 0, hovered == toolmodals::noteTab, accent, s);
        add (l.noteMode, toolmodals::noteTab);
        segment (g, l.frequencyMode, "Frequency", mode == 1, hovered == toolmodals::frequencyTab, accent, s);
        add (l.frequencyMode, toolmodals::frequencyTab);

        label (g, mode == 1 ? "TARGET FREQUENCY" : "TARGET PITCH", l.targetLabel);
        g.setColour (slate);
        g.setFont (juraMediumFont (9.0f));
        g.drawText (hintText (mode, f.view.edoDivisions), l.hint, juce::Justification::centredLeft, true);
        label (g, "REFERENCE PITCH (A4)", l.referenceLabel);
        g.setColour (quiet);
        g.setFont (juraMediumFont (12.0f));
        g.drawText ("Hz", l.hz, juce::Justification::centredLeft, true);
        if (panel != nullptr)
        {
            // Both target fields occupy the same rectangle, and the mode shows one of them: 0 the
            // note field, 1 the frequency field. The reference field is visible in either mode.
            placeField (panel->noteField.get(), l.target, mode == 0);
            placeField (panel->frequencyField.get(), l.target, mode == 1);
            placeField (panel->referenceField.get(), l.reference, true);
        }

        const bool cancelLit = hovered == toolmodals::cancelButton;
        g.setColour (cancelLit ? boxLit : box);
        g.fillRoundedRectangle (l.cancel, 6.0f * s);
        g.setColour (cancelLit ? quiet : slate);
        g.drawRoundedRectangle (l.cancel.reduced (0.5f), 6.0f * s, 1.0f);
        g.setColour (cancelLit ? juce::Colours::white : labelColour);
        g.setFont (juraSemiBoldFont (12.0f));
        g.drawText ("Cancel", l.cancel, juce::Justification::centred, true);
        add (l.cancel, toolmodals::cancelButton);

        // Apply: the accent darker at the top, lighter at the bottom, both lifted on hover.
        const bool applyLit = hovered == toolmodals::applyButton;
        // A smaller divisor is lighter, so hover lowers the top from 1.4 to 1.3 and replaces the
        // bottom's 1.05 with the plain accent. The outline's 1.55 stays darker than both ends.
        g.setGradientFill (juce::ColourGradient (dimmed (accent, applyLit ? 1.3f : 1.4f), l.apply.getX(), l.apply.getY(),
                                                 applyLit ? accent : dimmed (accent, 1.05f), l.apply.getX(), l.apply.getBottom(), false));
        g.fillRoundedRectangle (l.apply, 6.0f * s);
        g.setColour (dimmed (accent, 1.55f));
        g.drawRoundedRectangle (l.apply.reduced (0.5f), 6.0f * s, 1.0f);
        g.setColour (juce::Colours::white);
        // Uses the 12 point semibold font set for Cancel; a font change between the two buttons
        // would alter this text as well.
        g.drawText ("Apply", l.apply, juce::Justification::centred, true);
        add (l.apply, toolmodals::applyButton);
    }
} // namespace quillotone::setpitch
