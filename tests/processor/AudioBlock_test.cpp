/*
 * Drives the processor one audio block at a time and checks the samples, the outgoing MIDI and the
 * state it reports afterwards. The usual path is to set a parameter, request or note, run a block,
 * then read the result, because requests take effect inside processBlock and not when they are
 * made. One MIDI buffer carries a block's input in and its output out, so tests clear it between
 * blocks where old events would be fed back or counted again. Tests that need their own settings
 * before prepareToPlay, or another variant, build a separate processor and render absolute sample
 * positions from consecutive blocks.
 */
#include "processor/QuillotoneAudioProcessor.h"

#include "support/AllocationGuard.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
    // The expected numbers below rest on these two: at 120 BPM a beat is 24000 samples, so a block
    // of 512 lasts 0.02133 beats or 10.67 ms. Changing either one also means changing literals
    // such as 9600 and 36000.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    // Adds block helpers to the shared fixture, which supplies the processor, audio buffer, MIDI
    // buffer and play head used here.
    struct AudioBlockTest : testenv::ProcessorBlockTest
    {
        // One block with the buffer filled with garbage first, so a block that leaves it alone shows.
        void block (int samples = blockSize, bool bypassed = false)
        {
            // The last argument keeps the existing allocation when the new size fits, so changing
            // between 512 and 0 samples does not give the memory back. The contents are not
            // cleared, which the fill below makes irrelevant.
            buffer.setSize (2, samples, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, samples);
            guardedBlock (bypassed);
        }

        // Largest absolute sample of both channels. Because block() fills the buffer with 0.5
        // first, a result of exactly 0 proves that the processor wrote silence to both channels;
        // untouched samples would give 0.5.
        float peak() const
        {
            return juce::jmax (buffer.getMagnitude (0, 0, buffer.getNumSamples()),
                               buffer.getMagnitude (1, 0, buffer.getNumSamples()));
        }

        static int countNoteOns (const juce::MidiBuffer& m)
        {
            int n = 0;
            for (const auto e : m)
                n += e.getMessage().isNoteOn() ? 1 : 0;
            return n;
        }

        // Looks at the note number only, not at channel or sample position. JUCE counts a note-on
        // with velocity 0 as a note-off, so such a message matches on = false.
        static bool hasNote (const juce::MidiBuffer& m, bool on, int note)
        {
            for (const auto e : m)
            {
                const auto msg = e.getMessage();
                if ((on ? msg.isNoteOn() : msg.isNoteOff()) && msg.getNoteNumber() == note)
                    return true;
            }
            return false;
        }

        // The callable gets the settings by reference, so a lambda must take auto& for its change
        // to stick. Applying comes after the edit, so that it works on the changed values.
        void setSettings (auto&& edit)
        {
            edit (processor.getSketchSettings());
            processor.applySketchSettings();
        }
    };

    TEST_F (AudioBlockTest, ZeroSampleBlockEmptiesTheMidiAndLeavesTheTransport)
    {
        // A block without samples covers no time, so the position must stay at exactly 2.0 beats,
        // compared without a tolerance. The note shows that the MIDI is emptied even when there is
        // nothing to render.
        processor.setInternalPosition (2.0);
        processor.startInternalTransport();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        // Read just before the block, so the check holds whatever number of blocks the set-up has
        // already run.
        const auto before = processor.getProcessedBlockCount();
        block (0);
        EXPECT_TRUE (midi.isEmpty());
        EXPECT_EQ (processor.getInternalPosition(), 2.0);
        EXPECT_TRUE (processor.isInternalTransportPlaying());
        EXPECT_EQ (processor.getProcessedBlockCount(), before + 1);
    }

    TEST_F (AudioBlockTest, BypassStopsThePlayingTransportOnceAndGivesSilence)
    {
        // The start position is what the last check comes back to: the playing block moves the
        // transport on by about 0.0213 beats, so 3.0 at the end can only come from a return to the
        // start.
        processor.setInternalPosition (3.0);
        processor.startInternalTransport();
        block();
        ASSERT_TRUE (processor.isInternalTransportPlaying());

        // Gives the bypassed block something to remove; with an empty buffer the isEmpty() check
        // would prove nothing.
        midi.addEvent (juce::MidiMessage::noteOn (2, 60, 0.8f), 3);
        block (blockSize, true);
        EXPECT_TRUE (processor.isBypassedNow());
        EXPECT_FALSE (processor.isInternalTransportPlaying());
        EXPECT_EQ (peak(), 0.0f);
        EXPECT_TRUE (midi.isEmpty());

        // Still bypassed: a transport started meanwhile is not stopped again.
        processor.startInternalTransport();
        // Stopping belongs to the change into bypass, not to the bypassed state, so this second
        // bypassed block must leave the restarted transport alone while still giving silence.
        block (blockSize, true);
        EXPECT_TRUE (processor.isInternalTransportPlaying());
        EXPECT_EQ (peak(), 0.0f);

        // Back from bypass the stop branch runs once: the transport is sent back to where it started.
        processor.stopInternalTransport();
        block();
        EXPECT_FALSE (processor.isBypassedNow());
        EXPECT_NEAR (processor.getInternalPosition(), 3.0, 1e-9);
    }

    TEST_F (AudioBlockTest, BusyProcessorLockSilencesASoundingNoteAndSendsNoMidi)
    {
        // The note gets one block to start in, and its level is read from the next. Without a note
        // that is proven to sound, the silence checked later could be there for the wrong reason.
        midi.addEvent (juce::MidiMessage::noteOn (2, 60, 0.9f), 0);
        block();
        midi.clear();
        block();
        ASSERT_GT (peak(), 0.0f) << "the synthesizer should sound the held note";

        midi.addEvent (juce::MidiMessage::noteOn (3, 64, 0.8f), 10);
        // The block that cannot get the lock has to drop both things at once: the sound of held
        // note 60 and the new note 64 waiting at sample 10. The lock is held for this one block.
        testenv::HeldLock held (processor.getProcessorLock());
        block();
        held.release();
        EXPECT_EQ (peak(), 0.0f);
        EXPECT_TRUE (midi.isEmpty());
    }

    // The cases place the threshold between 0.4 and 0.6. Crossing it upwards starts the transport
    // and crossing it downwards stops it; moves that stay on one side, such as 0.6 to 0.9, change
    // nothing.
    TEST_F (AudioBlockTest, PlayTriggerStartsAndStopsOnEdgesOnly)
    {
        struct Case
        {
            float from, to;
            // A start goes to beat 0 and not on from the current position, which the test sets to
            // 4.0 beforehand to tell the two apart.
            bool startsAtZero, stops;
        };
        const Case cases[] = {
            {0.3f, 0.7f, true, false},
            {0.7f, 0.3f, false, true},
            {0.6f, 0.9f, false, false},
            {0.1f, 0.4f, false, false},
        };
        // 120 BPM is two beats a second: 512 / 48000 * 2 = 0.02133 beats.
        const double blockBeats = blockSize / rate * 2.0;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.from << " -> " << c.to);
            auto& trigger = processor.getPlayTriggerParameter();
            // setValueNotifyingHost() takes the normalised 0 to 1 value, so the case's value is
            // converted from the parameter's own range first.
            trigger.setValueNotifyingHost (trigger.convertTo0to1 (c.from));
            block();
            block(); // a stop raised by the first block runs here
            // Read, not assumed, because reaching the from value can itself be an edge: going from
            // 0 to 0.6 has already started the transport, while 0.1 has not.
            const bool wasPlaying = processor.isInternalTransportPlaying();
            processor.setInternalPosition (4.0);

            trigger.setValueNotifyingHost (trigger.convertTo0to1 (c.to));
            block();
            if (c.startsAtZero)
            {
                EXPECT_TRUE (processor.isInternalTransportPlaying());
                EXPECT_NEAR (processor.getInternalPosition(), blockBeats, 1e-9);
            }
            else if (c.stops)
                EXPECT_FALSE (processor.isInternalTransportPlaying());
            else
            {
                EXPECT_EQ (processor.isInternalTransportPlaying(), wasPlaying);
                // Without an edge a playing transport just moves on by one block, from 4.0 to
                // 4.02133, and a stopped one stays at exactly where it was put.
                EXPECT_NEAR (processor.getInternalPosition(), wasPlaying ? 4.0 + blockBeats : 4.0, 1e-9);
            }
            // Brings the trigger back below the threshold for the next case. Falling to 0 may
            // raise a stop of its own, which runs a block later, hence two blocks.
            processor.stopInternalTransport();
            trigger.setValueNotifyingHost (0.0f);
            block();
            block();
        }
    }

    TEST_F (AudioBlockTest, StateParameterRequestsTheNearestEighth)
    {
        struct Case
        {
            float value;
            int expected; // 0: the request stays as it was
        };
        // The value times eight, rounded, is the step: 0.30 gives 2.4 and so 2, 0.07 gives 0.56
        // and so 1, 0.99 gives 7.92 and so 8. 0.06 gives 0.48, rounds to 0 and requests nothing.
        const Case cases[] = {{0.30f, 2}, {0.0f, 0}, {0.06f, 0}, {0.07f, 1}, {0.99f, 8}, {0.5f, 4}};
        auto& state = processor.getStateParameter();
        // Carries the request from case to case, so the order of the cases matters: after 0.30 has
        // requested step 2, the values 0.0 and 0.06 must leave it at 2.
        int last = processor.getRequestedStateStep();
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.value);
            state.setValueNotifyingHost (state.convertTo0to1 (c.value));
            block();
            const int now = processor.getRequestedStateStep();
            EXPECT_EQ (now, c.expected > 0 ? c.expected : last);
            last = now;
        }
    }

    TEST_F (AudioBlockTest, TestToneLastsTwoTenthsOfASecondAndFadesOut)
    {
        // With kind 0 no own instrument sounds, so the buffer holds the test tone alone and its
        // samples can be compared with exact levels.
        processor.setRequestedInstrumentKind (0);
        block();
        processor.requestTestTone();
        const int length = processor.getTestToneRemaining();
        // 0.2 s at 48000 Hz. The ranges below count from the first sample of the tone, which is
        // also the first sample collected in out.
        ASSERT_EQ (length, 9600);

        std::vector<float> out;
        // Runs 24 blocks, since 23 give 11776 samples and 24 give 12288. That leaves 2688 samples
        // after the tone's end to prove silent.
        while (out.size() < 12000)
        {
            block();
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
        }
        EXPECT_EQ (processor.getTestToneRemaining(), 0);

        // Takes the half-open range from up to but not including to, so neighbouring ranges such
        // as 9504 to 9600 and 9600 onwards share no sample.
        auto peakOf = [&] (size_t from, size_t to)
        {
            float p = 0.0f;
            for (size_t i = from; i < to; ++i)
                p = std::max (p, std::abs (out[i]));
            return p;
        };
        EXPECT_NEAR (peakOf (0, 9000), 0.5f, 0.005f);
        // The fade takes the last 96 samples, from 9504 on. A period is 48 samples, so the 204
        // samples before it hold several crests and the peak reaches the full level.
        EXPECT_NEAR (peakOf (9300, 9504), 0.5f, 0.005f);               // full level just before the fade
        // At sample 9552, 48 of the 96 fade samples are left, so the level can be at most 0.5 * 48
        // / 96 = 0.25 from there on.
        EXPECT_LT (peakOf (9552, 9600), 0.5f * 48.0f / 96.0f + 1e-4f); // second half of the fade
        EXPECT_GT (peakOf (9504, 9600), 0.0f);
        EXPECT_EQ (peakOf (9600, out.size()), 0.0f);

        // 1000 Hz: two zero crossings a millisecond.
        int crossings = 0;
        // 9600 samples hold 200 periods of 48, each with two sign changes, which gives 400. The
        // tolerance of 2 allows for the ends of the range.
        for (size_t i = 1; i < 9600; ++i)
            crossings += (out[i - 1] < 0.0f) != (out[i] < 0.0f) ? 1 : 0;
        EXPECT_NEAR (crossings, 400, 2);
    }

    TEST_F (AudioBlockTest, InterfaceNotesLeaveOnlyWhenTheRoutingAllowsIt)
    {
        struct Case
        {
            // Routing 0 lets interface notes out only while no own instrument sounds, 1 lets them
            // out in any case, 2 keeps them in. It is set separately for note-on and note-off,
            // because the choice made at the note-on decides what happens to the note-off.
            int modeAtOn, modeAtOff;
            uint8_t kind;
            bool onLeaves, offLeaves;
        };
        const Case cases[] = {
            {2, 2, 1, false, false}, // never
            {1, 1, 1, true, true},   // always
            {0, 0, 1, false, false}, // only while no own instrument sounds: the synth sounds
            {0, 0, 0, true, true},   // ...and here none does
            {2, 1, 1, false, false}, // turned on between: no lone note-off
            {1, 2, 1, true, true},   // turned off between: the note-off follows its note-on
        };
        int note = 60;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.modeAtOn << "/" << c.modeAtOff << " kind " << (int)c.kind);
            // A fresh note number for each case, 61 to 66, so nothing left from an earlier case
            // can satisfy or spoil a later one.
            ++note;
            processor.setRequestedInstrumentKind (c.kind);
            processor.setInterfaceMidiRouting (c.modeAtOn);
            // Lets the new instrument kind and routing take effect before the note is pushed, and
            // the clear after it removes whatever MIDI that change sent.
            block();
            midi.clear();
            ASSERT_TRUE (processor.pushUiMidi (juce::MidiMessage::noteOn (16, note, 0.9f)));
            block();
            EXPECT_EQ (hasNote (midi, true, note), c.onLeaves);
            EXPECT_EQ (hasNote (processor.getLastOutgoingMidi(), true, note), c.onLeaves);
            // Routing decides only what leaves. Even where the note is kept in, the synthesizer
            // has to play it.
            if (c.kind == 1)
            {
                midi.clear();
                block();
                EXPECT_GT (peak(), 0.0f) << "the instrument plays the interface note";
            }
            // The routing changes while the note is held. In the case 1 then 2 the note-off still
            // leaves, or the receiver would be left with a hanging note; in 2 then 1 it stays in,
            // because its note-on never left.
            processor.setInterfaceMidiRouting (c.modeAtOff);
            midi.clear();
            ASSERT_TRUE (processor.pushUiMidi (juce::MidiMessage::noteOff (16, note)));
            block();
            EXPECT_EQ (hasNote (midi, false, note), c.offLeaves);
            EXPECT_EQ (hasNote (processor.getLastOutgoingMidi(), false, note), c.offLeaves);
            // The router must forget the note on both paths, whether or not its note-off was sent
            // out.
            EXPECT_FALSE (processor.getInterfaceRouter().isHeld (note));
            midi.clear();
        }
    }

    TEST_F (AudioBlockTest, SketchNotesSoundThroughTheSynthAndLeaveAtTheirSamples)
    {
        // The engine truncates beat positions to samples, so a start that falls exactly on a sample
        // may land one earlier after the transport's floating-point steps.
        struct Case
        {
            int outputMode;
            int tolerance;
        };
        for (const auto& c : {Case{0, 1}, Case{1, 1}})
        {
            SCOPED_TRACE (c.outputMode);
            // A processor of its own for each output mode, so the mode is applied before
            // prepareToPlay and no note or voice carries over from the other case.
            QuillotoneAudioProcessor p;
            p.getSketchSettings().midiOutputMode = c.outputMode;
            p.applySketchSettings();
            p.setPlayHead (&head);
            p.prepareToPlay (rate, blockSize);
            // In samples these are 6000, 14400 and 26400. The loop renders 60 * 512 = 30720
            // samples, enough to pass the last start.
            const double starts[] = {0.25, 0.6, 1.1};
            const int numbers[] = {60, 64, 67};
            for (int i = 0; i < 3; ++i)
                p.getLiveSequence().addNote (numbers[i], starts[i], 0.3);
            // Called once the notes are in the sequence and before the transport starts.
            p.prepareNotePlayback();
            p.setInternalPosition (0.0);
            p.startInternalTransport();

            const double samplesPerBeat = rate * 60.0 / 120.0;
            std::vector<std::pair<int, int>> seen; // (absolute sample, note)
            float loudest = 0.0f;
            bool stereo = false;
            for (int b = 0; b < 60; ++b)
            {
                midi.clear();
                buffer.setSize (2, blockSize, false, false, true);
                buffer.clear();
                testenv::ScopedAllocationGuard guard;
                p.processBlock (buffer, midi);
                // Read straight after processBlock, so the growth of the test's own vector below
                // is not counted as an allocation of the processor.
                allocations += guard.allocations();
                for (const auto e : midi)
                    if (e.getMessage().isNoteOn())
                    {
                        // Turns the position within the block into one on the whole time line:
                        // sample 26400 is block 51, offset 288.
                        seen.emplace_back (b * blockSize + e.samplePosition, e.getMessage().getNoteNumber());
                        // MonoBend output puts its notes on channel 1. MPE output must keep them
                        // off it, as that is the lower zone's master channel.
                        EXPECT_EQ (e.getMessage().getChannel() == 1, c.outputMode == 1);
                    }
                loudest = std::max (loudest, buffer.getMagnitude (0, 0, blockSize));
                stereo = stereo ||
                         (buffer.getMagnitude (0, 0, blockSize) > 0.0f && buffer.getMagnitude (1, 0, blockSize) > 0.0f);
            }
            p.setPlayHead (nullptr);
            // Guards the indexing below and also shows that no start was sent twice or lost at a
            // block border.
            ASSERT_EQ (seen.size(), 3u);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ (seen[(size_t)i].second, numbers[i]);
                EXPECT_NEAR (seen[(size_t)i].first, std::round (starts[i] * samplesPerBeat), c.tolerance);
            }
            EXPECT_GT (loudest, 0.01f);
            EXPECT_TRUE (stereo);
        }
    }

    TEST_F (AudioBlockTest, SketchNoteFollowsTheSynthEnvelopeInBothOutputModes)
    {
        // Attack 50 ms (linear), full sustain, linear release of 100 ms: the sound starts on the
        // note's sample, is at half level halfway up the attack, and ends when the release does.
        // MonoBend output ends the note on its exact sample; MPE output at the start of the first
        // block that begins at or after its end.
        constexpr double noteStart = 0.5, noteLength = 1.0; // beats at 120 BPM: 24000 samples a beat
        // In samples: 0.5 beats is 12000, 50 ms is 2400 and 100 ms is 4800. The note ends at beat
        // 1.5, which is 36000.
        constexpr int onSample = 12000, attack = 2400, release = 4800;
        for (const int outputMode : {0, 1})
        {
            SCOPED_TRACE (outputMode == 0 ? "MPE" : "MonoBend");
            // 36000 / 512 is 70 in whole numbers, and block 70 begins at 35840, before the note's
            // end. The next block, 71, begins at 36352, which is where MPE output sends the
            // note-off.
            const int offSample = outputMode == 0 ? (36000 / blockSize + 1) * blockSize : 36000;
            QuillotoneAudioProcessor p;
            p.getSketchSettings().midiOutputMode = outputMode;
            p.applySketchSettings();
            auto& synth = p.getBuiltInSynth();
            synth.setAttack (attack / rate);
            synth.setHold (0.0);
            // Has no effect on the level, because a sustain of 1.0 leaves the decay nothing to
            // fall to.
            synth.setDecay (0.1);
            synth.setSustain (1.0);
            synth.setRelease (release / rate);
            synth.setReleaseCurve (1.0);
            synth.setGlide (0.0);
            // One voice for each oscillator, since detuned unison voices would beat against each
            // other and make the level readings below unsteady.
            for (int osc = 0; osc < 2; ++osc)
                synth.setUnison (1, osc);
            p.setPlayHead (&head);
            p.prepareToPlay (rate, blockSize);
            p.getLiveSequence().addNote (81, noteStart, noteLength);
            p.prepareNotePlayback();
            p.setInternalPosition (0.0);
            p.startInternalTransport();

            std::vector<float> left, right;
            std::vector<std::pair<int, bool>> noteEvents; // (absolute sample, on)
            // 51200 samples in all. The later of the two releases ends at 36352 + 4800 = 41152, so
            // a stretch of silence after it is rendered too.
            for (int b = 0; b < 100; ++b)
            {
                midi.clear();
                buffer.setSize (2, blockSize, false, false, true);
                buffer.clear();
                testenv::ScopedAllocationGuard guard;
                p.processBlock (buffer, midi);
                allocations += guard.allocations();
                left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
                right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
                for (const auto e : midi)
                    if (e.getMessage().getNoteNumber() == 81 &&
                        (e.getMessage().isNoteOn() || e.getMessage().isNoteOff()))
                        noteEvents.emplace_back (b * blockSize + e.samplePosition, e.getMessage().isNoteOn());
            }
            p.setPlayHead (nullptr);
            ASSERT_EQ (noteEvents.size(), 2u);
            EXPECT_NEAR (noteEvents[0].first, onSample, 1);
            EXPECT_TRUE (noteEvents[0].second);
            EXPECT_NEAR (noteEvents[1].first, offSample, 1); // beats are truncated to samples
            EXPECT_FALSE (noteEvents[1].second);

            auto peakOf = [&] (const std::vector<float>& x, int from, int to)
            {
                float m = 0.0f;
                for (int i = std::max (0, from); i < std::min ((int)x.size(), to); ++i)
                    m = std::max (m, std::abs (x[(size_t)i]));
                return m;
            };
            // Stays at -1 if neither channel ever sounds, which then fails the check below.
            int first = -1;
            for (int i = 0; i < (int)left.size() && first < 0; ++i)
                if (left[(size_t)i] != 0.0f || right[(size_t)i] != 0.0f)
                    first = i;
            EXPECT_NEAR (first, onSample, 2) << "the sound starts on the note's sample";

            // The reference level comes from the flat part of the note, 2000 samples after the
            // attack's end up to shortly before the note-off. The levels below are fractions of
            // it, so the synthesizer's absolute loudness does not matter.
            const float steady = peakOf (left, onSample + attack + 2000, offSample - 100);
            ASSERT_GT (steady, 0.01f);
            EXPECT_GT (peakOf (right, onSample + attack + 2000, offSample - 100), 0.5f * steady) << "stereo";
            // Peak over 96 samples. Note 81 is 880 Hz, a period of about 55 samples, so the window
            // always holds a crest. The level moves by at most 48 / 2400 = 0.02 from centre to
            // edge during the attack, well within the tolerance of 0.06.
            auto levelAt = [&] (int centre) { return peakOf (left, centre - 48, centre + 48) / steady; };
            EXPECT_NEAR (levelAt (onSample + attack / 4), 0.25f, 0.06f);
            EXPECT_NEAR (levelAt (onSample + attack / 2), 0.5f, 0.06f);
            EXPECT_NEAR (levelAt (onSample + attack + 200), 1.0f, 0.06f);
            EXPECT_NEAR (levelAt (offSample - 100), 1.0f, 0.06f);
            EXPECT_NEAR (levelAt (offSample + release / 2), 0.5f, 0.06f);
            // With 300 of the 4800 release samples left the level should be 0.0625, and the
            // window's edge adds 0.01.
            EXPECT_LT (levelAt (offSample + release - 300), 0.1f);
            EXPECT_EQ (peakOf (left, offSample + release + 64, (int)left.size()), 0.0f) << "the voice has ended";
        }
    }

    // The fundamental of a steady tone by autocorrelation, refined between lags.
    double measureFrequency (const std::vector<float>& x, double sampleRate)
    {
        // Measures at the end of the signal, where the tone has settled. The 400 samples kept back
        // let the largest lag read up to exactly the last sample, so x must hold at least 4496
        // samples; the caller passes 40 blocks, 20480 samples.
        const int window = 4096;
        const int start = (int)x.size() - window - 400;
        auto corr = [&] (int lag)
        {
            double sum = 0.0;
            for (int i = 0; i < window; ++i)
                sum += (double)x[(size_t)(start + i)] * (double)x[(size_t)(start + i + lag)];
            return sum;
        };
        // Lags from 40 to 400 cover 1200 Hz down to 120 Hz at 48000 Hz; tones outside that range
        // cannot be measured here.
        int best = 40;
        double bestValue = -1e300;
        std::vector<double> values (401, 0.0);
        for (int lag = 40; lag <= 400; ++lag)
            values[(size_t)lag] = corr (lag);
        // The first lag that comes within 2 % of the strongest is the period (not a multiple of it).
        double strongest = 0.0;
        for (int lag = 40; lag <= 400; ++lag)
            strongest = std::max (strongest, values[(size_t)lag]);
        // Stays one lag inside the computed range at both ends, so each candidate has two computed
        // neighbours for the comparison and for the refinement below. A 440 Hz tone peaks near
        // lags 109, 218 and 327; stopping at the first avoids reporting a half or a third of its
        // frequency.
        for (int lag = 41; lag < 400; ++lag)
            if (values[(size_t)lag] >= 0.98 * strongest && values[(size_t)lag] >= values[(size_t)lag - 1] &&
                values[(size_t)lag] >= values[(size_t)lag + 1])
            {
                best = lag;
                bestValue = values[(size_t)lag];
                break;
            }
        const double a = values[(size_t)best - 1], b = bestValue, c = values[(size_t)best + 1];
        // The top of the parabola through the three values around the peak. With a = 0.9, b = 1.0
        // and c = 0.8 it is 0.05 / -0.3 = -0.17, a shift towards the larger neighbour. Without it
        // 220 Hz, whose period is 218.18 samples, would be read as 48000 / 218 = 220.18.
        const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
        return sampleRate / ((double)best + shift);
    }

    TEST_F (AudioBlockTest, PitchBendOfAnMpeNoteMovesTheMeasuredFrequency)
    {
        struct Case
        {
            // A 14-bit wheel value with its centre at 8192. The distance from the centre divided
            // by 8192 is the share of the bend range: 2048 above is a quarter of it.
            int bendValue;
        };
        for (const auto c : {Case{8192 + 341}, Case{8192 - 683}, Case{8192 + 2048}})
        {
            SCOPED_TRACE (c.bendValue);
            QuillotoneAudioProcessor p;
            p.setPlayHead (&head);
            p.prepareToPlay (rate, blockSize);
            // Renders consecutive blocks into out. The MIDI is cleared after each block, so an
            // event added before the call is played once and the processor's own output is not fed
            // back as input.
            auto render = [&] (int blocks, std::vector<float>& out)
            {
                out.clear();
                for (int b = 0; b < blocks; ++b)
                {
                    buffer.setSize (2, blockSize, false, false, true);
                    testenv::ScopedAllocationGuard guard;
                    p.processBlock (buffer, midi);
                    allocations += guard.allocations();
                    midi.clear();
                    out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
                }
            };
            std::vector<float> before, after;
            midi.clear();
            // Note and bend share channel 2, because in MPE a bend on a member channel moves the
            // note on that channel. Note 57 is the A at 220 Hz. It is never released, so the
            // second rendering hears the same voice, bent.
            midi.addEvent (juce::MidiMessage::noteOn (2, 57, 0.9f), 0);
            render (40, before);
            midi.addEvent (juce::MidiMessage::pitchWheel (2, c.bendValue), 0);
            render (40, after);
            p.setPlayHead (nullptr);

            // Read from the settings, so the expected pitch follows the range in force and not a
            // number fixed here.
            const double range = p.getSketchSettings().mpePitchBendRange;
            const double semitones = (c.bendValue - 8192) / 8192.0 * range;
            const double f0 = measureFrequency (before, rate);
            const double f1 = measureFrequency (after, rate);
            EXPECT_NEAR (f0, 220.0, 220.0 * 0.01);
            // Comparing the ratio cancels a constant tuning offset in both measurements. Near a
            // ratio of 1 the tolerance of 0.005 is about 9 cents.
            EXPECT_NEAR (f1 / f0, std::pow (2.0, semitones / 12.0), 0.005);
        }
    }

    TEST_F (AudioBlockTest, SwitchingInstrumentsSilencesTheOldOne)
    {
        struct Case
        {
            uint8_t to;
        };
        for (const auto c : {Case{4}, Case{0}, Case{7}, Case{2}, Case{3}})
        {
            SCOPED_TRACE ((int)c.to);
            processor.setRequestedInstrumentKind (1);
            midi.clear();
            // The note stays held through the switch, so a synthesizer that is not silenced at
            // once would be heard in the next block.
            midi.addEvent (juce::MidiMessage::noteOn (2, 57, 1.0f), 0);
            block();
            midi.clear();
            block();
            ASSERT_GT (peak(), 0.0f);

            processor.setRequestedInstrumentKind (c.to);
            midi.clear();
            // The block that picks up the request must already report the new kind and be silent;
            // there is no transitional block.
            block();
            EXPECT_EQ (processor.getInstrumentKindInUse(), c.to);
            EXPECT_EQ (peak(), 0.0f) << "nothing of the synthesizer's tail is heard";

            // Back to the synthesizer: its voices were released and reset by the switch.
            processor.setRequestedInstrumentKind (1);
            // No note-off has been sent yet, so a voice that had merely been paused would sound
            // again in one of these two blocks.
            block();
            block();
            EXPECT_EQ (peak(), 0.0f);
            midi.clear();
            // Ends the note on the input side, so the next case starts with nothing held.
            midi.addEvent (juce::MidiMessage::noteOff (2, 57), 0);
            block();
        }
    }

    TEST_F (AudioBlockTest, SynthesizerTempoFollowsOnlyRealTempoChanges)
    {
        struct Case
        {
            double hostBpm, synthTempo;
        };
        // The order matters, since a refused tempo leaves the one before it in place: 1.0 and 0.0
        // keep 120. A step of 0.0000005 is below the limit of one millionth and is ignored, while
        // 0.00001 is above it and is taken exactly.
        const Case steps[] = {
            {120.0, 120.0},         {1.0, 120.0},         // 1 BPM or less is no tempo
            {0.0, 120.0},           {120.0000005, 120.0}, // within a millionth: no recompute
            {120.00001, 120.00001}, {90.0, 90.0},
        };
        head.present = true;
        for (const auto& c : steps)
        {
            SCOPED_TRACE (c.hostBpm);
            head.bpm = c.hostBpm;
            block();
            EXPECT_EQ (processor.getBuiltInSynth().getTempo(), c.synthTempo);
        }
    }

    TEST_F (AudioBlockTest, OutputSwitchedOffGivesSilenceAndNoMidi)
    {
        // Starts a note while output is still on, so the silence later has a sounding voice to
        // cut.
        midi.addEvent (juce::MidiMessage::noteOn (2, 60, 0.9f), 0);
        block();
        setSettings ([] (auto& s) { s.outputEnabled = false; });
        // Pushing still succeeds with output off, because the message only waits for the next
        // block, and that block has to take it out and discard it.
        ASSERT_TRUE (processor.pushUiMidi (juce::MidiMessage::noteOn (16, 70, 0.9f)));
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (2, 62, 0.9f), 5);
        block();
        EXPECT_EQ (peak(), 0.0f);
        EXPECT_TRUE (midi.isEmpty());

        // The interface's note was dropped, not kept for later.
        setSettings ([] (auto& s) { s.outputEnabled = true; });
        // Routing 1 lets interface notes out in any case, so a note 70 that had been kept would
        // show up in this block.
        processor.setInterfaceMidiRouting (1);
        block();
        EXPECT_FALSE (hasNote (midi, true, 70));
    }

    TEST_F (AudioBlockTest, TheSecondInterfaceRingHoldsThirtyOneNotesAndTheBlockPlaysThemLikeTheFirst)
    {
        processor.setInterfaceMidiRouting (1);
        block();
        midi.clear();
        // All 31 go in without a block between them, since a block would empty the ring and the
        // limit would not be reached.
        for (int i = 0; i < 31; ++i)
            ASSERT_TRUE (processor.pushUiMidiAlt (juce::MidiMessage::noteOn (16, 40 + i, 0.9f))) << i;
        EXPECT_FALSE (processor.pushUiMidiAlt (juce::MidiMessage::noteOn (16, 90, 0.9f))) << "with 31 waiting the next is dropped";
        // The first ring is separate: it still takes its messages.
        ASSERT_TRUE (processor.pushUiMidi (juce::MidiMessage::noteOn (16, 91, 0.9f)));
        // One block drains both rings: notes 40 to 70 from the second and 91 from the first. The
        // refused note 90 must not turn up.
        block();
        for (int i = 0; i < 31; ++i)
            EXPECT_TRUE (hasNote (midi, true, 40 + i)) << 40 + i;
        EXPECT_FALSE (hasNote (midi, true, 90));
        EXPECT_TRUE (hasNote (midi, true, 91));
        midi.clear();
        ASSERT_TRUE (processor.pushUiMidiAlt (juce::MidiMessage::noteOff (16, 40)));
        block();
        EXPECT_TRUE (hasNote (midi, false, 40)) << "drained, the ring takes messages again";
        EXPECT_FALSE (processor.getInterfaceRouter().isHeld (40));
    }

    TEST_F (AudioBlockTest, PanicReleasesEveryHeldNote)
    {
        processor.setInterfaceMidiRouting (1);
        // One note from the host's MIDI and one from the interface, because the two are tracked in
        // different places and panic has to release both.
        midi.addEvent (juce::MidiMessage::noteOn (3, 50, 0.9f), 0);
        ASSERT_TRUE (processor.pushUiMidi (juce::MidiMessage::noteOn (16, 72, 0.9f)));
        block();
        ASSERT_TRUE (processor.getInterfaceRouter().isHeld (72));
        ASSERT_NE (processor.getHeldInputMasks().first, 0u);

        processor.requestPanic();
        midi.clear();
        block();
        EXPECT_TRUE (hasNote (midi, false, 50));
        EXPECT_TRUE (hasNote (midi, false, 72));
        int allOff = 0;
        for (const auto e : midi)
            allOff += e.getMessage().isAllNotesOff() ? 1 : 0;
        // As many all-notes-off messages as there are MIDI channels, sent in addition to the
        // note-offs of the held notes.
        EXPECT_EQ (allOff, 16);
        EXPECT_FALSE (processor.getInterfaceRouter().anyHeld());

        midi.clear();
        // Silence is checked on the second block after the panic block, not on the panic block
        // itself.
        block();
        block();
        EXPECT_EQ (peak(), 0.0f);
    }

    TEST_F (AudioBlockTest, FullEngineResyncCutsTheSoundingNoteAndResendsTheBendRanges)
    {
        // 64 beats long, so the note cannot end by itself during the few blocks of this test; a
        // note-off can then only come from the resync.
        processor.getLiveSequence().addNote (60, 0.0, 64.0);
        processor.prepareNotePlayback();
        processor.setInternalPosition (0.0);
        processor.startInternalTransport();
        block();
        midi.clear();
        block();
        ASSERT_FALSE (hasNote (midi, true, 60)); // sounding on, nothing new

        // Controller 101 with value 0 is the upper half of selecting registered parameter 0, the
        // pitch bend range. Channel 2 is the first member channel of the MPE lower zone, so
        // finding it there shows that the range is being sent again.
        const auto memberRangeSelected = [] (const juce::MidiBuffer& m)
        {
            for (const auto e : m)
            {
                const auto msg = e.getMessage();
                if (msg.isController() && msg.getChannel() == 2 && msg.getControllerNumber() == 101 &&
                    msg.getControllerValue() == 0)
                    return true;
            }
            return false;
        };
        processor.requestFullEngineResync();
        midi.clear();
        block();
        // Note-off and note-on come in the same block: the sounding note is cut and then started
        // again, although the transport is already past its start.
        EXPECT_TRUE (hasNote (midi, false, 60));
        EXPECT_TRUE (hasNote (midi, true, 60));
        EXPECT_TRUE (memberRangeSelected (midi));

        // Taken once.
        midi.clear();
        block();
        EXPECT_FALSE (hasNote (midi, false, 60));
        EXPECT_FALSE (memberRangeSelected (midi));
    }

    TEST_F (AudioBlockTest, MidiToTheHostCanBeSwitchedOff)
    {
        setSettings ([] (auto& s) { s.midiOutputEnabled = false; });
        midi.addEvent (juce::MidiMessage::noteOn (2, 60, 0.9f), 7);
        block();
        EXPECT_TRUE (midi.isEmpty());
        EXPECT_TRUE (hasNote (processor.getLastOutgoingMidi(), true, 60)); // still for the MIDI port
    }

    TEST (AudioBlockMidiEffect, SendsEverythingToTheHostAndMakesNoSound)
    {
        QuillotoneAudioProcessor p (ProcessorVariant::midiEffect);
        p.getSketchSettings().midiOutputEnabled = false; // counts as on in this build
        p.applySketchSettings();
        p.setInterfaceMidiRouting (2); // interface MIDI leaves anyway
        p.prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // Space reserved up front, so events that processBlock adds do not make the buffer grow
        // and count as allocations.
        midi.ensureSize (65536);
        long allocations = 0;
        auto run = [&]
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, blockSize);
            testenv::ScopedAllocationGuard guard;
            p.processBlock (buffer, midi);
            allocations += guard.allocations();
        };
        // Lets the settings take effect and any opening messages go out; they are cleared before
        // the block that is checked.
        run();
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (2, 50, 0.9f), 17);
        ASSERT_TRUE (p.pushUiMidi (juce::MidiMessage::noteOn (16, 70, 0.9f)));
        run();
        bool hostNote = false, uiNote = false;
        for (const auto e : midi)
        {
            const auto m = e.getMessage();
            // The host's note must keep its sample position, 17. The interface note has no
            // position to keep, so only its presence is checked.
            hostNote = hostNote || (m.isNoteOn() && m.getNoteNumber() == 50 && e.samplePosition == 17);
            uiNote = uiNote || (m.isNoteOn() && m.getNoteNumber() == 70);
        }
        EXPECT_TRUE (hostNote);
        EXPECT_TRUE (uiNote);
        midi.clear();
        run();
        // Both notes are still held here, so this is silence in spite of notes, and the 0.5 fill
        // must have been overwritten. This form of getMagnitude() covers all channels.
        EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
        EXPECT_EQ (allocations, 0);
    }

    TEST (AudioBlockInstruments, BusLayoutsNeedStereoOut)
    {
        QuillotoneAudioProcessor p;
        using Set = juce::AudioChannelSet;
        struct Case
        {
            Set out, in;
            bool ok;
        };
        // Output has to be stereo. Input may be absent, mono or stereo, but nothing wider, as the
        // last case shows.
        const Case cases[] = {
            {Set::stereo(), Set::disabled(), true},         {Set::stereo(), Set::mono(), true},
            {Set::stereo(), Set::stereo(), true},           {Set::mono(), Set::disabled(), false},
            {Set::create5point1(), Set::disabled(), false}, {Set::stereo(), Set::create5point1(), false},
        };
        for (const auto& c : cases)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.outputBuses.add (c.out);
            layout.inputBuses.add (c.in);
            EXPECT_EQ (p.isBusesLayoutSupported (layout), c.ok)
                << c.out.getDescription() << " / " << c.in.getDescription();
        }
        EXPECT_TRUE (p.hasBuiltInInstrument());
        p.setRequestedInstrumentKind (0);
        // The answer follows the requested kind at once; no block has run and the processor has
        // not even been prepared.
        EXPECT_FALSE (p.hasBuiltInInstrument());
    }

    TEST (AudioBlockInstruments, InternalAudioSuspensionRestoresOnlyWhatItSwitchedOff)
    {
        QuillotoneAudioProcessor p;
        auto& bitwigFlag = p.getSketchDocument().internalAudioOffForOutput;
        bitwigFlag.store (true);
        // The return value tells whether this call changed anything: true for the first
        // suspension, false for the repeated one. A caller can thus tell whether there is
        // something to restore.
        EXPECT_TRUE (p.setInternalAudioSuspended (true));
        EXPECT_EQ (bitwigFlag.load(), quillotone::isHostBitwig()) << "set only when Bitwig Studio hosts us";
        bitwigFlag.store (true);
        EXPECT_FALSE (p.setInternalAudioSuspended (true));
        EXPECT_FALSE (p.isInternalAudioEnabled());
        EXPECT_TRUE (p.setInternalAudioSuspended (false));
        EXPECT_TRUE (p.isInternalAudioEnabled());
        // Resuming clears the flag even though the test had set it by hand just before.
        EXPECT_FALSE (bitwigFlag.load());

        p.getSketchSettings().internalAudioEnabled = false; // the user switched it off
        p.applySketchSettings();
        // With the setting already off there is nothing to suspend, so the matching resume must
        // not switch the audio on against the user's choice.
        EXPECT_FALSE (p.setInternalAudioSuspended (true));
        EXPECT_FALSE (p.setInternalAudioSuspended (false));
        EXPECT_FALSE (p.isInternalAudioEnabled());
        EXPECT_FALSE (p.isPlaybackActive());
    }
} // namespace
