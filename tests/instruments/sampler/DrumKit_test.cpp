/*
 * Checks DrumKit by editing its pad records, rebuilding the render snapshot, rendering MIDI and
 * then reading voices, gains and output. The pad records hold what was set, while rendering works
 * from the snapshot, so an edit made directly on a pad takes effect after rebuildRenderSnapshot.
 * Voices are shared by the pads and carry a start stamp that tells older hits from newer ones.
 * Replaced snapshots and samples are held back until two more blocks have begun. Separate tests
 * cover finding sample files on disk and the mapping between knob positions and values.
 */
#include "TestAudioFiles.h"
#include "instruments/sampler/DrumKit.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
    class KitTest : public ::testing::Test
    {
    protected:
        DrumKit kit;
        std::shared_ptr<SampleData> tone = sampletest::makeSample ({sampletest::sine (220.0, 44100.0, 44100)}, 44100.0);
        std::shared_ptr<SampleData> dc = sampletest::makeSample ({sampletest::constant (1.0f, 44100)}, 44100.0);

        void SetUp() override { kit.prepareToPlay (44100.0, 512); }

        // Changes the pad record alone, so the caller must rebuild the snapshot before rendering.
        // A note of -1 keeps the pad's current note. The fixture keeps its own reference to the
        // sample.
        void give (int pad, std::shared_ptr<SampleData> sample, int note = -1)
        {
            kit.pad (pad).sample = std::move (sample);
            if (note >= 0)
                kit.pad (pad).note = note;
        }

        juce::AudioBuffer<float> render (const juce::MidiBuffer& midi = {}, int frames = 256, int channels = 2)
        {
            juce::AudioBuffer<float> buffer (channels, frames);
            kit.renderNextBlock (buffer, midi);
            return buffer;
        }

        static juce::MidiBuffer on (int note, int velocity = 100, int channel = 1)
        {
            juce::MidiBuffer m;
            m.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8)velocity), 0);
            return m;
        }

        static juce::MidiBuffer off (int note, int channel = 1)
        {
            juce::MidiBuffer m;
            m.addEvent (juce::MidiMessage::noteOff (channel, note), 0);
            return m;
        }

        // Voices currently sounding for a pad.
        int sounding (int pad) const
        {
            // Voices in their release stage still count, so a choked or released hit leaves the
            // total when its fade has ended, not when it is cut.
            int n = 0;
            for (int i = 0; i < DrumKit::numVoices; ++i)
                n += kit.voice (i).pad == pad && kit.voice (i).sampler.isActive() ? 1 : 0;
            return n;
        }

        // Picks the active voice with the highest start stamp, so hits left from earlier renders
        // do not get in the way. Returns null when the pad is silent.
        const KitVoice* voiceOf (int pad) const
        {
            const KitVoice* newest = nullptr;
            for (int i = 0; i < DrumKit::numVoices; ++i)
                if (kit.voice (i).pad == pad && kit.voice (i).sampler.isActive() &&
                    (newest == nullptr || kit.voice (i).startStamp > newest->startStamp))
                    newest = &kit.voice (i);
            return newest;
        }
    };
} // namespace

TEST_F (KitTest, ANewKitHasTheDefaultPadsAndNoSamples)
{
    const auto* snap = kit.currentSnapshot();
    ASSERT_NE (snap, nullptr);
    const int notes[16] = {36, 37, 38, 39, 42, 46, 45, 47, 50, 49, 51, 70, 60, 62, 64, 65};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ ((*snap)[(size_t)i].sample, nullptr);
        EXPECT_EQ ((*snap)[(size_t)i].note, notes[i]);
        // The closed and open hat share group 1. Group 0 means no choking: pads 2 and 3 are both
        // in it and sound together in the shared-note test below.
        EXPECT_EQ ((*snap)[(size_t)i].chokeGroup, (i == 4 || i == 5) ? 1 : 0);
    }
    EXPECT_EQ (kit.pad (4).name, "Closed hat");
    EXPECT_EQ (kit.pad (0).colour, 0xFFE8774Au);
    // An empty pad is not a missing sample. A pad counts as missing when it has a wanted path but
    // no sample, as in the relocation test.
    EXPECT_EQ (kit.countMissingSamples(), 0);
    EXPECT_EQ (kit.countLoadedSamples(), 0);
    const auto out = render (on (36));
    EXPECT_EQ (out.getMagnitude (0, 256), 0.0f);
}

