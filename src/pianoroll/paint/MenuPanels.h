#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

class AppSettings;

// Two of the in-canvas panels the editor's settings menu opens: "Camera Settings" (right-click
// follow, follow smoothness, camera shake) and "User Preferences" (its frame: title and close).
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
    void drawPreferencesPanel (juce::Graphics&, const RollFrame&, HitZones&);

    // What a press on an open panel did.
    enum class Press
    {
        nothing, // inside, on no control
        close,   // the close button or outside the panel
        changed, // a setting changed (the roll repaints)
    };
    // The camera panel's press; a slider press sets its value from the pointer and names the
    // slider (smoothingHit or shakeHit) in pressedSlider, else -1.
    Press pressCamera (const HitZones& zones, juce::Point<float> p, AppSettings& settings, int& pressedSlider);
    Press pressPreferences (const HitZones& zones, juce::Point<float> p);

    // The rectangle of a control as the last paint recorded it (empty when not painted).
    juce::Rectangle<float> controlRect (const HitZones& zones, int panelIndex, Control c);
} // namespace quillotone::menupanels
