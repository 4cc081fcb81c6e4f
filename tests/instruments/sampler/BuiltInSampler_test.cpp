/*
 * Drives BuiltInSampler from outside: generated tones are written to disk, loaded as the current
 * zone, played through MIDI given to renderNextBlock, and the zone, voice and parameter state is
 * read back. Loop, range and note tests load a sample first, because those settings and voices
 * work on the current zone. An edit to the zone publishes a new one, and the old one stays on a
 * retired list until later blocks have begun. The final test sends the settings through XML and
 * into a second sampler.
 */
#include "TestAudioFiles.h"
#include "instruments/sampler/BuiltInSampler.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <functional>

#include <cmath>

using sampletest::writeAudioFile;

namespace
{
    class SamplerTest : public ::testing::Test
    {
    protected:
        juce::File folder = sampletest::makeFolder ("sampler");
        BuiltInSampler sampler;

        void SetUp() override { sampler.prepareToPlay (44100.0, 512); }

        // Returns the full path to hand to loadSampleFile. A failed write is reported with
        // EXPECT_TRUE because GoogleTest's ASSERT macros return without a value and do not compile
        // in a function that returns one.
        juce::String writeTone (const juce::String& name, double hz, double rate, int frames)
        {
            const auto f = folder.getChildFile (name);
            EXPECT_TRUE (writeAudioFile (f, {sampletest::sine (hz, rate, frames)}, rate));
            return f.getFullPathName();
        }

        // JUCE leaves the samples of a new AudioBuffer uninitialised, so tests that read the
        // result depend on renderNextBlock overwriting them. The sampler keeps its voices between
        // calls, so calls in a row act as consecutive blocks.
        juce::AudioBuffer<float> render (const juce::MidiBuffer& midi, int frames = 512)
        {
            juce::AudioBuffer<float> buffer (2, frames);
            sampler.renderNextBlock (buffer, midi);
            return buffer;
        }

        // Puts the messages at frame 0. MidiBuffer keeps insertion order for equal positions, so
        // the list order is the order of events that the pressure and stealing tests depend on.
        static juce::MidiBuffer events (std::initializer_list<juce::MidiMessage> messages)
        {
            juce::MidiBuffer midi;
            for (const auto& m : messages)
                midi.addEvent (m, 0);
            return midi;
        }
    };
} // namespace

TEST_F (SamplerTest, RootDetectionFindsThePitchOfGeneratedTonesInEveryFormat)
{
    struct Case
    {
        const char* file;
        double hz, rate;
        int frames;
        int expectedRoot;
    };
    // The expected note is 69 + 12 * log2 (hz / 440): 659.26 Hz is 1.498 times 440, 7 semitones
    // up, so 76. Silence has no pitch and 20 frames are a fifth of one 440 Hz period, so both fall
    // back to 60.
    const Case cases[] = {
        {"a440.wav", 440.0, 44100.0, 44100, 69}, {"a440.flac", 440.0, 48000.0, 48000, 69},
        {"a440.ogg", 440.0, 44100.0, 44100, 69}, {"a220.wav", 220.0, 44100.0, 30000, 57},
        {"c4.flac", 261.63, 44100.0, 30000, 60}, {"e5.wav", 659.26, 96000.0, 40000, 76},
        {"silent.wav", 0.0, 44100.0, 20000, 60}, {"tiny.wav", 440.0, 44100.0, 20, 60},
    };
    for (const auto& c : cases)
    {
        // One sampler loads the files in turn. The silent file follows e5.wav with its root of 76,
        // so expecting 60 also shows that an undetected pitch resets the root.
        ASSERT_TRUE (sampler.loadSampleFile (writeTone (c.file, c.hz, c.rate, c.frames))) << c.file;
        EXPECT_EQ (sampler.getRootNote(), c.expectedRoot) << c.file;
        ASSERT_NE (sampler.currentZone(), nullptr);
        EXPECT_DOUBLE_EQ (sampler.currentZone()->sampleRate, c.rate) << c.file;
    }
}

