#pragma once

#include "pianoroll/scope/ScopeCapture.h"
#include "pianoroll/scope/ScopeStyle.h"

#include <array>
#include <vector>

// The oscilloscope's Chord view: the roll's current chord as a three-dimensional Lissajous curve
// (the lowest note on one axis, a middle and the highest on the others), spun freely or with the
// transport, orbited by the mouse and drawn in six depth bands; the bottom row names each interval
// as a just ratio. Owned by its window; message thread.
namespace quillotone::scope
{
    class ChordView
    {
    public:
        static constexpr int curvePoints = 1401;
        std::vector<double> pitches;
        std::vector<std::array<float, 3>> points;
        float maxRadius = 0.001f;
        float pitch = 0.35f, yaw = 0.0f;
        bool orbiting = false;
        juce::Point<float> orbitFrom;
        float pitchAtPress = 0.0f, yawAtPress = 0.0f;
        float spinSpeed = 0.004f; // rad per tick, 0..0.02
        bool spinSync = false;
        int spinDivision = 2;
        float spinOffset = 0.0f;
        double freeBeat = 0.0, lastReadingMs = 0.0;
        bool spinDrag = false;
        juce::Rectangle<float> spinTrack, syncButton;

        // One tick; true while there is a curve. nowMs from the high-resolution clock.
        bool tick (const std::function<std::vector<double>()>& chordPitches, const TransportReading&, double tempo, double nowMs);
        void buildCurve (double nowMs);
        // The rotation locked to the transport, 0..2 pi; advances the free-running beat.
        float syncedSpinAngle (const TransportReading&, double tempo, double nowMs);
        void setSpinFromSlider (float x);
        static juce::String spinDivisionName (int index);
        // The intervals above the lowest note as just ratios, and the source.
        juce::String intervalText() const;

        void paint (juce::Graphics&, const ViewFrame&);
        void paintControls (juce::Graphics&, const ViewFrame&);
        bool pressControls (juce::Point<float>, const TransportReading&, double tempo, double nowMs);
        void startOrbit (juce::Point<float>);
        void dragOrbit (juce::Point<float>, const TransportReading&, double tempo, double nowMs);
        void resetOrbit() { pitch = 0.35f, yaw = 0.0f; }

    private:
        std::array<juce::Path, 6> bands;
    };
} // namespace quillotone::scope
