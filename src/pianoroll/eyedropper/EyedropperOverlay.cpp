/*
 * Tracks the pointer over the window and shows the colour beneath it until one is picked or the
 * pick is cancelled. Moves, drags and left presses run through updateSample, which asks the
 * sampler callback for a colour and stores position, validity and colour together; paint reads
 * only that stored state. The overlay never closes itself: it calls onColourPicked or onCancel and
 * leaves the closing to them.
 */
#include "pianoroll/eyedropper/EyedropperOverlay.h"

#include "ui/StyleFonts.h"

namespace quillotone
{
EyedropperOverlay::EyedropperOverlay()
{
    setOpaque (false);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

bool EyedropperOverlay::sampleAt (const juce::MouseEvent& e, juce::Colour& out) const
{
    if (!sampler)
        return false;
    // The event's point through every parent and the desktop's scale: logical screen coordinates.
    const auto screen = localPointToGlobal (e.getEventRelativeTo (const_cast<EyedropperOverlay*> (this)).getPosition());
    return sampler (screen, out);
}

void EyedropperOverlay::updateSample (const juce::MouseEvent& e)
{
    juce::Colour c (0u);
    const bool valid = sampleAt (e, c);
    // The box at the old position is invalidated before pointer changes, then the new one; without
    // the first call the old swatch would stay on screen.
    repaint (swatchBox (pointer));
    pointer = e.getEventRelativeTo (this).getPosition();
    sampled = valid;
    colour = c;
    repaint (swatchBox (pointer));
}

void EyedropperOverlay::mouseMove (const juce::MouseEvent& e) { updateSample (e); }
void EyedropperOverlay::mouseEnter (const juce::MouseEvent& e) { updateSample (e); }
void EyedropperOverlay::mouseDrag (const juce::MouseEvent& e) { updateSample (e); }

void EyedropperOverlay::mouseExit (const juce::MouseEvent&)
{
    sampled = false;
    repaint();
}

void EyedropperOverlay::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (onCancel)
            onCancel();
        return;
    }
    updateSample (e);
}

void EyedropperOverlay::mouseUp (const juce::MouseEvent& e)
{
    // A release event still carries the button let go, so the release after a cancelling right
    // press picks nothing.
    if (e.mods.isRightButtonDown())
        return;
    juce::Colour c;
    // Read afresh at the release point; a failed read picks nothing and leaves the overlay open.
    if (sampleAt (e, c) && onColourPicked)
        onColourPicked (c);
}

bool EyedropperOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (onCancel)
        onCancel();
    return true;
}

void EyedropperOverlay::paint (juce::Graphics& g)
{
    if (!sampled)
        return;
    // The swatch sits 3 px inside the box (18 against 15), and the text ends at x + 131, 2 px
    // short of the box's right edge at x + 133.
    const auto box = swatchBox (pointer).toFloat();
    g.setColour (juce::Colour (0xE0080C14u));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (juce::Colour (0xFF475569u));
    g.drawRoundedRectangle (box.reduced (0.5f), 5.0f, 1.0f);
    const juce::Rectangle<float> swatch ((float) pointer.x + 18.0f, (float) pointer.y + 18.0f, 22.0f, 22.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 255));
    g.fillRoundedRectangle (swatch, 3.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xCC));
    g.drawRoundedRectangle (swatch, 3.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juraSemiBoldFont (11.0f));
    g.drawText ("#" + colour.toDisplayString (false).toUpperCase(), juce::Rectangle<int> (pointer.x + 46, pointer.y + 18, 85, 22),
                juce::Justification::centredLeft, true);
}
} // namespace quillotone