TEST_F (SamplerTest, FailedLoadsKeepThePreviousSample)
{
    EXPECT_TRUE (sampler.sampleName().isEmpty()); // no zone yet
    const auto good = writeTone ("good.wav", 440.0, 44100.0, 4000);
    ASSERT_TRUE (sampler.loadSampleFile (good));
    const SampleData* zone = sampler.currentZone();
    EXPECT_FALSE (sampler.sampleName().isEmpty());
    EXPECT_EQ (sampler.sampleName(), zone->name);

    // An empty path, a folder and a file that does not exist leave both the path and the zone as
    // they were. Comparing the zone's address means that even an equal copy would fail.
    for (const juce::String& bad :
         {juce::String(), folder.getFullPathName(), folder.getChildFile ("none.wav").getFullPathName()})
    {
        EXPECT_FALSE (sampler.loadSampleFile (bad));
        EXPECT_EQ (sampler.getFilePath(), good);
        EXPECT_EQ (sampler.currentZone(), zone);
    }

    // A file no format reads: false, the old sample keeps playing, but the new path is remembered.
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio at all"));
    EXPECT_FALSE (sampler.loadSampleFile (text.getFullPathName()));
    EXPECT_EQ (sampler.getFilePath(), text.getFullPathName());
    EXPECT_EQ (sampler.currentZone(), zone);
    EXPECT_TRUE (sampler.isLoaded());
    EXPECT_EQ (sampler.sampleName(), zone->name);
}

TEST_F (SamplerTest, StereoAndMultichannelFilesKeepTheirChannels)
{
    const auto f = folder.getChildFile ("quad.wav");
    ASSERT_TRUE (writeAudioFile (f,
                                 {sampletest::constant (0.1f, 800), sampletest::constant (0.2f, 800),
                                  sampletest::constant (0.3f, 800), sampletest::constant (0.4f, 800)},
                                 44100.0));
    ASSERT_TRUE (sampler.loadSampleFile (f.getFullPathName()));
    const auto* z = sampler.currentZone();
    EXPECT_EQ (z->numChannels, 4);
    EXPECT_EQ (z->length, 800);
    // right is the second channel. In 16 bits, 0.2 would be off by about 1e-5 and miss this
    // tolerance, so the test file needs finer samples.
    EXPECT_NEAR (z->right[5], 0.2f, 1e-6f);
    EXPECT_EQ (z->name, "quad");
}

TEST_F (SamplerTest, LoopPlayRangeAndCrossfadeAreClampedIntoTheSample)
{
    ASSERT_TRUE (sampler.loadSampleFile (writeTone ("t.wav", 440.0, 44100.0, 1000)));
    struct Case
    {
        int start, end, expectedStart, expectedEnd;
    };
    // The start is held within 0 and length - 1, then the end within start + 1 and length, so at
    // least one frame remains. With 1000 frames, 2000..3000 becomes 999..1000 and the reversed
    // 10..5 becomes 10..11.
    for (const Case c :
         {Case{10, 5, 10, 11}, Case{-5, 5000, 0, 1000}, Case{2000, 3000, 999, 1000}, Case{100, 200, 100, 200}})
    {
        sampler.setLoopPoints (c.start, c.end);
        EXPECT_EQ (sampler.getLoopStart(), c.expectedStart);
        EXPECT_EQ (sampler.getLoopEnd(), c.expectedEnd);
        sampler.setPlayRange (c.start, c.end);
        EXPECT_EQ (sampler.getPlayStart(), c.expectedStart);
        EXPECT_EQ (sampler.getPlayEnd(), c.expectedEnd);
    }

    ASSERT_TRUE (sampler.loadSampleFile (writeTone ("long.wav", 440.0, 44100.0, 5000)));
    sampler.setLoopCrossfade (800);
    EXPECT_EQ (sampler.getLoopCrossfade(), 0) << "no loop, no crossfade";
    sampler.setLoopPoints (100, 1100);
    sampler.setLoopMode (1);
    // The earlier 800 was stored as 0, so it is set again now that the loop is on. The stored
    // value is cut to 500, half of the 1000-frame loop, while the fade buffer gets 100 frames
    // because the loop starts at frame 100.
    sampler.setLoopCrossfade (800);
    EXPECT_EQ (sampler.getLoopCrossfade(), 500);
    EXPECT_EQ (sampler.currentZone()->crossfadeBuffer.getNumSamples(), 100)
        << "bounded by the material before the loop";
    sampler.setLoopMode (2);
    EXPECT_EQ (sampler.currentZone()->crossfadeBuffer.getNumSamples(), 0) << "only forward loops fade";
}

