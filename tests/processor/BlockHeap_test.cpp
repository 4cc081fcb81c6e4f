// The audio block under a counter of C heap calls as well as the allocation guard: the framework
// allocates its own buffers with malloc, which the guard alone does not see.

#include "MallocCounter.h"
#include "instruments/sf2/Sf2TestWriter.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/AllocationGuard.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    // Adds up both kinds of allocation over any number of run calls, so one object can watch a
    // whole series of blocks.
    struct HeapWatch
    {
        long news = 0, mallocs = 0;
        template <typename Fn> void run (Fn&& fn)
        {
            testenv::ScopedAllocationGuard guard;
            testenv::ScopedMallocCounter counter;
            fn();
            // Both counts are read while the two scopes are still open, right after fn returns, so
            // work outside fn stays out of the totals.
            news += guard.allocations();
            mallocs += counter.count();
        }
    };

    // Writes one second of a stereo sine near middle C as a 16-bit WAV in the temp directory. A
    // failed write is not reported here; it shows up when the caller asserts that the sample
    // loads.
    juce::File writeSine (const juce::String& name)
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        // juce::FileOutputStream appends to a file that exists, so one left by an earlier run must
        // go first or the new audio would land behind the old.
        file.deleteFile();
        juce::AudioBuffer<float> tone (2, 48000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                tone.setSample (ch, i, 0.4f * (float)std::sin (juce::MathConstants<double>::twoPi * 261.63 * i / rate));
        juce::WavAudioFormat wav;
        // The writer takes over the stream. Its destructor at the end of this function completes
        // and closes the file, so the caller gets a finished WAV.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
        return file;
    }

    // Gives the path as a string, which is what loadSoundFont takes. Existing content is replaced,
    // so repeated runs start from the same font.
    juce::String writeFont()
    {
        const auto bytes = sf2test::singleZoneFont ({}).write();
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("heap.sf2");
        file.replaceWithData (bytes.data(), bytes.size());
        return file.getFullPathName();
    }

    // Proves that the malloc counter works. Without this, the zero counts in the tests below would
    // also pass with a counter that sees nothing.
    TEST (BlockHeap, TheCounterSeesTheFrameworksHeapBlocks)
    {
        if (!testenv::mallocCountingAvailable())
            GTEST_SKIP() << "malloc belongs to the sanitizer in this build";
        // A complete system exclusive message: start byte 0xF0, data bytes of zero, end byte 0xF7.
        // At 40 bytes it is too long for the small storage inside juce::MidiMessage.
        uint8_t sysex[40]{0xF0};
        sysex[39] = 0xF7;
        HeapWatch w;
        w.run ([&] { juce::MidiMessage copy (sysex, (int)sizeof (sysex)); });
        EXPECT_GT (w.mallocs, 0) << "a long message lives on the heap";
        // A separate watch, as the first one already holds a count. Three bytes fit inside the
        // message object, so copying a note must leave this at zero.
        HeapWatch shortOnly;
        shortOnly.run ([] { juce::MidiMessage note (0x90, 60, 100); });
        EXPECT_EQ (shortOnly.mallocs, 0);
    }

    TEST (BlockHeap, LongSystemMessagesPassThroughWithoutAHeapCopy)
    {
        if (!testenv::mallocCountingAvailable())
            GTEST_SKIP() << "malloc belongs to the sanitizer in this build";
        QuillotoneAudioProcessor p;
        p.prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // Reserved outside the watch, so the block can rewrite the buffer without growing it.
        midi.ensureSize (65536);
        uint8_t sysex[40];
        sysex[0] = 0xF0;
        // Data bytes must stay below 0x80; 1 to 38 do, and being all different they reveal any
        // byte that is lost or moved.
        for (int i = 1; i < 39; ++i)
            sysex[i] = (uint8_t)i;
        sysex[39] = 0xF7;
        midi.addEvent (sysex, (int)sizeof (sysex), 4);
        midi.addEvent (juce::MidiMessage::noteOn (2, 61, 0.9f), 5);
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 11, 70), 6);
        // Read before the block, so the check below depends on the change and not on the starting
        // value.
        const auto learned = p.getLearnCounter();

        HeapWatch w;
        w.run ([&] { p.processBlock (buffer, midi); });
        EXPECT_EQ (w.news, 0);
        EXPECT_EQ (w.mallocs, 0);

        // The sysex reaches the outputs untouched, next to the notes the block does look at.
        bool sysexOut = false, noteOut = false;
        // processBlock leaves its output in the same buffer, so this loop sees what the block
        // sends out. It runs after the watch has ended and does not affect the counts.
        for (const auto e : midi)
        {
            sysexOut = sysexOut || (e.numBytes == (int)sizeof (sysex) && e.samplePosition == 4 &&
                                    std::memcmp (e.data, sysex, sizeof (sysex)) == 0);
            // 0x91 is a note-on for channel 2, since the low four bits hold the channel minus one.
            noteOut = noteOut || (e.numBytes == 3 && e.data[0] == 0x91 && e.data[1] == 61);
        }
        EXPECT_TRUE (sysexOut);
        EXPECT_TRUE (noteOut);
        EXPECT_EQ (p.getLearnCounter(), learned + 1) << "only the controller is a learn source";
        // The note-on has no note-off, so the input mask still shows a held note after the block.
        EXPECT_NE (p.getHeldInputMasks().first, 0u);
    }

    // Lanes drawn for bend and pressure play while a controller comes in for MIDI learn: the block
    // sends both lanes' values on their channels and leaves the learn probe holding the controller's
    // code and channel together, all without the heap.
    TEST (BlockHeap, PlayedLanesAndTheLearnProbeTouchNoHeap)
    {
        if (!testenv::mallocCountingAvailable())
            GTEST_SKIP() << "malloc belongs to the sanitizer in this build";
        QuillotoneAudioProcessor p;
        auto& sequence = p.getLiveSequence();
        // The first argument picks what a lane sends: as the checks below show, -1 leaves as pitch
        // bend and -2 as channel pressure.
        const int bend = sequence.addCCLane (-1, "", 0), pressure = sequence.addCCLane (-2, "", 1);
        sequence.editCCLane (bend, [] (CCAutomationLane& l) { l.channel = 2; });
        sequence.editCCLane (pressure, [] (CCAutomationLane& l) { l.channel = 5; });
        // Both points sit at 0.0, where playback starts, so the first block already has a value to
        // send from each lane.
        sequence.insertCCPoint (bend, 0.0, 1.0);
        sequence.insertCCPoint (pressure, 0.0, 0.25);
        p.prepareToPlay (rate, blockSize);
        // The position is set before the transport starts, so the one block under test begins at
        // the lane points.
        p.setInternalPosition (0.0);
        p.startInternalTransport();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (65536);
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, 90), 6);
        const auto learned = p.getLearnCounter();

        HeapWatch w;
        w.run ([&] { p.processBlock (buffer, midi); });
        EXPECT_EQ (w.news, 0);
        EXPECT_EQ (w.mallocs, 0);

        bool bendOut = false, pressureOut = false;
        for (const auto e : midi)
        {
            // Status 0xE1 is pitch bend on channel 2. The lane value 1.0 becomes the highest
            // 14-bit number, 16383, which travels as two data bytes of 0x7F.
            bendOut = bendOut || (e.numBytes == 3 && e.data[0] == 0xE1 && e.data[1] == 0x7F && e.data[2] == 0x7F);
            // Status 0xD4 is channel pressure on channel 5, a message of two bytes. The lane value
            // 0.25 of 127 is 31.75 and is expected as 32.
            pressureOut = pressureOut || (e.numBytes == 2 && e.data[0] == 0xD4 && e.data[1] == 32);
        }
        EXPECT_TRUE (bendOut) << "the bend lane on channel 2";
        EXPECT_TRUE (pressureOut) << "the pressure lane on channel 5";
        // Counter, code and channel are taken in one call, so they describe the same event. The
        // counter rises by one, for the incoming controller 74 on channel 3; the messages the
        // lanes send do not count.
        const auto probe = p.getLearnProbe();
        EXPECT_EQ (probe.counter, learned + 1);
        EXPECT_EQ (probe.code, 74);
        EXPECT_EQ (probe.channel, 3);
    }

    TEST (BlockHeap, BusyBlocksInBothOutputModesTouchNoHeap)
    {
        if (!testenv::mallocCountingAvailable())
            GTEST_SKIP() << "malloc belongs to the sanitizer in this build";
        struct Case
        {
            int outputMode;
            uint8_t kind;
        };
        const auto sound = writeSine ("heap.wav");
        const auto font = writeFont();
        // Kinds 1 and 2 run in both output modes, while 3, 4 and 0 run in one mode each. A new
        // processor is built per case, so no voices or settings carry over.
        for (const auto c : {Case{0, 1}, Case{1, 1}, Case{0, 2}, Case{1, 2}, Case{0, 3}, Case{1, 4}, Case{0, 0}})
        {
            SCOPED_TRACE (testing::Message() << "output mode " << c.outputMode << ", instrument " << (int)c.kind);
            QuillotoneAudioProcessor p;
            p.getSketchSettings().midiOutputMode = c.outputMode;
            p.applySketchSettings();
            p.setRequestedInstrumentKind (c.kind);
            // Samples, pads and font are loaded for each case whatever its kind, all before the
            // watch begins. The asserts matter: a failed load would leave an instrument with
            // nothing to play, and the zero counts would mean little.
            ASSERT_TRUE (p.getSampler().loadSampleFile (sound.getFullPathName()));
            for (int pad = 0; pad < 16; ++pad)
                ASSERT_TRUE (p.getDrumKit().loadPadSample (pad, sound));
            juce::String error;
            ASSERT_TRUE (p.getSoundFontPlayer().loadSoundFont (font, error)) << error;
            // A short mono click for pad 8, requested later in block 60.
            juce::AudioBuffer<float> trigger (1, 2000);
            trigger.clear();
            trigger.setSample (0, 0, 0.5f);
            p.getVoiceTriggerSamples().setSlotSample (8, trigger);
            p.prepareToPlay (rate, blockSize);
            // Twelve pitches from 48 to 81 in steps of 3, so the sequence feeds notes to the
            // instrument alongside the live input.
            for (int i = 0; i < 12; ++i)
                p.getLiveSequence().addNote (48 + 3 * i, 0.2 * i, 0.7);
            p.prepareNotePlayback();
            p.setInterfaceMidiRouting (1);
            // Opens the scope so that its writes are part of the measured work.
            p.getBlockDisplay().setScopeActive (true);
            p.setInternalPosition (0.0);
            p.startInternalTransport();

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (65536);
            HeapWatch w;
            // 80 blocks of 512 samples are about 0.85 seconds of audio.
            for (int b = 0; b < 80; ++b)
            {
                // Clearing a juce::MidiBuffer keeps its memory, so the space reserved above lasts
                // for the whole loop.
                midi.clear();
                // Blocks 0, 7, 14 and so on start notes on three paths: the host buffer and the
                // two interface queues. The pushes happen outside w.run, so what is measured is
                // the block that takes the messages in.
                if (b % 7 == 0)
                {
                    midi.addEvent (juce::MidiMessage::noteOn (3, 70 + b % 5, 0.7f), 11);
                    midi.addEvent (juce::MidiMessage::pitchWheel (3, 9000), 20);
                    p.pushUiMidi (juce::MidiMessage::noteOn (16, 80, 0.8f));
                    p.pushTimedUiMidi (juce::MidiMessage::noteOn (16, 82, 0.8f));
                }
                // Three blocks later the notes end. Subtracting 3 rebuilds the pitch of the
                // matching note-on: block 7 starts 70 + 7 % 5 = 72, and block 10 releases 70 + (10
                // - 3) % 5 = 72.
                if (b % 7 == 3)
                {
                    midi.addEvent (juce::MidiMessage::noteOff (3, 70 + (b - 3) % 5), 30);
                    p.pushUiMidi (juce::MidiMessage::noteOff (16, 80));
                    p.pushTimedUiMidi (juce::MidiMessage::noteOff (16, 82));
                }
                // The test tone and the pad start in the middle of playback, each in a block of
                // its own, so their first blocks are measured while notes are running.
                if (b == 40)
                    p.requestTestTone();
                if (b == 60)
                    p.getVoiceTriggerSamples().requestPad (8);
                w.run ([&] { p.processBlock (buffer, midi); });
            }
            EXPECT_EQ (w.news, 0);
            EXPECT_EQ (w.mallocs, 0);
        }
    }
} // namespace