TEST_F (KitTest, SoloAndMuteDecideWhatIsAudible)
{
    struct Case
    {
        std::vector<int> solo, mute;
        std::vector<int> audible;
    };
    // A solo silences the pads without one, and mute wins over solo on the same pad, so soloing
    // and muting pad 3 leaves nothing audible. Changing one pad can thus change the others, and
    // the whole snapshot is rebuilt.
    const Case cases[] = {
        {{}, {}, {0, 3, 7}}, {{3}, {}, {3}}, {{3}, {3}, {}}, {{3, 7}, {}, {3, 7}}, {{}, {0}, {3, 7}},
    };
    for (const auto& c : cases)
    {
        for (int p : {0, 3, 7})
        {
            kit.pad (p).solo = std::find (c.solo.begin(), c.solo.end(), p) != c.solo.end();
            kit.pad (p).mute = std::find (c.mute.begin(), c.mute.end(), p) != c.mute.end();
        }
        kit.rebuildRenderSnapshot();
        for (int p : {0, 3, 7})
            EXPECT_EQ ((*kit.currentSnapshot())[(size_t)p].audible,
                       std::find (c.audible.begin(), c.audible.end(), p) != c.audible.end())
                << "pad " << p;
    }
}

TEST_F (KitTest, SnapshotClampsThePlayRangeAndBuildsPadLoops)
{
    auto short1000 = sampletest::makeSample ({sampletest::sine (220.0, 44100.0, 1000)}, 44100.0);
    struct Case
    {
        int start, end, playMode;
        int playStart, playEnd, loopMode, loopStart, loopEnd;
    };
    // An end of 0 stands for the end of the sample and is kept as 0 in playEnd, but a loop needs a
    // real end, so 100..0 in mode 2 loops 100..1000. The start stops at length - 2: 5000 becomes
    // 998. An end at or before the start moves to start + 1, so 10..3 becomes 10..11.
    const Case cases[] = {
        {5000, 0, 0, 998, 0, 0, 0, 1000},  {10, 3, 0, 10, 11, 0, 0, 1000},       {-4, 2000, 1, 0, 1000, 0, 0, 1000},
        {100, 0, 2, 100, 0, 1, 100, 1000}, {100, 600, 2, 100, 600, 1, 100, 600},
    };
    for (const auto& c : cases)
    {
        give (0, short1000);
        kit.pad (0).start = c.start;
        kit.pad (0).end = c.end;
        kit.pad (0).playMode = c.playMode;
        kit.rebuildRenderSnapshot();
        const SampleData* s = (*kit.currentSnapshot())[0].sample;
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->playStart, c.playStart);
        EXPECT_EQ (s->playEnd, c.playEnd);
        EXPECT_EQ (s->loopMode, c.loopMode);
        EXPECT_EQ (s->loopStart, c.loopStart);
        EXPECT_EQ (s->loopEnd, c.loopEnd);
        EXPECT_EQ (s->crossfadeBuffer.getNumSamples(), 0) << "pad loops have no crossfade";
        EXPECT_EQ (s->audio, short1000->audio) << "the frames are shared, never copied";
        EXPECT_EQ (kit.pad (0).start, c.start) << "the pad record itself keeps what was set";
    }
}

TEST_F (KitTest, FineTuningRoutesAndFilterInTheSnapshot)
{
    struct FineCase
    {
        float fine;
        int cents;
    };
    // tuneCents is the fine value rounded to whole cents with its sign turned: -12.6 gives 13 and
    // 0.4 gives 0.
    for (const FineCase c : {FineCase{30.0f, -30}, FineCase{0.4f, 0}, FineCase{-12.6f, 13}})
    {
        give (1, tone);
        kit.pad (1).fine = c.fine;
        kit.rebuildRenderSnapshot();
        EXPECT_EQ ((*kit.currentSnapshot())[1].sample->tuneCents, c.cents) << c.fine;
    }

    // The route fields are source, target, depth and bipolar. The ninth route aims at target 4,
    // resonance, which would switch the filter on if it were copied; eight is the limit.
    for (int k = 0; k < 9; ++k)
        kit.pad (2).routes.push_back ({0, k == 8 ? 4 : 0, 0.1f, false});
    kit.pad (3).routes.push_back ({1, 4, 0.5f, false});
    kit.rebuildRenderSnapshot();
    const auto& snap = *kit.currentSnapshot();
    EXPECT_EQ (snap[2].routeCount, 8) << "a ninth route is not copied";
    EXPECT_FALSE (snap[2].filterActive) << "the dropped route cannot switch the filter on";
    EXPECT_TRUE (snap[3].filterActive) << "a resonance route needs the filter";
    EXPECT_FALSE (kit.pad (3).filterOn);
}

