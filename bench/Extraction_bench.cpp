// Extraction speed per second of audio: the spectral grid, the pitch evidence, the segmentation
// and the whole extraction. The "audio_s_per_s" counter is the real-time factor (seconds of audio
// processed per second of wall time).

#include "extraction/ExtractJob.h"
#include "extraction/FrameFft.h"
#include "extraction/SpectralGrid.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#if QUILLOTONE_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

#include <algorithm>

#include <cmath>
#include <random>

using namespace quillotone::extract;

namespace
{
    // Measures the stages of note extraction one by one and then together, on the same ten seconds
    // of generated melody, so their times can be compared directly. The melody is built on first
    // use, before a timed loop starts, and is then shared read-only. Segmentation gets its pitch
    // evidence computed up front, while the combined case repeats the grid and the whole job in
    // each iteration. Two further benchmarks time a single complex transform on fixed random
    // input. Where FluidSynth is available, a rendered three-minute song goes through the whole
    // job as well.
    constexpr double kSampleRate = 48000.0;
    // Sets both the melody's length (10 s x 48000 = 480000 samples) and the seconds credited per
    // iteration in reportRealTime, so the two cannot drift apart.
    constexpr double kSeconds = 10.0;

    // A melody of harmonic tones with small gaps over a quiet noise floor.
    const std::vector<float>& melody()
    {
        // The lambda runs once, on the first call; later calls return a reference to the same
        // vector.
        static const std::vector<float> samples = []
        {
            std::vector<float> out ((size_t)(kSeconds * kSampleRate), 0.0f);
            // A fixed seed gives the same noise on each run, so timings from different runs are of
            // the same input.
            std::mt19937 rng (5);
            std::normal_distribution<double> noise (0.0, 0.002);
            const int pitches[] = {60, 62, 64, 67, 69, 67, 64, 62, 72, 71, 69, 65};
            double phase = 0.0;
            for (size_t i = 0; i < out.size(); ++i)
            {
                const double t = (double)i / kSampleRate;
                // Each note slot lasts 0.4 s, so ten seconds hold 25 slots (0 to 24): the twelve
                // pitches play twice and the first one starts a third time.
                const int note = (int)(t / 0.4);
                const double local = t - note * 0.4;
                // Equal temperament around note 69 = 440 Hz: note 60 gives 440 x 2^(-9/12), about
                // 261.6 Hz.
                const double hz = 440.0 * std::pow (2.0, (pitches[note % 12] - 69) / 12.0);
                // Phase is accumulated rather than computed from t, so the wave has no jump where
                // the frequency changes, and the multiples of it below stay exact harmonics.
                phase += 2.0 * M_PI * hz / kSampleRate;
                // A 5 ms ramp up, full level until 0.34 s, then silence for the last 60 ms of the
                // slot: the gap that separates two notes, even of equal pitch.
                const double env = local < 0.34 ? std::min (1.0, local / 0.005) : 0.0;
                // The three partials sum to at most 0.3 x 1.75 = 0.525, well inside full scale.
                // The noise is added outside the envelope, so the gaps hold the noise floor and
                // not digital zero.
                out[i] =
                    (float)(0.3 * env * (std::sin (phase) + 0.5 * std::sin (2 * phase) + 0.25 * std::sin (3 * phase)) +
                            noise (rng));
            }
            return out;
        }();
        return samples;
    }

    // Call this after the timed loop, when the iteration count is final. kIsRate divides by the
    // elapsed time: 10 iterations taking 2 s give 10 x 10 / 2 = 50. Only valid for benchmarks that
    // process the whole melody once per iteration.
    void reportRealTime (benchmark::State& state)
    {
        state.counters["audio_s_per_s"] =
            benchmark::Counter (kSeconds * (double)state.iterations(), benchmark::Counter::kIsRate);
    }

    // The argument is the transform order; size and step follow from it. Order 11 passes 2048 and
    // 512, order 13 passes 8192 and 2048.
    void BM_SpectralGrid (benchmark::State& state)
    {
        const auto& x = melody();
        const int order = (int)state.range (0);
        // Declared outside the loop, so each iteration after the first works on objects that have
        // already been used once, not on fresh ones.
        SpectralAnalysisFields fields;
        SpectralResolutionResult result;
        for (auto _ : state)
        {
            const bool ok =
                analyseSpectrumAtResolution (fields, x.data(), (int)x.size(), kSampleRate, 120.0, 0.0, 1 << order,
                                             order, (1 << order) / 4, 0.0f, 1.0f, result, 0, nullptr, false, nullptr);
            benchmark::DoNotOptimize (ok);
        }
        reportRealTime (state);
    }
    BENCHMARK (BM_SpectralGrid)->Arg (11)->Arg (13)->Unit (benchmark::kMillisecond);

