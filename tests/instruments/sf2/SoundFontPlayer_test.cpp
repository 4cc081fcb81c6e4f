/*
 * Tests SoundFontPlayer from the outside: fonts are written to temporary files, loaded by path and
 * played with blocks of MIDI, and the results are read from the audio buffer, the getters and the
 * state of the engine font. Many tests share the Rig, which loads a three-preset font and renders
 * 256 frames at a time. Settings and MIDI reach the engine when a block is rendered, so such a
 * test sends, renders and then looks. The load, preset, clamping and saved-state tests work
 * without rendering.
 */
#include "instruments/sf2/Sf2TestWriter.h"
#include "instruments/sf2/SoundFontPlayer.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace sf2test;

namespace
{
    const char* const kNotSf2 = "not a SoundFont 2 file (.sf2; compressed .sf3 is not supported)";

    // The presets are copies that differ only in name and program number, so the highest valid
    // index is 2. A release of -6000 timecents is 2^-5 s, about 31 ms or some five blocks of 256
    // frames.
    Font threePresetFont()
    {
        Font f = singleZoneFont ({gen (gSampleModes, 1), gen (gReleaseVolEnv, -6000)});
        const Preset p = f.presets[0];
        f.presets.clear();
        for (int i = 0; i < 3; ++i)
        {
            Preset q = p;
            q.name = "preset " + std::to_string (i);
            q.program = (uint16_t)i;
            f.presets.push_back (q);
        }
        return f;
    }

    std::string writeFont (const Font& font, const char* name = "font.sf2")
    {
        return writeTempFile (font.write(), name);
    }

    struct Rig
    {
        SoundFontPlayer player;
        juce::AudioBuffer<float> buffer{2, 256};
        juce::MidiBuffer midi;

        explicit Rig (const Font& font = threePresetFont())
        {
            player.prepareToPlay (44100.0, 256);
            juce::String error;
            loaded = player.loadSoundFont (writeFont (font), error);
            // The ASSERT macros return from the function and cannot be used in a constructor, so a
            // failed load is reported here and the test goes on.
            EXPECT_TRUE (loaded) << error;
        }
        void block()
        {
            player.renderNextBlock (buffer, midi);
            midi.clear();
        }
        void send (const juce::MidiMessage& m, int at = 0) { midi.addEvent (m, at); }
        // Queues the wheel and renders, so the bend has acted on return. With a range of 2, 0.6
        // semitone gives 8192 + 2457.6, rounded to 10650; a full upward bend gives 16384 and is
        // clamped to the 14-bit top of 16383.
        void bend (double semitones, double range, int channel = 1)
        {
            const int w = (int)std::lround (8192.0 + semitones / range * 8192.0);
            send (juce::MidiMessage::pitchWheel (channel, std::clamp (w, 0, 16383)));
            block();
        }
        const Sf2Font& font() const { return *player.currentFont(); }
        // Leaves out releasing voices, so a key counts as gone once its release starts and not
        // when its tail ends. Each voice adds its own entry, in the order of the voice table.
        std::vector<int> soundingKeys() const
        {
            std::vector<int> keys;
            for (const auto& v : font().allVoices())
                if (!v.isFree() && !v.isReleasing())
                    keys.push_back (v.key);
            return keys;
        }
        bool loaded = false;
    };
} // namespace

