// The interface's writers against audio-side readers (ThreadSanitizer runs these): the voice level
// curve, and the loop range, whose reader must never see a torn (on, start, end).
#include "processor/QuillotoneAudioProcessor.h"
#include "voice/InputLevelCurve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quillotone;

TEST (InterfaceAccessorThreads, LevelCurveWriterAgainstAnAudioReader)
{
    InputLevelCurve curve;
    std::atomic<bool> done{false};
    std::thread reader ([&]
    {
        while (!done.load())
        {
            const float v = curve.apply (0.5f);
            ASSERT_GE (v, 0.0f);
            ASSERT_LE (v, 1.0f);
        }
    });
    for (int i = 0; i < 20000; ++i)
    {
        const float values[] = {0.0f, (i % 10) / 10.0f, 1.0f};
        curve.set (values, 3);
    }
    done = true;
    reader.join();
}

TEST (InterfaceAccessorThreads, LoopRangeIsNeverReadTorn)
{
    QuillotoneAudioProcessor processor;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread audio ([&]
    {
        while (!done.load())
        {
            const auto b = processor.readTransportBlock();
            ++reads;
            // Every write keeps end = start + 4 and on = (start is even).
            const bool whole = b.rangeOverrideEnd == b.rangeOverrideStart + 4.0
                               && b.rangeOverrideOn == (std::fmod (b.rangeOverrideStart, 2.0) == 0.0);
            if (!whole && !(b.rangeOverrideStart == 0.0 && b.rangeOverrideEnd == 0.0))
                ++torn;
        }
    });
    // A loaded machine may start the reader late: the writes begin once it reads, and go on until
    // it has read through many of them.
    while (reads.load() == 0)
        std::this_thread::yield();
    for (int i = 1; i < 200000 || reads.load() < 1000; ++i)
        processor.setLoopRange (i % 2 == 0, (double)i, i + 4.0);
    done = true;
    audio.join();
    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (reads.load(), 0);
}

// MIDI learn's probe against the audio block that fills it: every controller played has a channel
// derived from its number, so a code read with another message's channel shows at once.
TEST (InterfaceAccessorThreads, TheLearnProbeNeverPairsTwoMessages)
{
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        for (int n = 0; !done.load(); n = (n + 1) % 120)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::controllerEvent (n % 16 + 1, n, 64), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent ((n + 7) % 16 + 1, n + 7, 64), 32);
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });
    int mismatched = 0, reads = 0;
    while (processor.getLearnCounter() == 0)
        std::this_thread::yield();
    for (; reads < 200000 || blocks.load() < 200; ++reads)
    {
        const auto probe = processor.getLearnProbe();
        if (probe.channel != probe.code % 16 + 1)
            ++mismatched;
    }
    done = true;
    audio.join();
    processor.releaseResources();
    EXPECT_EQ (mismatched, 0);
    EXPECT_GT (processor.getLearnCounter(), 200u);
}