    // One complex transform of 2^range(0) points, the pitch frames' sizes: the extraction's own
    // transform, and the library's that it matches bit for bit.
    std::vector<std::complex<float>> transformInput (int size)
    {
        // The generator is seeded anew on each call, so both transform benchmarks get identical
        // input for the same size.
        std::mt19937 rng (9);
        std::normal_distribution<float> n (0.0f, 0.3f);
        std::vector<std::complex<float>> x ((size_t)size);
        // Braces evaluate left to right, so the real part always takes the first random number and
        // the input is reproducible.
        for (auto& v : x)
            v = {n (rng), n (rng)};
        return x;
    }

    // The transform object is built before the loop, so only perform is timed. It writes to a
    // separate buffer, leaving the input the same for each iteration.
    void BM_FrameFft (benchmark::State& state)
    {
        const int order = (int)state.range (0);
        const auto x = transformInput (1 << order);
        std::vector<std::complex<float>> y (x.size());
        FrameFft fft (order);
        for (auto _ : state)
        {
            fft.perform (x.data(), y.data(), false);
            benchmark::DoNotOptimize (y.data());
        }
    }
    BENCHMARK (BM_FrameFft)->Arg (11)->Arg (13)->Unit (benchmark::kMicrosecond);

    // Same input, buffers and loop as BM_FrameFft with only the transform object changed, so the
    // two times can be read as a ratio. Keep the two bodies alike.
    void BM_LibraryFft (benchmark::State& state)
    {
        const int order = (int)state.range (0);
        const auto x = transformInput (1 << order);
        std::vector<std::complex<float>> y (x.size());
        juce::dsp::FFT fft (order);
        for (auto _ : state)
        {
            fft.perform (x.data(), y.data(), false);
            benchmark::DoNotOptimize (y.data());
        }
    }
    BENCHMARK (BM_LibraryFft)->Arg (11)->Arg (13)->Unit (benchmark::kMicrosecond);

    // The argument is the lowest pitch searched for. A lower floor means longer periods to cover:
    // at 48 kHz, 30 Hz has a period of 1600 samples and 80 Hz one of 600.
    void BM_PitchEvidence (benchmark::State& state)
    {
        const auto& x = melody();
        YinParams params;
        params.minHz = (double)state.range (0);
        for (auto _ : state)
        {
            auto ev = trackPitchYin (x.data(), (int64_t)x.size(), kSampleRate, params, nullptr);
            benchmark::DoNotOptimize (ev.frames.data());
        }
        reportRealTime (state);
    }
    // UseRealTime bases the time and the rate counter on the wall clock; the default, the CPU time
    // of the calling thread, would leave out work done on other threads.
    BENCHMARK (BM_PitchEvidence)->Arg (30)->Arg (80)->Unit (benchmark::kMillisecond)->UseRealTime();

    // The evidence is computed once, before the loop, and is const, so each iteration segments the
    // same frames and the tracking cost stays out of the result.
    void BM_Segmentation (benchmark::State& state)
    {
        const auto& x = melody();
        const auto ev = trackPitchYin (x.data(), (int64_t)x.size(), kSampleRate, YinParams{}, nullptr);
        for (auto _ : state)
        {
            auto notes = segmentNotes (ev, SegmentOptions{}, 120.0, 0.0, nullptr);
            benchmark::DoNotOptimize (notes.data());
        }
        reportRealTime (state);
    }
    BENCHMARK (BM_Segmentation)->Unit (benchmark::kMillisecond);