TEST_F (SamplerTest, AutomaticLoopSearchPicksZeroCrossingsWithMatchingSlopes)
{
    auto tiny = sampletest::makeSample ({sampletest::sine (440.0, 44100.0, 50)}, 44100.0);
    EXPECT_EQ (findAutomaticLoop (*tiny), std::make_pair (0, 50));

    // A pure tone: the loop starts at a strict crossing near a quarter and ends near three quarters.
    // When a crossing with the start's slope lies within 50 samples (half a period below 50 samples)
    // the end moves there; a low tone keeps the nearest crossing. Frequencies without exact zeros
    // make every crossing strict.
    struct Case
    {
        double hz;
        bool slopeMatches;
    };
    // Half a period is 44100 / 523.3 / 2 = 42 frames for the first tone and less for the next two,
    // so a crossing with the wanted slope is within reach of 50. At 110.3 Hz it is 200 frames, too
    // far to move.
    for (const Case c : {Case{523.3, true}, Case{1234.5, true}, Case{2001.7, true}, Case{110.3, false}})
    {
        const int n = 44100;
        auto tone = sampletest::makeSample ({sampletest::sine (c.hz, 44100.0, n)}, 44100.0);
        const auto [s, e] = findAutomaticLoop (*tone);
        const float* x = tone->left;
        // The targets are n / 4 = 11025 and n - n / 4 = 33075. A distance of 256 covers the
        // slowest tone, whose crossings lie 200 frames apart, and the end may move 50 more to
        // match the slope.
        EXPECT_LE (std::abs (s - n / 4), 256) << c.hz;
        EXPECT_LE (std::abs (e - (n - n / 4)), 256 + 50) << c.hz;
        EXPECT_LT (x[s - 1] * x[s], 0.0f) << "strict crossing at the start, " << c.hz;
        if (c.slopeMatches)
        {
            EXPECT_EQ (x[s + 1] - x[s] > 0.0f, x[e + 1] - x[e] > 0.0f) << "slope at the end, " << c.hz;
        }
        else
        {
            EXPECT_LT (x[e - 1] * x[e], 0.0f) << "the nearest crossing is kept, " << c.hz;
        }
        EXPECT_LT (std::abs (x[e]), 0.05f) << c.hz;
    }

    // Through the sampler: a loaded zone loops over the whole file until points are set.
    ASSERT_TRUE (sampler.loadSampleFile (writeTone ("short.wav", 440.0, 44100.0, 50)));
    sampler.setLoopMode (1);
    EXPECT_EQ (sampler.getLoopStart(), 0);
    EXPECT_EQ (sampler.getLoopEnd(), 50);
}

TEST_F (SamplerTest, ChannelOneNotesBorrowVoicesAndStealInRoundRobinOrder)
{
    ASSERT_TRUE (sampler.loadSampleFile (writeTone ("t.wav", 440.0, 44100.0, 44100)));
    juce::MidiBuffer midi;
    for (int k = 0; k < 14; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + k, (juce::uint8)100), k);
    render (midi);
    for (int k = 0; k < 14; ++k)
        EXPECT_EQ (sampler.channelOneNote (13 - k), 40 + k) << "free voices are taken from 13 down";

    // All 14 are busy: the next notes steal voice (counter mod 14); the counter already moved 14 times.
    render (events (
        {juce::MidiMessage::noteOn (1, 80, (juce::uint8)100), juce::MidiMessage::noteOn (1, 81, (juce::uint8)100)}));
    EXPECT_EQ (sampler.channelOneNote (0), 80);
    EXPECT_EQ (sampler.channelOneNote (1), 81);

    // A note-off releases every pool voice holding that note.
    render (events ({juce::MidiMessage::noteOn (1, 81, (juce::uint8)100)})); // steals voice 2 as well
    EXPECT_EQ (sampler.channelOneNote (2), 81);
    render (events ({juce::MidiMessage::noteOff (1, 81)}));
    EXPECT_EQ (sampler.channelOneNote (1), -1);
    EXPECT_EQ (sampler.channelOneNote (2), -1);
    EXPECT_EQ (sampler.voice (1).getStage(), SamplerVoice::releaseStage);
    EXPECT_EQ (sampler.voice (2).getStage(), SamplerVoice::releaseStage);
    EXPECT_EQ (sampler.channelOneNote (0), 80);
}