TEST_F (KitTest, MasterLevelClampsAndMutes)
{
    struct Case
    {
        float db, stored;
    };
    for (const Case c : {Case{-59.0f, -59.0f}, Case{-58.9f, -58.9f}, Case{20.0f, 12.0f}, Case{-80.0f, -60.0f}})
    {
        kit.setMasterLevelDb (c.db);
        EXPECT_FLOAT_EQ (kit.getMasterLevelDb(), c.stored);
    }
    give (0, dc);
    kit.pad (0).attack = 0.0f;
    kit.rebuildRenderSnapshot();
    kit.setMasterLevelDb (-58.9f);
    juce::AudioBuffer<float> out;
    out = render (on (36, 127), 4096);
    out = render ({}, 4096);
    // 10^(-58.9 / 20) is 0.00114, so just above the mute point the level is still a plain gain. At
    // -59 dB the gain would be nearly the same, so the near-zero result below comes from the mute.
    EXPECT_NEAR (out.getSample (0, 4000), 0.00114f, 0.00005f);
    kit.setMasterLevelDb (-59.0f);
    for (int b = 0; b < 3; ++b)
        out = render ({}, 4096);
    EXPECT_LT (std::abs (out.getSample (0, 4000)), 1e-6f);
}

TEST_F (KitTest, PadsSharingANoteAllStartAndAcrossKeysPadsMapChromatically)
{
    give (2, tone, 38);
    give (3, tone, 38);
    give (6, tone, 38);
    kit.pad (6).keysMode = 1;
    kit.rebuildRenderSnapshot();
    render (on (38));
    EXPECT_EQ (sounding (2), 1);
    EXPECT_EQ (sounding (3), 1);
    EXPECT_EQ (sounding (6), 0) << "a one-note pad on the note takes precedence";

    DrumKit across;
    across.prepareToPlay (44100.0);
    across.pad (0).sample = tone;
    across.pad (0).note = 48;
    across.pad (0).keysMode = 1;
    across.pad (1).sample = tone;
    across.pad (1).note = 60;
    across.pad (1).keysMode = 1;
    across.rebuildRenderSnapshot();
    struct Case
    {
        int note, pad, samplerNote;
    };
    // A note goes to the pad with the highest note not above it, or to the lowest pad if there is
    // none, and plays at 60 + note - pad note. Note 55 is nearer to 60 but belongs to the pad at
    // 48: 60 + 55 - 48 = 67. Note 40 lies below both pads and gives 52.
    for (const Case c : {Case{55, 0, 67}, Case{40, 0, 52}, Case{60, 1, 60}, Case{72, 1, 72}})
    {
        juce::AudioBuffer<float> buffer (2, 64);
        across.renderNextBlock (buffer, on (c.note));
        const KitVoice* newest = nullptr;
        for (int i = 0; i < DrumKit::numVoices; ++i)
            if (newest == nullptr || across.voice (i).startStamp > newest->startStamp)
                newest = &across.voice (i);
        EXPECT_EQ (newest->pad, c.pad) << "note " << c.note;
        EXPECT_EQ (newest->sampler.note, c.samplerNote) << "note " << c.note;
    }
}

