// Scan layers changing on the message thread while the audio thread mixes the monitor, and loads
// stopped part-way. `make test-tsan` runs these under ThreadSanitizer.

#include "ScanFixtures.h"
#include "extraction/ScanLayerList.h"

#include <gtest/gtest.h>

using namespace scanfix;

TEST (ScanLayerThreads, LayersReplacedWhileTheAudioThreadMixes)
{
    const auto tone = soxSynth ("mix.wav", 48000.0, 1, {"synth", "1", "sine", "440"});
    ASSERT_TRUE (tone.existsAsFile());
    ScanLayerList list;
    std::atomic<bool> running{true};
    std::atomic<long> blocks{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, 256);
            double beat = 0.0;
            while (running.load())
            {
                block.clear();
                mixScanMonitorBlock (list, block, beat, 1.0 / 24000.0, false);
                beat = beat > 1.5 ? 0.0 : beat + 256.0 / 24000.0;
                blocks.fetch_add (1);
            }
        });

    std::vector<std::weak_ptr<SpectralAnalyzer>> gone;
    for (int round = 0; round < 12; ++round)
    {
        auto analyser = std::make_shared<SpectralAnalyzer>();
        auto& layer = list.appendLayer ("l", analyser, 0, tone.getFullPathName(), false);
        list.selectLayer ((int)layer.id);
        analyser->startSourceLoad (tone.getFullPathName(), 120.0, 0.0);
        if (round % 3 == 0)
        {
            ASSERT_TRUE (waitForLoad (*analyser));
        }
        // Reload while the monitor may be reading the old buffer.
        if (round % 4 == 1)
            analyser->startSourceLoad (tone.getFullPathName(), 100.0, 0.0);
        gone.push_back (analyser);
        analyser.reset();
        if (list.layers.size() > 3)
            list.removeLayer ((int)list.layers.front()->id);
        list.collectRetiredSources();
    }
    const auto before = blocks.load();
    while (blocks.load() < before + 50)
        std::this_thread::yield();
    list.clear();
    running = false;
    audio.join();
    list.collectRetiredSources();
    for (const auto& w : gone)
        EXPECT_TRUE (w.expired());
}

// The loaders publish (and retire) sample buffers while the message thread replaces, reloads and
// clears layers, which collects every layer's retired buffers, and the audio thread mixes.
TEST (ScanLayerThreads, LoadsPublishWhileLayersAreClearedAndReplaced)
{
    const auto tone = soxSynth ("short.wav", 48000.0, 1, {"synth", "0.1", "sine", "440"});
    ASSERT_TRUE (tone.existsAsFile());
    ScanLayerList list;
    std::atomic<bool> running{true};
    std::atomic<long> blocks{0}, heard{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, 256);
            double beat = 0.0;
            while (running.load())
            {
                block.clear();
                mixScanMonitorBlock (list, block, beat, 1.0 / 24000.0, false);
                if (block.getMagnitude (0, 0, block.getNumSamples()) > 0.0f)
                    heard.fetch_add (1);
                // The tone lasts 0.2 beats at 120 BPM: the block start walks over it.
                beat = beat > 0.3 ? 0.0 : beat + 256.0 / 24000.0;
                blocks.fetch_add (1);
            }
        });

    std::vector<std::weak_ptr<SpectralAnalyzer>> gone;
    for (int round = 0; round < 1000; ++round)
    {
        auto analyser = std::make_shared<SpectralAnalyzer>();
        analyser->fields.detail = 0;
        auto& layer = list.appendLayer ("l", analyser, 0, tone.getFullPathName(), false);
        analyser->startSourceLoad (tone.getFullPathName(), 120.0, 0.0);
        // The previous layer loads again, so its loader retires a buffer while this one publishes.
        if (list.layers.size() >= 2)
            if (auto& previous = list.layers[list.layers.size() - 2]->analyser; !previous->isLoadingSource())
                previous->reloadSource();
        list.selectLayer ((int)layer.id);
        gone.push_back (analyser);
        analyser.reset();
        if (round % 10 == 9)
            list.clear();
        else if (list.layers.size() > 3)
            list.removeLayer ((int)list.layers.front()->id);
    }

    // After all that the monitor still plays a loaded layer.
    auto last = std::make_shared<SpectralAnalyzer>();
    list.selectLayer ((int)list.appendLayer ("last", last, 0, tone.getFullPathName(), false).id);
    ASSERT_TRUE (load (*last, tone));
    const auto heardBefore = heard.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (heard.load() < heardBefore + 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_GE (heard.load(), heardBefore + 5);

    list.clear();
    running = false;
    audio.join();
    list.collectRetiredSources();
    for (const auto& w : gone)
        EXPECT_TRUE (w.expired());
}

TEST (ScanLayerThreads, StopDuringALoadJoinsEverything)
{
    const auto tone = soxSynth ("long.wav", 48000.0, 1, {"synth", "20", "sine", "440"});
    const auto shortTone = soxSynth ("after.wav", 48000.0, 1, {"synth", "0.5", "sine", "440"});
    for (int detail : {1, 5})
    {
        SpectralAnalyzer a;
        a.fields.detail = detail;
        a.startSourceLoad (tone.getFullPathName(), 120.0, 0.0);
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        a.stop();
        EXPECT_FALSE (a.isLoadingSource());
        // A new load after a stop runs to its end.
        ASSERT_TRUE (load (a, shortTone));
        EXPECT_NE (a.getAnalysisSnapshot(), nullptr);
    }
}
