// Take files, take timing (input samples to beats, with and without the host clock, the loop),
// and the per-tick voice scale and gate pedal.

#include "editor/voice/VoiceLiveState.h"
#include "editor/voice/VoiceTakeTiming.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>

using namespace quillotone;

TEST (VoiceTakes, TwoTakesInOneSecondGetTwoFiles)
{
    const juce::File documents (testenv::makeTempSubfolder ("takes").string());
    const juce::Time start (2026, 11, 27, 7, 5, 9, 0, true); // months count from 0
    const auto first = takeFileFor (documents, start);
    EXPECT_EQ (first.getParentDirectory().getFileName(), "Quillotone Recordings");
    EXPECT_EQ (first.getFileName(), "take_20261227_070509.wav");
    ASSERT_TRUE (first.create());
    const auto second = takeFileFor (documents, start);
    EXPECT_EQ (second.getFileName(), "take_20261227_070509_2.wav");
    ASSERT_TRUE (second.create());
    EXPECT_EQ (takeFileFor (documents, start).getFileName(), "take_20261227_070509_3.wav");
    EXPECT_EQ (documents.getChildFile ("Quillotone Recordings").getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST (VoiceTakes, SamplesToBeatsWithAndWithoutTheHostClock)
{
    TakeClock c;
    c.takeTempo = 120.0;
    c.sampleRate = 48000.0; // 1 beat = 24,000 samples
    c.analysisWindow = 1024; // shift 1024 - 512 = 512 samples
    c.startBeat = 4.0;
    c.startSample = 1000;
    // Own clock: from the take's start, never before it.
    EXPECT_DOUBLE_EQ (sampleToTakeBeat (c, 1000 + 512 + 24000), 5.0);
    EXPECT_DOUBLE_EQ (sampleToTakeBeat (c, 0), 4.0);
    c.analysisWindow = 4; // clamped to 16: shift 1016
    EXPECT_DOUBLE_EQ (sampleToTakeBeat (c, 1000 + 1016 + 12000), 4.5);
    c.analysisWindow = 1024;
    c.takeTempo = 0.0; // conversions use at least 1 BPM
    EXPECT_NEAR (sampleToTakeBeat (c, 1000 + 512 + 48000 * 60), 5.0, 1e-9);
    c.takeTempo = 120.0;

    // Host clock without history: back from the host's last beat, wrapped into its loop.
    c.followsHost = true;
    c.hostBeat = 10.0;
    c.hostSample = 100000;
    EXPECT_DOUBLE_EQ (sampleToTakeBeat (c, 100000 + 512 - 24000), 9.0);
    auto early = c;
    early.hostBeat = 2.0; // 4.17 beats after the position
    EXPECT_DOUBLE_EQ (sampleToTakeBeat (early, 512), 0.0) << "clamped at 0";
    c.loopOn = true;
    c.loopStart = 8.0;
    c.loopEnd = 9.5;
    EXPECT_DOUBLE_EQ (sampleToTakeBeat (c, 100000 + 512 - 24000), 8.0 + std::fmod (1.0, 1.5));
    EXPECT_DOUBLE_EQ (sampleToTakeBeat (c, 100000 + 512), 8.5) << "10 folded into 8..9.5";

    // With the transport history (newest last in the ring): interpolated between neighbours.
    std::array<std::atomic<std::int64_t>, 1024> samples{};
    std::array<std::atomic<double>, 1024> beats{};
    const std::pair<std::int64_t, double> pairs[] = {{0, 0.0}, {24000, 1.0}, {48000, 2.0}, {48000, 7.0}, {72000, 3.0}};
    for (size_t i = 0; i < 5; ++i)
    {
        samples[i].store (pairs[i].first);
        beats[i].store (pairs[i].second);
    }
    c.historySamples = samples.data();
    c.historyBeats = beats.data();
    c.historyCount = 5;
    c.loopOn = false;
    EXPECT_DOUBLE_EQ (sampleToTakeBeat (c, 512 + 12000), 0.5);
    EXPECT_DOUBLE_EQ (sampleToTakeBeat (c, 512 + 36000), 1.5);
    EXPECT_DOUBLE_EQ (sampleToTakeBeat (c, 512 + 60000), 7.0) << "a jump back in the host's beats keeps the older one";
    EXPECT_DOUBLE_EQ (sampleToTakeBeat (c, 512 + 48000), 7.0) << "the newest pair around it decides";
    // Past the history the host's last beat takes over.
    EXPECT_DOUBLE_EQ (sampleToTakeBeat (c, 100000 + 512), 10.0);
}

TEST (VoiceTakes, LoopWrap)
{
    TakeClock c;
    EXPECT_EQ (wrapTakeBeat (c, 17.0), 17.0) << "no loop";
    c.loopOn = true;
    c.loopStart = 4.0;
    c.loopEnd = 8.0;
    EXPECT_EQ (wrapTakeBeat (c, 7.99), 7.99);
    EXPECT_EQ (wrapTakeBeat (c, 8.0), 4.0);
    EXPECT_EQ (wrapTakeBeat (c, 13.5), 5.5);
    c.loopEnd = 4.0000001;
    EXPECT_EQ (wrapTakeBeat (c, 13.5), 13.5) << "a loop of 1e-6 beats or less is no loop";
}

TEST (VoiceTakes, VoiceScaleTable)
{
    struct Case
    {
        int mode, root;
        bool lock;
        std::uint16_t expectedMask;
        int expectedRoot;
    };
    const Case cases[] = {
        {0, 5, true, 0xFFF, 0},  {1, 5, false, 0xFFF, 0}, {1, 5, true, 0x0A5, 3}, {2, 5, false, 0xAB5, 5},
        {3, 5, false, 0x5AD, 5}, {4, 5, false, 0x9AD, 5}, {5, 5, false, 0x6AD, 5}, {6, 5, false, 0x6B5, 5},
        {7, 5, false, 0x295, 5}, {8, 5, false, 0x4A9, 5}, {9, 14, false, 0x4A9, 2},
    };
    for (const auto& c : cases)
    {
        const auto s = voiceScaleFor (c.mode, c.root, c.lock, 0x0A5, 3);
        EXPECT_EQ (s.mask, c.expectedMask) << "mode " << c.mode;
        EXPECT_EQ (s.root, c.expectedRoot) << "mode " << c.mode;
    }
}

TEST (VoiceTakes, GatePedal)
{
    VoiceGatePedal none;
    EXPECT_TRUE (none.step (-1, false, 0));

    VoiceGatePedal midi;
    midi.source = 0;
    EXPECT_TRUE (midi.step (-1, false, 0)) << "no learned pedal: open";
    EXPECT_FALSE (midi.step (2, false, 0));
    EXPECT_TRUE (midi.step (2, true, 0));

    // A toggle on button bit 6: opens on the first press, holds while held, closes on the second.
    VoiceGatePedal toggle;
    toggle.source = 1;
    const std::uint32_t held = 1u << 6;
    std::vector<bool> gate;
    for (std::uint32_t word : {0u, held, held, held, 0u, 0u, held, held, 0u})
        gate.push_back (toggle.step (-1, false, word));
    EXPECT_EQ (gate, (std::vector<bool>{false, true, true, true, true, true, false, false, false}));

    // Momentary on bits 1 and 2 for sources 2 and 3.
    for (const auto& [source, bit] : {std::pair{2, 1}, std::pair{3, 2}})
    {
        VoiceGatePedal p;
        p.source = source;
        p.momentary = true;
        EXPECT_TRUE (p.step (-1, false, 1u << bit)) << source;
        EXPECT_FALSE (p.step (-1, false, 1u << 6)) << source;
        EXPECT_FALSE (p.step (-1, false, 0)) << source;
    }
}
