// The overlay passes the roll paints over its notes (scan banners, crosshair, key marks, the notice
// row, the quick-bar column, the swap card, the REC ARMED card and the offset pill) on an idle frame:
// together within 0.2 ms.

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/paint/NotificationOverlays.h"
#include "pianoroll/paint/QuickBarOverlays.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    using namespace quillotone;

    void OverlayPassesIdle (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QuillotoneAudioProcessor processor;
        NoteSequence sequence;
        PianoRollEditor roll (sequence, &processor);
        roll.setSize (1400, 800);
        // An idle frame with the usual things on: the crosshair, the offset pill.
        roll.getPanels().crosshairShown = true;
        roll.getPanels().crosshairPointer = { 700.0f, 400.0f };
        processor.getSketchSettings().playOffsetMs = state.range (0);
        juce::Image image (juce::Image::ARGB, 1400, 800, true);
        HitZones zones;
        RollFrame frame { .view = roll.getView(), .model = roll.getModel(), .state = roll.getState() };
        frame.panels = &roll.getPanels();
        frame.processor = &processor;
        frame.hasProcessor = true;
        frame.scanLayers = &processor.scanLayers;
        for (auto _ : state)
        {
            juce::Graphics g (image);
            overlays::drawControllerAndScanBanners (g, frame, zones);
            overlays::drawCrosshairPass (g, frame, zones);
            overlays::drawKeyMarksPass (g, frame, zones);
            overlays::drawNoticeRow (g, frame, zones);
            quickcolumn::drawQuickBarButtons (g, frame, zones);
            quickcolumn::drawSynthSwapCard (g, frame, zones);
            quickcolumn::drawRecArmPanel (g, frame, zones);
            quickcolumn::drawPlaybackOffsetPill (g, frame, zones);
        }
    }
    BENCHMARK (OverlayPassesIdle)->Arg (0)->Arg (-12)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
