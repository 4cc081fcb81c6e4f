/*
 * Paints a computer-keyboard map with note names and turns presses on its controls into requests.
 * Painting works out the layout from the UI scale and stores the control rectangles that mouseDown
 * later tests, so before the first paint they are empty and catch nothing. Fixed tables give a
 * slot its character and its semitone offset from the octave's base note. A layout choice is
 * written straight to the application settings, while on/off, octave and close go out through
 * callbacks and the result is read back through the source pointers at the next paint.
 */
#include "pianoroll/dialogs/KeyboardMidiDialog.h"

#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

namespace quillotone
{
    namespace
    {
        // One row of ten slots: the key's label and code, its semitone offset (-1: a gap).
        struct Slot
        {
            // A gap pairs key 0 with offset -1; drawRow skips it on the offset, before the key is
            // looked up or drawn.
            juce::juce_wchar key;
            int offset;
        };
        using Row = std::array<Slot, 10>;

        // Offsets count from octave * 12. With octave 3 the base is 36, so '2' stands for 36 + 13
        // = 49, shown as C#3. A column lines up with the same column of the white row below, which
        // is why the gaps have to stay in place.
        const Row upperBlack { { { 0, -1 }, { '2', 13 }, { '3', 15 }, { 0, -1 }, { '5', 18 }, { '6', 20 }, { '7', 22 }, { 0, -1 }, { '9', 25 }, { '0', 27 } } };
        // Indexed by the layout setting: 0 QWERTY, 1 AZERTY, 2 QWERTZ, the order layoutNames uses
        // too. The offsets agree across the three entries; only the characters change.
        const Row upperWhite[3] = {
            { { { 'Q', 12 }, { 'W', 14 }, { 'E', 16 }, { 'R', 17 }, { 'T', 19 }, { 'Y', 21 }, { 'U', 23 }, { 'I', 24 }, { 'O', 26 }, { 'P', 28 } } },
            { { { 'A', 12 }, { 'Z', 14 }, { 'E', 16 }, { 'R', 17 }, { 'T', 19 }, { 'Y', 21 }, { 'U', 23 }, { 'I', 24 }, { 'O', 26 }, { 'P', 28 } } },
            { { { 'Q', 12 }, { 'W', 14 }, { 'E', 16 }, { 'R', 17 }, { 'T', 19 }, { 'Z', 21 }, { 'U', 23 }, { 'I', 24 }, { 'O', 26 }, { 'P', 28 } } },
        };
        const Row lowerBlack[3] = {
            { { { 'S', 1 }, { 'D', 3 }, { 0, -1 }, { 'G', 6 }, { 'H', 8 }, { 'J', 10 }, { 0, -1 }, { 'L', 13 }, { ';', 15 }, { 0, -1 } } },
            { { { 'S', 1 }, { 'D', 3 }, { 0, -1 }, { 'G', 6 }, { 'H', 8 }, { 'J', 10 }, { 0, -1 }, { 'L', 13 }, { 'M', 15 }, { 0, -1 } } },
            { { { 'S', 1 }, { 'D', 3 }, { 0, -1 }, { 'G', 6 }, { 'H', 8 }, { 'J', 10 }, { 0, -1 }, { 'L', 13 }, { ';', 15 }, { 0, -1 } } },
        };
        // The row runs past its octave, so its last three offsets (12, 14, 16) repeat the first
        // three of the upper white row: on QWERTY both ',' and 'Q' carry 12.
        const Row lowerWhite[3] = {
            { { { 'Z', 0 }, { 'X', 2 }, { 'C', 4 }, { 'V', 5 }, { 'B', 7 }, { 'N', 9 }, { 'M', 11 }, { ',', 12 }, { '.', 14 }, { '/', 16 } } },
            { { { 'W', 0 }, { 'X', 2 }, { 'C', 4 }, { 'V', 5 }, { 'B', 7 }, { 'N', 9 }, { ',', 11 }, { ';', 12 }, { ':', 14 }, { '!', 16 } } },
            { { { 'Y', 0 }, { 'X', 2 }, { 'C', 4 }, { 'V', 5 }, { 'B', 7 }, { 'N', 9 }, { 'M', 11 }, { ',', 12 }, { '.', 14 }, { '/', 16 } } },
        };

