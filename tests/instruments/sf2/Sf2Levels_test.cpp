// Levels: initialAttenuation in centibels as the SoundFont standard defines it, every preset of
// TimGM6mb at the level FluidSynth gives it (up to one offset for the whole font), and headroom for
// ordinary chords at the player's default level.

#include "instruments/sf2/Sf2TestWriter.h"
#include "instruments/sf2/SoundFontPlayer.h"

#include <gtest/gtest.h>

#if QUILLOTONE_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace sf2test;

namespace
{
    const char* const kFontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    constexpr float kRate = 48000.0f;

    double powerDb (const std::vector<float>& left, const std::vector<float>& right, size_t from, size_t to)
    {
        double s = 0.0;
        for (size_t i = from; i < to; ++i)
            s += (double)left[i] * left[i] + (double)right[i] * right[i];
        return 10.0 * std::log10 (s / (double)(to - from) + 1e-30);
    }

    // Half a second of one note on a font: left and right.
    void renderNote (Sf2Font& f, int preset, int key, int velocity, std::vector<float>& left, std::vector<float>& right)
    {
        const int frames = (int)(kRate / 2);
        std::vector<float> out ((size_t)(2 * frames));
        f.reset();
        f.noteOn (preset, key, (float)velocity / 127.0f);
        f.render (out.data(), frames);
        left.assign (out.begin(), out.begin() + frames);
        right.assign (out.begin() + frames, out.end());
        f.noteOff (preset, key);
        std::vector<float> rest ((size_t)(2 * 4096));
        for (int i = 0; i < 100 && f.activeVoiceCount() > 0; ++i)
            f.render (rest.data(), 4096);
    }

    std::unique_ptr<Sf2Font> loadRealFont()
    {
        std::ifstream in (kFontPath, std::ios::binary);
        const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        auto f = Sf2Font::loadFromMemory (bytes.data(), bytes.size());
        if (f != nullptr)
            f->setOutput (Sf2Font::stereoSpans, kRate, 0.0f);
        return f;
    }
} // namespace

TEST (Sf2Levels, AttenuationIsReadInCentibelsAndTheFullRangeIsSilent)
{
    struct Row
    {
        int centibels;
        double quieterDb;
    };
    // 100 cB is 10 dB; 1440 cB, the standard's largest, leaves nothing audible.
    const Row rows[] = {{0, 0.0}, {100, 10.0}, {250, 25.0}, {600, 60.0}, {1440, 144.0}};
    double reference = 0.0;
    for (const auto& r : rows)
    {
        const auto bytes = singleZoneFont ({gen (gAttenuation, r.centibels)}).write();
        auto f = Sf2Font::loadFromMemory (bytes.data(), bytes.size());
        ASSERT_NE (f, nullptr);
        EXPECT_FLOAT_EQ (f->presetAt (0)->zones[0].attenuation, r.centibels * 0.1f) << r.centibels;
        f->setOutput (Sf2Font::stereoSpans, kRate, 0.0f);
        std::vector<float> l, rt;
        renderNote (*f, 0, 69, 127, l, rt);
        const double level = powerDb (l, rt, 2400, l.size());
        if (r.centibels == 0)
            reference = level;
        else if (r.centibels < 1000)
            EXPECT_NEAR (reference - level, r.quieterDb, 0.1) << r.centibels << " cB";
        else
        {
            float peak = 0.0f;
            for (size_t i = 0; i < l.size(); ++i)
                peak = std::max ({peak, std::abs (l[i]), std::abs (rt[i])});
            EXPECT_LT (peak, 1e-6f) << "a zone at 1440 cB is silent";
        }
    }
}

