/*
 * Drives a BuiltInSynth with MIDI events and setters, then checks either the rendered audio, by
 * measured frequency, level or exact samples, or the state its getters report. The SynthRig
 * fixture owns the synth and rebuilds it before each of its tests; tests that loop over cases or
 * compare two renders may call SetUp again to start from fresh state. Audio comes from render,
 * which works in 256-sample blocks, while send pushes one message through a one-sample block so
 * that state can be read straight after. The synth keeps its notes between calls, so a second
 * render without events continues what the first one started.
 */
#include "instruments/synth/BuiltInSynth.h"

#include "SynthTestSignals.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 256;

    juce::MidiMessage noteOn (int channel, int note, int velocity = 100)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8)velocity);
    }

    // A synthesizer with a plain sine patch and reproducible phases, rendered block by block.
    class SynthRig : public ::testing::Test
    {
    protected:
        // Tests also call this directly in mid-test: it replaces the synth, so held notes, bend
        // ranges and parameters of the old one are gone, and a reference taken from the old synth
        // must not be used afterwards.
        void SetUp() override
        {
            synth = std::make_unique<BuiltInSynth>();
            synth->setPhaseRandom (0.0);
            synth->editParams ([] (SynthParams& p) { p.osc[0].phaseRandom = 0.0; });
            // No attack or decay, full sustain and 0 dB keep a held note at a steady level, so
            // tests can measure frequency and amplitude without modelling the envelope.
            synth->setAttack (0.0);
            synth->setDecay (0.0);
            synth->setSustain (1.0);
            synth->setLevelDb (0.0);
            synth->prepareToPlay (fs);
            // The fixed seed is what makes two rigs built by SetUp produce the same random values;
            // SeededRendersAreReproducible depends on it.
            synth->setVoiceSeeds (1234);
        }

        // Renders n samples (whole blocks); the given events go into the first block.
        juce::AudioBuffer<float> render (int n, const std::vector<std::pair<int, juce::MidiMessage>>& events = {})
        {
            juce::AudioBuffer<float> out (2, n);
            out.clear();
            juce::AudioBuffer<float> buf (2, block);
            // The synth runs in full blocks even when n is not a multiple of 256. For n = 4800 it
            // renders 19 blocks, 4864 samples, and the last 64 are dropped, so the next call to
            // render does not continue exactly at sample 4800. Tests that count samples exactly
            // use multiples of 256.
            for (int p = 0; p < n; p += block)
            {
                juce::MidiBuffer midi;
                if (p == 0)
                    for (auto& [pos, m] : events)
                        midi.addEvent (m, pos);
                // A JUCE buffer carries a flag saying it is cleared, which lets clearing and
                // copying skip work. Resetting it makes the synth start from a buffer that counts
                // as holding data, here the samples of the previous block.
                buf.setNotClear();
                synth->renderNextBlock (buf, midi);
                // The last copy is shortened to what is left of the output, for example 192
                // samples for n = 4800; a full block would write past its end.
                for (int c = 0; c < 2; ++c)
                    out.copyFrom (c, p, buf, c, 0, std::min (block, n - p));
            }
            return out;
        }

        void send (const juce::MidiMessage& m)
        {
            // A single sample is enough to have the event at position 0 handled, and time moves on
            // by just that sample. Envelopes and smoothing therefore hardly progress between two
            // sends.
            juce::AudioBuffer<float> buf (2, 1);
            juce::MidiBuffer midi;
            midi.addEvent (m, 0);
            synth->renderNextBlock (buf, midi);
        }

        std::unique_ptr<BuiltInSynth> synth;
    };

    double frequencyOf (const juce::AudioBuffer<float>& b, int from, int count)
    {
        // Measures the left channel only; from + count must stay within the buffer.
        return synthtest::zeroCrossingFrequency (b.getReadPointer (0, from), count, fs);
    }
} // namespace

TEST_F (SynthRig, MemberChannelNotePlaysStereoAtItsPitch)
{
    const auto out = render (48000, {{0, noteOn (2, 69)}});
    // The first 4800 samples, 0.1 s, are skipped to leave out the note's start; the remaining
    // 43200 reach exactly to the end of the buffer. Note 69 is 440 Hz.
    EXPECT_NEAR (frequencyOf (out, 4800, 43200), 440.0, 0.05);
    EXPECT_GT (synthtest::rms (out.getReadPointer (0), 48000), 0.1);
    EXPECT_GT (synthtest::rms (out.getReadPointer (1), 48000), 0.1);
    // Member channels map to fixed voices, channel n to voice n - 2, so channel 2 sounds on voice
    // 0. Later tests rely on the same mapping.
    EXPECT_TRUE (synth->getVoice (0).isActive());
}

