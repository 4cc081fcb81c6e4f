/*
 * Draws and moves a small floating panel with four fixed rows, and places controls owned elsewhere
 * on those rows. The row geometry is not stored: the height, the painting and the control layout
 * each work it out from the same 28 and 44 pixel figures and the current scale, so these must
 * change together. A press either closes the panel or starts a drag, and a flag carries that
 * choice to the later move and release events.
 */
#include "editor/panels/FloatingPanels.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

//==================================================================================================
FxMixerPanel::FxMixerPanel() {}

// At scale 1 this gives 28 + 4 x 44 + 8 = 212 pixels; the cast drops any fraction.
int FxMixerPanel::getPreferredHeight() const
{
    // A title row, one 44-pixel row per slot and a margin, at the interface scale.
    return (int)((28.0f + slots * 44.0f + 8.0f) * currentUiScaleFactor());
}

// Shared by paint and mouseDown, so the drawn icon and the area that reacts to a press stay the
// same.
juce::Rectangle<int> FxMixerPanel::getCloseButtonArea() const
{
    const int side = (int)(20.0f * currentUiScaleFactor());
    return {getWidth() - side - 4, 4, side, side};
}

void FxMixerPanel::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    const auto shape = chamferedPanelPath (r, 4.0f, 7.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xF00F0F14u), r.getY(), juce::Colour (0xF00A0A10u), r.getBottom()));
    g.fillPath (shape);
    g.setColour (juce::Colour (0xFF3A3A48u));
    g.strokePath (shape, juce::PathStrokeType (1.0f));
    g.setColour (juce::Colour (0xFFCBD5E1u));
    g.setFont (juraSemiBoldFont (10.0f));
    g.drawText ("MIXER", juce::Rectangle<int> ((int)(10 * s), 0, getWidth(), (int)(28 * s)), juce::Justification::centredLeft, false);
    drawCloseIcon (g, getCloseButtonArea().toFloat(), false);
    // Needs one name per slot, because the loop indexes it up to slots.
    const char* names[] = {"Synth", "Sampler", "SoundFont", "Kit"};
    for (int i = 0; i < slots; ++i)
    {
        // Each row is 40 high in a 44 step, which leaves a gap of 4: at scale 1, row 2 runs from
        // 116 to 156.
        const juce::Rectangle<float> row (8 * s, (28.0f + 44.0f * (float)i) * s, (float)getWidth() - 16 * s, 40 * s);
        VoiceStyle::drawButtonBox (g, row, false, false, juce::Colours::transparentBlack);
        g.setColour (juce::Colour (0xFFA0AEC0u));
        g.setFont (juraMediumFont (10.0f));
        g.drawText (names[i], row.reduced (8 * s, 0), juce::Justification::centredLeft, false);
    }
}

// A press on the close button returns before dragging is set, so it can't also start a move.
void FxMixerPanel::mouseDown (const juce::MouseEvent& e)
{
    if (getCloseButtonArea().contains (e.getPosition()))
    {
        setVisible (false);
        if (onClosed)
            onClosed();
        return;
    }
    dragging = true;
    dragger.startDraggingComponent (this, e);
}

void FxMixerPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    dragger.dragComponent (this, e, nullptr);
    if (onMoved)
        onMoved (getPosition());
}

void FxMixerPanel::mouseUp (const juce::MouseEvent&)
{
    // Fires after a press outside the close button even if the panel did not move.
    if (dragging && onMoveEnded)
        onMoveEnded (getPosition());
    dragging = false;
}

// Takes no ownership, and addChildComponent leaves the control's visibility as it was. A null
// control just empties the slot.
void FxMixerPanel::setControl (int slot, juce::Component* control)
{
    if (slot < 0 || slot >= slots)
        return;
    controls[(size_t) slot] = control;
    if (control != nullptr)
        addChildComponent (control);
}

// Only forgets the pointers; the controls stay children of this panel until another parent takes
// them.
void FxMixerPanel::clearControls()
{
    for (auto& c : controls)
        c = nullptr;
}

juce::Component* FxMixerPanel::getControl (int slot) const noexcept
{
    return slot >= 0 && slot < slots ? controls[(size_t) slot].getComponent() : nullptr;
}

void FxMixerPanel::relayoutControls()
{
    // Each control sits on the right of its slot's row.
    const float s = currentUiScaleFactor();
    // The parent test leaves alone a control that has since been given to another parent. At scale
    // 1 and width 300, slot 1 gets x 150, y 76, width 134, height 32.
    for (int i = 0; i < slots; ++i)
        if (auto* c = controls[(size_t) i].getComponent(); c != nullptr && c->getParentComponent() == this)
            c->setBounds (juce::Rectangle<float> ((float) getWidth() * 0.5f, (32.0f + 44.0f * (float) i) * s,
                                                  (float) getWidth() * 0.5f - 16.0f * s, 32.0f * s)
                              .toNearestInt());
    repaint();
}
