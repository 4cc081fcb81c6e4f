// Rendering cost of the built-in sampler with all 15 voices and the drum kit with all 32 voices
// sounding, at 48 kHz in 512-sample blocks.

#include "instruments/sampler/BuiltInSampler.h"
#include "instruments/sampler/DrumKit.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace
{
    // Each benchmark prepares its instrument, sends one block of note-ons outside the timing, then
    // times further blocks that carry no MIDI. The sounds loop, so the voices started in that
    // first block remain the load while the timed loop runs. The argument sets the filter for the
    // kit and the interpolation for the sampler. Both report realtime_x, the seconds of audio
    // rendered per second of measured time.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    std::shared_ptr<SampleData> makeTone (double hz, int frames)
    {
        auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, frames);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                buffer->setSample (c, i, 0.3f * (float)std::sin (2.0 * std::numbers::pi * hz * i / rate + c));
        auto data = std::make_shared<SampleData>();
        data->setAudio (std::move (buffer));
        data->sampleRate = rate;
        data->loopEnd = data->length;
        return data;
    }

    void BM_DrumKit32Voices (benchmark::State& state)
    {
        DrumKit kit;
        kit.prepareToPlay (rate, blockSize);
        const auto tone = makeTone (180.0, (int)rate * 4);
        for (int p = 0; p < DrumKit::numPads; ++p)
        {
            kit.pad (p).sample = tone;
            kit.pad (p).playMode = 2; // loop, so every voice keeps sounding
            kit.pad (p).chokeGroup = 0;
            kit.pad (p).filterOn = state.range (0) != 0;
            kit.pad (p).filterType = 1;
            kit.pad (p).cutoff = 3000.0f;
            // With argument 0 the filter is off and no pressure route is added, so the two runs
            // differ in both.
            if (state.range (0) != 0)
                kit.pad (p).routes.push_back ({KitPadRoute::pressure, 3, 0.4f, false});
        }
        // The pads are edited directly, so the snapshot is rebuilt after the last edit and before
        // the first render.
        kit.rebuildRenderSnapshot();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer start;
        // Notes 0 and 16 both strike pad 0, but on channels 2 and 4. Each note sits one sample
        // after the one before, so all 32 fall inside the first block.
        for (int v = 0; v < DrumKit::numVoices; ++v)
            start.addEvent (juce::MidiMessage::noteOn (2 + v % 14, kit.pad (v % 16).note, (juce::uint8)100), v);
        kit.renderNextBlock (buffer, start);
        const juce::MidiBuffer none;
        for (auto _ : state)
        {
            kit.renderNextBlock (buffer, none);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.SetItemsProcessed (state.iterations() * blockSize);
        // One iteration is 512 / 48000 s, about 10.67 ms of audio; at 0.1 ms an iteration the
        // counter reads about 107.
        state.counters["realtime_x"] =
            benchmark::Counter ((double)state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
    }
    BENCHMARK (BM_DrumKit32Voices)->Arg (0)->Arg (1)->ArgName ("filter");

    void BM_Sampler15Voices (benchmark::State& state)
    {
        BuiltInSampler sampler;
        sampler.prepareToPlay (rate, blockSize);
        sampler.setInterpolation ((int)state.range (0));
        // The sampler loads from files; a temporary WAV holds the tone.
        juce::TemporaryFile temp (".wav");
        {
            // The inner scope destroys the writer, which completes the WAV file and closes it
            // before the sampler opens it.
            const auto tone = makeTone (220.0, (int)rate * 2);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (temp.getFile()), rate, 2, 24, {}, 0));
            writer->writeFromAudioSampleBuffer (*tone->audio, 0, tone->length);
        }
        sampler.loadSampleFile (temp.getFile().getFullPathName());
        // The loop spans frames 1000 to 95000 of 96000, which leaves more than the 512-frame
        // crossfade on either side.
        sampler.setLoopPoints (1000, (int)rate * 2 - 1000);
        sampler.setLoopMode (1);
        sampler.setLoopCrossfade (512);
        sampler.setFilterCutoff (4000.0);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer start;
        // One note on each channel from 2 to 16 makes the 15 voices. Each gets its own bend: 8266
        // on channel 2 up to 8784 on channel 16, where 8192 is centre.
        for (int ch = 2; ch <= 16; ++ch)
        {
            start.addEvent (juce::MidiMessage::noteOn (ch, 45 + ch, (juce::uint8)100), ch);
            start.addEvent (juce::MidiMessage::pitchWheel (ch, 8192 + 37 * ch), ch + 1);
        }
        sampler.renderNextBlock (buffer, start);
        const juce::MidiBuffer none;
        for (auto _ : state)
        {
            sampler.renderNextBlock (buffer, none);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.SetItemsProcessed (state.iterations() * blockSize);
        state.counters["realtime_x"] =
            benchmark::Counter ((double)state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
    }
    BENCHMARK (BM_Sampler15Voices)->Arg (0)->Arg (1)->ArgName ("cubic");
} // namespace

BENCHMARK_MAIN();