TEST_F (KitTest, HiHatsChokeEachOtherButRepeatedHitsOverlap)
{
    give (4, tone);
    give (5, tone);
    kit.rebuildRenderSnapshot();
    render (on (42));
    render (on (42));
    EXPECT_EQ (sounding (4), 2) << "hits of one pad overlap";

    render (on (46));
    EXPECT_EQ (sounding (5), 1);
    for (int i = 0; i < DrumKit::numVoices; ++i)
    {
        // The 3 ms fade is about 132 frames and the block has 256, so a choked voice may have
        // finished already. The stage is checked for voices that are still active.
        if (kit.voice (i).pad == 4 && kit.voice (i).sampler.isActive())
        {
            EXPECT_EQ (kit.voice (i).sampler.getStage(), SamplerVoice::releaseStage);
        }
    }
    render ({}, 441); // 10 ms: the 3 ms fast release has ended
    EXPECT_EQ (sounding (4), 0);
    EXPECT_EQ (sounding (5), 1);

    render (on (42));
    render ({}, 441);
    EXPECT_EQ (sounding (5), 0) << "the closed hat cuts the open hat as well";
}

TEST_F (KitTest, The33rdHitRestartsTheOldestVoice)
{
    give (0, tone);
    kit.pad (0).playMode = 0;
    kit.rebuildRenderSnapshot();
    // The hits start one frame apart with velocities 1 to 32, so the first one is both the oldest
    // and the softest. After the next hit, the same voice must show stamp 33 and full velocity,
    // which proves that it was restarted.
    juce::MidiBuffer hits;
    for (int k = 0; k < 32; ++k)
        hits.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) (k + 1)), k);
    render (hits);
    EXPECT_EQ (sounding (0), 32);
    int oldest = -1;
    for (int i = 0; i < DrumKit::numVoices; ++i)
        if (kit.voice (i).startStamp == 1)
            oldest = i;
    ASSERT_GE (oldest, 0);

    render (on (36, 127));
    EXPECT_EQ (sounding (0), 32);
    EXPECT_EQ (kit.voice (oldest).startStamp, 33u);
    EXPECT_NEAR (kit.voice (oldest).velocity, 1.0f, 1e-6f);
    EXPECT_EQ (kit.padTriggerCount (0), 33u);
}

TEST_F (KitTest, OneShotIgnoresNoteOffAndGateReleases)
{
    struct Case
    {
        int playMode;
        bool releasedByNoteOff;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}})
    {
        // A new kit has no samples, so the pad is filled again for each mode. In modes 1 and 2 the
        // voice must still be fading when the block ends, or voiceOf would return null.
        kit.resetToNewKit();
        give (0, tone);
        kit.pad (0).playMode = c.playMode;
        kit.rebuildRenderSnapshot();
        render (on (36));
        render (off (36));
        const KitVoice* v = voiceOf (0);
        ASSERT_NE (v, nullptr);
        EXPECT_EQ (v->sampler.getStage() == SamplerVoice::releaseStage, c.releasedByNoteOff) << "mode " << c.playMode;
        EXPECT_EQ (v->note, -1) << "the voice no longer answers the note";
    }
}

TEST_F (KitTest, MutedPadsSoundOnlyFromPreviews)
{
    give (0, tone);
    kit.pad (0).mute = true;
    kit.rebuildRenderSnapshot();
    render (on (36));
    EXPECT_EQ (sounding (0), 0);
    ASSERT_TRUE (kit.queuePreview (0, true));
    render();
    EXPECT_EQ (sounding (0), 1);
    const KitVoice* v = voiceOf (0);
    // The voice does run, so the preview is taken from the queue as usual; its gain target of 0 is
    // what keeps it silent.
    EXPECT_EQ (v->sampler.gainTarget[0].load(), 0.0f) << "a muted pad previews at level zero";
}

TEST_F (KitTest, AMonoBufferRendersNothingAndKeepsPreviewsQueued)
{
    give (0, tone);
    kit.rebuildRenderSnapshot();
    ASSERT_TRUE (kit.queuePreview (0, true));
    // A one-channel buffer ends the call before the queue is read, so the preview starts with the
    // next stereo block. That block also empties the ring, which is why the full 32 slots are free
    // afterwards.
    render ({}, 128, 1);
    EXPECT_EQ (sounding (0), 0);
    render();
    EXPECT_EQ (sounding (0), 1);

    for (int k = 0; k < DrumKit::previewSlots; ++k)
        ASSERT_TRUE (kit.queuePreview (1, true));
    EXPECT_FALSE (kit.queuePreview (1, true)) << "32 pending previews fill the ring";
}

