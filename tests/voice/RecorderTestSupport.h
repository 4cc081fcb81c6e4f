#pragma once

// Signals and files the input recorder's tests share.

#include "support/WaitFor.h"
#include "voice/InputRecorder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <utility>
#include <vector>

namespace testsignals
{
    inline std::vector<float> sine (double hz, float amplitude, int count, double rate)
    {
        std::vector<float> x ((size_t)count);
        for (int i = 0; i < count; ++i)
            x[(size_t)i] = amplitude * (float)std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
        return x;
    }

    // A mono 32-bit float WAV of the samples (exact values survive the round trip).
    inline bool writeWav (const juce::File& file, const std::vector<float>& samples, double rate, int bits = 32)
    {
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (!stream->openedOk())
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, bits, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        const float* ch[] = {samples.data()};
        return writer->writeFromFloatArrays (ch, 1, (int)samples.size());
    }

    // Decodes a file into the recorder's file input on this thread; true on success.
    inline bool loadNow (InputRecorder& recorder, const juce::File& file, double rate)
    {
        juce::String error;
        return recorder.decodeFileInput (file, rate, error);
    }

    // Polls until the condition holds or the time is up (threads, no message loop).
    // The suite's wait (its ceiling grows in a sanitizer build), looking again every millisecond.
    template <typename Done> bool waitUntil (Done&& done, int milliseconds = 5000)
    {
        return testenv::waitFor (std::forward<Done> (done), [] { juce::Thread::sleep (1); }, milliseconds);
    }

    // Runs the message loop until the flag is set or the time is up.
    template <typename Done> bool pumpUntil (Done&& done, int milliseconds = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
        while (!done() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return done();
    }
} // namespace testsignals
