// Checks against a font and a synthesizer that we did not write: Debian's TimGM6mb SoundFont and
// FluidSynth. The font tests skip only when the font file is missing; the FluidSynth comparisons skip
// when the fluidsynth program is missing.

#include "instruments/sf2/Sf2TestWriter.h"
#include "instruments/sf2/SoundFontPlayer.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <set>

namespace
{
    const char* const kFontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    const char* const kFluidSynth = "/usr/bin/fluidsynth";
    // renderFluid spells the same rate as the text "44100" in its command line, and the measuring
    // helpers turn seconds into samples with this constant for both signals, so the two must
    // change together.
    constexpr double kRate = 44100.0;

    bool haveFont()
    {
        return std::filesystem::exists (kFontPath);
    }
    bool haveFluidSynth()
    {
        return std::filesystem::exists (kFluidSynth);
    }

    // Yields the program's standard output. An empty string also stands for a program that could
    // not start or ran past two minutes, so callers must check what they got.
    juce::String runFluidSynth (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        juce::StringArray cmd{kFluidSynth};
        cmd.addArray (args);
        if (!p.start (cmd, juce::ChildProcess::wantStdOut))
            return {};
        // Its output (a preset list) fits the pipe, so waiting first cannot block it; a hung
        // process is ended instead of hanging the test.
        if (!p.waitForProcessToFinish (120000))
        {
            p.kill();
            return {};
        }
        return p.readAllProcessOutput();
    }

