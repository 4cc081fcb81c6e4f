#include "voice/VoiceEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

// One voice-engine frame with everything on that exists (pitch correction with a scale, median
// smoothing, plain-note switching on a grid, the feedback watch), on a sung line with vibrato,
// leaps and breaths. The live voice runs a 128-sample hop at 48 kHz, 2.67 ms: a frame must take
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
