// SoundFont rendering speed against FluidSynth on the same MIDI material and the same font
// (Debian's TimGM6mb). Both report a real-time factor: seconds of audio per second of wall time.
// FluidSynth runs as its command-line renderer, so its figure includes starting up and loading the
// font; the material is long enough that rendering dominates.

#include "instruments/sf2/SoundFontPlayer.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <filesystem>

namespace
{
    const char* const kFontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    const char* const kFluidSynth = "/usr/bin/fluidsynth";
    constexpr double kRate = 44100.0;
    constexpr int kBlock = 512;
    constexpr double kSeconds = 30.0;

    // Four channels, all on the first preset (the player plays one preset on every channel); a new
    // four-note chord every half second, each note held for a second, so about eight notes and their
    // releases sound at once.
    juce::MidiMessageSequence material()
    {
        juce::MidiMessageSequence seq;
        const int roots[] = {48, 53, 55, 50};
        int chord = 0;
        for (double t = 0.0; t + 1.0 < kSeconds; t += 0.5, ++chord)
            for (int ch = 0; ch < 4; ++ch)
            {
                const int key = roots[chord % 4] + 12 * (ch % 2) + 4 * ch;
                seq.addEvent (juce::MidiMessage::noteOn (ch + 1, key, (juce::uint8)100), t);
                seq.addEvent (juce::MidiMessage::noteOff (ch + 1, key), t + 1.0);
            }
        seq.addEvent (juce::MidiMessage::controllerEvent (1, 110, 0), kSeconds);
        seq.sort();
        return seq;
    }

    void BM_Sf2PlayerRender (benchmark::State& state)
    {
        if (!std::filesystem::exists (kFontPath))
        {
            state.SkipWithError ("TimGM6mb.sf2 is not installed");
            return;
        }
        SoundFontPlayer player;
        player.prepareToPlay (kRate, kBlock);
        juce::String error;
        if (!player.loadSoundFont (kFontPath, error))
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        const auto seq = material();
        juce::AudioBuffer<float> buffer (2, kBlock);
        const int total = (int)(kSeconds * kRate);
        double audioSeconds = 0.0;
        for (auto _ : state)
        {
            player.resetForRender();
            int next = 0;
            for (int pos = 0; pos < total; pos += kBlock)
            {
                juce::MidiBuffer midi;
                while (next < seq.getNumEvents() &&
                       seq.getEventPointer (next)->message.getTimeStamp() * kRate < pos + kBlock)
                {
                    const auto& m = seq.getEventPointer (next)->message;
                    if (!m.isProgramChange())
                        midi.addEvent (m, std::max (0, (int)(m.getTimeStamp() * kRate) - pos));
                    ++next;
                }
                player.renderNextBlock (buffer, midi);
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            audioSeconds += kSeconds;
        }
        state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    }

    void BM_FluidSynthRender (benchmark::State& state)
    {
        if (!std::filesystem::exists (kFontPath) || !std::filesystem::exists (kFluidSynth))
        {
            state.SkipWithError ("fluidsynth or TimGM6mb.sf2 is not installed");
            return;
        }
        const auto folder = std::filesystem::temp_directory_path() / "quillotone-sf2-bench";
        std::filesystem::create_directories (folder);
        const juce::File mid (juce::String ((folder / "material.mid").string()));
        const juce::File wav (juce::String ((folder / "material.wav").string()));
        {
            juce::MidiMessageSequence ticks;
            const auto all = material();
            for (int i = 0; i < all.getNumEvents(); ++i)
            {
                auto m = all.getEventPointer (i)->message;
                m.setTimeStamp (m.getTimeStamp() * 960.0); // 480 ticks per quarter at 120 bpm
                ticks.addEvent (m);
            }
            juce::MidiFile file;
            file.setTicksPerQuarterNote (480);
            file.addTrack (ticks);
            mid.deleteFile();
            juce::FileOutputStream out (mid);
            file.writeTo (out);
        }
        double audioSeconds = 0.0;
        for (auto _ : state)
        {
            juce::ChildProcess p;
            p.start (juce::StringArray{kFluidSynth, "-n", "-i", "-q", "-R", "0", "-C", "0", "-r", "44100", "-F",
                                       wav.getFullPathName(), kFontPath, mid.getFullPathName()},
                     0);
            p.waitForProcessToFinish (600000);
            audioSeconds += kSeconds;
        }
        state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
        std::filesystem::remove_all (folder);
    }
} // namespace

BENCHMARK (BM_Sf2PlayerRender)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_FluidSynthRender)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