TEST_F (SynthRig, MpePitchBendMovesTheMeasuredFrequencyByTheBendRange)
{
    // A bend is (bend14 - 8192) / 8192 times the range. For example 2048 / 8192 * 48 gives 12
    // semitones and -1024 / 8192 * 48 gives -6. The top value 16383 is one step short of the full
    // range, hence the factor 8191 / 8192.
    const struct
    {
        double range;
        int bend14;
        double semitones;
    } cases[] = {{48.0, 8192 + 2048, 12.0},
                 {48.0, 8192 - 1024, -6.0},
                 {24.0, 8192 + 4096, 12.0},
                 {2.0, 16383, 2.0 * 8191.0 / 8192.0}};
    for (auto c : cases)
    {
        // Without a new synth the note and bend of the previous case would still sound and spoil
        // the frequency measurement.
        SetUp();
        synth->setMemberBendRange (c.range);
        // The note sounds before the bend arrives, so the case covers bending a held note and not
        // a note-on that picks up an earlier bend.
        render (4800, {{0, noteOn (3, 57)}});
        const auto out = render (48000, {{0, juce::MidiMessage::pitchWheel (3, c.bend14)}});
        // Note 57 is 220 Hz, so +12 semitones expects 440 Hz and -6 expects about 155.6 Hz. The
        // tolerance below is relative, so it means the same pitch error in every case.
        const double want = 220.0 * std::pow (2.0, c.semitones / 12.0);
        EXPECT_NEAR (frequencyOf (out, 0, 48000), want, want * 2e-4) << c.range << " / " << c.bend14;
    }
}

TEST_F (SynthRig, PerNoteBendMovesOnlyItsOwnVoice)
{
    // 220 Hz on channel 2 and 880 Hz on channel 3; bending channel 2 up an octave leaves 880 Hz alone.
    render (4800, {{0, noteOn (2, 57)}, {0, noteOn (3, 81)}});
    const auto out = render (1 << 15, {{0, juce::MidiMessage::pitchWheel (2, 8192 + 2048)}});
    const float* l = out.getReadPointer (0);
    const int n = 1 << 15;
    const double a220 = synthtest::amplitudeAt (l, n, fs, 220.0);
    const double a440 = synthtest::amplitudeAt (l, n, fs, 440.0);
    const double a880 = synthtest::amplitudeAt (l, n, fs, 880.0);
    // Almost nothing may remain at 220 Hz: the old pitch has to move to 440 Hz rather than sound
    // next to it.
    EXPECT_LT (a220, 0.01 * a440);
    // Both notes have the same velocity and a sine has no harmonics, so the 880 Hz level belongs
    // to the second note alone and should match the bent one.
    EXPECT_NEAR (a880, a440, 0.05 * a440);
    EXPECT_DOUBLE_EQ (synth->getVoice (1).getBend(), 0.0);
    EXPECT_DOUBLE_EQ (synth->getVoice (0).getBend(), 12.0);
}

TEST_F (SynthRig, EventsApplyAtTheirSamplePositions)
{
    juce::AudioBuffer<float> buf (2, block);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (2, 69), 100);
    synth->renderNextBlock (buf, midi);
    // The note-on at position 100 must leave samples 0 to 99 exactly zero, not merely quiet.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (buf.getSample (0, i), 0.0f) << i;
    // Sample 101 is tested rather than 100 because a sine whose phase starts at zero may output 0
    // on its first sample.
    EXPECT_NE (buf.getSample (0, 101), 0.0f);

    // An event past the end applies after the last sample: silent now, sounding in the next block.
    SetUp();
    juce::MidiBuffer late;
    late.addEvent (noteOn (2, 69), block + 50);
    synth->renderNextBlock (buf, late);
    EXPECT_EQ (synthtest::peakAbs (buf.getReadPointer (0), block), 0.0);
    // The voice is already active although the buffer is silent, so the late event was handled in
    // this call. The next block gets an empty MIDI buffer and can only sound because of it.
    EXPECT_TRUE (synth->getVoice (0).isActive());
    synth->renderNextBlock (buf, juce::MidiBuffer());
    EXPECT_GT (synthtest::peakAbs (buf.getReadPointer (0), block), 0.1);
}

