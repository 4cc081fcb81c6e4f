#pragma once

#include "transforms/PitchSimplify.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quillotone
{

// The floating "SIMPLIFY PITCH" panel over the roll: MODE, PRESET, STRENGTH, CURVE FIT, and under
// ADVANCED the value quantize (per 12-note or EDO grid), LEVELS ONLY, TIME SNAP and its REACH, with
// what the last preview did above the rows. It draws everything itself and hit-tests the rectangles
// paint records. Every change of a setting runs onPreview (the owner re-simplifies the kept curves);
// APPLY (Return) runs onApply, CANCEL, the close cross and Escape onCancel. The top strip moves it.
class PitchSimplifyDialog : public juce::Component
{
public:
    PitchSimplifyDialog();
    static constexpr int baseWidth = 440, baseHeight = 216, advancedHeight = 308;

    PitchSimplifySettings settings;
    std::function<void()> onPreview, onApply, onCancel;
    int timeSnapIndex = 0;      // 0..5 into the time-snap table
    double reachFraction = 0.5; // the REACH slider, 0..1 of half a grid step
    // What the last preview did, written by the owner (errors in cents).
    int noteCount = 0, pointsBefore = 0, pointsAfter = 0;
    double maxErrorCents = 0.0, rmsErrorCents = 0.0;
    // One step of the roll's pitch grid in semitones, and whether that grid is an EDO other than 12.
    double unitStep = 1.0;
    bool edoGrid = false;
    int dragTarget = 0; // 0 none, 1 STRENGTH, 2 REACH
    bool movingPanel = false;

    // Whether ADVANCED is open, for every pitch simplify panel for the rest of the run.
    static bool advancedExpanded;

    static constexpr int timeSnapCount = 6;
    static double timeSnapGrid (int index) noexcept;
    static const char* timeSnapLabel (int index) noexcept;

    // The time-snap choice and reach from the settings (at opening), then applyTimeSnap.
    void syncTimeSnapFromSettings();
    // The settings' grid and reach from the choice: reach up to half a grid step; off keeps 0.25, 0.
    void applyTimeSnap();
    // The quantize options of the grid shown (steps in semitones, OFF first).
    std::vector<double> quantizeSteps() const;
    // The PRESET shown selected (LEAN, BALANCED, DETAIL: the strength within 0.01 of 0.85, 0.5, 0.2), else -1.
    int presetIndex() const;
    int quantizeIndex() const;
    juce::String quantizeLabel (int index) const;
    // "2.5¢ tolerance" for the strength.
    juce::String toleranceText() const;
    juce::String statisticsText() const;
    juce::String errorText() const;
    // ceil (216 s), or ceil (308 s) with ADVANCED open.
    int preferredHeight() const;
    void notifyChanged();

    // The hit rectangles the last paint recorded.
    struct Hits
    {
        juce::Rectangle<float> close, apply, cancel, curveFit, levelsOnly, advanced, strengthTrack, reachTrack;
        std::array<juce::Rectangle<float>, 2> mode;
        std::array<juce::Rectangle<float>, 3> preset;
        std::array<juce::Rectangle<float>, 6> quantize, timeSnap;
    };
    const Hits& getHits() const noexcept { return hits; }
    // The colour the error text was last painted in.
    juce::Colour getErrorColour() const noexcept { return errorColour; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    float scale() const noexcept;
    void setFromSlider (float x);
    void toggleAdvanced();
    bool clickable (juce::Point<float>) const;

    Hits hits;
    juce::Colour errorColour;
    juce::Point<int> pressAt, panelAtPress;
    juce::Point<float> hover { -1.0f, -1.0f };
};

} // namespace quillotone
