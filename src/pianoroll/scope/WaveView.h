#pragma once

#include "pianoroll/scope/ScopeCapture.h"
#include "pianoroll/scope/ScopeStyle.h"

#include <array>
#include <cstdint>
#include <vector>

// The oscilloscope's Wave view: a still trace of the left output, its window start chosen each tick
// by the trigger mode (a note's period, the tempo grid, or just the latest samples), drawn into an
// offscreen image only when a new frame arrived. Owned by its window; message thread.
namespace quillotone::scope
{
    inline constexpr std::array<double, 5> syncDivisionBeats { 0.25, 0.5, 1.0, 2.0, 4.0 };
    const char* syncDivisionLabel (int index);

    class WaveView
    {
    public:
        int syncDivision = 2;
        float windowStart = 0.0f, windowLength = 4096.0f;
        int nowMarker = -1; // samples into the window, -1 none
        std::int64_t lastTrigger = -1;
        int lastPeriod = 0;
        int frame = 0;
        int traceRedraws = 0;
        int lockReleases = 0; // phase locks let go because the period moved // how often the image was drawn afresh (a new frame or a new image)

        // The rectangles of the last painted control row.
        std::array<juce::Rectangle<float>, 4> modeButtons;
        std::array<juce::Rectangle<float>, 2> followButtons;
        std::array<juce::Rectangle<float>, 5> divisionButtons;
        juce::Rectangle<float> learnButton;

        // After the capture: the window for the mode; true while there is something moving.
        bool tick (CaptureState&, const TransportReading&);
        // A filtered rising zero crossing near a whole number of periods after the last one.
        float findPitchTrigger (const CaptureState&, int windowLength, int period, float frequency);
        // The latest division boundary of the tempo grid, with the now-marker.
        float findSyncStart (const CaptureState&, const TransportReading&, int windowLength);

        void paint (juce::Graphics&, const ViewFrame&, const CaptureState&, juce::Colour background);
        void paintControlRow (juce::Graphics&, const ViewFrame&, const CaptureState&, const juce::String& lockedName,
                              double millis);
        juce::String statusText (const CaptureState&) const;
        juce::String levelText (const CaptureState&) const;
        // A press on the LEARN button starts a pick or cancels a pending one; true when it hit.
        bool pressLearn (CaptureState&, juce::Point<float>);
        // A press on the mode, Low/High or division buttons; true when it hit one.
        bool pressControlRow (CaptureState&, juce::Point<float>);
        void clearHits();

    private:
        std::vector<float> filtered;
        juce::Image image;
        juce::Colour imageBackground;
        int lastFrameDrawn = -1;
    };

    juce::Colour colourForLevel (const CaptureState&, float start, float length, juce::Colour accent);
    // The trace: min and max per column when a column holds more than a sample; after the marker
    // the previous cycle, and the marker as a faint bar.
    void drawWaveform (juce::Graphics&, const std::vector<float>& ring, juce::Rectangle<float> area, juce::Colour,
                       float start, float length, int marker);
    void paintWaveGrid (juce::Graphics&, juce::Rectangle<float> plot);
} // namespace quillotone::scope