TEST (Sf2Levels, AResonantFilterLowersTheLevelBelowItsPeakByHalfItsHeight)
{
    // A 441 Hz sine far below the cutoff: what passes is the filter's gain at DC, which the
    // standard lowers by half the resonance (100 cB of resonance: a 10 dB peak, 5 dB less at DC),
    // also while the cutoff sits at the top where the filter is bypassed.
    struct Row
    {
        int cutoffCents, resonance;
        double quieterDb;
    };
    const Row rows[] = {{11920, 0, 0.0}, {11920, 100, 5.0}, {11920, 200, 10.0}, {11920, 400, 20.0}, {13500, 200, 10.0}};
    double reference = 0.0;
    for (const auto& r : rows)
    {
        const auto bytes = singleZoneFont ({gen (gFilterFc, r.cutoffCents), gen (gFilterQ, r.resonance)}).write();
        auto f = Sf2Font::loadFromMemory (bytes.data(), bytes.size());
        ASSERT_NE (f, nullptr);
        f->setOutput (Sf2Font::stereoSpans, kRate, 0.0f);
        std::vector<float> l, rt;
        renderNote (*f, 0, 69, 127, l, rt);
        const double level = powerDb (l, rt, 2400, l.size());
        if (r.resonance == 0)
            reference = level;
        else
            EXPECT_NEAR (reference - level, r.quieterDb, 0.15) << r.resonance << " cB at " << r.cutoffCents << " cents";
    }
}

TEST (Sf2Levels, AFiveVoicePianoChordAtTheDefaultLevelStaysBelowTheSoftClipper)
{
    if (!std::filesystem::exists (kFontPath))
        GTEST_SKIP() << "TimGM6mb.sf2 is not installed";
    SoundFontPlayer player;
    player.prepareToPlay (kRate, 512);
    juce::String error;
    ASSERT_TRUE (player.loadSoundFont (kFontPath, error)) << error;
    juce::AudioBuffer<float> buffer (2, 512);
    float peak = 0.0f;
    for (int b = 0; b < 200; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            for (int key : {48, 55, 60, 64, 67})
                midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8)100), 0);
        player.renderNextBlock (buffer, midi);
        peak = std::max ({peak, buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512)});
    }
    EXPECT_GT (peak, 0.05f) << "the chord sounds";
    EXPECT_LT (peak, 0.8f) << "the soft clipper starts at 0.8";
}

#if QUILLOTONE_HAVE_FLUIDSYNTH
namespace
{
    uint32_t le32 (const std::vector<char>& b, size_t at)
    {
        return (uint32_t)(uint8_t)b[at] | (uint32_t)(uint8_t)b[at + 1] << 8 | (uint32_t)(uint8_t)b[at + 2] << 16 |
               (uint32_t)(uint8_t)b[at + 3] << 24;
    }

    // FluidSynth reads initialAttenuation at 0.4 of the standard's centibel (the scale of the EMU
    // hardware it follows). Its copy of the font has that generator scaled by 2.5 in every preset and
    // instrument zone, so it plays the levels the standard defines. Returns false when the file's
    // layout is not the expected one.
    bool scaleAttenuationForReference (std::vector<char>& bytes)
    {
        if (bytes.size() < 12 || std::string (bytes.data(), 4) != "RIFF")
            return false;
        int scaled = 0;
        for (size_t at = 12; at + 8 <= bytes.size();)
        {
            const uint32_t size = le32 (bytes, at + 4);
            if (std::string (bytes.data() + at, 4) == "LIST" && std::string (bytes.data() + at + 8, 4) == "pdta")
                for (size_t sub = at + 12; sub + 8 <= at + 8 + size;)
                {
                    const std::string id (bytes.data() + sub, 4);
                    const uint32_t subSize = le32 (bytes, sub + 4);
                    if (id == "pgen" || id == "igen")
                        for (size_t r = sub + 8; r + 4 <= sub + 8 + subSize; r += 4)
                            if ((uint8_t)bytes[r] == 48 && bytes[r + 1] == 0)
                            {
                                const int amount = (int16_t)((uint8_t)bytes[r + 2] | (uint8_t)bytes[r + 3] << 8);
                                const int standard = std::clamp ((int)std::lround (amount * 2.5), 0, 1440);
                                bytes[r + 2] = (char)(standard & 0xFF);
                                bytes[r + 3] = (char)((standard >> 8) & 0xFF);
                                ++scaled;
                            }
                    sub += 8 + subSize + (subSize & 1);
                }
            at += 8 + size + (size & 1);
        }
        return scaled > 0;
    }
} // namespace

