#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

class AppSettings;

// The small tool modals over the roll: "PLAYBACK SETTINGS" and "MPE Expression Defaults", each a
// card over the dimmed roll painted plainly while its flag is set. The paint records the card and
// its controls as panel hit zones; the presses read them back, so a press acts on what is on screen.
// While one is open it takes every press; a press outside its card closes it. Message thread.
namespace quillotone::toolmodals
{
    constexpr int setPitchIndex = 30, playbackIndex = 31, tuningIndex = 32, mpeDefaultsIndex = 33;
    enum Control : int
    {
        body = 0,
        closeButton,
        cancelButton,
        applyButton,
        frequencyTab,
        noteTab,
        auditionRow,
        rootButton,
        bassButton,
        snapSwitch,
        importButton,
        retuneButton,
        mtsRow,
        referenceField,
        autoButton,
        manualButton,
        edoFirst = 100,   // + preset row; the zone's id holds the division (0: "Custom")
        mpeSliderFirst = 300, // + 0 pressure, 1 slide, 2 pan (the tracks; only in Manual mode)
        tuningFirst = 200 // + tuning row
    };

    // "PLAYBACK SETTINGS": the close box with the switch beside it for the setting
    // "auditionWhilePlaying" ("Hear edits" / "Silent"), the two number fields and CANCEL / APPLY.
    inline constexpr float playbackToggleWidth = 78.0f;
    void drawPlaybackSettingsModal (juce::Graphics&, const RollFrame&, HitZones&);
    // "MPE Expression Defaults" (MpeDefaultsModal.cpp): Auto (the values of the note pressed last,
    // with any expression point dragged since) or Manual (three sliders). Sized by its texts, at
    // least 340 units wide, centred and kept 4 px from the roll's left and top edges.
    void drawMpeDefaultsModal (juce::Graphics&, const RollFrame&, HitZones&);
    // A default's value as its slider shows it: 0.125 -> "13%".
    juce::String mpeValueText (double value);

    // The roll's services the presses reach; every hook may be empty.
    struct Environment
    {
        RollPanels& panels;
        AppSettings& settings;
        std::function<void()> closeSetPitch {}, applySetPitch {}, focusSetPitchField {};
        std::function<void (bool apply)> finishPlaybackSettings {};
        int* mpeMode = nullptr;        // 0 Auto, 1 Manual
        double* mpeValues = nullptr;   // pressure, slide, pan (0..1)
        int* mpeDraggedSlider = nullptr;
    };

    // Each takes every press while its modal is open (the roll repaints after it). The Set Pitch
    // panel (paint/SetPitchModal) records its zones under setPitchIndex with these controls.
    void pressSetPitch (const HitZones&, juce::Point<float> p, Environment&);
    void pressPlaybackSettings (const HitZones&, juce::Point<float> p, Environment&);
    void pressMpeDefaults (const HitZones&, juce::Point<float> p, Environment&);
    // A dragged MPE default slider follows the pointer's x.
    void dragMpeDefault (const HitZones&, int slider, float x, double* values);

    // A recorded control of one modal (empty when not painted).
    juce::Rectangle<float> controlRect (const HitZones&, int modal, int control);
} // namespace quillotone::toolmodals