TEST_F (SynthRig, RangedRenderLeavesTheRestOfTheBufferAlone)
{
    juce::AudioBuffer<float> buf (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buf.getWritePointer (c), 0.25f, 512);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (2, 69), 300);
    // Start 256 and length 256 cover the second half of the buffer. The event position counts from
    // the start of the buffer, not of the range: the note at 300 leaves 256 to 299 silent and
    // sounds in the remaining 212 samples. Those silent samples must read 0 and not 0.25, since
    // the range is overwritten rather than mixed into.
    synth->renderNextBlock (buf, midi, 256, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (buf.getSample (0, i), 0.25f);
    for (int i = 256; i < 300; ++i)
        ASSERT_EQ (buf.getSample (0, i), 0.0f);
    EXPECT_GT (synthtest::peakAbs (buf.getReadPointer (0, 300), 212), 0.1);
}

TEST_F (SynthRig, MasterChannelAllocatesThenStealsByTheRotatingCounter)
{
    // Fourteen different notes, 40 to 53, occupy voices 0 to 13 in order, which leaves no free
    // voice for the notes that follow.
    for (int i = 0; i < 14; ++i)
        send (noteOn (1, 40 + i));
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_EQ (synth->getVoice (i).getNote(), 40 + i);
        EXPECT_EQ (synth->getMasterNote (i), 40 + i);
    }
    send (noteOn (1, 70)); // the counter is 14: voice 0 is taken over
    EXPECT_EQ (synth->getVoice (0).getNote(), 70);
    EXPECT_EQ (synth->getMasterNote (0), 70);
    send (noteOn (1, 71)); // then voice 1
    EXPECT_EQ (synth->getVoice (1).getNote(), 71);
    // Note 70 must still count as held after the next note took voice 1, and voice 2 must keep its
    // 42, so each steal replaces one voice.
    EXPECT_TRUE (synth->isNoteHeld (70));
    EXPECT_EQ (synth->getVoice (2).getNote(), 42);
}

TEST_F (SynthRig, MasterNoteOffReleasesEveryVoiceHoldingTheNote)
{
    // The repeated note 60 takes a second voice instead of retriggering the first, so voices 0 and
    // 1 both hold it and voice 2 holds 62. One note-off then has to find both.
    send (noteOn (1, 60));
    send (noteOn (1, 60));
    send (noteOn (1, 62));
    ASSERT_EQ (synth->getMasterNote (0), 60);
    ASSERT_EQ (synth->getMasterNote (1), 60);
    send (juce::MidiMessage::noteOff (1, 60));
    EXPECT_EQ (synth->getVoice (0).getAmpState(), SynthVoice::envRelease);
    EXPECT_EQ (synth->getVoice (1).getAmpState(), SynthVoice::envRelease);
    EXPECT_NE (synth->getVoice (2).getAmpState(), SynthVoice::envRelease);
    // -1 marks a voice that no longer belongs to a master note. The entry is reset at the
    // note-off, while the voice itself is still in its release.
    EXPECT_EQ (synth->getMasterNote (0), -1);
    EXPECT_FALSE (synth->isNoteHeld (60));
    EXPECT_TRUE (synth->isNoteHeld (62));
}

TEST_F (SynthRig, PreviewChannelSoundsWithoutTouchingStampsAndAllSoundOffStopsIt)
{
    send (noteOn (2, 60));
    // The stamp is read after the member note and before the preview note, so a change would have
    // to come from channel 16. Voices that were never triggered keep stamp 0.
    const uint32_t stamp = synth->getTriggerStamp (0);
    send (noteOn (16, 72));
    EXPECT_TRUE (synth->getPreviewVoice().isActive());
    EXPECT_EQ (synth->getTriggerStamp (0), stamp);
    for (int i = 1; i < BuiltInSynth::numVoices; ++i)
        EXPECT_EQ (synth->getTriggerStamp (i), 0u);
    // All sound off arrives on channel 1 but has to reach the member voice and the preview voice
    // too. The render after it gives the voices time to end, as a single sample may not be enough.
    send (juce::MidiMessage::controllerEvent (1, 120, 0));
    render (4800);
    EXPECT_FALSE (synth->getPreviewVoice().isActive());
    EXPECT_FALSE (synth->getVoice (0).isActive());
}

