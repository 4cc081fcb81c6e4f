/*
 * Checks the metronome from the scheduling of beats to the sound or MIDI they produce. Tests
 * describe a block by its start, length, signature and rate, pass it to schedule, and read back
 * the MIDI stream, the posted beats or the voice positions. For audio clicks, mix follows schedule
 * for the same block and adds the sound to the buffer. State carries over from block to block,
 * such as the last beat and a pending note-off, so blocks have to be given in transport order. The
 * final test goes through the whole processor in both variants.
 */
#include "processor/diagnostics/Metronome.h"

#include "processor/ProcessorRecords.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "processor/TransportState.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using namespace quillotone;

    // A clock that stands still, so the expected time of a posted beat can be worked out exactly.
    double fixedNowMs() noexcept
    {
        return 1000.0;
    }

    struct MidiEvent
    {
        int64_t sample; // from the start of the run
        juce::MidiMessage message;
    };

    // Drives the scheduling step over consecutive blocks of a running transport and keeps every
    // MIDI event with its absolute sample position.
    struct MetronomeRun
    {
        Metronome metronome;
        double sampleRate = 48000.0;
        double tempo = 120.0;
        int blockSize = 512;
        uint32_t signature = packTimeSignature (4, 4);
        // Counted in quarter notes whatever the signature, as beatsPerBlock is.
        double startBeat = 0.0;
        int64_t samplesDone = 0;
        std::vector<MidiEvent> events;
        juce::MidiBuffer stream;

        // Starts enabled and with the MIDI click selected, because the runs are judged by the MIDI
        // they send. Tests for other settings change them afterwards.
        explicit MetronomeRun (bool midiEffect = false) : metronome (midiEffect, fixedNowMs)
        {
            stream.ensureSize (4096);
            metronome.setEnabled (true);
            metronome.setSound (Metronome::soundMidiClick);
        }

        // At 48000 Hz and 120 per minute a quarter note lasts 24000 samples, so 512 samples are
        // about 0.0213 quarter notes.
        double beatsPerBlock() const { return (double)blockSize / (sampleRate * 60.0 / tempo); }

        // Describes the next block without advancing the run, so a test may alter the copy and
        // schedule it itself. A stopped block still has samples but covers no beats.
        MetronomeBlock nextBlock (bool playing = true) const
        {
            MetronomeBlock b;
            b.startBeat = startBeat;
            b.lengthBeats = playing ? beatsPerBlock() : 0.0;
            b.numSamples = blockSize;
            b.playing = playing;
            b.timeSignature = signature;
            b.tempo = tempo;
            b.sampleRate = sampleRate;
            return b;
        }

        // The sample count advances for stopped blocks too, while the beat position moves only
        // when playing. Events after a stop therefore keep their true distance from the start.
        void runBlock (bool playing = true)
        {
            stream.clear();
            metronome.schedule (nextBlock (playing), stream);
            for (const auto meta : stream)
                events.push_back ({samplesDone + meta.samplePosition, meta.getMessage()});
            samplesDone += blockSize;
            if (playing)
                startBeat += beatsPerBlock();
        }

        // Rounds up to whole blocks, so a run may last up to one block longer than asked: 0.2 s in
        // blocks of 256 is 37.5 blocks and becomes 38.
        void runSeconds (double seconds)
        {
            const auto blocks = (int)std::ceil (seconds * sampleRate / blockSize);
            for (int i = 0; i < blocks; ++i)
                runBlock();
        }

        std::vector<MidiEvent> noteOns() const
        {
            std::vector<MidiEvent> out;
            for (const auto& e : events)
                if (e.message.isNoteOn())
                    out.push_back (e);
            return out;
        }

        // JUCE also counts a note-on with velocity 0 as a note-off here, and noteOns leaves it
        // out, so no event appears in both lists.
        std::vector<MidiEvent> noteOffs() const
        {
            std::vector<MidiEvent> out;
            for (const auto& e : events)
                if (e.message.isNoteOff())
                    out.push_back (e);
            return out;
        }
    };

    TEST (Metronome, ClicksEveryBeatOfTheSignatureWithTheAccentOnEachBarStart)
    {
        struct Case
        {
            int num, den;
            double tempo;
            int blockSize;
        };
        const Case cases[] = {{4, 4, 120.0, 512}, {6, 8, 120.0, 512}, {3, 4, 97.0, 300},
                              {7, 8, 140.0, 128}, {5, 16, 90.0, 441}, {2, 2, 75.0, 1024}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.num << "/" << c.den << " at " << c.tempo);
            MetronomeRun run;
            run.signature = packTimeSignature (c.num, c.den);
            run.tempo = c.tempo;
            run.blockSize = c.blockSize;
            // In quarter notes: 6/8 gives 0.5. At 120 per minute and 48000 Hz that makes 12000
            // samples between clicks and 18 clicks in three bars.
            const double beatLength = 4.0 / c.den;
            const double samplesPerBeat = beatLength * 60.0 / c.tempo * run.sampleRate;
            const int bars = 3;
            // Stop just before the first beat of the fourth bar.
            const double runSamples = samplesPerBeat * c.num * bars - 1.0;
            while ((double)run.samplesDone + run.blockSize <= runSamples)
                run.runBlock();

            const auto ons = run.noteOns();
            ASSERT_EQ ((int)ons.size(), c.num * bars);
            for (size_t k = 0; k < ons.size(); ++k)
            {
                const bool accent = k % (size_t)c.num == 0;
                // One sample of tolerance, because beats need not fall on whole samples: at 97 per
                // minute they lie about 29690.7 samples apart.
                EXPECT_NEAR ((double)ons[k].sample, (double)k * samplesPerBeat, 1.0) << "beat " << k;
                // The accent is the click note raised by 7: 69 becomes 76.
                EXPECT_EQ (ons[k].message.getNoteNumber(), accent ? 76 : 69) << "beat " << k;
                EXPECT_EQ (ons[k].message.getVelocity(), accent ? 110 : 80) << "beat " << k;
                EXPECT_EQ (ons[k].message.getChannel(), 16);
            }
            // The interface hears of every beat, with its place in the bar.
            ASSERT_EQ (run.metronome.getPostedBeatCount(), (uint32_t)ons.size());
            const auto newest = run.metronome.readPostedBeat (run.metronome.getPostedBeatCount() - 1);
            // Places in the bar count from 0, so the last beat of a bar is the numerator minus 1.
            EXPECT_EQ (newest.beatInBar, c.num - 1);
            EXPECT_EQ (newest.beatsPerBar, c.num);
        }
    }

    // A beat on the border of two blocks belongs to the later one, even when the summed position
    // misses the beat by a rounding error. Eighty steps of 0.1, for instance, need not add up to
    // exactly 8, since 0.1 has no exact binary form.
    TEST (Metronome, BeatOnABlockStartClicksAtOffsetZeroOfThatBlock)
    {
        struct Case
        {
            int blocksToEight; // blocks of 8 / n beats each, summed as a transport does
            uint32_t signature;
            int expectedNote; // beat 8 starts a bar in 4/4 and 2/4, not in 3/4
        };
        // In 6/8 quarter note 8 is beat 16, and 16 % 6 is 4, so there is no accent; in 3/4 it is
        // beat 8, and 8 % 3 is 2. In 4/4 and 2/4 the remainder is 0 and the accent sounds.
        const Case cases[] = {{80, packTimeSignature (4, 4), 76},  {24, packTimeSignature (4, 4), 76},
                              {375, packTimeSignature (2, 4), 76}, {75, packTimeSignature (3, 4), 69},
                              {1, packTimeSignature (4, 4), 76},   {48, packTimeSignature (6, 8), 69}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.blocksToEight);
            Metronome metronome (false, fixedNowMs);
            metronome.setEnabled (true);
            metronome.setSound (Metronome::soundMidiClick);
            juce::MidiBuffer stream;
            stream.ensureSize (1024);

            MetronomeBlock block;
            block.numSamples = 480;
            block.playing = true;
            block.timeSignature = c.signature;
            block.sampleRate = 48000.0;
            block.lengthBeats = 8.0 / c.blocksToEight;
            // The beat that lies on quarter note 8.
            const int targetBeat = 8 * timeSignatureDenominator (c.signature) / 4;
            int clickBlock = -1, clickOffset = -1, clickNote = -1;
            // Runs one block past the sum, since the block that starts on quarter note 8 has the
            // index blocksToEight.
            for (int i = 0; i <= c.blocksToEight; ++i)
            {
                stream.clear();
                metronome.schedule (block, stream);
                // getLastBeat is asked after schedule, so it tells which beat this block's click
                // belongs to; clicks of earlier beats are passed over.
                for (const auto meta : stream)
                    if (meta.getMessage().isNoteOn() && metronome.getLastBeat() == targetBeat)
                    {
                        clickBlock = i;
                        clickOffset = meta.samplePosition;
                        clickNote = meta.getMessage().getNoteNumber();
                    }
                block.startBeat += block.lengthBeats;
            }
            EXPECT_EQ (clickBlock, c.blocksToEight) << "the beat fell into the block before";
            EXPECT_EQ (clickOffset, 0);
            EXPECT_EQ (clickNote, c.expectedNote);
        }

        // The exact case: a block that starts on beat 8.0 after one that ends there.
        Metronome metronome (false, fixedNowMs);
        metronome.setEnabled (true);
        metronome.setSound (Metronome::soundMidiClick);
        juce::MidiBuffer stream;
        MetronomeBlock before;
        before.numSamples = 512;
        before.playing = true;
        before.timeSignature = packTimeSignature (4, 4);
        before.sampleRate = 48000.0;
        before.lengthBeats = 512.0 / 24000.0;
        before.startBeat = 8.0 - before.lengthBeats;
        metronome.schedule (before, stream);
        // This block ends on 8.0, and its end is not part of it. A click here would sound twice or
        // too early.
        EXPECT_TRUE (stream.isEmpty());
        auto at = before;
        at.startBeat = 8.0;
        metronome.schedule (at, stream);
        ASSERT_EQ (stream.getNumEvents(), 2); // centring bend, note-on
        EXPECT_EQ (stream.getFirstEventTime(), 0);
        EXPECT_EQ (metronome.getLastBeat(), 8);
    }

    TEST (Metronome, MidiClickLengthFollowsTempoWithinItsLimits)
    {
        struct Case
        {
            double tempo;
            int num, den;
            int expectedSamples;
        };
        // 60 / tempo x beat length x 0.25 seconds, kept within 40..120 ms, at 48000 Hz.
        const Case cases[] = {{160.0, 4, 4, 4500}, {120.0, 4, 4, 5760}, {400.0, 4, 4, 1920},
                              {200.0, 6, 8, 1920}, {100.0, 3, 4, 5760}, {5.0, 4, 4, 5760}};
        for (const auto& c : cases)
        {
            // At 160 per minute a beat lasts 375 ms and a quarter of that is 93.75 ms, or 4500
            // samples. At 400 the quarter is 37.5 ms and is raised to 40 ms, 1920 samples; at 100
            // it is 150 ms and is lowered to 120 ms, 5760 samples.
            SCOPED_TRACE (c.tempo);
            MetronomeRun run;
            run.tempo = c.tempo;
            run.signature = packTimeSignature (c.num, c.den);
            run.blockSize = 256;
            // Start a little before the second beat so the click's offset is not 0.
            const double beatLength = 4.0 / c.den;
            run.startBeat = beatLength - 0.5 * run.beatsPerBlock();
            // Half a block of 256 samples, so the click is due at sample 128.
            const int64_t offset = (int64_t)std::lround (0.5 * run.blockSize);
            // Long enough for the longest click: 128 + 5760 samples is well below the 9728 that 38
            // blocks give.
            run.runSeconds (0.2);

            const auto ons = run.noteOns();
            const auto offs = run.noteOffs();
            ASSERT_GE (ons.size(), 1u);
            ASSERT_GE (offs.size(), 1u);
            EXPECT_EQ (ons[0].sample, offset);
            EXPECT_EQ (offs[0].sample - ons[0].sample, c.expectedSamples);
            EXPECT_EQ (offs[0].message.getNoteNumber(), ons[0].message.getNoteNumber());
            EXPECT_EQ (offs[0].message.getVelocity(), 0);
            // The length helper must agree with what schedule really sent.
            EXPECT_EQ (Metronome::midiClickDurationSamples (c.tempo, beatLength, 48000.0), c.expectedSamples);
        }
    }

    TEST (Metronome, PendingNoteOffLandsOnItsSampleInTheNextBlock)
    {
        // 4500-sample clicks at 160 beats per minute; a beat 300 samples into a 4700-sample block
        // has its note-off due at 4800, that is 100 samples into the next block.
        MetronomeRun run;
        run.tempo = 160.0;
        run.blockSize = 4700;
        const double samplesPerBeat = 60.0 / 160.0 * 48000.0;
        // A beat lasts 18000 samples here, so the start lies 300 / 18000 of a beat before beat 1.
        run.startBeat = 1.0 - 300.0 / samplesPerBeat;
        run.runBlock();
        ASSERT_EQ (run.noteOns().size(), 1u);
        EXPECT_EQ (run.noteOns()[0].sample, 300);
        EXPECT_TRUE (run.noteOffs().empty());
        // The remainder is counted from the start of the next block, which is why it can serve
        // there directly as the sample offset.
        EXPECT_EQ (run.metronome.getPendingNoteOffRemaining(), 300 + 4500 - 4700);

        run.runBlock();
        ASSERT_EQ (run.noteOffs().size(), 1u);
        EXPECT_EQ (run.noteOffs()[0].sample - 4700, 100);
        // The pending note-off must be cleared once sent, or it would go out again in a later
        // block.
        EXPECT_FALSE (run.metronome.hasPendingNoteOff());
    }

    // A stop may not leave the click's note hanging, and it must forget the last beat. Otherwise a
    // restart at the same position would take the beat as already played and stay silent.
    TEST (Metronome, StoppingSendsThePendingNoteOffAtOnceAndRestartClicksTheBeatAgain)
    {
        MetronomeRun run;
        run.blockSize = 256;
        run.startBeat = 4.0;
        run.runBlock();
        ASSERT_EQ (run.noteOns().size(), 1u);
        // The click lasts 5760 samples at this tempo and the block only 256, so the note is
        // certain to be still sounding when the transport stops.
        ASSERT_TRUE (run.metronome.hasPendingNoteOff());

        run.runBlock (false);
        ASSERT_EQ (run.noteOffs().size(), 1u);
        EXPECT_EQ (run.noteOffs()[0].sample, 256); // sample 0 of the stopped block
        EXPECT_EQ (run.metronome.getLastBeat(), -1);

        run.startBeat = 4.0;
        run.runBlock();
        ASSERT_EQ (run.noteOns().size(), 2u);
        // One played and one stopped block of 256 samples came before.
        EXPECT_EQ (run.noteOns()[1].sample, 512);
    }

    // The accent's 7 semitones are added before the note is limited: -30 + 7 is -23 and becomes 0,
    // whereas limiting first would give 7. At the upper end 125 + 7 is 132 and becomes 127, and
    // 120 + 7 reaches 127 exactly.
    TEST (Metronome, MidiClickChannelAndNoteAreClamped)
    {
        struct Case
        {
            int channel, note;
            int expectedChannel, expectedAccentNote;
            // Expected when the limited channel is 16, so also for 22; channels 1 and 10 must get
            // no bend at all.
            bool centredBendFirst;
        };
        const Case cases[] = {
            {16, 125, 16, 127, true}, {0, 60, 1, 67, false}, {22, -30, 16, 0, true}, {10, 120, 10, 127, false}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.channel << " " << c.note);
            MetronomeRun run;
            run.metronome.setClickChannel (c.channel);
            run.metronome.setClickNote (c.note);
            run.runBlock();
            ASSERT_FALSE (run.events.empty());
            size_t first = 0;
            if (c.centredBendFirst)
            {
                ASSERT_TRUE (run.events[0].message.isPitchWheel());
                // 8192 is the centre of the 14-bit range, so the click sounds at its own pitch
                // whatever bend the channel had before.
                EXPECT_EQ (run.events[0].message.getPitchWheelValue(), 8192);
                EXPECT_EQ (run.events[0].sample, 0);
                first = 1;
            }
            else
            {
                for (const auto& e : run.events)
                    EXPECT_FALSE (e.message.isPitchWheel());
            }
            ASSERT_GT (run.events.size(), first);
            const auto& on = run.events[first].message;
            ASSERT_TRUE (on.isNoteOn());
            EXPECT_EQ (on.getChannel(), c.expectedChannel);
            EXPECT_EQ (on.getNoteNumber(), c.expectedAccentNote);
        }
    }

    TEST (Metronome, DisabledOrAuditionBlocksSendNothing)
    {
        MetronomeRun off;
        off.metronome.setEnabled (false);
        // Beats fall at 0, 0.5, 1 and 1.5 s. The run ends just before the fifth at 2 s, even after
        // rounding up to whole blocks.
        off.runSeconds (1.99);
        EXPECT_TRUE (off.events.empty());
        // The interface still sees the beats.
        EXPECT_EQ (off.metronome.getPostedBeatCount(), 4u);

        MetronomeRun audition;
        audition.runBlock();
        ASSERT_EQ (audition.noteOns().size(), 1u);
        juce::MidiBuffer stream;
        stream.ensureSize (256);
        auto block = audition.nextBlock();
        // Puts a beat on the block's first sample, so a missing click can only be due to the
        // audition flag.
        block.startBeat = 1.0;
        block.auditionFromSource1 = true;
        audition.metronome.schedule (block, stream);
        // Only note-ons are ruled out: the first block's click is still sounding and its note-off
        // may be in this stream.
        for (const auto meta : stream)
            EXPECT_FALSE (meta.getMessage().isNoteOn());
    }

    TEST (Metronome, MissingOrOddSignaturesStillCountBars)
    {
        struct Case
        {
            uint32_t packed;
            int beatsPerBar;
            double beatLength;
        };
        // Never given: 4/4. A zero numerator keeps one beat a bar; a zero denominator counts quarters.
        const Case cases[] = {{0, 4, 1.0}, {packTimeSignature (0, 8), 1, 0.5}, {packTimeSignature (3, 0), 3, 1.0}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.packed);
            MetronomeRun run;
            run.signature = c.packed;
            run.runSeconds (4.0 * c.beatLength * 0.5 - 0.02); // four beats at 120 per minute
            const auto ons = run.noteOns();
            ASSERT_EQ (ons.size(), 4u);
            // With one beat a bar the remainder is 0 every time, so each click is an accent.
            for (size_t k = 0; k < ons.size(); ++k)
                EXPECT_EQ (ons[k].message.getNoteNumber(), k % (size_t)c.beatsPerBar == 0 ? 76 : 69) << k;
            EXPECT_EQ (run.metronome.readPostedBeat (3).beatsPerBar, c.beatsPerBar);
        }
    }

    TEST (Metronome, PostedBeatCarriesItsExpectedTime)
    {
        MetronomeRun run;
        // At 48 samples per ms the sum below is 1000 + 720 / 48 + 12.5 = 1027.5 ms. The 480 in it
        // is one whole block added on top of the beat's own offset.
        run.blockSize = 480;
        run.metronome.setDisplayOffsetMs (12.5);
        run.startBeat = 2.0 - 0.5 * run.beatsPerBlock(); // the beat lies at sample 240
        run.runBlock();
        ASSERT_EQ (run.metronome.getPostedBeatCount(), 1u);
        const auto beat = run.metronome.readPostedBeat (0);
        // Clock time + (block + offset) at 48000 Hz + display offset.
        EXPECT_NEAR (beat.expectedTimeMs, 1000.0 + (480.0 + 240.0) / 48.0 + 12.5, 1e-9);
        EXPECT_EQ (beat.beatInBar, 2);
        EXPECT_EQ (beat.beatsPerBar, 4);
    }

    //==============================================================================================
    // Audio clicks.
    struct AudioClickFixture : ::testing::Test
    {
        juce::AudioBuffer<float> normalClick, accentClick, normalBeep, accentBeep;
        // These pairs hold pointers to the buffers above, so the buffers must outlive them and be
        // filled before the first mix.
        MetronomeSoundPair clicks, beeps;
        Metronome metronome{false, fixedNowMs};
        juce::MidiBuffer stream;
        juce::AudioBuffer<float> block{2, 512};

        void SetUp() override
        {
            generateMetronomeClick (normalClick, false);
            generateMetronomeClick (accentClick, true);
            generateBeep (normalBeep, 440.0, 48000.0);
            generateBeep (accentBeep, 659.26, 48000.0);
            clicks = {&normalClick, &accentClick};
            beeps = {&normalBeep, &accentBeep};
            stream.ensureSize (1024);
            metronome.setEnabled (true);
        }

        MetronomeBlock blockAt (double startBeat) const
        {
            MetronomeBlock b;
            b.startBeat = startBeat;
            b.lengthBeats = 512.0 / 24000.0;
            b.numSamples = 512;
            b.playing = true;
            b.timeSignature = packTimeSignature (4, 4);
            b.sampleRate = 48000.0;
            return b;
        }

        // Schedules and mixes one block into silence.
        void render (double startBeat)
        {
            block.clear();
            stream.clear();
            // schedule starts the voice at its offset and mix then plays it, so the order matters.
            // Both get the same 512 samples.
            metronome.schedule (blockAt (startBeat), stream);
            metronome.mix (block, 512, clicks, beeps);
        }
    };

    TEST_F (AudioClickFixture, ClickIsMixedAtItsOffsetWithGainOneAndAHalfAcrossBlocks)
    {
        struct Case
        {
            int sound;
            float volume;
            double beat; // 0 is a bar start, 1 is not
        };
        const Case cases[] = {{0, 1.0f, 0.0}, {0, 0.5f, 1.0}, {1, 1.0f, 1.0}, {1, 0.25f, 4.0}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "sound " << c.sound << " beat " << c.beat);
            // One metronome serves all cases, and the second and third both click beat 1, so what
            // the case before left behind must go first.
            metronome.reset();
            metronome.setSound (c.sound);
            metronome.setVolume (c.volume);
            // Sound 1 selects the beeps and 0 the clicks; which buffer of the pair plays depends
            // on whether the beat starts a bar.
            const auto& pair = c.sound == 1 ? beeps : clicks;
            const bool accent = std::fmod (c.beat, 4.0) == 0.0;
            const auto& sound = *(accent ? pair.accent : pair.normal);

            // The beat lies 100 samples into the first block.
            double start = c.beat - 100.0 / 24000.0;
            // For beat 0 the start is negative, about -0.0042, like a transport that rolls in
            // before the first bar. The beat still has to sound at sample 100.
            std::vector<float> left, right;
            // Goes on past the end of the sound, so the silence after it is compared as well.
            while ((int)left.size() < sound.getNumSamples() + 1024)
            {
                render (start);
                // A sound played as audio must not send a MIDI click too.
                EXPECT_TRUE (stream.isEmpty());
                left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
                right.insert (right.end(), block.getReadPointer (1), block.getReadPointer (1) + 512);
                start += 512.0 / 24000.0;
            }
            const float gain = c.volume * 1.5f;
            for (size_t i = 0; i < left.size(); ++i)
            {
                // Position within the sound: output sample 100 is its sample 0. Comparing across
                // all blocks catches a gap or a repeat at a block border.
                const int pos = (int)i - 100;
                const float expected = pos >= 0 && pos < sound.getNumSamples() ? sound.getSample (0, pos) * gain : 0.0f;
                ASSERT_FLOAT_EQ (left[i], expected) << i;
                ASSERT_FLOAT_EQ (right[i], expected) << i;
            }
            // -1 means that no voice is playing, so both have let go of their sound after its last
            // sample.
            EXPECT_EQ (metronome.getNormalVoicePosition(), -1);
            EXPECT_EQ (metronome.getAccentVoicePosition(), -1);
        }
    }

    TEST_F (AudioClickFixture, MidiEffectBuildAlwaysSendsTheMidiClick)
    {
        Metronome fx (true, fixedNowMs);
        fx.setEnabled (true);
        fx.setSound (0);
        fx.schedule (blockAt (0.0), stream);
        int ons = 0;
        for (const auto meta : stream)
            ons += meta.getMessage().isNoteOn() ? 1 : 0;
        EXPECT_EQ (ons, 1);
        block.clear();
        // The click went out as MIDI, so mix must leave the cleared buffer at exactly 0 and no
        // voice may have started.
        fx.mix (block, 512, clicks, beeps);
        EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
        EXPECT_EQ (fx.getAccentVoicePosition(), -1);
    }

    TEST_F (AudioClickFixture, SchedulingAndMixingDoNotAllocate)
    {
        metronome.setSound (0);
        double start = 0.0;
        // 200 blocks are about 4.27 beats, so the guarded loop includes the start of clicks on
        // beats 0 to 4 and not just idle blocks.
        EXPECT_NO_ALLOCATION (for (int i = 0; i < 200; ++i) {
            render (start);
            start += 512.0 / 24000.0;
        });
        metronome.setSound (Metronome::soundMidiClick);
        EXPECT_NO_ALLOCATION (for (int i = 0; i < 200; ++i) {
            render (start);
            start += 512.0 / 24000.0;
        });
    }

    TEST (MetronomeClick, GeneratedClicksAreFixedShortAndDistinct)
    {
        juce::AudioBuffer<float> a, b, accent;
        generateMetronomeClick (a, false);
        // Made a second time with the same settings; the comparison below demands identical
        // samples, so the click may not depend on chance or leftover state.
        generateMetronomeClick (b, false);
        generateMetronomeClick (accent, true);
        for (const auto* buffer : {&a, &accent})
        {
            ASSERT_EQ (buffer->getNumChannels(), 1);
            ASSERT_EQ (buffer->getNumSamples(), metronomeClickLength);
            const auto* s = buffer->getReadPointer (0);
            // Starting and ending on 0 keeps the sound from adding a jump of its own to the
            // output.
            EXPECT_EQ (s[0], 0.0f);
            EXPECT_EQ (s[metronomeClickLength - 1], 0.0f);
            for (int i = 0; i < metronomeClickLength; ++i)
            {
                const double scaled = (double)s[i] * 32767.0;
                ASSERT_NEAR (scaled, std::round (scaled), 1e-3) << i; // 16-bit resolution
            }
            // Most of the energy is in the first 20 ms.
            const float early = buffer->getRMSLevel (0, 0, 960);
            // From 50 ms on at 48000 Hz, against the first 20 ms above.
            const float late = buffer->getRMSLevel (0, 2400, 2100);
            EXPECT_GT (early, 10.0f * late);
        }
        for (int i = 0; i < metronomeClickLength; ++i)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;
        EXPECT_GT (accent.getMagnitude (0, 0, metronomeClickLength), a.getMagnitude (0, 0, metronomeClickLength));
    }

    TEST (ProcessorMetronome, SketchSettingsReachTheMetronomeAndBothSoundPairsAreReady)
    {
        for (const auto variant : {ProcessorVariant::instrument, ProcessorVariant::midiEffect})
        {
            QuillotoneAudioProcessor processor (variant);
            auto& sketch = processor.getSketchSettings();
            sketch.metroSound = 1;
            sketch.metroVol = 0.5;
            sketch.midiClickCh = 3;
            sketch.midiClickNote = 50;
            // Changing the sketch alone is not what is tested: the values are expected in the
            // metronome after this call.
            processor.applySketchSettings();
            auto& metronome = processor.getMetronome();
            EXPECT_EQ (metronome.getSound(), 1);
            EXPECT_FLOAT_EQ (metronome.getVolume(), 0.5f);

            // The clicks keep their recorded shape; the beeps follow the prepared rate.
            const auto clicks = processor.getClickSoundPair();
            EXPECT_EQ (clicks.normal->getNumSamples(), quillotone::metronomeClickLength);
            EXPECT_EQ (clicks.accent->getNumSamples(), quillotone::metronomeClickLength);
            // The beep lasts 0.15 s: 6615 samples at 44100 Hz before any prepare call, and 14400
            // once 96000 Hz is prepared.
            EXPECT_EQ (processor.getBeepSoundPair().normal->getNumSamples(), 6615);
            processor.prepareToPlay (96000.0, 256);
            EXPECT_EQ (processor.getBeepSoundPair().accent->getNumSamples(), 14400);
            EXPECT_EQ (processor.getClickSoundPair().normal->getNumSamples(), quillotone::metronomeClickLength);

            // The MIDI-effect build clicks in MIDI whatever the sound setting says.
            metronome.setEnabled (true);
            juce::MidiBuffer stream;
            quillotone::MetronomeBlock block;
            block.numSamples = 256;
            // At 96000 Hz and 120 per minute a quarter note is 48000 samples.
            block.lengthBeats = 256.0 / 48000.0;
            block.playing = true;
            block.timeSignature = quillotone::packTimeSignature (4, 4);
            block.sampleRate = 96000.0;
            metronome.schedule (block, stream);
            int ons = 0;
            for (const auto meta : stream)
                if (meta.getMessage().isNoteOn())
                {
                    ++ons;
                    EXPECT_EQ (meta.getMessage().getChannel(), 3);
                    // Beat 0 starts a bar, so the note is the accent, 50 + 7.
                    EXPECT_EQ (meta.getMessage().getNoteNumber(), 57);
                }
            EXPECT_EQ (ons, variant == ProcessorVariant::midiEffect ? 1 : 0);
            // In the instrument the accent voice stands at 0: schedule has started it, but mix was
            // not called and nothing has been played yet. The MIDI effect starts no voice, hence
            // -1.
            EXPECT_EQ (metronome.getAccentVoicePosition(), variant == ProcessorVariant::midiEffect ? -1 : 0);
        }
    }
} // namespace
