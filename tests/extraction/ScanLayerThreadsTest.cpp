// Scan layers changing on the message thread while the audio thread mixes the monitor, and loads
// stopped part-way. `make test-tsan` runs these under ThreadSanitizer.

#include "ScanFixtures.h"
#include "extraction/ScanLayerList.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

// Two layers reload over and over while the message thread adds and removes others 1,000 times
// (each change collects every layer's retired buffers) and the audio thread mixes the active one.
// The background layer's loader retires its old buffer while the message thread collects, which
// ThreadSanitizer reports unless both sides take the source lock. The active layer alternates a
// 48 kHz and a 16 kHz file of 0.1 s, and the monitor plays 0.08 s in: the 16 kHz samples played at
// the 48 kHz rate would be read past their end, so a silent block means samples paired with
// another load's rate.
TEST (ScanLayerThreads, ReloadsPublishWhileOtherLayersAreReplaced)
{
    const auto high = soxSynth ("rate48.wav", 48000.0, 1, {"synth", "0.1", "sine", "440"});
    const auto low = soxSynth ("rate16.wav", 16000.0, 1, {"synth", "0.1", "sine", "440"});
    ASSERT_TRUE (high.existsAsFile());
    ASSERT_TRUE (low.existsAsFile());

    ScanLayerList list;
    auto monitored = std::make_shared<SpectralAnalyzer>();
    auto background = std::make_shared<SpectralAnalyzer>();
    for (auto* a : {monitored.get(), background.get()})
    {
        a->fields.detail = 0;
        ASSERT_TRUE (load (*a, high));
    }
    list.appendLayer ("background", background, 0, high.getFullPathName(), false);
    list.selectLayer ((int)list.appendLayer ("monitored", monitored, 0, high.getFullPathName(), false).id);

    std::atomic<bool> running{true};
    std::atomic<long> blocks{0}, silent{0};
    std::thread audio (
        [&]
        {
            // Short blocks, so that the monitor looks at the published buffer often.
            juce::AudioBuffer<float> block (1, 16);
            while (running.load())
            {
                block.clear();
                mixScanMonitorBlock (list, block, 0.16, 1.0 / 24000.0, false);
                if (block.getMagnitude (0, 0, block.getNumSamples()) == 0.0f)
                    silent.fetch_add (1);
                blocks.fetch_add (1);
            }
        });

    int monitoredLoads = 0, backgroundLoads = 0;
    for (int round = 0; round < 1000 || monitoredLoads < 40 || backgroundLoads < 40; ++round)
    {
        if (!monitored->isLoadingSource())
            monitored->startSourceLoad ((++monitoredLoads % 2 == 0 ? high : low).getFullPathName(), 120.0, 0.0);
        if (!background->isLoadingSource())
            background->startSourceLoad ((++backgroundLoads % 2 == 0 ? high : low).getFullPathName(), 120.0, 0.0);
        auto other = std::make_shared<SpectralAnalyzer>();
        const int id = (int)list.appendLayer ("other", other, 0, high.getFullPathName(), false).id;
        list.collectRetiredSources();
        list.removeLayer (id);
    }
    ASSERT_TRUE (waitForLoad (*monitored));
    ASSERT_TRUE (waitForLoad (*background));
    const auto before = blocks.load();
    while (blocks.load() < before + 50)
        std::this_thread::yield();
    running = false;
    audio.join();

    EXPECT_EQ (silent.load(), 0) << "of " << blocks.load() << " blocks";
    // With the audio thread gone, every replaced buffer can be freed.
    list.collectRetiredSources();
    EXPECT_EQ (monitored->getRetiredSampleCount(), 0u);
    EXPECT_EQ (background->getRetiredSampleCount(), 0u);
    list.clear();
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
        // Stopped in the middle: once the load has made a start on the twenty seconds.
        ASSERT_TRUE (testenv::waitFor ([&a] { return a.getLoadProgress() > 0.0f || !a.isLoadingSource(); }));
        ASSERT_TRUE (a.isLoadingSource()) << "the load ended before the stop";
        a.stop();
        EXPECT_FALSE (a.isLoadingSource());
        // A new load after a stop runs to its end.
        ASSERT_TRUE (load (a, shortTone));
        EXPECT_NE (a.getAnalysisSnapshot(), nullptr);
    }
}

// The scan panel's cancel of a running load comes from the message thread while the loader decodes
// (and, for a file at another tempo, stretches): the load ends without an analysis, and the next
// load runs to its end.
TEST (ScanLayerThreads, ACancelFromAnotherThreadEndsTheLoad)
{
    const auto tone = soxSynth ("cancelled.wav", 44100.0, 1, {"synth", "300", "sine", "330"});
    const auto shortTone = soxSynth ("after-cancel.wav", 44100.0, 1, {"synth", "0.5", "sine", "440"});
    ASSERT_TRUE (tone.existsAsFile() && shortTone.existsAsFile());
    for (const double sourceBpm : {-1.0, 100.0})
    {
        SCOPED_TRACE (sourceBpm);
        SpectralAnalyzer a;
        a.fields.sourceBpm.store (sourceBpm);
        a.fields.stretchToBpm.store (sourceBpm > 0.0);
        std::atomic<bool> started{false}, asked{false};
        std::thread canceller ([&]
        {
            while (!started.load())
                std::this_thread::yield();
            // While the loader runs; a cancel with nothing loading changes nothing.
            a.cancelSourceLoad();
            asked.store (true);
        });
        a.startSourceLoad (tone.getFullPathName(), 120.0, 0.0);
        started.store (true);
        canceller.join();
        ASSERT_TRUE (asked.load());
        ASSERT_TRUE (waitForLoad (a));
        EXPECT_FALSE (a.isLoadingSource());
        EXPECT_EQ (a.getAnalysisSnapshot(), nullptr) << "a cancelled load analyses nothing";
        a.cancelSourceLoad();
        ASSERT_TRUE (load (a, shortTone));
        EXPECT_NE (a.getAnalysisSnapshot(), nullptr) << "the next load is not cancelled by the last one's request";
    }
}