TEST_F (SynthRig, MasterBendRangeFollowsRpnZeroOnly)
{
    // Only registered parameter 0/0 sets the range. The rows with 0/1 and 127/127 therefore expect
    // the default of 12, even though the same data value 24 is sent.
    const struct
    {
        int msb, lsb, data;
        double range;
    } cases[] = {{0, 0, 24, 24.0}, {0, 1, 24, 12.0}, {127, 127, 24, 12.0}, {0, 0, 2, 2.0}};
    for (auto c : cases)
    {
        // A fresh synth brings back the default 12; otherwise the 24 set by the first row would
        // still be there in the second.
        SetUp();
        // The order matters: controllers 101 and 100 choose the parameter before controller 6
        // delivers its value. The 5 sent on controller 38 must not add a fraction, so the first
        // row expects exactly 24.
        send (juce::MidiMessage::controllerEvent (1, 101, c.msb));
        send (juce::MidiMessage::controllerEvent (1, 100, c.lsb));
        send (juce::MidiMessage::controllerEvent (1, 38, 5)); // data LSB is ignored
        send (juce::MidiMessage::controllerEvent (1, 6, c.data));
        EXPECT_DOUBLE_EQ (synth->getMasterBendRange(), c.range) << c.msb << "/" << c.lsb;
    }
}

TEST_F (SynthRig, MasterBendReachesItsNotesAndNewOnes)
{
    // No voice sounds yet, so the master bend has to be remembered and applied when the note
    // starts. 4096 / 8192 * 12 gives 6 semitones, and 220 Hz becomes about 311.1 Hz.
    send (juce::MidiMessage::pitchWheel (1, 8192 + 4096)); // +6 of 12 semitones
    render (4800, {{0, noteOn (1, 57)}});
    EXPECT_DOUBLE_EQ (synth->getVoice (0).getBend(), 6.0);
    const auto out = render (48000);
    EXPECT_NEAR (frequencyOf (out, 0, 48000), 220.0 * std::pow (2.0, 0.5), 0.1);
}

TEST_F (SynthRig, PressureRenewsTheStampOnlyForRealChanges)
{
    send (noteOn (2, 60));
    send (noteOn (3, 64));
    // Sets the starting value for the comparisons. From 10 to 11 is 1/127, about 0.008, and keeps
    // the stamp; from 11 to 13 is 2/127, about 0.016, and renews it.
    send (juce::MidiMessage::channelPressureChange (2, 10));
    const uint32_t s0 = synth->getTriggerStamp (0);
    send (juce::MidiMessage::channelPressureChange (2, 11)); // one step: 1/127 < 0.01
    EXPECT_EQ (synth->getTriggerStamp (0), s0);
    send (juce::MidiMessage::channelPressureChange (2, 13)); // two steps
    EXPECT_GT (synth->getTriggerStamp (0), s0);
    const uint32_t s1 = synth->getTriggerStamp (0);
    send (juce::MidiMessage::pitchWheel (2, 12000)); // bend never renews
    EXPECT_EQ (synth->getTriggerStamp (0), s1);
    EXPECT_GT (synth->getTriggerStamp (0), synth->getTriggerStamp (1)) << "channel 2 is now the most recently touched";
}