TEST_F (KitTest, PanLawAndVelocityAmount)
{
    struct PanCase
    {
        float pan, left, right;
    };
    // The law keeps the sum of the squared gains at 2: 1 and 1 in the centre, the square root of 2
    // on one side at either end. The pad level of -6 dB multiplies both sides by about 0.501.
    for (const PanCase c : {PanCase{-1.0f, std::numbers::sqrt2_v<float>, 0.0f}, PanCase{0.0f, 1.0f, 1.0f},
                            PanCase{1.0f, 0.0f, std::numbers::sqrt2_v<float>}})
    {
        kit.resetToNewKit();
        give (0, tone);
        kit.pad (0).pan = c.pan;
        kit.pad (0).level = -6.0f;
        kit.rebuildRenderSnapshot();
        render (on (36));
        const float g = std::pow (10.0f, -6.0f / 20.0f);
        EXPECT_NEAR (voiceOf (0)->sampler.gainTarget[0].load(), c.left * g, 1e-5f) << c.pan;
        EXPECT_NEAR (voiceOf (0)->sampler.gainTarget[1].load(), c.right * g, 1e-5f) << c.pan;
    }

    struct VelocityCase
    {
        float amount;
        int velocity;
        int expectedByte;
    };
    // The amount blends from a fixed 127 to the played velocity: 127 + amount * (velocity - 127).
    // With 0.5 and velocity 1 that is 127 - 63 = 64.
    for (const VelocityCase c : {VelocityCase{0.0f, 10, 127}, VelocityCase{1.0f, 64, 64}, VelocityCase{0.5f, 1, 64}})
    {
        kit.resetToNewKit();
        give (0, tone);
        kit.pad (0).velocityAmount = c.amount;
        kit.rebuildRenderSnapshot();
        render (on (36, c.velocity));
        EXPECT_NEAR (voiceOf (0)->sampler.velocityGain, c.expectedByte / 127.0f, 1e-6f) << c.amount;
    }
}

TEST_F (KitTest, ModulationRoutesMoveLevelAndPan)
{
    // Pressure to level, depth 1, on a 0 dB pad: pressure 0.5 reaches the +12 dB limit.
    give (0, tone);
    kit.pad (0).routes.push_back ({KitPadRoute::pressure, 0, 1.0f, false});
    kit.rebuildRenderSnapshot();
    // The note is on channel 2 because pressure acts on the voices of its own channel, and the
    // message below is sent there.
    render (on (36, 100, 2));
    EXPECT_NEAR (voiceOf (0)->sampler.gainTarget[0].load(), 1.0f, 1e-5f);
    juce::MidiBuffer press;
    press.addEvent (juce::MidiMessage::channelPressureChange (2, 64), 0);
    render (press);
    render(); // modulation is evaluated at the start of a block
    EXPECT_NEAR (voiceOf (0)->sampler.gainTarget[0].load(), std::pow (10.0f, 12.0f / 20.0f), 1e-3f);

    // Bipolar velocity to pan, depth 1: loud hits pan right, soft ones left.
    kit.resetToNewKit();
    give (0, tone);
    // The narrow tolerances below mean that velocity 1, the softest possible note-on, must reach
    // the far left and not stop just short of it.
    kit.pad (0).routes.push_back ({KitPadRoute::velocity, 1, 1.0f, true});
    kit.rebuildRenderSnapshot();
    render (on (36, 127));
    EXPECT_NEAR (voiceOf (0)->sampler.gainTarget[0].load(), 0.0f, 1e-5f);
    EXPECT_NEAR (voiceOf (0)->sampler.gainTarget[1].load(), std::numbers::sqrt2_v<float>, 1e-5f);
    render (on (36, 1));
    EXPECT_NEAR (voiceOf (0)->sampler.gainTarget[0].load(), std::numbers::sqrt2_v<float>, 1e-4f);
    EXPECT_NEAR (voiceOf (0)->sampler.gainTarget[1].load(), 0.0f, 1e-4f);
}

