#include "pianoroll/RollRig.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quillotone;

// A host saves the sketch on its own thread while the note designer saves and deletes designs and
// gradients on the message thread: the lists change only under the sketch-state lock, and every
// save the host makes reads whole lists. Run under ThreadSanitizer by `make test-tsan`.
TEST (DesignListThreads, DesignsSavedAndDeletedWhileTheHostSavesTheSketch)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };
    std::thread host ([&] {
        juce::MemoryBlock block;
        while (!stop.load())
        {
            block.reset();
            processor.getStateInformation (block);
            saves.fetch_add (1);
        }
    });
    // The host is saving before the first edit.
    while (saves.load() == 0)
        std::this_thread::yield();

    const std::vector<ExprGradientStop> stops { { 0.0f, 0xFF000000u }, { 1.0f, 0xFFFFFFFFu } };
    for (int i = 0; i < 60; ++i)
    {
        ASSERT_TRUE (rig->saveCurrentDesign ("D" + juce::String (i)));
        ASSERT_TRUE (rig->saveCurrentGradient ("G" + juce::String (i), stops));
        if (i % 3 == 2)
        {
            ASSERT_TRUE (rig->deleteSavedDesign (0));
            ASSERT_TRUE (rig->deleteSavedGradient (0));
        }
    }
    // A few more saves of the host after the last edit, then it stops.
    const int seen = saves.load();
    while (saves.load() < seen + 3)
        std::this_thread::yield();
    stop = true;
    host.join();

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    QuillotoneAudioProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto& designs = reopened.getSavedDesigns();
    const auto& gradients = reopened.getSavedExprGradients();
    ASSERT_EQ (designs.size(), 40u);
    ASSERT_EQ (gradients.size(), 40u);
    EXPECT_EQ (designs.front().name, "D20");
    EXPECT_EQ (designs.back().name, "D59");
    EXPECT_EQ (gradients.front().name, "G20");
    EXPECT_EQ (gradients.back().name, "G59");
}