TEST_F (SynthRig, PanelReadOutsFollowTheVoices)
{
    // Stage 0 is what an idle synth reports, which is why the later check against 0 shows that the
    // preview voice was found.
    EXPECT_EQ (synth->currentEnvelopeStage(), 0);

    // The preview voice only counts while no polyphonic voice sounds.
    send (noteOn (16, 72));
    ASSERT_TRUE (synth->getPreviewVoice().isActive());
    EXPECT_EQ (synth->currentEnvelopeStage(), (int)synth->getPreviewVoice().getAmpState());
    EXPECT_NE (synth->currentEnvelopeStage(), 0);

    // Two member voices now sound next to the preview voice. Releasing voice 2 while voice 0 is
    // held puts them in different stages, so the result shows which voice was chosen.
    send (noteOn (2, 60)); // voice 0
    send (noteOn (4, 64)); // voice 2
    send (juce::MidiMessage::noteOff (4, 64));
    ASSERT_EQ (synth->getVoice (2).getAmpState(), SynthVoice::envRelease);
    ASSERT_NE (synth->getVoice (0).getAmpState(), SynthVoice::envRelease);
    // The highest-numbered active voice decides, even while it is releasing.
    EXPECT_EQ (synth->currentEnvelopeStage(), (int)SynthVoice::envRelease);

    send (juce::MidiMessage::channelPressureChange (2, 64));
    EXPECT_DOUBLE_EQ (synth->voiceSourceValue (0, modSrcPressure), synth->getVoice (0).modSourceValue (modSrcPressure));
    EXPECT_GT (synth->voiceSourceValue (0, modSrcPressure), 0.0);
    // The getter must pass on the voice's own values for the whole run of per-note sources, from
    // velocity to X.
    for (int source = modSrcVelocity; source <= modSrcX; ++source)
        EXPECT_DOUBLE_EQ (synth->voiceSourceValue (0, source), synth->getVoice (0).modSourceValue (source)) << source;

    // Macros, unknown sources and voices outside the polyphonic set read 0.
    synth->editParams ([] (SynthParams& p) { p.macros[0] = 0.75; });
    // Parameter edits are taken over at the start of a block, so the macro needs this send before
    // the voice can see it.
    send (noteOn (2, 60));
    // The voice itself has a macro value above 0 here. The 0 expected from voiceSourceValue below
    // is therefore a deliberate exclusion and not just an unset macro.
    ASSERT_GT (synth->getVoice (0).modSourceValue (modSrcMacro1), 0.0);
    for (auto [voice, source] : {std::pair{0, (int)modSrcMacro1},
                                 {0, 14},
                                 {0, -1},
                                 {-1, (int)modSrcVelocity},
                                 {BuiltInSynth::numVoices, (int)modSrcVelocity}})
        EXPECT_EQ (synth->voiceSourceValue (voice, source), 0.0) << voice << " " << source;
}

TEST_F (SynthRig, MemberControllersReachTheirVoice)
{
    send (juce::MidiMessage::controllerEvent (4, 74, 127)); // before the note: kept at note-on
    send (noteOn (4, 60));
    send (juce::MidiMessage::channelPressureChange (4, 64));
    send (juce::MidiMessage::controllerEvent (4, 10, 0));
    // Channel 4 plays on voice 2. The reference is kept because the last check reads the voice
    // again after another message has changed it.
    const auto& v = synth->getVoice (2);
    EXPECT_DOUBLE_EQ (v.getSlide(), 1.0);
    EXPECT_DOUBLE_EQ (v.getPressure(), 64.0 / 127.0);
    EXPECT_DOUBLE_EQ (v.getX(), 0.0);
    send (juce::MidiMessage::controllerEvent (4, 123, 0));
    EXPECT_EQ (v.getAmpState(), SynthVoice::envRelease);
}

TEST_F (SynthRig, LfoRateFollowsTempoAndDivisionWhenSynced)
{
    // The rate is tempo / 60 times the cycles per beat of the division. At 120 BPM a beat lasts
    // half a second, so division 4 with one cycle gives 2 Hz, division 5 with 1.5 gives 3 Hz and
    // division 0 with 1/16 gives 0.125 Hz. Division 10 has 8 cycles, 12 Hz at 90 BPM, and index 99
    // gives the same 8. The free rate of 7 Hz matches no synced result, so a mix-up would show.
    const struct
    {
        bool sync;
        int division;
        double tempo, hz;
        double rate;
    } cases[] = {{true, 4, 120.0, 7.0, 2.0}, {true, 0, 120.0, 7.0, 0.125}, {true, 10, 90.0, 7.0, 12.0},
                 {true, 5, 120.0, 7.0, 3.0}, {true, 99, 120.0, 7.0, 16.0}, {false, 4, 120.0, 7.0, 7.0}};
    for (auto c : cases)
    {
        synth->editParams (
            [&] (SynthParams& p)
            {
                p.lfo[0].sync = c.sync;
                p.lfo[0].division = c.division;
            });
        synth->setLfoRate (c.hz, 0);
        synth->setTempo (c.tempo);
        // One block has to run before the rate is read, because the edits are taken over at a
        // block start. The synth is not rebuilt between cases, as each one sets everything it
        // depends on.
        render (block);
        EXPECT_DOUBLE_EQ (synth->getLfoRate (0), c.rate) << c.sync << " div " << c.division;
    }
}

