#pragma once

// Audio files made by outside tools (sox, flac, oggenc, lame, ffmpeg) in the test's temp folder, and a
// scan layer's load driven to its end.

#include "extraction/SpectralAnalyzer.h"
#include "audiofiles/SafeAudioFormats.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>
#include <utility>
#include <initializer_list>
#include <vector>

namespace scanfix
{
    // Every scan load of this process held at its start until release(), so a test can look at a
    // load in progress however fast the decode would be. Going away, it lets the loads go first
    // (a failed check on the way never leaves a loader waiting) and takes the hook off.
    class HeldScanLoads
    {
    public:
        HeldScanLoads()
        {
            SpectralAnalyzer::loadStartHookForTests = [released = released, reached = reached] {
                reached->store (true);
                released.wait();
            };
        }
        ~HeldScanLoads()
        {
            release();
            SpectralAnalyzer::loadStartHookForTests = nullptr;
        }
        HeldScanLoads (const HeldScanLoads&) = delete;
        HeldScanLoads& operator= (const HeldScanLoads&) = delete;

        // True once a load has reached its start; false at the ceiling.
        bool waitUntilHeld (int ceilingMs = testenv::waitCeilingMs) { return testenv::waitFor ([this] { return reached->load(); }, ceilingMs); }
        void release()
        {
            if (!std::exchange (done, true))
                gate.set_value();
        }

    private:
        std::promise<void> gate;
        std::shared_future<void> released = gate.get_future().share();
        std::shared_ptr<std::atomic<bool>> reached = std::make_shared<std::atomic<bool>> (false);
        bool done = false;
    };

    inline juce::File tempFile (const juce::String& name)
    {
        return juce::File (testenv::tempFolder().string()).getChildFile (name);
    }

    // Runs a tool; true when it exited with 0.
    inline bool run (const juce::StringArray& args, int timeoutMs = 120000)
    {
        juce::ChildProcess p;
        if (!p.start (args, 0))
            return false;
        if (!p.waitForProcessToFinish (timeoutMs))
        {
            p.kill();
            return false;
        }
        return p.getExitCode() == 0;
    }

    // sox -R -n -r rate -c channels -b 16 file synth <args...>; the file, or an invalid one on failure.
    // -R makes sox's dither repeatable, so a file is the same on every run and so is what is measured
    // from it (a stretch's choices in near-silence follow the dither).
    inline juce::File soxSynth (const juce::String& name, double rate, int channels, const juce::StringArray& synth)
    {
        const auto file = tempFile (name);
        juce::StringArray args{
            "sox", "-R", "-n", "-r", juce::String (rate), "-c", juce::String (channels), "-b", "16", file.getFullPathName()};
        args.addArray (synth);
        return run (args) ? file : juce::File();
    }

    // Waits for the analyser's load to end (it may still be publishing to the renderer). The
    // ceiling is far above a normal build's time: ten minutes of audio take over two minutes to load
    // in the Debug sanitizer builds on a loaded machine.
    inline bool waitForLoad (SpectralAnalyzer& a, int limitMs = 600000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        while (a.isLoadingSource())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return true;
    }

    inline bool load (SpectralAnalyzer& a, const juce::File& file, double bpm = 120.0, double offset = 0.0)
    {
        a.startSourceLoad (file.getFullPathName(), bpm, offset);
        return waitForLoad (a);
    }

    // The first channel of a file as the project's readers decode it.
    inline std::vector<float> decode (const juce::File& file, int channel = 0)
    {
        juce::AudioFormatManager formats;
        quillotone::registerSafeFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> buffer ((int)reader->numChannels, (int)reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return {buffer.getReadPointer (channel), buffer.getReadPointer (channel) + buffer.getNumSamples()};
    }

    inline bool writeWav (const juce::File& file, const std::vector<float>& x, double rate)
    {
        file.deleteFile();
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), rate, 1, 16, {}, 0));
        if (writer == nullptr)
            return false;
        const float* channels[] = {x.data()};
        return writer->writeFromFloatArrays (channels, 1, (int)x.size());
    }

    // Harmonic tones of 0.4 s, one every 0.55 s after a 0.25 s lead-in, in a clip of the given length.
    inline std::vector<float> harmonicTones (double rate, std::initializer_list<int> pitches, double seconds)
    {
        std::vector<float> x ((size_t)(rate * seconds), 0.0f);
        int k = 0;
        for (int pitch : pitches)
        {
            const double hz = 440.0 * std::pow (2.0, (pitch - 69) / 12.0);
            const auto from = (size_t)(rate * (0.25 + 0.55 * k++)), count = (size_t)(rate * 0.4);
            for (size_t i = 0; i < count && from + i < x.size(); ++i)
            {
                const double t = (double)i / rate;
                const double envelope = std::min ({1.0, t / 0.01, (0.4 - t) / 0.02});
                double v = 0.0;
                for (int h = 1; h <= 5; ++h)
                    v += std::sin (2.0 * juce::MathConstants<double>::pi * hz * h * t) / h;
                x[from + i] = (float)(0.25 * envelope * v);
            }
        }
        return x;
    }

    // Three harmonic tones (MIDI 72, 76, 79) of 0.4 s with 0.15 s rests after a 0.25 s lead-in: at
    // 120 BPM tone k sounds from beat 0.5 + 1.1 k for 0.8 beat.
    inline constexpr int threeTonePitches[] = {72, 76, 79};
    inline std::vector<float> threeTones (double rate)
    {
        return harmonicTones (rate, {threeTonePitches[0], threeTonePitches[1], threeTonePitches[2]}, 2.0);
    }
} // namespace scanfix
