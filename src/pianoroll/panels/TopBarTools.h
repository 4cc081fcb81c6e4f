#pragma once

#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The row of seven tool buttons at the right end of the roll's top bar, one per tool mode, the
// active one lit. The row's geometry is the layout service's, which the presses read too, so the
// buttons record no rectangles of their own. Message thread.
namespace quillotone::topbar
{
    // The width of "Playback:" in the playback bar's 15 px font (the row layout leaves room for it).
    float playbackLabelWidth();
    NavButtonRowLayout toolRowLayout (const RollView&, const RollState&, float uiScale, bool isPlugin);
    juce::Rectangle<float> toolButtonBounds (const NavButtonRowLayout&, int index);

    // One button: bevelled in activeColour while active, else the gradient, top line and outline;
    // the picture (when there is one) fitted into the centred square of `pictureSize` pixels.
    // Nothing is drawn when the button, grown by 2 px, lies outside the clip.
    void drawToolButton (juce::Graphics&, juce::Rectangle<float> button, bool active, const juce::Drawable* picture,
                         float pictureSize, juce::Colour activeColour);

    // The "drawToolIcons" pass.
    void drawToolIcons (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::topbar
