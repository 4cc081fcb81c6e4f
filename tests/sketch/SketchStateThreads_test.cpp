/*
 * Runs the processor's state calls on a second thread while the test's own thread edits the
 * trigger cues and one setting under the sketch state lock and pumps the message loop. The second
 * thread writes the state over and over, checks that it parses as XML, and at times loads a
 * snapshot taken before it started. An atomic flag ends the editing loop, and the thread is joined
 * before the processor goes out of scope.
 */
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    juce::MemoryBlock stateOf (QuillotoneAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    bool load (QuillotoneAudioProcessor& p, const juce::MemoryBlock& block)
    {
        juce::String why;
        return p.loadSketchState (block.getData(), (int)block.getSize(), why);
    }

    void pump (int ms = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    void fillSketch (QuillotoneAudioProcessor& p)
    {
        for (int i = 0; i < 50; ++i)
        {
            NoteData n;
            n.noteNumber = 40 + i % 40;
            n.startBeat = i * 0.5;
            p.getLiveSequence().insertNote (n);
        }
        p.getTriggerCues().push_back ({});
    }

    TEST (SketchStateThreads, HostThreadStateCallsStaySeparateFromMessageThreadEdits)
    {
        QuillotoneAudioProcessor p;
        fillSketch (p);
        const auto good = stateOf (p);
        std::atomic<bool> done{false};
        std::thread host (
            [&]
            {
                for (int i = 0; i < 30; ++i)
                {
                    auto block = stateOf (p);
                    EXPECT_NE (juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize()), nullptr);
                    // Passes 0, 3, 6 up to 27 load, so ten of the thirty replace the very state
                    // being edited.
                    if (i % 3 == 0)
                    {
                        EXPECT_TRUE (load (p, good));
                    }
                }
                done = true;
            });
        int edits = 0;
        while (!done.load())
        {
            {
                // The inner scope ends before pump, so messages are dispatched without this lock
                // held.
                const juce::ScopedLock sl (p.getSketchStateLock());
                auto& cues = p.getTriggerCues();
                if (cues.size() < 16)
                    cues.push_back ({});
                else
                    cues.clear();
                p.getSketchSettings().uiTool = edits % 7;
            }
            ++edits;
            pump (1);
        }
        host.join();
        pump();
        EXPECT_GT (edits, 0);
    }
} // namespace
