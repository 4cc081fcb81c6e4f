/*
 * Paints the playback settings card and turns presses on it, and on the Set Pitch panel, into
 * calls on the roll's hooks. Painting records the card and its controls as hit zones tagged with
 * the modal's index. A later press goes through controlAt, which reads those zones back, so paint
 * and press share no geometry besides them. Closing and applying go through the Environment hooks,
 * and where a hook is empty the press just clears the modal's open flag.
 */
#include "pianoroll/panels/ToolModals.h"

#include "pianoroll/mouse/RollMouse.h"
#include "settings/AppSettings.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"

#include <algorithm>

namespace quillotone::toolmodals
{
    namespace
    {
        using Rect = juce::Rectangle<float>;
        const juce::Colour muted (0xFF94A3B8), slate (0xFF475569);

        // The modal goes into the zone's index, the control into its sub and the optional id into
        // its id. controlAt and controlRect compare these same fields, so the argument order here
        // must match theirs.
        void add (HitZones& zones, int modal, Rect r, int control, int id = -1)
        {
            zones.add (r, HitRegion::panel, modal, id, control);
        }

        // The recorded control under p, the body (0) when on no control inside it, else -1.
        int controlAt (const HitZones& zones, int modal, juce::Point<float> p, int* id = nullptr)
        {
            // The card's own zone overlaps every control on it and is recorded first. A hit on it
            // is therefore only remembered while the search goes on for a control.
            bool onBody = false;
            for (const auto& z : zones.all())
            {
                if (z.region != HitRegion::panel || z.index != modal || !z.rect.contains (p))
                    continue;
                if (z.sub == body)
                {
                    onBody = true;
                    continue;
                }
                // The id is written only when a control is found; for the body or a miss the
                // caller's value stays as it was.
                if (id != nullptr)
                    *id = z.id;
                return z.sub;
            }
            // A press on a label inside the card gives 0 and is swallowed, while one outside the
            // card gives -1, which the press handlers treat as closing.
            return onBody ? (int) body : -1;
        }