    // The index counts positions in the font's own preset list, which is what setPresetIndex and
    // presetAt take. Bank and program must both match, since a drum kit can share its program
    // number with a melodic preset; -1 means no match. A font must be loaded first.
    int presetIndexOf (const SoundFontPlayer& player, int bank, int program)
    {
        const auto& presets = player.currentFont()->allPresets();
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].bank == bank && presets[i].program == program)
                return (int)i;
        return -1;
    }

    struct Note
    {
        int program;
        int key;
        int velocity;
        int bank = 0; // 128: a drum kit, which FluidSynth plays on channel 10
    };
    // The note-off comes at the first value and the render lasts to the second. Both renderers and
    // releaseEnd rely on this, so the release has one second to be measured in.
    constexpr double kNoteSeconds = 1.0, kTotalSeconds = 2.0;

    // Plays through MIDI channel 1 even for drums, because the preset index already selects the
    // kit. The result is rounded up to whole blocks: 88200 frames become 173 blocks, or 88576
    // samples.
    std::vector<float> renderOurs (SoundFontPlayer& player, const Note& n)
    {
        player.setPresetIndex (presetIndexOf (player, n.bank, n.program));
        player.resetForRender();
        const int block = 512, total = (int)(kTotalSeconds * kRate), off = (int)(kNoteSeconds * kRate);
        juce::AudioBuffer<float> buffer (2, block);
        std::vector<float> mono;
        for (int done = 0; done < total; done += block)
        {
            juce::MidiBuffer midi;
            if (done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, n.key, (juce::uint8)n.velocity), 0);
            // The note-off must land on its exact sample, as release times are compared. Frame
            // 44100 falls in the block that starts at 44032, so the event gets offset 68.
            if (off >= done && off < done + block)
                midi.addEvent (juce::MidiMessage::noteOff (1, n.key), off - done);
            player.renderNextBlock (buffer, midi);
            // Both renderers fold stereo to mono by the same average, which keeps their levels
            // comparable.
            for (int i = 0; i < block; ++i)
                mono.push_back (0.5f * (buffer.getSample (0, i) + buffer.getSample (1, i)));
        }
        return mono;
    }

    // Writes the note as a MIDI file, has FluidSynth render it to a WAV and reads that back as
    // mono. A WAV the format cannot read gives an empty vector, which the caller catches by
    // checking the length.
    std::vector<float> renderFluid (const Note& n, const std::filesystem::path& folder)
    {
        juce::MidiMessageSequence seq;
        const double ticksPerSecond = 960.0; // 480 per quarter at 120 bpm
        const int ch = n.bank == 128 ? 10 : 1;
        // Program and volume are added ahead of the note-on because events at the same tick keep
        // the order in which they were added; the note must start with both already set.
        seq.addEvent (juce::MidiMessage::programChange (ch, n.program), 0);
        seq.addEvent (juce::MidiMessage::controllerEvent (ch, 7, 127), 0); // FluidSynth starts at 100
        seq.addEvent (juce::MidiMessage::noteOn (ch, n.key, (juce::uint8)n.velocity), 0);
        seq.addEvent (juce::MidiMessage::noteOff (ch, n.key), kNoteSeconds * ticksPerSecond);
        // This controller event is here for its time only: it makes the sequence last until two
        // seconds. Otherwise the note-off at one second would be the last event and the release
        // could be cut short.
        seq.addEvent (juce::MidiMessage::controllerEvent (1, 110, 0), kTotalSeconds * ticksPerSecond);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (seq);
        const juce::File mid (juce::String ((folder / "note.mid").string()));
        const juce::File wav (juce::String ((folder / "note.wav").string()));
        // Every note reuses these two names. FileOutputStream appends to an existing file, so an
        // old note.mid would corrupt the new one, and an old note.wav could pass for this note's
        // result if the program failed.
        mid.deleteFile();
        wav.deleteFile();
        {
            // The inner scope closes the stream, and so flushes the MIDI file to disk, before
            // FluidSynth opens it.
            juce::FileOutputStream out (mid);
            file.writeTo (out);
        }
        // Reverb and chorus are switched off because their tails would blur the release and level
        // comparisons.
        runFluidSynth ({"-n", "-i", "-q", "-R", "0", "-C", "0", "-g", "1.0", "-r", "44100", "-F", wav.getFullPathName(),
                        kFontPath, mid.getFullPathName()});
        std::vector<float> mono;
        juce::WavAudioFormat format;
        // The reader takes ownership of the released stream; the true argument has the stream
        // deleted when no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (wav.createInputStream().release(), true));
        if (reader == nullptr)
            return mono;
        juce::AudioBuffer<float> b ((int)reader->numChannels, (int)reader->lengthInSamples);
        reader->read (&b, 0, (int)reader->lengthInSamples, 0, true, true);
        for (int i = 0; i < b.getNumSamples(); ++i)
            mono.push_back (b.getNumChannels() > 1 ? 0.5f * (b.getSample (0, i) + b.getSample (1, i))
                                                   : b.getSample (0, i));
        return mono;
    }

    double rms (const std::vector<float>& x, double fromSeconds, double toSeconds)
    {
        // The window is cut at the end of the signal, and one that starts beyond it gives 0
        // instead of a division by zero.
        const size_t a = (size_t)(fromSeconds * kRate), b = std::min (x.size(), (size_t)(toSeconds * kRate));
        double s = 0;
        for (size_t i = a; i < b; ++i)
            s += (double)x[i] * x[i];
        return b > a ? std::sqrt (s / (double)(b - a)) : 0.0;
    }

    // Fundamental by normalised autocorrelation, searched near the expected frequency.
    double pitch (const std::vector<float>& x, double expectedHz, double fromSeconds, double toSeconds)
    {
        const size_t a = (size_t)(fromSeconds * kRate), b = std::min (x.size(), (size_t)(toSeconds * kRate));
        // Lags span the expected period divided and multiplied by 1.25: 80 to 125 samples for 440
        // Hz. That is less than an octave, so the peaks at half or twice the period cannot be
        // picked by mistake.
        const int lo = (int)(kRate / (expectedHz * 1.25)), hi = (int)(kRate / (expectedHz / 1.25));
        // At least two of the longest periods must fit in the window; a shorter one returns 0 for
        // "no pitch".
        if (b <= a + (size_t)hi * 2)
            return 0.0;
        // One lag beyond each end of the search range is computed as well, since the interpolation
        // below reads both neighbours of the best lag.
        std::vector<double> r ((size_t)hi + 2, 0.0);
        for (int lag = lo - 1; lag <= hi + 1; ++lag)
        {
            double s = 0, e0 = 0, e1 = 0;
            for (size_t i = a; i + (size_t)lag < b; ++i)
            {
                s += (double)x[i] * x[i + (size_t)lag];
                e0 += (double)x[i] * x[i];
                e1 += (double)x[i + (size_t)lag] * x[i + (size_t)lag];
            }
            // Dividing by the energy of both stretches keeps a decaying note from favouring short
            // lags. The floor turns silence into 0 rather than NaN.
            r[(size_t)lag] = s / std::sqrt (std::max (1e-20, e0 * e1));
        }
        int best = lo;
        for (int lag = lo; lag <= hi; ++lag)
            if (r[(size_t)lag] > r[(size_t)best])
                best = lag;
        // A parabola through the peak and its neighbours places the maximum between whole lags:
        // 0.8, 1.0, 0.9 gives a shift of about 0.17. Near 440 Hz one whole lag is some 17 cents,
        // far coarser than the 5 cents the test allows. A flat top gets no shift.
        const double y0 = r[(size_t)best - 1], y1 = r[(size_t)best], y2 = r[(size_t)best + 1];
        const double denom = y0 - 2 * y1 + y2;
        const double shift = std::fabs (denom) > 1e-12 ? 0.5 * (y0 - y2) / denom : 0.0;
        return kRate / (best + shift);
    }

    // First time the 5 ms level reaches the given fraction of the loudest 5 ms.
    double onset (const std::vector<float>& x, double fraction)
    {
        const size_t w = (size_t)(0.005 * kRate);
        double peak = 0;
        std::vector<double> levels;
        for (size_t i = 0; i + w <= x.size(); i += w)
        {
            double s = 0;
            // The level here is the largest absolute sample of the window, not an RMS value as in
            // releaseEnd.
            for (size_t j = i; j < i + w; ++j)
                s = std::max (s, (double)std::fabs (x[j]));
            levels.push_back (s);
            peak = std::max (peak, s);
        }
        // The threshold follows the signal's own peak, so the overall gain of an engine does not
        // move its onset. Silence reports 0, because every level then equals the zero threshold;
        // -1 means the signal is shorter than one window.
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i] >= fraction * peak)
                return (double)i * w / kRate;
        return -1;
    }

    // Last time the level is above the given fraction of the level just before the note-off.
    double releaseEnd (const std::vector<float>& x, double fraction)
    {
        // Measuring against the last 50 ms of the held note makes the result independent of gain.
        // A fraction of 0.01 is 40 dB below that level.
        const double before = rms (x, kNoteSeconds - 0.05, kNoteSeconds);
        const size_t w = (size_t)(0.005 * kRate);
        double last = kNoteSeconds;
        for (size_t i = (size_t)(kNoteSeconds * kRate); i + w <= x.size(); i += w)
        {
            double s = 0;
            for (size_t j = i; j < i + w; ++j)
                s += (double)x[j] * x[j];
            // The scan goes on after a quiet window, so a dip or beating in the release does not
            // end it early. The end of the last loud window counts, and a note that stops at once
            // gives kNoteSeconds.
            if (std::sqrt (s / (double)w) > fraction * before)
                last = (double)(i + w) / kRate;
        }
        return last;
    }
} // namespace

