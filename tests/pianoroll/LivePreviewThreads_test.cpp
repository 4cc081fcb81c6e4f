#include "pianoroll/RollRig.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quillotone;

// The recorder publishes its live voices from the audio thread while the roll paints them on the
// message thread: the painter reads whole publications and the writer never waits. Run under
// ThreadSanitizer by `make test-tsan`.
TEST (LivePreviewThreads, PreviewsPublishedWhileTheRollPaints)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    auto& recorder = processor.getTriggerBlock().recorder;

    std::atomic<bool> stop { false };
    std::atomic<int> published { 0 };
    std::thread audio ([&] {
        RecorderSettings settings;
        settings.armed = true;
        settings.mpeRecord = true;
        juce::MidiBuffer midi, stream;
        ChannelNoteSet held;
        std::array<float, 17> bends {};
        for (uint32_t block = 0; !stop.load() && block < 200000; ++block)
        {
            RecorderBlock b;
            b.plays = true;
            b.startBeat = 1.0 + block * 0.01;
            b.lengthBeats = 0.01;
            b.numSamples = 64;
            b.sampleRate = 6400.0;
            b.tempo = 60.0;
            b.nowMs = 10.0 * block;
            b.blockCounter = block;
            b.channelBend = &bends;
            midi.clear();
            if (block == 0)
                for (int ch = 2; ch <= 5; ++ch)
                    midi.addEvent (juce::MidiMessage::noteOn (ch, 66 + ch, (juce::uint8) 100), 0);
            else
                for (int ch = 2; ch <= 5; ++ch)
                    midi.addEvent (juce::MidiMessage::pitchWheel (ch, 8192 + (int) (block % 64) * 40), 0);
            recorder.recordBlock (b, settings, midi, stream, &held, nullptr);
            recorder.publishPreview (true, b.startBeat + b.lengthBeats, block);
            published.fetch_add (1);
        }
    });

    // Paint until the writer has published a good while past the first frames.
    int frames = 0;
    bool sawVoice = false;
    const auto& v = rig.view();
    while (frames < 400 && (frames < 40 || published.load() < 2000))
    {
        const auto image = rig.paint();
        ++frames;
        // The voice on note 70 against the grid of a row no voice records (76).
        const auto voice = image.getPixelAt ((int) v.beatToX (1.05), (int) (v.noteNumberToY (70) + v.getRowHeight() * 0.5f));
        const auto grid = image.getPixelAt ((int) v.beatToX (1.05), (int) (v.noteNumberToY (76) + v.getRowHeight() * 0.5f));
        if (voice.getGreen() > grid.getGreen() + 30)
            sawVoice = true;
    }
    stop.store (true);
    audio.join();
    EXPECT_GT (published.load(), 0);
    EXPECT_GT (frames, 0);
    const auto last = rig.paint();
    rig.savePng (last, "live-voices-threads.png");
    EXPECT_TRUE (sawVoice);
}
