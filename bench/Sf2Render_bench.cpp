// SoundFont rendering speed against FluidSynth, in one process, on the same standard MIDI file and
// the same font (Debian's TimGM6mb), 48 kHz, one thread, effects off, 4-point interpolation on both
// sides. Counters: realtime_factor (seconds of audio per CPU second) for each player, and on the
// FluidSynth run, ours_over_reference (our factor over FluidSynth's, measured in the same run).

#include "instruments/sf2/SoundFontPlayer.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#if QUILLOTONE_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

#include <chrono>
#include <filesystem>
#include <vector>

namespace
{
    const char* const kFontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    constexpr double kSeconds = 30.0;

    struct TimedEvent
    {
        int sample;
        juce::MidiMessage message;
    };

    // Four channels on the first preset (our player plays one preset on every channel): a new
    // four-note chord every half second, each note held for a second, so about eight notes and their
    // releases sound at once. Written as a standard MIDI file and read back, so both players get the
    // events that file holds.
    std::vector<TimedEvent> materialFromMidiFile()
    {
        juce::MidiMessageSequence ticks;
        const int roots[] = {48, 53, 55, 50};
        int chord = 0;
        for (double t = 0.0; t + 1.0 < kSeconds; t += 0.5, ++chord)
            for (int ch = 0; ch < 4; ++ch)
            {
                const int key = roots[chord % 4] + 12 * (ch % 2) + 4 * ch;
                ticks.addEvent (juce::MidiMessage::noteOn (ch + 1, key, (juce::uint8)100), t * 960.0);
                ticks.addEvent (juce::MidiMessage::noteOff (ch + 1, key), (t + 1.0) * 960.0);
            }
        ticks.sort();
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480); // 480 ticks per quarter at 120 bpm: 960 per second
        file.addTrack (ticks);
        juce::MemoryOutputStream bytes;
        file.writeTo (bytes);

