/*
 * Runs the whole audio processor through the calls a host makes: construction, prepareToPlay,
 * processBlock, and saving and restoring state. Tests that need blocks use a fixture with a
 * simulated play head; they change the head, push messages or make requests, run block(), then
 * read what the processor recorded about that block. Tests of identity, defaults, patterns, cue
 * learning and state build their own processor and process no audio.
 */
#include "processor/QuillotoneAudioProcessor.h"

#include "support/AllocationGuard.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    struct ProcessorTest : testenv::ProcessorBlockTest
    {
        void SetUp() override
        {
            head.present = true;
            ProcessorBlockTest::SetUp();
        }

        void block()
        {
            // The last argument keeps the existing memory when it is large enough, which matters
            // because block() also runs inside allocation checks. Filling with 0.5 gives the later
            // silence checks their meaning: the zeros must come from the processor.
            buffer.setSize (2, 512, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
            processor.processBlock (buffer, midi);
        }
    };

    TEST (ProcessorIdentity, VariantsDifferInNameAndMidiEffectFlag)
    {
        struct Case
        {
            ProcessorVariant variant;
            const char* name;
            bool midiEffect;
        };
        const Case cases[] = {{ProcessorVariant::instrument, "Quillotone", false},
                              {ProcessorVariant::midiEffect, "Quillotone MIDI FX", true}};
        for (const auto& c : cases)
        {
            QuillotoneAudioProcessor p (c.variant);
            EXPECT_EQ (p.getName(), juce::String (c.name));
            EXPECT_EQ (p.isMidiEffect(), c.midiEffect);
            EXPECT_TRUE (p.acceptsMidi());
            EXPECT_TRUE (p.producesMidi());
            EXPECT_TRUE (p.supportsMPE());
            EXPECT_TRUE (p.hasEditor());
            EXPECT_EQ (p.getNumPrograms(), 1);
            EXPECT_EQ (p.getProgramName (0), "");
        }
    }

    TEST (ProcessorIdentity, BusesAreOutputAndVoiceSidechain)
    {
        QuillotoneAudioProcessor p;
        ASSERT_EQ (p.getBusCount (false), 1);
        ASSERT_EQ (p.getBusCount (true), 1);
        auto* out = p.getBus (false, 0);
        auto* in = p.getBus (true, 0);
        EXPECT_EQ (out->getName(), "Output");
        EXPECT_TRUE (out->isEnabledByDefault());
        EXPECT_EQ (out->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_EQ (in->getName(), "Voice Sidechain");
        EXPECT_FALSE (in->isEnabledByDefault());
        EXPECT_EQ (in->getDefaultLayout(), juce::AudioChannelSet::stereo());
    }

    TEST (ProcessorDefaults, NewSketchStartsFromTheDocumentedValues)
    {
        QuillotoneAudioProcessor p;
        auto& s = p.getSketchSettings();
        EXPECT_EQ (s.editorW, 1400);
        EXPECT_EQ (s.tempoBpm, 120.0);
        EXPECT_EQ (s.loopEndEffective, 16.0);
        EXPECT_EQ (s.playheadColor, 0xFFFBBF24u);
        EXPECT_EQ (s.midiClickCh, 16);
        EXPECT_EQ (s.viewZoomY, 5.12);
        EXPECT_TRUE (s.triggerLoopWhileHeld);
        // No block has run and nothing was set, so the transport equals a default one. The sample
        // rate and the beep hold before prepareToPlay too: 0.15 s at 44100 Hz is 6615 samples.
        EXPECT_EQ (p.readTransportBlock(), quillotone::TransportBlock{});
        EXPECT_EQ (p.getInternalPlayHead().tempo, 120.0);
        EXPECT_EQ (p.getPlayHeadSampleRate(), 44100.0);
        EXPECT_EQ (p.getAccentBeep().getNumSamples(), 6615);
        EXPECT_EQ (p.getEffectivePitchBendRange(), 48);
    }

    TEST_F (ProcessorTest, PreparingTwiceWithTheSameSizeKeepsTheBuffers)
    {
        // The addresses are kept to show that a repeated prepare with the same size does not
        // replace the buffers the fixture already had.
        const float* work = processor.getWorkBuffer().getReadPointer (0);
        const float* voice = processor.getVoiceBuffer().getReadPointer (0);
        ASSERT_EQ (processor.getWorkBuffer().getNumSamples(), 512);
        ASSERT_EQ (processor.getVoiceBuffer().getNumSamples(), 2048);

        processor.prepareToPlay (48000.0, 512);
        EXPECT_EQ (processor.getWorkBuffer().getReadPointer (0), work);
        EXPECT_EQ (processor.getVoiceBuffer().getReadPointer (0), voice);

        processor.releaseResources();
        // 64 samples times the factor of four seen above would give 256 voice samples, so the
        // lower limit of 512 applies. The beep is rebuilt for the new rate: 0.15 s at 96000 Hz is
        // 14400 samples.
        processor.prepareToPlay (96000.0, 64);
        EXPECT_EQ (processor.getWorkBuffer().getNumSamples(), 64);
        EXPECT_EQ (processor.getVoiceBuffer().getNumSamples(), 512); // never below 512
        EXPECT_EQ (processor.getPlayHeadSampleRate(), 96000.0);
        EXPECT_EQ (processor.getAccentBeep().getNumSamples(), 14400);

        processor.prepareToPlay (96000.0, 8);
        EXPECT_EQ (processor.getWorkBuffer().getNumSamples(), 16);
    }

    TEST_F (ProcessorTest, PrepareReservesTheBlocksNoteLists)
    {
        // The room has to exist once the processor is prepared, because growing a list during a
        // block would allocate on the audio thread.
        EXPECT_GE (processor.getNoteListCapacity(), 512u);
    }

    TEST (ProcessorPatterns, BankStartsEmptyAndBindsTheLiveSketch)
    {
        QuillotoneAudioProcessor p;
        auto& bank = p.getPatternBank();
        EXPECT_TRUE (bank.patterns().empty());
        EXPECT_EQ (bank.nextPatternId(), 1);
        EXPECT_EQ (bank.nextTrackId(), 1);
        EXPECT_EQ (bank.nextClipId(), 1);

        // The first call has something to build and returns true, the second finds nothing
        // changed. Binding a pattern below counts as a change and makes it true once more.
        EXPECT_TRUE (p.refreshPlaylistSequence());
        EXPECT_FALSE (p.refreshPlaylistSequence());

        auto* bound = p.ensureBoundPattern();
        ASSERT_NE (bound, nullptr);
        EXPECT_EQ (bank.firstBoundPattern(), bound);
        EXPECT_EQ (p.ensureBoundPattern(), bound); // already bound: nothing new
        EXPECT_TRUE (p.refreshPlaylistSequence());
    }

    TEST (ProcessorCueLearn, LoadingASketchCancelsTheWait)
    {
        QuillotoneAudioProcessor p;
        // -1 means no cue was waiting; otherwise the call returns the cue whose wait it ended, as
        // with 3 further down.
        EXPECT_EQ (p.cancelCueLearn(), -1);

        p.armCueLearn (3);
        EXPECT_EQ (p.getArmedCueLearn(), 3);
        p.offerLearnedNote (67);
        EXPECT_EQ (p.getPendingLearnedNote(), 67);
        const auto generation = p.getCueLearnGeneration();
        // Cancelling moves the generation on by 2 and so keeps it even; comparing two readings
        // shows that something changed between them.
        EXPECT_EQ (generation % 2, 0u);

        EXPECT_EQ (p.cancelCueLearn(), 3);
        EXPECT_EQ (p.getArmedCueLearn(), -1);
        EXPECT_EQ (p.getPendingLearnedNote(), -1);
        EXPECT_EQ (p.getCueLearnGeneration(), generation + 2);

        // A note offered with nothing armed is not kept.
        p.offerLearnedNote (70);
        EXPECT_EQ (p.getPendingLearnedNote(), -1);

        p.armCueLearn (1);
        juce::MemoryBlock state;
        p.getStateInformation (state);
        // Loading even the processor's own saved state ends the wait, since the load replaces the
        // sketch the cue was armed in.
        p.setStateInformation (state.getData(), (int)state.getSize());
        EXPECT_EQ (p.getArmedCueLearn(), -1);
    }

    TEST_F (ProcessorTest, BlockFollowsTheHostWithoutAllocating)
    {
        head.playing = true;
        for (int i = 0; i < 20; ++i)
        {
            // At 48000 Hz and 120 bpm a beat lasts 24000 samples, so the host moves on by 512 /
            // 24000, about 0.0213 beats per block.
            head.ppq = 2.0 + i * (512.0 / 24000.0);
            // The guard starts after the head is moved and covers the very first block too, with
            // no warm-up.
            testenv::ScopedAllocationGuard guard;
            block();
            ASSERT_EQ (guard.allocations(), 0) << "block " << i;
        }
        const auto& plan = processor.getLastBlockPlan();
        EXPECT_TRUE (plan.plays);
        EXPECT_NEAR (plan.position, head.ppq, 1e-12);
        EXPECT_TRUE (processor.isHostPlaying());
        EXPECT_NEAR (processor.getHostPosition(), head.ppq, 1e-12);
        EXPECT_NEAR (processor.getInternalPlayHead().position, head.ppq, 1e-12);
        EXPECT_EQ (processor.getInternalPlayHead().playing, 1);
        EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    }

    TEST_F (ProcessorTest, BlockPicksUpTheNewestPublishedNotes)
    {
        block();
        const auto first = processor.getLastPlayedSnapshotVersion();

        NoteData note;
        note.noteNumber = 64;
        note.startBeat = 1.0;
        note.lengthBeats = 0.5;
        // insertNote publishes a new version at once, and the guard starts after it, so the
        // allocations of the edit are not counted, just those of the block that picks the notes
        // up.
        processor.getLiveSequence().insertNote (note);
        const auto published = processor.getLiveSequence().getVersion();
        EXPECT_GT (published, first);

        testenv::ScopedAllocationGuard guard;
        block();
        EXPECT_EQ (guard.allocations(), 0);
        EXPECT_EQ (processor.getLastPlayedSnapshotVersion(), published);
    }

    TEST_F (ProcessorTest, InterfaceMidiReachesTheBlockInOrderWithoutAllocating)
    {
        processor.setInterfaceMidiRouting (1); // interface MIDI always leaves
        // The order of the pushes is untimed, live input, timed, untimed. The block regroups them
        // by their source, so the expected list below differs from it.
        ASSERT_TRUE (processor.pushUiMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100)));
        ASSERT_TRUE (processor.pushLiveInputMidi (juce::MidiMessage::noteOn (2, 62, (juce::uint8)90)));
        ASSERT_TRUE (processor.pushTimedUiMidi (juce::MidiMessage::noteOff (3, 64)));
        ASSERT_TRUE (processor.pushUiMidi (juce::MidiMessage::pitchWheel (1, 9000)));
        // Long system-exclusive data does not fit the fixed slots.
        const juce::uint8 sysex[] = {1, 2, 3, 4, 5};
        EXPECT_FALSE (processor.pushUiMidi (juce::MidiMessage::createSysExMessage (sysex, 5)));

        testenv::ScopedAllocationGuard guard;
        block();
        EXPECT_EQ (guard.allocations(), 0);

        auto interesting = [] (const juce::MidiBuffer& buffer)
        {
            std::vector<juce::String> seen;
            for (const auto m : buffer)
            {
                const auto msg = m.getMessage();
                // The block may add messages of its own, so just notes and the bend with the value
                // 9000 are compared.
                if (msg.isNoteOnOrOff() || (msg.isPitchWheel() && msg.getPitchWheelValue() == 9000))
                    seen.push_back (msg.getDescription());
            }
            return seen;
        };
        // The rings' messages in ring order (untimed, then timed), then the played live input, which
        // joins the host's MIDI.
        const std::vector<juce::String> expected = {
            juce::MidiMessage::noteOn (1, 60, (juce::uint8)100).getDescription(),
            juce::MidiMessage::pitchWheel (1, 9000).getDescription(),
            juce::MidiMessage::noteOff (3, 64).getDescription(),
            juce::MidiMessage::noteOn (2, 62, (juce::uint8)90).getDescription(),
        };
        EXPECT_EQ (interesting (midi), expected);
        EXPECT_TRUE (processor.getBlockInterfaceMidi().isEmpty()); // all of it may leave
        EXPECT_GE (processor.getMeasuredInterfaceLatencyMs(), 0.0);

        // processBlock writes its output into midi, and anything left there would come back as
        // host input in the next block.
        midi.clear();
        block(); // consumed: the next block has none
        EXPECT_TRUE (interesting (midi).empty());
    }

    TEST (InterfaceMidiRing, DropsWhenFull)
    {
        // A ring of 32 takes 31 messages, as one slot stays free. The other 9 of the 40 pushes are
        // refused and the messages already stored survive, so notes 0 to 30 come out.
        quillotone::InterfaceMidiRing<32> ring;
        int accepted = 0;
        for (int i = 0; i < 40; ++i)
            accepted += ring.push (juce::MidiMessage::noteOn (1, i, (juce::uint8)1)) ? 1 : 0;
        EXPECT_EQ (accepted, 31);
        std::vector<int> notes;
        ring.drain ([&] (const auto& e) { notes.push_back (e.bytes[1]); });
        ASSERT_EQ (notes.size(), 31u);
        for (int i = 0; i < 31; ++i)
            EXPECT_EQ (notes[(size_t)i], i);
        EXPECT_TRUE (ring.isEmpty());
        EXPECT_TRUE (ring.push (juce::MidiMessage::noteOff (1, 5)));
    }

    TEST_F (ProcessorTest, HostTempoAndSignatureAreTakenOver)
    {
        head.bpm = 150.0;
        head.num = 7;
        head.den = 8;
        block();
        EXPECT_EQ (processor.getTimeSignature(), std::make_pair (7, 8));
        EXPECT_EQ (processor.getInternalPlayHead().tempo, 150.0);
        // 150 bpm is 2.5 beats per second, and 512 samples at 48000 Hz last about 10.67 ms, which
        // gives roughly 0.0267 beats. The 7/8 signature does not alter this length.
        EXPECT_NEAR (processor.getLastBlockPlan().blockBeats, 512.0 / 48000.0 * 2.5, 1e-12);
    }

    TEST_F (ProcessorTest, InternalTransportRunsWithoutAHostPosition)
    {
        // Without a host position the internal clock drives the block at 120 bpm: two blocks of
        // 512 / 24000 beats take it from 1.0 to about 1.0427.
        head.present = false;
        processor.setInternalPosition (1.0);
        processor.startInternalTransport();
        block();
        block();
        EXPECT_NEAR (processor.getInternalPosition(), 1.0 + 2 * 512.0 / 24000.0, 1e-12);
        EXPECT_FALSE (processor.isHostPositionValid());

        processor.stopInternalTransport();
        block(); // the stop request sends the transport back to where it started
        EXPECT_NEAR (processor.getInternalPosition(), 1.0, 1e-12);
        EXPECT_TRUE (processor.getLastBlockPlan().effectivePlaying); // stop tail
        EXPECT_FALSE (processor.getLastBlockPlan().plays);
    }

    TEST_F (ProcessorTest, BusyProcessorLockGivesASilentBlockWithoutMidi)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 10);
        // The lock is released after block() returns, so a processor that waited for it would hang
        // here. It has to give up at once, clear the buffer and drop the MIDI, including the
        // host's note at sample 10.
        testenv::HeldLock held (processor.getProcessorLock());
        block();
        held.release();
        EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
        EXPECT_TRUE (midi.isEmpty());
    }

    TEST_F (ProcessorTest, StateStepRequestFollowsTheParameter)
    {
        auto& state = processor.getStateParameter();
        // 0.375 is 3 eighths and asks for step 3. Going to 0 keeps the 3 as the last request
        // instead of resetting it, and 1.0 asks for step 8.
        state.setValueNotifyingHost (state.convertTo0to1 (0.375f));
        block();
        EXPECT_EQ (processor.getRequestedStateStep(), 3);
        state.setValueNotifyingHost (0.0f);
        block();
        EXPECT_EQ (processor.getRequestedStateStep(), 3); // "Off" asks for nothing new
        state.setValueNotifyingHost (1.0f);
        block();
        EXPECT_EQ (processor.getRequestedStateStep(), 8);
    }

    TEST (ProcessorState, SketchSettingsMappingsAndLoopSurviveARoundTrip)
    {
        QuillotoneAudioProcessor source;
        auto& s = source.getSketchSettings();
        // Numbers grow by an amount that rises from field to field and flags flip, so a field that
        // is not saved, or is stored under another one's key, shows up after loading.
        int counter = 1;
        s.forEachField (
            [&counter] (const char*, auto& value)
            {
                using T = std::decay_t<decltype (value)>;
                // bool needs its own branch: adding the counter would turn either value into true.
                if constexpr (std::is_same_v<T, bool>)
                    value = !value;
                else if constexpr (std::is_same_v<T, double>)
                    value = value + 0.5 * counter;
                else
                    value = value + (T)counter;
                ++counter;
            });
        s.timeSigNum = 7;
        s.timeSigDen = 8;
        // Values the loader bounds or does not take from a document are set to ones it keeps.
        s.tempoBpm = 120.0; // a plug-in follows the host's tempo, not the document's
        s.midiOutputMode = 2;
        s.multiChLo = 3;
        s.multiChHi = 9;
        s.playbackMode = 1;
        s.stateAutoTiming = 2;
        s.midiInIgnoreHost = false; // every load switches it off
        s.uiTab = 1;
        s.midiClickCh = 5;
        s.voiceBus = 3;
        s.triggerPolyMode = 2;
        s.scaleRoot = 9;
        s.scaleMode = 4;
        s.midiClickNote = 72;
        s.videoPath = "/videos/reference.mp4"; // the video settings are stored only with a video
        const auto sketchFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("a sketch.qo");
        ASSERT_TRUE (sketchFile.replaceWithText ("x"));
        s.sketchPath = sketchFile.getFullPathName();
        // The edited settings are handed to the processor first and the loop range is set
        // afterwards, so 4 to 20 is the range expected after loading.
        source.applySketchSettings();
        source.setLoopWrapRange (4.0, 20.0);
        source.mapParameter (3, 17, "Cutoff", 1);
        // An empty name falls back to the slot's own label, counted from 1: slot 100 shows as
        // Param 101.
        source.mapParameter (100, 2, {}, 0);
        source.getMappableParameter (3)->setValueNotifyingHost (0.625f);

        juce::MemoryBlock data;
        source.getStateInformation (data);
        // JUCE puts a 4-byte mark and a 4-byte length before the XML, so real content means more
        // than 8 bytes.
        ASSERT_GT (data.getSize(), 8u);
        EXPECT_EQ (juce::String (static_cast<const char*> (data.getData()), 4), "VC2!");

        QuillotoneAudioProcessor restored;
        restored.setStateInformation (data.getData(), (int)data.getSize());

        auto& r = restored.getSketchSettings();
        std::vector<juce::String> expected, actual;
        // Turning fields into key=value text lets settings of mixed types be compared in one list,
        // and a mismatch names its field. The returned lambda refers to the vector passed in,
        // which has to outlive it.
        auto collect = [] (std::vector<juce::String>& out)
        {
            return [&out] (const char* key, auto& value)
            {
                using T = std::decay_t<decltype (value)>;
                if constexpr (std::is_same_v<T, bool>)
                    out.push_back (juce::String (key) + "=" + (value ? "1" : "0"));
                else
                    out.push_back (juce::String (key) + "=" + juce::String (value));
            };
        };
        source.getSketchSettings().forEachField (collect (expected));
        r.forEachField (collect (actual));
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_EQ (actual[i], expected[i]);
        EXPECT_EQ (r.sketchPath, sketchFile.getFullPathName());
        EXPECT_EQ (restored.getTimeSignature(), std::make_pair (7, 8));
        EXPECT_EQ (restored.readTransportBlock().loopWrapStart, 4.0);
        EXPECT_EQ (restored.readTransportBlock().loopEndEffective, 20.0);
        EXPECT_EQ (restored.getMappedParameterName (3), "Cutoff");
        EXPECT_EQ (restored.getMappableParameter (3)->getTarget(), 17);
        EXPECT_NEAR (restored.getMappableParameter (3)->get(), 0.625f, 1e-4f);
        EXPECT_EQ (restored.getMappedParameterName (100), "Param 101");
        EXPECT_FALSE (restored.getMappableParameter (4)->isMapped());
    }

    TEST (ProcessorState, ForeignOrDamagedDataIsIgnored)
    {
        QuillotoneAudioProcessor p;
        // 999 serves as a marker: if rejected data reset the settings, it would be gone.
        p.getSketchSettings().editorW = 999;

        juce::MemoryBlock foreign;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), foreign);
        p.setStateInformation (foreign.getData(), (int)foreign.getSize());
        EXPECT_EQ (p.getSketchSettings().editorW, 999);

        // The mark is right but the length after it is far larger than the data, so a loader that
        // believed it would read past the end. The null pointer with size 0 has to be ignored in
        // the same way.
        const char junk[] = "VC2!\xff\xff\xff\x7fgarbage";
        p.setStateInformation (junk, (int)sizeof (junk));
        p.setStateInformation (nullptr, 0);
        EXPECT_EQ (p.getSketchSettings().editorW, 999);

        // The legacy root tag is accepted.
        juce::XmlElement legacy ("Veltrane");
        legacy.setAttribute ("editorW", 1234);
        juce::MemoryBlock legacyData;
        juce::AudioProcessor::copyXmlToBinary (legacy, legacyData);
        p.setStateInformation (legacyData.getData(), (int)legacyData.getSize());
        EXPECT_EQ (p.getSketchSettings().editorW, 1234);
        EXPECT_EQ (p.getSketchSettings().editorH, 650); // absent keys take the loader's defaults
    }
} // namespace
