#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/paint/RollFrame.h"

// The playback bar across the roll's top: the tool cluster at the left (grid menu, tuning,
// snapping, groove and scale buttons, the key label), the centred "Playback:" block (AUTO, TRIGGER,
// OFF and the gear), the Space target pill of plug-in builds and the help button left of the
// navigation row. One layout records every rectangle the presses test. Message thread.
namespace quillotone::topbar
{
    struct PlaybackBarInputs
    {
        float width = 0.0f, height = 40.0f, uiScale = 1.0f;
        bool pillAllowed = false;   // a processor of a plug-in build
        float navRowLeft = 0.0f;    // the navigation row's left edge
        juce::String keyLabel;      // empty while the scale highlight is off
    };
    TopBarRects layoutTopBarPanel (const PlaybackBarInputs&);
    PlaybackBarInputs playbackBarInputs (const RollFrame&);

    // The root and the short scale name ("F# Dor") while the scale highlight is on, else empty.
    juce::String keyLabelText (const RollState&);
    // Whether AUTO, TRIGGER or OFF shows as the active mode (output read through the flag, on while
    // there is none).
    bool isSegmentActive (TopBarElement, const TopBarRects&);

    // A circular arc of the radius from `from` to `to` as one cubic segment, bending the way the
    // flag says.
    void addArcTo (juce::Path&, juce::Point<float> from, juce::Point<float> to, float radius, bool clockwise);
    // The gear's outline in its 24-unit box: twelve arcs, then the centre circle.
    juce::Path gearIconPath();
    // A segment's text: centred, cut with an ellipsis, over a dark shadow when the colour is bright.
    void drawSegmentLabel (juce::Graphics&, const juce::String& text, juce::Rectangle<float> box, bool active, juce::Colour colour);

    // The "drawPlaybackBar" pass: lays out, records into the roll's panels, draws.
    void drawTopBarPanel (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::topbar