TEST_F (SynthRig, FreeRunningLfoClockAdvancesAcrossBlocks)
{
    synth->editParams (
        [] (SynthParams& p)
        {
            p.lfo[1].retrigger = false;
            p.lfo[1].sync = false;
        });
    synth->setLfoRate (3.0, 1);
    // A multiple of the block size, so the clock advances by exactly this many samples. The phase
    // counts whole cycles without wrapping: 47872 * 3 / 48000 = 2.992.
    const int rendered = 187 * block;
    render (rendered);
    EXPECT_NEAR (synth->getGlobalLfoPhase (1), rendered * 3.0 / fs, 1e-9);
    EXPECT_DOUBLE_EQ (synth->getGlobalLfoPhase (0), 0.0) << "retriggered LFOs keep no global clock";
}

TEST (BuiltInSynthSoftClip, LeavesQuietSamplesAndBendsLoudOnesBelowOne)
{
    // Up to and including 0.8 the sample has to come back bit for bit, hence the exact comparison.
    for (float x : {-0.8f, -0.5f, 0.0f, 0.3f, 0.8f})
        EXPECT_EQ (BuiltInSynth::softClip (x), x);
    for (float x : {0.81f, 1.0f, 1.5f, 3.0f, 100.0f, 1.0e30f})
    {
        // The curve starts at 0.8 with slope 0.2 * 5 = 1, so it joins the straight part without a
        // kink. For 1.0 it gives 0.8 + 0.2 * tanh (1) = 0.9523. For inputs like 100 tanh rounds to
        // 1 in float and the result is exactly 1, so the bound below includes 1.
        const float want = 0.8f + 0.2f * std::tanh ((x - 0.8f) * 5.0f);
        EXPECT_FLOAT_EQ (BuiltInSynth::softClip (x), want) << x;
        EXPECT_FLOAT_EQ (BuiltInSynth::softClip (-x), -want) << x;
        EXPECT_LE (std::abs (BuiltInSynth::softClip (x)), 1.0f);
    }
    EXPECT_NEAR (BuiltInSynth::softClip (1.0f), 0.9523, 1e-4);
}

TEST_F (SynthRig, LoudChordsAreClippedBelowFullScale)
{
    // The louder level, 16 unison voices and a chord on all 14 member channels, notes 40 to 79,
    // push the mix far past full scale.
    synth->setLevelDb (12.0f);
    synth->setUnison (16, 0);
    synth->setOscWave (3, 0);
    std::vector<std::pair<int, juce::MidiMessage>> notes;
    for (int i = 0; i < 14; ++i)
        notes.push_back ({0, noteOn (2 + i, 40 + 3 * i)});
    const auto out = render (48000, notes);
    const double peak = std::max (synthtest::peakAbs (out.getReadPointer (0), 48000),
                                  synthtest::peakAbs (out.getReadPointer (1), 48000));
    // The lower bound shows that the signal got into the bent part above 0.8; without it a quiet
    // render would pass too.
    EXPECT_GT (peak, 0.9);
    EXPECT_LE (peak, 1.0);
}

TEST_F (SynthRig, OutputLevelGlidesTowardsItsTarget)
{
    EXPECT_FLOAT_EQ (synth->getTargetGain(), 1.0f);
    // -60 dB is treated as silence with a gain of exactly 0, while -58.9 dB further down still
    // gives a small positive gain.
    synth->setLevelDb (-60.0f);
    EXPECT_EQ (synth->getTargetGain(), 0.0f);
    synth->setLevelDb (6.0f);
    EXPECT_NEAR (synth->getTargetGain(), 1.995f, 1e-3);
    synth->setLevelDb (-58.9f);
    EXPECT_GT (synth->getTargetGain(), 0.0f);

    // Starting from the default -8 dB, a target of 0 decays by the factor 0.995 per sample.
    synth = std::make_unique<BuiltInSynth>();
    // SetUp is avoided here since it would set the level to 0 dB. The current gain starts at the
    // default target, 10^(-8/20) or about 0.398, with no glide up from 0.
    synth->prepareToPlay (fs);
    const float start = synth->getCurrentGain();
    EXPECT_NEAR (start, std::pow (10.0f, -8.0f / 20.0f), 1e-6);
    synth->setLevelDb (-60.0f);
    // Four whole blocks, so exactly 1024 steps of the glide: 0.995^1024 is about 0.0059, which
    // leaves a gain near 0.0023.
    render (1024);
    EXPECT_NEAR (synth->getCurrentGain(), start * std::pow (0.995, 1024), 1e-4);
    EXPECT_GT (synth->getCurrentGain(), 0.0f);
}