TEST_F (SamplerTest, AMemberChannelNoteTakesItsVoiceBackFromChannelOne)
{
    ASSERT_TRUE (sampler.loadSampleFile (writeTone ("t.wav", 440.0, 44100.0, 44100)));
    juce::MidiBuffer midi;
    for (int k = 0; k < 13; ++k) // fills voices 13..1
        midi.addEvent (juce::MidiMessage::noteOn (1, 50 + k, (juce::uint8)100), k);
    render (midi);
    ASSERT_EQ (sampler.channelOneNote (1), 62);
    // A member channel has a fixed voice, channel - 2, so channel 3 plays on voice 1 even though
    // voice 0 is still free. The channel-1 pool has to give up its claim, or the later note-off
    // for 62 would cut this note short.
    render (events ({juce::MidiMessage::noteOn (3, 70, (juce::uint8)100)}));
    EXPECT_EQ (sampler.channelOneNote (1), -1);
    EXPECT_EQ (sampler.voice (1).note, 70);
    render (events ({juce::MidiMessage::noteOff (1, 62)}));
    EXPECT_NE (sampler.voice (1).getStage(), SamplerVoice::releaseStage) << "the channel-1 note-off no longer owns it";
}

TEST_F (SamplerTest, PressureBeforeANoteStaysWithItButNotAcrossANoteOff)
{
    ASSERT_TRUE (sampler.loadSampleFile (writeTone ("t.wav", 440.0, 44100.0, 44100)));
    render (events ({juce::MidiMessage::channelPressureChange (4, 100)}));
    render (events ({juce::MidiMessage::noteOn (4, 60, (juce::uint8)100)}));
    EXPECT_NEAR (sampler.voice (2).pressure, 100.0 / 127.0, 1e-9);

    // Pressure comes first, then the note-off drops it, so the next note starts at 0 and not at 90
    // / 127.
    render (events ({juce::MidiMessage::channelPressureChange (4, 90), juce::MidiMessage::noteOff (4, 60)}));
    render (events ({juce::MidiMessage::noteOn (4, 60, (juce::uint8)100)}));
    EXPECT_EQ (sampler.voice (2).pressure, 0.0);
}

TEST_F (SamplerTest, MemberBendUsesTheMemberRangeAndPitchFollowsIt)
{
    ASSERT_TRUE (sampler.loadSampleFile (writeTone ("t.wav", 440.0, 44100.0, 44100)));
    sampler.setMemberBendRange (48.0);
    // The wheel's centre is 8192, so 8192 + 4096 is half of the way up: 0.5 * 48 = 24 semitones.
    render (
        events ({juce::MidiMessage::noteOn (2, 69, (juce::uint8)127), juce::MidiMessage::pitchWheel (2, 8192 + 4096)}));
    EXPECT_NEAR (sampler.voice (0).bend, 24.0, 1e-9);
    sampler.setMemberBendRange (500.0);
    // Wheel 0 is a factor of -1, so the bend shows the range in force directly.
    render (events ({juce::MidiMessage::pitchWheel (2, 0)}));
    EXPECT_NEAR (sampler.voice (0).bend, -96.0, 1e-9) << "range clamped to 96";
}

