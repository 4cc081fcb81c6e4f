#pragma once

#include "pianoroll/scope/ScopeCapture.h"
#include "pianoroll/scope/ScopeStyle.h"

#include <array>

// The oscilloscope's XY view: the right channel against the left over 30 ms, the left delayed by
// Offset, scaled to its peak, with a glow stroke and a persistence trail. Owned by its window;
// message thread.
namespace quillotone::scope
{
    class XYView
    {
    public:
        float offsetMs = 0.0f, persist = 0.0f, glow = 0.0f;
        float gain = 1.0f;
        juce::Path figure; // normalised, about -1..1
        int frame = 0;
        int activeSlider = -1;
        std::array<juce::Rectangle<float>, 3> sliders;

        // After the capture (both rings): the figure; true while something is moving.
        bool tick (const CaptureState&);
        // Frames until a trail kept at this Persist falls below 1/255.
        static int fadeFrames (float persist);
        void paint (juce::Graphics&, const ViewFrame&);
        void strokeFigure (juce::Graphics&, juce::Rectangle<float> plot, juce::Colour) const;
        void paintControls (juce::Graphics&, const ViewFrame&);
        juce::String levelText() const;
        // Index 0 Offset = 10 t ms, 1 Persist = 0.98 t, 2 Glow = 4 t, t clamped to 0..1.
        void setParameter (int index, float t);
        bool press (juce::Point<float>);
        bool drag (juce::Point<float>);
        void dropTrail() { trail = {}; }
        bool hasTrail() const { return trail.isValid(); }
        int trailRedraws = 0;

    private:
        juce::Image trail;
        int lastFrameDrawn = -1;
    };
} // namespace quillotone::scope