TEST_F (SynthRig, SilenceAfterRelease)
{
    synth->setRelease (0.05);
    // The three notes cover the three kinds of channel: a member, the master and the preview
    // channel.
    render (4800, {{0, noteOn (2, 60)}, {0, noteOn (1, 64)}, {0, noteOn (16, 67)}});
    const auto tail = render (9600, {{0, juce::MidiMessage::noteOff (2, 60)},
                                     {0, juce::MidiMessage::noteOff (1, 64)},
                                     {0, juce::MidiMessage::noteOff (16, 67)}});
    // The start of the tail must still be audible, so the release fades instead of cutting. It
    // lasts 0.05 s or 2400 samples, and from sample 4800 on the output must be exactly zero.
    EXPECT_GT (synthtest::peakAbs (tail.getReadPointer (0), 256), 0.01);
    for (int i = 0; i < BuiltInSynth::numVoices; ++i)
        EXPECT_FALSE (synth->getVoice (i).isActive());
    EXPECT_FALSE (synth->getPreviewVoice().isActive());
    EXPECT_EQ (synthtest::peakAbs (tail.getReadPointer (0, 4800), 4800), 0.0);
    EXPECT_EQ (synthtest::peakAbs (tail.getReadPointer (1, 4800), 4800), 0.0);
}

TEST_F (SynthRig, WaveChangeIsInstalledAtTheNextBlock)
{
    // Note 45 is 110 Hz, so 220 Hz is its second harmonic: absent from a sine and strong in a saw.
    render (4800, {{0, noteOn (2, 45)}});
    const auto sine = render (8192);
    synth->setOscWave (1, 0); // saw
    // The name changes right after the setter, before any block has been rendered; the sound
    // follows with the next render.
    EXPECT_EQ (synth->getOscWaveName (0), "Saw");
    const auto saw = render (8192);
    const float* s = sine.getReadPointer (0);
    const float* w = saw.getReadPointer (0);
    EXPECT_LT (synthtest::amplitudeAt (s, 8192, fs, 220.0), 0.001);
    EXPECT_GT (synthtest::amplitudeAt (w, 8192, fs, 220.0), 0.1);
}

TEST_F (SynthRig, SeededRendersAreReproducible)
{
    synth->setNoise (true, 1, 0.5);
    synth->setPhaseRandom (1.0);
    synth->setUnison (5, 0);
    const auto a = render (4096, {{0, noteOn (2, 60)}});
    SetUp();
    // These settings are lost with the old synth and have to be repeated identically. Noise,
    // random phases and unison make the render depend on random values, and the samples must still
    // match exactly.
    synth->setNoise (true, 1, 0.5);
    synth->setPhaseRandom (1.0);
    synth->setUnison (5, 0);
    const auto b = render (4096, {{0, noteOn (2, 60)}});
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;
}

TEST_F (SynthRig, FilterSettingsReachTheVoices)
{
    // A saw at 110 Hz through a 24 dB low-pass at 200 Hz loses almost all of its upper harmonics.
    synth->setOscWave (1, 0);
    synth->setFilterOn (true);
    synth->setFilterType (1);
    synth->setFilterCutoff (200.0);
    const auto out = render (16384, {{0, noteOn (2, 45)}});
    // Measures the second half, after the note and the filter have settled.
    const float* l = out.getReadPointer (0, 8192);
    const double fundamental = synthtest::amplitudeAt (l, 8192, fs, 110.0);
    // 1100 Hz is 5.5 times the cutoff, where a 24 dB slope attenuates by roughly 5.5^4 = 915. With
    // the saw's own factor of 10 that leaves about 1e-4 of the fundamental, well under the limit.
    const double tenth = synthtest::amplitudeAt (l, 8192, fs, 1100.0);
    EXPECT_GT (fundamental, 0.1);
    EXPECT_LT (tenth, fundamental * 1e-3); // unfiltered it would be a tenth of the fundamental
}