TEST_F (KitTest, PitchBendActsPerChannel)
{
    give (0, tone);
    // A depth of 0 moves nothing, so the bend checked below comes from the channel's wheel and not
    // from this route.
    kit.pad (0).routes.push_back ({KitPadRoute::pitchBend, 2, 0.0f, false});
    kit.rebuildRenderSnapshot();
    kit.setMemberBendRange (48.0);
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOn (4, 36, (juce::uint8)100), 0);
    m.addEvent (juce::MidiMessage::noteOn (3, 36, (juce::uint8)100), 0); // the newest voice shows its values
    // The top wheel value is 8191 steps above the centre of 8192, so full bend is 8191 / 8192 =
    // 0.99988 of the range and falls just short of 48 semitones.
    m.addEvent (juce::MidiMessage::pitchWheel (3, 16383), 1);
    render (m);
    render();
    int bent = 0, straight = 0;
    for (int i = 0; i < DrumKit::numVoices; ++i)
    {
        const auto& v = kit.voice (i);
        if (!v.sampler.isActive())
            continue;
        if (v.channel == 3)
        {
            EXPECT_NEAR (v.sampler.bend, 8191.0 / 8192.0 * 48.0, 1e-9);
            ++bent;
        }
        else
        {
            EXPECT_EQ (v.sampler.bend, 0.0);
            ++straight;
        }
    }
    EXPECT_EQ (bent, 1);
    EXPECT_EQ (straight, 1);
    EXPECT_NEAR (kit.padLiveValues (0).bend, 0.99988f, 1e-5f);
}

TEST_F (KitTest, TheOutputStageSoftClipsAFullScaleSum)
{
    give (0, dc);
    kit.pad (0).attack = 0.0f;
    kit.pad (0).playMode = 1;
    kit.rebuildRenderSnapshot();
    auto out = render (on (36, 127), 2048);
    // The value is about 0.952. It fits a curve that is straight up to 0.8 and sends the rest
    // through tanh: (1 - 0.8) / 0.2 = 1 for a full-scale input. Frame 2000 is late enough for the
    // gains to have settled.
    EXPECT_NEAR (out.getSample (0, 2000), 0.8f + 0.2f * std::tanh (1.0f), 2e-3f);
    EXPECT_NEAR (out.getSample (1, 2000), 0.8f + 0.2f * std::tanh (1.0f), 2e-3f);
}

// Mend: samples and snapshots replaced while another instrument plays are freed once the processor
// has advanced the generation; nothing is freed before two blocks have begun.
TEST_F (KitTest, ReplacedSamplesAndSnapshotsAreRetiredUntilTwoBlocksBegin)
{
    give (0, tone);
    kit.rebuildRenderSnapshot();
    kit.collectRetired (true);
    // Rebuilding puts a configured copy, which shares the audio frames, into the pad record. The
    // fixture still holds tone, so this pointer can expire only because it watches that copy, and
    // as a weak pointer it does not keep the copy alive.
    std::weak_ptr<SampleData> configured = kit.pad (0).sample;
    const auto* firstSnapshot = kit.currentSnapshot();
    kit.pad (0).level = -3.0f;
    kit.rebuildRenderSnapshot();
    EXPECT_NE (kit.currentSnapshot(), firstSnapshot);
    EXPECT_FALSE (configured.expired()) << "the old configured copy may still be read";
    kit.collectRetired (false);
    EXPECT_FALSE (configured.expired());

    kit.advanceRenderGeneration();
    kit.collectRetired (false);
    EXPECT_FALSE (configured.expired());
    kit.advanceRenderGeneration();
    kit.collectRetired (false);
    EXPECT_TRUE (configured.expired());
    EXPECT_EQ (kit.retiredCount(), 0u);
}