        // Red, green and blue multiplied by k, alpha kept.
        juce::Colour scaledColour (juce::Colour c, float k)
        {
            // The clamp comes before the cast because converting an out-of-range float to an 8-bit
            // integer is undefined. The cast truncates: 200 x 1/1.12 = 178.57 becomes 178.
            const auto channel = [k] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0.0f, 255.0f, (float) v * k); };
            return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
        }

        // Runs a hook if it is set; calling an empty std::function would throw.
        void call (const std::function<void()>& f)
        {
            if (f)
                f();
        }
    } // namespace

    // Returns the first zone recorded for the control, or an empty rectangle when the modal has
    // not recorded it.
    juce::Rectangle<float> controlRect (const HitZones& zones, int modal, int control)
    {
        for (const auto& z : zones.all())
            if (z.region == HitRegion::panel && z.index == modal && z.sub == control)
                return z.rect;
        return {};
    }

    // Works down the card with a running y position, top, which the title row and each field
    // advance. Every control is recorded as it is drawn, so the order of the drawing code is also
    // the order of the hit zones.
    void drawPlaybackSettingsModal (juce::Graphics& g, const RollFrame& f, HitZones& zones)
    {
        const float s = f.uiScale;
        const juce::Colour accent (f.colours.accent);
        const float rw = (float) f.view.width, rh = (float) f.view.height;
        g.setColour (juce::Colour (0xCC0A0F1A));
        g.fillRect (Rect (rw, rh));

        // The card scrolls as a whole by the wheel's offset while it is taller than the roll.
        const float w = std::min (rw - 40.0f, 400.0f * s), h = 268.0f * s;
        // The 268 units of height are the sum of the rows below: 20 margin, 36 title row, two
        // fields of 79, 4 extra, 30 for the buttons and 20 margin. A new row has to be added to
        // that number too.
        float y = (rh - h) / 2.0f;
        if (f.panels != nullptr)
        {
            auto& scroll = f.panels->modalScroll;
            // The scroll state is shared between modals, so an offset left by another owner is
            // dropped before it can shift this card.
            if (scroll.owner != playbackIndex)
            {
                scroll.owner = playbackIndex;
                scroll.offset = 0.0f;
            }
            // The card needs its height plus 10 units above and below. At scale 1 in a roll 200
            // high that is 268 + 20 - 200 = 88 too many, so the offset runs from 0 to 88. At 88
            // the card's top is at -78 and its bottom at 190, which shows the buttons with their
            // margin. The half pixel keeps rounding from switching scrolling on.
            scroll.overflows = h + 20.0f * s - rh > 0.5f;
            if (scroll.overflows)
            {
                scroll.offset = juce::jlimit (0.0f, h + 20.0f * s - rh, scroll.offset);
                y = 10.0f * s - scroll.offset;
            }
            else
                scroll.offset = 0.0f;
        }
        const Rect c ((rw - w) / 2.0f, y, w, h);
        // Recorded before any control, covering the whole card, so presses between the controls
        // count as inside it.
        add (zones, playbackIndex, c, body);

        g.setColour (juce::Colours::black.withAlpha (89.0f / 255.0f));
        g.fillRoundedRectangle (c.translated (0.0f, 3.0f * s).expanded (1.5f), 6.0f * s);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), c.getX(), c.getY(), juce::Colour (0xF2060A12), c.getX(), c.getBottom(), false));
        g.fillRoundedRectangle (c, 5.0f * s);
        g.setColour (juce::Colour (0xFF334155));
        g.drawRoundedRectangle (c.reduced (0.5f), 5.0f * s, 1.0f);
        g.setColour (juce::Colour (0x12FFFFFF));
        g.fillRect (c.getX() + 5.0f * s, c.getY() + 1.0f, c.getWidth() - 10.0f * s, 1.0f);

        const float x = c.getX() + 20.0f * s, cw = c.getWidth() - 40.0f * s;
        float top = c.getY() + 20.0f * s;
        g.setColour (juce::Colours::white);
        g.setFont (sairaSemiBoldFont (13.0f));
        g.drawText ("PLAYBACK SETTINGS", Rect (x, top, cw - 30.0f * s, 22.0f * s), juce::Justification::centredLeft, true);
        const Rect close (x + cw - 22.0f * s, top, 22.0f * s, 22.0f * s);
        add (zones, playbackIndex, close, closeButton);
        // Without panel state nothing counts as hovered, and the card is drawn in its resting
        // look.
        const auto hovered = [&f] (int control) { return f.panels != nullptr && f.panels->playbackHovered == control; };
        if (hovered (closeButton))
        {
            g.setColour (juce::Colour (0x14FFFFFF));
            g.fillRoundedRectangle (close, 3.0f * s);
        }
        g.setColour (hovered (closeButton) ? juce::Colours::white : muted);
        const auto cc = close.getCentre();
        const float arm = 4.5f * s;
        g.drawLine (cc.x - arm, cc.y - arm, cc.x + arm, cc.y + arm, 1.6f * s);
        g.drawLine (cc.x + arm, cc.y - arm, cc.x - arm, cc.y + arm, 1.6f * s);

        // Left of the close box, the switch for whether edits sound while the sketch plays (the
        // preferences' "During playback"); the title keeps the rest of its row.
        const Rect toggle (close.getX() - 8.0f * s - playbackToggleWidth * s, top + 2.0f * s, playbackToggleWidth * s, 18.0f * s);
        add (zones, playbackIndex, toggle, auditionRow);
        // Read again on every paint, so the switch shows a press on it, or a change made in the
        // preferences, at the next repaint.
        const bool hear = AppSettings::instance().getAuditionWhilePlaying();
        const bool toggleLit = hovered (auditionRow);
        g.setColour (hear ? accent.withAlpha ((juce::uint8) (toggleLit ? 0x59 : 0x38)) : juce::Colour (toggleLit ? 0xFF141C28 : 0xFF080C14));
        g.fillRoundedRectangle (toggle, toggle.getHeight() / 2.0f);
        g.setColour (hear ? accent : toggleLit ? juce::Colour (0xFF64748B) : juce::Colour (0xFF334155));
        g.drawRoundedRectangle (toggle.reduced (0.5f), toggle.getHeight() / 2.0f, 1.0f);
        g.setColour (hear || toggleLit ? juce::Colours::white : muted);
        g.setFont (juraMediumFont (10.5f));
        g.drawText (hear ? "Hear edits" : "Silent", toggle, juce::Justification::centred, false);
        top += (22.0f + 14.0f) * s;

        // Draws one labelled box and moves top past it: 16 for the label, 14 for the hint, a gap
        // of 5, 30 for the box and 14 to the next row. The box is handed back through stored, and
        // the text editor is laid over it, one pixel inside the outline.
        const auto field = [&] (const juce::String& label, const juce::String& hint, juce::Rectangle<float>* stored, juce::Component* editor)
        {
            g.setColour (juce::Colours::white);
            g.setFont (juraSemiBoldFont (12.0f));
            g.drawText (label, Rect (x, top, cw, 16.0f * s), juce::Justification::centredLeft, true);
            g.setColour (muted);
            g.setFont (juraMediumFont (10.0f));
            g.drawText (hint, Rect (x, top + 16.0f * s, cw, 14.0f * s), juce::Justification::centredLeft, true);
            const Rect box (x, top + 35.0f * s, cw, 30.0f * s);
            g.setColour (juce::Colour (0xFF080C14));
            g.fillRoundedRectangle (box, 3.0f * s);
            g.setColour (juce::Colour (0xFF1F2937));
            g.drawRoundedRectangle (box.reduced (0.5f), 3.0f * s, 1.0f);
            if (stored != nullptr)
                *stored = box;
            // The bounds are compared after rounding to whole pixels, as they are set, so a paint
            // that finds the editor in place does not move it.
            if (editor != nullptr && editor->getBounds() != box.reduced (1.0f).toNearestInt())
                editor->setBounds (box.reduced (1.0f).toNearestInt());
            top += (65.0f + 14.0f) * s;
        };
        auto* p = f.panels;
        field ("Start at bar", "Fractions work: 1.25, 1.5, 1.75", p != nullptr ? &p->startBarField : nullptr, p != nullptr ? p->startBarEditor : nullptr);
        field ("Loop count", "1 plays once, 2 repeats once, and so on", p != nullptr ? &p->loopCountField : nullptr, p != nullptr ? p->loopCountEditor : nullptr);

        top += 4.0f * s;

        // Two equal buttons share the row with a gap of 10 units. A card 400 wide at scale 1 has
        // 360 inside its margins, so each button is 175 wide and the second starts 185 from the
        // left.
        const float bw = (cw - 10.0f * s) / 2.0f;
        // The zone takes the full rectangle while the visible shape is half a pixel smaller. APPLY
        // is filled from the accent, dimmed until hovered; CANCEL stays dark and takes the accent
        // only on its outline when hovered.
        const auto chamfered = [&] (Rect r, const juce::String& text, bool apply, int control)
        {
            add (zones, playbackIndex, r, control);
            const auto path = chamferedPanelPath (r.reduced (0.5f), 4.0f, 6.0f);
            g.setColour (juce::Colours::black.withAlpha (76.0f / 255.0f));
            g.fillPath (path, juce::AffineTransform::translation (0.0f, 1.5f * s));
            const bool lit = hovered (control);
            const auto topColour = apply ? (lit ? accent : scaledColour (accent, 1.0f / 1.12f)) : juce::Colour (lit ? 0xE8141C28 : 0xE0101820);
            const auto bottomColour = apply ? scaledColour (accent, 0.70422536f) : juce::Colour (0xF0040810);
            g.setGradientFill (juce::ColourGradient (topColour, r.getX(), r.getY(), bottomColour, r.getX(), r.getBottom(), false));
            g.fillPath (path);
            g.setColour (apply ? scaledColour (accent, 0.64516133f) : lit ? accent.withAlpha ((juce::uint8) 0xCC) : slate);
            g.strokePath (path, juce::PathStrokeType (0.8f));
            g.setColour (apply || lit ? juce::Colours::white : juce::Colour (0xFFE2E8F0));
            g.setFont (sairaSemiBoldFont (11.0f));
            g.drawText (text, r, juce::Justification::centred, false);
        };
        chamfered (Rect (x, top, bw, 30.0f * s), "CANCEL", false, cancelButton);
        chamfered (Rect (x + bw + 10.0f * s, top, bw, 30.0f * s), "APPLY", true, applyButton);
    }

    // Close, cancel and a press outside take the same way out. A press on the body matches no
    // branch and has no effect.
    void pressSetPitch (const HitZones& zones, juce::Point<float> p, Environment& env)
    {
        const int at = controlAt (zones, setPitchIndex, p);
        if (at == closeButton || at == cancelButton || at < 0)
        {
            // Closing (outside too) drops what was typed.
            if (env.closeSetPitch)
                env.closeSetPitch();
            else
                env.panels.setPitchOpen = false;
        }
        else if (at == applyButton)
            env.applySetPitch ? env.applySetPitch() : (void) (env.panels.setPitchOpen = false);
        else if (at == frequencyTab || at == noteTab)
        {
            // Mode 0 is the note tab and 1 the frequency tab. The mode is set first so that the
            // focus hook runs with the new one in place.
            env.panels.setPitchMode = at == noteTab ? 0 : 1;
            call (env.focusSetPitchField);
        }
    }

    void pressPlaybackSettings (const HitZones& zones, juce::Point<float> p, Environment& env)
    {
        // Only APPLY passes true to the finishing hook; close, cancel and outside pass false. The
        // casts to void give both arms of each conditional the same type.
        const int at = controlAt (zones, playbackIndex, p);
        if (at == closeButton || at == cancelButton || at < 0)
            env.finishPlaybackSettings ? env.finishPlaybackSettings (false) : (void) (env.panels.playbackSettingsOpen = false);
        else if (at == applyButton)
            env.finishPlaybackSettings ? env.finishPlaybackSettings (true) : (void) (env.panels.playbackSettingsOpen = false);
        else if (at == auditionRow)
            env.settings.setAuditionWhilePlaying (!env.settings.getAuditionWhilePlaying()); // saved at once
        // Anywhere else on the card (labels, hints, the fields' boxes) the press is swallowed.
    }
} // namespace quillotone::toolmodals