TEST_F (SamplerTest, LevelMutesAtMinus59AndTheOutputNeverExceedsOne)
{
    const auto f = folder.getChildFile ("loud.wav");
    ASSERT_TRUE (writeAudioFile (f, {sampletest::constant (0.9f, 44100)}, 44100.0));
    ASSERT_TRUE (sampler.loadSampleFile (f.getFullPathName()));
    // Without the filter or an attack, the constant 0.9 reaches the mix unshaped. Five voices at
    // +12 dB, a gain of about 3.98, would sum to about 17.9 without further scaling, so a peak
    // between 0.95 and 1 shows the output being limited.
    sampler.setFilterOn (false);
    sampler.setAttack (0.0);
    sampler.setLevelDb (12.0f);
    juce::MidiBuffer midi;
    for (int ch = 2; ch <= 6; ++ch)
        midi.addEvent (juce::MidiMessage::noteOn (ch, 60, (juce::uint8)127), 0);
    auto out = render (midi, 4096);
    float peak = 0.0f;
    for (int i = 0; i < 4096; ++i)
        peak = std::max (peak, std::abs (out.getSample (0, i)));
    EXPECT_GT (peak, 0.95f);
    EXPECT_LE (peak, 1.0f);

    // As a plain gain, -59 dB would be 0.00112, so a result below 1e-6 means a real mute. Reading
    // the last of 4096 frames gives the level time to settle.
    sampler.setLevelDb (-59.0f);
    for (int b = 0; b < 4; ++b)
        out = render ({}, 1024);
    EXPECT_LT (std::abs (out.getSample (0, 1023)), 1e-6f);
}

// Mend: zones replaced while the sampler is not the selected instrument are still freed, because
// the processor advances the generation on the blocks it does not render.
TEST_F (SamplerTest, ReplacedZonesAreFreedOnceTwoBlocksHaveBegun)
{
    ASSERT_TRUE (sampler.loadSampleFile (writeTone ("t.wav", 440.0, 44100.0, 4000)));
    // Each root change publishes a new zone and retires the old one, so five edits give five
    // entries. The first load had no zone to replace and adds none.
    for (int root = 40; root < 45; ++root)
        sampler.setRootNote (root);
    EXPECT_EQ (sampler.retiredCount(), 5u);
    sampler.collectRetired();
    EXPECT_EQ (sampler.retiredCount(), 5u) << "no block has begun: the audio thread may still read them";

    // Counts as the start of a block without rendering one. The first step must free nothing;
    // after the second, the zones may go.
    sampler.advanceRenderGeneration();
    sampler.collectRetired();
    EXPECT_EQ (sampler.retiredCount(), 5u);
    sampler.advanceRenderGeneration();
    sampler.collectRetired();
    EXPECT_EQ (sampler.retiredCount(), 0u);

    sampler.setRootNote (50);
    // renderNextBlock advances the generation too, so two empty blocks release the zone retired by
    // root 50. The next edit then adds one entry and removes that one, leaving 1 and not 2.
    render ({});
    render ({});
    sampler.setRootNote (51); // retiring collects what rendering made safe
    EXPECT_EQ (sampler.retiredCount(), 1u);
    EXPECT_EQ (sampler.getRootNote(), 51);
}

TEST_F (SamplerTest, RenderingAllocatesNothing)
{
    ASSERT_TRUE (sampler.loadSampleFile (writeTone ("t.wav", 220.0, 44100.0, 44100)));
    sampler.setLoopMode (1);
    sampler.setFilterType (8); // comb, with its delay lines
    // The buffer and the MIDI list are filled outside the guarded calls because they allocate
    // themselves. The last event is at frame 167, inside the 512-frame block.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int ch = 1; ch <= 16; ++ch)
    {
        midi.addEvent (juce::MidiMessage::noteOn (ch, 50 + ch, (juce::uint8)100), ch * 10);
        midi.addEvent (juce::MidiMessage::pitchWheel (ch, 9000), ch * 10 + 5);
        midi.addEvent (juce::MidiMessage::channelPressureChange (ch, 60), ch * 10 + 6);
        midi.addEvent (juce::MidiMessage::controllerEvent (ch, 74, 90), ch * 10 + 7);
    }
    EXPECT_NO_ALLOCATION (sampler.renderNextBlock (buffer, midi));
    EXPECT_NO_ALLOCATION (for (int b = 0; b < 20; ++b) sampler.renderNextBlock (buffer, {}));
}

