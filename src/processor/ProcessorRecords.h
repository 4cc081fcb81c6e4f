#pragma once

#include "model/PitchPoint.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

// Small records the processor keeps for the sketch: trigger cues and modulation routes, saved
// note designs and gradients, per-row note settings, plus the curve evaluator and the beeps.
namespace quillotone
{
    constexpr int maxTriggerCues = 16;
    constexpr int maxTriggerModRoutes = 16;

    struct TriggerCue
    {
        int note = 60;
        double beat = 0.0;
        double endBeat = -1.0; // none
        uint8_t allOctaves = 0;
        uint8_t anyKey = 0;
        uint8_t enabled = 1;
        int colorIndex = 0;
        double loopDur = -1.0;
        double loopBack = -1.0;
        int sync = 0; // 0..7
        juce::String name;
    };

    // Immutable cue snapshot for the audio thread: fixed storage, no names.
    struct PublishedTriggerCues
    {
        struct Entry
        {
            int note = 60;
            double beat = 0.0;
            double endBeat = -1.0;
            uint8_t allOctaves = 0;
            uint8_t anyKey = 0;
            uint8_t enabled = 1;
            int colorIndex = 0;
            double loopDur = -1.0;
            double loopBack = -1.0;
            int sync = 0;
        };

        PublishedTriggerCues (uint64_t version, const std::vector<TriggerCue>& cues);

        uint64_t version = 0;
        std::array<Entry, maxTriggerCues> entries{};
        int count = 0;
    };

    struct TriggerModRoute
    {
        uint8_t enabled = 1;
        int source = 0;
        int sourceController = 1;
        int target = 0;
        int targetController = 1;
        uint8_t overrideValue = 0;
        double anchor = 0.5;
        int binding = 0;
        int boundCue = -1;
        std::vector<AutomationPoint> curve;
        double outMin = -12.0;
        double outMax = 12.0;
        juce::String text; // not saved

        // Sources 1 and 4 are shaped by the curve.
        bool isCurveShaped() const noexcept { return source == 1 || source == 4; }
        // What a route read without points gets: the identity line.
        static std::vector<AutomationPoint> defaultCurve();
    };

    struct SavedColourStop
    {
        uint32_t colour = 0;
        float position = 0.0f;
    };

    struct SavedDesign
    {
        juce::String name;
        uint32_t colA = 0xFF22C55E;
        uint32_t colB = 0xFF16A34A;
        uint8_t gradient = 0;
        std::vector<SavedColourStop> colStops;
    };

    struct SavedExprGradient
    {
        juce::String name;
        std::vector<SavedColourStop> stops;
    };

    struct CustomNoteRowSettings
    {
        juce::String name;
        int autoCol = 0;
        uint32_t colA = 0xFF22C55E;
    };

    // The value of an automation curve at x: linear between points without handles, otherwise a
    // cubic Bezier solved for x by at most 8 Newton steps. Allocation-free.
    double evaluateBezierCurve (const std::vector<AutomationPoint>& points, double x) noexcept;

    // Fills the buffer with a 150 ms sine beep (3 ms attack, 30 ms release, peak 0.55), reallocating
    // only when its size or channel count differ.
    void generateBeep (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate);

    // What the default interface scale is computed from.
    struct DisplayMetrics
    {
        bool present = false;
        int usableWidth = 0; // logical pixels
        int usableHeight = 0;
        int totalWidth = 0;   // logical pixels of the whole display
        double widthMm = 0.0; // physical size, 0 when unknown
        double heightMm = 0.0;
    };

    // The recommended interface scale in percent: 100..200, a multiple of 25, and small enough that
    // the editor fits the usable area.
    int defaultInterfaceScale (const DisplayMetrics& display) noexcept;
    // The main display's metrics as this platform reports them (message thread).
    DisplayMetrics mainDisplayMetrics();

    // The largest plug-in interface scale (percent) whose editor fits a display of this usable size
    // with room for the host's own window parts: 200, 175, 150, 125 or 100, else 75. A display that is
    // unknown (0) or smaller than 200 by 200 gives 100.
    int largestFittingPluginScale (int displayWidth, int displayHeight) noexcept;
    // The default plug-in scale: the smaller of the fitting and the recommended scale, never below 75.
    int defaultPluginScale (int fittingScale, int recommendedScale) noexcept;
    // Usable size of the display under the mouse pointer, else of the main display; 0 by 0 when none.
    std::pair<int, int> displayUnderMouseSize();
} // namespace quillotone
