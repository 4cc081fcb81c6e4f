#include "audiosend/VoiceSendProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// One block of the Audio Send: stereo mix, gain, peak and the write into a real voice bus (a
// segment of the benchmark's own, removed afterwards). The target is 512 stereo samples in under
// 2 microseconds.

namespace
{
    void audioSendBlock (benchmark::State& state)
    {
        const int samples = (int)state.range (0);
        const std::string prefix = "QtBenchVoiceBus_" + std::to_string (::getpid()) + "_";
        {
            quillotone::VoiceSendProcessor send (prefix);
            send.prepareToPlay (48000.0, samples);
            send.setGainDb (3.0f);
            juce::AudioBuffer<float> buffer (2, samples);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < samples; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float)(i + 7 * ch)));
            juce::MidiBuffer midi;
            for (auto _ : state)
            {
                send.processBlock (buffer, midi);
                benchmark::DoNotOptimize (send.getPeak());
            }
        }
        ::shm_unlink (("/" + prefix + "A").c_str());
    }
} // namespace

BENCHMARK (audioSendBlock)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
