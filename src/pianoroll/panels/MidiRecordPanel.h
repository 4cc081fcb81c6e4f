#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

class QuillotoneAudioProcessor;

// The roll's recording settings panel ("Recording"): a modal card over the dimmed roll with the
// MIDI input status, the way into the editor's MIDI Settings dialog and the Done button. Painted
// only while its flag is set; its controls are recorded as panel hit zones, which the press reads
// back, so a press always tests what is on screen. Message thread.
namespace quillotone::midirecord
{
    // The panel's index in panel hit zones, and the controls recorded under it.
    constexpr int panelIndex = 16;
    enum Control
    {
        body = 0,
        closeButton,
        doneButton,
        midiSettingsButton,
    };

    // What the status box and footer say, read from the processor (null: none attached).
    struct Status
    {
        bool plugin = false;
        juce::String line1, line2, footer;
        bool line1Warning = false, receiving = false, armed = false;
    };
    Status readStatus (QuillotoneAudioProcessor* processor, juce::uint32 nowMs);

    // Panel size in units and its rectangle in a roll of the given size (centred, kept 4 px in).
    constexpr float widthUnits = 736.0f;
    float heightUnits();
    juce::Rectangle<float> panelRect (float rollWidth, float rollHeight, float uiScale);

    // The paint pass.
    void drawPanel (juce::Graphics&, const RollFrame&, HitZones&);

    // What a press while the panel is open does.
    enum class PressResult
    {
        nothing,      // inside the panel, on no control
        close,        // the close button, Done, or outside the panel
        openSettings, // "MIDI Settings": close, then the editor's dialog
    };
    PressResult pressAt (const HitZones& zones, juce::Point<float> p);
} // namespace quillotone::midirecord