TEST_F (SynthRig, RenderingNeverAllocates)
{
    // Every source and mode at once, and every kind of message.
    synth->setUnison (16, 0);
    synth->setUnison (16, 1);
    synth->setOscOn (true, 1);
    synth->setOscShape (5, 0.7, 0);
    synth->setOscCross (1, 0.5, 1);
    synth->setSubOscillator (true, 2, -1, 0.5);
    synth->setNoise (true, 1, 0.3);
    synth->setFilterOn (true);
    synth->setFilterType (8);
    synth->setGlide (0.1);
    SynthModRoute route;
    route.source = modSrcLfo1;
    route.target = modTgtCutoff;
    route.amount = 0.2;
    synth->setModRoutes (&route, 1);
    // The changed parameters are taken over here, outside the allocation guard, so the guarded
    // calls measure rendering and event handling alone.
    render (block); // picks up the parameters

    juce::AudioBuffer<float> buf (2, block);
    juce::MidiBuffer midi;
    // Channels 1 to 16 take in the master, the members and the preview channel. The positions are
    // staggered, so the block is split at many different samples.
    for (int ch = 1; ch <= 16; ++ch)
    {
        midi.addEvent (noteOn (ch, 40 + ch), ch * 3);
        midi.addEvent (juce::MidiMessage::pitchWheel (ch, 9000), ch * 3 + 1);
        midi.addEvent (juce::MidiMessage::channelPressureChange (ch, 90), ch * 3 + 2);
        midi.addEvent (juce::MidiMessage::controllerEvent (ch, 74, 30), ch * 3 + 2);
    }
    // Twelve bytes are more than a juce::MidiMessage keeps inside the object, so building one from
    // this event would allocate.
    const juce::uint8 sysex[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0xF7};
    midi.addEvent (sysex, (int)sizeof (sysex), 60);
    for (int i = 0; i < 4; ++i)
        EXPECT_NO_ALLOCATION (synth->renderNextBlock (buf, i == 0 ? midi : juce::MidiBuffer()));
    juce::MidiBuffer offs;
    // Notes are released at sample 0 and stopped at sample 10, so both ways of ending a voice run
    // under the guard.
    offs.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    offs.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 10);
    EXPECT_NO_ALLOCATION (synth->renderNextBlock (buf, offs));
}

TEST_F (SynthRig, ShortOrEmptyBuffersAreClearedAndIgnoreTheirEvents)
{
    juce::AudioBuffer<float> mono (1, block);
    // The fill makes the check meaningful: zeros afterwards must come from the synth clearing the
    // buffer. One channel is too few to render, and the note-on is dropped rather than kept for
    // later.
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.5f, block);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (2, 60), 0);
    synth->renderNextBlock (mono, midi);
    EXPECT_EQ (synthtest::peakAbs (mono.getReadPointer (0), block), 0.0);
    EXPECT_FALSE (synth->getVoice (0).isActive());
}

TEST (BuiltInSynthSetters, ClampLikeTheirControls)
{
    // The synth is never prepared or rendered, so the clamping has to show in the parameter record
    // as soon as a setter returns.
    BuiltInSynth s;
    s.setOctave (5);
    s.setUnison (0, 0);
    s.setUnison (20, 5); // any index above 1 is oscillator B
    s.setAttack (-1.0);
    s.setFilterCutoff (10.0);
    s.setFilterRouting (0x3F);
    s.setSubOscillator (true, 9, -9, 2.0);
    // Both arguments are limited: index 7 lands on the last LFO, 3, and 100 Hz becomes 40 Hz.
    s.setLfoRate (100.0, 7);
    const auto p = s.getParams();
    EXPECT_EQ (p.octave, 3);
    EXPECT_EQ (p.osc[0].unisonCount, 1);
    EXPECT_EQ (p.osc[1].unisonCount, 16);
    EXPECT_DOUBLE_EQ (p.attack, -1.0) << "kept as set; the voices clamp";
    EXPECT_DOUBLE_EQ (p.cutoff, 20.0);
    EXPECT_EQ (p.filterRouting, 15u);
    EXPECT_EQ (p.subShape, 3);
    EXPECT_EQ (p.subOctave, -4);
    EXPECT_DOUBLE_EQ (p.subLevel, 1.0);
    EXPECT_DOUBLE_EQ (p.lfo[3].rateHz, 40.0);
}
