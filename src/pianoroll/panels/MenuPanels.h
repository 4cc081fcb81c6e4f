#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

class AppSettings;

// The in-canvas "Camera Settings" panel the editor's settings menu opens: right-click follow,
// follow smoothness and camera shake ("User Preferences" has its own files, under the same index).
// Painted only while open; their controls are recorded as panel hit zones that the presses read
// back. Message thread.
namespace quillotone::menupanels
{
    constexpr int cameraIndex = 18, preferencesIndex = 17;
    enum Control
    {
        body = 0,
        closeButton,
        rightClickRow,
        smoothingHit,
        smoothingTrack,
        shakeHit,
        shakeTrack,
    };

    void drawCameraPanel (juce::Graphics&, const RollFrame&, HitZones&);

    // What a press on an open panel did.
    enum class Press
    {
        nothing, // inside, on no control
        close,   // the close button or outside the panel
        changed, // a setting changed (the roll repaints)
    };
    // The camera panel's press; a slider press sets its value from the pointer and names the
    // slider (smoothingHit or shakeHit) in pressedSlider, else -1.
    // The release saves the settings.
    Press pressCamera (const HitZones& zones, juce::Point<float> p, AppSettings& settings, int& pressedSlider);
    // A drag after a slider press: the value follows the pointer along the track.
    void dragCamera (const HitZones& zones, juce::Point<float> p, AppSettings& settings, int pressedSlider);

    // Whether the pointer is on one of the camera panel's controls (not merely on its card).
    bool overCameraControl (const HitZones& zones, juce::Point<float> p);

    // The rectangle of a control as the last paint recorded it (empty when not painted).
    juce::Rectangle<float> controlRect (const HitZones& zones, int panelIndex, Control c);
} // namespace quillotone::menupanels