TEST (SoundFontPlayer, LoadFailuresGiveTheirTexts)
{
    const auto folder = testenv::makeTempSubfolder ("sfp");
    auto writeBytes = [&] (const std::string& name, const Bytes& b)
    {
        const auto p = folder / name;
        std::ofstream (p, std::ios::binary).write ((const char*)b.data(), (std::streamsize)b.size());
        return p.string();
    };
    const std::string text = "this is only text pretending to be a SoundFont";
    Font noPresets = threePresetFont();
    noPresets.presets.clear();
    const std::string big = (folder / "big.sf2").string();
    // resize_file needs an existing file, so an empty one is written first. The size is one byte
    // past 1024^3, just over the limit.
    std::filesystem::resize_file (writeBytes ("big.sf2", {}), 1073741825); // sparse: 1 GiB + 1 byte

    struct Case
    {
        const char* name;
        std::string path;
        const char* error;
    };
    // The rows go from the path to the size, the format and the contents. The WAV row has a proper
    // RIFF wrapper with another form type, so it shows that the wrapper alone is not accepted.
    const std::vector<Case> cases = {
        {"empty path", "", "file not found"},
        {"missing file", (folder / "missing.sf2").string(), "file not found"},
        {"a folder", folder.string(), "file not found"},
        {"0 bytes", writeBytes ("empty.sf2", {}), "file is empty or over 1 GB"},
        {"over 1 GiB", big, "file is empty or over 1 GB"},
        {"text", writeBytes ("text.sf2", Bytes (text.begin(), text.end())), kNotSf2},
        {"WAV", writeBytes ("sound.sf2", riff ("WAVE", {chunk ("fmt ", Bytes (16, 0))})), kNotSf2},
        {"only the terminal preset", writeBytes ("none.sf2", noPresets.write()), "the font has no presets"},
    };

    SoundFontPlayer player;
    player.prepareToPlay (44100.0, 128);
    juce::String error;
    const std::string good = writeBytes ("good.sf2", threePresetFont().write());
    ASSERT_TRUE (player.loadSoundFont (good, error)) << error;
    const Sf2Font* loaded = player.currentFont();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared so that a row that sets no text cannot pass with the text of the row before.
        error.clear();
        EXPECT_FALSE (player.loadSoundFont (c.path, error));
        EXPECT_EQ (error, juce::String (c.error));
        // A failed load leaves the previous font playing.
        EXPECT_EQ (player.currentFont(), loaded);
        EXPECT_EQ (player.getFilePath(), juce::String (good));
        EXPECT_TRUE (player.isLoaded());
    }
    EXPECT_EQ (player.getFontName(), juce::String ("good"));
    EXPECT_EQ (player.fontName(), juce::String ("good"));
    EXPECT_EQ (player.getPresetCount(), 3);
    EXPECT_EQ (player.getPresetNames(), juce::StringArray ({"preset 0", "preset 1", "preset 2"}));
}

TEST (SoundFontPlayer, PresetIndexIsClampedToTheFont)
{
    SoundFontPlayer player;
    // With no font there is no preset count to clamp the top against, so only negative values are
    // corrected.
    player.setPresetIndex (-3);
    EXPECT_EQ (player.getPresetIndex(), 0);
    player.setPresetIndex (7); // no font: kept
    EXPECT_EQ (player.getPresetIndex(), 7);
    juce::String error;
    ASSERT_TRUE (player.loadSoundFont (writeFont (threePresetFont()), error));
    EXPECT_EQ (player.getPresetIndex(), 0); // outside the new font: back to 0, not clamped to 2
    player.setPresetIndex (7);
    EXPECT_EQ (player.getPresetIndex(), 2);
    player.unload();
    EXPECT_FALSE (player.isLoaded());
    EXPECT_EQ (player.getPresetIndex(), 2);
    EXPECT_EQ (player.getPresetCount(), 0);
    EXPECT_TRUE (player.getFilePath().isEmpty());
}

