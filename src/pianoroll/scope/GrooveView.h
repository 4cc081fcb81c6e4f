#pragma once

#include "pianoroll/scope/ScopeStyle.h"

#include <functional>
#include <vector>

// The oscilloscope's Groove view: a clock of the beat with a dot for every note the playhead
// passes, at its onset's angle within the beat, further out and brighter when louder; dots fade,
// or with SUSTAIN orbit while their note sounds. Notes come from the roll, no audio. Owned by its
// window; message thread.
namespace quillotone::scope
{
    // One note onset as the roll reports it: where it falls in its beat, its strength 0..1, its span.
    struct GrooveHit
    {
        float offset = 0.0f, strength = 0.0f;
        double start = 0.0, end = 0.0;
    };

    class GrooveView
    {
    public:
        static constexpr int maxDots = 160;
        struct Dot
        {
            float dx = 0.0f, dy = 1.0f; // sin and cos of the angle: phase 0 straight down
            float velocity = 0.0f;
            double born = 0.0; // ms
            float phase = 0.0f;
            double start = 0.0, end = 0.0;
            bool sustaining = false;
        };

        double lastQueryBeat = -1.0;
        float fade = 1.2f; // s, 0.15..4
        bool sustain = false;
        double lastBeatSeen = -1.0, lastBeatChangedMs = 0.0;
        bool fadeDrag = false;
        juce::Rectangle<float> fadeTrack, sustainToggle;
        std::vector<Dot> dots;

        using Hits = std::function<std::vector<GrooveHit> (double, double)>;
        // One tick at the clock's now (ms); true while any dot remains.
        bool tick (const std::function<double()>& playheadBeat, const Hits& hits, double nowMs);
        void paint (juce::Graphics&, const ViewFrame&, double nowMs) const;
        void paintControls (juce::Graphics&, const ViewFrame&);
        // FADE and SUSTAIN presses; true when one was hit.
        bool press (juce::Point<float>, double nowMs);
        bool drag (juce::Point<float>);
    };
} // namespace quillotone::scope