TEST (Sf2RealFont, LoadsWithPlausiblePresets)
{
    if (!haveFont())
        GTEST_SKIP() << kFontPath << " is not installed";
    SoundFontPlayer player;
    player.prepareToPlay (kRate, 512);
    juce::String error;
    ASSERT_TRUE (player.loadSoundFont (kFontPath, error)) << error;
    const Sf2Font& f = *player.currentFont();
    EXPECT_GE (f.presetCount(), 128); // a General MIDI set
    EXPECT_EQ (presetIndexOf (player, 0, 0), 0);
    EXPECT_GE (presetIndexOf (player, 128, 0), 128); // drum kits sort after the melodic banks
    int zones = 0;
    for (const auto& p : f.allPresets())
    {
        EXPECT_GT (std::strlen (p.name), 0u);
        zones += (int)p.zones.size();
        for (const auto& z : p.zones)
        {
            // The end is exclusive and may equal the sample count, but an empty range is an error.
            ASSERT_LT (z.sampleStart, z.sampleEnd);
            ASSERT_LE (z.sampleEnd, f.sampleCount());
        }
    }
    // More zones than presets shows that at least some presets were read with several zones.
    EXPECT_GT (zones, f.presetCount());
}

TEST (Sf2RealFont, PresetListMatchesFluidSynth)
{
    if (!haveFont())
        GTEST_SKIP() << kFontPath << " is not installed";
    if (!haveFluidSynth())
        GTEST_SKIP() << "fluidsynth is not installed";
    // FluidSynth prints its preset list in answer to a shell command, read here from a file. The
    // file audio driver lets it run without a sound device.
    const auto folder = testenv::makeTempSubfolder ("fluid");
    const juce::File commands (juce::String ((folder / "commands.txt").string()));
    commands.replaceWithText ("inst 1\n");
    const juce::String out =
        runFluidSynth ({"-n", "-i", "-q", "-f", commands.getFullPathName(), "-a", "file", "-o",
                        "audio.file.name=" + juce::String ((folder / "null.wav").string()), kFontPath});
    std::set<std::string> theirs, ours;
    // Only lines such as "000-024 Name" match, which leaves out whatever else is printed. The
    // conversion to numbers drops the leading zeros, giving "0:24 Name", the form used for our own
    // presets below.
    const std::regex line (R"(^(\d{3})-(\d{3}) (.*)$)");
    for (const auto& l : juce::StringArray::fromLines (out))
    {
        std::smatch m;
        const std::string s = l.trimEnd().toStdString();
        if (std::regex_match (s, m, line))
            theirs.insert (std::to_string (std::stoi (m[1])) + ":" + std::to_string (std::stoi (m[2])) + " " +
                           juce::String (m[3].str()).trim().toStdString());
    }
    // Without this check, output that could not be parsed would show up only as a confusing
    // mismatch; the raw text is printed instead.
    ASSERT_FALSE (theirs.empty()) << out;

    SoundFontPlayer player;
    juce::String error;
    ASSERT_TRUE (player.loadSoundFont (kFontPath, error)) << error;
    for (const auto& p : player.currentFont()->allPresets())
        ours.insert (std::to_string (p.bank) + ":" + std::to_string (p.program) + " " +
                     juce::String (p.name).trim().toStdString());
    // Sets compare which presets exist, by bank, program and trimmed name, and ignore their order.
    EXPECT_EQ (ours, theirs);
}