TEST (Sf2Levels, EveryPresetOfTimGM6mbSoundsAtTheReferencePlayersLevel)
{
    if (!std::filesystem::exists (kFontPath))
        GTEST_SKIP() << "TimGM6mb.sf2 is not installed";
    auto ours = loadRealFont();
    ASSERT_NE (ours, nullptr);

    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum (settings, "synth.sample-rate", kRate);
    fluid_settings_setint (settings, "synth.reverb.active", 0);
    fluid_settings_setint (settings, "synth.chorus.active", 0);
    fluid_settings_setint (settings, "synth.cpu-cores", 1);
    fluid_synth_t* synth = new_fluid_synth (settings);
    std::vector<char> reference;
    {
        std::ifstream in (kFontPath, std::ios::binary);
        reference.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    }
    ASSERT_TRUE (scaleAttenuationForReference (reference));
    const auto referencePath = std::filesystem::temp_directory_path() / "TimGM6mb-standard-levels.sf2";
    {
        std::ofstream out (referencePath, std::ios::binary);
        out.write (reference.data(), (std::streamsize)reference.size());
    }
    const int font = fluid_synth_sfload (synth, referencePath.c_str(), 1);
    ASSERT_GE (font, 0);
    fluid_synth_set_interp_method (synth, -1, FLUID_INTERP_4THORDER);

    struct Level
    {
        std::string name;
        double difference;
    };
    std::vector<Level> levels;
    const int frames = (int)(kRate / 2);
    for (int p = 0; p < ours->presetCount(); ++p)
    {
        const auto* preset = ours->presetAt (p);
        const int channel = preset->bank == 128 ? 9 : 0;
        // A reset leaves the last note's release sounding: let it end, or it is measured with this one.
        fluid_synth_system_reset (synth);
        {
            std::vector<float> a (4096), b (4096);
            for (int i = 0; i < 1000 && fluid_synth_get_active_voice_count (synth) > 0; ++i)
                fluid_synth_write_float (synth, 4096, a.data(), 0, 1, b.data(), 0, 1);
            ASSERT_EQ (fluid_synth_get_active_voice_count (synth), 0) << preset->name;
        }
        fluid_synth_bank_select (synth, channel, preset->bank);
        fluid_synth_program_change (synth, channel, preset->program);
        fluid_synth_noteon (synth, channel, 60, 100);
        std::vector<float> fl ((size_t)frames), fr ((size_t)frames);
        fluid_synth_write_float (synth, frames, fl.data(), 0, 1, fr.data(), 0, 1);
        fluid_synth_noteoff (synth, channel, 60);

        std::vector<float> ol, orr;
        renderNote (*ours, p, 60, 100, ol, orr);
        const size_t from = (size_t)(0.02 * kRate), to = (size_t)frames;
        const double reference = powerDb (fl, fr, from, to);
        if (reference < -90.0)
            continue; // nothing at middle C in this preset
        levels.push_back ({std::string (preset->name) + " (" + std::to_string (preset->bank) + ":" +
                               std::to_string (preset->program) + ")",
                           powerDb (ol, orr, from, to) - reference});
    }
    delete_fluid_synth (synth);
    delete_fluid_settings (settings);

    ASSERT_GT (levels.size(), 100u);
    std::vector<double> d;
    for (const auto& l : levels)
        d.push_back (l.difference);
    std::nth_element (d.begin(), d.begin() + (std::ptrdiff_t)(d.size() / 2), d.end());
    const double offset = d[d.size() / 2];
    // Every preset follows the reference's level within 3 dB: resonant ones too (a resonant zone's
    // gain at DC is lowered by half its resonance), and slow cutoff sweeps (the modulation envelope's
    // attack is convex and lasts its time at every velocity).
    for (const auto& l : levels)
        EXPECT_NEAR (l.difference, offset, 3.0) << l.name << " (font offset " << offset << " dB)";
}
#endif