TEST (SoundFontPlayer, SettersClampTheirValues)
{
    SoundFontPlayer p;
    struct Case
    {
        const char* name;
        std::function<void()> set;
        std::function<double()> get;
        double want;
    };
    // Values are read back as double, so one table serves float, double and int settings; the
    // limits are whole numbers, which float holds exactly. Each row sets its value before reading
    // it, so the rows do not depend on their order.
    const std::vector<Case> cases = {
        {"level floor", [&] { p.setLevelDb (-50.0f); }, [&] { return p.getLevelDb(); }, -36.0},
        {"level ceiling", [&] { p.setLevelDb (20.0f); }, [&] { return p.getLevelDb(); }, 12.0},
        {"pressure depth", [&] { p.setPressureDepth (2.0f); }, [&] { return p.getPressureDepth(); }, 1.0},
        {"bend range low", [&] { p.setBendRange (0.2); }, [&] { return p.getBendRange(); }, 1.0},
        {"bend range high", [&] { p.setBendRange (200.0); }, [&] { return p.getBendRange(); }, 96.0},
        {"bend mode negative", [&] { p.setBendMode (-1); }, [&] { return p.getBendMode(); }, 0.0},
        {"bend mode high", [&] { p.setBendMode (5); }, [&] { return p.getBendMode(); }, 2.0},
        {"zone switching", [&] { p.setZoneSwitching (3); }, [&] { return p.getZoneSwitching(); }, 1.0},
        {"crossfade low", [&] { p.setCrossfadeMs (1.0f); }, [&] { return p.getCrossfadeMs(); }, 50.0},
        {"crossfade high", [&] { p.setCrossfadeMs (1000.0f); }, [&] { return p.getCrossfadeMs(); }, 300.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.set();
        EXPECT_DOUBLE_EQ (c.get(), c.want);
    }
}

TEST (SoundFontPlayer, BendRangeFollowsTheOutputMode)
{
    SoundFontPlayer p;
    p.setMemberBendRange (48.0);
    // With false the 12 is not used, and index 0, MIDI channel 1, follows the member range. With
    // true that channel gets 12 while index 5 keeps 48. Turning the automatic choice off puts the
    // fixed range on both.
    p.setChannelOneBendRange (12.0, false);
    EXPECT_EQ (p.rangeForChannel (0), 48.0);
    EXPECT_EQ (p.rangeForChannel (5), 48.0);
    p.setChannelOneBendRange (12.0, true);
    EXPECT_EQ (p.rangeForChannel (0), 12.0);
    EXPECT_EQ (p.rangeForChannel (5), 48.0);
    p.setBendAuto (false);
    p.setBendRange (7.0);
    EXPECT_EQ (p.rangeForChannel (0), 7.0);
    EXPECT_EQ (p.rangeForChannel (5), 7.0);
}

TEST (SoundFontPlayer, EventsStartAtTheirSampleAndOutputIsLimited)
{
    Rig rig;
    rig.send (juce::MidiMessage::noteOn (1, 69, (juce::uint8)127), 100);
    rig.block();
    const float* l = rig.buffer.getReadPointer (0);
    // Samples before the event must be exactly zero, yet the sound has to begin within the same
    // block and not wait for the next.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (l[i], 0.0f) << i;
    float peak = 0.0f;
    for (int i = 100; i < 256; ++i)
        peak = std::max (peak, std::fabs (l[i]));
    EXPECT_GT (peak, 0.05f);

    // A host block larger than the prepared size renders in pieces; loud output stays under 1.
    rig.player.setLevelDb (12.0f);
    juce::AudioBuffer<float> big (2, 1500);
    // Thirty notes at full velocity and a level of +12 dB, a factor of about 4, drive the sum hard
    // against the limit of 1. They are sent once and held through all 20 blocks.
    for (int k = 50; k < 80; ++k)
        rig.midi.addEvent (juce::MidiMessage::noteOn (1, k, (juce::uint8)127), 0);
    for (int b = 0; b < 20; ++b)
    {
        rig.player.renderNextBlock (big, rig.midi);
        rig.midi.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < big.getNumSamples(); ++i)
            {
                const float x = big.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (x));
                ASSERT_LE (std::fabs (x), 1.0f);
            }
    }
}

