// The FX mixer panel: a whole paint with four strips at scale 2 should stay within 2 ms, and a
// meter-only tick (the output sounding, the chain unchanged) within 0.2 ms.
#include "mixer/FxMixerPanel.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <benchmark/benchmark.h>

namespace
{
    // Times the mixer panel's full paint and its meter tick, with a plain fill of the same image
    // as a yardstick. The three benchmarks share one fixture, built on first use, which loads four
    // gain effects into the processor's chain and then creates the panel and an image of its size.
    // The full paint is skipped if the effects did not load; the other two run either way. Meter
    // ticks feed a block to the processor's display first and then let the panel pick it up.
    struct MixerFixture
    {
        juce::ScopedJuceInitialiser_GUI gui;
        juce::AudioPluginFormatManager formats;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<FxMixerPanel> panel;
        juce::Image image;
        bool loaded = false;

        MixerFixture()
        {
            auto& settings = AppSettings::instance();
            // These settings are a process-wide instance and are set before the panel exists, so
            // its first layout already uses scale 2 (200 %).
            settings.isPluginInstance = false;
            settings.uiScale = 200;
            formats.addDefaultFormats();
            processor.prepareToPlay (48000.0, 512);
            // Four effects, so four occupied strips are painted.
            int reports = 0;
            const auto file = juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile ("Test Gain.vst3").getFullPathName();
            // Reports count failures as well as successes, so a missing bundle does not hold up
            // the wait below until its limit of 1000 x 10 ms = 10 s.
            for (int slot = 0; slot < 4; ++slot)
                processor.getFxChain().loadSlot (slot, file, formats, [&reports] (bool, juce::String) { ++reports; });
            for (int i = 0; i < 1000 && reports < 4; ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            // Since a report does not say whether the load worked, the outcome is read from the
            // last slot.
            loaded = processor.getFxChain().getSlot (3).plugin != nullptr;
            panel = std::make_unique<FxMixerPanel> (processor);
            panel->setVisible (true);
            // The first tick comes before the image is made, because the image takes the panel's
            // size at that point.
            panel->tick();
            image = juce::Image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
        }

        void paintOnce()
        {
            juce::Graphics g (image);
            panel->paintEntireComponent (g, false);
        }
    };

    MixerFixture& fixture()
    {
        static auto* f = new MixerFixture(); // never destroyed: the plug-in modules outlive the run
        return *f;
    }

    void BM_MixerFullPaintFourStripsScale2 (benchmark::State& state)
    {
        auto& f = fixture();
        if (!f.loaded)
        {
            state.SkipWithError ("no Test Gain bundle");
            return;
        }
        for (auto _ : state)
        {
            f.paintOnce();
            benchmark::DoNotOptimize (f.image.getPixelAt (1, 1));
        }
    }
    BENCHMARK (BM_MixerFullPaintFourStripsScale2)->Unit (benchmark::kMillisecond);

    // The floor: one opaque fill of the same image, to read the paint's time against.
    void BM_MixerImageFillReference (benchmark::State& state)
    {
        // Needs only the image, so it does not check whether the effects loaded.
        auto& f = fixture();
        for (auto _ : state)
        {
            juce::Graphics g (f.image);
            g.setColour (juce::Colour (0xC0101820u));
            g.fillRoundedRectangle (f.image.getBounds().toFloat(), 16.0f);
            benchmark::DoNotOptimize (f.image.getPixelAt (1, 1));
        }
    }
    BENCHMARK (BM_MixerImageFillReference)->Unit (benchmark::kMillisecond);

    void BM_MixerMeterTick (benchmark::State& state)
    {
        auto& f = fixture();
        juce::AudioBuffer<float> block (2, 64);
        float level = 0.1f;
        for (auto _ : state)
        {
            // The level climbs from 0.1 in steps of 0.01 and drops back once above 0.8, so each
            // tick has a new value to show and cannot pass as unchanged.
            level = level > 0.8f ? 0.1f : level + 0.01f;
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), level, 64);
            // The block must be metered before the tick, which otherwise would see the previous
            // level.
            f.processor.getBlockDisplay().meter (block);
            f.panel->tick();
            benchmark::DoNotOptimize (f.panel->getMeterLevel (0));
        }
    }
    BENCHMARK (BM_MixerMeterTick)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