        juce::MidiFile back;
        juce::MemoryInputStream in (bytes.getData(), bytes.getDataSize(), false);
        back.readFrom (in);
        back.convertTimestampTicksToSeconds();
        std::vector<TimedEvent> events;
        for (int t = 0; t < back.getNumTracks(); ++t)
            for (const auto* e : *back.getTrack (t))
                if (e->message.isNoteOnOrOff())
                    events.push_back ({(int)(e->message.getTimeStamp() * kRate), e->message});
        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
        return events;
    }

    double cpuSeconds()
    {
        timespec ts{};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec + ts.tv_nsec * 1e-9;
    }

    // One pass of the material through our player; returns the CPU seconds it took.
    double renderOurs (SoundFontPlayer& player, const std::vector<TimedEvent>& events, double* meanVoices = nullptr)
    {
        double voiceSum = 0.0;
        int blocks = 0;
        juce::AudioBuffer<float> buffer (2, kBlock);
        const int total = (int)(kSeconds * kRate);
        const double t0 = cpuSeconds();
        player.resetForRender();
        size_t next = 0;
        for (int pos = 0; pos < total; pos += kBlock)
        {
            juce::MidiBuffer midi;
            while (next < events.size() && events[next].sample < pos + kBlock)
            {
                midi.addEvent (events[next].message, std::max (0, events[next].sample - pos));
                ++next;
            }
            player.renderNextBlock (buffer, midi);
            if (meanVoices != nullptr && player.currentFont() != nullptr)
            {
                voiceSum += player.currentFont()->activeVoiceCount();
                ++blocks;
            }
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        const double spent = cpuSeconds() - t0;
        if (meanVoices != nullptr)
            *meanVoices = blocks > 0 ? voiceSum / blocks : 0.0;
        return spent;
    }

    bool loadOurs (SoundFontPlayer& player, benchmark::State& state)
    {
        if (!std::filesystem::exists (kFontPath))
        {
            state.SkipWithError ("TimGM6mb.sf2 is not installed");
            return false;
        }
        player.prepareToPlay (kRate, kBlock);
        juce::String error;
        if (!player.loadSoundFont (kFontPath, error))
        {
            state.SkipWithError (error.toRawUTF8());
            return false;
        }
        return true;
    }

    void BM_Sf2PlayerRender (benchmark::State& state)
    {
        SoundFontPlayer player;
        if (!loadOurs (player, state))
            return;
        const auto events = materialFromMidiFile();
        double audio = 0.0, cpu = 0.0;
        for (auto _ : state)
        {
            cpu += renderOurs (player, events);
            audio += kSeconds;
        }
        state.counters["realtime_factor"] = audio / cpu;
    }

#if QUILLOTONE_HAVE_FLUIDSYNTH
    struct Fluid
    {
        fluid_settings_t* settings = new_fluid_settings();
        fluid_synth_t* synth = nullptr;
        int font = -1;

        Fluid()
        {
            fluid_settings_setnum (settings, "synth.sample-rate", kRate);
            fluid_settings_setint (settings, "synth.reverb.active", 0);
            fluid_settings_setint (settings, "synth.chorus.active", 0);
            fluid_settings_setint (settings, "synth.cpu-cores", 1);
            fluid_settings_setint (settings, "synth.polyphony", 256);
            synth = new_fluid_synth (settings);
            font = fluid_synth_sfload (synth, kFontPath, 1);
            fluid_synth_set_interp_method (synth, -1, FLUID_INTERP_4THORDER);
        }
        ~Fluid()
        {
            delete_fluid_synth (synth);
            delete_fluid_settings (settings);
        }
    };

    double renderFluid (Fluid& fluid, const std::vector<TimedEvent>& events, double* meanVoices = nullptr)
    {
        double voiceSum = 0.0;
        int blocks = 0;
        std::vector<float> left (kBlock), right (kBlock);
        const int total = (int)(kSeconds * kRate);
        const double t0 = cpuSeconds();
        fluid_synth_system_reset (fluid.synth);
        size_t next = 0;
        for (int pos = 0; pos < total; pos += kBlock)
        {
            // FluidSynth takes events at block starts; the events land within one block of ours.
            while (next < events.size() && events[next].sample < pos + kBlock)
            {
                const auto& m = events[next].message;
                if (m.isNoteOn())
                    fluid_synth_noteon (fluid.synth, m.getChannel() - 1, m.getNoteNumber(), m.getVelocity());
                else
                    fluid_synth_noteoff (fluid.synth, m.getChannel() - 1, m.getNoteNumber());
                ++next;
            }
            fluid_synth_write_float (fluid.synth, kBlock, left.data(), 0, 1, right.data(), 0, 1);
            if (meanVoices != nullptr)
            {
                voiceSum += fluid_synth_get_active_voice_count (fluid.synth);
                ++blocks;
            }
        }
        benchmark::DoNotOptimize (left.data());
        const double spent = cpuSeconds() - t0;
        if (meanVoices != nullptr)
            *meanVoices = blocks > 0 ? voiceSum / blocks : 0.0;
        return spent;
    }

    void BM_FluidSynthRender (benchmark::State& state)
    {
        SoundFontPlayer player;
        if (!loadOurs (player, state))
            return;
        Fluid fluid;
        if (fluid.synth == nullptr || fluid.font < 0)
        {
            state.SkipWithError ("FluidSynth could not load the font");
            return;
        }
        const auto events = materialFromMidiFile();
        double audio = 0.0, fluidCpu = 0.0, oursCpu = 0.0;
        for (auto _ : state)
        {
            fluidCpu += renderFluid (fluid, events);
            state.PauseTiming();
            oursCpu += renderOurs (player, events);
            state.ResumeTiming();
            audio += kSeconds;
        }
        state.counters["realtime_factor"] = audio / fluidCpu;
        state.counters["ours_over_reference"] = fluidCpu / oursCpu;
        // How many voices each player keeps sounding on average (counted outside the timed passes).
        double oursVoices = 0.0, fluidVoices = 0.0;
        renderOurs (player, events, &oursVoices);
        renderFluid (fluid, events, &fluidVoices);
        state.counters["voices_ours"] = oursVoices;
        state.counters["voices_reference"] = fluidVoices;
    }
    BENCHMARK (BM_FluidSynthRender)->Unit (benchmark::kMillisecond)->Iterations (3);
#endif
} // namespace

BENCHMARK (BM_Sf2PlayerRender)->Unit (benchmark::kMillisecond)->Iterations (3);

BENCHMARK_MAIN();
