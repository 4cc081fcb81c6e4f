#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

class AppSettings;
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
        header,
        bendRangeFirst = 10,  // + 0..3: automatic, 24, 48, 96 semitones
        expressionFirst = 20, // + 0..3: Pitch (no toggle), Pressure, Slide, Pan
        captureStandard = 30,
        captureHighSample,
        simplifyFirst = 40,   // + 0..2: Off, Musical, Geometric
        pitchStrength = 50,   // the slider tracks
        expressionStrength,
        rawAndSimplified = 60,
        lfoCapture,
        fineTuning,
        countIn,
        offsetMinus = 70,
        offsetPlus,
    };
    constexpr int bendRanges[4] = {0, 24, 48, 96};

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

    // What the panel's rows write besides the settings store. The processor may be absent.
    struct Environment
    {
        AppSettings& settings;
        QuillotoneAudioProcessor* processor = nullptr;
        std::array<bool, 4>& laneArm; // the expression panel's record switches, by lane (1 pressure, 2 slide, 3 pan)
        RollPanels& panels;
    };
    // The full press (first match, the panel takes every press): closes, moves, the pitch-bend
    // range (only with a processor), the expression arm flags, capture, simplify, the strength
    // sliders (their hit area 2 px wider and 5 px taller each side; the release saves them), the
    // switches and the timing offset (kept within -150..150 ms). Returns what the roll does next.
    struct Outcome
    {
        bool close = false, openSettings = false, startMove = false;
        int strengthSlider = -1; // the slider pressed: its drag follows
    };
    Outcome press (const HitZones& zones, juce::Point<float> p, Environment& env);
    // A strength slider's value from a point along its track (0 pitch, 1 expression); not saved.
    void setStrengthFrom (const HitZones& zones, int slider, float x, AppSettings& settings);
    // The strength slider's hit area: the track grown 2 px left and right and 5 px up and down.
    juce::Rectangle<float> strengthHitArea (juce::Rectangle<float> track);
} // namespace quillotone::midirecord