TEST (SoundFontPlayer, VolumeLawCombinesControllersAndPressure)
{
    struct Case
    {
        const char* name;
        float depth;
        std::vector<juce::MidiMessage> messages;
        double linear;
    };
    // The controllers follow a square law: 64 gives (64/127)^2, about 0.254 or -11.9 dB. The
    // second row leaves volume alone and expects the same, so volume starts without attenuation.
    // Pressure is linear; the rows fit 1 - depth * (1 - pressure / 127), so pressure 0 at depth
    // 0.5 gives 0.5.
    const std::vector<Case> cases = {
        {"volume 64, expression 127",
         0.0f,
         {juce::MidiMessage::controllerEvent (1, 7, 64), juce::MidiMessage::controllerEvent (1, 11, 127)},
         std::pow (64.0 / 127.0, 2.0)},
        {"expression 64", 0.0f, {juce::MidiMessage::controllerEvent (1, 11, 64)}, std::pow (64.0 / 127.0, 2.0)},
        {"pressure 0 at depth 1 silences", 1.0f, {juce::MidiMessage::channelPressureChange (1, 0)}, 0.0},
        {"pressure 0 at depth 0.5 halves", 0.5f, {juce::MidiMessage::channelPressureChange (1, 0)}, 0.5},
        {"pressure without depth does nothing", 0.0f, {juce::MidiMessage::channelPressureChange (1, 0)}, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.player.setPressureDepth (c.depth);
        for (const auto& m : c.messages)
            rig.send (m);
        rig.block();
        const float db = rig.font().channelAt (0)->gainDb;
        // A factor of 0 has no finite level in dB, so silence is expected as the floor of -100.
        if (c.linear <= 1e-5)
            EXPECT_FLOAT_EQ (db, -100.0f);
        else
            EXPECT_NEAR (db, 20.0 * std::log10 (c.linear), 1e-3);
        EXPECT_FLOAT_EQ (rig.font().channelAt (1)->gainDb, 0.0f); // other channels untouched
    }
}

TEST (SoundFontPlayer, LevelScalesTheOutput)
{
    auto level = [] (float db)
    {
        Rig rig;
        rig.player.setLevelDb (db);
        // A soft note leaves room below the output limit of 1, where limiting would change the
        // ratio of the two levels.
        rig.send (juce::MidiMessage::noteOn (1, 69, (juce::uint8)40));
        double sum = 0;
        for (int b = 0; b < 40; ++b)
        {
            rig.block();
            // The first 20 blocks, about 0.12 s, are skipped so the attack does not count. Both
            // runs sum the same number of samples, so their ratio needs no division by the count.
            if (b >= 20)
                for (int i = 0; i < 256; ++i)
                    sum += std::pow (rig.buffer.getSample (0, i), 2.0f);
        }
        return std::sqrt (sum);
    };
    EXPECT_NEAR (20.0 * std::log10 (level (-12.0f) / level (0.0f)), -12.0, 0.2);
}

TEST (SoundFontPlayer, RestrikeModeStepsBySemitonesWithHysteresis)
{
    Rig rig;
    rig.player.setBendAuto (false);
    rig.player.setBendRange (2.0);
    rig.player.setBendMode (1);
    rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    rig.block();
    struct Step
    {
        double bend;
        int key;
    };
    // Each step starts from the key the last one left. A new key is struck when the bend is far
    // enough from the current step, with the threshold between 0.6 and 0.7 semitone: from 61, a
    // bend of 0.4 is 0.6 away and stays, while 0.3 is 0.7 away and falls back to 60. The last step
    // jumps from 59 straight to 62.
    for (const Step s : {Step{0.3, 60}, Step{0.6, 60}, Step{0.7, 61}, Step{1.2, 61}, Step{0.4, 61}, Step{0.3, 60},
                         Step{-0.7, 59}, Step{1.7, 62}})
    {
        SCOPED_TRACE (s.bend);
        rig.bend (s.bend, 2.0);
        EXPECT_EQ (rig.soundingKeys(), std::vector<int>{s.key});
        EXPECT_EQ (rig.font().channelAt (0)->pitchWheel, 8192); // the pitch moves only by striking again
    }
    // The release of the key lands on the shifted note.
    rig.send (juce::MidiMessage::noteOff (1, 60));
    rig.block();
    EXPECT_TRUE (rig.soundingKeys().empty());
}

TEST (SoundFontPlayer, SteppedModeMovesTheWheelInSemitones)
{
    Rig rig;
    rig.player.setBendAuto (false);
    rig.player.setBendRange (2.0);
    rig.player.setBendMode (2);
    rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    rig.block();
    const uint32_t playIndex = rig.font().allVoices()[0].playIndex;
    struct Step
    {
        double bend;
        int semitones;
    };
    // The thresholds match those of restrike mode, but the wheel moves instead of the key. With a
    // range of 2 a semitone is 8192 / 2 = 4096 wheel units, so -1.8 goes to -2 semitones and gives
    // 0, the bottom of the wheel.
    for (const Step s : {Step{0.6, 0}, Step{0.7, 1}, Step{0.4, 1}, Step{0.3, 0}, Step{-1.8, -2}})
    {
        SCOPED_TRACE (s.bend);
        rig.bend (s.bend, 2.0);
        EXPECT_EQ (rig.soundingKeys(), std::vector<int>{60});
        EXPECT_EQ (rig.font().allVoices()[0].playIndex, playIndex); // no new attack
        EXPECT_EQ (rig.font().channelAt (0)->pitchWheel, 8192 + s.semitones * 4096);
    }
}

TEST (SoundFontPlayer, ContinuousModePassesTheBendThrough)
{
    Rig rig;
    rig.player.setBendAuto (false);
    rig.player.setBendRange (2.0);
    rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    rig.block();
    // No bend mode is set, so this checks the default, which hands on raw wheel values, near both
    // ends too, without rounding to semitones.
    for (int w : {8192, 9000, 12000, 100, 16383})
    {
        rig.send (juce::MidiMessage::pitchWheel (1, w));
        rig.block();
        EXPECT_EQ (rig.font().channelAt (0)->pitchWheel, w);
    }
    // With automatic ranges the engine channel takes the member range.
    rig.player.setBendAuto (true);
    rig.player.setMemberBendRange (24.0);
    rig.block();
    EXPECT_FLOAT_EQ (rig.font().channelAt (3)->bendRange, 24.0f);
}

TEST (SoundFontPlayer, SettingsReachTheEngineAtTheNextBlock)
{
    Rig rig;
    rig.block();
    rig.player.setZoneSwitching (1);
    rig.player.setCrossfadeMs (120.0f);
    rig.player.setPresetIndex (2);
    // The setters leave the engine alone, so it still shows the old value until the next block
    // applies the new ones. The crossfade changes unit on the way, from 120 ms to 0.12 s.
    EXPECT_EQ (rig.font().getZoneSwitching(), 0);
    rig.block();
    EXPECT_EQ (rig.font().getZoneSwitching(), 1);
    EXPECT_FLOAT_EQ (rig.font().getCrossfadeSeconds(), 0.12f);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ (rig.font().channelAt (c)->presetIndex, 2);
}

TEST (SoundFontPlayer, AllNotesOffAndHeldNotes)
{
    Rig rig;
    rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    rig.send (juce::MidiMessage::noteOn (2, 64, (juce::uint8)100));
    rig.block();
    EXPECT_EQ (rig.soundingKeys().size(), 2u);
    rig.send (juce::MidiMessage::allNotesOff (1));
    rig.block();
    EXPECT_EQ (rig.soundingKeys(), std::vector<int>{64});
    // Sustain pedal through the player.
    rig.send (juce::MidiMessage::controllerEvent (2, 64, 127));
    // Shares sample 0 with the pedal message. The buffer keeps events of equal time in the order
    // they were added, so the pedal is down before the key is released.
    rig.send (juce::MidiMessage::noteOff (2, 64));
    rig.block();
    EXPECT_EQ (rig.soundingKeys(), std::vector<int>{64});
    rig.send (juce::MidiMessage::controllerEvent (2, 64, 0));
    rig.block();
    EXPECT_TRUE (rig.soundingKeys().empty());
}

TEST (SoundFontPlayer, ReplacedFontsAreFreedTwoBlocksLaterUnlessHeld)
{
    Rig rig;
    juce::String error;
    const std::string second = writeTempFile (threePresetFont().write(), "second.sf2");
    ASSERT_TRUE (rig.player.loadSoundFont (second, error));
    EXPECT_EQ (rig.player.retiredFontCount(), 1u);
    // After one block the old font must stay. After the second it may go, but holdFonts keeps it
    // until releaseFonts is called.
    rig.block();
    rig.player.freeRetiredFonts();
    EXPECT_EQ (rig.player.retiredFontCount(), 1u);
    rig.block();
    rig.player.holdFonts();
    rig.player.freeRetiredFonts();
    EXPECT_EQ (rig.player.retiredFontCount(), 1u);
    rig.player.releaseFonts();
    rig.player.freeRetiredFonts();
    EXPECT_EQ (rig.player.retiredFontCount(), 0u);

    // A new font clears the held-note table: re-striking after a bend must not replay the old
    // font's notes in the new one.
    rig.player.setBendAuto (false);
    rig.player.setBendRange (2.0);
    rig.player.setBendMode (1);
    rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    rig.block();
    ASSERT_EQ (rig.soundingKeys(), std::vector<int>{60});
    ASSERT_TRUE (rig.player.loadSoundFont (writeTempFile (threePresetFont().write(), "third.sf2"), error));
    rig.block();
    // In restrike mode a bend of 1.0 would strike a held key 60 again as 61, so silence shows that
    // the load emptied the table.
    rig.bend (1.0, 2.0);
    EXPECT_TRUE (rig.soundingKeys().empty());
}

TEST (SoundFontPlayer, PendingFileAndUnload)
{
    Rig rig;
    rig.player.setPendingFile ("/somewhere/missing.sf2");
    EXPECT_EQ (rig.player.getPendingFile(), juce::String ("/somewhere/missing.sf2"));
    juce::String error;
    ASSERT_TRUE (rig.player.loadSoundFont (writeTempFile (threePresetFont().write(), "x.sf2"), error));
    EXPECT_TRUE (rig.player.getPendingFile().isEmpty());
    rig.player.unload();
    rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    rig.block();
    EXPECT_EQ (rig.buffer.getMagnitude (0, 0, 256), 0.0f);
}

TEST (SoundFontPlayer, ResetForRenderStartsFromSilence)
{
    Rig rig;
    rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    rig.send (juce::MidiMessage::controllerEvent (1, 7, 10));
    rig.block();
    // Ends voices at once, without a release tail, and resets controllers: volume 10 would
    // otherwise leave the channel at about -44 dB.
    rig.player.resetForRender();
    EXPECT_EQ (rig.font().activeVoiceCount(), 0);
    rig.block();
    EXPECT_FLOAT_EQ (rig.font().channelAt (0)->gainDb, 0.0f);
    EXPECT_EQ (rig.buffer.getMagnitude (0, 0, 256), 0.0f);
}

TEST (SoundFontPlayer, SketchStateRoundTripsAndKeepsAMissingFontPending)
{
    const std::string path = writeFont (threePresetFont(), "kept.sf2");
    SoundFontPlayer a;
    juce::String error;
    ASSERT_TRUE (a.loadSoundFont (path, error));
    // Where the end of this test checks a default, the value here differs from it, so a key lost
    // in saving or reading would show.
    a.setPresetIndex (2);
    a.setLevelDb (-6.5f);
    a.setPressureDepth (0.25f);
    a.setBendAuto (false);
    a.setBendRange (7.0);
    a.setZoneSwitching (1);
    a.setCrossfadeMs (120.0f);
    a.setBendMode (2);
    juce::XmlElement root ("QuillotoneSketch");
    a.saveState (root);

    SoundFontPlayer b;
    b.restoreState (root);
    EXPECT_TRUE (b.isLoaded());
    EXPECT_EQ (b.getFilePath(), juce::String (path));
    EXPECT_EQ (b.getPresetIndex(), 2);
    EXPECT_FLOAT_EQ (b.getLevelDb(), -6.5f);
    EXPECT_FLOAT_EQ (b.getPressureDepth(), 0.25f);
    EXPECT_FALSE (b.getBendAuto());
    EXPECT_EQ (b.getBendRange(), 7.0);
    EXPECT_EQ (b.getZoneSwitching(), 1);
    EXPECT_FLOAT_EQ (b.getCrossfadeMs(), 120.0f);
    EXPECT_EQ (b.getBendMode(), 2);

    // The font has gone: the player stays unloaded and saving keeps the reference.
    std::filesystem::remove (path);
    SoundFontPlayer c;
    c.restoreState (root);
    EXPECT_FALSE (c.isLoaded());
    EXPECT_EQ (c.getPendingFile(), juce::String (path));
    juce::XmlElement again ("QuillotoneSketch");
    // Saving without a loaded font writes the pending path, so opening and saving a sketch while
    // the font is away does not lose it.
    c.saveState (again);
    EXPECT_EQ (again.getStringAttribute ("bisSfFile"), juce::String (path));

    // Absent keys give the defaults; malformed integers read as 0; the bend mode is clamped.
    juce::XmlElement sparse ("QuillotoneSketch");
    // 9 is clamped to 2, the highest mode. In x3 the leading letter makes the whole value 0; the
    // digit after it is not picked up.
    sparse.setAttribute ("bisSfBends", "9");
    sparse.setAttribute ("bisSfPreset", "x3");
    SoundFontPlayer d;
    // Set away from the defaults first, so the checks show that absent keys reset a setting and do
    // not just leave it alone.
    d.setBendAuto (false);
    d.setZoneSwitching (1);
    d.restoreState (sparse);
    EXPECT_TRUE (d.getBendAuto());
    EXPECT_EQ (d.getZoneSwitching(), 0);
    EXPECT_EQ (d.getBendRange(), 2.0);
    EXPECT_FLOAT_EQ (d.getCrossfadeMs(), 50.0f);
    EXPECT_EQ (d.getBendMode(), 2);
    EXPECT_EQ (d.getPresetIndex(), 0);
    EXPECT_TRUE (d.getPendingFile().isEmpty());
}