    // Grid, evidence and segmentation together, as a scan and its extraction do them.
    void BM_GridEvidenceAndSegmentation (benchmark::State& state)
    {
        auto ctx = std::make_shared<SpectralSourceContext>();
        // The context holds its samples through a shared pointer, so it gets its own copy of the
        // melody, made before timing starts.
        ctx->samples = std::make_shared<std::vector<float>> (melody());
        ctx->sampleRate = kSampleRate;
        ExtractRequest req;
        req.source = ctx;
        req.sampleCount = (int64_t)ctx->samples->size();
        SpectralAnalysisFields fields;
        SpectralResolutionResult grid;
        // Nothing sets this flag, so no run is cancelled part-way.
        std::atomic<bool> cancel{false};
        for (auto _ : state)
        {
            // The same size, order and step as the order 11 case of BM_SpectralGrid, so that time
            // can be subtracted from this one. The grid is not handed to the extraction below; the
            // two costs simply add up.
            analyseSpectrumAtResolution (fields, ctx->samples->data(), (int)ctx->samples->size(), kSampleRate, 120.0,
                                         0.0, 2048, 11, 512, 0.0f, 1.0f, grid, 0, nullptr, false, nullptr);
            auto result = runExtraction (req, cancel);
            benchmark::DoNotOptimize (result->notes.data());
        }
        reportRealTime (state);
    }
    BENCHMARK (BM_GridEvidenceAndSegmentation)->Unit (benchmark::kMillisecond)->UseRealTime();

#if QUILLOTONE_HAVE_FLUIDSYNTH
    // A three-minute song: a melody of quarter, eighth and half notes (repeats, leaps and rests
    // among them) that changes instrument every half minute, rendered by FluidSynth with TimGM6mb.
    const std::vector<float>& song()
    {
        // Rendered once, on first use. The vector stays empty if the sound font does not load, and
        // callers must check for that.
        static const std::vector<float> samples = []
        {
            std::vector<float> out;
            const char* font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
            fluid_settings_t* settings = new_fluid_settings();
            fluid_settings_setnum (settings, "synth.sample-rate", kSampleRate);
            // With reverb and chorus off, no effect tail carries over into the rests.
            fluid_settings_setint (settings, "synth.reverb.active", 0);
            fluid_settings_setint (settings, "synth.chorus.active", 0);
            fluid_synth_t* synth = new_fluid_synth (settings);
            if (fluid_synth_sfload (synth, font, 1) >= 0)
            {
                const int programs[] = {0, 73, 71, 40, 56, 65};
                std::mt19937 rng (17);
                const int steps[] = {-5, -3, -2, -1, 0, 1, 2, 3, 4, 7};
                const double lengths[] = {0.125, 0.25, 0.25, 0.5, 0.75};
                const int total = (int)(180.0 * kSampleRate);
                out.assign ((size_t)total, 0.0f);
                // The render call writes two channels; the right one is discarded and only the
                // left becomes the song.
                std::vector<float> right (out.size());
                int pitch = 64, at = 0, program = -1;
                // Stopping one second before the end keeps the writes in bounds: the longest step
                // is 0.75 s of note plus 0.06 s of rest. What is left of the buffer stays silent.
                while (at < total - (int)kSampleRate)
                {
                    // Sections last 30 s and number 0 to 5 here. Since program starts at -1, the
                    // first pass also selects an instrument.
                    const int section = (int)(at / (30.0 * kSampleRate));
                    if (section != program)
                    {
                        program = section;
                        fluid_synth_program_change (synth, 0, programs[section % 6]);
                    }
                    pitch = std::clamp (pitch + steps[rng() % 10], 52, 81);
                    const int length = (int)(lengths[rng() % 5] * kSampleRate);
                    // The rest is 0, 1440 or 2880 samples (0, 30 or 60 ms), so about a third of
                    // the notes run straight into the next.
                    const int rest = (int)((rng() % 3) * 0.03 * kSampleRate);
                    // The synth's time advances only as samples are rendered, so the order sets
                    // the timing: note on, render the length, note off, render the rest. The
                    // velocity lies between 70 and 109.
                    fluid_synth_noteon (synth, 0, pitch, 70 + (int)(rng() % 40));
                    fluid_synth_write_float (synth, length, out.data() + at, 0, 1, right.data() + at, 0, 1);
                    fluid_synth_noteoff (synth, 0, pitch);
                    at += length;
                    fluid_synth_write_float (synth, rest, out.data() + at, 0, 1, right.data() + at, 0, 1);
                    at += rest;
                }
            }
            // The synth uses the settings object, so it has to be deleted first.
            delete_fluid_synth (synth);
            delete_fluid_settings (settings);
            return out;
        }();
        return samples;
    }

    // The whole extraction job on the song at the default 30 Hz floor; range(0) is the thread count
    // (0: the job's automatic choice of up to four cores).
    void BM_ExtractThreeMinuteSong (benchmark::State& state)
    {
        // The first call renders the song here, ahead of the timed loop.
        if (song().empty())
        {
            state.SkipWithError ("TimGM6mb.sf2 could not be rendered");
            return;
        }
        auto ctx = std::make_shared<SpectralSourceContext>();
        ctx->samples = std::make_shared<std::vector<float>> (song());
        ctx->sampleRate = kSampleRate;
        ExtractRequest req;
        req.source = ctx;
        req.sampleCount = (int64_t)ctx->samples->size();
        req.threads = (int)state.range (0);
        std::atomic<bool> cancel{false};
        // Keeps the count from the last iteration, so a speed change that also alters the result
        // shows up beside the time.
        size_t notes = 0;
        for (auto _ : state)
        {
            auto result = runExtraction (req, cancel);
            notes = result->notes.size();
            benchmark::DoNotOptimize (result->notes.data());
        }
        // reportRealTime would credit ten seconds per iteration; the song is 180 s long, so the
        // counter is set here.
        state.counters["audio_s_per_s"] =
            benchmark::Counter (180.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
        state.counters["notes"] = (double)notes;
    }
    BENCHMARK (BM_ExtractThreeMinuteSong)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime();
#endif
} // namespace

BENCHMARK_MAIN();