TEST_F (SamplerTest, SketchStateRoundTrips)
{
    ASSERT_TRUE (sampler.loadSampleFile (writeTone ("t.wav", 440.0, 44100.0, 20000)));
    // Several values are far from the defaults in the table below, such as a release of 0.7
    // against 0.05, so an unsaved setting would show. The loop mode is set before the crossfade,
    // which is stored as 0 while no loop is on.
    sampler.setRootNote (64);
    sampler.setLoopPoints (1000, 9000);
    sampler.setLoopMode (1);
    sampler.setLoopCrossfade (300);
    sampler.setPlayRange (100, 15000);
    sampler.setOctave (-1);
    sampler.setSemitone (5);
    sampler.setLevelDb (-6.0f);
    sampler.setRelease (0.7);
    sampler.setFilterType (3);
    sampler.setFilterCutoff (1234.0);
    sampler.setFilterMix (0.25);

    juce::XmlElement root ("Sketch");
    sampler.saveState (root);
    // This sampler is not prepared for playback, so restoring must work without prepareToPlay. The
    // sample comes from the saved path, so its file must still exist.
    BuiltInSampler other;
    other.restoreState (root);
    EXPECT_EQ (other.getFilePath(), sampler.getFilePath());
    EXPECT_EQ (other.getRootNote(), 64);
    EXPECT_EQ (other.getLoopMode(), 1);
    EXPECT_EQ (other.getLoopStart(), 1000);
    EXPECT_EQ (other.getLoopEnd(), 9000);
    EXPECT_EQ (other.getLoopCrossfade(), 300);
    EXPECT_EQ (other.getPlayStart(), 100);
    EXPECT_EQ (other.getPlayEnd(), 15000);
    EXPECT_EQ (other.getOctave(), -1);
    EXPECT_EQ (other.getSemitone(), 5);
    EXPECT_FLOAT_EQ (other.getLevelDb(), -6.0f);
    EXPECT_DOUBLE_EQ (other.getRelease(), 0.7);
    EXPECT_EQ (other.getFilterType(), 3);
    EXPECT_DOUBLE_EQ (other.getFilterCutoff(), 1234.0);
    EXPECT_DOUBLE_EQ (other.getFilterMix(), 0.25);

    // Numbers from outside: not-a-number and infinities read as the default, a level within
    // -60..+24 dB, finite envelope times as written.
    struct Row
    {
        const char* key;
        const char* text;
        std::function<double (const BuiltInSampler&)> read;
        double expected;
    };
    const auto level = [] (const BuiltInSampler& s) { return (double)s.getLevelDb(); };
    const auto attack = [] (const BuiltInSampler& s) { return s.getAttack(); };
    // 2e400 overflows a double to infinity and so gives the default attack. 1e30 is finite, so it
    // is clamped to 24 dB and not replaced by the default.
    const Row rows[] = {
        {"bisSmpLevel", "nan", level, 0.0},
        {"bisSmpLevel", "1e30", level, 24.0},
        {"bisSmpLevel", "-1e30", level, -60.0},
        {"bisSmpAtk", "2e400", attack, 0.005},
        {"bisSmpAtk", "0.25", attack, 0.25},
        {"bisSmpHold", "-inf", [] (const BuiltInSampler& s) { return s.getHold(); }, 0.0},
        {"bisSmpDec", "nan", [] (const BuiltInSampler& s) { return s.getDecay(); }, 0.1},
        {"bisSmpSus", "inf", [] (const BuiltInSampler& s) { return s.getSustain(); }, 1.0},
        {"bisSmpRel", "nan", [] (const BuiltInSampler& s) { return s.getRelease(); }, 0.05},
        {"bisSmpFiltCut", "-inf", [] (const BuiltInSampler& s) { return s.getFilterCutoff(); }, 20000.0},
        {"bisSmpFiltMix", "nan", [] (const BuiltInSampler& s) { return s.getFilterMix(); }, 1.0},
    };
    for (const auto& r : rows)
    {
        // Copies the saved state and changes one attribute. The saved release is 0.7, so expecting
        // 0.05 for nan shows the default winning over the saved value.
        juce::XmlElement e (root);
        e.setAttribute (r.key, r.text);
        BuiltInSampler read;
        read.restoreState (e);
        EXPECT_DOUBLE_EQ (r.read (read), r.expected) << r.key << "=" << r.text;
    }

    // A sketch whose sample has gone clears the sampler.
    root.setAttribute ("bisSmpFile", folder.getChildFile ("gone.wav").getFullPathName());
    other.restoreState (root);
    EXPECT_FALSE (other.isLoaded());
    EXPECT_EQ (other.getFilePath(), juce::String());
}
