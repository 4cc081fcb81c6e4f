// The offline render as the export runs it (its own play engine, instrument copy and play head)
// into a 24-bit WAV at 48 kHz:
// - a 16-bar sketch (a four-note chord per bar, a melody of eighths) through the built-in synth:
//   at least 20 times real time on one core;
// - 60 seconds of eight voices at once through the built-in synth's default patch: at least 5 times;
// - the same 60 seconds through a hidden copy of "Test MPE Sine": at least 20 times.
// Counter: realtime_factor (seconds of audio rendered per second of wall time).

#include "editor/panels/AudioExportRender.h"
#include "editor/panels/RenderInstrument.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    // Gives 192 notes: 16 bars of four chord notes and eight melody notes.
    std::vector<NoteData> sixteenBars()
    {
        std::vector<NoteData> notes;
        int id = 1;
        // Takes the id counter by reference, so ids run on from 1 across chords and melody without
        // a repeat.
        const auto add = [&] (int pitch, double start, double length)
        {
            NoteData n;
            n.id = id++;
            n.noteNumber = pitch;
            n.startBeat = start;
            n.lengthBeats = length;
            n.velocity = 100;
            notes.push_back (n);
        };
        for (int bar = 0; bar < 16; ++bar)
        {
            // The chord climbs two semitones a bar and starts over every fourth: its lowest note
            // is 48, 50, 52, 54, then 48 again. A length of 3.9 beats leaves a tenth of a beat
            // free before the next chord.
            for (const int p : {48, 55, 60, 64})
                add (p + (bar % 4) * 2, bar * 4.0, 3.9);
            // The offsets run 0, 3, 6, 9 and repeat, so the melody stays between 72 and 81.
            for (int e = 0; e < 8; ++e)
                add (72 + (e * 3) % 12, bar * 4.0 + e * 0.5, 0.45);
        }
        return notes;
    }

    // 60 seconds at 120 bpm: eight voices sounding all the time, each note a bar long, the chord
    // moving every bar.
    std::vector<NoteData> eightVoicesForAMinute()
    {
        std::vector<NoteData> notes;
        int id = 1;
        // 30 bars of 4 beats are 120 beats, which last 60 seconds at 120 bpm. The end beat in
        // minuteSettings() must match this length.
        for (int bar = 0; bar < 30; ++bar)
            for (int v = 0; v < 8; ++v)
            {
                NoteData n;
                n.id = id++;
                // Voices lie five semitones apart and the bar shifts them by 0, 1 or 2, so no two
                // notes of a bar share a pitch and none is struck again in the next bar.
                n.noteNumber = 40 + v * 5 + (bar % 3);
                n.startBeat = bar * 4.0;
                // A note ends exactly where the next bar's begins, which keeps eight voices held
                // with no gap.
                n.lengthBeats = 4.0;
                n.velocity = 100;
                notes.push_back (n);
            }
        return notes;
    }

    // Renders the notes with the setup's instrument, adding the seconds of audio and of wall time.
    bool renderOnce (const quillotone::RenderInstrumentSetup& setup, const std::vector<NoteData>& notes,
                     const quillotone::RenderSettings& settings, const juce::File& out, double& audioSeconds, double& wallSeconds)
    {
        // A new instrument for each call, built before the clock starts, so no voice or state
        // carries over from an earlier pass.
        quillotone::RenderInstrument instrument (setup);
        // The settings are copied because the MIDI callback set on them refers to this call's
        // local instrument and must not outlive it.
        auto run = settings;
        run.blockMidi = [&instrument] (double start, double length, int n, bool inRange, juce::MidiBuffer& midi)
        { instrument.generateMidi (start, length, n, inRange, midi); };
        const auto t0 = std::chrono::steady_clock::now();
        // A failed prepare skips the export and makes the result false. Preparing is part of the
        // measured wall time.
        const bool ok = instrument.prepare (run.sampleRate, run.blockSize)
                        && quillotone::exportAudio (
                            out, [&instrument] (juce::AudioBuffer<float>& b, juce::MidiBuffer& m) { instrument.render (b, m); }, notes, run,
                            nullptr);
        wallSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        // The audio length comes from the settings, not from the written file, and both sums grow
        // across calls.
        audioSeconds += (double) quillotone::renderLengthSamples (run) / run.sampleRate;
        return ok;
    }

    quillotone::RenderSettings minuteSettings()
    {
        quillotone::RenderSettings settings;
        settings.sampleRate = 48000.0;
        settings.bpm = 120.0;
        settings.startBeat = 0.0;
        settings.endBeat = 120.0;
        settings.tailSeconds = 0.0;
        settings.bitDepth = 24;
        return settings;
    }

    void renderEightVoicesBuiltIn (benchmark::State& state)
    {
        const auto notes = eightVoicesForAMinute();
        const auto out = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("offline-render-bench-8.wav");
        double audioSeconds = 0.0, wallSeconds = 0.0;
        for (auto _ : state)
        {
            quillotone::RenderInstrumentSetup setup; // the built-in synth's default patch
            if (!renderOnce (setup, notes, minuteSettings(), out, audioSeconds, wallSeconds))
                state.SkipWithError ("the render failed");
        }
        out.deleteFile();
        // Total audio over total wall time: two passes of 60 seconds that took 10 seconds in all
        // give 12. The check avoids a division by zero when nothing was timed.
        state.counters["realtime_factor"] = wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0;
    }

    void renderEightVoicesHosted (benchmark::State& state)
    {
        // Never shut down: the plug-in module's own framework copy outlives the benchmark.
        static auto* framework = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (framework);
        // Plug-in hosting in JUCE expects the message thread, so the benchmark's thread takes that
        // role before the format is used.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile ("Test MPE Sine.vst3").getFullPathName());
        // Leaves before the loop, since found[0] below needs at least one description.
        if (found.isEmpty())
        {
            state.SkipWithError ("no Test MPE Sine bundle");
            return;
        }
        const auto settings = minuteSettings();
        const auto notes = eightVoicesForAMinute();
        const auto out = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("offline-render-bench-hosted.wav");
        double audioSeconds = 0.0, wallSeconds = 0.0;
        for (auto _ : state)
        {
            juce::String error;
            // Every pass loads its own instance. Ownership is shared with the setup, so the copy
            // is still alive for the release after the render.
            std::shared_ptr<juce::AudioPluginInstance> copy (
                format.createInstanceFromDescription (*found[0], settings.sampleRate, settings.blockSize, error).release());
            if (copy == nullptr)
            {
                state.SkipWithError ("the plug-in did not load");
                return;
            }
            // Buses, rate and block size are settled before the plug-in is prepared, with the same
            // values the render then uses.
            copy->enableAllBuses();
            copy->setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
            copy->prepareToPlay (settings.sampleRate, settings.blockSize);
            quillotone::RenderInstrumentSetup setup;
            setup.kind = quillotone::RenderInstrumentKind::hosted;
            setup.name = "Test MPE Sine";
            setup.hosted = copy;
            if (!renderOnce (setup, notes, settings, out, audioSeconds, wallSeconds))
                state.SkipWithError ("the render failed");
            // By now the render instrument inside renderOnce() is gone, so nothing is still
            // playing through the copy.
            copy->releaseResources();
        }
        out.deleteFile();
        state.counters["realtime_factor"] = wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0;
    }

    void renderSixteenBars (benchmark::State& state)
    {
        const auto notes = sixteenBars();
        const auto out = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("offline-render-bench.wav");
        quillotone::RenderSettings settings;
        settings.sampleRate = 48000.0;
        settings.bpm = 120.0;
        settings.startBeat = 0.0;
        // 64 beats are the 16 bars, 32 seconds at 120 bpm. With the two-second tail a pass renders
        // 34 seconds of audio.
        settings.endBeat = 64.0;
        settings.tailSeconds = 2.0;
        settings.bitDepth = 24;
        double audioSeconds = 0.0, wallSeconds = 0.0;
        for (auto _ : state)
        {
            quillotone::RenderInstrumentSetup setup;
            // The instrument's tempo has to agree with the tempo the render settings use.
            setup.tempo = settings.bpm;
            quillotone::RenderInstrument instrument (setup);
            auto run = settings;
            run.blockMidi = [&instrument] (double start, double length, int n, bool inRange, juce::MidiBuffer& midi)
            { instrument.generateMidi (start, length, n, inRange, midi); };
            // As in renderOnce(), the clock leaves out building the instrument but includes
            // preparing it.
            const auto t0 = std::chrono::steady_clock::now();
            instrument.prepare (run.sampleRate, run.blockSize);
            const bool ok = quillotone::exportAudio (
                out, [&instrument] (juce::AudioBuffer<float>& b, juce::MidiBuffer& m) { instrument.render (b, m); }, notes, run, nullptr);
            wallSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
            audioSeconds += (double) quillotone::renderLengthSamples (run) / run.sampleRate;
            if (!ok)
                state.SkipWithError ("the render failed");
        }
        out.deleteFile();
        state.counters["realtime_factor"] = wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0;
    }
} // namespace

// Fixed iteration counts keep these long renders to a few passes, instead of letting the library
// search for a count.
BENCHMARK (renderSixteenBars)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (renderEightVoicesBuiltIn)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (renderEightVoicesHosted)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK_MAIN();
