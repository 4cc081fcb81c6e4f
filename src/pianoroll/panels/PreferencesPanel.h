#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AppSettings;
class QuillotoneAudioProcessor;

// The "User Preferences" panel the roll draws over itself: six tabs of rows that write the settings
// store (a few write the processor). Every paint lays it out afresh and records each control as a
// panel hit zone; the pointer functions below read those zones back, so a press always acts on what
// is on screen. Only the scroll offset and the drags in progress live between paints
// (RollPanels::preferencesScroll). Message thread.
namespace quillotone::prefs
{
    constexpr int panelIndex = 17;
    constexpr int tabCount = 6;

    // The sub numbers of the recorded zones.
    enum Sub : int
    {
        body = 0,
        closeButton = 1,
        viewportArea = 2,       // the scrolling content area (not pressable itself)
        tabFirst = 100,         // + tab index
        scrollTrack = 200,
        scrollThumb = 201,
        sliderHitFirst = 300,   // + slider index (0 trackpad, 1 wheel, 2 middle-drag zoom, 3 metronome volume)
        sliderTrackFirst = 310, // + slider index
        rowFirst = 1000,        // + row * partsPerRow + part (a segment, a chip, a link)
    };
    constexpr int partsPerRow = 16;
    constexpr int rowSub (int row, int part) { return rowFirst + row * partsPerRow + part; }

    // What the rows read and write besides the settings store, and the roll's reactions to a few
    // of them. Every hook may be empty.
    struct Environment
    {
        AppSettings& settings;
        QuillotoneAudioProcessor* processor = nullptr;
        bool plugin = false;
        juce::Component* roll = nullptr; // its window is resized by a new interface scale
        std::function<void()> navBarChanged {};        // the roll's navigation row follows the setting
        std::function<void()> timelineLengthReset {};  // auto-expand switched off: the remembered length back to 64
        std::function<void()> viewBeforeBarOneOff {};  // the view may not start before beat 0 any more
        std::function<void()> deleteAnimationsOff {};  // the running delete animations end now
        std::function<void()> headerScopeToggled {};
        std::function<void (bool on)> gamepadSwitched {};
        std::function<void (bool editKeys)> openShortcuts {}; // the roll's shortcuts list (the panel has closed)
        std::function<void (int percent)> scaleChanged {};    // after the settings took the new scale
        std::function<void (const juce::String& address)> openAddress {};
        std::function<void (const juce::File& folder)> revealFolder {};
        std::function<bool()> isFullscreen {};
        std::function<void()> toggleFullscreen {};
        std::function<bool()> isSizeLocked {}; // true: a new interface scale leaves the editor's size
        // The CLAP build hosted by Bitwig Studio shows the per-note expression switch; the editor's
        // switch writes the setting and tells what happened to the own synth.
        bool bitwigClap = false;
        std::function<void (bool on)> noteExpressionsSwitched {};
    };

    // The tab on show: "prefsTab2" clamped to 0..5.
    int shownTab (const AppSettings& settings);

    // The paint pass (the roll calls it while the panel is open).
    void drawPreferencesPanel (juce::Graphics&, const RollFrame&, HitZones&);
    // The same with the environment given (tests, and the pass itself).
    void draw (juce::Graphics&, const RollFrame&, HitZones&, const Environment&);

    // A press while the panel is open. Returns false when it closed the panel (open is cleared).
    // Every press is consumed.
    bool press (const HitZones&, RollPanels& panels, juce::Point<float> p, Environment& env);
    // A drag: the scroll thumb or the pressed slider follows.
    void drag (const HitZones&, RollPanels& panels, juce::Point<float> p, Environment& env);
    // A move: a pressed slider follows, and the hover colours take the point.
    void move (const HitZones&, RollPanels& panels, juce::Point<float> p, Environment& env);
    // The release: a slider that was dragged saves the settings once.
    void release (RollPanels& panels, Environment& env);
    // The wheel anywhere while open: scrolls by 60 px at scale 1 per unit. True when it scrolled.
    bool wheel (RollPanels& panels, float deltaY, float uiScale);

    // Slider values from a position 0..1 along the track, and back.
    void setSliderValue (int index, float position, Environment& env);
    float sliderPosition (int index, const Environment& env);

    // A recorded control (empty when not painted).
    juce::Rectangle<float> controlRect (const HitZones&, int sub);
    bool isClickable (const HitZones&, juce::Point<float> p);
} // namespace quillotone::prefs
