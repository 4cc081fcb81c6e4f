#include "processor/midi/MidiRecorder.h"
#include "processor/triggers/RecorderRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quillotone;

using namespace recorderrig;

// The live preview is written by the audio thread while the interface paints it: every set the
// reader gets is one whole publication (all voices of one block), never a mix of two.
TEST (MidiRecorder, PreviewReadersSeeWholePublications)
{
    Rig rig;
    std::vector<std::pair<juce::MidiMessage, int>> starts;
    for (int ch = 2; ch <= 7; ++ch)
        starts.push_back ({on (ch, 50 + ch), ch});
    rig.run (0.0, starts);

    std::atomic<bool> done{false};
    std::atomic<int> readsSeen{0};
    int lastBeat = 0;
    std::thread audio ([&] {
        // Publishes until the reader has seen a good number of sets, however the threads are scheduled.
        for (int i = 1; i <= 200000 && (i <= 4000 || readsSeen.load() < 200); ++i)
        {
            lastBeat = i;
            std::vector<std::pair<juce::MidiMessage, int>> bends;
            for (int ch = 2; ch <= 7; ++ch)
                bends.push_back ({juce::MidiMessage::pitchWheel (ch, 8192 + (i % 64) * 20), 100});
            rig.run ((double) i, bends);
            rig.recorder.publishPreview (true, (double) i + 0.5, 0);
        }
        done.store (true);
    });

    int checked = 0;
    while (!done.load())
    {
        const auto& set = rig.recorder.readPreview();
        double current = -1.0;
        int active = 0;
        for (const auto& p : set)
        {
            if (!p.active)
                continue;
            ++active;
            if (current < 0.0)
                current = p.current;
            EXPECT_EQ (p.current, current);
            EXPECT_LE (p.pitchCount, MidiRecorder::previewPoints);
        }
        if (active > 0)
        {
            EXPECT_EQ (active, 6);
            ++checked;
            readsSeen.store (checked);
        }
    }
    audio.join();
    EXPECT_GT (checked, 0);
    // After the writer stopped the reader gets its last publication.
    EXPECT_DOUBLE_EQ (rig.recorder.readPreview()[0].current, lastBeat + 0.5);
}
