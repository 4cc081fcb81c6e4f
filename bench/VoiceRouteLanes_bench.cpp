/*
 * Times writeVoiceRouteLanes on one synthetic take, with an engine whose eleven route switches and
 * targets are set beforehand. The engine and frames are built once, ahead of the timed loop, and
 * reused by each pass, while the sequence that receives the lanes is made anew.
 */
#include "editor/voice/VoiceRouteLanes.h"
#include "model/NoteSequence.h"
#include "voice/VoiceEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The route lanes of a 10-minute take (225,000 frames at 128 samples and 48 kHz) with every route
// switched on and aimed at its own controller: it must take 50 ms or less.

namespace
{
    void writeRouteLanes (benchmark::State& state)
    {
        VoiceEngine engine;
        std::atomic<std::uint8_t>* switches[] = {&engine.pressureEnabled, &engine.slideFromBrightness, &engine.jawRouteOn,
                                                 &engine.tongueRouteOn, &engine.noiseRouteOn, &engine.pitchRouteOn,
                                                 &engine.growlRouteOn, &engine.resoRouteOn, &engine.bendRouteOn,
                                                 &engine.clipRouteOn, &engine.punchRouteOn};
        std::atomic<std::int32_t>* targets[] = {&engine.loudTarget, &engine.mouthTarget, &engine.jawTarget, &engine.tongueTarget,
                                                &engine.noiseCC, &engine.pitchTarget, &engine.growlTarget, &engine.resoTarget,
                                                &engine.bendTarget, &engine.clipTarget, &engine.punchTarget};
        // The two arrays pair up by position, so a route's switch and its target must keep the
        // same index in both. The targets become 20 to 30, one number per route.
        for (int r = 0; r < 11; ++r)
        {
            switches[r]->exchange (1);
            targets[r]->exchange (20 + r);
        }
        const int count = 225000;
        std::vector<quillotone::VoiceFrameIn> frames ((size_t)count);
        for (int i = 0; i < count; ++i)
        {
            auto& f = frames[(size_t)i];
            // Frame 375 lies one second in, at beat 2; the whole take spans 600 seconds, or 1,200
            // beats.
            f.beat = i * (128.0 / 48000.0) * 2.0; // 120 BPM
            f.pitch = 60.0f + 5.0f * (float)std::sin (i * 0.001);
            f.confidence = 0.8f;
            f.levelA = 0.1f + 0.05f * (float)std::sin (i * 0.01);
            f.levelB = f.levelA * 2.0f;
            f.open = 0.5f + 0.4f * (float)std::sin (i * 0.003);
            f.f1 = 500.0f;
            f.f2 = 1500.0f;
            f.growl = 0.2f;
            f.resonance = 0.4f;
            // A one-frame spike every 500 frames, about 1.33 seconds apart, gives 450 in the take.
            f.punch = (i % 500) == 0 ? 1.0f : 0.0f;
            f.clip = 0.1f;
            f.noiseWeight = 0.3f;
        }
        quillotone::RouteLaneSettings settings;
        for (auto _ : state)
        {
            // A fresh sequence keeps one pass's lanes from piling onto the next; making and
            // destroying it counts in the measured time.
            NoteSequence sequence;
            benchmark::DoNotOptimize (quillotone::writeVoiceRouteLanes (frames, sequence, engine, settings));
        }
    }
} // namespace

BENCHMARK (writeRouteLanes)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
