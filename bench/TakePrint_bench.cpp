#include "model/NoteSequence.h"
#include "voice/TakePrint.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Five minutes of analysed frames (about 50,000 at 6 ms) printed into notes: a phrase of sung notes
// with vibrato, breaths between them and a route on every lane. It must take 50 ms or less.

namespace
{
    void printFiveMinutes (benchmark::State& state)
    {
        const int count = 50000;
        const double framesPerBeat = 83.3; // 6 ms frames at 120 BPM
        std::vector<quillotone::VoiceFrameIn> frames ((size_t)count);
        for (int i = 0; i < count; ++i)
        {
            auto& f = frames[(size_t)i];
            f.beat = i / framesPerBeat;
            const int inNote = i % 140; // a note of 100 frames (0.6 s), a breath of 40
            const bool sung = inNote < 100;
            f.pitch = sung ? 55.0f + (float)((i / 140) % 12) + 0.3f * (float)std::sin (i * 0.3) : 0.0f;
            f.confidence = sung ? 0.9f : 0.05f;
            f.levelA = sung ? 0.15f + 0.03f * (float)std::sin (i * 0.05) : 0.001f;
            f.levelB = f.levelA * 1.6f;
            f.open = 0.4f + 0.2f * (float)std::sin (i * 0.01);
            f.punch = inNote == 0 ? 1.0f : 0.0f;
        }
        quillotone::TakePrintSettings settings;
        settings.pressureRoute = [] (const quillotone::VoiceFrameIn& f) { return f.levelA * 4.0f; };
        settings.slideRoute = [] (const quillotone::VoiceFrameIn& f) { return f.open; };
        settings.panRoute = [] (const quillotone::VoiceFrameIn& f) { return 0.5f + 0.1f * f.open; };
        settings.autoTuneAmount = 0.5f;
        int made = 0;
        for (auto _ : state)
        {
            NoteSequence sequence;
            made = quillotone::printTakeToNotes (sequence, frames, settings);
            benchmark::DoNotOptimize (made);
        }
        state.counters["notes"] = made;
    }
} // namespace

BENCHMARK (printFiveMinutes)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