        // Shrinks a channel's distance from white to the share given by keep: 1 leaves the colour
        // alone, 0 gives white. A channel of 155 with keep 0.5 becomes 255 - 100 * 0.5 = 205.
        // Alpha is unchanged.
        juce::Colour lightened (juce::Colour c, float keep)
        {
            const auto ch = [keep] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) * keep); };
            return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
        }

        void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom, float corner)
        {
            g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
            g.fillRoundedRectangle (r, corner);
        }

        // A held key counts in either case: X11 gives the typed character.
        bool isHeld (const std::map<int, int>& held, juce::juce_wchar key)
        {
            // The tables hold capitals, so 'Q' matches an entry under 81 or under 113. Digits and
            // punctuation have no lower case and are simply looked up twice.
            return held.count ((int) key) > 0 || held.count ((int) juce::CharacterFunctions::toLowerCase (key)) > 0;
        }
    } // namespace

    KeyboardMidiDialog::KeyboardMidiDialog() = default;
    KeyboardMidiDialog::~KeyboardMidiDialog() = default;

    float KeyboardMidiDialog::scale() const { return uiScaleFactor (AppSettings::instance()); }

    juce::String KeyboardMidiDialog::noteLabel (int note)
    {
        static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        // Rejected before the lookup, because a negative remainder would index outside the names.
        if (note < 0 || note >= 128)
            return {};
        // The octave number is one below note / 12: 60 gives 5 - 1, so C4, and 0 gives C-1.
        return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
    }

    void KeyboardMidiDialog::paint (juce::Graphics& g)
    {
        const float s = scale(), W = (float) getWidth();
        const auto A = juce::Colour (PianoColors::accent());
        // The setting indexes tables of three, so an out-of-range value is pulled in: 7 reads as
        // 2, QWERTZ.
        const int layout = juce::jlimit (0, 2, AppSettings::instance().keyboardLayout);
        const auto bounds = getLocalBounds().toFloat();

        fillVertical (g, bounds, juce::Colour (0xF20E1220), juce::Colour (0xF2060A12), 6.0f);
        g.setColour (juce::Colour (0xFF2A2A3E));
        g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.2f);
        g.setColour (juce::Colour (0x12FFFFFF));
        g.fillRect (6.0f, 0.0f, W - 12.0f, 1.0f);

        g.setColour (juce::Colour (0x28FFFFFF));
        for (int col = 0; col < 3; ++col)
            for (float y : { 6.0f * s, 11.0f * s })
                g.fillEllipse (W / 2.0f - 10.0f * s + (float) col * 8.0f * s, y, 2.5f * s, 2.5f * s);

        g.setColour (juce::Colours::white);
        g.setFont (juraSemiBoldFont (16.0f));
        g.drawText ("Computer Keyboard", juce::Rectangle<float> (12.0f * s, 18.0f * s, 200.0f * s, 22.0f * s), juce::Justification::centredLeft);

        const juce::Point<float> cross (W - 22.0f * s, 28.0f * s);
        g.setColour (juce::Colour (0xFF94A3B8));
        g.drawLine (cross.x - 4.0f * s, cross.y - 4.0f * s, cross.x + 4.0f * s, cross.y + 4.0f * s, 1.5f);
        g.drawLine (cross.x + 4.0f * s, cross.y - 4.0f * s, cross.x - 4.0f * s, cross.y + 4.0f * s, 1.5f);
        // The press area is a 20-unit square around a cross drawn only 8 units wide, which makes
        // it easier to hit.
        closeButton = juce::Rectangle<float> (20.0f * s, 20.0f * s).withCentre (cross);

        static const char* const layoutNames[] = { "QWERTY", "AZERTY", "QWERTZ" };
        // The total starts with the two 4-unit gaps between three buttons, then gains the button
        // widths, so the group can be centred. At scale 1, widths of 60, 64 and 62 give 194, and
        // in a 380-wide dialog the first button starts at 93.
        float widths[3], total = 8.0f * s;
        for (int i = 0; i < 3; ++i)
            total += (widths[i] = juraSemiBoldFont (10.0f).getStringWidthFloat (layoutNames[i]) + 18.0f * s);
        float bx = (W - total) / 2.0f;
        for (int i = 0; i < 3; ++i)
        {
            const juce::Rectangle<float> r (bx, 46.0f * s, widths[i], 22.0f * s);
            layoutButtons[(size_t) i] = r;
            bx += widths[i] + 4.0f * s;
            const bool lit = i == layout;
            g.setColour (lit ? A.withAlpha (0.22f) : juce::Colour (0xFF0F0F14));
            g.fillRoundedRectangle (r, 4.0f);
            g.setColour (lit ? A : juce::Colour (0xFF252530));
            g.drawRoundedRectangle (r, 4.0f, lit ? 1.2f : 0.6f);
            g.setColour (lit ? lightened (A, 0.7692308f) : juce::Colour (0xFF94A3B8));
            g.setFont (lit ? juraSemiBoldFont (10.0f) : juraMediumFont (10.0f));
            g.drawText (layoutNames[i], r, juce::Justification::centred);
        }

        const int base = octave() * 12;
        // The two branches combine into a temporary, so this is a copy of the held keys made for
        // this paint; the const reference keeps it alive until paint returns.
        const auto& held = heldKeysSource != nullptr ? *heldKeysSource : std::map<int, int> {};
        // Ten slots share what remains after two 12-unit margins and nine 3-unit gaps: at width
        // 380 and scale 1, (380 - 51) / 10 = 32.9. The last slot then ends at 368, level with the
        // right margin.
        const float slotW = (W - 24.0f * s - 27.0f * s) / 10.0f;
        const auto drawRow = [&] (const Row& row, float y, float h, bool black)
        {
            for (int i = 0; i < 10; ++i)
            {
                const auto& slot = row[(size_t) i];
                if (slot.offset < 0)
                    continue;
                const juce::Rectangle<float> r (12.0f * s + (float) i * (slotW + 3.0f * s), y, slotW, h);
                // Held keys light up only while keyboard MIDI is on, even if the map still has
                // entries.
                const bool pressed = enabled() && isHeld (held, slot.key);
                if (pressed)
                {
                    fillVertical (g, r, A.withAlpha (0.6f), A.withAlpha (0.35f), 5.0f);
                    g.setColour (A.withAlpha (0.8f));
                    g.drawRoundedRectangle (r, 5.0f, 1.5f);
                    g.setColour (A.withAlpha (0.12f));
                    g.fillRoundedRectangle (r.reduced (2.0f * s), 3.0f);
                }
                else
                {
                    fillVertical (g, r, juce::Colour (black ? 0xFF1A1A2E : 0xFF2A2A48), juce::Colour (black ? 0xFF141422 : 0xFF1E1E36), 5.0f);
                    g.setColour (juce::Colour (0xFF3A3A5A));
                    g.drawRoundedRectangle (r, 5.0f, 0.7f);
                }
                g.setColour (pressed ? juce::Colours::white : juce::Colour (0xFFBBBBDD));
                g.setFont (juraSemiBoldFont (black ? 9.5f : 12.0f));
                g.drawText (noteLabel (base + slot.offset), r, juce::Justification::centred);
                g.setColour (pressed ? juce::Colours::white.withAlpha (0.75f) : juce::Colour (0xFF555577));
                g.setFont (juraMediumFont (8.5f));
                g.drawText (juce::String::charToString (slot.key), juce::Rectangle<float> (r.getX() + 4.0f * s, r.getY() + 3.0f * s, r.getWidth(), 11.0f * s),
                            juce::Justification::topLeft);
            }
        };
        const auto caption = [&] (const juce::String& text, float y)
        {
            // The cast selects the 0 to 255 overload of withAlpha; a plain int would be ambiguous
            // between that and the float one.
            g.setColour (A.withAlpha ((juce::uint8) 0xB2));
            g.setFont (juraSemiBoldFont (9.5f));
            g.drawText (text, juce::Rectangle<float> (12.0f * s, y, W - 24.0f * s, 14.0f * s), juce::Justification::centredLeft);
        };
        caption (layout == 1 ? "UPPER  (1-0 / A-P)" : "UPPER  (1-0 / Q-P)", 78.0f * s);
        drawRow (upperBlack, 94.0f * s, 32.0f * s, true);
        drawRow (upperWhite[layout], 129.0f * s, 42.0f * s, false);
        g.setColour (A.withAlpha ((juce::uint8) 0x26));
        g.fillRect (12.0f * s, 179.0f * s, W - 24.0f * s, 1.0f);
        g.setColour (A.withAlpha ((juce::uint8) 0x14));
        g.fillRect (12.0f * s, 181.0f * s, W - 24.0f * s, 1.0f);
        caption (layout == 1 ? "LOWER  (S-M / W-!)" : layout == 2 ? "LOWER  (S-; / Y-/)" : "LOWER  (S-; / Z-/)", 186.0f * s);
        drawRow (lowerBlack[layout], 202.0f * s, 32.0f * s, true);
        drawRow (lowerWhite[layout], 237.0f * s, 42.0f * s, false);
        g.setColour (A.withAlpha ((juce::uint8) 0x1F));
        g.fillRect (12.0f * s, 286.0f * s, W - 24.0f * s, 1.0f);

        const float oy = 293.0f * s, oh = 24.0f * s;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xE6));
        g.setFont (juraMediumFont (13.0f));
        g.drawText ("Octave: C" + juce::String (octave()), juce::Rectangle<float> (12.0f * s, oy, 100.0f * s, oh), juce::Justification::centredLeft);
        // Stored before the loop below, which works on copies of these two rectangles.
        octaveDownButton = { 112.0f * s, oy, 34.0f * s, oh };
        octaveUpButton = { 152.0f * s, oy, 34.0f * s, oh };
        for (auto [r, label] : { std::pair { octaveDownButton, juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) }, std::pair { octaveUpButton, juce::String ("+") } })
        {
            fillVertical (g, r, juce::Colour (0xFF1E2235), juce::Colour (0xFF141828), 4.0f);
            g.setColour (juce::Colour (0xFF3A3A5A));
            g.drawRoundedRectangle (r, 4.0f, 0.7f);
            g.setColour (juce::Colours::white);
            g.setFont (juraSemiBoldFont (14.0f));
            g.drawText (label, r, juce::Justification::centred);
        }
        g.setColour (juce::Colour (0xFF64748B));
        g.setFont (juraMediumFont (10.5f));
        g.drawText (juce::String (juce::CharPointer_UTF8 ("( \xe2\x88\x92 / = keys )")),
                    juce::Rectangle<float> (octaveUpButton.getRight() + 10.0f * s, oy, 120.0f * s, oh), juce::Justification::centredLeft);

        toggleButton = { 12.0f * s, 331.0f * s, W - 24.0f * s, 32.0f * s };
        const bool on = enabled();
        if (on)
            fillVertical (g, toggleButton, A.withAlpha (0.2f), A.withAlpha (0.08f), 5.0f);
        else
            fillVertical (g, toggleButton, juce::Colour (0xFF1A1A28), juce::Colour (0xFF12121E), 5.0f);
        g.setColour (on ? A : juce::Colour (0xFF3A3A50));
        g.drawRoundedRectangle (toggleButton, 5.0f, on ? 1.2f : 1.0f);
        g.setColour (on ? lightened (A, 0.8333333f) : juce::Colour (0xFF7A7A9A));
        g.setFont (juraSemiBoldFont (13.0f));
        g.drawText (on ? "Keyboard MIDI: ON" : "Keyboard MIDI: OFF", toggleButton, juce::Justification::centred);
    }

    void KeyboardMidiDialog::mouseDown (const juce::MouseEvent& e)
    {
        const auto p = e.position;
        // Tested first, and the choice is saved at once, so the map redraws in the new layout
        // without going through a callback.
        for (int i = 0; i < 3; ++i)
            if (layoutButtons[(size_t) i].contains (p))
            {
                auto& settings = AppSettings::instance();
                settings.keyboardLayout = i;
                settings.save();
                repaint();
                return;
            }
        // The drag band covers the height of the close cross, so the cross has to be excluded here
        // or pressing it would start a move instead of closing.
        if (p.y < 46.0f * scale() && !toggleButton.contains (p) && !closeButton.contains (p))
        {
            dragging = true;
            dragger.startDraggingComponent (this, e);
            return;
        }
        if (toggleButton.contains (p))
        {
            // Asks for the opposite of the current state without changing it here; a missing
            // source counts as off, so the request is then "on".
            if (onEnabledChanged)
                onEnabledChanged (enabledSource == nullptr || !*enabledSource);
            repaint();
            return;
        }
        if (closeButton.contains (p))
        {
            if (onClose)
                onClose(); // may delete this dialog later: nothing after it
            return;
        }
        // Without a source the dialog displays octave 3 but the step buttons do nothing, as there
        // is no value to step from.
        if (octaveSource != nullptr && (octaveDownButton.contains (p) || octaveUpButton.contains (p)))
        {
            const bool down = octaveDownButton.contains (p);
            const int o = *octaveSource;
            // Requests stay within 0 to 8: from 1 a step down asks for 0, while down from 0 or up
            // from 8 asks for nothing.
            if (onOctaveChanged && (down ? o >= 1 : o < 8))
                onOctaveChanged (down ? o - 1 : o + 1);
            repaint();
        }
    }

    void KeyboardMidiDialog::mouseDrag (const juce::MouseEvent& e)
    {
        // Set only by a press in the top band, so dragging from a key or a button does not move
        // the dialog.
        if (!dragging)
            return;
        // Kept inside the roll.
        juce::ComponentBoundsConstrainer inside;
        // Amounts far larger than the dialog demand that its whole width and height stay visible
        // on the four sides.
        inside.setMinimumOnscreenAmounts (0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
        dragger.dragComponent (this, e, &inside);
    }

    void KeyboardMidiDialog::mouseUp (const juce::MouseEvent&) { dragging = false; }
} // namespace quillotone
