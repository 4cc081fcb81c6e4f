/*
 * Checks detectRootNote against tones of known pitch, first on samples rendered in memory at
 * several rates and then through BuiltInSampler, which sets its root note while loading a file
 * made by sox. Expected values are MIDI note numbers, where 440 Hz is 69 and an octave is 12, and
 * -1 stands for no pitch found. The random generators have fixed seeds, so repeated runs see the
 * same noise.
 */
#include "TestAudioFiles.h"
#include "instruments/sampler/BuiltInSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace
{
    enum class Shape
    {
        sine,
        saw,
        pluck
    };

    std::vector<float> render (Shape shape, double hz, double rate, int frames)
    {
        std::vector<float> out ((size_t)frames);
        if (shape == Shape::pluck)
        {
            // Karplus-Strong: a noise burst circulating through a delay line with a two-point average;
            // the loop delay is the line length plus half a sample.
            const int line = std::max (2, (int)std::lround (rate / hz - 0.5));
            // For 65.41 Hz at 44100 Hz the line has 674 slots, which gives a loop of 674.5 samples
            // and a pitch of about 65.38 Hz.
            std::vector<float> delay ((size_t)line);
            std::mt19937 random (7);
            std::uniform_real_distribution<float> burst (-0.5f, 0.5f);
            for (auto& v : delay)
                v = burst (random);
            int at = 0;
            for (int i = 0; i < frames; ++i)
            {
                const int next = (at + 1) % line;
                const float y = delay[(size_t)at];
                // The slot just read is refilled with the average of itself and its neighbour,
                // slightly reduced, so the tone grows duller and quieter with each pass.
                delay[(size_t)at] = 0.996f * 0.5f * (y + delay[(size_t)next]);
                out[(size_t)i] = y;
                at = next;
            }
            return out;
        }
        for (int i = 0; i < frames; ++i)
        {
            // The phase is computed from the sample index and not summed up, so rounding errors do
            // not build up into a pitch drift.
            const double phase = std::fmod (hz * i / rate, 1.0);
            out[(size_t)i] = shape == Shape::sine ? 0.5f * (float)std::sin (2.0 * std::numbers::pi * phase)
                                                  : 0.5f * (float)(2.0 * phase - 1.0);
        }
        return out;
    }

    int detect (const std::vector<float>& samples, double rate)
    {
        const auto data = sampletest::makeSample ({samples}, rate);
        return detectRootNote (*data);
    }
} // namespace

TEST (SamplerRootDetection, FindsTheNoteOfTonesAcrossTheSamplersRange)
{
    struct Tone
    {
        double hz;
        int note;
    };
    const Tone tones[] = {{32.7, 24},  {41.2, 28},  {55.0, 33},  {82.41, 40},  {110.0, 45},   {130.81, 48},
                          {155.56, 51}, {220.0, 57}, {440.0, 69}, {1760.0, 93}, {3520.0, 105}};
    for (const double rate : {22050.0, 44100.0, 48000.0, 96000.0})
        for (const Shape shape : {Shape::sine, Shape::saw})
            for (const auto& t : tones)
            {
                // Only the 3520 Hz saw at 22050 Hz is left out: 7040 is above 22050 / 4 = 5512.5,
                // while 1760 Hz gives 3520 and stays in.
                if (t.hz * 2.0 > rate / 4.0 && shape == Shape::saw && rate < 44100.0)
                    continue; // a naive saw this high aliases into a chord at 22.05 kHz
                const int frames = (int)(1.5 * rate);
                EXPECT_EQ (detect (render (shape, t.hz, rate, frames), rate), t.note)
                    << (shape == Shape::sine ? "sine " : "saw ") << t.hz << " Hz at " << rate;
            }
}

TEST (SamplerRootDetection, FindsThePitchOfAPluckedStringAndIgnoresNoiseAndSilence)
{
    for (const double rate : {44100.0, 48000.0})
    {
        EXPECT_EQ (detect (render (Shape::pluck, 65.41, rate, (int)(2.0 * rate)), rate), 36) << rate;

        std::vector<float> noise ((size_t)rate);
        std::mt19937 random (3);
        std::normal_distribution<float> gauss (0.0f, 0.2f);
        for (auto& v : noise)
            v = gauss (random);
        EXPECT_EQ (detect (noise, rate), -1) << rate;
        // Silence is a case of its own, since it has no level to measure a pitch against.
        EXPECT_EQ (detect (std::vector<float> ((size_t)rate, 0.0f), rate), -1) << rate;
    }
}

TEST (SamplerRootDetection, ASampleMadeBySoxGetsItsNoteOnLoad)
{
    if (!juce::File ("/usr/bin/sox").existsAsFile())
        GTEST_SKIP() << "sox is not installed";

    const auto folder = sampletest::makeFolder ("sox-root");
    struct Made
    {
        const char* wave;
        double hz;
        int rate;
        int note;
    };
    const Made made[] = {{"sawtooth", 55.0, 44100, 33}, {"sine", 82.41, 48000, 40}, {"square", 130.81, 44100, 48},
                         {"pluck", 110.0, 48000, 45}, {"triangle", 1760.0, 96000, 93}};
    // One sampler loads all the files in turn, so each detected note must replace the one before.
    BuiltInSampler sampler;
    sampler.prepareToPlay (48000.0, 512);
    for (const auto& m : made)
    {
        const auto file = folder.getChildFile (juce::String (m.wave) + ".wav");
        juce::StringArray args {"sox", "-n", "-r", juce::String (m.rate), "-c", "1", "-b", "16",
                                file.getFullPathName(), "synth", "1.5", m.wave, juce::String (m.hz), "vol", "0.5"};
        juce::ChildProcess sox;
        ASSERT_TRUE (sox.start (args)) << m.wave;
        // Reading blocks until sox closes its output; without it the exit code could be asked for,
        // and the file loaded, while sox is still writing.
        sox.readAllProcessOutput();
        ASSERT_EQ (sox.getExitCode(), 0u) << m.wave;
        ASSERT_TRUE (sampler.loadSampleFile (file.getFullPathName())) << m.wave;
        EXPECT_EQ (sampler.getRootNote(), m.note) << m.wave << " " << m.hz << " Hz";
    }
}
