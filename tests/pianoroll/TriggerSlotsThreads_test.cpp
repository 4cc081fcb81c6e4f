#include "pianoroll/RollRig.h"
#include "processor/BlockDisplay.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quillotone;

// The audio thread rewrites the trigger slots' mirrors and the held-input voices while the roll
// paints its cursors and keys from them: each slot is read whole or not at all, and the writer
// never waits. Run under ThreadSanitizer by `make test-tsan`.
TEST (TriggerSlotsThreads, SlotsAndLiveVoicesPublishedWhileTheRollPaints)
{
    QuillotoneAudioProcessor processor;
    processor.getSketchSettings().playbackMode = 1;
    processor.applySketchSettings();
    rollrig::RollRig rig (1000, 600, &processor);
    rig->setExternalPlayheadActive (true);
    auto& playback = processor.getTriggerBlock().playback;
    auto& display = processor.getBlockDisplay();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        ChannelNoteSet held;
        std::array<float, 17> bends {};
        for (int block = 0; !stop.load() && block < 200000; ++block)
        {
            playback.resetAll();
            held.clearAll();
            held.set (1 + block % 16, 48 + block % 24);
            bends[(size_t) (1 + block % 16)] = (float) (block % 7) / 7.0f;
            display.publishHeldInput (held, bends, 2.0);
            blocks.fetch_add (1);
        }
    });
    for (int frame = 0; frame < 40; ++frame)
    {
        rig->setExternalPlayhead (frame * 0.25);
        rig.paint();
        for (int i = 0; i < TriggerPlayback::numSlots; ++i)
        {
            TriggerSlotCopy copy;
            if (playback.readMirror (i, copy))
            {
                EXPECT_FALSE (copy.active); // the writer only ever clears them here
            }
        }
    }
    stop.store (true);
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    const auto& slots = rig->getTimelinePaint().in.slots;
    EXPECT_TRUE (std::none_of (slots.begin(), slots.end(), [] (const auto& s) { return s.active; }));
}
