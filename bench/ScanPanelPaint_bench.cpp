// The scan panel's paint for each of its tabs over a layer list of five, and the Scan Audio dialog
// with its 600-peak waveform: each within 2 ms a paint at 1000 x 800.

#include "extraction/ScanLayerList.h"
#include "pianoroll/scan/ScanAudioDialog.h"
#include "pianoroll/scan/ScanPanel.h"
#include "settings/AppSettings.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
    void BM_ScanPanelTab (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        ScanLayerList list;
        for (int i = 0; i < 5; ++i)
        {
            auto& layer = list.appendLayer ("layer " + juce::String (i), std::make_shared<SpectralAnalyzer>(), 0, {}, false);
            list.selectLayer ((int)layer.id);
        }
        quillotone::scan::ScanPanel panel;
        panel.advancedOpen = true;
        quillotone::scan::ScanPanelScene scene;
        scene.noteArea = {60.0f, 40.0f, 940.0f, 760.0f};
        scene.gridRight = 1000.0f;
        scene.layers = &list;
        double smoothing = 0.09, quantize = 0.22;
        scene.traceSmoothing = &smoothing;
        scene.traceQuantize = &quantize;
        AppSettings::instance().setScanPanelTab ((int)state.range (0));
        juce::Image image (juce::Image::ARGB, 1000, 800, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            panel.paint (g, scene);
            benchmark::DoNotOptimize (panel.rects);
        }
        list.clear();
    }
    BENCHMARK (BM_ScanPanelTab)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

    void BM_ScanAudioDialog (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        quillotone::ScanSectionStrip section;
        quillotone::scan::ScanAudioDialog dialog (section);
        dialog.reset ("/music/loop 95 BPM.wav", 0);
        const auto n = dialog.nextRequest();
        std::vector<float> peaks (600);
        for (size_t i = 0; i < peaks.size(); ++i)
            peaks[i] = 0.5f + 0.5f * (float)std::sin ((double)i * 0.05);
        dialog.acceptOverview (n, peaks, 180.0);
        section.start = 20.0;
        section.end = 120.0;
        quillotone::scan::ScanAudioScene scene;
        scene.area = {0.0f, 0.0f, 1000.0f, 800.0f};
        scene.standalone = true;
        juce::Image image (juce::Image::ARGB, 1000, 800, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            dialog.paint (g, scene);
            benchmark::DoNotOptimize (dialog.rects);
        }
    }
    BENCHMARK (BM_ScanAudioDialog)->Unit (benchmark::kMillisecond);

    // What the dialog's paint cannot do without: the framework's dim of the roll around the dialog
    // and one blend of a dialog-sized translucent picture, each per pixel once. The dialog's own
    // figure above is read against the sum of these two.
    void BM_ScanAudioDialogFloor (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        const juce::Rectangle<int> roll (0, 0, 1000, 800);
        const auto dialog = juce::Rectangle<int> (720, 558).withCentre (roll.getCentre());
        juce::Image picture (juce::Image::ARGB, dialog.getWidth(), dialog.getHeight(), true);
        {
            juce::Graphics pg (picture);
            pg.fillAll (juce::Colour (0xFA0B0F1Au));
        }
        juce::Image image (juce::Image::ARGB, 1000, 800, true);
        const bool dim = state.range (0) == 0;
        for (auto _ : state)
        {
            juce::Graphics g (image);
            if (dim)
            {
                g.excludeClipRegion (dialog);
                g.setColour (juce::Colour (0xB8000208u));
                g.fillRect (roll);
            }
            else
                g.drawImageAt (picture, dialog.getX(), dialog.getY());
            benchmark::DoNotOptimize (image);
        }
    }
    BENCHMARK (BM_ScanAudioDialogFloor)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
