#include "voice/VoiceEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

// One voice-engine frame with everything on (pitch correction with a scale, median smoothing,
// plain-note switching on a grid, the feedback watch, all eleven expression routes as 14-bit
// pairs, the percussion detector with eight taught triggers), on a sung line with vibrato, leaps
// and breaths. The live voice runs a 128-sample hop at 48 kHz, 2.67 ms: a frame must take
// well under 1 % of that (27 microseconds).

namespace
{
    void processFrame (benchmark::State& state)
    {
        VoiceEngine engine;
        engine.tuneScaleMask.exchange (0xAB5);
        engine.pitchSmoothWin.exchange (7);
        engine.velSource.exchange (2);
        engine.bendPolicy.exchange ((int)state.range (0));
        engine.renoteStepBeats.exchange (0.25);
        engine.noteEntryMode.exchange (2);
        for (auto* on : {&engine.pressureEnabled, &engine.slideFromBrightness, &engine.jawRouteOn, &engine.tongueRouteOn,
                         &engine.noiseRouteOn, &engine.pitchRouteOn, &engine.growlRouteOn, &engine.resoRouteOn,
                         &engine.bendRouteOn, &engine.clipRouteOn, &engine.punchRouteOn})
            on->exchange (1);
        engine.cc14bit.exchange (1);
        engine.vowelTune.exchange (0.5f);
        for (int r = 0; r < voiceroutes::count; ++r)
            engine.routeReleaseMs[(size_t)r].exchange (80);
        engine.triggersActive.exchange (1);
        std::array<VoiceTriggerEntry, VoiceTriggerTable::maxEntries> table{};
        for (int t = 0; t < VoiceTriggerTable::maxEntries; ++t)
        {
            auto& e = table[(size_t)t];
            e.armed = true;
            e.takeCount = VoiceTriggerEntry::maxTakes;
            for (auto& take : e.takeShapes)
                for (size_t k = 0; k < take.size(); ++k)
                    take[k] = (float)((k * 7 + (size_t)t * 3) % 11) / 11.0f;
            e.featureWeights.fill (1.0f);
        }
        engine.triggerTable.publish (table.data(), VoiceTriggerTable::maxEntries);
        long messages = 0;
        engine.beginVoiceFrameAnalysis (48000.0, 128, 48.0, [&messages] (const juce::MidiMessage&) { ++messages; });

        PitchTracker::Frame f;
        f.confidence = 0.9f;
        f.peakIndex = 512;
        f.brightness = 0.4f;
        int i = 0;
        for (auto _ : state)
        {
            const int phraseFrame = i % 900;
            f.midiNote = 57.0f + (phraseFrame > 450 ? 7.0f : 0.0f) + 0.6f * (float)std::sin (i * 0.1);
            f.peak = phraseFrame % 300 < 270 ? 0.4f : 0.0f;
            f.rms = f.peak * 0.4f;
            f.openness = 0.5f + 0.3f * (float)std::sin (i * 0.03);
            f.frontness = 0.5f;
            f.onsetStrength = phraseFrame % 300 == 0 ? 1.0f : 0.0f;
            for (size_t k = 0; k < f.bands.size(); ++k)
                f.bands[k] = (float)((k + (size_t)i) % 5) * 0.2f;
            engine.clockSample.store (i * 128);
            engine.processFrame (f);
            ++i;
        }
        benchmark::DoNotOptimize (messages);
        state.counters["budget"] = benchmark::Counter ((double)state.iterations() * 128.0 / 48000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
} // namespace

// 0: bends, 1: plain notes.
BENCHMARK (processFrame)->Arg (0)->Arg (1)->Unit (benchmark::kNanosecond);
BENCHMARK_MAIN();