TEST_F (KitTest, RenderingAllocatesNothing)
{
    // The remainders spread filter types 0 to 9, the three play modes, four route sources and ten
    // route targets over the pads. The 40 notes exceed the 32 voices, so the guarded block also
    // has to steal voices and choke the hats.
    for (int p = 0; p < 16; ++p)
    {
        give (p, p % 2 == 0 ? tone : dc);
        kit.pad (p).filterOn = p % 3 == 0;
        kit.pad (p).filterType = p % 10;
        kit.pad (p).playMode = p % 3;
        kit.pad (p).routes.push_back ({p % 4, p % 10, 0.3f, p % 2 == 0});
    }
    kit.rebuildRenderSnapshot();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const int notes[] = {36, 37, 38, 39, 42, 46, 45, 47, 50, 49, 51, 70, 60, 62, 64, 65};
    for (int k = 0; k < 40; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1 + k % 16, notes[k % 16], (juce::uint8) (20 + k)), k * 10);
    midi.addEvent (juce::MidiMessage::pitchWheel (2, 12000), 450);
    midi.addEvent (juce::MidiMessage::channelPressureChange (2, 70), 460);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 74, 20), 470);
    kit.queuePreview (3, true);
    kit.queuePreview (3, false);
    EXPECT_NO_ALLOCATION (kit.renderNextBlock (buffer, midi));
    EXPECT_NO_ALLOCATION (for (int b = 0; b < 20; ++b) kit.renderNextBlock (buffer, {}));
}

TEST (KitSampleFiles, ResolvingFindsMovedSamplesOnEitherPlatformsPaths)
{
    const auto base = sampletest::makeFolder ("resolve");
    const auto sounds = base.getChildFile ("Sounds");
    ASSERT_TRUE (sounds.createDirectory());
    const auto inSounds = sounds.getChildFile ("Kick.wav");
    const auto inBase = base.getChildFile ("Snare.wav");
    const auto bothSounds = sounds.getChildFile ("Clap.wav");
    const auto bothBase = base.getChildFile ("Clap.wav");
    for (const auto& f : {inSounds, inBase, bothSounds, bothBase})
        ASSERT_TRUE (f.replaceWithText ("x"));
    const auto sub = base.getChildFile ("Drums").getChildFile ("Hats");
    ASSERT_TRUE (sub.createDirectory());
    const auto hat = sub.getChildFile ("hat.wav");
    ASSERT_TRUE (hat.replaceWithText ("x"));

    struct Case
    {
        juce::String file, rel;
        juce::File baseFolder, expected;
    };
    // An existing stored path is used as it is. Otherwise its file name is looked up in the base
    // folder and then in Sounds, so Clap.wav, present in both, comes from the base. Letter case
    // and the kind of slash do not matter. Without a base folder there is nothing to search, and a
    // relative path that names a folder is refused.
    const Case cases[] = {
        {inBase.getFullPathName(), {}, {}, inBase},  {"/gone/away/Kick.wav", {}, base, inSounds},
        {"/gone/away/Clap.wav", {}, base, bothBase}, {"C:\\Users\\me\\Drums\\kick.WAV", {}, base, inSounds},
        {"D:\\Old\\snare.wav", {}, base, inBase},    {{}, "Drums/Hats/hat.wav", base, hat},
        {{}, "drums\\HATS\\Hat.wav", base, hat},     {"/gone/away/Kick.wav", {}, {}, {}},
        {"/gone/away/Missing.wav", {}, base, {}},    {{}, "Sounds", base, {}},
    };
    // Path strings are compared because File's own equality ignores case on some platforms. The
    // result must carry the spelling on disk: kick.WAV has to come back as Kick.wav.
    for (const auto& c : cases)
        EXPECT_EQ (resolveKitSampleFile (c.file, c.rel, c.baseFolder).getFullPathName(), c.expected.getFullPathName())
            << c.file << " | " << c.rel;
}

TEST (KitSampleFiles, MissingSamplesAreRelocatedFromAFolder)
{
    const auto folder = sampletest::makeFolder ("relocate");
    const auto nested = folder.getChildFile ("deep").getChildFile ("er");
    ASSERT_TRUE (nested.createDirectory());
    const auto wav = nested.getChildFile ("Tom.wav");
    ASSERT_TRUE (sampletest::writeAudioFile (wav, {sampletest::sine (100.0, 44100.0, 2000)}, 44100.0));

    DrumKit kit;
    // The file lies two folders down and differs in letter case, so the search must go into
    // subfolders and match the bare name. Pad 7 has no match and stays missing.
    kit.pad (6).wantedPath = "C:\\Samples\\TOM.wav";
    kit.pad (7).wantedPath = "/nowhere/other.wav";
    kit.rebuildRenderSnapshot();
    EXPECT_EQ (kit.countMissingSamples(), 2);
    EXPECT_EQ (kit.relocateMissingSamples (folder), 1);
    EXPECT_EQ (kit.countMissingSamples(), 1);
    EXPECT_EQ (kit.countLoadedSamples(), 1);
    EXPECT_EQ (kit.pad (6).sampleFile, wav);
    // The test does not rebuild after relocating, so relocateMissingSamples has to publish the new
    // snapshot itself.
    EXPECT_NE ((*kit.currentSnapshot())[6].sample, nullptr);
}

