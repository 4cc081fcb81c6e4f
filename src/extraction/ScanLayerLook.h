#pragma once

// Look operations on one scan layer's analyser that the scan panel and the Scan Audio dialog share:
// the gradient stops of the colour strip, switching the custom gradient on and off, the colour and
// level the panel draws at a point of the level axis, and a quick peak overview of an audio file.
// Message thread, except readWaveformOverview (any thread; it touches nothing shared).

#include "extraction/ScanLayerList.h"
#include "extraction/SpectralAnalyzer.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quillotone::scan
{
    constexpr int kMaxGradientStops = 8;

    // The layer list's order, visibility and solo as the LAYERS tab changes them.
    // Swaps the layer with the one delta places on (limited to the list), the layers between
    // keeping their places; false, with nothing changed, when the id is unknown or nothing moves.
    // The A/B compare pair stays: it names its layers by id.
    bool moveLayer (ScanLayerList&, int id, int delta);
    // Shows or hides one layer; an unknown id changes nothing.
    void setLayerVisible (ScanLayerList&, int id, bool visible);
    // On: that layer alone is solo, and visible. Off: no layer is solo.
    void setSoloLayer (ScanLayerList&, int id, bool on);

    // Asks the scan load running on the analyser to stop: the previous request flag, or false
    // without touching it when no load runs. The loader reads the flag on its own thread.
    bool requestScanCancel (SpectralAnalyzer&);

    // The colour the layer shows at level t: its custom table while the custom gradient is in effect,
    // else its scheme (with the theme accent for the accent scheme).
    juce::Colour scanColourAt (const SpectralAnalyzer&, float t);
    // The level curve at x (0: -90 dB, 1: the reference): the custom points while on, else the
    // simple curve of threshold, knee and brightness.
    float scanCurveLevelAt (const SpectralAnalyzer&, float x);

    // A new stop at t (kept 0.01..0.99) in the colour shown there, in order; its index, or -1 at 8 stops.
    int addGradientStop (SpectralAnalyzer&, float t);
    // Moves an inner stop to t, 0.01 inside its neighbours; the end stops stay at 0 and 1.
    void moveGradientStop (SpectralAnalyzer&, int index, float t);
    // Removes an inner stop of a list of at least 3; false when nothing went.
    bool removeGradientStop (SpectralAnalyzer&, int index);

    // Off: back to the layer's scheme. On: the custom gradient, its stops first taken from the
    // scheme's colours the very first time (later switches keep the user's colours).
    void setScanLayerThemeColours (SpectralAnalyzer&, bool on);

    // The waveform overview: 600 peaks of |sample| (largest over the channels) and the length in
    // seconds; empty and 0 when the path is no readable regular audio file (a pipe or a device would
    // block the reader for ever, so only regular files are opened).
    struct WaveformOverview
    {
        static constexpr int kPeaks = 600;
        std::vector<float> peaks;
        double duration = 0.0;
    };
    WaveformOverview readWaveformOverview (const juce::String& path);
} // namespace quillotone::scan
