// The scan panel's paint for each of its tabs over a layer list of five (each within 2 ms a paint
// at 1000 x 800), and the Scan Audio dialog with its 600-peak waveform. The dialog's frames in the
// window (BM_ScanAudioDialogFrame) are timed over a real roll of 1000 x 800 as the window paints
// them, the event that asks for the frame included: the steady frames a user sees while using the
// dialog within 2 ms; the first frame after opening, which draws the roll behind it, reported beside.
// BM_ScanAudioDialog times the dialog over a picture of the roll alone (a snapshot of the roll
// outside its window, which draws everything afresh), against its floor below.

#include "extraction/ScanLayerList.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/scan/RollExtraction.h"
#include "pianoroll/scan/ScanAudioDialog.h"
#include "pianoroll/scan/ScanPanel.h"
#include "settings/AppSettings.h"
#include "support/WindowDamage.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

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

    // The dialog open over a roll of 200 notes in a window of 1000 x 800, its overview of 600
    // peaks read, the first frame painted.
    struct DialogInWindow
    {
        NoteSequence sequence;
        std::unique_ptr<PianoRollEditor> roll;
        std::unique_ptr<testenv::WindowDamage> window;

        DialogInWindow()
        {
            for (int i = 0; i < 200; ++i)
                sequence.addNote (40 + (i * 7) % 40, 0.25 * i, 1.0);
            roll = std::make_unique<PianoRollEditor> (sequence, nullptr);
            roll->setSize (1000, 800);
            window = std::make_unique<testenv::WindowDamage> (*roll);
            window->paintDamage();
            window->paintDamage(); // the roll's caches settled
            auto& x = roll->getExtraction();
            x.standaloneForTests = true;
            x.beginAudioScan ("/nonexistent/loop 95 BPM.wav");
            auto& dialog = x.scanAudioDialog();
            std::vector<float> peaks (600);
            for (size_t i = 0; i < peaks.size(); ++i)
                peaks[i] = 0.5f + 0.5f * (float) std::sin ((double) i * 0.05);
            dialog.acceptOverview (dialog.request, peaks, 180.0);
            x.repaintScanDialog();
            window->paintDamage();
        }
        ~DialogInWindow()
        {
            window.reset();
            roll.reset();
        }

        juce::MouseEvent at (juce::Point<float> p, juce::ModifierKeys mods = {}, bool dragged = false) const
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f,
                                     0.0f, 0.0f, roll.get(), roll.get(), now, p, now, 1, dragged);
        }
        const quillotone::scan::ScanConfirmRects& rects() { return roll->getExtraction().scanAudioDialog().rects; }
    };

    // 0: the first frame after opening (the roll behind drawn, dimmed, the dialog over it);
    // 1: a drag step of the section's end; 2: a choice clicked (a channel segment); 3: the pointer
    // moved over the dialog; 4: the window exposed (all of it from the kept frame); 5: the whole
    // roll repainted by itself (as its timer does once when it goes idle after a move or a drag):
    // the roll behind drawn again into the kept frame.
    void BM_ScanAudioDialogFrame (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        DialogInWindow f;
        auto& roll = *f.roll;
        auto& window = *f.window;
        const auto strip = f.rects().strip;
        const float y = strip.getCentreY();
        const auto left = juce::ModifierKeys::leftButtonModifier;
        if (state.range (0) == 1)
            roll.mouseDown (f.at ({strip.getRight() - 1.0f, y}, left)); // the end handle
        const auto before = roll.getExtraction().scanDialogFrame().counts;
        int step = 0;
        for (auto _ : state)
        {
            ++step;
            switch (state.range (0))
            {
                case 0:
                    roll.getExtraction().scanDialogFrame().release();
                    window.damageAll();
                    break;
                case 1: roll.mouseDrag (f.at ({strip.getRight() - 40.0f - (float) (step % 8) * 20.0f, y}, left, true)); break;
                case 2:
                {
                    const auto p = f.rects().channels[(size_t) (1 + step % 2)].getCentre();
                    roll.mouseDown (f.at (p, left));
                    roll.mouseUp (f.at (p));
                    break;
                }
                case 3: roll.mouseMove (f.at (step % 2 == 0 ? f.rects().scan.getCentre() : strip.getCentre())); break;
                case 4: window.damageAll(); break;
                default: roll.repaint(); break;
            }
            benchmark::DoNotOptimize (window.paintDamage());
        }
        if (state.range (0) == 1)
            roll.mouseUp (f.at ({strip.getRight() - 40.0f, y}));
        const auto& counts = roll.getExtraction().scanDialogFrame().counts;
        // Per frame: how often the roll behind was drawn, and a part of the dialog alone.
        state.counters["roll drawn"] = benchmark::Counter ((double) (counts.behindPaints - before.behindPaints) / (double) state.iterations());
        state.counters["part drawn"] = benchmark::Counter ((double) (counts.dialogPaints - before.dialogPaints) / (double) state.iterations());
    }
    BENCHMARK (BM_ScanAudioDialogFrame)->DenseRange (0, 5)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
