#include "support/AllocationGuard.h"
#include "voice/TriggerTeaching.h"
#include "voice/VoiceEngine.h"

#include <benchmark/benchmark.h>

// Publication runs on the message thread after every teaching step and control change: eight
// triggers of twelve takes each (discrimination, weights, the self-similarity threshold and the
// hand-over under the table's counter) must stay within half a millisecond and never allocate.

namespace
{
    std::vector<quillotone::VoiceTrigger> fullKit()
    {
        std::vector<quillotone::VoiceTrigger> kit (8);
        for (int t = 0; t < 8; ++t)
        {
            auto& trig = kit[(size_t)t];
            trig.takeCount = 12;
            trig.tmplN = 12;
            trig.type = quillotone::TriggerKind::autoKind;
            for (int i = 0; i < 12; ++i)
            {
                for (int k = 0; k < 32; ++k)
                    trig.bank[(size_t)i][(size_t)k] = (k / 4 == t ? 1.0f : 0.1f) + 0.01f * (float)((i * 7 + k * 3) % 11);
                trig.takeBr[(size_t)i] = 0.1f * (float)t;
                trig.takeDb[(size_t)i] = -6.0f - (float)i;
                trig.takeDbE[(size_t)i] = -14.0f - (float)i;
            }
        }
        return kit;
    }

    void publishEightFullTriggers (benchmark::State& state)
    {
        const auto kit = fullKit();
        VoiceEngine engine;
        quillotone::publishVoiceTriggers (kit, true, 2.67, engine); // first use of the working arrays
        long allocations = 0;
        for (auto _ : state)
        {
            testenv::ScopedAllocationGuard guard;
            quillotone::publishVoiceTriggers (kit, true, 2.67, engine);
            allocations += guard.allocations();
            benchmark::ClobberMemory();
        }
        state.counters["allocations"] = (double)allocations;
        if (allocations != 0)
            state.SkipWithError ("publication allocated");
    }
    BENCHMARK (publishEightFullTriggers)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
