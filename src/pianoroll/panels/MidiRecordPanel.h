#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

class AppSettings;
class QuillotoneAudioProcessor;

// The roll's recording settings panel ("Recording"): a modal card over the dimmed roll with the
// MIDI input status, the way into the editor's MIDI Settings dialog, the rows that decide how
// played MIDI is captured and reduced, and the Done button. Painted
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
        simplifyFirst = 40,   // + 0..2: Musical, Geometric, Off (the setting's values)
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

    // Panel width in units; its height is measured by each paint (760 units before the first).
    constexpr float widthUnits = 736.0f, firstHeightUnits = 760.0f;
    // The height the content asks for: 72 units under the lowest content, within 200..1500 units.
    float heightForContent (float contentUnits);
    // The panel in a roll of the given size: centred, moved by the header drag, kept 4 px inside
    // the roll's edges (the left and top edges win when the roll is smaller than the panel).
    juce::Rectangle<float> panelRect (float rollWidth, float rollHeight, float uiScale, float storedHeight, juce::Point<float> offset);

    // The texts the rows show for a value.
    juce::String offsetText (int ms);                // "+5 ms", "0 ms", "-150 ms"
    juce::String pitchStrengthText (float strength); // "100% - keeps pitch detail above ~8 cents"
    juce::String expressionStrengthText (float strength);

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
    // Whether p lies on one of the panel's controls (the pointing hand shows there).
    bool isOverControl (const HitZones& zones, juce::Point<float> p);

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