TEST (KitSampleFiles, LoadingDecodesAtMostTenMinutesAndTwoChannels)
{
    const auto folder = sampletest::makeFolder ("long");
    // At this low rate, a file of 700 seconds needs 700000 frames per channel; at 44100 Hz, ten
    // minutes alone would need 26460000.
    const double rate = 1000.0; // ten minutes are 600000 frames at this rate
    const auto wav = folder.getChildFile ("long.wav");
    ASSERT_TRUE (sampletest::writeAudioFile (
        wav,
        {sampletest::constant (0.1f, 700000), sampletest::constant (0.2f, 700000), sampletest::constant (0.3f, 700000)},
        rate));
    const auto data = loadSampleData (wav);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->length, 600000);
    EXPECT_EQ (data->numChannels, 2);
    EXPECT_EQ (data->name, "long");
    EXPECT_EQ (loadSampleData (folder.getChildFile ("none.wav")), nullptr);
}

TEST_F (KitTest, VoicesFollowAReplacedSampleAndFreeTheirSlotWhenItIsCleared)
{
    give (0, tone);
    kit.pad (0).playMode = 1;
    kit.rebuildRenderSnapshot();
    render (on (36));
    ASSERT_EQ (sounding (0), 1);
    kit.pad (0).sample = dc;
    kit.rebuildRenderSnapshot();
    render();
    // A sounding voice is pointed at the zone in the new snapshot when the next block renders, so
    // it does not hold on to the retired one.
    EXPECT_EQ (voiceOf (0)->sampler.zone, (*kit.currentSnapshot())[0].sample) << "the voice plays the new sample";
    EXPECT_EQ (voiceOf (0)->sampler.zone->audio, dc->audio);

    // No rebuild follows here, so clearing a pad publishes its own snapshot, and the next block
    // ends the voice that has lost its sample.
    kit.clearPadSample (0);
    render();
    EXPECT_EQ (sounding (0), 0);
    EXPECT_FALSE (kit.isPadActive (0));
}

TEST (KitKnobs, KnobPositionsMapToParameterValuesAndBack)
{
    struct Case
    {
        int target;
        float x, value;
    };
    // Positions above 1 are clamped, so 3.0 on target 0 gives the upper end, 12. An unknown target
    // such as 12 gives 0.
    const Case cases[] = {
        {0, 0.0f, -60.0f}, {0, 1.0f, 12.0f},    {1, 0.5f, 0.0f},  {2, 0.25f, -12.0f},
        {3, 0.0f, 20.0f},  {3, 1.0f, 20000.0f}, {4, 0.3f, 0.3f},  {5, 0.5f, 0.25f},
        {6, 1.0f, 2.0f},   {7, 0.0f, 0.005f},   {7, 1.0f, 10.0f}, {8, 0.7f, 0.7f},
        {9, 0.0f, 0.002f}, {9, 1.0f, 5.0f},     {0, 3.0f, 12.0f}, {12, 0.5f, 0.0f},
    };
    for (const auto& c : cases)
    {
        // The tolerance grows with the value, and the fixed 1e-6 keeps it above zero where the
        // expected value is 0.
        EXPECT_NEAR (kitKnobValue (c.target, c.x), c.value, std::abs (c.value) * 1e-5f + 1e-6f)
            << "target " << c.target << " x " << c.x;
        // The way back is checked for positions within the knob's travel: 3.0 maps to 12 and would
        // return as 1, so it cannot round-trip.
        if (c.target <= 9 && c.x > 0.0f && c.x <= 1.0f)
        {
            EXPECT_NEAR (kitKnobNormalised (c.target, kitKnobValue (c.target, c.x)), c.x, 1e-4f) << c.target;
        }
    }
}
