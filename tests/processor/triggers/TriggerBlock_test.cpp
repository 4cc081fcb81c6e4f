// Trigger playback, MIDI recording and the multi-channel output, driven through processBlock with a
// fake play head. Every block runs under the allocation guard.

#include "processor/diagnostics/DebugLog.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include "support/AllocationGuard.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    // At 120 bpm a second holds 2 beats, so 512 samples at 48 kHz last about 10.67 ms, or 0.02133
    // beats. The expected positions below are built from this step, so they hold only while the
    // transport runs at 120 bpm.
    constexpr double blockBeats = blockSize / rate * 120.0 / 60.0;

    using Events = std::vector<std::pair<juce::MidiMessage, int>>;

    juce::MidiMessage on (int channel, int note, int velocity = 100)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8)velocity);
    }
    juce::MidiMessage off (int channel, int note)
    {
        return juce::MidiMessage::noteOff (channel, note, (juce::uint8)0);
    }

    // The fields not named here keep the defaults of TriggerCue. A test that needs allOctaves or
    // anyKey sets it on the returned copy before handing it to cues().
    TriggerCue cueAt (int note, double beat, int sync = 0)
    {
        TriggerCue c;
        c.note = note;
        c.beat = beat;
        c.sync = sync;
        return c;
    }

    // Drives the whole processor one block at a time. The helpers change settings, cues and notes
    // between blocks, and block() then sends the events through processBlock under the guard.
    // Tests read the result from out(), the transport position or the recorder's queue, so
    // preparation that may allocate belongs outside block().
    struct TriggerBlockTest : testenv::ProcessorBlockTest
    {

        // Edits the processor's settings in place and then applies them, so a test names just the
        // fields it changes and the others keep their values from earlier in the same test.
        void settings (auto&& edit)
        {
            edit (processor.getSketchSettings());
            processor.applySketchSettings();
        }

        void triggerMode (bool poly)
        {
            settings (
                [poly] (SketchSettings& s)
                {
                    s.playbackMode = 1;
                    s.triggerPolyMode = poly ? 1 : 0;
                });
        }

        // Replaces the whole cue list and then publishes it. The published copy is the one read
        // through pinCues(), so editing the list without publishing would leave playback with the
        // previous cues.
        void cues (std::vector<TriggerCue> list)
        {
            processor.getTriggerCues() = std::move (list);
            processor.publishTriggerState();
        }

        // Each entry is note number, start beat and length in beats. Notes are added to what the
        // sequence already holds, and playback is prepared once after the last one.
        void notes (std::initializer_list<std::tuple<int, double, double>> list)
        {
            for (const auto& [number, start, length] : list)
                processor.getLiveSequence().addNote (number, start, length);
            processor.prepareNotePlayback();
        }

        // One block with the given events; a playing fake host moves on by the block.
        void block (const Events& events = {})
        {
            midi.clear();
            for (const auto& [m, sample] : events)
                midi.addEvent (m, sample);
            // The last argument avoids reallocation, so a buffer that is already large enough
            // keeps its memory. Old samples are not cleared either, so audio content must not be
            // relied on between blocks.
            buffer.setSize (2, blockSize, false, false, true);
            guardedBlock();
            // The host beat moves after the block has run. A test that sets head.ppq just before
            // block() therefore sets the beat of that block's first sample.
            if (head.present && head.playing)
                head.ppq += blockBeats;
        }
        void blocks (int count)
        {
            for (int i = 0; i < count; ++i)
                block();
        }

        // Refers to the processor's own buffer instead of copying it, so checks on one block's
        // output have to come before the next block runs.
        const juce::MidiBuffer& out() const { return processor.getLastOutgoingMidi(); }

        // Counts note-ons or note-offs, for one note number or, with the default of -1, for any.
        // JUCE treats a note-on with velocity 0 as a note-off, so such a message lands in the
        // note-off count.
        static int count (const juce::MidiBuffer& m, bool noteOn, int note = -1)
        {
            int n = 0;
            for (const auto e : m)
            {
                const auto msg = e.getMessage();
                if ((noteOn ? msg.isNoteOn() : msg.isNoteOff()) && (note < 0 || msg.getNoteNumber() == note))
                    ++n;
            }
            return n;
        }

        // Draining empties the recorder's queue: a second call returns only notes finished since
        // the first. Tests that loop over several cases rely on this to find exactly one or two
        // notes per case.
        std::vector<NoteData> recorded()
        {
            std::vector<NoteData> list;
            processor.getTriggerBlock().recorder.drainRecordedNotes (list);
            return list;
        }

        // The mode is stored before the armed flag, so a reader that sees recording armed also
        // sees the mode that was meant for it.
        void armRecording (bool mpe = true)
        {
            auto& r = processor.getTriggerBlock().record;
            r.mpeRecord.store (mpe);
            r.armed.store (true);
        }
    };

    //==============================================================================================
    // Trigger playback.

    TEST_F (TriggerBlockTest, CueLaunchIsQuantisedToItsGridOnTheHostBeat)
    {
        struct Case
        {
            double hostBeat;
            int sync;
            double expectedStart; // the cue's own beat plus the launch phase
        };
        // 4/4: sync 2 is one bar, sync 1 two beats, sync 0 none. 11.95 is within 0.1 of the bar line.
        for (const auto& c : {Case{9.5, 2, 17.5}, Case{11.95, 2, 16.0}, Case{5.0, 1, 17.0}, Case{3.0, 0, 16.0}})
        {
            // Beat 9.5 is 1.5 past the bar line at 8, so the cue at 16 starts at 17.5. Beat 11.95
            // snaps to the line at 12 and adds nothing. Beat 5.0 on the two-beat grid is 1 past 4,
            // which gives 17. Without sync the host beat is ignored and the start stays at 16.
            SCOPED_TRACE (c.hostBeat);
            block(); // the stop branch of the previous case
            triggerMode (false);
            cues ({cueAt (60, 16.0, c.sync)});
            head.present = head.playing = true;
            // Set after the opening block(), because a playing head from the previous case has
            // just been moved on by that block.
            head.ppq = c.hostBeat;

            block ({{on (2, 60), 0}});
            EXPECT_TRUE (processor.isInternalTransportPlaying());
            // The position has already advanced by the block that launched the cue. Taking one
            // block off gives the launch beat, which works because the key arrives at sample 0.
            EXPECT_NEAR (processor.getInternalPosition() - blockBeats, c.expectedStart, 1e-9);
            EXPECT_EQ (count (out(), true, 60), 0) << "a key that launches a cue is not played on";

            block ({{off (2, 60), 0}});
            EXPECT_FALSE (processor.isInternalTransportPlaying()) << "releasing the last key stops";
        }
    }

    TEST_F (TriggerBlockTest, AllOctavesCueMatchesTheNoteInEveryOctaveOnly)
    {
        triggerMode (false);
        auto c = cueAt (60, 4.0);
        c.allOctaves = 1;
        cues ({c});

        // The cue's own octave comes last, so notes an octave below and above are tried before the
        // exact match. All three are 0 modulo 12, while 62 below is 2 and finds no cue.
        for (int note : {48, 72, 60})
        {
            SCOPED_TRACE (note);
            block ({{on (2, note), 0}});
            EXPECT_TRUE (processor.isInternalTransportPlaying());
            EXPECT_NEAR (processor.getInternalPosition(), 4.0 + blockBeats, 1e-9);
            EXPECT_EQ (count (out(), true, note), 0);
            block ({{off (2, note), 0}});
            EXPECT_FALSE (processor.isInternalTransportPlaying());
            block(); // the stop branch
        }

        block ({{on (2, 62), 0}});
        EXPECT_FALSE (processor.isInternalTransportPlaying());
        EXPECT_EQ (count (out(), true, 62), 1) << "a note that matches no cue passes through";
    }

    // Presses keys 40 to 48 at samples 0 to 8 of one block. Slots are taken in the order of the
    // keys, so key 42, the third, holds slot index 2, and key 48 is the one left without a slot.
    TEST_F (TriggerBlockTest, NinthPolyKeyFindsNoSlotAndReleasingOneKeyFreesOnlyItsSlot)
    {
        triggerMode (true);
        // Sixteen beats is far longer than the few blocks of this test, so a drop in the active
        // count can come only from a released key and not from the note reaching its end.
        notes ({{60, 0.0, 16.0}});

        Events keys;
        for (int i = 0; i < 9; ++i)
            keys.push_back ({on (2, 40 + i), i});
        block (keys);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ (count (out(), true, 40 + i), 0) << "every key is consumed, the ninth too";
        // The keys themselves are absent from the output; the eight note-ons for 60 are the
        // sketch's note, started once per slot.
        EXPECT_EQ (count (out(), true, 60), 8) << "each slot starts the sketch's note";
        int active = 0;
        for (int i = 0; i < TriggerPlayback::numSlots; ++i)
            active += processor.getTriggerBlock().playback.getSlot (i).active ? 1 : 0;
        EXPECT_EQ (active, 8);

        blocks (2);
        EXPECT_EQ (processor.getPlayEngine().getActiveCount(), 8) << "every slot plays the sketch's note";

        block ({{off (2, 42), 0}});
        // One note-off out of eight sounding copies shows that the release is matched to its slot
        // and not to the shared note number, which would silence the other seven as well.
        EXPECT_EQ (count (out(), false, 60), 1) << "exactly the third slot's channel is released";
        EXPECT_FALSE (processor.getTriggerBlock().playback.getSlot (2).active);
        EXPECT_EQ (processor.getPlayEngine().getActiveCount(), 7);
        blocks (2);
        EXPECT_EQ (processor.getPlayEngine().getActiveCount(), 7);
        EXPECT_TRUE (processor.isInternalTransportPlaying());

        // The ninth key was never given a slot: its release leaves the others alone.
        block ({{off (2, 48), 0}});
        EXPECT_EQ (processor.getPlayEngine().getActiveCount(), 7);
    }

    // The allocation guard is the real check here. Inserting and preparing the note happens
    // outside a guarded block and may allocate, but starting it in two slots, with 300 curve
    // points and three colour stops, has to make do with memory that is already there.
    TEST_F (TriggerBlockTest, PolySlotsCopyNotesWithLongCurvesWithoutAllocating)
    {
        triggerMode (true);
        NoteData n;
        n.noteNumber = 62;
        n.startBeat = 0.0;
        n.lengthBeats = 8.0;
        for (int i = 0; i < 300; ++i)
        {
            // Times run from 0 to 299/300, in rising order and always below 1, while the sine
            // keeps neighbouring values different.
            PitchPoint p;
            p.time = i / 300.0;
            p.value = std::sin (i * 0.1);
            n.pitchPoints.push_back (p);
        }
        n.colourStops.resize (3);
        processor.getLiveSequence().insertNote (n);
        processor.prepareNotePlayback();

        block ({{on (2, 40), 0}, {on (2, 41), 5}});
        // Together with the launch this makes 21 blocks, about 0.45 beats, well inside the note's
        // 8 beats, so both slots must still be playing.
        blocks (20);
        EXPECT_EQ (processor.getPlayEngine().getActiveCount(), 2);
    }

    // The clip holds a key from beat 0 to 8 and the host starts inside it at beat 2. The key
    // counts as pressed two beats ago, so the cue at 16 is entered at 18, which also lies inside
    // the sketch's note from 16 to 24.
    TEST_F (TriggerBlockTest, ClipPlayerChasesItsNoteAndTheCueStartsThatFarIn)
    {
        triggerMode (false);
        cues ({cueAt (64, 16.0)});
        notes ({{70, 16.0, 8.0}});
        processor.getTriggerClipSequence().addNote (64, 0.0, 8.0);
        processor.getPlaylistFlags().playlistMode.store (true);
        processor.getTriggerBlock().triggerClipsPresent.store (true);
        head.present = head.playing = true;
        head.ppq = 2.0;

        block();
        EXPECT_TRUE (processor.isInternalTransportPlaying());
        EXPECT_NEAR (processor.getInternalPosition() - blockBeats, 18.0, 1e-9)
            << "the clip note began two beats before the block, so the cue starts two beats in";
        EXPECT_EQ (count (out(), true, 64), 0) << "the clip's key is consumed by its cue";
        EXPECT_TRUE (processor.getTriggerBlock().clips.getVoice (0).active);

        blocks (3);
        EXPECT_TRUE (processor.isInternalTransportPlaying());
        // Four blocks have run since the launch, so the position is 18 plus about 0.085. A cue
        // launched again on a later block would have fallen behind this value.
        EXPECT_NEAR (processor.getInternalPosition(), 18.0 + 4 * blockBeats, 1e-9) << "no relaunch";

        // A jump past the clip note cuts it, which releases the key.
        head.ppq = 40.0;
        block();
        EXPECT_FALSE (processor.getTriggerBlock().clips.anyVoiceActive());
        EXPECT_FALSE (processor.isInternalTransportPlaying());
    }

    TEST_F (TriggerBlockTest, PressureRouteModulatesThePlayingCueWhileTheGateIsOpen)
    {
        triggerMode (false);
        TriggerModRoute route;
        route.source = 2;
        route.target = 2;
        route.outMin = 0.0;
        route.outMax = 1.0;
        route.anchor = 0.0;
        processor.getTriggerModRoutes() = {route};
        cues ({cueAt (60, 0.0)});
        // Held by reference, so the checks below read the engine's current value after each block
        // and not the value at this point.
        auto& common = processor.getPlayEngine().getCommonModulation();

        block ({{on (2, 60), 0}});
        // Sent while the key of the previous block is still held. Pressure 127 is the top of the
        // MIDI range and maps to outMax, 1.0; with the anchor at 0 the offset is that full value.
        block ({{juce::MidiMessage::channelPressureChange (2, 127), 0}});
        EXPECT_FLOAT_EQ (common.pressureOffset, 1.0f);
        bool pressureLeft = false;
        for (const auto e : out())
            pressureLeft = pressureLeft || (e.getMessage().isChannelPressure() && e.getMessage().getChannel() == 2);
        EXPECT_FALSE (pressureLeft) << "the routed pressure is consumed";

        block ({{off (2, 60), 0}});
        // The offset is checked one block after the release, which gives the engine a complete
        // block with the gate closed.
        block();
        EXPECT_FLOAT_EQ (common.pressureOffset, 0.0f) << "a closed gate leaves the engine neutral";
    }

    TEST_F (TriggerBlockTest, LeavingTriggerPlaybackClearsHeldKeysAndTheClipPlayer)
    {
        triggerMode (false);
        cues ({cueAt (60, 0.0)});
        block ({{on (2, 60), 0}});
        ASSERT_EQ (processor.getTriggerBlock().playback.getHeldCount(), 1);

        // Checked before the mode changes, so the 1 read later counts a single request made by
        // leaving trigger playback and not one left over from launching the cue.
        ASSERT_EQ (processor.getVoiceEngine().outputNoteOffRequest.load(), 0);
        settings ([] (SketchSettings& s) { s.playbackMode = 0; });
        block();
        EXPECT_EQ (processor.getTriggerBlock().playback.getHeldCount(), 0);
        EXPECT_EQ (processor.getVoiceEngine().outputNoteOffRequest.load(), 1);
        bool allNotesOff = false;
        for (const auto e : out())
            allNotesOff = allNotesOff || e.getMessage().isAllNotesOff();
        EXPECT_TRUE (allNotesOff);
    }

    // Learning takes two steps on two threads. The audio block that sees the key leaves a pending
    // request, and housekeeping then writes the note into the cue, clears anyKey, ends the
    // learning and publishes the list.
    TEST_F (TriggerBlockTest, LearnedCueNoteReachesTheCueThroughHousekeeping)
    {
        auto c = cueAt (60, 0.0);
        c.anyKey = 1;
        cues ({c, cueAt (62, 8.0)});
        auto& publisher = processor.getTriggerBlock().publisher;
        publisher.setCueLearnTarget (0, 7);

        block ({{on (3, 64), 0}});
        EXPECT_TRUE (publisher.isCueNoteRequestPending());
        // Read after the block and before housekeeping, so the increase of exactly one belongs to
        // housekeeping alone.
        const auto version = processor.getTriggerStateVersion();
        processor.runTriggerHousekeeping();
        EXPECT_FALSE (publisher.isCueNoteRequestPending());
        EXPECT_EQ (processor.getTriggerCues()[0].note, 64);
        EXPECT_EQ (processor.getTriggerCues()[0].anyKey, 0);
        EXPECT_EQ (publisher.getCueLearnTarget(), -1);
        EXPECT_EQ (processor.getTriggerStateVersion(), version + 1);

        // The pointer is valid for use only between pinCues() and releaseCues(), so the pin is
        // given back as soon as the entry has been checked.
        const auto* published = publisher.pinCues();
        EXPECT_EQ (published->entries[0].note, 64) << "the audio thread sees the learned note";
        publisher.releaseCues();

        // A note the interface plays is learned too when nothing was played from outside.
        publisher.setCueLearnTarget (1, 8);
        processor.pushUiMidi (on (16, 67));
        block();
        processor.runTriggerHousekeeping();
        EXPECT_EQ (processor.getTriggerCues()[1].note, 67);
    }

    // Cues 40 to 59 go through a save and a load. The sixteen that remain are the first ones, so
    // the last has index 15 and note 40 + 15 = 55.
    TEST (TriggerCueLoading, ASketchWithTwentyCuesKeepsTheFirstSixteen)
    {
        QuillotoneAudioProcessor source;
        for (int i = 0; i < 20; ++i)
            source.getTriggerCues().push_back (cueAt (40 + i, 4.0 * i));
        juce::MemoryBlock state;
        source.getStateInformation (state);

        QuillotoneAudioProcessor loaded;
        loaded.setStateInformation (state.getData(), (int)state.getSize());
        ASSERT_EQ (loaded.getTriggerCues().size(), 16u);
        EXPECT_EQ (loaded.getTriggerCues().back().note, 55);
        // No publish call is made in this test, so this also checks that loading a state publishes
        // the shortened list by itself.
        auto& publisher = loaded.getTriggerBlock().publisher;
        const auto* published = publisher.pinCues();
        EXPECT_EQ (published->count, 16);
        EXPECT_EQ (published->entries[15].note, 55);
        publisher.releaseCues();
    }

    //==============================================================================================
    // MIDI recording.

    TEST_F (TriggerBlockTest, PressureBeforeANoteCountsOnlyWhenRecent)
    {
        struct Case
        {
            int delaySamples;
            bool counts;
        };
        // 50 ms and 150 ms at 48 kHz; a pending value older than 100 ms is ignored.
        for (const auto& c : {Case{2400, true}, Case{7200, false}})
        {
            SCOPED_TRACE (c.delaySamples);
            // Stopping takes effect in a block, so one runs before the transport is placed at 0
            // and started again. Without it the second case would begin in the state of the first.
            processor.stopInternalTransport();
            block();
            armRecording();
            processor.setInternalPosition (0.0);
            processor.startInternalTransport();

            block ({{juce::MidiMessage::channelPressureChange (2, 64), 0}});
            // Here sample is the start of the next block, counted from the pressure message. For
            // 2400 the loop ends at 2048 and the note goes in at offset 352; for 7200 it ends at
            // 7168, with offset 32. The offset is always below the block size.
            int sample = blockSize;
            while (sample + blockSize <= c.delaySamples)
            {
                block();
                sample += blockSize;
            }
            block ({{on (2, 60), c.delaySamples - sample}});
            blocks (4);
            block ({{off (2, 60), 0}});

            const auto list = recorded();
            ASSERT_EQ (list.size(), 1u);
            if (c.counts)
            {
                ASSERT_FALSE (list[0].pressurePoints.empty());
                EXPECT_NEAR (list[0].pressurePoints[0].value, 64.0 / 127.0, 1e-9);
            }
            else
                EXPECT_TRUE (list[0].pressurePoints.empty()) << "no pressure lane";
        }
    }

    // One note starts per block, numbered 30 to 61, on channels 2 to 16 and then round again. The
    // next key needs a place among the 32 open notes, so the oldest is ended at that moment, 32
    // blocks after it began.
    TEST_F (TriggerBlockTest, ThirtyThirdOverlappingNoteClosesTheFirst)
    {
        armRecording();
        processor.setInternalPosition (0.0);
        processor.startInternalTransport();
        for (int i = 0; i < 32; ++i)
            block ({{on (2 + i % 15, 30 + i), 0}});
        // Channel 2 has already carried three of these notes, so an empty result also shows that
        // reusing a channel does not close the note that was there.
        EXPECT_TRUE (recorded().empty());

        block ({{on (2, 62), 0}});
        const auto list = recorded();
        ASSERT_EQ (list.size(), 1u);
        EXPECT_EQ (list[0].noteNumber, 30);
        EXPECT_NEAR (list[0].startBeat, 0.0, 1e-9);
        EXPECT_NEAR (list[0].lengthBeats, 32 * blockBeats, 1e-9);
        // Still 32: the new note has taken the place of the one that was closed.
        EXPECT_EQ (processor.getTriggerBlock().recorder.getOpenCurveNoteCount(), 32);
    }

    TEST_F (TriggerBlockTest, NoteHeldAcrossTheLoopEndBecomesTwoNotes)
    {
        struct Case
        {
            bool mpe;
            int channel;
        };
        // A curve note on a member channel, and a plain note with MPE record off.
        for (const auto& c : {Case{true, 2}, Case{false, 1}})
        {
            SCOPED_TRACE (c.mpe);
            processor.stopInternalTransport();
            block();
            processor.setLoopWrapRange (0.0, 4.0);
            armRecording (c.mpe);
            processor.setInternalPosition (3.0);
            processor.startInternalTransport();

            // The transport has one beat left before the loop end at 4. That takes 46.9 blocks,
            // rounded up to 47; with three more and the note-on block, 51 have run. The position
            // is then about 4.088, which wraps to 0.088.
            block ({{on (c.channel, 60), 0}});
            blocks ((int)std::ceil (1.0 / blockBeats) + 3);
            // The release is sent at sample 0 of the next block, so the position read here is the
            // exact beat where the second part must end.
            const double releaseAt = processor.getInternalPosition();
            ASSERT_LT (releaseAt, 1.0) << "the transport wrapped";
            block ({{off (c.channel, 60), 0}});

            const auto list = recorded();
            ASSERT_EQ (list.size(), 2u);
            EXPECT_NEAR (list[0].startBeat, 3.0, 1e-9);
            EXPECT_NEAR (list[0].startBeat + list[0].lengthBeats, 4.0, 1e-9) << "the first part ends at the loop end";
            EXPECT_LT (list[1].startBeat, blockBeats) << "the second part starts at the loop start";
            EXPECT_NEAR (list[1].startBeat + list[1].lengthBeats, releaseAt, 1e-9);
            EXPECT_EQ (list[1].noteNumber, 60);
        }
    }

    TEST_F (TriggerBlockTest, BendAtFullRangeReachesTheLaneAndThePitchCurve)
    {
        // Source -1 stands for the pitch wheel in a record lane, and the second value is the
        // channel. The lane listens to channel 3 while the note is on channel 4, so each of the
        // two wheel messages reaches just one destination.
        processor.getTriggerBlock().recorder.setCcRecordLanes ({{-1, 3}});
        armRecording();
        processor.setInternalPosition (0.0);
        processor.startInternalTransport();

        block ({{on (4, 64), 0}});
        blocks (2);
        block ({{juce::MidiMessage::pitchWheel (3, 16383), 0}, {juce::MidiMessage::pitchWheel (4, 16383), 10}});
        blocks (2);
        block ({{off (4, 64), 0}});

        std::vector<RecordedEvent> events;
        processor.getTriggerBlock().recorder.drainRecordedEvents (events);
        ASSERT_EQ (events.size(), 1u) << "only the lane's channel is recorded";
        EXPECT_EQ (events[0].source, -1);
        EXPECT_EQ (events[0].channel, 3);
        // The two destinations scale the same wheel value differently. The lane maps 16383 to
        // exactly 1.0, while the pitch curve measures from the centre at 8192 and reaches
        // 8191/8192 of the bend range, slightly less than full.
        EXPECT_DOUBLE_EQ (events[0].value, 1.0);

        const auto list = recorded();
        ASSERT_EQ (list.size(), 1u);
        double highest = 0.0;
        for (const auto& p : list[0].pitchPoints)
            highest = std::max (highest, p.value);
        EXPECT_NEAR (highest, 8191.0 / 8192.0 * processor.getEffectivePitchBendRange(), 1e-9);
    }

    TEST_F (TriggerBlockTest, InputTimingOffsetMovesTheRecordedNotes)
    {
        struct Case
        {
            int offsetMs;
            double shift; // beats at 120 bpm
        };
        // A negative offset never moves a note before the sketch's start.
        for (const auto& c : {Case{100, 0.2}, Case{-50, -0.1}, Case{-5000, -10.0}})
        {
            // At 120 bpm 100 ms are 0.2 beats, so the note at 2.0 is recorded at 2.2, and -50 ms
            // gives 1.9. With -5000 ms the sum is -8, which is held at 0.
            SCOPED_TRACE (c.offsetMs);
            // The setting belongs to the whole process. It is put back right after prepareToPlay,
            // which has taken the offset by then, so a failing check further down cannot leak it
            // into other tests.
            AppSettings::instance().recordOffsetMs = c.offsetMs;
            processor.prepareToPlay (rate, blockSize);
            AppSettings::instance().recordOffsetMs = 0;
            armRecording (false);
            processor.setInternalPosition (2.0);
            processor.startInternalTransport();
            block ({{on (1, 60), 0}});
            blocks (10);
            block ({{off (1, 60), 0}});
            processor.stopInternalTransport();
            block();

            const auto list = recorded();
            ASSERT_EQ (list.size(), 1u);
            EXPECT_NEAR (list[0].startBeat, std::max (0.0, 2.0 + c.shift), 1e-9);
        }
    }

    TEST_F (TriggerBlockTest, PanicDropsTheOpenRecordedNotes)
    {
        armRecording();
        processor.setInternalPosition (0.0);
        processor.startInternalTransport();
        block ({{on (2, 60), 0}, {on (5, 64), 0}});
        ASSERT_EQ (processor.getTriggerBlock().recorder.getOpenCurveNoteCount(), 2);

        // The request is carried out by the next block. Both notes are still open at this point,
        // since no note-off was sent for either.
        processor.requestPanic();
        block();
        EXPECT_EQ (processor.getTriggerBlock().recorder.getOpenCurveNoteCount(), 0);
        blocks (2);
        EXPECT_TRUE (recorded().empty()) << "nothing of the dropped notes arrives later";
    }

    TEST_F (TriggerBlockTest, RecordedNotesAndLaneValuesAreCommittedToTheSketchOnTheMessageThread)
    {
        // The lane in the sketch and the recorder's lane are set up separately, both for
        // controller 11. The returned value is kept to find the sketch's lane again after the
        // commit.
        const int lane = processor.getLiveSequence().addCCLane (11, "Expression", 0);
        processor.getTriggerBlock().recorder.setCcRecordLanes ({{11, 1}});
        armRecording (false);
        processor.setInternalPosition (0.0);
        processor.startInternalTransport();
        block ({{on (1, 67), 0}});
        blocks (3);
        // The controller comes at sample 0 and the note ends halfway through the same block, so
        // one block leaves both a finished note and a lane value waiting.
        block ({{juce::MidiMessage::controllerEvent (1, 11, 127), 0}, {off (1, 67), 256}});
        // The position is already at the block's end; one block less is the beat of sample 0,
        // where the controller value arrived.
        const double valueBeat = processor.getInternalPosition() - blockBeats;

        EXPECT_EQ (processor.commitRecordedNotes(), 1);
        const auto sketch = processor.getLiveSequence().getNotes();
        ASSERT_EQ (sketch.size(), 1u);
        EXPECT_EQ (sketch[0].noteNumber, 67);
        // A commit takes the notes out of the queue, so repeating it adds nothing and cannot
        // double them in the sketch. Lane values wait in a queue of their own and are committed by
        // the next call.
        EXPECT_EQ (processor.commitRecordedNotes(), 0);

        EXPECT_EQ (processor.commitRecordedEvents(), 1);
        const auto found = processor.getLiveSequence().findCCLane (lane);
        ASSERT_TRUE (found.has_value());
        ASSERT_EQ (found->points.size(), 1u);
        EXPECT_NEAR (found->points[0].time, valueBeat, 1e-9);
        EXPECT_DOUBLE_EQ (found->points[0].value, 1.0);
    }

    TEST (TriggerBlockTrace, AnOpenDebugLogTracesTheRecordedEvents)
    {
        // The process-wide log, opened into the test's own folder and closed again at the end.
        const auto logFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("rec.log");
        auto& log = DebugLog::instance();
        ASSERT_TRUE (log.openLog (logFile));

        QuillotoneAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);
        processor.getTriggerBlock().record.armed.store (true);
        processor.setInternalPosition (0.0);
        processor.startInternalTransport();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        midi.addEvent (on (2, 60, 90), 0);
        processor.processBlock (buffer, midi); // the first block may size what it keeps
        midi.clear();
        midi.addEvent (juce::MidiMessage::channelPressureChange (2, 40), 0);
        midi.addEvent (off (2, 60), 100);
        // Trace lines are queued, never written to the file or allocated on the audio thread.
        EXPECT_NO_ALLOCATION (processor.processBlock (buffer, midi));
        // Closing comes before reading, because lines still waiting in the queue could otherwise
        // be missing from the text.
        log.closeLog();

        const auto text = logFile.loadFileAsString();
        EXPECT_TRUE (text.contains ("MIDI NOTE_ON  ch=2 note=60 vel=90 beat=0.0000")) << text;
        EXPECT_TRUE (text.contains ("VOICE_ON: ch=2 note=60 vel=90 startBeat=0.0000")) << text;
        EXPECT_TRUE (text.contains ("MIDI AT ch=2 val=40")) << text;
        EXPECT_TRUE (text.contains ("MIDI NOTE_OFF ch=2 note=60")) << text;
        EXPECT_TRUE (text.contains ("VOICE_OFF: ch=2 note=60 start=0.0000")) << text;
    }

    //==============================================================================================
    // Multi-channel output.

    TEST_F (TriggerBlockTest, MultiChannelOutputMovesTheNoteIntoTheRangeAfterTheResets)
    {
        settings (
            [] (SketchSettings& s)
            {
                s.multiChannelOut = true;
                s.multiChLo = 3;
                s.multiChHi = 5;
            });
        notes ({{60, 0.0, 1.0}});
        processor.setInternalPosition (0.0);
        processor.startInternalTransport();
        block();

        std::vector<juce::MidiMessage> events;
        for (const auto e : out())
            events.push_back (e.getMessage());
        // The loop below indexes the first 30 events, two for each of the channels 1 to 15.
        // Channel 3, for example, is at positions 4 and 5. A shorter list must end the test here.
        ASSERT_GE (events.size(), 30u);
        for (int ch = 1; ch <= 15; ++ch)
        {
            SCOPED_TRACE (ch);
            EXPECT_TRUE (events[(size_t)(ch - 1) * 2].isAllNotesOff());
            EXPECT_EQ (events[(size_t)(ch - 1) * 2].getChannel(), ch);
            EXPECT_TRUE (events[(size_t)(ch - 1) * 2 + 1].isPitchWheel());
            EXPECT_EQ (events[(size_t)(ch - 1) * 2 + 1].getPitchWheelValue(), 8192);
        }
        int noteChannel = 0;
        bool rangeBeforeNote = false;
        for (const auto& m : events)
        {
            if (m.isNoteOn() && noteChannel == 0)
                noteChannel = m.getChannel();
            // Controller 6 is data entry, which carries the value of a registered parameter such
            // as the bend range. It counts only while no note-on has been seen, so the order of
            // the events is checked and not just their presence.
            if (m.isController() && m.getControllerNumber() == 6 && m.getChannel() == 3 && noteChannel == 0)
                rangeBeforeNote = true;
            // Controller 101 selects a registered parameter. On channel 1 it would be the start of
            // an MPE zone message, which a receiver of ordinary multi-channel output should not
            // get.
            EXPECT_FALSE (m.isController() && m.getChannel() == 1 && m.getControllerNumber() == 101)
                << "the zone configuration stays inside";
        }
        EXPECT_EQ (noteChannel, 3) << "the first channel of the range";
        EXPECT_TRUE (rangeBeforeNote) << "the output channel gets its bend range before its first note";

        // Stopping sends the note-off where the note went.
        block();
        // Only two blocks of the one-beat note have played, so the note-off found below comes from
        // stopping and not from the note's own end. It must name channel 3, or the note would hang
        // at the receiver.
        processor.stopInternalTransport();
        block();
        int offChannel = 0;
        for (const auto e : out())
            if (e.getMessage().isNoteOff() && e.getMessage().getNoteNumber() == 60)
                offChannel = e.getMessage().getChannel();
        EXPECT_EQ (offChannel, 3);
    }
} // namespace
