#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Hosts load and save the state on threads of their own while the audio thread renders. The state
// is read and written on the calling thread; what it changes in the hosted synth, the FX chain and
// the MIDI generator happens on the message thread, which the loading thread waits for.
namespace
{
    juce::MemoryBlock stateWithNotes (int count, double start)
    {
        QuillotoneAudioProcessor source;
        for (int i = 0; i < count; ++i)
            source.getLiveSequence().addNote (60 + i, start + i, 0.5);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state;
    }

    TEST (StateCallThreads, ALoadAndASaveOnAHostThreadWhileTheAudioThreadRenders)
    {
        const juce::MemoryBlock states[] = { stateWithNotes (3, 0.0), stateWithNotes (5, 8.0) };
        QuillotoneAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);

        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, 256);
                juce::MidiBuffer midi;
                while (!stop.load())
                {
                    buffer.clear();
                    processor.processBlock (buffer, midi);
                    blocks.fetch_add (1);
                    std::this_thread::yield();
                }
            });

        constexpr int rounds = 6;
        std::atomic<bool> hostDone { false };
        std::vector<juce::MemoryBlock> saves;
        std::thread host (
            [&]
            {
                for (int i = 0; i < rounds; ++i)
                {
                    const auto& state = states[i % 2];
                    processor.setStateInformation (state.getData(), (int) state.getSize());
                    saves.emplace_back();
                    processor.getStateInformation (saves.back());
                }
                hostDone = true;
            });

        // The message loop runs meanwhile, as a host's does; the posted plug-in changes run here.
        const auto ceiling = juce::Time::getMillisecondCounter() + 60000;
        while (!hostDone.load() && juce::Time::getMillisecondCounter() < ceiling)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        host.join();
        // A few more blocks after the last load.
        const int after = blocks.load() + 4;
        while (blocks.load() < after)
            std::this_thread::yield();
        stop = true;
        audio.join();

        EXPECT_TRUE (hostDone.load());
        ASSERT_EQ ((int) saves.size(), rounds);
        for (int i = 0; i < rounds; ++i)
        {
            QuillotoneAudioProcessor reader;
            ASSERT_TRUE (reader.loadSketchState (saves[(size_t) i].getData(), (int) saves[(size_t) i].getSize())) << i;
            EXPECT_EQ (reader.getLiveSequence().getNoteCount(), i % 2 == 0 ? 3 : 5) << "the save after load " << i;
        }
        EXPECT_EQ (processor.getSynthHost().getChangesOffMessageThread(), 0)
            << "the hosted synth was unloaded and restored on the message thread only";
        EXPECT_EQ (processor.getLiveSequence().getNoteCount(), 5) << "the last load's notes";
        processor.releaseResources();
    }
} // namespace
