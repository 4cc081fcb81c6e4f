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
