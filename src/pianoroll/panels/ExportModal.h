#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <functional>

class AppSettings;

// The "Export" modal the roll draws over itself: a MIDI tab (format, range, bend range, expression,
// the drag card and EXPORT TO FILE), an AUDIO tab (the editor's render values and RENDER) and a
// SKETCH tab (save). Every paint lays it out and records its controls as panel hit zones; the press
// reads them back. Message thread.
namespace quillotone::exportmodal
{
    constexpr int panelIndex = 21;
    enum Sub : int
    {
        body = 0,
        closeButton = 1,
        tabFirst = 10,        // + tab 0..2
        formatFirst = 20,     // + layout 0..4
        rangeFirst = 30,      // + range 0..3
        bendMinus = 40,
        bendPlus = 41,
        expressionFirst = 42, // + 0 pressure, 1 slide, 2 pan
        oneTrackRow = 45,
        dragArea = 46,
        exportToFile = 47,
        audioCellFirst = 50,  // + row * 3 + cell (format, bit depth, sample rate, range)
        tailMinus = 62,
        tailPlus = 63,
        normalizeRow = 64,
        effectsRow = 65,
        renderButton = 66,
        cancelButton = 70,
        saveSketchButton = 71,
    };

    // What the modal reads besides the settings: worked out from the frame by the paint, from the
    // roll by the press.
    struct Facts
    {
        bool rangeAvailable[4] = {true, false, false, false}; // ALL, LOOP, SELECTION, SONG
        int noteCount[3] = {};                                // non-ghosted notes in ALL, LOOP, SELECTION
        int layout = 3;                                       // the resolved MIDI layout 0..4
        bool canRender = false;
        bool audioRangeAvailable[3] = {true, false, false};   // All, Loop, Selection
        bool hasProcessor = false;
        int rotationFirst = 2, rotationLast = 16;
        juce::String audioStatus;
    };
    Facts factsOf (const RollFrame& f);
    Facts factsFor (const RollView&, const RollModel&, const RollState&, QuillotoneAudioProcessor*, bool playing);

    // The MIDI tab's last line in the multi-channel layout: the channels that notes on Auto rotate
    // over. Empty for other layouts and without a processor.
    juce::String rotationLine (const Facts& facts);

    // The modal's rectangle for the tab on show, in a roll of w x h.
    juce::Rectangle<int> modalBounds (const RollPanels& panels, const Facts& facts, int rollWidth, int rollHeight, float uiScale);
    // "3 notes · MPE ±48 · whole sketch".
    juce::String dragSummary (const Facts& facts, const AppSettings& settings);

    void drawExportModal (juce::Graphics&, const RollFrame&, HitZones&);

    // What a press asks of the roll's owner.
    struct Actions
    {
        std::function<void (int layout)> exportMidi;
        std::function<void()> render, saveSketch;
        std::function<void (const juce::String& text)> status;
    };
    // A press while the modal is open; every press is consumed. The modal closes itself where it should.
    void press (const HitZones&, RollPanels& panels, const Facts& facts, juce::Point<float> p, AppSettings& settings, const Actions& actions);

    juce::Rectangle<float> controlRect (const HitZones&, int sub);
} // namespace quillotone::exportmodal
