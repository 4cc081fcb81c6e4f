// The roll's scan pictures at 1920 x 1080: eight visible layers with their fine pictures made
// (aimed at 16 ms a paint), and an extraction preview of 10,000 notes (16 ms).

#include "extraction/ScanLayerList.h"
#include "extraction/SpectralAnalyzer.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/paint/ExtractPreviewPass.h"
#include "pianoroll/paint/ScanLayerPass.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace
{
    juce::ScopedJuceInitialiser_GUI* gui = nullptr;

    // Four seconds of a gliding tone with two overtones, as a 22.05 kHz wav.
    juce::File writeGlide()
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("scan-layer-bench.wav");
        file.deleteFile();
        const double rate = 22050.0;
        juce::AudioBuffer<float> buffer (1, (int) (rate * 4.0));
        double phase = 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double hz = 220.0 * std::pow (2.0, 2.0 * i / buffer.getNumSamples());
            phase += 2.0 * juce::MathConstants<double>::pi * hz / rate;
            buffer.setSample (0, i, (float) (0.3 * std::sin (phase) + 0.15 * std::sin (2.0 * phase) + 0.07 * std::sin (3.0 * phase)));
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 1, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    // A 1920 x 1080 roll laid out by one whole paint, and the opaque frame it painted.
    juce::Image paintedRoll (PianoRollEditor& roll)
    {
        roll.setSize (1920, 1080);
        juce::Image image (juce::Image::RGB, 1920, 1080, true);
        juce::Graphics g (image);
        roll.paintEntireComponent (g, true);
        return image;
    }

    template <typename Condition>
    bool waitUntil (Condition done, int seconds = 120)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    void DrawSpectrogramLayers (benchmark::State& state)
    {
        NoteSequence sequence;
        PianoRollEditor roll (sequence, nullptr);
        auto image = paintedRoll (roll);
        const auto file = writeGlide();
        ScanLayerList layers;
        for (int k = 0; k < 8; ++k)
        {
            auto analyser = std::make_shared<SpectralAnalyzer>();
            auto& layer = layers.appendLayer ("glide " + juce::String (k), analyser, 0, file.getFullPathName(), false);
            layer.opacity = 0.5f;
            analyser->startSourceLoad (file.getFullPathName(), 120.0, 0.0);
            if (!waitUntil ([&] { return !analyser->isLoadingSource() && analyser->isAnalysisComplete() && analyser->getColourView().image.isValid(); }))
            {
                state.SkipWithError ("a layer's analysis did not finish");
                return;
            }
        }
        layers.selectLayer ((int) layers.layers.front()->id);
        quillotone::RollFrameColours colours;
        quillotone::RollFrame frame { .view = roll.getView(), .model = roll.getModel(), .state = roll.getState(), .colours = colours };
        quillotone::ScanPaintCache cache;
        frame.scanLayers = &layers;
        frame.scanPaintCache = &cache;
        quillotone::HitZones zones;
        const auto once = [&] {
            juce::Graphics g (image);
            quillotone::drawSpectrogramLayer (g, frame, zones);
        };
        // The fine pictures asked for and made before the timing: a paint draws prepared images only.
        once();
        if (!waitUntil ([&] { once(); return cache.fineDrawn == 8; }))
        {
            state.SkipWithError ("the fine pictures were not made");
            return;
        }
        const bool rebuild = state.range (0) != 0;
        for (auto _ : state)
        {
            if (rebuild)
                cache.layerCompositeKey.clear(); // as when a layer's new fine picture has just come
            once();
        }
        state.counters["fine"] = cache.fineDrawn;
        layers.clear();
    }
    // Arg 0: the same pictures paint after paint; arg 1: the layers blended anew every paint.
    BENCHMARK (DrawSpectrogramLayers)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

    // A long sung take's extraction: 10,000 notes one after another (a quarter beat each, a step
    // or two apart, every fourth bent). Arg 0: the roll's default view over them; arg 1: zoomed out
    // so far that every note is in view at once (five notes a pixel column).
    void DrawExtractPreview (benchmark::State& state)
    {
        NoteSequence sequence;
        PianoRollEditor roll (sequence, nullptr);
        auto image = paintedRoll (roll);
        std::mt19937 rng (3);
        std::uniform_real_distribution<double> bend (-1.0, 1.0);
        std::uniform_int_distribution<int> step (-2, 2);
        std::vector<NoteData> preview (10000);
        int pitch = 64;
        for (size_t i = 0; i < preview.size(); ++i)
        {
            auto& n = preview[i];
            pitch = std::clamp (pitch + step (rng), 52, 76);
            n.noteNumber = pitch;
            n.startBeat = 0.25 * (double) i;
            n.lengthBeats = 0.22;
            if (i % 4 == 0)
                for (int p = 0; p < 4; ++p)
                {
                    PitchPoint pt;
                    pt.time = p / 3.0;
                    pt.value = 0.3 * bend (rng);
                    n.pitchPoints.push_back (pt);
                }
        }
        if (state.range (0) == 1)
            roll.getView().zoomX = 0.005f;
        quillotone::RollFrameColours colours;
        quillotone::RollFrame frame { .view = roll.getView(), .model = roll.getModel(), .state = roll.getState(), .colours = colours };
        frame.extractPreview = &preview;
        quillotone::HitZones zones;
        for (auto _ : state)
        {
            juce::Graphics g (image);
            quillotone::drawExtractPreview (g, frame, zones);
        }
    }
    BENCHMARK (DrawExtractPreview)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI init;
    gui = &init;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