TEST (Sf2RealFont, NotesOfSeveralPresetsSoundLikeFluidSynth)
{
    if (!haveFont())
        GTEST_SKIP() << kFontPath << " is not installed";
    SoundFontPlayer player;
    player.prepareToPlay (kRate, 512);
    juce::String error;
    ASSERT_TRUE (player.loadSoundFont (kFontPath, error)) << error;
    const auto folder = testenv::makeTempSubfolder ("fluidnotes");

    // Piano, nylon guitar, violin, trumpet, flute and a snare drum; full velocity and volume, where
    // the two engines' velocity laws agree.
    for (const Note n : {Note{0, 60, 127}, Note{24, 64, 127}, Note{40, 67, 127}, Note{56, 62, 127}, Note{73, 72, 127},
                         Note{0, 38, 127, 128}})
    {
        SCOPED_TRACE ("bank " + std::to_string (n.bank) + " program " + std::to_string (n.program));
        const auto ours = renderOurs (player, n);
        for (float x : ours)
            ASSERT_TRUE (std::isfinite (x));
        // The level is taken from 0.1 s to the note-off, which leaves out the start of the attack
        // and all of the release.
        const double ourLevel = rms (ours, 0.1, kNoteSeconds);
        ASSERT_GT (ourLevel, 1e-3) << "silent";
        const double expectedHz = 440.0 * std::pow (2.0, (n.key - 69) / 12.0);
        const double ourPitch = pitch (ours, expectedHz, 0.3, 0.8);

        // Without the program the loop goes on, so each note is still checked for finite samples
        // and for sound.
        if (!haveFluidSynth())
            continue;
        const auto theirs = renderFluid (n, folder);
        ASSERT_GT (theirs.size(), (size_t)(kNoteSeconds * kRate)) << "fluidsynth rendered nothing";
        const double theirPitch = pitch (theirs, expectedHz, 0.3, 0.8);
        const double theirLevel = rms (theirs, 0.1, kNoteSeconds);
        if (n.bank != 128) // drums have no pitch to compare
        {
            // There are 1200 cents to the octave; 5 cents at middle C is about 0.76 Hz.
            EXPECT_NEAR (1200.0 * std::log2 (ourPitch / theirPitch), 0.0, 5.0) << ourPitch << " vs " << theirPitch;
        }
        EXPECT_NEAR (onset (ours, 0.1), onset (theirs, 0.1), 0.02);
        EXPECT_NEAR (releaseEnd (ours, 0.01), releaseEnd (theirs, 0.01), 0.15);
        // The engine reads initialAttenuation in the standard's centibels (0.1 dB); FluidSynth follows
        // the EMU convention of 0.04 dB per centibel. Take that known difference out before comparing.
        double attenuation = 0.0;
        int zones = 0;
        // Zones that sound for this key and velocity are averaged, since one note may start
        // several, each with its own attenuation.
        for (const auto& z : player.currentFont()->presetAt (presetIndexOf (player, n.bank, n.program))->zones)
            if (z.holdsKey (n.key) && z.holdsVelocity (n.velocity))
            {
                attenuation += z.attenuation;
                ++zones;
            }
        // Zone attenuation is already in dB. A zone of 100 cB is 10 dB down here and 4 dB in
        // FluidSynth, so ours is expected 6 dB quieter: -0.6 times 10. The maximum avoids dividing
        // by zero when no zone matches.
        const double scaleDifference = -0.6 * attenuation / std::max (1, zones);
        EXPECT_NEAR (20.0 * std::log10 (ourLevel / theirLevel) - scaleDifference, 0.0, 2.0);
    }
}
