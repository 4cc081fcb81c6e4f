#pragma once

#include "pianoroll/core/LiveAudition.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <vector>

class AppSettings;

// The Perform tool's overlay: the stroke recorded so far with its band, the hint pill, the gear
// and its settings panel (Reduction, the pitch and expression detail sliders, LFO Capture; shared
// with MPE recording), and the pitch at the pointer. The painter records the rectangles the Perform presses read. Message thread.
namespace quillotone
{
    struct PerformOverlayState
    {
        using R = juce::Rectangle<float>;
        R pill, gear, panel;
        std::array<R, 3> modes {};
        R detailTrack, expressionTrack, lfoCapture; // the pitch and the expression strength sliders
        bool panelOpen = false;
        int activeSlider = -1; // 0 pitch, 1 expression strength being dragged; -1 none

        const R& sliderTrack (int index) const noexcept { return index == 1 ? expressionTrack : detailTrack; }
    };

    struct PerformOverlayView
    {
        std::array<float, 4> noteArea {}; // x, y, w, h
        int rollWidth = 0;
        float rowHeight = 10.0f;
        std::function<float (double)> beatToX;
        std::function<float (double)> pitchToY; // the row's top
        const std::vector<live::PerformSample>* samples = nullptr;
        bool recording = false, playing = false;
        double playheadBeat = 0.0;
        juce::Point<float> pointer { -1.0f, -1.0f };
        double pointerPitch = 60.0; // the fractional pitch under the pointer
        juce::String pointerLabel;  // its note name and cents
        juce::Colour accent { 0xFF22C55E };
        int mode = 0;
        float strength = 1.0f, strengthExpr = 0.75f;
        bool captureLfos = true;
    };

    namespace performoverlay
    {
        // The hint pill's text for the transport and the recording.
        juce::String hintText (bool recording, bool playing);
        const char* modeDescription (int mode);

        // A left press with the Perform tool, before any recording: true when the overlay took it
        // (the press ends there); an outside press closes the open panel and goes on.
        bool press (PerformOverlayState&, juce::Point<float>, AppSettings&);
        // The active strength slider follows the pointer (unsaved until the release).
        void dragDetail (PerformOverlayState&, float x, AppSettings&);
        // Ends the slider drag, saving the value once.
        void release (PerformOverlayState&, AppSettings&);
    } // namespace performoverlay

    void drawPerformOverlay (juce::Graphics&, PerformOverlayState&, const PerformOverlayView&);
} // namespace quillotone
